// The parameters and variables printed with a recording: items of UPID, caption and
// value text. The first ones (up to DefaultLength) come from a default list of drive
// values and store only their value texts; the ones the user added store all three.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt {

class TParameterService;
class TSLNamedCollection;
class TVariableService;

class TPrintSettings {
 public:
  // Without a dictionary the list is empty (InitDefaultList fills it).
  TPrintSettings(const TSLNamedCollection* Dict, const TParameterService* ParSrv, const TVariableService* VarSrv);

  // The parameter of that device UPID gives the caption.
  void AddItem(std::int32_t UPID, const TParameterService& ParSrv);
  void DeletItem(int Index);
  // The items of PrintSet; the default length and drive times stay.
  void SetProperties(const TPrintSettings& PrintSet);
  // Value 1 the caption, 2 the UPID (hexadecimal with "h" unless the program shows UPIDs
  // in "DEC"), 3 the value text.
  std::string ParameterInfoText(const TParameterService* ParameterSrv, int Index, int Value) const;
  // The default items those the drive has, unless the list holds two or more already.
  void InitDefaultList(const TParameterService* ParSrv, const TVariableService* VarSrv);
  void SaveDataToDict(TSLNamedCollection& Dict) const;
  // A missing numbered key raises; an added item is kept only while its parameter exists.
  void SetPropertiesWithDict(const TSLNamedCollection& Dict, const TParameterService* ParSrv,
                             const TVariableService* VarSrv);
  // The value texts from the drive's present values, one per item in order: a parameter
  // of that device UPID by its kind, else a variable's value text, else empty.
  void SavePrintText(const TParameterService* ParameterSrv, const TVariableService* VarSrv);
  int Count() const { return static_cast<int>(CommentAddresList.size()); }

  std::int32_t DefaultLength = 0;  // index of the last default item
  std::int32_t DriveHours = 0;     // printed for UPID 131
  std::int32_t DriveSeconds = 0;   // printed for UPID 130
  std::vector<std::int32_t> CommentAddresList;
  std::vector<std::string> CommentNameList;
  std::vector<std::string> CommentDataList;  // may be shorter: a missing text is empty

 private:
  void Clear();
  void Append(std::int32_t UPID, const std::string& Caption, const std::string& Value);
  std::string ValueText(int Index) const;
};

}  // namespace vt
