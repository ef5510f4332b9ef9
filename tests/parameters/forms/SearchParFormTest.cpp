// The parameter search dialog offscreen: the typed UPID in both display modes, with the
// texts of the refused entries, the previous UPID put back and kept by Cancel, and the
// caption choice that takes any text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <string>
#include <vector>

#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "parameters/forms/SearchParForm.h"
#include "platform/Dialogs.h"
#include "runtime/settings/ApplicationState.h"

using namespace vt;

namespace {

// Shows the dialog, types Text and presses OK, then Cancel when the dialog is still open;
// the result and every message shown.
struct TTyped {
  int Result;
  std::vector<std::string> Messages;
  QString EditAfterRefusal;
  bool SelectedAfterRefusal = false;
};

TTyped TypeAndConfirm(TSearchParForm& Dialog, const QString& Text) {
  TTyped typed{};
  SetShowMessageHandler([&](const std::u16string& Message) { typed.Messages.push_back(WideToUtf8(Message)); });
  QTimer::singleShot(0, [&] {
    Dialog.UPIDEdit->setText(Text);
    Dialog.Button1->click();
    if (!Dialog.isVisible()) return;
    typed.EditAfterRefusal = Dialog.UPIDEdit->text();
    typed.SelectedAfterRefusal = Dialog.UPIDEdit->selectedText() == Dialog.UPIDEdit->text();
    Dialog.Button2->click();
  });
  typed.Result = Dialog.exec();
  SetShowMessageHandler(nullptr);
  return typed;
}

struct TUPIDCase {
  const char* Mode;
  const char* Text;
  int Expected;         // the UPID delivered; -1: refused
  const char* Message;  // the text of a refusal
};

TEST(SearchParForm, TypedUPIDsInBothDisplayModes) {
  TestApp();
  const TUPIDCase cases[] = {
      {"HEX", "1a2b", 6699, ""},
      {"HEX", "1A2BH", 6699, ""},
      {"HEX", "$1a2b", 6699, ""},
      {"HEX", " \t1a2b ", 6699, ""},
      {"HEX", "FFFFh", 65535, ""},
      {"HEX", "10000h", -1, "Value out of range! UPID must be between 0 and  FFFFh!"},
      {"HEX", "  ", -1, "Invalid Hexadecimal Value!"},
      {"HEX", "xyz", -1, "'$xyz' is not a valid integer value"},
      {"DEC", "4660", 4660, ""},
      {"DEC", "65536", -1, "Value out of range! UPID must be between 0 and 65535!"},
      {"DEC", "-1", -1, "Value out of range! UPID must be between 0 and 65535!"},
  };
  for (const TUPIDCase& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + " '" + c.Text + "'");
    ApplicationState().UPIDDispMode = c.Mode;
    TSearchParForm dialog;
    dialog.SetUPID(0x0123);
    const TTyped typed = TypeAndConfirm(dialog, c.Text);
    if (c.Expected >= 0) {
      EXPECT_EQ(typed.Result, mrOk);
      EXPECT_EQ(dialog.UPID(), c.Expected);
      EXPECT_TRUE(typed.Messages.empty());
      continue;
    }
    // Refused: the message, the previous UPID back and selected; Cancel keeps it.
    EXPECT_EQ(typed.Result, mrCancel);
    EXPECT_EQ(typed.Messages, std::vector<std::string>{c.Message});
    EXPECT_EQ(typed.EditAfterRefusal, std::string(c.Mode) == "HEX" ? "0123h" : "291");
    EXPECT_TRUE(typed.SelectedAfterRefusal);
    EXPECT_EQ(dialog.UPID(), 0x0123);
  }
  ApplicationState().UPIDDispMode = "DEC";
}

TEST(SearchParForm, ShowsTheKeptUPIDAndTakesAnyCaption) {
  TestApp();
  ApplicationState().UPIDDispMode = "HEX";
  TSearchParForm dialog;
  dialog.SetUPID(0x1A);
  QString shown, label;
  QTimer::singleShot(0, [&] {
    shown = dialog.UPIDEdit->text();
    label = dialog.SearchTypeLbl->text();
    KeepScreenshot(&dialog, "SearchParForm");
    dialog.Button2->click();
  });
  EXPECT_EQ(dialog.exec(), mrCancel);
  EXPECT_EQ(shown, "001Ah");
  EXPECT_EQ(label, "UPID (HEX)");

  // A UPID out of range is shown as 0; the decimal mode has its own label.
  ApplicationState().UPIDDispMode = "DEC";
  dialog.SetUPID(70000);
  QTimer::singleShot(0, [&] {
    shown = dialog.UPIDEdit->text();
    label = dialog.SearchTypeLbl->text();
    dialog.Button2->click();
  });
  dialog.exec();
  EXPECT_EQ(shown, "0");
  EXPECT_EQ(label, "UPID (DEC)");

  // The caption choice empties the edit and takes any text, an empty one too.
  dialog.CapTypeChk->setChecked(true);
  EXPECT_TRUE(dialog.UPIDEdit->text().isEmpty());
  for (const char* text : {"Motor", ""}) {
    const TTyped typed = TypeAndConfirm(dialog, text);
    EXPECT_EQ(typed.Result, mrOk);
    EXPECT_EQ(dialog.SearchCaption(), text);
    EXPECT_TRUE(typed.Messages.empty());
  }
}

}  // namespace
