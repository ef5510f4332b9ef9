/*
 * Builds the surroundings a script task needs, from the application and storage up to scheduler,
 * Qt bridge and task manager, and takes them down in an order that lets tasks go first. Scripts
 * are written to files, loaded into tasks the fixture owns and driven by RunUntil, which serves Qt
 * events until the counting callback reports the end. Results are then popped off the task's
 * stack.
 */
#include "ScriptingFixture.h"

#include <chrono>
#include <thread>

#include "RuntimeTestUtil.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "scripting/ScriptTaskManager.h"

namespace vt::test {

void ScriptingTest::SetUp() {
  TestApp();
  StorageTest::SetUp();
  InstallDebugManager(std::make_unique<TDebugManager>(std::filesystem::path()));
  MxCreateMainScheduler();
  Bridge = std::make_unique<TMxQtBridge>(MxScheduler());
  InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
  StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
  SetBeepHandler([this] { ++Beeps; });
}

void ScriptingTest::TearDown() {
  // Tasks leave the manager's list when they are destroyed, so they go while the manager still
  // exists. The bridge was built on the scheduler and goes before it.
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();  // auto-freed tasks go here
  SetBeepHandler(nullptr);
  InstallScriptTaskManager(nullptr);
  Bridge.reset();
  MxFreeMainScheduler();
  InstallDebugManager(nullptr);
  StorageTest::TearDown();
}

void ScriptingTest::DefineBuiltin(const char* Name, std::function<void(TSLContext*)> F) {
  StorageManager->AnnounceSystemProcedure(Name, MakeRef<TLambdaProc>(std::move(F)).get());
}

std::string ScriptingTest::WriteScript(const std::string& FileName, const std::string& Text) {
  WriteFile(FileName, Text);
  return (Folder / FileName).string();
}

TScriptTask* ScriptingTest::NewTask() {
  auto* task = dynamic_cast<TScriptTask*>(TheStorageManager().CreateScriptTask());
  // Owned from here on. The count is cleared because a stale one above 0 would end
  // RunUntilFinished at once.
  Tasks.emplace_back(task);
  // A task freed before may have had the same address.
  Finished.erase(task);
  task->OnFinished = [this](TScriptTaskInterface* Sender) { ++Finished[Sender]; };
  return task;
}

TScriptTask* ScriptingTest::StartScript(const std::string& Text) {
  TScriptTask* task = NewTask();
  task->LoadScript(WriteScript("script" + std::to_string(Tasks.size()) + ".sct", Text));
  task->Start();
  return task;
}

std::string ScriptingTest::RunScript(const std::string& Text) {
  TScriptTask* task = StartScript(Text);
  if (!RunUntilFinished(task)) return "(still running)";
  return task->GetErrorMsg().empty() ? Results(task) : task->GetErrorMsg();
}

std::string OperandsText(TScriptTask* Task) {
  std::string shown;
  while (Task->GetContext()->OperandStack()->GetCount() > 0) {
    // Operands come off top first and each is put in front: 8 and then #1 give "#1 8". The task's
    // stack is empty afterwards.
    std::string value = StorageManager->EncodeObjectToString(Task->PopResult());
    value.erase(value.find_last_not_of(' ') + 1);
    shown = value + (shown.empty() ? "" : " ") + shown;
  }
  return shown;
}

bool ScriptingTest::RunUntil(const std::function<bool()>& Pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested first, so one that already holds returns without serving an event.
  while (!Pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::vector<std::string> ScriptingTest::LogLines() const {
  std::vector<std::string> lines;
  for (int id = 1; id <= 3; ++id) {
    auto list = DebugManager()->DebugInfoList(id);
    // Each list is turned round before it is appended; the order by age holds within a list, not
    // across the three.
    lines.insert(lines.end(), list.rbegin(), list.rend());
  }
  return lines;
}

}  // namespace vt::test
