// The rules every script class keeps, through a test class "Probe": its method table
// (ended by the first empty name), arguments popped last first, refused pops, the two
// waiting patterns with their time-outs, completions from another thread, and late
// completions of an operation, of an object or of a script that is gone, also of a run
// that ended while the object lives on in the System name space.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ScriptingFixture.h"
#include "scripting/ScriptObject.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt::test {
namespace {

using namespace std::chrono_literals;

// The operations a Probe started, as a driver would hold them: the waiter shared.
struct TStarted {
  std::shared_ptr<TScriptWaiter> Waiter;
  std::uint64_t Operation;
  void Complete(std::int32_t Code = kWaitDone) const { Waiter->Complete(Operation, Code); }
};
std::vector<TStarted> Started;
int GoRuns = 0;

struct TProbe : TScriptObject {
  std::thread Completer;
  ~TProbe() override {
    if (Completer.joinable()) Completer.join();
  }
  std::uint64_t Start() {
    const std::uint64_t operation = Waiter().Arm();
    Started.push_back({SharedWaiter(), operation});
    return operation;
  }
};

class TProbeClass : public TNativeScriptClass<TProbe> {
 protected:
  const std::vector<TMethod>& Methods() const override {
    static const std::vector<TMethod> methods = {
        {"wait",  // time-out → code: pattern B, completed by the test
         [](TProbe& self, TContextInterface* ci) {
           if (GetUserValue(ci) != 0) return PushLongint(ci, self.Waiter().Collect(ci));
           const std::int32_t timeout = ScriptTimeout(PopLongint(ci));
           self.Start();
           self.Waiter().WaitAndCollect(ci, timeout);
         }},
        {"go",  // →: pattern A, completed by the test
         [](TProbe& self, TContextInterface* ci) {
           ++GoRuns;
           self.Start();
           self.Waiter().WaitAndGoOn(ci, kNoTimeout);
         }},
        {"diff",  // a b → a-b
         [](TProbe&, TContextInterface* ci) {
           const std::int64_t b = PopLongint(ci);
           PushLongint(ci, PopLongint(ci) - b);
         }},
        {"threaded",  // → code: pattern B, completed by a thread started right after the wait
         [](TProbe& self, TContextInterface* ci) {
           if (GetUserValue(ci) != 0) return PushLongint(ci, self.Waiter().Collect(ci));
           if (self.Completer.joinable()) self.Completer.join();
           const std::uint64_t operation = self.Waiter().Arm();
           self.Waiter().WaitAndCollect(ci, kNoTimeout);
           self.Completer = std::thread([waiter = self.SharedWaiter(), operation] { waiter->Complete(operation); });
         }},
        {"goFor",  // time-out →: pattern A with a time-out, completed by the test
         [](TProbe& self, TContextInterface* ci) {
           if (GetUserValue(ci) != 0) return;
           const std::int32_t timeout = ScriptTimeout(PopLongint(ci));
           self.Start();
           self.Waiter().WaitAndGoOn(ci, timeout);
         }},
        {"", nullptr},
        {"hidden", [](TProbe&, TContextInterface* ci) { PushLongint(ci, 3); }},
    };
    return methods;
  }
};

class ScriptObjectTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    Started.clear();
    GoRuns = 0;
    StorageManager->AnnounceScriptClass("Probe", std::make_unique<TProbeClass>(), 1);
  }
  void TearDown() override {
    Started.clear();
    ScriptingTest::TearDown();
  }
  bool Waits(TScriptTask* Task) {
    return RunUntil([&] { return Task->GetContext()->GetState() == isWaiting; });
  }
};

TEST_F(ScriptObjectTest, MethodsEndAtTheFirstEmptyNameAndPopTheLastArgumentFirst) {
  TScriptTask* task = StartScript("[B /p Probe def p count 7 2 p.diff ]");
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->GetErrorMsg(), "");
  EXPECT_EQ(Results(task), "5 5");
}

// The refused value stays where it was; the error ends the call and the script.
TEST_F(ScriptObjectTest, APopOfTheWrongClassLeavesTheValueOnTheStack) {
  TScriptTask* task = StartScript("[B /p Probe def 'seven' 2 p.diff ]");
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->Result, 1);
  EXPECT_NE(task->GetErrorMsg().find("Invalid class typecast"), std::string::npos) << task->GetErrorMsg();
  EXPECT_EQ(Results(task), "'seven'");
}

