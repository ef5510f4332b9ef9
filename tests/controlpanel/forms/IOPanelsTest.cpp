// The IO, safety and additional-variable panels of the control panel view offscreen, on
// drivesim: the rows of a six-IO firmware tree, forcing an input by its boxes, the actual
// levels, the captions a stopped drive's rows keep, a guest's rows that show no boxes and
// force nothing, the safety panel of a safety tree, and the list of additional variables
// with its value refresh, its additions by the UPID browser (or, for a developer holding
// Shift, the user-defined variables dialog) and deletion; a drive logged out while the
// browser is open adds nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "ControlPanelViewFixture.h"
#include "Screenshots.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "controlpanel/forms/IOPanels.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"
#include "variables/forms/UserdefvarDialog.h"
#include "variables/forms/VariableViews.h"

namespace {

class IOPanelsTest : public ControlPanelViewFixture {
 protected:
  TIOPanels& Panels() const { return *Form->IOPanels; }
  // A drive of the six-IO tree 80h.
  static std::vector<std::string> SixIO() {
    return {"--udp4", "--command-set=3", "--user-password=", "--parameter=0x0561,2,4,128"};
  }
  // The UPID browser once it is up and positioned; none when it does not come.
  QDialog* ShownBrowser() {
    QDialog* dialog = nullptr;
    EXPECT_TRUE(StepUntil([&] {
      dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      return dialog && dialog->findChild<QWidget*>("MainPanel")->isVisible();
    }));
    return dialog;
  }
  // The browser looks for the typed UPID (Enter) and collects the row chosen, as a
  // double click does.
  static void SearchAndCollect(QDialog& Browser, const char* UPID) {
    auto* edit = Browser.findChild<QLineEdit*>("UPIDEdt");
    edit->setText(UPID);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    auto* rows = Browser.findChild<QTreeWidget*>("ListView");
    if (QTreeWidgetItem* row = rows->currentItem()) emit rows->itemDoubleClicked(row, 0);
  }
};

TEST_F(IOPanelsTest, SixIOTreeShowsSixRowsAndForcesAnInputByItsBoxes) {
  drivesim::TDriveSim sim(SixIO());
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TIOPanels& panels = Panels();
  EXPECT_TRUE(panels.IOForcePnl->isVisibleTo(Form->CPanel));
  for (int i = 0; i < TIOPanels::IORows; ++i) {
    SCOPED_TRACE(i);
    const TForceLine& line = *panels.IOForceLine[i];
    EXPECT_EQ(line.LeftLabel->isVisibleTo(Form->CPanel), i < 6);
    // Inputs 2 and 3 of this tree are shown only.
    const bool boxes = i < 6 && i != 2 && i != 3;
    EXPECT_EQ(line.ForceMaskVi.Image->isVisibleTo(Form->CPanel), boxes);
    EXPECT_EQ(line.ForceValueVi.Image->isVisibleTo(Form->CPanel), boxes);
  }
  EXPECT_EQ(panels.IOForceLine[0]->LeftLabel->text(), "X4.5 - Input");
  EXPECT_EQ(panels.IOForceLine[5]->LeftLabel->text(), "X3.6 - Output");
  EXPECT_EQ(panels.IOForceLine[0]->ForceMaskVi.Index, imUnchecked);
  EXPECT_EQ(panels.IOForceLine[0]->ActualValueVi.Index, imOff);
  // The legend's connector lines come down over the image columns of the rows, which
  // this tree places apart from the creation's rows.
  const QImage& lines = panels.PaintBox2->Buffer();
  const TForceLine& first = *panels.IOForceLine[0];
  for (const TCachedImage* image : {&first.ForceMaskVi, &first.ForceValueVi, &first.ActualValueVi})
    EXPECT_EQ(lines.pixelColor(image->Image->geometry().center().x(), 45), QColor(0x85, 0x85, 0x85))
        << image->Image->geometry().x();

  QTest::mouseClick(panels.IOForceLine[0]->ForceMaskVi.Image, Qt::LeftButton);
  ASSERT_TRUE(StepUntil([&] { return panels.IOForceLine[0]->ForceMaskVi.Index == imChecked; }));
  QTest::mouseClick(panels.IOForceLine[0]->ForceValueVi.Image, Qt::LeftButton);
  ASSERT_TRUE(StepUntil([&] { return panels.IOForceLine[0]->ActualValueVi.Index == imOn; }));
  EXPECT_EQ(panels.IOForceLine[0]->ForceValueVi.Index, imChecked);
  sim.Set("inputs=0x0008");
  EXPECT_TRUE(StepUntil([&] { return panels.IOForceLine[3]->ActualValueVi.Index == imOn; }));
  KeepScreenshot(Host.get(), "ControlPanelIO");
}

// Stopped firmware gives the rows their look without data, and the end of the update
// gives them their captions back.
TEST_F(IOPanelsTest, RowsOfAStoppedDriveKeepTheirCaptions) {
  drivesim::TDriveSim sim(SixIO());
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  sim.Set("running=0");
  ASSERT_TRUE(StepUntil([&] { return Text("Label1") == "Firmware Stopped!"; }));
  TIOPanels& panels = Panels();
  EXPECT_TRUE(panels.IOForcePnl->isVisibleTo(Form->CPanel));
  EXPECT_EQ(panels.IOForceLine[0]->LeftLabel->text(), "X4.5 - Input");
  EXPECT_EQ(panels.IOForceLine[3]->LeftLabel->text(), "X4.10 - /STO In B");
  EXPECT_EQ(panels.IOForceLine[0]->ForceMaskVi.Index, imBroken);
  EXPECT_EQ(panels.IOForceLine[0]->ActualValueVi.Index, imUnknown);
  EXPECT_FALSE(panels.IOForceLine[6]->LeftLabel->isVisibleTo(Form->CPanel));
}

// A drive of the safety tree 33: no IO rows; the safety panel shows the module's states,
// its IO and function states by their captions, and greys them when the module's cyclic
// link is lost.
TEST_F(IOPanelsTest, SafetyPanelShowsTheModuleAndGreysItWhenItsLinkIsLost) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password=", "--parameter=0x0561,2,4,33"});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TIOPanels& panels = Panels();
  EXPECT_FALSE(panels.IOForcePnl->isVisibleTo(Form->CPanel));
  ASSERT_TRUE(panels.SafetyPnl->isVisibleTo(Form->CPanel));
  EXPECT_TRUE(StepUntil([&] { return panels.SystemStateValLbl->text() == "4"; }));
  EXPECT_EQ(panels.ErrorCodeValLbl->text().toStdString(), Service->SafetyErrorCodeVar()->GetValueStr());
  const struct {
    TStateLine* Line;
    const char* Caption;
    int Image;
  } rows[] = {{panels.SafetyIOLine[0], "STO input A", imOn},
              {panels.SafetyIOLine[3], "Safe brake output", imOff},
              {panels.SafetyStatesLine[6], "Safe torque off", imOff},
              {panels.SafetyStatesLine[10], "Safely limited speed", imOn}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Caption);
    EXPECT_EQ(row.Line->LeftLabel->text(), row.Caption);
    EXPECT_EQ(row.Line->ActualValueVi.Index, row.Image);
  }
  EXPECT_FALSE(panels.SafetyIOLine[4]->LeftLabel->isVisibleTo(Form->CPanel));
  EXPECT_TRUE(panels.SafetyStatesLine[20]->LeftLabel->isVisibleTo(Form->CPanel));
  EXPECT_FALSE(panels.SafetyStatesLine[21]->LeftLabel->isVisibleTo(Form->CPanel));
  KeepScreenshot(Host.get(), "ControlPanelSafety");
  sim.Set("change=0x1ADF:1");
  ASSERT_TRUE(StepUntil([&] { return panels.SystemStateValLbl->text() == "xxx"; }));
  for (const auto& row : rows) EXPECT_EQ(row.Line->ActualValueVi.Index, imUnknown) << row.Caption;
}

