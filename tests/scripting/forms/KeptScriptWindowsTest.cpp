// Script windows kept beyond their script in the System name space: the script's run
// ends (aborted while it waits, or finished) and its task is kept or freed; then the
// late event comes (the form's button, the log window closed) and must reach nothing of
// that run; the window serves a later script as before.
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ScriptWindowsFixture.h"
#include "sl/interpreter/Interpreter.h"
#include "ui/ScriptFormWait.h"

namespace vt::test {
namespace {

enum class TEnd { Aborted, Finished };

struct TKeptWindowCase {
  const char* Name;
  const char* Window;  // the object name of its window
  // Keeps the window as System:w and either waits in it (then it is aborted) or ends.
  std::string Script;
  TEnd End;
  bool FreeTask;
  // The late event on the shown window.
  std::function<void(QWidget*)> Late;
  // A later script that uses the kept window, and what it leaves.
  std::string Later;
  std::string LaterLeaves;
};

// What a run left of its context: a late event must change none of it.
struct TContextTrace {
  TContextState State;
  int Operands, Executing;
  explicit TContextTrace(TSLContext* C)
      : State(C->GetState()), Operands(C->OperandStack()->GetCount()), Executing(C->ExecutionStack()->GetCount()) {}
  bool operator==(const TContextTrace&) const = default;
};

void ClickOk(QWidget* Window) { Window->findChild<QPushButton*>("Ok")->click(); }

const std::string kForm = "/System:w 'Kept' 400 300 Form def 'Ok' '' 'OK' 1 10 10 w.AddButton ";
const std::string kLog = "/System:w LogMemo def #1 w.AbortScriptOnWindowClose w.Show 'first' w.Log ";

class KeptScriptWindowsTest : public ScriptWindowsTest, public testing::WithParamInterface<TKeptWindowCase> {
 protected:
  // The run ended as the case says, the window still shown.
  QWidget* EndTheRun(TScriptTask* Task) {
    const TKeptWindowCase& c = GetParam();
    QWidget* window = WaitShown(c.Window);
    EXPECT_NE(window, nullptr) << Task->GetErrorMsg();
    if (c.End == TEnd::Aborted) {
      EXPECT_TRUE(RunUntil([&] { return Task->GetContext()->GetState() == isWaiting; }));
      Task->Abort();
    }
    EXPECT_TRUE(RunUntilFinished(Task));
    return window;
  }
  // The case's later script, its form's wait ended by the OK button; what it left.
  std::string UseLater(QWidget* Window) {
    TScriptTask* task = Start(GetParam().Later);
    if (auto* form = dynamic_cast<TScriptFormWait*>(Window)) {
      if (!RunUntil([&] { return form->WaitForButton; })) return "(no wait)";
      ClickOk(Window);
    }
    if (!RunUntilFinished(task)) return "(still running)";
    return task->GetErrorMsg().empty() ? Results(task) : task->GetErrorMsg();
  }
};

TEST_P(KeptScriptWindowsTest, TheLateEventReachesNothingOfTheEndedRun) {
  const TKeptWindowCase& c = GetParam();
  TScriptTask* task = Start(c.Script);
  QWidget* window = EndTheRun(task);
  ASSERT_NE(window, nullptr);
  std::optional<TContextTrace> trace;
  if (c.FreeTask) {
    Tasks.clear();
    Finished.clear();  // a later task may take the freed one's address
    RefObjManager().PurgeAutoReleasePool();
  } else {
    trace.emplace(task->GetContext());
  }
  c.Late(window);
  QCoreApplication::processEvents();
  if (trace) {
    EXPECT_EQ(TContextTrace(task->GetContext()), *trace);
  }
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(UseLater(window), c.LaterLeaves);
  EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    FormAndLogWindow, KeptScriptWindowsTest,
    testing::ValuesIn(std::vector<TKeptWindowCase>{
        // The button a user clicks after the script went; a later script waits on the form.
        {"FormAbortedKept", "ScriptForm", kForm + "w.WaitButton 'on'", TEnd::Aborted, false, ClickOk,
         "System:w.WaitButton", "1"},
        {"FormAbortedFreed", "ScriptForm", kForm + "w.WaitButton 'on'", TEnd::Aborted, true, ClickOk,
         "System:w.WaitButton", "1"},
        {"FormFinished", "ScriptForm", kForm + "w.Show", TEnd::Finished, true, ClickOk, "System:w.WaitButton", "1"},
        // The same with the form shown modally by Execute.
        {"ExecuteAbortedKept", "ScriptForm", kForm + "w.Execute 'on'", TEnd::Aborted, false, ClickOk,
         "System:w.Show System:w.WaitButton", "1"},
        {"ExecuteAbortedFreed", "ScriptForm", kForm + "w.Execute 'on'", TEnd::Aborted, true, ClickOk,
         "System:w.Show System:w.WaitButton", "1"},
        // The log window closed after the script went: hidden, and a later script logs on.
        {"LogAbortedKept", "ScrLogForm", kLog + "100000 wait", TEnd::Aborted, false,
         [](QWidget* W) { W->close(); }, "'later' System:w.Log System:w.Show 'shown'", "'shown'"},
        {"LogAbortedFreed", "ScrLogForm", kLog + "100000 wait", TEnd::Aborted, true,
         [](QWidget* W) { W->close(); }, "'later' System:w.Log System:w.Show 'shown'", "'shown'"},
        {"LogFinishedKept", "ScrLogForm", kLog, TEnd::Finished, false, [](QWidget* W) { W->close(); },
         "'later' System:w.Log System:w.Show 'shown'", "'shown'"},
        {"LogFinishedFreed", "ScrLogForm", kLog, TEnd::Finished, true, [](QWidget* W) { W->close(); },
         "'later' System:w.Log System:w.Show 'shown'", "'shown'"},
    }),
    [](const testing::TestParamInfo<TKeptWindowCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace vt::test