// Time-out 200 without completion: the method runs again with 1. A completion of that
// operation coming afterwards continues no later wait; time-out 0 waits until its own.
TEST_F(ScriptObjectTest, PatternBRunsAgainWithOneAfterItsTimeoutAndZeroWaitsForEver) {
  const auto begin = std::chrono::steady_clock::now();
  TScriptTask* task = StartScript("[B /p Probe def 200 p.wait 0 p.wait ]");
  ASSERT_TRUE(RunUntil([&] { return Started.size() == 2; }));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 190ms);
  ASSERT_TRUE(Waits(task));
  Started[0].Complete();
  const auto stillWaiting = std::chrono::steady_clock::now() + 300ms;
  RunUntil([&] { return std::chrono::steady_clock::now() > stillWaiting; });
  EXPECT_EQ(task->GetContext()->GetState(), isWaiting);
  Started[1].Complete(7);
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(Results(task), "1 7");
}

// A completion that comes before the wait begins is kept for it.
TEST_F(ScriptObjectTest, ACompletionBeforeTheWaitIsNotLost) {
  auto waiter = std::make_shared<TScriptWaiter>();
  DefineBuiltin("early", [&](TSLContext* C) {
    TContextInterface* ci = C->ContextInterface();
    if (GetUserValue(ci) != 0) return PushLongint(ci, waiter->Collect(ci));
    waiter->Complete(waiter->Arm(), 9);
    waiter->WaitAndCollect(ci, kNoTimeout);
  });
  TScriptTask* task = StartScript("[B early ]");
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(Results(task), "9");
}

// Pattern A goes on without running the method again.
TEST_F(ScriptObjectTest, PatternAGoesOnAfterItsCompletion) {
  TScriptTask* task = StartScript("[B /p Probe def p.go 'on' ]");
  ASSERT_TRUE(Waits(task));
  Started.at(0).Complete();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(Results(task), "'on'");
  EXPECT_EQ(GoRuns, 1);
}

// A driver thread completes each wait the moment the method has begun it, while the
// script's task is still on its way to its own wait: no completion may be lost or
// found in a state the task refuses.
TEST_F(ScriptObjectTest, CompletionsFromAThreadRightAfterTheWaitAreNeverLost) {
  TScriptTask* task = StartScript("[B /p Probe def 0 1 1 3000 [B pop p.threaded add] for ]");
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->GetErrorMsg(), "");
  EXPECT_EQ(Results(task), std::to_string(3000 * kWaitDone));
}

// The script is aborted and freed with the object, while the driver still holds the
// object's completion: it comes late and reaches nothing.
TEST_F(ScriptObjectTest, ACompletionAfterTheObjectIsGoneIsHarmless) {
  TScriptTask* task = StartScript("[B /p Probe def p.go ]");
  ASSERT_TRUE(Waits(task));
  task->Abort();
  ASSERT_TRUE(RunUntilFinished(task));
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0].Waiter.use_count(), 1) << "the object is still there";
  Started[0].Complete();
}

// The object kept in the System name space: the run ends while it waits (aborted) or
// after its wait timed out (finished), its task kept or freed; the late completion then
// continues nothing of that run.
struct TLateCase {
  const char* Name;
  const char* Script;
  bool Abort;
  bool FreeTask;
};

class ScriptObjectLateTest : public ScriptObjectTest, public testing::WithParamInterface<TLateCase> {};

TEST_P(ScriptObjectLateTest, ACompletionAfterTheRunEndedContinuesNothing) {
  TScriptTask* task = StartScript(GetParam().Script);
  if (GetParam().Abort) {
    ASSERT_TRUE(Waits(task));
    task->Abort();
  }
  ASSERT_TRUE(RunUntilFinished(task));
  ASSERT_EQ(Started.size(), 1u);
  if (GetParam().FreeTask) {
    Tasks.clear();
    RefObjManager().PurgeAutoReleasePool();
    return Started[0].Complete();
  }
  const TContextState state = task->GetContext()->GetState();
  const int operands = task->GetContext()->OperandStack()->GetCount();
  Started[0].Complete();
  EXPECT_EQ(task->GetContext()->GetState(), state);
  EXPECT_EQ(task->GetContext()->OperandStack()->GetCount(), operands);
}

INSTANTIATE_TEST_SUITE_P(KeptProbe, ScriptObjectLateTest,
                         testing::ValuesIn(std::vector<TLateCase>{
                             {"AbortedKept", "[B /System:p Probe def p.go ]", true, false},
                             {"AbortedFreed", "[B /System:p Probe def p.go ]", true, true},
                             {"TimedOutKept", "[B /System:p Probe def 50 p.goFor ]", false, false},
                             {"TimedOutFreed", "[B /System:p Probe def 50 p.goFor ]", false, true},
                         }),
                         [](const testing::TestParamInfo<TLateCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace vt::test
