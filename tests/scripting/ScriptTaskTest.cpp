// Script tasks run on the main scheduler: slices, waits, ends, failures, aborts, the
// debugger's calls, auto-free and "log".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ScriptingFixture.h"
#include "runtime/diagnostics/DebugLog.h"
#include "scripting/ScriptTaskManager.h"
#include "sl/interpreter/ContextInterface.h"
#include "sl/values/Scalars.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

TRef<TSLObject> Str(const char16_t* Text) { return TRef<TSLObject>(new TSLString(false, Text)); }

TEST_F(ScriptingTest, FileScriptReadsItsStackRunsInSlicesAndEndsOnce) {
  std::string events;
  DefineBuiltin("pause", [&](TSLContext*) {
    events += 'p';
    // The sleep stretches the ten passes of the loop to at least 30 ms, so that the script spreads
    // over several slices; the count of 'o' below depends on that.
    std::this_thread::sleep_for(3ms);
  });
  // Another task of the main scheduler; it can only run between two slices of the script.
  TMxTask other("Other");
  other.OnExecute = [&](TMxTask*) {
    // Noted directly behind a 'p' only: repeated turns of this task add one 'o', none comes before
    // the first pass, and none can follow the final 'f'.
    if (events.ends_with('p')) events += 'o';
  };
  other.Start();
  // Traced with 7 and then the dictionary on the stack: "/Mode get 'install' eq" turns the
  // dictionary into #1, "exch 1 add" brings the 7 up and makes it 8, and the loop pops its own
  // counter before pausing. "#1 8" is left.
  const std::string name = WriteScript(
      "PackInst/Load.sct", "[B\r\n  /Mode get 'install' eq\r\n  exch 1 add\r\n  1 1 10 [B pop pause] for\r\n]\r\n");
  TScriptTask* task = NewTask();
  task->LoadScript(name);
  // Parameters go onto the operand stack of the context, so they can be pushed only after
  // LoadScript; the last one pushed is on top when the script starts.
  task->PushParameter(TRef<TSLObject>(new TSLLongint(false, 7)).get());
  auto args = MakeRef<TSLDictionary>();
  args->AddObject(u"Mode", Str(u"install").get());
  task->PushParameter(args.get());
  task->OnStart = [&](TScriptTaskInterface*) { events += 's'; };
  std::string results;
  // This replaces the counting callback of NewTask, so Finished stays at 0 for this task and
  // RunUntilFinished would not notice its end. The operands are read here once, because reading
  // them pops them.
  task->OnFinished = [&](TScriptTaskInterface* Sender) {
    events += 'f';
    results = std::to_string(Sender->Result) + ": " + Results(task);
  };
  task->Start();
  EXPECT_TRUE(task->GetRunning());
  EXPECT_EQ(task->GetContext()->FScriptName, name);

  ASSERT_TRUE(RunUntil([&] { return events.ends_with('f'); }));
  // The callback may come while the task still counts as running, so its state gets time to settle
  // before it is checked.
  RunUntil([&] { return !task->GetRunning(); });
  EXPECT_EQ(results, "0: #1 8");
  EXPECT_EQ(std::count(events.begin(), events.end(), 'p'), 10);
  EXPECT_TRUE(events.starts_with("sp")) << events;
  // The first 'f' is also the last character: OnFinished came once and no pass of the loop
  // followed it.
  EXPECT_EQ(events.find('f'), events.size() - 1) << events;
  EXPECT_GE(std::count(events.begin(), events.end(), 'o'), 1) << "one slice only: " << events;
  EXPECT_EQ(task->GetErrorMsg(), "");
  EXPECT_FALSE(task->GetRunning());
  EXPECT_EQ(Beeps, 0);
}

// A task that its creator keeps runs again with a new script and context.
TEST_F(ScriptingTest, KeptTaskRunsAgain) {
  TScriptTask* task = NewTask();
  for (const char* text : {"[B 1 2 add]", "[B 'two']"}) {
    task->LoadScript(WriteScript("again.sct", text));
    task->Start();
    // The count goes on over both runs. RunUntilFinished is content with any count above 0 and
    // would return at once in the second round, so the wait is for one more than before.
    const int before = Finished[task];
    ASSERT_TRUE(RunUntil([&] { return Finished[task] == before + 1; }));
  }
  // The 3 of the first run was left on its stack; 'two' alone shows that the second LoadScript
  // brought an empty one.
  EXPECT_EQ(Results(task), "'two'");
}

