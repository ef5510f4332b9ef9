// The script task manager; see ScriptTaskManager.h.
#include "scripting/ScriptTaskManager.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "runtime/objects/SoleInstance.h"
#include "sl/interpreter/ScriptTask.h"

namespace vt {

// Keeps the list of existing script tasks in the one installed manager and tells listeners when it
// changes. A task enters the list at the end of its constructor and leaves it in its destructor,
// and both changes go out through SendOnChangeEvents. The list holds plain pointers and owns no
// task.
TScriptTaskManager* ScriptTaskManager() { return SoleInstance<TScriptTaskManager>().get(); }

TScriptTaskManager& TheScriptTaskManager() {
  if (!SoleInstance<TScriptTaskManager>()) throw Exception("no script task manager");
  return *SoleInstance<TScriptTaskManager>();
}

void InstallScriptTaskManager(std::unique_ptr<TScriptTaskManager> Manager) {
  // Tasks listed by the former manager are not carried over to the new one.
  SoleInstance<TScriptTaskManager>() = std::move(Manager);
}

std::int32_t TScriptTaskManager::AnnounceCreation(TScriptTaskInterface* Task) {
  TaskList.push_back(Task);
  // Listeners run before the number is returned, so GetTaskID of a new TScriptTask still gives
  // them 0.
  SendOnChangeEvents();
  return ++FTaskIDCount;
}

void TScriptTaskManager::AnnounceDestruction(TScriptTaskInterface* Task) {
  // Erased before the listeners run, so one that calls GetCountRunning does not reach the dying
  // task.
  std::erase(TaskList, Task);
  SendOnChangeEvents();
}

int TScriptTaskManager::IndexOf(const TScriptTaskInterface* Task) const {
  const auto found = std::find(TaskList.begin(), TaskList.end(), Task);
  return found == TaskList.end() ? -1 : static_cast<int>(found - TaskList.begin());
}

int TScriptTaskManager::GetCountRunning() const {
  return static_cast<int>(std::count_if(TaskList.begin(), TaskList.end(), [](auto* t) { return t->GetRunning(); }));
}

void TScriptTaskManager::AddOnChangeListener(const void* Owner, TOnChangeEventClass::TOnChangeEvent Event) {
  FOnChangeListenerList.push_back(std::make_unique<TOnChangeEventClass>(Owner, std::move(Event)));
}

// Removes the first entry of Owner only; an unknown Owner changes nothing.
void TScriptTaskManager::RemoveOnChangeListener(const void* Owner) {
  const auto found = std::find_if(FOnChangeListenerList.begin(), FOnChangeListenerList.end(),
                                  [Owner](const auto& l) { return l->Owner == Owner; });
  if (found != FOnChangeListenerList.end()) FOnChangeListenerList.erase(found);
}

void TScriptTaskManager::SendOnChangeEvents() {
  // A listener may remove itself (a window closing) while it is told.
  std::vector<TOnChangeEventClass::TOnChangeEvent> events;
  for (const auto& listener : FOnChangeListenerList) events.push_back(listener->OnChangeEvent);
  // A listener removed during this round is still called from the copy; one added waits for the
  // next change.
  for (const auto& event : events)
    if (event) event(this);
}

}  // namespace vt
