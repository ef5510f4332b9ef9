// The script class "LogMemo" and its "Script window" offscreen: font styles and colours,
// the rich log keeping each part of a line in its own colour, the two logs' own lines,
// what the methods do after "Close", the close query and "Remain".
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "Screenshots.h"
#include "ScriptWindowsFixture.h"
#include "scripting/forms/ScriptLogWindow.h"

namespace vt::test {
namespace {

class LogMemoScriptTest : public ScriptWindowsTest {
 protected:
  std::string Run(const std::string& Code) { return RunBlock("/m LogMemo def " + Code); }
  // Starts Code after a log m and returns its window once shown.
  QWidget* StartShown(const std::string& Code) {
    Task = Start("/m LogMemo def " + Code);
    return WaitShown("ScrLogForm");
  }
  TScriptTask* Task = nullptr;
};

TEST_F(LogMemoScriptTest, FontStyleLettersAnywhereInTheText) {
  EXPECT_EQ(Run("'bu' m.SetFontStyle m.GetFontStyle 'underline' m.SetFontStyle m.GetFontStyle "
                "'SIUB' m.SetFontStyle m.GetFontStyle '' m.SetFontStyle m.GetFontStyle"),
            "'BU' 'IU' 'BIUS' ''");
}

// A fresh plain log writes in the system's window text colour, a negative value.
TEST_F(LogMemoScriptTest, FontColorIsTheScriptsValue) {
  EXPECT_EQ(Run("m.GetFontColor 255 m.SetFontColor m.GetFontColor"), "-16777208 255");
  EXPECT_EQ(ScriptColor(0x00FF0000), QColor(0, 0, 255));
  EXPECT_EQ(ScriptColor(kWindowTextColor), QPalette().color(QPalette::Text));
}

TEST_F(LogMemoScriptTest, AddToLineKeepsEachPartsColour) {
  QWidget* w = StartShown("#1 m.SetUseRichEdit m.Show 255 m.SetFontColor 'red ' m.Log 16711680 m.SetFontColor "
                          "'blue' m.AddToLine 'next' m.Log 'more' m.AddToLine [B 1 pop ] loop");
  ASSERT_NE(w, nullptr);
  auto* rich = w->findChild<QTextEdit*>("RichMemo");
  ASSERT_TRUE(RunUntil([&] { return rich->toPlainText() == "red blue\nnextmore"; }));
  Task->Abort();
  QTextCursor cursor(rich->document());
  const auto colourAt = [&](int Position) {
    cursor.setPosition(Position + 1);
    return cursor.charFormat().foreground().color();
  };
  EXPECT_EQ(colourAt(0), QColor(Qt::red));
  EXPECT_EQ(colourAt(4), QColor(Qt::blue));
  EXPECT_EQ(colourAt(9), QColor(Qt::blue));
}

TEST_F(LogMemoScriptTest, EachLogKeepsItsOwnLines) {
  QWidget* w = StartShown("m.Show 'plain' m.Log #1 m.SetUseRichEdit 'rich' m.Log ' too' m.AddToLine "
                          "#0 m.SetUseRichEdit 'again' m.Log [B 1 pop ] loop");
  ASSERT_NE(w, nullptr);
  auto* plain = w->findChild<QPlainTextEdit*>("Memo");
  ASSERT_TRUE(RunUntil([&] { return plain->toPlainText() == "plain\nagain"; }));
  EXPECT_EQ(w->findChild<QTextEdit*>("RichMemo")->toPlainText(), "rich too");
  EXPECT_TRUE(plain->isVisible());
  EXPECT_FALSE(w->findChild<QTextEdit*>("RichMemo")->isVisible());
  Task->Abort();
}

// On an empty log the text is its first line.
TEST_F(LogMemoScriptTest, AddToLineOnAnEmptyLogActsAsLog) {
  QWidget* w = StartShown("m.Show 'first' m.AddToLine 'second' m.Log [B 1 pop ] loop");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(RunUntil([&] { return w->findChild<QPlainTextEdit*>("Memo")->toPlainText() == "first\nsecond"; }));
  Task->Abort();
}

TEST_F(LogMemoScriptTest, AfterCloseTheMethodsFindNoWindow) {
  EXPECT_EQ(Run("m.Close 'kept' m.Log 'taken' m.SetActionText #1 m.ShowProgressPanel 5 m.SetProgress 'x' m.AddToLine "
                "m.GetCaption m.GetSize m.GetFontColor m.Clear m.Show m.Close m.Remain"),
            "'kept' 0");
  EXPECT_EQ(Shown("ScrLogForm"), nullptr);
}

// Refused while the script runs, unless it asked to be aborted: then it ends with
// result 1 and the window is hidden.
TEST_F(LogMemoScriptTest, ClosingTheWindowOfARunningScript) {
  QWidget* w = StartShown("m.Show [B 1 pop ] loop");
  ASSERT_NE(w, nullptr);
  w->close();
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(Messages.size(), 1U);
  EXPECT_EQ(Messages[0], u"A script is still running, please wait!");
  Task->Abort();
  ASSERT_TRUE(RunUntilFinished(Task));
  w->hide();

  w = StartShown("#1 m.AbortScriptOnWindowClose m.Show [B 1 pop ] loop");
  ASSERT_NE(w, nullptr);
  w->close();
  ASSERT_TRUE(RunUntilFinished(Task));
  EXPECT_EQ(Task->Result, 1) << Task->GetErrorMsg() << Results(Task);
  EXPECT_EQ(Messages.size(), 1U);
}

TEST_F(LogMemoScriptTest, RemainKeepsTheWindowAfterTheScript) {
  EXPECT_EQ(Run("m.Show 'done' m.Log m.Remain"), "");
  QPointer<QWidget> w = Shown("ScrLogForm");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->findChild<QPlainTextEdit*>("Memo")->toPlainText(), "done");
  // Nobody's once the script has gone: the user's close frees it.
  Tasks.clear();
  w->close();
  ASSERT_TRUE(RunUntil([&] { return w.isNull(); }));
}

TEST_F(LogMemoScriptTest, ScriptWindowScreenshot) {
  QWidget* w = StartShown(
      "'Installing firmware' m.SetCaption m.Show #1 m.ShowProgressPanel #1 m.ShowStatusBar 'Writing flash' "
      "m.SetActionText "
      "40 m.SetProgress 'Box1 online' m.SetStatusMsg #1 m.SetUseRichEdit 'B' m.SetFontStyle 'Firmware V4S1' m.Log "
      "'' m.SetFontStyle 'Sector 1 erased' m.Log 32768 m.SetFontColor ' ok' m.AddToLine [B 1 pop ] loop");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(RunUntil([&] { return w->findChild<QTextEdit*>("RichMemo")->toPlainText().endsWith(" ok"); }))
      << Task->GetErrorMsg() << w->findChild<QTextEdit*>("RichMemo")->toPlainText().toStdString();
  EXPECT_EQ(w->findChild<QLabel*>("ActionLabel")->text(), "Writing flash");
  EXPECT_EQ(w->findChild<QProgressBar*>("ProgressBar")->value(), 40);
  EXPECT_EQ(w->size(), QSize(528, 295));
  // The rich log fills what the progress panel and the status bar leave.
  EXPECT_TRUE(RunUntil([&] { return w->findChild<QWidget*>("RichMemo")->geometry() == QRect(0, 57, 528, 216); }));
  KeepScreenshot(w, "ScriptWindow");
  Task->Abort();
}

}  // namespace
}  // namespace vt::test
