// "EventDispatcher" with a test event source, the built-in "fire" (id data →), standing
// in for the script windows: ids, recording, playing each event's procedure with a copy
// of its data, the refusals, and events for an object that has gone.
#include <gtest/gtest.h>

#include "ScriptingFixture.h"
#include "scripting/EventDispatcher.h"
#include "sl/interpreter/Interpreter.h"

namespace vt::test {
namespace {

class EventDispatcherTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    InstallEventDispatcher(std::make_unique<TEventDispatcher>());
    StorageManager->AnnounceScriptClass("EventDispatcher", std::make_unique<TEventDispatcherScriptClass>(), 1);
    DefineBuiltin("fire", [](TSLContext* C) {
      TStackInterface* ops = C->OperandStack();
      const TRef<TSLDictionary> data(CheckedCast<TSLDictionary>(ops->GetObjAtIndex(0)));
      ops->Pop(false);
      TheEventDispatcher().FireEvent(PopLongint(C->ContextInterface()), data.get());
    });
  }
  void TearDown() override {
    ScriptingTest::TearDown();
    InstallEventDispatcher(nullptr);
  }

  // Code after a dispatcher d whose procedure OnEv leaves each event's copy on the stack
  // and whose event id is id.
  std::string Run(const std::string& Code) {
    return RunScript("[B /d EventDispatcher def /OnEv [B ] def /id /OnEv d.RegisterEventProcedure def " + Code + " ]");
  }
};

TEST_F(EventDispatcherTest, IdsCountFromOneAcrossScripts) {
  EXPECT_EQ(RunScript("[B /d EventDispatcher def /A d.RegisterEventProcedure /B d.RegisterEventProcedure ]"), "1 2");
  EXPECT_EQ(RunScript("[B /d EventDispatcher def /C d.RegisterEventProcedure ]"), "3");
}

// Only the events fired while recording are played, in the order fired, each with a
// dictionary equal to its data; a Play with nothing recorded runs nothing.
TEST_F(EventDispatcherTest, PlaysTheRecordedEventsInOrder) {
  EXPECT_EQ(Run("d.Play id [D /N 0] fire d.StartRecording "
                "id [D /Event 'a' /N 1] fire id [D] fire id [D /Event 'c' /N -3] fire "
                "d.Play 'played' d.StopRecording id [D /N 4] fire d.Play"),
            "[D /Event 'a' /N 1 ] [D ] [D /Event 'c' /N -3 ] 'played'");
}

// Events fired while Play runs wait for the next Play.
TEST_F(EventDispatcherTest, EventsFiredWhilePlayingWaitForTheNextPlay) {
  EXPECT_EQ(Run("/OnEv [B /N get dup 3 lt [B id [D /N 3] fire] if] def d.StartRecording "
                "id [D /N 1] fire id [D /N 2] fire d.Play 'next' d.Play"),
            "1 2 'next' 3 3");
}

TEST_F(EventDispatcherTest, ClearWhileRecordingKeepsRecording) {
  EXPECT_EQ(Run("d.StartRecording id [D /N 1] fire d.Clear id [D /N 2] fire d.Play"), "[D /N 2 ]");
}

TEST_F(EventDispatcherTest, RefusalsNameTheirCause) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"0 [D] fire", "Invalid event id: 0"},
      {"100 [D] fire", "Invalid event id: 100"},
      {"d.StartRecording d.StartRecording", "StartRecording must be called in state 'stopped'"},
      {"d.StopRecording", "StopRecording must be called in state 'recording'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.code), std::string("Runtime error: ") + c.error) << c.code;
}

// Before the shell installs the dispatcher, or after it is gone, no event procedure is
// registered and no plug-in's event fired.
TEST_F(EventDispatcherTest, WithoutTheDispatcherNothingIsRegisteredOrFired) {
  InstallEventDispatcher(nullptr);
  EXPECT_EQ(RunScript("[B /d EventDispatcher def /OnEv d.RegisterEventProcedure ]"),
            "Runtime error: no event dispatcher");
  EXPECT_STREQ(FireScriptEvent(1, "[D]", 3), "no event dispatcher");
}

// The values pushed before the Boolean stay; the next Play starts afresh.
TEST_F(EventDispatcherTest, AnIllegalValueStopsPlay) {
  TScriptTask* task = StartScript("[B /d EventDispatcher def /OnEv [B ] def /id /OnEv d.RegisterEventProcedure def "
                                  "d.StartRecording id [D /N 1 /B #1 /X 2] fire d.Play ]");
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->GetErrorMsg(), "Runtime error: EventDispatcher.Play: illegal type in play list");
  EXPECT_EQ(Results(task), "N 1");
  EXPECT_EQ(Run("d.StartRecording id [D /B #1] fire [B d.Play] [B /Msg get] tryexcept d.Play 'after'"),
            "'EventDispatcher.Play: illegal type in play list' 'after'");
}

// The registration outlives its object: an event for it is dropped once the script
// and its objects are gone.
TEST_F(EventDispatcherTest, EventsForAnObjectThatHasGoneAreIgnored) {
  EXPECT_EQ(Run("d.StartRecording id"), "1");
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
  auto data = MakeRef<TSLDictionary>();
  const std::int32_t held = data->GetRefCount();
  EXPECT_NO_THROW(TheEventDispatcher().FireEvent(1, data.get()));
  EXPECT_EQ(data->GetRefCount(), held);
}

}  // namespace
}  // namespace vt::test
