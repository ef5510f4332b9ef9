// The script class "Form" offscreen: the window's scaled size, sizes and positions as
// scripts read and set them, waiting for a button and the modal run, the values by
// name of every control kind, address fields, events through the dispatcher, parents,
// and the refusals. Controls are found by the names the scripts gave them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "Screenshots.h"
#include "ScriptWindowsFixture.h"
#include "ui/ScriptFormWait.h"

namespace vt::test {
namespace {

class ScriptFormTest : public ScriptWindowsTest {
 protected:
  // Clicks Button once the script waits for a button.
  void ClickWhenWaiting(QWidget* Form, const char* Button) {
    auto* wait = dynamic_cast<TScriptFormWait*>(Form);
    ASSERT_TRUE(RunUntil([&] { return wait->WaitForButton; }));
    Form->findChild<QPushButton*>(Button)->click();
  }
  // Code after a form f of 300 x 400 with the caption 'Test'.
  std::string Run(const std::string& Code) { return RunBlock("/f 'Test' 400 300 Form def " + Code); }
  // Starts Code after such a form and clicks Button (a control of the shown form).
  std::string RunAndClick(const std::string& Code, const char* Button) {
    TScriptTask* task = Start("/f 'Test' 400 300 Form def " + Code);
    QWidget* form = WaitShown("ScriptForm");
    if (!form) return "(not shown)";
    ClickWhenWaiting(form, Button);
    if (!RunUntilFinished(task)) return "(still running)";
    return task->GetErrorMsg().empty() ? Results(task) : task->GetErrorMsg();
  }
};

TEST_F(ScriptFormTest, TheWindowIsScaledByTheMainWindowsFactorRoundedUp) {
  SetScaleResult(1.5);
  EXPECT_EQ(Run("f.GetSize"), "450 600");
  SetScaleResult(1.25);
  EXPECT_EQ(RunBlock("/f 'T' 401 300 Form def f.GetSize exch pop"), "502");
}

// Both read their values in the reverse of the order they take them.
TEST_F(ScriptFormTest, GetThenSetSwapsSizeAndPosition) {
  EXPECT_EQ(Run("f.GetSize f.SetSize f.GetSize"), "400 300");
  EXPECT_EQ(Run("10 20 f.SetPosition f.GetPosition f.SetPosition f.GetPosition"), "10 20");
}

TEST_F(ScriptFormTest, WaitButtonGivesTheClickedButtonsModalResult) {
  EXPECT_EQ(RunAndClick("'Yes' '' 'Yes' 6 10 10 f.AddButton 'No' '' 'No' 7 100 10 f.AddButton "
                        "'LastButton' f.GetIntVal 'LastButton' f.GetStrVal f.WaitButton "
                        "'LastButton' f.GetStrVal 'LastButton' f.GetIntVal",
                        "Yes"),
            "0 '' 6 'Yes' 6");
}

TEST_F(ScriptFormTest, ClosingEndsTheWaitWithNothingPushed) {
  TScriptTask* task = Start("/f 'Test' 400 300 Form def f.WaitButton 'closed'");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  form->close();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(Results(task), "'closed'");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(ScriptFormTest, ExecuteGivesTheButtonsResultOrCancelWhenClosed) {
  WhenShown("ScriptForm", [](QWidget* w) { w->findChild<QPushButton*>("Go")->click(); });
  EXPECT_EQ(Run("'Go' '' 'Go' 6 10 10 f.AddButton f.Execute"), "6");
  WhenShown("ScriptForm", [](QWidget* w) { w->close(); });
  EXPECT_EQ(Run("f.Execute"), "2");
}

// Executed once, the form waits for a button later as the plain window it was.
TEST_F(ScriptFormTest, AFormWaitingAfterItsExecuteIsNotModal) {
  WhenShown("ScriptForm", [](QWidget* w) { w->findChild<QPushButton*>("Go")->click(); });
  TScriptTask* task = Start("/f 'Test' 400 300 Form def 'Go' '' 'Go' 6 10 10 f.AddButton f.Execute pop f.WaitButton");
  QWidget* shown = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    shown = Shown("ScriptForm");
    auto* wait = dynamic_cast<TScriptFormWait*>(shown);
    return wait && wait->WaitForButton;
  }));
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  shown->findChild<QPushButton*>("Go")->click();
  EXPECT_TRUE(RunUntilFinished(task));
}

