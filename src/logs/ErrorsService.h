// The error log of a drive, the device service "ErrorsService" (task "ErrorService",
// provider "Error Service"): the drive's error buffer read as the message log reads its
// own (EventLogService.h), each read replacing the list, newest first; the decoding of
// one error code (Init), which the control panel uses for the drive's current error; its
// data interface "Errors".
#pragma once

#include <memory>
#include <vector>

#include "logs/EventLogService.h"

namespace vt {

class TErrorsService : public TEventLogService {
 public:
  TErrorsService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TErrorsService() override;

  const char* ClassName() const override { return "TErrorsService"; }

  void ReadErrors() { ReadLog(); }
  void ClearErrorsList() { ClearLog(); }

  int SourceCount() const { return static_cast<int>(ErrSourceList.size()); }
  // Raise "TErrorsService.SourceAtIndex: Index out of bound." and kin.
  TErrorSource* SourceAtIndex(int Index) const;
  int ErrCount() const { return static_cast<int>(ErrList.size()); }
  TError* ErrAtIndex(int Index) const;

  // Fills AError for one code of one source: the source's caption and the first record
  // of the code, else the hexadecimal texts; never fails on unknown codes or sources.
  void Init(TError& AError, std::int32_t AErrorCode, std::int32_t ASourceID, const AnsiString& ATimeStr) const;
  void ReplaceMasterUPID(TError& Error) const { Error.ReplaceMasterUPID(UPIDReference()); }
  // The HTML reference of the layers in the mask (ErrorReference.h).
  void CreateHtmlErrorListDoc(const std::u16string& FileName, TParameterService* AParameterService,
                              std::int32_t FirmwareLayers) const;
  // Replaces the list with the entries from the last down to index Skip; an entry that
  // fails to decode raises and leaves the list as it was.
  void ConvertErr(const TSLArray& Entries, std::int32_t Skip);

  // "ErrArray": "Time", "Source", "Caption", "ErrorCode" and "SourceID" of every error.
  void ExportToDict(TSLDictionary& Dict) const override;
  // The list from the item's "Data" → "ErrArray", decoded again by code and source: the
  // stored texts are not read; an entry that fails raises and leaves the list as it was.
  void ImportFromDict(const TSLNamedCollection& ItemDict) override;

 protected:
  bool FindSiblings() override;
  bool SiblingsStarted() const override;
  void BuildSources() override { ErrSourceList = BuildEventSources<TErrorSource>(*FModuleService); }
  // Past the message log's start address (A bytes) and size (2 bytes).
  int RamInfoPosition() const override;
  int RamContInfoPosition() const override { return 5; }
  std::int64_t ScriptBufferStart() const override { return BufferStartAddress(); }
  void Decode(const TSLArray& Entries, std::int32_t Skip) override { ConvertErr(Entries, Skip); }
  void ClearList() override { ErrList.clear(); }
  std::optional<std::int64_t> CounterValue(const TVarItem* Variable) const override;

 private:
  std::vector<std::unique_ptr<TErrorSource>> ErrSourceList;
  using TErrList = std::vector<std::unique_ptr<TError>>;
  TErrList ErrList;
};

}  // namespace vt
