// A debug session on the real interpreter through the "Script Debugger" window offscreen:
// its controls found by name, its keys pressed, what it marks and shows checked.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "ScriptingFixture.h"
#include "TestUtil.h"
#include "platform/TextConversion.h"
#include "runtime/files/ProgramFolders.h"
#include "scripting/forms/ScriptDebugger.h"
#include "scripting/forms/ScriptDebuggerWindow.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/RefCounting.h"

namespace vt::test {

namespace {

// Runs scripts under the debugger and checks its window as a user would see it: marked text,
// colours, tabs, stack views and status line. StartDebug starts a task in debug mode, fetches the
// debugger's model and window and waits for the first stop; Press then triggers a key and waits
// for the next stop or the end. The helpers read the marks from the model and the formats from the
// window, so a test can hold one against the other. The ScriptDebuggerViews tests at the end use a
// bare TScrView without any task.
const std::string kScript =
    "[B\r\n"
    "  /sq [B dup mul] def\r\n"
    "  3 sq\r\n"
    "  /x 5 def\r\n"
    "  x 1 add\r\n"
    "]\r\n";

// The position of Token in the window's text, where a line end is one character.
int TextPos(const std::string& Text, const std::string& Token, std::size_t From = 0) {
  // Only the "\r" of each pair is erased, so "/sq" in kScript moves from 6 to 5. From counts in
  // this shortened text too, which lets one TextPos result start another search.
  std::string shown = Text;
  for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  return static_cast<int>(shown.find(Token, From));
}

class ScriptDebuggerWindowTest : public ScriptingTest {
 protected:
  // WorkDir points at the test data for the length of a test; the old value is kept for TearDown
  // to put back.
  void SetUp() override {
    ScriptingTest::SetUp();
    InstallScriptDebugger();
    KeptWorkDir = WorkDir;
    WorkDir = AnsiToWide(VT_DATA_DIR) + u"/";
  }
  // Window is deleted last, after the base class has torn down the script side. It is a QPointer,
  // so if the window has already gone this deletes null, which does nothing.
  void TearDown() override {
    WorkDir = KeptWorkDir;
    TScriptDebuggerFactory::Announce(nullptr);
    ScriptingTest::TearDown();
    delete Window.data();  // left open by its debugger
  }

  // Debug mode is set before the script is loaded and started, and the debugger is asked for after
  // Start. On return the session stands at its first token, with nothing run yet.
  TScriptTask* StartDebug(const std::string& FileName, const std::string& Text) {
    Task = NewTask();
    Task->SetDebug(true);
    Task->LoadScript(WriteScript(FileName, Text));
    Task->Start();
    auto* debugger = dynamic_cast<TScriptDebugger*>(Task->GetScriptDebugger());
    EXPECT_NE(debugger, nullptr);
    Model = debugger->Model();
    Window = debugger->DebuggerForm();
    EXPECT_TRUE(WaitForStop());
    return Task;
  }
  // A breakpoint counts as a stop too: the model then reports smsStepDone, and the interpreter's
  // own state tells the two apart. The finish is tested as well, since a run to the end makes no
  // further stop.
  bool WaitForStop() {
    return RunUntil([&] { return Finished[Task] > 0 || Model->GetState() == smsStepDone; });
  }
  QAction* Key(const char* Name) const { return Window->findChild<QAction*>(Name); }
  // A failed ASSERT here leaves Press but not the calling test, which goes on with its next line.
  void Press(const char* Name) {
    ASSERT_TRUE(Key(Name)->isEnabled()) << Name;
    Key(Name)->trigger();
    ASSERT_TRUE(WaitForStop()) << Name;
  }
  QTextEdit* Edit() const {
    return Window->findChild<QTabWidget*>("ScriptPgCtrl")->currentWidget()->findChild<QTextEdit*>();
  }
  // QTextCursor::charFormat describes the character before the cursor, hence Pos + 1 for the
  // character at Pos.
  QTextCharFormat FormatAt(int Pos) const {
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(Pos + 1);
    return cursor.charFormat();
  }
  // Pos and Len count a line end as one character, like the edit's plain text and TextPos, so the
  // three can be compared directly.
  const TTextSelection& Mark() const { return Model->GetScrSel(Model->StorageID())->FNISel; }
  std::string MarkText() const { return Edit()->toPlainText().mid(Mark().Pos, Mark().Len).toStdString(); }
  // The text in bold, which must be one range.
  std::string BoldText() const {
    // Bold characters are gathered from the whole text, so a mark left over elsewhere would add to
    // the result and fail the comparison with MarkText.
    std::string bold;
    const QString text = Edit()->toPlainText();
    for (int i = 0; i < text.size(); ++i)
      if (FormatAt(i).fontWeight() == QFont::Bold) bold += text[i].toLatin1();
    return bold;
  }
  // Row 0 is the top of the operand stack; an empty stack gives an empty string.
  QString TopOperand() const {
    auto* view = Window->findChild<QTreeWidget*>("OpStkView");
    return view->topLevelItemCount() > 0 ? view->topLevelItem(0)->text(0) : QString();
  }
  QString Status() const { return Window->findChild<QLabel*>("StatusPanel")->text(); }

