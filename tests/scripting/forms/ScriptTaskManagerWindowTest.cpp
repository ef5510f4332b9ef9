// The "Script task manager" window offscreen: its list follows the running tasks through
// the task manager's notices, and "Abort task" asks before it aborts.
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "Screenshots.h"
#include "ScriptingFixture.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "runtime/files/ProgramFolders.h"
#include "scripting/ScriptTaskManager.h"
#include "scripting/forms/ScriptTaskManagerWindow.h"
#include "sl/SLLimits.h"
#include "sl/interpreter/ContextInterface.h"
#include "sl/interpreter/Interpreter.h"

namespace vt::test {

namespace {

// Drives the real window against real script tasks, with the question box replaced by a handler
// that records the text and gives a prepared answer. A test loads scripts from files, starts some,
// then pumps events until the rows read as expected, since tasks and list advance through the
// event loop. "waitdrive" parks a task without a timeout and "busy" does nothing, so a script can
// be held in the Waiting or the Running state. Task pointers are borrowed from the base fixture's
// list and end with Free.
class ScriptTaskManagerWindowTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    DefineBuiltin("waitdrive", [](TSLContext* C) { Wait(C->ContextInterface(), nullptr, kNoTimeout); });
    DefineBuiltin("busy", [](TSLContext*) {});
    // The handler captures this, so TearDown has to remove it before the fixture goes away.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
      Questions.push_back(WideToUtf8(Text));
      EXPECT_EQ(Type, mtWarning);
      EXPECT_EQ(Buttons, MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
      // Runs while the click handler is still inside its question, which lets a test change the
      // tasks between the click and the answer.
      if (OnQuestion) OnQuestion();
      return Answer;
    });
    // WorkDir outlives the test: it is kept here, pointed at the test data before the window is
    // built, and put back in TearDown.
    KeptWorkDir = WorkDir;
    WorkDir = AnsiToWide(VT_DATA_DIR) + u"/";
    Form = std::make_unique<TScrTaManForm>();
    List = Form->findChild<QTreeWidget*>("ScriptTaskList");
    Form->show();  // hidden, the list follows the task manager's notices only
  }
  void TearDown() override {
    // The window goes first, while the task manager and the tasks it lists are still set up.
    Form.reset();
    WorkDir = KeptWorkDir;
    SetMessageDlgHandler(nullptr);
    ScriptingTest::TearDown();
  }
  // The task is loaded but not started, so a test can also have idle tasks that must stay out of
  // the list.
  TScriptTask* Loaded(const std::string& FileName, const std::string& Text) {
    TScriptTask* task = NewTask();
    task->LoadScript(WriteScript(FileName, Text));
    return task;
  }
  // Each entry is the number and the state joined by a space, as "7 Waiting", in row order; the
  // name in column 1 is not compared. The count is checked first, which keeps Rows[i] in range
  // while the list is still changing.
  bool ListShows(const std::vector<std::string>& Rows) {
    return RunUntil([&] {
      if (List->topLevelItemCount() != static_cast<int>(Rows.size())) return false;
      for (int i = 0; i < List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = List->topLevelItem(i);
        if ((row->text(0) + " " + row->text(2)).toStdString() != Rows[i]) return false;
      }
      return true;
    });
  }
  void Select(int Row) { List->setCurrentItem(List->topLevelItem(Row)); }
  void ClickAbort() { Form->findChild<QPushButton*>("AbortBitBtn")->click(); }
  // Drops the fixture's owning pointer, so Task must not be used afterwards.
  void Free(TScriptTask* Task) {
    std::erase_if(Tasks, [&](const auto& T) { return T.get() == Task; });
  }

  std::unique_ptr<TScrTaManForm> Form;
  QTreeWidget* List = nullptr;
  std::vector<std::string> Questions;
  // No is the default: a test that wants the abort has to set mrYes before it clicks.
  TModalResult Answer = mrNo;
  std::function<void()> OnQuestion;
  WideString KeptWorkDir;
};

