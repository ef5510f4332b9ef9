// The message log of a drive, the device service "MessagesService" (task "MessageService",
// provider "Message Service"): the drive's message buffer read through the reader script
// and decoded into one list sorted by operating time, to which every read adds what it
// does not hold yet; its data interface "Messages". The reading is EventLogService.h's.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "logs/EventLogService.h"

namespace vt {

class TMessagesService : public TEventLogService {
 public:
  TMessagesService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TMessagesService() override;

  const char* ClassName() const override { return "TMessagesService"; }

  void ReadMessages() { ReadLog(); }
  void ClearMessagesList() { ClearLog(); }

  int SourceCount() const { return static_cast<int>(MsgSourceList.size()); }
  // Raise "TMessagesService.SourceAtIndex: Index out of bound." and kin.
  TMessageSource* SourceAtIndex(int Index) const;
  int MsgCount() const { return static_cast<int>(MsgList.size()); }
  TMessage* MsgAtIndex(int Index) const;

  // The index of a listed message with the same time, source and text; none else.
  std::optional<int> MsgAlreadyExists(const TMessage& Message) const;
  const TSLRecord* GetMsgRecFromMsg(const TMessage& Message) const {
    return vt::GetMsgRecFromMsg(Message, MsgSourceList);
  }
  // Decodes the entries from the last down to index Skip and adds the new ones; an entry
  // that fails to decode raises and adds none of them.
  void ConvertMsg(const TSLArray& Entries, std::int32_t Skip);

  // "MsgArray": "Time", "Source" and "Caption" of every message in list order.
  void ExportToDict(TSLDictionary& Dict) const override;
  // The list from the item's "Data" → "MsgArray", help texts from the records found; an
  // entry that fails raises and leaves the list as it was.
  void ImportFromDict(const TSLNamedCollection& ItemDict) override;

 protected:
  bool FindSiblings() override;
  bool SiblingsStarted() const override;
  void BuildSources() override { MsgSourceList = BuildEventSources<TMessageSource>(*FModuleService); }
  int RamInfoPosition() const override { return 1; }
  int RamContInfoPosition() const override { return 1; }
  std::int64_t ScriptBufferStart() const override;
  void Decode(const TSLArray& Entries, std::int32_t Skip) override { ConvertMsg(Entries, Skip); }
  void ClearList() override { MsgList.clear(); }
  std::optional<std::int64_t> CounterValue(const TVarItem* Variable) const override;

 private:
  using TMsgList = std::vector<std::unique_ptr<TMessage>>;
  // Kept in time-text order, which is chronological; a message of the same time, source
  // and text as a listed one is left out. Added ones go after the listed ones of their
  // time, in their order.
  void AddMessages(TMsgList Added);
  // The listed messages of that time.
  std::pair<TMsgList::const_iterator, TMsgList::const_iterator> SameTime(const AnsiString& Time) const;

  std::vector<std::unique_ptr<TMessageSource>> MsgSourceList;
  TMsgList MsgList;
};

}  // namespace vt
