// The event dispatcher and the script class "EventDispatcher". Windows that scripts open
// fire events at any time while the script runs its own code: the script registers its
// event procedures with the one dispatcher and hands the ids it gets to the event
// source; its dispatcher object records the events fired with those ids while
// recording is on, and "Play" runs them when the script chooses, each event's procedure
// with a copy of the event's data, in the order in which they came. GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sl/interpreter/NativeScriptClass.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TEventDispatcherScriptObject;

class TEventDispatcher {
 public:
  // A registration's link to its object: it says nil once the object is gone.
  using TTarget = std::shared_ptr<TEventDispatcherScriptObject*>;

  TEventDispatcher();
  const char* ClassName() const { return "TEventDispatcher"; }

  // Appends a registration and returns its id, its place in the list: from 1, never reused.
  std::int32_t RegisterEventProcedure(const AnsiString& ProcName, const TTarget& Target);
  // Hands the event to the object that registered EventId, which records it while it
  // records; an id outside the registrations raises "Invalid event id: %d". The
  // events of an object that has gone are dropped.
  void FireEvent(std::int64_t EventId, TSLDictionary* Data);

 private:
  struct TEntry {
    AnsiString ProcName;
    std::weak_ptr<TEventDispatcherScriptObject*> Target;  // does not keep it alive
  };
  std::vector<TEntry> EventList;
};

// The one dispatcher of the program, none until the shell installs it at start-up;
// raises "no event dispatcher" without one.
TEventDispatcher& TheEventDispatcher();
void InstallEventDispatcher(std::unique_ptr<TEventDispatcher> Dispatcher);

// The native object of one "EventDispatcher" instance.
class TEventDispatcherScriptObject {
 public:
  TEventDispatcherScriptObject() = default;
  TEventDispatcherScriptObject(const TEventDispatcherScriptObject&) = delete;
  TEventDispatcherScriptObject& operator=(const TEventDispatcherScriptObject&) = delete;

  // Records the event (holding Data) when a script started recording; else drops it.
  void FireEvent(const AnsiString& ProcName, TSLDictionary* Data);

  // The script methods.
  void RegisterEventProcedure(TContextInterface* Context);
  void StartRecording();
  void StopRecording();
  void Play(TContextInterface* Context);
  void Clear();

 private:
  struct TEvent {
    AnsiString ProcName;
    TRef<TSLDictionary> Data;
  };
  enum TState : std::uint8_t { stStopped, stRecording };

  // Play's stages, by the user value of its token.
  void PlayStart(TContextInterface* Context);
  void PushNextEvent(TContextInterface* Context);
  void RunNextEvent(TContextInterface* Context);

  std::deque<TEvent> RecordEventQueue;
  std::deque<TEvent> PlayEventQueue;
  TState State = stStopped;
  const TEventDispatcher::TTarget FTarget = std::make_shared<TEventDispatcherScriptObject*>(this);
};

class TEventDispatcherScriptClass : public TNativeScriptClass<TEventDispatcherScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt

// What a plug-in class may call to be an event source as script windows are: fires the
// event EventId with the dictionary written as SL text in Data (Length bytes). Nil when
// it was fired; otherwise the reason, valid until the next call. GUI thread only: from
// the library's methods, never from a thread of its own.
extern "C" const char* FireScriptEvent(std::int32_t EventId, const char* Data, std::int32_t Length);