  TScriptTask* Task = nullptr;
  TScrModel* Model = nullptr;
  QPointer<TScrView> Window;
  WideString KeptWorkDir;
};

TEST_F(ScriptDebuggerWindowTest, SessionStepsBreaksWatchesAndRunsToTheEnd) {
  StartDebug("debug.sct", kScript);
  ASSERT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->windowTitle(), "ScriptDebugger - [debug.sct]");
  auto* pages = Window->findChild<QTabWidget*>("ScriptPgCtrl");
  ASSERT_EQ(pages->count(), 1);
  EXPECT_EQ(pages->tabText(0), "debug.sct");
  std::uint16_t id = 0;
  // The page carries the storage ID of its script in "Tag", the same ID under which the script's
  // name is registered.
  ASSERT_TRUE(StorageIDManager().NameExist(Task->GetContext()->FScriptName, id));
  EXPECT_EQ(pages->widget(0)->property("Tag").toInt(), id);
  EXPECT_EQ(Edit()->toPlainText().toStdString(), "[B\n  /sq [B dup mul] def\n  3 sq\n  /x 5 def\n  x 1 add\n]\n");

  for (const char* key : {"RunAction", "StepIntoAction", "StepOverAction", "ToggleBreakAction"})
    EXPECT_FALSE(Key(key)->icon().isNull()) << key;

  // Stopped at the start: the first token is marked, and only it is bold.
  std::vector<std::string> marks{MarkText()};
  EXPECT_EQ(BoldText(), MarkText());
  // Step Into goes one token at a time.
  Press("StepIntoAction");
  marks.push_back(MarkText());
  EXPECT_EQ(BoldText(), MarkText());
  // The limit of ten marks ends the loop if stepping never reaches "sq"; the assertion below then
  // prints the marks seen.
  while (MarkText() != "sq" && marks.size() < 10) {
    Press("StepIntoAction");
    marks.push_back(MarkText());
  }
  ASSERT_EQ(MarkText(), "sq") << ::testing::PrintToString(marks);
  // "sq" also occurs in "/sq" at 6, so the search starts from "3 sq" at 27 and finds the call at
  // 29.
  EXPECT_EQ(Mark().Pos, TextPos(kScript, "sq", TextPos(kScript, "3 sq")));

  // Step Over runs the whole procedure; its result is on the operand stack.
  Press("StepOverAction");
  // The body of sq has run without a stop inside it: 3 dup mul leaves 9, and the mark is on the
  // token after the call.
  EXPECT_EQ(MarkText(), "/x");
  EXPECT_EQ(TopOperand(), "0: 9 [TSLLongint]");
  // The mark has moved on, so the call it left must have lost its bold.
  EXPECT_EQ(FormatAt(TextPos(kScript, "sq", TextPos(kScript, "3 sq"))).fontWeight(), QFont::Normal);