TEST_F(IOPanelsTest, GuestRowsShowNoBoxesAndForceNothing) {
  drivesim::TDriveSim sim(SixIO());
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  TIOPanels& panels = Panels();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(panels.IOForceLine[i]->ForceMaskVi.Index, imBroken) << i;
    EXPECT_EQ(panels.IOForceLine[i]->ForceValueVi.Index, imBroken) << i;
  }
  panels.MaskClick(0);
  panels.ValueClick(4);
  Steps(6);
  EXPECT_EQ(Service->DigInpForceMask, 0);
  EXPECT_EQ(Service->DigOutForceValue, 0);
}

TEST_F(IOPanelsTest, AdditionalVariablesListTheirValuesAndAreDeleted) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TIOPanels& panels = Panels();
  EXPECT_EQ(panels.IOForcePnl->isVisibleTo(Form->CPanel), false);  // a tree without forceable IO
  auto* variables = Device->Sibling<TVariableService>("VariableService");
  TVarItem* position = variables->FindVariable("6007");
  TVarItem* current = variables->FindVariable("6010");
  ASSERT_TRUE(position && current);
  Service->AddVarToAddVarList(position);
  Service->AddVarToAddVarList(current);
  QTreeWidget* list = panels.AddVarListView;
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 2; }));
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), position->FCaption);
  EXPECT_EQ(list->topLevelItem(1)->data(0, Qt::UserRole).toString().toInt(), current->FMasterUPID);
  // Unchanged members: the rows stay, their values are rewritten.
  QTreeWidgetItem* first = list->topLevelItem(0);
  Steps(3);
  EXPECT_EQ(list->topLevelItem(0), first);
  EXPECT_EQ(first->text(1).toStdString(), position->GetValueStr());
  list->setCurrentItem(first);
  QTest::mouseClick(panels.DeletAddVars, Qt::LeftButton);
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 1; }));
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), current->FCaption);
}

