/*
 * Drives the debug window through its real controls, found by object name, and compares the text
 * it shows with what was logged. Opening the window makes it the memo of the installed
 * TDebugManager; from then on lines are posted to it and arrive only while events are processed. A
 * test therefore waits for a line count before it reads the text. The count includes the title
 * line that the window starts with, until Clear removes it.
 */
#include "runtime/forms/DebugWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <iterator>
#include <thread>

#include "FileText.h"
#include "RuntimeTestUtil.h"
#include "TempFolder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh manager without files and one window attached to it. The manager has to
// be installed before the window, which registers with it when constructed.
class DebugWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InstallDebugManager(std::make_unique<TDebugManager>(fs::path()));
    // Shown only by the tests that need it, and then no event is processed: Qt paints
    // the scroll bar's gradient on its own pool threads, whose locks ThreadSanitizer
    // cannot see.
    Window = std::make_unique<TDebugWindow>();
    Output = Window->findChild<QPlainTextEdit*>("DebugOutput1");
    // A fatal failure here skips the test's body, which would otherwise use the null pointer;
    // TearDown still runs.
    ASSERT_NE(Output, nullptr);
  }
  void TearDown() override {
    // The window goes first, while the manager it has to leave still exists.
    Window.reset();
    InstallDebugManager(nullptr);
  }

  // Finds a control by type and name. A missing one is reported and returned as null, because a
  // function with a result cannot use the ASSERT macros.
  template <class T = QPushButton>
  T* Control(const char* Name) {
    T* control = Window->findChild<T*>(Name);
    EXPECT_NE(control, nullptr) << Name;
    return control;
  }
  // An emptied window gives one empty string here, not an empty list, so the tests check
  // LineCount() for that case.
  QStringList Shown() const { return Output->toPlainText().split('\n'); }
  // Lets the lines posted to the window arrive.
  bool ShownCountIs(int Count) {
    return WaitUntil([&] { return Window->LineCount() == Count; });
  }
  // "Save...", its dialog answered with Name.
  void SaveAs(const fs::path& Name) {
    // The click runs the whole save, dialog answer included, before it returns. The handler refers
    // to locals of this call and is therefore removed right after it. An empty Name answers as a
    // cancelled dialog does.
    SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string& DefaultExt, const std::u16string&) {
      SaveFilter = Filter;
      SaveDefaultExt = DefaultExt;
      return Utf8ToWide(Name.string());
    });
    Control("BtSave")->click();
    SetSaveDialogHandler(nullptr);
  }

  std::unique_ptr<TDebugWindow> Window;
  QPlainTextEdit* Output = nullptr;
  std::u16string SaveFilter, SaveDefaultExt;
};

TEST_F(DebugWindow, ShowsItsControlsInOrderAndStartsWithItsTitleLine) {
  // The layout gives the controls the positions compared below.
  Window->show();
  EXPECT_EQ(Window->windowTitle(), "Debug Window");
  EXPECT_EQ(Window->property("HelpKeyword").toString(), "Debug Window");
  EXPECT_TRUE(Window->isWindow());
  EXPECT_TRUE(Output->isReadOnly());
  EXPECT_EQ(Output->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Shown(), QStringList{"Debug Window"});
  EXPECT_EQ(DebugManager()->DebugMemo(), Window.get());

  struct TControl {
    const char* Name;
    const char* Caption;
  };
  const TControl topPanel[] = {{"Button1", "Clear"},      {"BtSave", "Save..."},
                               {"Button5", "Go to Top"},  {"Button4", "Go to Bottom"},
                               {"Button7", "Show/Hide Status Request"}, {"CheckBox1", "Enable Debug Mode"}};
  // Starts left of any position, so that a first control at 0 passes. Each control must then begin
  // to the right of the last pixel of the one before it.
  int lastRight = -1;
  for (const TControl& c : topPanel) {
    auto* control = Control<QAbstractButton>(c.Name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(), c.Caption);
    // The control's own position is relative to its panel, so it is mapped to the window before it
    // is compared with the output's.
    EXPECT_LT(control->mapTo(Window.get(), QPoint(0, 0)).y(), Output->y()) << c.Name;
    EXPECT_GT(control->x(), lastRight) << c.Name;
    lastRight = control->x() + control->width() - 1;
  }
  auto* stayOnTop = Control<QCheckBox>("StayOnTopChkBox");
  EXPECT_EQ(stayOnTop->text(), "Stay on Top");
  EXPECT_FALSE(stayOnTop->isChecked());
  EXPECT_GT(stayOnTop->mapTo(Window.get(), QPoint(0, 0)).y(), Output->y() + Output->height() - 1);
}