TEST_F(ScriptingTest, WaitingScriptGoesOnWhenContinued) {
  TSLContext* waiting = nullptr;
  DefineBuiltin("waitdrive", [&](TSLContext* C) {
    // The context is handed out so that the test can continue the script from outside. Without a
    // time-out nothing else in this test ends the wait.
    waiting = C;
    Wait(C->ContextInterface(), nullptr, kNoTimeout);
  });
  TScriptTask* task = NewTask();
  task->LoadScript(WriteScript("wait.sct", "[B 'before' waitdrive 'after']"));
  task->Start();
  // The pointer is set before Wait is called, so the state is tested as well; a Continue must not
  // come before the script really waits.
  ASSERT_TRUE(RunUntil([&] { return waiting && waiting->GetState() == isWaiting; }));
  // Twenty turns of the event loop would be enough for a script that ignores the wait to push
  // 'after', giving a count of 2.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(task->GetContext()->OperandStack()->GetCount(), 1) << "ran on while waiting";

  Continue(waiting->ContextInterface(), nullptr);
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->Result, 0);
  EXPECT_EQ(Results(task), "'before' 'after'");
}

// After a time-out without Continue, a method that left a user value runs again to
// report it; one that left none is passed and the script goes on.
TEST_F(ScriptingTest, TimedOutWaitRunsTheMethodAgainOnlyWithUserValue) {
  DefineBuiltin("waitagain", [](TSLContext* C) {
    TContextInterface* ci = C->ContextInterface();
    // The user value tells the two passes apart. At 0 the method leaves a 1 and waits; after the
    // time-out it runs again, finds the 1 and pushes 'timeout 1'.
    if (GetUserValue(ci) == 0) {
      SetUserValue(ci, 1);
      Wait(ci, nullptr, 20);
    } else {
      PushString(ci, "timeout " + std::to_string(GetUserValue(ci)));
      // Back to 0, so that the method counts as done and a later call would begin with a wait
      // again.
      SetUserValue(ci, 0);
    }
  });
  DefineBuiltin("waitonly", [](TSLContext* C) { Wait(C->ContextInterface(), nullptr, 20); });
  const struct {
    const char* script;
    const char* left;
  } cases[] = {
      {"[B waitagain 'next']", "'timeout 1' 'next'"},
      {"[B waitonly 'next']", "'next'"},
  };
  for (const auto& c : cases) {
    TScriptTask* task = NewTask();
    task->LoadScript(WriteScript("timed.sct", c.script));
    task->Start();
    ASSERT_TRUE(RunUntilFinished(task)) << c.script;
    EXPECT_EQ(Results(task), c.left) << c.script;
  }
}

TEST_F(ScriptingTest, RuntimeErrorEndsTheTaskWithTextLogLineAndBeep) {
  TScriptTask* task = NewTask();
  task->LoadScript(WriteScript("bad.sct", "[B\r\n  1 2 add\r\n  nosuch\r\n]\r\n"));
  task->Start();
  ASSERT_TRUE(RunUntilFinished(task));
  // Without debug positions the token has no file to name.
  const std::string text = "Runtime error: object with name 'nosuch' not found";
  // Result is 0 after a normal end and 1 after a failure or an abort; only the message tells those
  // two apart.
  EXPECT_EQ(task->Result, 1);
  EXPECT_EQ(task->GetErrorMsg(), text);
  const auto lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "***ERROR: " + text), 1);
  EXPECT_EQ(Beeps, 1);
  EXPECT_EQ(Finished[task], 1);
}