// Every kind as the values table says, the unnamed control and the empty-text mark.
TEST_F(ScriptFormTest, ValuesByNameFollowEachKind) {
  const std::string build =
      "'G' '' 'Group' 0 0 200 100 f.AddGroup 'L' 'G' 'Label' 5 20 f.AddLabel "
      "'E' '' 'text' 10 120 f.AddEdit 'P' '' 'secret' 10 150 f.AddPasswordEdit "
      "'B' '' 'Button' 5 10 180 f.AddButton 'C' '' 'Check' 1 220 10 f.AddCheck "
      "'R' '' 'Radio' 0 220 40 f.AddRadio 'D' '' 220 70 f.AddCombo 'D' 'a' f.AddString 'D' 'b' f.AddString "
      "'I' 'nofile.bmp' '' 220 100 20 20 f.AddImage 'V6' '' 'x' 21 200 220 130 f.AddIP6AddressEdit ";
  const struct {
    const char* code;
    const char* result;
  } cases[] = {
      {"'E' '42' f.SetStrVal 'E' f.GetStrVal 'E' f.GetIntVal 'E' 7 f.SetIntVal 'E' f.GetStrVal", "'42' 42 '7'"},
      {"'P' f.GetStrVal 'P' 5 f.SetIntVal 'P' f.GetIntVal", "'secret' 5"},
      {"'L' 'x' f.SetStrVal 'L' f.GetStrVal 'L' 12 f.SetIntVal 'L' f.GetIntVal", "'x' 12"},
      {"'B' 'OK' f.SetStrVal 'B' f.GetStrVal 'B' 9 f.SetIntVal 'B' f.GetIntVal", "'OK' 5"},
      {"'C' f.GetIntVal 'C' 0 f.SetIntVal 'C' f.GetIntVal 'C' 'x' f.SetStrVal 'C' f.GetStrVal", "1 0 ''"},
      {"'R' f.GetIntVal 'R' 3 f.SetIntVal 'R' f.GetIntVal", "0 1"},
      {"'D' f.GetIntVal 'D' 'b' f.SetStrVal 'D' f.GetIntVal 'D' f.GetStrVal 'D' 0 f.SetIntVal 'D' f.GetStrVal "
       "'D' 'zz' f.SetStrVal 'D' f.GetIntVal",
       "-1 1 'b' 'a' -1"},
      {"'G' 'x' f.SetStrVal 'G' f.GetStrVal 'G' f.GetIntVal 'I' f.GetStrVal 'I' f.GetIntVal", "'' -1 '' -1"},
      {"'V6' 'fe80::1' f.SetStrVal 'V6' f.GetStrVal 'V6' 5 f.SetIntVal 'V6' f.GetIntVal", "'fe80::1' -1"},
      {"'none' 'x' f.SetStrVal 'none' f.GetStrVal 'none' f.GetIntVal", "'' -1"},
      {"'e' f.GetStrVal 'E' '\xFF" "hidden' f.SetStrVal 'E' f.GetStrVal", "'text' ''"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(build + c.code), c.result) << c.code;
}

TEST_F(ScriptFormTest, AnIPv4FieldTakesAndGivesTheAddressAsASigned32BitNumber) {
  TScriptTask* task = Start(
      "/f 'Test' 400 300 Form def 'A' '' 21 121 10 10 f.AddIP4AddressEdit "
      "'A' 3232235521 f.SetIntVal 'A' f.GetIntVal f.Show 'A' 167772161 f.SetIntVal 'A' f.GetIntVal "
      "'A' 3232235521 f.SetIntVal f.WaitButton");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  // The script shows the form before its last two settings and its wait: the field is read once
  // it waits, and closed only then, as an earlier close would be shown again by the wait.
  auto* wait = dynamic_cast<TScriptFormWait*>(form);
  ASSERT_TRUE(RunUntil([&] { return wait->WaitForButton; }));
  std::string shown;
  for (int i = 0; i < 4; ++i)
    shown += (i ? "." : "") + form->findChild<QLineEdit*>(QString("Editor%1").arg(i))->text().toStdString();
  EXPECT_EQ(shown, "192.168.0.1");
  form->close();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(Results(task), "-1062731775 167772161");
}

// "Enable" and "Visible" reach the field the user sees, not only its holder.
TEST_F(ScriptFormTest, EnableAndVisibleReachAnAddressFieldsVisiblePart) {
  TScriptTask* task = Start(
      "/f 'Test' 400 300 Form def 'A' '' 21 121 10 10 f.AddIP4AddressEdit 'A' 0 f.Enable f.WaitButton");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->findChild<QLineEdit*>("Editor0")->isEnabled());
  form->close();
  ASSERT_TRUE(RunUntilFinished(task));
}

