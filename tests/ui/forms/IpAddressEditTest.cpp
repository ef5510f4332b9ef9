/*
 * Sends key strokes, pastes and focus changes to the IPv4 and IPv6 address edits and checks the
 * texts, focus, selection and messages that result. The typing and paste tests run their tables
 * over one shown window, so each case first sets address, focus and caret anew. Strokes go to
 * whichever widget has the focus at that moment, and a message handler collects the errors instead
 * of a dialog. The script form tests put an edit on a waiting form and check that moving the focus
 * out of the edit continues the script context with 1 on its operand stack.
 */
#include "ui/forms/IpAddressEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "RefCountedTest.h"
#include "RuntimeTestUtil.h"
#include "platform/Dialogs.h"
#include "runtime/coding/Conversions.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/values/Scalars.h"
#include "ui/ScaleResult.h"
#include "ui/ScriptFormWait.h"

using namespace vt;

namespace {

// One key stroke as the keyboard delivers it.
struct TStroke {
  int Key;
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
  QString Text;
};

// Digits, letters, '.' and ' ' on the main keys.
std::vector<TStroke> Keys(std::string_view Chars) {
  std::vector<TStroke> strokes;
  for (char c : Chars) {
    // A character outside the three named kinds falls through to Key_Space but keeps its own text,
    // so an upper-case letter would arrive as a space key carrying that letter.
    const int key = c >= '0' && c <= '9'   ? Qt::Key_0 + (c - '0')
                    : c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a')
                    : c == '.'             ? Qt::Key_Period
                                           : Qt::Key_Space;
    strokes.push_back({key, Qt::NoModifier, QString(QChar(c))});
  }
  return strokes;
}

// A is taken by value and serves as the result. A case has to write
// std::vector<TStroke>{Backspace} + Keys("9") in full, since a bare braced list cannot be an
// operand.
std::vector<TStroke> operator+(std::vector<TStroke> A, const std::vector<TStroke>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

const TStroke Backspace{Qt::Key_Backspace, Qt::NoModifier, {}};
const TStroke Left{Qt::Key_Left, Qt::NoModifier, {}};
const TStroke Right{Qt::Key_Right, Qt::NoModifier, {}};

// The tail of the range message. A case puts the number as entered before it, so typing 300
// expects "300 is not a valid entry...", although the field then holds 255.
const char* const Above255 = " is not a valid entry. Please specify a value between 0 and 255 for this field.";

// A window with an IPv4 edit and one other control, shown and active; the messages
// shown meanwhile are collected.
class IP4EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answering mrOk at once keeps a range error from waiting for a user in the middle of a
    // stroke. The handler captures this, so it must not outlive the fixture.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
      EXPECT_EQ(Type, mtError);
      EXPECT_EQ(Buttons, MsgDlgButton(mbOK));
      Messages.push_back(WideToUtf8(Text));
      return mrOk;
    });
    // Edit and Other are children of Window, which deletes them; the fixture's pointers own
    // nothing.
    Edit = new TIP4Edit(&Window);
    Edit->setObjectName("IP4Edit");
    Edit->SetPosition(10, 10);
    Edit->resize(Edit->sizeHint());
    Other = new QLineEdit(&Window);
    Other->move(10, 50);
    Window.resize(200, 100);
    Window.show();
    Window.activateWindow();
    // Qt delivers focus events only within an active window, and the tests depend on fields
    // noticing that they gain or lose the focus.
    ASSERT_TRUE(WaitUntil([&] { return Window.isActiveWindow(); }));
  }
  void TearDown() override { SetMessageDlgHandler(nullptr); }

  // Fields are found by object name, Editor0 to Editor3 from left to right; the result is null if
  // a name is missing.
  QLineEdit* Field(int Index) const { return Window.findChild<QLineEdit*>(QString("Editor%1").arg(Index)); }
  // Gives -1 when the focus is outside the four fields, for example in Other.
  int FocusedField() const {
    for (int i = 0; i < 4; ++i)
      if (Window.focusWidget() == Field(i)) return i;
    return -1;
  }
  std::array<QString, 4> Texts() const {
    return {Field(0)->text(), Field(1)->text(), Field(2)->text(), Field(3)->text()};
  }
  // To the control that has the focus, as the keyboard does.
  void Press(const std::vector<TStroke>& Strokes) {
    for (const TStroke& s : Strokes) {
      // Looked up anew for each stroke, as a stroke may move the focus: after "192" the next digit
      // has to reach field 1. The release still goes to the widget that got the press, even if the
      // press moved the focus on.
      QWidget* target = Window.focusWidget();
      QKeyEvent press(QEvent::KeyPress, s.Key, s.Modifiers, s.Text);
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, s.Key, s.Modifiers, s.Text);
      QApplication::sendEvent(target, &release);
    }
  }

  // Members are initialised in the order of their declaration, and Qt cannot construct a QWidget
  // before the application object exists.
  QCoreApplication& App = TestApp();  // before the window
  QWidget Window;
  TIP4Edit* Edit = nullptr;
  QLineEdit* Other = nullptr;
  std::vector<std::string> Messages;
};