TEST_F(DebugWindow, TheCheckBoxShowsAndSwitchesDebugMode) {
  auto* enable = Control<QCheckBox>("CheckBox1");
  EXPECT_FALSE(enable->isChecked());
  enable->click();
  EXPECT_TRUE(DebugManager()->DebugingEnabled());
  LogInfo("on");
  // The title line and "on".
  ASSERT_TRUE(ShownCountIs(2));
  enable->click();
  EXPECT_FALSE(DebugManager()->DebugingEnabled());
  LogInfo("off");
  // Gives a line that was posted by mistake the chance to arrive before the text is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(), (QStringList{"Debug Window", "[0000] ***INFO: on"}));

  // Shown, the box follows the flag as it is now.
  DebugManager()->SetDebugingEnabled(true);
  Window->show();
  EXPECT_TRUE(enable->isChecked());
}

TEST_F(DebugWindow, LinesOfAWorkerThreadArriveInOrder) {
  Control<QCheckBox>("CheckBox1")->click();
  constexpr int Count = 500;
  std::thread worker([] {
    for (int i = 0; i < Count; ++i) DebugManager()->DebugMessage(1, 0x0042, "frame " + std::to_string(i));
  });
  worker.join();
  ASSERT_TRUE(ShownCountIs(Count + 1));
  const QStringList shown = Shown();
  for (int i = 0; i < Count; ++i) ASSERT_EQ(shown[i + 1], QString("[0042] frame %1").arg(i));
}

// No event is processed until all nine messages are logged, so the result shows that each is
// filtered by the state at its own logging. Rounds 1 and 3 give one line each, as requests and
// responses are denied, and round 2 gives three: with the title 1 + 1 + 3 + 1 = 6.
TEST_F(DebugWindow, StatusRequestsAreShownAndHiddenByTheFilterButton) {
  Control<QCheckBox>("CheckBox1")->click();
  auto logStatus = [](const char* Round) {
    DebugManager()->DebugMessage(1, 0x0103, std::string("request ") + Round);
    DebugManager()->DebugMessage(1, 0x0203, std::string("response ") + Round);
    DebugManager()->DebugMessage(1, 0x0104, std::string("other ") + Round);
  };
  logStatus("1");
  Control("Button7")->click();
  logStatus("2");
  Control("Button7")->click();
  logStatus("3");
  ASSERT_TRUE(ShownCountIs(6));
  EXPECT_EQ(Shown(), (QStringList{"Debug Window", "[0104] other 1", "[0103] request 2", "[0203] response 2",
                                  "[0104] other 2", "[0104] other 3"}));
}

TEST_F(DebugWindow, ClearEmptiesTheWindowButNotTheManagersLists) {
  Control<QCheckBox>("CheckBox1")->click();
  LogInfo("old");
  ASSERT_TRUE(ShownCountIs(2));
  Control("Button1")->click();
  // The title line goes as well and does not come back.
  EXPECT_EQ(Window->LineCount(), 0);
  LogInfo("new");
  ASSERT_TRUE(ShownCountIs(1));
  EXPECT_EQ(Shown(), QStringList{"[0000] ***INFO: new"});
  EXPECT_EQ(DebugManager()->DebugInfoList(1), (std::vector<AnsiString>{"***INFO: new", "***INFO: old"}));
}

TEST_F(DebugWindow, TheMemoDropsItsOldestLines) {
  // Removes the title, so that only the appended lines count.
  Control("Button1")->click();
  for (const char* line : {"a", "b", "c", "d", "e"}) Window->AppendLine(line);
  EXPECT_EQ(Window->LineCount(), 5);
  Window->DeleteOldestLines(3);
  EXPECT_EQ(Shown(), (QStringList{"d", "e"}));
  Window->AppendLine("f");
  EXPECT_EQ(Shown(), (QStringList{"d", "e", "f"}));
}

// The program opens the window on first use; the lines before it wait in a buffer, and the
// window starts with them and with those still on their way to the buffer.
TEST_F(DebugWindow, AWindowOpenedLaterStartsWithTheLinesHeldForIt) {
  // The buffer is to take the window's place as the manager's memo, as if no window had been
  // opened yet.
  Window.reset();
  DebugManager()->SetDebugingEnabled(true);
  TDebugLineBuffer earlier;
  DebugManager()->SetDebugMemo(&earlier);
  LogInfo("held");
  ASSERT_TRUE(WaitUntil([&] { return earlier.LineCount() == 1; }));
  LogInfo("on its way");  // posted to the buffer, not yet handed over
  // The new window copies the lines the buffer holds and becomes the memo in its place.
  Window = std::make_unique<TDebugWindow>(&earlier);
  Output = Window->findChild<QPlainTextEdit*>("DebugOutput1");
  ASSERT_TRUE(ShownCountIs(3));
  EXPECT_EQ(Shown(), (QStringList{"Debug Window", "[0000] ***INFO: held", "[0000] ***INFO: on its way"}));
  // The line on its way went straight to the window: the buffer still has only the one it held
  // before.
  EXPECT_EQ(earlier.LineCount(), 1);

  TDebugLineBuffer buffer;
  for (const char* line : {"a", "b", "c", "d", "e"}) buffer.AppendLine(line);
  buffer.DeleteOldestLines(3);
  EXPECT_EQ(buffer.Lines(), (std::deque<AnsiString>{"d", "e"}));
  // Asking for more lines than there are empties the buffer: 5 are requested and 2 are left.
  buffer.DeleteOldestLines(5);
  EXPECT_EQ(buffer.LineCount(), 0);
  // A buffer that goes leaves the manager, so that no line is handed to it.
  {
    TDebugLineBuffer gone;
    DebugManager()->SetDebugMemo(&gone);
  }
  EXPECT_EQ(DebugManager()->DebugMemo(), nullptr);
  LogInfo("after");
  QCoreApplication::processEvents();
}