// What the debugger window's model would be told, one line per call.
class TRecordingDebugger : public TScriptDebuggerInterface {
 public:
  // The vector belongs to the caller and must outlive the debugger. Tests read the calls there and
  // need no access to the object, which the factory hands away.
  explicit TRecordingDebugger(std::vector<std::string>& ACalls) : Calls(ACalls) {}
  TSLContext* GetContext() override { return Context; }
  void SetContext(TSLContext* AContext) override {
    Context = AContext;
    Calls.push_back("SetContext");
  }
  TScriptTaskInterface* GetScriptTask() override { return Task; }
  void SetScriptTask(TScriptTaskInterface* ATask) override {
    Task = ATask;
    Calls.push_back("SetScriptTask");
  }
  AnsiString GetStatusLine() override { return Status; }
  void SetStatusLine(const AnsiString& Text) override {
    Status = Text;
    Calls.push_back("SetStatusLine " + Text);
  }
  void Clear() override { Calls.push_back("Clear"); }
  void AddScript(const AnsiString& FileName, std::uint16_t) override { Calls.push_back("AddScript " + FileName); }
  void RefreshDbgViews() override { Calls.push_back("RefreshDbgViews"); }
  void Run() override { Calls.push_back("Run"); }
  void RunDone() override { Calls.push_back("RunDone"); }
  void StepDone() override { Calls.push_back("StepDone"); }
  // The first argument is left out of the record; position 15 with length 6 becomes "Select 15+6".
  void SelectNextInstruction(std::uint16_t, std::int32_t Position, std::int32_t Length) override {
    Calls.push_back("Select " + std::to_string(Position) + "+" + std::to_string(Length));
  }
  void DeselectNextInstruction() override { Calls.push_back("Deselect"); }
  // This and WaitForStep only record and return at once, so that a script in debug mode cannot
  // block the test.
  void WaitForKey() override { Calls.push_back("WaitForKey"); }
  void WaitForStep() override { Calls.push_back("WaitForStep"); }

 private:
  std::vector<std::string>& Calls;
  TSLContext* Context = nullptr;
  TScriptTaskInterface* Task = nullptr;
  AnsiString Status;
};

class ScriptDebugTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    TScriptDebuggerFactory::Announce([this] { return std::make_unique<TRecordingDebugger>(Calls); });
  }
  void TearDown() override {
    // The factory captures this fixture, so it is withdrawn before the fixture goes.
    TScriptDebuggerFactory::Announce(nullptr);
    ScriptingTest::TearDown();
  }
  // Starts in debug mode and runs until the first step is done.
  TScriptTask* StartDebug(const std::string& Name) {
    TScriptTask* task = NewTask();
    task->SetDebug(true);
    task->LoadScript(Name);
    task->Start();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a pointer does not allow. Callers get the task even when the wait failed.
    EXPECT_TRUE(RunUntil([&] { return !Calls.empty() && Calls.back() == "StepDone"; }));
    return task;
  }
  std::vector<std::string> Calls;
};

// In debug mode the script stops after its first token; Run goes on, and the failing
// token is named with file and line and shown to the debugger.
TEST_F(ScriptDebugTest, DebugRunStopsAtFirstStepAndReportsTheFailingPosition) {
  const std::string text = "[B\r\n  1 2 add\r\n  nosuch\r\n]\r\n";
  const std::string name = WriteScript("bad.sct", text);
  TScriptTask* task = StartDebug(name);
  EXPECT_EQ(std::vector<std::string>(Calls.begin(), Calls.begin() + 3),
            (std::vector<std::string>{"SetContext", "Clear", "AddScript " + name}));
  // A script stopped at a step still counts as running.
  EXPECT_TRUE(task->GetRunning());
  EXPECT_EQ(task->State(), scStepInto);

  task->Run();
  ASSERT_TRUE(RunUntilFinished(task));
  const std::string error = "[bad.sct, 3] Runtime error: object with name 'nosuch' not found";
  EXPECT_EQ(task->GetErrorMsg(), error);
  EXPECT_EQ(task->Result, 1);
  // Positions count each of the two line breaks before the token as one character.
  const std::string select = "Select " + std::to_string(text.find("nosuch") - 2) + "+6";
  // Only the last three calls are compared; what the debugger hears between Run and the failure is
  // left open.
  const auto tail = std::vector<std::string>(Calls.end() - 3, Calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{select, "RefreshDbgViews", "SetStatusLine " + error}));
}

TEST_F(ScriptDebugTest, DebugRunToTheEndTellsTheDebugger) {
  TScriptTask* task = StartDebug(WriteScript("good.sct", "[B 1 2 add]"));
  task->Run();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->Result, 0);
  const auto tail = std::vector<std::string>(Calls.end() - 3, Calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"RunDone", "SetStatusLine Script Finished!", "Deselect"}));
}