// Three valid digits run on to the next field and select its text, while a value above 255 is cut
// to 255 and stays selected where it is. The case that walks back shows both directions: Backspace
// at the start of field 2 goes to field 1 and turns 168 into 16, the 9 makes it 169, and the third
// digit runs on to field 2 again, with its "1" selected.
TEST_F(IP4EditTest, Typing) {
  struct TCase {
    const char* Name;
    const char* Start;  // the address before
    int Field;          // focused before
    int Caret;          // -1: its whole text selected
    std::vector<TStroke> Strokes;
    std::array<QString, 4> Fields;
    int Focus;  // after
    QString Selected;
    std::vector<std::string> Messages;
  };
  const TCase cases[] = {
      {"typing runs on", "0.0.0.0", 0, -1, Keys("19216801"), {"192", "168", "01", "0"}, 2, "", {}},
      // The '.' after three digits finds the next field already entered: it moves no further.
      {"an address typed with its dots", "0.0.0.0", 0, -1, Keys("192.168.1.10"), {"192", "168", "1", "10"}, 3, "", {}},
      {"three digits in every field", "0.0.0.0", 0, -1, Keys("255.255.255.255"), {"255", "255", "255", "255"}, 3, "",
       {}},
      {"a second '.' after a run-on moves on", "0.0.0.0", 0, -1, Keys("123..4"), {"123", "0", "4", "0"}, 2, "", {}},
      {"above 255", "0.0.0.0", 0, -1, Keys("300"), {"255", "0", "0", "0"}, 0, "255", {std::string("300") + Above255}},
      {"backspace at the start walks back",
       "192.168.1.23",
       2,
       0,
       std::vector<TStroke>{Backspace} + Keys("9"),
       {"192", "169", "1", "23"},
       2,
       "1",
       {}},
      {"letters and held modifiers insert nothing, keypad digits do",
       "0.0.0.0",
       0,
       -1,
       Keys("a") + std::vector<TStroke>{{Qt::Key_1, Qt::ShiftModifier, "!"},
                                        {Qt::Key_1, Qt::ControlModifier, "1"},
                                        {Qt::Key_1, Qt::AltModifier, "1"},
                                        {Qt::Key_7, Qt::KeypadModifier, "7"}},
       {"7", "0", "0", "0"},
       0,
       "",
       {}},
      {"'.', space and the keypad's decimal key walk on",
       "0.0.0.0",
       0,
       -1,
       Keys("1. ") + std::vector<TStroke>{{Qt::Key_Comma, Qt::KeypadModifier, ","}} + Keys(".4"),
       {"1", "0", "0", "4"},
       3,
       "",
       {}},
      {"an empty field stays on '.'",
       "0.0.0.0",
       0,
       -1,
       std::vector<TStroke>{Backspace} + Keys(".5"),
       {"5", "0", "0", "0"},
       0,
       "",
       {}},
      {"arrows walk at the ends only",
       "10.20.30.40",
       1,
       2,
       {Right, Left, Left, Right, Right},
       {"10", "20", "30", "40"},
       1,
       "20",
       {}},
      {"no field after the last", "10.20.30.40", 3, 2, {Right}, {"10", "20", "30", "40"}, 3, "", {}},
      {"no field before the first", "10.20.30.40", 0, 0, {Backspace, Left}, {"10", "20", "30", "40"}, 0, "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared before the address and focus are set, so a message caused by that setup would also
    // fail the case.
    Messages.clear();
    Edit->SetIPValue(IPStrToInt(c.Start));
    QLineEdit* start = Field(c.Field);
    start->setFocus();
    // Done after setFocus, so that a selection made by the focus change itself does not decide
    // where the first stroke lands.
    if (c.Caret < 0)
      start->selectAll();
    else
      start->setCursorPosition(c.Caret);
    Press(c.Strokes);
    EXPECT_EQ(Texts(), c.Fields);
    EXPECT_EQ(FocusedField(), c.Focus);
    EXPECT_EQ(Field(c.Focus)->selectedText(), c.Selected);
    EXPECT_EQ(Messages, c.Messages);
  }
}

// Pasting bypasses the keys: what is no number becomes a selected '0', even three
// characters that would otherwise run on.
TEST_F(IP4EditTest, PastedText) {
  const struct {
    const char* Clipboard;
    QString Field;
    int Focus;
    std::vector<std::string> Messages;
  } cases[] = {
      {"ab", "0", 1, {}},
      {"abc", "0", 1, {}},
      {"-1", "0", 1, {}},
      {"12", "12", 1, {}},
      {"999", "255", 1, {std::string("999") + Above255}},
      {"123", "123", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Clipboard);
    Messages.clear();
    Edit->SetIPValue(0);
    Field(1)->setFocus();
    // With the '0' selected the paste replaces it. Otherwise the clipboard's text would go in
    // beside it and be cut to the field's three characters.
    Field(1)->selectAll();
    QApplication::clipboard()->setText(c.Clipboard);
    Field(1)->paste();
    EXPECT_EQ(Field(1)->text(), c.Field);
    // Only 123 moves on to field 2: it has three digits and is in range. 12 is too short, and 999
    // is corrected to 255 and keeps the focus.
    EXPECT_EQ(FocusedField(), c.Focus);
    EXPECT_EQ(Messages, c.Messages);
  }
}

TEST_F(IP4EditTest, AddressValue) {
  for (const char* address : {"10.0.0.1", "192.168.1.255", "255.255.255.255", "0.0.0.0"}) {
    Edit->SetIPValue(IPStrToInt(address));
    EXPECT_EQ(IntToIPStr(Edit->GetIPValue()), address);
  }
  Edit->SetIPValue(IPStrToInt("10.0.0.1"));
  EXPECT_EQ(Texts(), (std::array<QString, 4>{"10", "0", "0", "1"}));
  // Field 0 is the high byte.
  EXPECT_EQ(Edit->GetIPValue(), 0x0A000001u);
  // One empty field makes the whole read throw instead of counting as 0, and the failed read does
  // not fill the field in.
  Field(2)->setText("");
  EXPECT_THROW_MSG(Edit->GetIPValue(), "'' is not a valid integer value");
  EXPECT_EQ(Field(2)->text(), "");
}

TEST_F(IP4EditTest, VisibilityAndLayout) {
  // Visibility and the enabled state switch together.
  Edit->SetVisibility(false);
  EXPECT_FALSE(Edit->isVisible());
  EXPECT_FALSE(Edit->isEnabled());
  Edit->SetVisibility(true);
  EXPECT_TRUE(Edit->isVisible());
  EXPECT_TRUE(Edit->isEnabled());
  // The height comes first, then the width; the position stays.
  Edit->SetSize(15, 118);
  EXPECT_EQ(Edit->size(), QSize(118, 15));
  EXPECT_EQ(Edit->pos(), QPoint(10, 10));
  // Sizes grow with the main window's scaling, rounded up; a font too wide for them
  // widens the fields, never the gaps.
  QFont small = Window.font();
  small.setPixelSize(9);
  QFont large = Window.font();
  large.setPixelSize(30);
  // At 1.5 the field width 25 gives 37.5, so 38, and the dot's 5 gives 7.5, so 8. The gap is what
  // remains of the scaled step of 30: 45 - 38 = 7, and at 1.1 it is 33 - 28 = 5. The dot's label
  // can therefore be a pixel wider than the gap.
  const struct {
    double Scale;
    QFont Font;
    int Width, Gap, Dot;  // Width 0: three digits of the font, whatever that takes
  } cases[] = {{1.0, small, 25, 5, 5}, {1.1, small, 28, 5, 6}, {1.5, small, 38, 7, 8}, {1.0, large, 0, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Scale);
    // Scale and font are set before the edit is made, because its geometry is read straight after
    // construction, with no turn of the event loop between. The edit takes its font from Window.
    SetScaleResult(c.Scale);
    Window.setFont(c.Font);
    TIP4Edit edit(&Window);
    const QLineEdit* first = edit.findChild<QLineEdit*>("Editor0");
    const int width = first->width();
    if (c.Width) {
      EXPECT_EQ(width, c.Width);
    }
    EXPECT_GE(width, first->fontMetrics().horizontalAdvance("888") + 4);
    for (int i = 0; i < 4; ++i) {
      const QLineEdit* field = edit.findChild<QLineEdit*>(QString("Editor%1").arg(i));
      // At scale 1.0 with the small font the fields start at 1, 31, 61 and 91.
      EXPECT_EQ(field->geometry().topLeft(), QPoint(i * (width + c.Gap) + 1, 2));
      EXPECT_EQ(field->width(), width);
      EXPECT_EQ(field->text(), "0");
      EXPECT_EQ(field->alignment(), Qt::AlignCenter);
      EXPECT_EQ(field->maxLength(), 3);
      if (i == 3) continue;
      const QLabel* dot = edit.findChild<QLabel*>(QString("Separator%1").arg(i));
      EXPECT_EQ(dot->text(), ".");
      EXPECT_EQ(dot->geometry().topLeft(), QPoint(field->x() + width, 2));
      EXPECT_EQ(dot->width(), c.Dot);
    }
  }
  // The scale is global and outlives the fixture, so it is put back for the tests that follow.
  SetScaleResult(1.0);
}

// ---- Script forms ----

class TTestScriptForm : public QWidget, public TScriptFormWait {};

class ScriptFormTest : public RefCountedTest {
 protected:
  void SetUp() override {
    // The override replaces the base's SetUp, which therefore has to be called here.
    RefCountedTest::SetUp();
    TestApp();
  }
};

// Leaving a control that a script form made, while the form waits for a button, goes on
// with the script as its button 1 would; nothing else does.
TEST_F(ScriptFormTest, LeavingAScriptMadeEditEndsTheFormsWait) {
  const struct {
    const char* Name;
    bool Ip6, ScriptFlag, Waiting, Continued;
    // The defaults describe the usual row, a script that really waits and no message, so only the
    // row that differs names them.
    bool ContextWaits = true;
    std::vector<std::string> Shown = {};
  } cases[] = {
      {"IPv4, waiting", false, true, true, true},
      {"IPv6, waiting", true, true, true, true},
      {"IPv4, not waiting", false, true, false, false},
      {"IPv6, not made by the script", true, false, true, false},
      // A form that believes its script waits, when the script does not: shown, not raised.
      {"IPv4, the script not in its wait",
       false,
       true,
       true,
       false,
       false,
       {"continue called while not in wait state"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMessageCatcher shown;
    // Declared before the form, so that the form and its link to the context are destroyed first.
    auto context = MakeRef<TSLContextImplementation>();
    // Without this call the context stays isIdle, whatever the form's WaitForButton says.
    if (c.ContextWaits) context->Wait(nullptr, -1);
    TTestScriptForm form;
    form.WaitForButton = c.Waiting;
    form.WaitingContext = TContextLink(context->ContextInterface());
    // The cast gives both branches a common type, as neither edit's pointer converts to the
    // other's.
    TIPEditPanel* edit = c.Ip6 ? static_cast<TIPEditPanel*>(new TIP6Edit(&form)) : new TIP4Edit(&form);
    if (c.ScriptFlag) edit->SetScriptFlag();
    auto* other = new QLineEdit(&form);
    other->move(0, 40);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
    QWidget* first = edit->findChildren<QLineEdit*>().first();
    first->setFocus();
    // Between the fields of one control the focus stays inside.
    edit->findChildren<QLineEdit*>().last()->setFocus();
    // Read after the move between the fields, so the next check also shows that this move did not
    // continue the script.
    const TContextState before = context->GetState();
    EXPECT_EQ(before, c.ContextWaits ? isWaiting : isIdle);
    other->setFocus();
    EXPECT_EQ(context->GetState(), c.Continued ? isContinuing : before);
    // The form stops waiting even when the continue fails: in the last row the script is idle, a
    // message is shown and WaitForButton is still cleared. It stays set for the edit without the
    // script flag, where no continue is tried.
    EXPECT_EQ(form.WaitForButton, c.Waiting && !c.Continued && c.ContextWaits);
    EXPECT_EQ(shown.Messages, c.Shown);
    // Fatal on a mismatch, because the entry at index 0 is read next.
    ASSERT_EQ(context->OperandStack()->GetCount(), c.Continued ? 1 : 0);
    if (c.Continued) {
      EXPECT_EQ(CheckedCast<TSLLongint>(context->OperandStack()->GetObjAtIndex(0))->GetLongintValue(), 1);
    }
    // Once continued, leaving again changes nothing.
    first->setFocus();
    // WaitForButton is already false after a continue, so a second leave must not push another 1.
    other->setFocus();
    EXPECT_EQ(context->OperandStack()->GetCount(), c.Continued ? 1 : 0);
  }
}

// Text passes both ways unchecked and unchanged: the spaces around "  not an address " survive,
// and an empty text is accepted.
TEST(IP6Edit, HoldsItsTextAsItIs) {
  TestApp();
  QWidget window;
  TIP6Edit edit(&window);
  EXPECT_EQ(edit.width(), 15);
  auto* field = edit.findChild<QLineEdit*>("Edit");
  ASSERT_NE(field, nullptr);
  for (const char16_t* text : {u"fe80::0200:5eff:fe00:5301", u"  not an address ", u""}) {
    edit.SetStrVal(text);
    EXPECT_EQ(field->text(), QString::fromUtf16(text));
    EXPECT_EQ(edit.GetStrVal(), text);
  }
  // Text put straight into the field, past SetStrVal, is what GetStrVal returns, so the edit keeps
  // no stale copy.
  field->setText("::1");
  EXPECT_EQ(edit.GetStrVal(), u"::1");
}

}  // namespace