  // A breakpoint on the later name, the caret just behind it; Run stops there.
  QTextCursor caret(Edit()->document());
  // Searching for "x 1 add" passes over the x of "/x 5 def". The x is at 45, so the caret goes to
  // 46, and the breakpoint must still land on that token.
  caret.setPosition(TextPos(kScript, "x 1 add") + 1);
  Edit()->setTextCursor(caret);
  // Triggered directly instead of through Press, because toggling a breakpoint runs no script and
  // there is no stop to wait for.
  Key("ToggleBreakAction")->trigger();
  EXPECT_EQ(FormatAt(TextPos(kScript, "x 1 add")).foreground().color(), QColor(Qt::red));
  Press("RunAction");
  EXPECT_EQ(Task->GetContext()->GetState(), isBreakpoint);
  EXPECT_EQ(MarkText(), "x");
  EXPECT_EQ(BoldText(), "x");
  KeepScreenshot(Window.data(), "script_debugger");

  Press("RunAction");
  ASSERT_EQ(Finished[Task], 1);
  EXPECT_EQ(Task->Result, 0);
  EXPECT_EQ(Status(), "Script Finished!");
  // The last mark still gives a position after the end, where the text must now have the colour of
  // disabled text.
  EXPECT_EQ(FormatAt(Mark().Pos).foreground().color(), Window->palette().color(QPalette::Disabled, QPalette::Text));
  for (const char* key : {"RunAction", "StepIntoAction", "StepOverAction", "ToggleBreakAction"})
    EXPECT_FALSE(Key(key)->isEnabled()) << key;
  // 9 from 3 sq and 6 from 5 1 add, bottom first.
  EXPECT_EQ(Results(Task), "9 6");
}

TEST_F(ScriptDebuggerWindowTest, RuntimeErrorIsMarkedAndShownInTheStatusBar) {
  const std::string text = "[B\r\n  1 2 add\r\n  nosuch\r\n]\r\n";
  StartDebug("bad.sct", text);
  Press("RunAction");
  ASSERT_EQ(Finished[Task], 1);
  EXPECT_EQ(Task->Result, 1);
  EXPECT_EQ(Status().toStdString(), "[bad.sct, 3] Runtime error: object with name 'nosuch' not found");
  EXPECT_EQ(BoldText(), "nosuch");
}

TEST_F(ScriptDebuggerWindowTest, ClosingTheWindowAbortsTheTask) {
  StartDebug("close.sct", kScript);
  Window->close();
  // The finish is waited for in the event loop before the result is read; an aborted run gives 1,
  // a normal end 0.
  ASSERT_TRUE(RunUntil([&] { return Finished[Task] > 0; }));
  EXPECT_EQ(Task->Result, 1);
  EXPECT_FALSE(Window->isVisible());
}

// The task and its debugger gone, the window keeps what it shows; its keys do nothing.
TEST_F(ScriptDebuggerWindowTest, WindowWithoutDebuggerKeepsItsContents) {
  StartDebug("kept.sct", kScript);
  // Taken while the task lives: MarkText reads the model, which belongs to the debugger, whereas
  // BoldText needs just the window and still works afterwards.
  const std::string mark = MarkText();
  Tasks.clear();
  ASSERT_FALSE(Window.isNull());
  EXPECT_EQ(Window->ScrModel(), nullptr);
  EXPECT_EQ(BoldText(), mark);
  Window->RunActionExecute();
  Window->ToggleBreakActionExecute();
  Window->ViewMenuHandler(4);
  EXPECT_EQ(BoldText(), mark);
}

TEST_F(ScriptDebuggerWindowTest, ExecutionStackShowsOneNodePerLevel) {
  StartDebug("exe.sct", kScript);
  // This view is unchecked at first and the handler inverts the check, so one call shows it.
  Window->ViewMenuHandler(2);  // "Exe Stack"
  while (MarkText() != "dup") Press("StepIntoAction");
  Window->RefreshDbgViews();
  auto* view = Window->findChild<QTreeWidget*>("CallStkView");
  ASSERT_TRUE(view->isVisible());
  const int levels = Task->GetContext()->ExecutionStack()->GetCount();
  // "dup" stands inside sq, so both the procedure and the block that called it are on the
  // execution stack.
  EXPECT_GE(levels, 2);
  ASSERT_EQ(view->topLevelItemCount(), levels);
  for (int i = 0; i < levels; ++i) EXPECT_TRUE(view->topLevelItem(i)->text(0).startsWith(QString::number(i) + ": ["));

  Window->ViewMenuHandler(4);  // "Var View": the reference counters
  Window->RefreshDbgViews();
  auto* vars = Window->findChild<QTreeWidget*>("VarView");
  ASSERT_EQ(vars->topLevelItemCount(), 2);
  EXPECT_EQ(vars->topLevelItem(0)->text(0), "ObjectCount");
  // The view holds the counters as they were at the refresh, so no script value may be created or
  // freed between the refresh and these comparisons.
  EXPECT_EQ(vars->topLevelItem(0)->text(1).toInt(), RefObjManager().ObjCount());
  EXPECT_EQ(vars->topLevelItem(1)->text(0), "RefCount");
  EXPECT_EQ(vars->topLevelItem(1)->text(1).toInt(), RefObjManager().RefCount());
}

// A file that cannot be read when its tab is added: the error reaches the caller of
// Start, and the tab stays empty.
TEST_F(ScriptDebuggerWindowTest, UnreadableFileLeavesItsTabEmpty) {
  // Set up by hand, since StartDebug would let the exception from Start escape.
  Task = NewTask();
  Task->SetDebug(true);
  const std::string name = WriteScript("gone.sct", kScript);
  Task->LoadScript(name);
  // Removed after LoadScript and before Start, so that loading succeeds and it is the later read
  // that fails.
  std::filesystem::remove(name);
  try {
    Task->Start();
    FAIL() << "started";
  } catch (const Exception& e) {
    // rfind from position 0 tests for a prefix; the text after it, the reason for the failure, is
    // left open.
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + name + "\". ", 0), 0u) << e.Message();
  }
  // The debugger and its window exist although Start threw. Storing the window here also lets
  // TearDown delete it.
  Window = dynamic_cast<TScriptDebugger*>(Task->GetScriptDebugger())->DebuggerForm();
  auto* pages = Window->findChild<QTabWidget*>("ScriptPgCtrl");
  ASSERT_EQ(pages->count(), 1);
  EXPECT_EQ(pages->tabText(0), "gone.sct");
  EXPECT_TRUE(Edit()->toPlainText().isEmpty());
}

