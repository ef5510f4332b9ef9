// The event dispatcher and its script class; see EventDispatcher.h.
#include "scripting/EventDispatcher.h"

#include "platform/Format.h"
#include "runtime/objects/SoleInstance.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// The stages of Play, as the user value of its token.
enum TPlayStage : std::int32_t { psStart, psPushEvent, psRunEvent };

}  // namespace

// TEventDispatcher

TEventDispatcher::TEventDispatcher() : EventList(1) {}  // entry 0 names no registration

std::int32_t TEventDispatcher::RegisterEventProcedure(const AnsiString& ProcName, const TTarget& Target) {
  EventList.push_back({ProcName, Target});
  return static_cast<std::int32_t>(EventList.size() - 1);
}

void TEventDispatcher::FireEvent(std::int64_t EventId, TSLDictionary* Data) {
  if (EventId < 1 || EventId >= static_cast<std::int64_t>(EventList.size()))
    throw Exception(Format("Invalid event id: %d", EventId));
  const TEntry& entry = EventList[static_cast<std::size_t>(EventId)];
  if (const TTarget target = entry.Target.lock()) (*target)->FireEvent(entry.ProcName, Data);
}

TEventDispatcher& TheEventDispatcher() {
  if (!SoleInstance<TEventDispatcher>()) throw Exception("no event dispatcher");
  return *SoleInstance<TEventDispatcher>();
}

void InstallEventDispatcher(std::unique_ptr<TEventDispatcher> Dispatcher) {
  SoleInstance<TEventDispatcher>() = std::move(Dispatcher);
}

// TEventDispatcherScriptObject

void TEventDispatcherScriptObject::FireEvent(const AnsiString& ProcName, TSLDictionary* Data) {
  if (State == stRecording) RecordEventQueue.push_back({ProcName, TRef<TSLDictionary>(Data)});
}

// ident → integer
void TEventDispatcherScriptObject::RegisterEventProcedure(TContextInterface* Ci) {
  const AnsiString procName = PopIdent(Ci);
  PushLongint(Ci, TheEventDispatcher().RegisterEventProcedure(procName, FTarget));
}

void TEventDispatcherScriptObject::StartRecording() {
  if (State != stStopped) throw Exception("StartRecording must be called in state 'stopped'");
  State = stRecording;
}

void TEventDispatcherScriptObject::StopRecording() {
  if (State != stRecording) throw Exception("StopRecording must be called in state 'recording'");
  State = stStopped;
}

// Runs itself again for each stage: the recorded events move to the play queue; then,
// per event, its data is pushed and "cdict" makes the copy, and the event's procedure
// runs with it; the events fired meanwhile wait for the next Play.
void TEventDispatcherScriptObject::Play(TContextInterface* Ci) {
  switch (GetUserValue(Ci)) {
    case psStart:
      return PlayStart(Ci);
    case psPushEvent:
      return PushNextEvent(Ci);
    default:
      return RunNextEvent(Ci);
  }
}

void TEventDispatcherScriptObject::PlayStart(TContextInterface* Ci) {
  PlayEventQueue.clear();
  PlayEventQueue.swap(RecordEventQueue);
  SetUserValue(Ci, psPushEvent);
}

// What was pushed before an illegal value stays, and the event stays first.
void TEventDispatcherScriptObject::PushNextEvent(TContextInterface* Ci) {
  if (PlayEventQueue.empty()) return SetUserValue(Ci, 0);
  const TSLDictionary* data = PlayEventQueue.front().Data.get();
  const int count = data->GetCount();
  for (int i = 0; i < count; ++i) {
    const TSLObject* value = data->GetObjAtIndex(i);
    const auto* text = As<TSLString>(value);
    const auto* number = As<TSLLongint>(value);
    if (!text && !number) throw Exception("EventDispatcher.Play: illegal type in play list");
    PushIdent(Ci, WideToAnsi(data->GetNameAtIndex(i)));
    if (text)
      PushString(Ci, WideToAnsi(text->StringValue()));
    else
      PushLongint(Ci, number->GetLongintValue());
  }
  SetUserValue(Ci, psRunEvent);
  PushLongint(Ci, count);
  ExecuteName(Ci, "cdict");
}

void TEventDispatcherScriptObject::RunNextEvent(TContextInterface* Ci) {
  // Only "cdict" ran since the event was pushed; an empty queue here would be a fault.
  if (PlayEventQueue.empty()) return SetUserValue(Ci, 0);
  const AnsiString procName = PlayEventQueue.front().ProcName;
  PlayEventQueue.pop_front();
  SetUserValue(Ci, psPushEvent);
  ExecuteName(Ci, procName);
}

void TEventDispatcherScriptObject::Clear() {
  RecordEventQueue.clear();
  PlayEventQueue.clear();
}

// TEventDispatcherScriptClass

const std::vector<TEventDispatcherScriptClass::TMethod>& TEventDispatcherScriptClass::Methods() const {
  using TObj = TEventDispatcherScriptObject;
  static const std::vector<TMethod> methods = {
      {"RegisterEventProcedure", [](TObj& self, TContextInterface* ci) { self.RegisterEventProcedure(ci); }},
      {"StartRecording", [](TObj& self, TContextInterface*) { self.StartRecording(); }},
      {"StopRecording", [](TObj& self, TContextInterface*) { self.StopRecording(); }},
      {"Play", [](TObj& self, TContextInterface* ci) { self.Play(ci); }},
      {"Clear", [](TObj& self, TContextInterface*) { self.Clear(); }},
  };
  return methods;
}

}  // namespace vt

extern "C" const char* FireScriptEvent(std::int32_t EventId, const char* Data, std::int32_t Length) {
  using namespace vt;
  static std::string reason;
  try {
    TRef<TSLObject> data(TheStorageManager().DecodeStringToObject(std::string(Data, Length)));
    TheEventDispatcher().FireEvent(EventId, CheckedCast<TSLDictionary>(data.get()));
    return nullptr;
  } catch (const std::exception& e) {
    reason = e.what();
    return reason.c_str();
  }
}
