// The message log service; see MessagesService.h.
#include "logs/MessagesService.h"

#include <algorithm>
#include <iterator>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/services/ModuleService.h"
#include "logs/LogLimits.h"
#include "logs/LogManagers.h"
#include "parameters/service/ParameterService.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr std::uint64_t CounterBits = 0x7FFFFFFF;  // bit 31 is no part of the counter

TRef<TSLString> MessageText(const AnsiString& Value) { return MakeRef<TSLString>(AnsiToWide(Value)); }

}  // namespace

TMessagesService::TMessagesService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TEventLogService(AOwner, AProfDict,
                       {"MessageService", "Message Service", "Messages Service Actor", MessagesImage}) {
  FDataInterface = std::make_unique<TEventLogDataIntf>(this, "Messages", "Messages List");
  FDataInterface->SetCaption("Messages");
  FDataInterface->SetImageIndex(MessagesImage);
  FModel->View = MessagesManager ? MessagesManager->ModelView() : nullptr;
}

TMessagesService::~TMessagesService() = default;

bool TMessagesService::FindSiblings() {
  FModuleService = FOwner->Sibling<TModuleService>("ModuleService");
  FUnitService = FOwner->Sibling<TDeviceService>("UnitService");
  FVariableService = FOwner->Sibling<TVariableService>("VariableService");
  FParameterService = FOwner->Sibling<TParameterService>("ParameterService");
  if (TalkService() && FModuleService && FUnitService && FVariableService && FParameterService) return true;
  LogError("couldn't start messages service: a required service is missing");
  return false;
}

bool TMessagesService::SiblingsStarted() const {
  const std::initializer_list<const TDeviceService*> siblings{TalkService(), FModuleService, FUnitService,
                                                              FVariableService};
  return std::all_of(siblings.begin(), siblings.end(),
                     [](const TDeviceService* S) { return S->ServiceStatus() == dsStarted; });
}

// An address of 80000000h or more goes to the script as a negative number.
std::int64_t TMessagesService::ScriptBufferStart() const { return static_cast<std::int32_t>(BufferStartAddress()); }

std::optional<std::int64_t> TMessagesService::CounterValue(const TVarItem* Variable) const {
  if (!Variable || !Variable->GetValid()) return std::nullopt;
  const auto value = TryParseWhole<std::uint64_t>(Variable->GetRawDataStr("DEC"));
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value & CounterBits);
}

TMessageSource* TMessagesService::SourceAtIndex(int Index) const {
  return ListItemAt(MsgSourceList, Index, ClassName(), "SourceAtIndex");
}

TMessage* TMessagesService::MsgAtIndex(int Index) const {
  return ListItemAt(MsgList, Index, ClassName(), "MsgAtIndex");
}

// Time, source and text: two events of one millisecond are both kept, while a second
// read of the same entry adds nothing. Only the messages of the same time are compared,
// found in the list's time order: a full log compared with all of them took quadratic time.
std::optional<int> TMessagesService::MsgAlreadyExists(const TMessage& Message) const {
  const auto [first, last] = SameTime(Message.FMsgTime);
  const auto same = std::find_if(first, last, [&](const auto& M) {
    return M->FSourceCaption == Message.FSourceCaption && M->FMsgCaption == Message.FMsgCaption;
  });
  if (same == last) return std::nullopt;
  return static_cast<int>(same - MsgList.begin());
}

std::pair<TMessagesService::TMsgList::const_iterator, TMessagesService::TMsgList::const_iterator>
TMessagesService::SameTime(const AnsiString& Time) const {
  struct TByTime {
    bool operator()(const std::unique_ptr<TMessage>& M, const AnsiString& T) const { return M->FMsgTime < T; }
    bool operator()(const AnsiString& T, const std::unique_ptr<TMessage>& M) const { return T < M->FMsgTime; }
  };
  return std::equal_range(MsgList.begin(), MsgList.end(), Time, TByTime());
}

// The newest entry comes first, and each inserted into the list one by one would move
// all those after it: the decoded messages are put in order together.
void TMessagesService::AddMessages(TMsgList Added) {
  const auto byTime = [](const auto& A, const auto& B) { return A->FMsgTime < B->FMsgTime; };
  std::stable_sort(Added.begin(), Added.end(), byTime);
  TMsgList merged;
  merged.reserve(MsgList.size() + Added.size());
  std::merge(std::make_move_iterator(MsgList.begin()), std::make_move_iterator(MsgList.end()),
             std::make_move_iterator(Added.begin()), std::make_move_iterator(Added.end()),
             std::back_inserter(merged), byTime);
  MsgList.clear();
  for (auto& message : merged)
    if (!MsgAlreadyExists(*message)) MsgList.push_back(std::move(message));
}

void TMessagesService::ConvertMsg(const TSLArray& Entries, std::int32_t Skip) {
  const TUPIDTagReference reference = UPIDReference();
  TMessageDecoder decoder(MsgSourceList, reference);
  // Decoded aside: an entry that fails adds none of this read.
  TMsgList added;
  added.reserve(static_cast<std::size_t>(std::max(Entries.GetCount() - Skip, 0)));
  for (int i = Entries.GetCount() - 1; i >= Skip; --i)
    if (auto message = decoder.Decode(TEventEntry(*CheckedCast<TSLNamedCollection>(Entries.GetObjAtIndex(i)))))
      added.push_back(std::move(message));
  AddMessages(std::move(added));
}

void TMessagesService::ExportToDict(TSLDictionary& Dict) const {
  auto list = MakeRef<TSLArray>();
  for (const auto& message : MsgList) {
    auto entry = MakeRef<TSLDictionary>();
    entry->AddObject(u"Time", MessageText(message->FMsgTime).get());
    entry->AddObject(u"Source", MessageText(message->FSourceCaption).get());
    entry->AddObject(u"Caption", MessageText(message->FMsgCaption).get());
    list->AddObject(entry.get());
  }
  Dict.AddObject(u"MsgArray", list.get());
}

void TMessagesService::ImportFromDict(const TSLNamedCollection& ItemDict) {
  ChangeList([&] {
    // Read aside: an entry that fails leaves the list as it was.
    TMsgList imported;
    const auto& data = *CheckedCast<TSLNamedCollection>(ItemDict.GetObjWithName(u"Data"));
    const auto& list = *CheckedCast<TSLCollection>(data.GetObjWithName(u"MsgArray"));
    const TUPIDTagReference reference = UPIDReference();
    for (int i = 0; i < list.GetCount(); ++i) {
      const auto& stored = *CheckedCast<TSLNamedCollection>(list.GetObjAtIndex(i));
      auto message = std::make_unique<TMessage>();
      message->FMsgTime = WideToAnsi(stored.GetStrWithName(u"Time"));
      message->FSourceCaption = WideToAnsi(stored.GetStrWithName(u"Source"));
      message->FMsgCaption = WideToAnsi(stored.GetStrWithName(u"Caption"));
      message->SetInfoStrings(GetMsgRecFromMsg(*message), reference);
      imported.push_back(std::move(message));
    }
    MsgList.clear();
    AddMessages(std::move(imported));
  });
}

}  // namespace vt