TEST(ScriptDebuggerViews, ForeignModelAndMissingTabRaise) {
  TestApp();
  TScrView window;
  TScrModel model, other;
  // Added before the window knows the model and before OnChange is set, so the window gets no tab
  // for ID 0 and the selection below finds no edit.
  model.AddScript("untabbed.sct", 0);
  window.SetScrModel(&model);
  model.OnChange = [&](TScrModel* Sender) { window.ScrModelChange(Sender); };
  EXPECT_THROW_MSG(window.ScrModelChange(&other), "TScrView.ScrModelChange: internal error");
  EXPECT_THROW_MSG(model.SelectNextInstruction(0, 1, 1), "TScrView.GetEditForID: internal error");
}

TEST(ScriptDebuggerViews, PopupMenuOffersTheViewsAndTheKeys) {
  TestApp();
  TScrView window;
  EXPECT_EQ(window.windowTitle(), "Script Debugger");
  const QList<QAction*> entries = window.PopupMenu()->actions();
  ASSERT_EQ(entries.size(), 5);
  QMenu* view = entries[0]->menu();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(entries[0]->text(), "View");
  const struct {
    const char* Caption;
    bool Checked;
  } items[] = {{"Operand Stack", true}, {"Dict Stack", true}, {"Exe Stack", false}, {"Name Space", false},
               {"Var View", false}};
  ASSERT_EQ(view->actions().size(), 5);
  // Menu positions are the numbers that ViewMenuHandler takes: 2 is "Exe Stack", 4 is "Var View".
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(view->actions()[i]->text(), items[i].Caption);
    EXPECT_EQ(view->actions()[i]->isChecked(), items[i].Checked) << items[i].Caption;
  }
  const struct {
    const char* Name;
    const char* Caption;
    Qt::Key Key;
  } keys[] = {{"RunAction", "Run", Qt::Key_F9},
              {"StepIntoAction", "Step Into", Qt::Key_F7},
              {"StepOverAction", "Step Over", Qt::Key_F8},
              {"ToggleBreakAction", "Toggle Break", Qt::Key_F5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i + 1]->objectName(), keys[i].Name);
    EXPECT_EQ(entries[i + 1]->text(), keys[i].Caption);
    EXPECT_EQ(entries[i + 1]->shortcut(), QKeySequence(keys[i].Key));
    EXPECT_FALSE(entries[i + 1]->isEnabled()) << "keys wait for a debugging run";
  }
  // A View item clicked in the menu inverts its own check, once.
  view->actions()[3]->trigger();
  // If the action's own toggle and the handler both inverted the check, it would end up unchecked
  // again.
  EXPECT_TRUE(view->actions()[3]->isChecked());
  // The window is not shown in this test, so isVisible would be false for every view; isVisibleTo
  // asks whether the view would appear along with its panel.
  EXPECT_TRUE(window.findChild<QWidget*>("NameSpaceView")->isVisibleTo(window.findChild<QWidget*>("DbgViews")));
}