TEST_F(ScriptFormTest, CaptionIsExactElseAControlsName) {
  TScriptTask* task = Start(
      "/f 'Test' 400 300 Form def 'caption' '' 'L' 10 10 f.AddLabel "
      "'Caption' 'New title' f.SetStrVal 'caption' 'label text' f.SetStrVal f.WaitButton");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "New title");
  EXPECT_EQ(form->findChild<QLabel*>("caption")->text(), "label text");
  form->close();
  ASSERT_TRUE(RunUntilFinished(task));
}

TEST_F(ScriptFormTest, GetIndexofGivesTheFirstEqualItem) {
  EXPECT_EQ(Run("'D' '' 10 10 f.AddCombo 'D' 'a' f.AddString 'D' 'b' f.AddString 'D' 'b' f.AddString "
                "'D' 'b' f.GetIndexof 'D' 'c' f.GetIndexof 'X' 'b' f.GetIndexof 'X' 'b' f.AddString"),
            "1 -1 -1");
}

// A label cannot hold controls: the edit goes onto the window; a group holds its own.
TEST_F(ScriptFormTest, AControlGoesIntoAParentThatHoldsControlsElseOntoTheWindow) {
  TScriptTask* task = Start(
      "/f 'Test' 400 300 Form def 'L' '' 'L' 10 10 f.AddLabel 'G' '' 'G' 10 40 100 100 f.AddGroup "
      "'E1' 'l' 'x' 5 5 f.AddEdit 'E2' 'G' 'y' 5 20 f.AddEdit 'E3' 'nothing' 'z' 5 50 f.AddEdit f.WaitButton");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  QWidget* client = form->findChild<QLabel*>("L")->parentWidget();
  EXPECT_EQ(form->findChild<QLineEdit*>("E1")->parentWidget(), client);
  EXPECT_EQ(form->findChild<QLineEdit*>("E2")->parentWidget(), form->findChild<QGroupBox*>("G"));
  EXPECT_EQ(form->findChild<QLineEdit*>("E3")->parentWidget(), client);
  form->close();
  ASSERT_TRUE(RunUntilFinished(task));
}

// Id 0 is a valid dispatcher id, yet a form with it fires nothing; with its id the
// events come in the order of the user's actions.
TEST_F(ScriptFormTest, EventsOnlyWithAnIdAbove0) {
  TScriptTask* task = Start(
      "/d EventDispatcher def /OnEv [B ] def /id /OnEv d.RegisterEventProcedure def "
      "/f 'Test' 400 300 Form def 'Yes' '' 'Yes' 6 10 10 f.AddButton d.StartRecording f.WaitButton "
      "id f.SetOnFormEvent f.WaitButton f.WaitButton d.Play");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  ClickWhenWaiting(form, "Yes");
  ClickWhenWaiting(form, "Yes");
  ASSERT_TRUE(RunUntil([&] { return dynamic_cast<TScriptFormWait*>(form)->WaitForButton; }));
  form->close();
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(
      Results(task),
      "6 6 [D /Event 'ButtonClick' /Name 'Yes' /ModalResult 6 ] [D /Event 'FormClose' ] [D /Event 'FormDeactivate' ]");
}