// Built on ScriptingTest and not on ScriptDebugTest, so no debugger factory is announced. The
// refused Start must leave the loaded context usable: the second Start comes without another
// LoadScript.
TEST_F(ScriptingTest, DebugStartWithoutDebuggerChangesNothing) {
  TScriptTask* task = NewTask();
  task->SetDebug(true);
  task->LoadScript(WriteScript("good.sct", "[B 1]"));
  EXPECT_THROW_MSG(task->Start(), "no script debugger available");
  EXPECT_FALSE(task->GetRunning());
  task->SetDebug(false);
  task->Start();
  EXPECT_TRUE(RunUntilFinished(task));
}

// Aborted from outside, a script that waits for ever and one that never stops both end
// at once, as aborted; a second abort changes nothing.
TEST_F(ScriptingTest, AbortEndsWaitingAndBusyScripts) {
  bool entered = false;
  DefineBuiltin("waitdrive", [&](TSLContext* C) {
    entered = true;
    Wait(C->ContextInterface(), nullptr, kNoTimeout);
  });
  DefineBuiltin("busy", [&](TSLContext*) { entered = true; });
  for (const char* script : {"[B waitdrive]", "[B -1 [B busy] repeat]"}) {
    // Both built-ins share the flag. It has to be cleared for each script, or the second round
    // would abort before its loop was reached.
    entered = false;
    TScriptTask* task = NewTask();
    task->LoadScript(WriteScript("stop.sct", script));
    task->Start();
    ASSERT_TRUE(RunUntil([&] { return entered; })) << script;
    // A second Start is refused while the script waits or loops, and the refusal must not disturb
    // the run that is then aborted.
    EXPECT_THROW_MSG(task->Start(), "TScriptTask.Start: script task not idle");
    task->Abort();
    ASSERT_TRUE(RunUntilFinished(task)) << script;
    EXPECT_EQ(task->Result, 1) << script;
    EXPECT_EQ(task->GetErrorMsg(), "script task aborted");
    EXPECT_FALSE(task->GetRunning());

    task->Abort();
    // OnFinished would come through the event loop, so some turns are served before the count is
    // checked; a second abort that ended the task again would make it 2.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(Finished[task], 1) << script;
    EXPECT_EQ(task->GetErrorMsg(), "script task aborted");
  }
}

// A script that aborts itself and ends within the same slice has not ended normally.
TEST_F(ScriptingTest, ScriptThatAbortsItselfEndsAborted) {
  TScriptTask* task = NewTask();
  task->LoadScript(WriteScript("self.sct", "[B 1 abort 2]"));
  task->Start();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->Result, 1);
  EXPECT_EQ(task->GetErrorMsg(), "script task aborted");
}

TEST_F(ScriptingTest, CallerErrorsReachTheCaller) {
  // A new task has no context until LoadScript or SetContext gives it one. These mistakes are
  // thrown at the caller and do not end up in the task's error message.
  TScriptTask* task = NewTask();
  auto value = Str(u"x");
  EXPECT_THROW_MSG(task->PushParameter(value.get()), "TScriptTask.PushParameter: Context not initialized");
  EXPECT_THROW_MSG(task->PopResult(), "TScriptTask.PopResult: Context not initialized");
  EXPECT_THROW_MSG(task->Start(), "TScriptTask.Start: Context not initialized");
  EXPECT_THROW_MSG(task->SetContext(nullptr), "TScriptTask.SetContext: no context");
  EXPECT_THROW_MSG(task->LoadScript("nosuch.sct"),
                   "TStorageManager.GetObject: object with name 'nosuch.sct' not found");
  // This file exists and can be read, but "[A" makes an array where LoadScript needs a procedure,
  // as "[B" gives.
  WriteFile("data.sct", "[A 1 2]");
  EXPECT_THROW_MSG(task->LoadScript(Root() + "data.sct"), "Invalid class typecast");
  EXPECT_FALSE(task->GetRunning());
}

// Tasks announce themselves to the manager: none can be made before it is installed.
TEST_F(ScriptingTest, NoTaskWithoutManager) {
  InstallScriptTaskManager(nullptr);
  EXPECT_EQ(ScriptTaskManager(), nullptr);
  EXPECT_THROW_MSG(TheStorageManager().CreateScriptTask(), "no script task manager");
}

