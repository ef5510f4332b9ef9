// The select-list dialog offscreen: OK is refused while nothing is chosen (an empty list
// among them), Cancel always closes, a double click chooses and closes with OK, and the
// entries keep their objects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "parameters/forms/SelectListDialog.h"

using namespace vt;

namespace {

// Runs the dialog with Act inside it; Act's clicks must close it.
bool Execute(TSelectListDlg& Dialog, const std::function<void(TSelectListDlg&)>& Act) {
  QTimer::singleShot(0, [&] { Act(Dialog); });
  return Dialog.Execute();
}

QPushButton* Button(TSelectListDlg& Dialog, const char* Name) { return Dialog.findChild<QPushButton*>(Name); }

TEST(SelectListDialog, OKOnlyWithAChoice) {
  TestApp();
  TSelectListDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Dialog");
  // Empty: OK does nothing, only Cancel closes.
  EXPECT_FALSE(Execute(dialog, [](TSelectListDlg& D) {
    Button(D, "OKBtn")->click();
    EXPECT_TRUE(D.isVisible());
    Button(D, "CancelBtn")->click();
  }));

  int motion = 0, servo = 0;
  dialog.SetItems({{"Motion", &motion}, {"Servo", &servo}});
  EXPECT_EQ(dialog.GetItemIndex(), -1);
  EXPECT_TRUE(Execute(dialog, [](TSelectListDlg& D) {
    Button(D, "OKBtn")->click();
    EXPECT_TRUE(D.isVisible());
    D.SetItemIndex(1);
    KeepScreenshot(&D, "SelectListDlg");
    Button(D, "OKBtn")->click();
  }));
  EXPECT_EQ(dialog.GetItemIndex(), 1);
  EXPECT_EQ(dialog.GetItems().at(1).second, &servo);
  // Cancel closes even with a choice.
  EXPECT_FALSE(Execute(dialog, [](TSelectListDlg& D) { Button(D, "CancelBtn")->click(); }));

  // A double click on an entry chooses it and closes with OK.
  dialog.SetItems({{"Motion", &motion}, {"Servo", &servo}});
  EXPECT_TRUE(Execute(dialog, [](TSelectListDlg& D) {
    auto* list = D.findChild<QListWidget*>("ListBox");
    emit list->itemDoubleClicked(list->item(0));
  }));
  EXPECT_EQ(dialog.GetItemIndex(), 0);
  EXPECT_EQ(dialog.GetItems().at(0).first, "Motion");
}

}  // namespace
