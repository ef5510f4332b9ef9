// The check-list dialog, offscreen: the lines its user gives it, their ticks as the user
// sets them, and its two answers.
#include "shell/forms/commander/CheckListDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "RuntimeTestUtil.h"
#include "TestUtil.h"

using namespace vt;

namespace {

class CheckListDialogTest : public ::testing::Test {
 protected:
  const bool FApp = (TestApp(), true);  // before any widget
  TCheckListDialog Dialog;
};

TEST_F(CheckListDialogTest, LinesAndTicks) {
  EXPECT_EQ(Dialog.windowTitle(), "Dialog");
  Dialog.SetText("Devices to save");
  EXPECT_EQ(Dialog.GetText(), "Devices to save");
  EXPECT_EQ(Dialog.Panel1->text(), "Devices to save");
  QStringList lines{"Box1", "BOX2", "BOX3"};
  Dialog.SetItems(lines);
  lines[0] = "changed";  // the dialog keeps its own copy
  EXPECT_EQ(Dialog.GetItems(), (QStringList{"Box1", "BOX2", "BOX3"}));
  EXPECT_EQ(Dialog.GetCount(), 3);
  Dialog.SetChecked(1, true);
  // A click on the tick box as the user does it.
  Dialog.CheckListBox->item(2)->setCheckState(Qt::Checked);
  Dialog.SetChecked(2, false);
  EXPECT_FALSE(Dialog.GetChecked(0));
  EXPECT_TRUE(Dialog.GetChecked(1));
  EXPECT_FALSE(Dialog.GetChecked(2));
  EXPECT_THROW_MSG(Dialog.GetChecked(3), "List index out of bounds (3)");
  EXPECT_THROW_MSG(Dialog.SetChecked(-1, true), "List index out of bounds (-1)");
  // New lines start unticked.
  Dialog.SetItems({"Box1"});
  EXPECT_EQ(Dialog.GetCount(), 1);
  EXPECT_FALSE(Dialog.GetChecked(0));
  Dialog.Clear();
  EXPECT_EQ(Dialog.GetCount(), 0);
}

TEST_F(CheckListDialogTest, OkAndCancelAnswer) {
  for (const auto& [button, result] : {std::pair{&TCheckListDialog::OKBtn, TCheckListDialog::mrOk},
                                       std::pair{&TCheckListDialog::CancelBtn, TCheckListDialog::mrCancel}}) {
    QTimer::singleShot(0, [&, button = button] { (Dialog.*button)->click(); });
    EXPECT_EQ(Dialog.exec(), result);
  }
  EXPECT_TRUE(Dialog.OKBtn->isDefault());
}

}  // namespace