// The views share the panel's width as the View menu's checks say.
TEST(ScriptDebuggerViews, TileDbgViewsPlacesTheCheckedViews) {
  TestApp();
  TScrView window;
  QWidget* panel = window.findChild<QWidget*>("DbgViews");
  panel->resize(600, 200);
  // A hidden view or splitter gives an empty QRect, so one comparison covers both place and
  // visibility.
  const auto geometry = [&](const char* Name) {
    QWidget* w = window.findChild<QWidget*>(Name);
    return w->isVisibleTo(panel) ? w->geometry() : QRect();
  };
  window.ViewMenuHandler(2);  // Operand, Dict and Exe Stack
  // One pixel is left free at the left edge and two splitters take 3 each: 600 - 1 - 6 = 593. A
  // third of that is 197, and the last view takes the remainder, 199, to end at 600.
  EXPECT_EQ(geometry("OpStkView"), QRect(1, 0, 197, 200));
  EXPECT_EQ(geometry("DVSplitter1"), QRect(198, 0, 3, 200));
  EXPECT_EQ(geometry("DictStkView"), QRect(201, 0, 197, 200));
  EXPECT_EQ(geometry("DVSplitter2"), QRect(398, 0, 3, 200));
  EXPECT_EQ(geometry("CallStkView"), QRect(401, 0, 199, 200));
  // The third view is the last one, so no splitter follows it.
  EXPECT_EQ(geometry("DVSplitter3"), QRect());

  // Dragging a splitter widens the view on its left at the cost of the last one.
  QWidget* splitter = window.findChild<QWidget*>("DVSplitter1");
  const auto mouse = [&](QEvent::Type Type, int X) {
    // The local position stays at 1 and X is the global one, so the drag must be measured in
    // global coordinates. On release no button is held any more.
    QMouseEvent event(Type, QPointF(1, 10), QPointF(X, 10), Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(splitter, &event);
  };
  mouse(QEvent::MouseButtonPress, 500);
  mouse(QEvent::MouseMove, 530);
  mouse(QEvent::MouseButtonRelease, 530);
  // The mouse moved by 30: the first view grows from 197 to 227 and the last shrinks from 199 to
  // 169. The middle one keeps its width and shifts from 201 to 231.
  EXPECT_EQ(geometry("OpStkView"), QRect(1, 0, 227, 200));
  EXPECT_EQ(geometry("DVSplitter1"), QRect(228, 0, 3, 200));
  EXPECT_EQ(geometry("DictStkView"), QRect(231, 0, 197, 200));
  EXPECT_EQ(geometry("CallStkView"), QRect(431, 0, 169, 200));
  mouse(QEvent::MouseButtonPress, 0);
  // A move of 1000 is far more than the 169 pixels the last view has left to give.
  mouse(QEvent::MouseMove, 1000);  // no view gets narrower than its least width
  EXPECT_EQ(geometry("CallStkView"), QRect(431, 0, 169, 200));

  // These three are the checked ones, and a second call unchecks each, which must leave neither a
  // view nor a splitter in the panel.
  for (int item : {0, 1, 2}) window.ViewMenuHandler(item);
  for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(child->isVisibleTo(panel)) << child->objectName().toStdString();

  window.ViewMenuHandler(4);  // "Var View" alone
  // A single view gets the whole width but for the free pixel at the left: 600 - 1 = 599.
  EXPECT_EQ(geometry("VarView"), QRect(1, 0, 599, 200));
  EXPECT_EQ(geometry("Splitter1"), QRect());
}

}  // namespace

}  // namespace vt::test