// An id the dispatcher does not know is shown from the handler; the wait has ended.
TEST_F(ScriptFormTest, AnUnknownEventIdIsShownAfterTheWaitEnded) {
  EXPECT_EQ(RunAndClick("'Yes' '' 'Yes' 6 10 10 f.AddButton 99 f.SetOnFormEvent f.WaitButton", "Yes"), "6");
  ASSERT_EQ(Messages.size(), 1U);
  EXPECT_EQ(Messages[0], u"Invalid event id: 99");
}

TEST_F(ScriptFormTest, RefusalsAreRuntimeErrors) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"'1x' '' 'L' 10 10 f.AddLabel", "Component name \"1x\" is not a valid identifier"},
      {"'a b' '' 'x' 10 10 f.AddEdit", "Component name \"a b\" is not a valid identifier"},
      {"'E' '' 'x' 10 10 f.AddEdit 'e' '' 'L' 10 10 f.AddLabel", "A component named e already exists"},
      {"'E' '' 'abc' 10 10 f.AddEdit 'E' f.GetIntVal", "'abc' is not a valid integer value"},
      {"f.Show f.Execute", "Cannot make a visible window modal"},
      {"'E' '' 'x' 10 '10' f.AddEdit", "Runtime error"},
  };
  for (const auto& c : cases) {
    const std::string result = Run(c.code);
    EXPECT_NE(result.find(c.error), std::string::npos) << c.code << ": " << result;
    EXPECT_EQ(result.rfind("Runtime error", 0), 0U) << c.code << ": " << result;
  }
  // Unnamed controls may be many.
  EXPECT_EQ(Run("'' '' 'a' 10 10 f.AddLabel '' '' 'b' 10 30 f.AddLabel 'ok'"), "'ok'");
}

TEST_F(ScriptFormTest, EveryControlKindScreenshot) {
  TScriptTask* task = Start(
      "/f 'Every control' 420 330 Form def 'G' '' 'Group' 8 8 200 130 f.AddGroup "
      "'L' 'G' 'Name:' 10 25 f.AddLabel 'E' 'G' 'Box1' 60 22 f.AddEdit "
      "'P' 'G' 'secret' 60 50 f.AddPasswordEdit 'C' 'G' 'Online' 1 10 80 f.AddCheck "
      "'R' 'G' 'Serial' 1 10 102 f.AddRadio 'Big' '' 'Drive settings' 220 10 12 #1 f.AddLabelWithSize "
      "'D' '' 220 40 f.AddCombo 'D' 'USER' f.AddString 'D' 'SERVICE' f.AddString 'D' 0 f.SetIntVal "
      "'I' '' 21 121 220 80 f.AddIP4AddressEdit 'I' 3232235521 f.SetIntVal "
      "'V' '' '' 21 180 220 110 f.AddIP6AddressEdit 'V' '::1' f.SetStrVal "
      "'Img' 'none.bmp' '' 10 150 32 32 f.AddImage "
      "'Ok' '' 'OK' 1 220 250 f.AddButton 'Cancel' '' 'Cancel' 2 310 250 f.AddButton f.WaitButton");
  QWidget* form = WaitShown("ScriptForm");
  ASSERT_NE(form, nullptr);
  RunUntil([] { return true; });
  KeepScreenshot(form, "ScriptForm");
  ClickWhenWaiting(form, "Ok");
  ASSERT_TRUE(RunUntilFinished(task));
  EXPECT_EQ(Results(task), "1");
}

}  // namespace
}  // namespace vt::test