// Three tasks of which the second runs: one row, its number; a window shown after the
// task started waiting shows its state; the list follows the task manager's notices,
// without waiting for the period.
TEST_F(ScriptTaskManagerWindowTest, ListShowsTheRunningTasksOnly) {
  Form->hide();
  Loaded("idle1.sct", "[B 1]");
  TScriptTask* waiting = Loaded("wait.sct", "[B waitdrive]");
  Loaded("idle3.sct", "[B 3]");
  waiting->Start();
  // The state is reached while the window is hidden, so the row has to come from showing it and
  // not from a later change.
  ASSERT_TRUE(RunUntil([&] { return waiting->GetContext()->GetState() == isWaiting; }));
  Form->show();
  const std::string id = std::to_string(waiting->GetTaskID());
  ASSERT_TRUE(ListShows({id + " Waiting"}));
  EXPECT_TRUE(List->topLevelItem(0)->text(1).endsWith("wait.sct"));
  EXPECT_EQ(List->headerItem()->text(1), "Name");
  EXPECT_FALSE(Form->findChild<QPushButton*>("AbortBitBtn")->icon().isNull());
  KeepScreenshot(Form.get(), "script_task_manager");

  // This script never waits, so its row stays at Running until the Abort at the end of the test.
  TScriptTask* busy = Loaded("busy.sct", "[B -1 [B busy] repeat]");
  busy->Start();
  ASSERT_TRUE(ListShows({id + " Waiting", std::to_string(busy->GetTaskID()) + " Running"}));

  // Ends the wait that "waitdrive" began without a timeout; nothing else here would let the script
  // finish.
  Continue(waiting->GetContext()->ContextInterface(), nullptr);
  ASSERT_TRUE(RunUntilFinished(waiting));
  Free(waiting);  // the manager's notice refreshes the list
  EXPECT_TRUE(ListShows({std::to_string(busy->GetTaskID()) + " Running"}));
  busy->Abort();
  ASSERT_TRUE(RunUntilFinished(busy));
}

// A long script name is shortened like a path to the column's width less 12 pixels:
// inner folders give way to "...", the first folder and the file stay.
TEST_F(ScriptTaskManagerWindowTest, LongNamesAreShortenedLikeAPath) {
  TScriptTask* task = Loaded("wait.sct", "[B waitdrive]");
  task->Start();
  auto* context = dynamic_cast<TSLContextImplementation*>(task->GetContext());
  // The name is replaced in the context after the start, so no such folders need to exist. It has
  // 123 characters, far more than fit into 188 pixels.
  context->FScriptName =
      "/first/" + std::string(5, 'a') + "/" + std::string(60, 'b') + "/" + std::string(40, 'c') + "/wait.sct";
  // Called directly, so the row can be read at once without pumping events.
  Form->UpdateScriptTaskList(TheScriptTaskManager());
  const QString shown = List->topLevelItem(0)->text(1);
  EXPECT_TRUE(shown.startsWith("/first/...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/wait.sct")) << shown.toStdString();
  EXPECT_LE(List->fontMetrics().horizontalAdvance(shown), 200 - 12);
  EXPECT_FALSE(shown.contains(QString(60, 'b'))) << shown.toStdString();
  task->Abort();
}

TEST_F(ScriptTaskManagerWindowTest, AbortWithoutRowOnlyBeeps) {
  TScriptTask* task = Loaded("wait.sct", "[B waitdrive]");
  task->Start();
  ASSERT_TRUE(ListShows({std::to_string(task->GetTaskID()) + " Waiting"}));
  List->clearSelection();
  // Qt keeps the current item apart from the selection, so both are cleared to leave no row
  // chosen.
  List->setCurrentItem(nullptr);
  ClickAbort();
  EXPECT_EQ(Beeps, 1);
  EXPECT_TRUE(Questions.empty());
  task->Abort();
}

TEST_F(ScriptTaskManagerWindowTest, AbortAsksAndNoKeepsTheTask) {
  TScriptTask* task = Loaded("wait.sct", "[B waitdrive]");
  task->Start();
  ASSERT_TRUE(ListShows({std::to_string(task->GetTaskID()) + " Waiting"}));
  Select(0);
  ClickAbort();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0],
            "WARNING: Terminating a script can cause undesired results including loss of data and program "
            "instability. Are you sure you want to terminate the script?");
  // A few rounds of events give a wrongly requested abort the time to take effect before the task
  // is checked.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(task->GetRunning());

  Answer = mrYes;
  ClickAbort();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(task->Result, 1);
  EXPECT_EQ(Beeps, 0);
}

TEST_F(ScriptTaskManagerWindowTest, TaskGoneWhileTheQuestionIsOpenIsLeftAlone) {
  TScriptTask* task = Loaded("wait.sct", "[B waitdrive]");
  TScriptTask* other = Loaded("other.sct", "[B waitdrive]");
  task->Start();
  other->Start();
  ASSERT_TRUE(ListShows({std::to_string(task->GetTaskID()) + " Waiting",
                         std::to_string(other->GetTaskID()) + " Waiting"}));
  Select(0);
  Answer = mrYes;
  // The task of the selected row is destroyed before Yes is returned, so the answer refers to a
  // task that is gone; the abort must not fall on the one that remains.
  OnQuestion = [&] { Free(task); };
  ClickAbort();
  ASSERT_EQ(Questions.size(), 1u);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(other->GetRunning());
  // Indexing gives 0 for a task with no entry, so this holds when no finish was counted for it.
  EXPECT_EQ(Finished[other], 0);
  other->Abort();
}

}  // namespace

}  // namespace vt::test