// "log" writes an information line; a "log" the caller defined before the start stays.
TEST_F(ScriptingTest, LogWritesToTheDebugLogUnlessTheCallerDefinedIt) {
  TScriptTask* task = NewTask();
  task->LoadScript(WriteScript("log.sct", "[B 'hello drive' log]"));
  task->Start();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"***INFO: hello drive"}));

  std::string own;
  task->LoadScript(WriteScript("log.sct", "[B 'mine' log]"));
  // LoadScript made a new context, so the caller's "log" goes into its top dictionary after
  // loading and before Start. The procedure has to pop its own operand.
  auto* top = Implementation(task->GetContext())->TopDict();
  top->AddObject(u"log", MakeRef<TLambdaProc>([&](TSLContext* C) { own = Operands(C)->PopString(); }).get());
  task->Start();
  // The first run already counted 1, so the second end is awaited as 2.
  ASSERT_TRUE(RunUntil([&] { return Finished[task] == 2; }));
  EXPECT_EQ(own, "mine");
  EXPECT_EQ(LogLines().size(), 1u);
}

// An auto-freed task is still whole in its callback and is gone after the next purge.
TEST_F(ScriptingTest, AutoFreeFreesTheTaskAfterItsCallback) {
  // Not from NewTask: the fixture would own the task as well and free it a second time.
  auto* task = TheStorageManager().CreateScriptTask();
  task->LoadScript(WriteScript("free.sct", "[B 5]"));
  task->SetAutoFree(true);
  std::string seen;
  task->OnFinished = [&](TScriptTaskInterface* Sender) {
    seen = std::to_string(Sender->GetTaskID()) + " " + Results(dynamic_cast<TScriptTask*>(Sender));
  };
  task->Start();
  ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "1 5");
  // Turns of the event loop alone do not free the task: it is still at index 0 of the list until
  // the pool is purged.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(TheScriptTaskManager().IndexOf(task), 0);
  RefObjManager().PurgeAutoReleasePool();
  EXPECT_EQ(TheScriptTaskManager().GetCount(), 0);
  EXPECT_EQ(StorageManager->ActualScriptTask(), nullptr);
}

// The task list: numbers from 1 never reused, listeners told of creations and
// destructions only, removed by their owner.
TEST_F(ScriptingTest, TaskListAddsRemovesAndTellsListeners) {
  TScriptTaskManager& manager = TheScriptTaskManager();
  int told = 0, other = 0;
  // The address of the counter serves as the listener's key, by which it is removed below.
  manager.AddOnChangeListener(&told, [&](TScriptTaskManager* Sender) {
    EXPECT_EQ(Sender, &manager);
    ++told;
  });
  manager.AddOnChangeListener(&other, [&](TScriptTaskManager*) { ++other; });
  TScriptTask* first = NewTask();
  TScriptTask* second = NewTask();
  EXPECT_EQ(first->GetTaskID(), 1);
  EXPECT_EQ(second->GetTaskID(), 2);
  EXPECT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(manager.GetTask(1), second);
  EXPECT_EQ(told, 2);

  // An endless loop with an empty body keeps the task running until the abort.
  second->LoadScript(WriteScript("wait.sct", "[B -1 [B] repeat]"));
  second->Start();
  EXPECT_EQ(manager.GetCountRunning(), 1);
  second->Abort();
  ASSERT_TRUE(RunUntilFinished(second));
  EXPECT_EQ(told, 2) << "state changes are not told";

  manager.RemoveOnChangeListener(&Beeps);  // never added: nothing changes
  Tasks.erase(Tasks.begin());              // frees the first task
  // The pointer is stale here; only its address is compared. The second task moves up from index 1
  // to 0.
  EXPECT_EQ(manager.IndexOf(first), -1);
  EXPECT_EQ(manager.IndexOf(second), 0);
  EXPECT_EQ(told, 3);
  manager.RemoveOnChangeListener(&told);
  EXPECT_EQ(NewTask()->GetTaskID(), 3);
  EXPECT_EQ(told, 3);
  // Three creations and one destruction; the listener that was removed missed the last creation
  // and stays at 3.
  EXPECT_EQ(other, 4);
}

}  // namespace
}  // namespace vt::test