TEST_F(DebugWindow, SaveWritesExactlyTheShownLines) {
  TempFolder dir;
  Control<QCheckBox>("CheckBox1")->click();
  LogInfo("first");
  // In the saved file the sign must be the single byte B5 again, not its two-byte UTF-8 form.
  LogWarning("5 \xB5m");  // 8-bit text: the micro sign
  ASSERT_TRUE(ShownCountIs(3));
  SaveAs(dir.Path() / "session.txt");
  EXPECT_EQ(SaveFilter, u"Debug Text (*.txt)|*.txt");
  EXPECT_EQ(SaveDefaultExt, u"txt");
  EXPECT_EQ(FileText(dir.Path() / "session.txt"),
            "Debug Window\r\n[0000] ***INFO: first\r\n[0001] ***WARNING: 5 \xB5m\r\n");

  // Cancelled: nothing written.
  SaveAs("");
  // Only session.txt from the first save is there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  Control("Button1")->click();
  SaveAs(dir.Path() / "empty.txt");
  EXPECT_TRUE(fs::exists(dir.Path() / "empty.txt"));
  // No lines give a file of length zero, without even a line end.
  EXPECT_EQ(FileText(dir.Path() / "empty.txt"), "");
}

TEST_F(DebugWindow, AFailedSaveShowsTheReasonAndKeepsTheLines) {
  TempFolder dir;
  TMessageCatcher messages;
  Control<QCheckBox>("CheckBox1")->click();
  LogInfo("keep me");
  ASSERT_TRUE(ShownCountIs(2));
  // The folder "missing" does not exist, and saving must not create it.
  const fs::path target = dir.Path() / "missing" / "log.txt";
  SaveAs(target);
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0].rfind("Cannot create file \"" + target.string() + "\". ", 0), 0u)
      << messages.Messages[0];
  // The fixed text around the name has 20 + 3 = 23 characters, so a length above the name's plus
  // 24 shows that something follows it.
  EXPECT_GT(messages.Messages[0].size(), target.string().size() + 24);  // with the system's reason
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Shown(), (QStringList{"Debug Window", "[0000] ***INFO: keep me"}));
}

TEST_F(DebugWindow, GoToTopAndBottomMoveTheCaretAndTheView) {
  Control<QCheckBox>("CheckBox1")->click();
  for (int i = 0; i < 300; ++i) LogInfo(std::to_string(i));
  ASSERT_TRUE(ShownCountIs(301));
  // Shown only after all lines have arrived, so that no events are processed while the window is
  // visible.
  Window->show();
  QScrollBar* scroll = Output->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);

  Control("Button5")->click();
  EXPECT_EQ(Output->textCursor().blockNumber(), 0);
  EXPECT_EQ(Output->textCursor().positionInBlock(), 0);
  EXPECT_EQ(scroll->value(), 0);

  Control("Button4")->click();
  // 301 lines are the blocks 0 to 300. The caret goes to the start of the last one, not to its
  // end.
  EXPECT_EQ(Output->textCursor().blockNumber(), 300);
  EXPECT_EQ(Output->textCursor().positionInBlock(), 0);
  EXPECT_GT(scroll->value(), 0);
  EXPECT_TRUE(Output->viewport()->rect().contains(Output->cursorRect()));
}

TEST_F(DebugWindow, StayOnTopSetsAndClearsTheWindowFlag) {
  Window->show();
  auto* stayOnTop = Control<QCheckBox>("StayOnTopChkBox");
  stayOnTop->click();
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a window when its flags change, so the window has to show itself again after each
  // click.
  EXPECT_TRUE(Window->isVisible());
  stayOnTop->click();
  EXPECT_FALSE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Window->isVisible());
}

TEST_F(DebugWindow, ADestroyedWindowLeavesTheManager) {
  Control<QCheckBox>("CheckBox1")->click();
  LogInfo("on its way");  // posted, not yet handed over
  // The newer window takes over as the manager's memo while a line is still posted for the first.
  auto second = std::make_unique<TDebugWindow>();
  EXPECT_EQ(DebugManager()->DebugMemo(), second.get());
  // The destructor may clear the manager's pointer only where it is the window's own; otherwise
  // the second window would get no more lines.
  Window.reset();  // not the manager's memo any more: leaves it alone
  EXPECT_EQ(DebugManager()->DebugMemo(), second.get());
  second.reset();
  EXPECT_EQ(DebugManager()->DebugMemo(), nullptr);
  LogInfo("after");
  QCoreApplication::processEvents();  // nothing may reach the freed windows
}

}  // namespace