// "Add Variable" asks the UPID browser for variables and lists the one picked; a
// developer holding Shift gets the user-defined variables dialog instead.
TEST_F(IOPanelsTest, AddVariableByTheBrowserOrTheDevelopersDialog) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"DEVELOPER", u"dev-secret"), nullptr);
  TIOPanels& panels = Panels();
  QTimer::singleShot(0, [this] {
    QDialog* dialog = ShownBrowser();
    ASSERT_NE(dialog, nullptr);
    SearchAndCollect(*dialog, "177Ah");  // 6010, the motor current
    dialog->findChild<QPushButton*>("OkBtn")->click();
  });
  panels.AddVarCP->click();
  QTreeWidget* list = panels.AddVarListView;
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 1; }));
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toString().toInt(), 6010);
  // Shift at DEVELOPER: the dialog of user-defined variables, for this drive.
  panels.AddVarCPClick(true);
  EXPECT_TRUE(UserdefvarDialog().isVisible());
  EXPECT_EQ(UserdefvarDialog().FDevice, Device);
  RemoveVariableViews();  // the dialog goes before the application does
  list->setCurrentItem(list->topLevelItem(0));
  QTest::mouseClick(panels.DeletAddVars, Qt::LeftButton);
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 0; }));
}

// A log-out frees the services while the view is shown: its buttons then reach nothing
// (the add button would open the modal browser for the freed service), and the rows
// show no value of it.
TEST_F(IOPanelsTest, AfterALogOutTheButtonsReachNoFreedService) {
  drivesim::TDriveSim sim(SixIO());
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  Device->FreeServices();
  Host->CurrentView->HideView();
  Panels().MaskClick(0);
  Panels().ValueClick(0);
  Panels().AddVarCP->click();
  EXPECT_EQ(Panels().IOForceLine[0]->ForceMaskVi.Index, -1);
}

// A log-out while the UPID browser is open (a timer's, or the drive going away during the
// modal run) ends the browsing as a cancel. A search, a choice and Ok in the browser
// afterwards reach nothing of the drive, "Add Variable" adds nothing, and the buttons
// afterwards open nothing for the freed drive.
TEST_F(IOPanelsTest, ADriveLoggedOutWhileTheBrowserIsOpenAddsNothing) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"DEVELOPER", u"dev-secret"), nullptr);
  TIOPanels& panels = Panels();
  bool cancelled = false;
  QTimer::singleShot(0, [&] {
    QDialog* dialog = ShownBrowser();
    ASSERT_NE(dialog, nullptr);
    LogOut(Device);
    cancelled = !dialog->isVisible();
    SearchAndCollect(*dialog, "177Ah");
    dialog->findChild<QPushButton*>("OkBtn")->click();
  });
  panels.AddVarCP->click();
  EXPECT_TRUE(cancelled);
  panels.AddVarCP->click();
  panels.AddVarCPClick(true);
  EXPECT_EQ(panels.AddVarListView->topLevelItemCount(), 0);
}

}  // namespace
