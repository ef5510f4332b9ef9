// The motion command panel of the control panel view offscreen, on a drive of drivesim:
// the command chosen by its boxes and shown in the list, entries in the overlay edits
// taken or refused with their message, and the manual override with "+10 mm" moving the
// drive.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "ControlPanelViewFixture.h"
#include "Screenshots.h"
#include "controlpanel/forms/MotionCmdPanel.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace {

// Feeds the motion command panel with box choices, typed entries and button clicks while it is
// connected to a simulated drive, then compares the list, the service's values and the drive's
// position with what was asked for. Choose and Enter put the input in; Cell reads the list back,
// Value the service's parameters and ActualPosition the drive's own variable. Those three need the
// view that Open creates, so a test opens its drive first. List and drive follow an input only
// after some steps, which is why the tests poll with StepUntil before they go on.
class MotionCmdPanelTest : public ControlPanelViewFixture {
 protected:
  TMotionCmdPanel* Panel() const { return Form->MotionCmdPanel; }
  // A row that does not exist reads as an empty string, so a StepUntil condition may poll a cell
  // before the list is filled. Column 2 holds the caption, 3 the scaled value, 4 the decimal and 5
  // the hex value.
  QString Cell(int Row, int Column) const {
    QTreeWidgetItem* item = Panel()->CmdListView->topLevelItem(Row);
    return item ? item->text(Column) : QString();
  }
  static void Choose(QComboBox* Combo, int Index) {
    // Qt emits activated for a user's choice only, not for setCurrentIndex, so the signal is
    // emitted by hand to make the change count as one.
    Combo->setCurrentIndex(Index);
    emit Combo->activated(Index);
  }
  // Selects the row, types Text into the edit of its column and leaves it with Enter. The
  // scaled value's edit has the focus at first; Escape leaves it and shows the others.
  void Enter(int Row, TValEdit* Edit, const QString& Text) {
    QTreeWidget* list = Panel()->CmdListView;
    // Consecutive entries may go to the row that is already current. Clearing first makes
    // setCurrentItem change the selection again instead of leaving it as it was.
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(Row));
    QApplication::processEvents();
    if (Edit != Panel()->ScaledValEdt) {
      QTest::keyClick(Panel()->ScaledValEdt, Qt::Key_Escape);
      QTest::mouseClick(Edit, Qt::LeftButton);
    }
    // keyClick delivers to the widget it is given, focused or not, so only this check proves that
    // a user could have typed here.
    EXPECT_TRUE(Edit->hasFocus());
    Edit->setText(Text);
    QTest::keyClick(Edit, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Index counts parameters from 0, while row 0 of the list is the header: the parameter of row 2
  // is Value(1).
  std::int64_t Value(int Index) const { return Service->FMotionCmdParValueList.at(Index).FActInt64Value; }
  std::int64_t ActualPosition() const {
    const TVarItem* var = Device->Sibling<TVariableService>("VariableService")->FindVariable("6007");
    // The raw number is in the drive's 0.1 µm, so 10 mm of travel is a difference of 100000.
    return std::stoll(var->GetRawDataStr("DEC"));
  }
};

// Entering a command box or the list shows the command being edited in the property
// inspector.
TEST_F(MotionCmdPanelTest, EnteringTheBoxesShowsTheCommandInTheInspector) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TMotionCmdPanel* panel = Panel();
  Host->activateWindow();
  for (QWidget* box : {static_cast<QWidget*>(panel->CmdCombo), static_cast<QWidget*>(panel->CategoryCombo),
                       static_cast<QWidget*>(panel->CountNibbleCombo), static_cast<QWidget*>(panel->CmdListView)}) {
    SCOPED_TRACE(box->objectName().toStdString());
    // Points the inspector at another object before each box; otherwise the assignment left by the
    // previous box would satisfy the check.
    PropertyInspector()->EditObjectProperties(&Service->FError, &Service->FError.FPropList);
    panel->setFocus();
    // The event is sent directly and handled before sendEvent returns, so the check does not
    // depend on the window system granting focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(box, &in);
    // The box keeps each command as a void pointer in its item data, found here by the service's
    // command index.
    const auto* cmd =
        static_cast<TMotionCmd*>(panel->CmdCombo->itemData(Service->FMotionCmdIndex).value<void*>());
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(PropertyInspector()->IsAssignedTo(&cmd->FPropList));
  }
}

TEST_F(MotionCmdPanelTest, BoxesChooseTheCommandAndTheListShowsIt) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TMotionCmdPanel* panel = Panel();
  ASSERT_EQ(panel->CategoryCombo->count(), Service->Catalogue()->GetNoOfCPCategories());
  EXPECT_TRUE(panel->CategoryCombo->isEnabled() && panel->CmdListView->isEnabled());
  EXPECT_EQ(panel->CountNibbleCombo->count(), 16);
  EXPECT_EQ(panel->CountNibbleCombo->itemText(10), "Ah");
  Choose(panel->CategoryCombo, 0);
  ASSERT_TRUE(StepUntil([&] { return Service->FCategoryIndex == 0; }));
  Choose(panel->CmdCombo, 1);
  ASSERT_TRUE(StepUntil([&] { return Cell(0, 2) == "011xh: Relative Move"; }));
  EXPECT_EQ(panel->CmdCombo->currentText(), "Relative Move (011xh)");
  const auto& values = Service->FMotionCmdParValueList;
  // One row for the header and one for each parameter.
  ASSERT_EQ(panel->CmdListView->topLevelItemCount(), static_cast<int>(values.size()) + 1);
  EXPECT_EQ(Cell(0, 0), "Header");
  EXPECT_EQ(Cell(0, 5), "0110h");
  EXPECT_EQ(Cell(1, 0), "1. Par");
  EXPECT_EQ(Cell(1, 1), "2");
  EXPECT_EQ(Cell(1, 2).toStdString(), values[0].FMotionCmdPar->FCaption);
  EXPECT_EQ(Cell(2, 5), AnsiToQString(ControlPanelManager->GetHexString(UInt32, values[1].FActInt64Value)));
  EXPECT_TRUE(Cell(1, 3).endsWith(" mm")) << Cell(1, 3).toStdString();
  // An unchanged list keeps its selection through the updates.
  panel->CmdListView->setCurrentItem(panel->CmdListView->topLevelItem(2));
  Steps(4);
  // Had an update rebuilt the rows, the item selected above would be gone and the selection with
  // it.
  EXPECT_EQ(panel->CmdListView->currentItem(), panel->CmdListView->topLevelItem(2));
  EXPECT_TRUE(panel->IntValHexEdt->isVisible() || panel->ScaledValEdt->isVisible());
}

TEST_F(MotionCmdPanelTest, EditsTakeValidEntriesAndRefuseOthersWithTheirMessage) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  Host->activateWindow();
  TMotionCmdPanel* panel = Panel();
  Choose(panel->CategoryCombo, 0);
  Choose(panel->CmdCombo, 1);
  ASSERT_TRUE(StepUntil([&] { return Cell(0, 2) == "011xh: Relative Move"; }));
  // A message marks a refused entry. Accepted hex may have leading blanks and either case of the
  // suffix: 1Ah is 26, 1BH is 27. The refused integers are one above their range, 2^32 and 2^16. A
  // scaled entry without a unit counts as mm, so -2 becomes -20000, and 1.5E3 mm is 1500 times
  // 10000.
  const struct {
    int Row;
    const char* Edit;
    const char* Text;
    std::int64_t Value;  // of the row's parameter; -1: refused
    const char* Message;
  } cases[] = {
      {2, "IntValHexEdt", "  1Ah", 26, nullptr},
      {2, "IntValHexEdt", "1BH", 27, nullptr},
      {2, "IntValHexEdt", " ", -1, "Invalid in Hex Value!"},
      {2, "IntValDecEdt", "4294967296", -1, "Value out of Range (32 bit unsigned integer range)!"},
      {1, "ScaledValEdt", "1.5E3 mm", 15000000, nullptr},  // in 0.1 µm
      {1, "ScaledValEdt", "-2", -20000, nullptr},
      {1, "ScaledValEdt", "3 in", -1, "Wrong Unit! Unit 'mm' expected, but 'in' found!"},
      {0, "IntValDecEdt", "65536", -1, "Value out of Range (16 bit unsigned integer range)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Edit) + " '" + c.Text + "'");
    Dialogs.clear();
    // Read anew for each case, as accepted entries change the parameter: the blank hex entry must
    // leave the 27 of the case before it.
    const std::int64_t before = c.Row == 0 ? Service->FMotionCmdHeader : Value(c.Row - 1);
    auto* edit = panel->findChild<TValEdit*>(c.Edit);
    ASSERT_NE(edit, nullptr);
    Enter(c.Row, edit, c.Text);
    Steps(2);
    if (c.Message) {
      // Comparing the whole list also fails when the message comes twice.
      EXPECT_EQ(Dialogs, std::vector<std::string>{c.Message});
      EXPECT_EQ(c.Row == 0 ? Service->FMotionCmdHeader : Value(c.Row - 1), before);
    } else {
      EXPECT_TRUE(Dialogs.empty());
      // Accepted cases must name a parameter row, since row 0 would give index -1.
      EXPECT_EQ(Value(c.Row - 1), c.Value);
      EXPECT_TRUE(StepUntil([&] { return Cell(c.Row, 4) == QString::number(c.Value); }));
    }
  }
}

TEST_F(MotionCmdPanelTest, OverrideAndTenMillimetresMoveTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TMotionCmdPanel* panel = Panel();
  QPushButton* plus10 = panel->IncPosBtn[3];
  EXPECT_EQ(plus10->text(), "+10 mm");
  EXPECT_FALSE(plus10->isEnabled());  // not without the override
  // The order matters: the mask box is clicked first, and the control bit's own box is waited for
  // before it is clicked. The motor must be switched on before the override is taken.
  Click("CtrlFixCopyMaskUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Shown("CtrlFixUnChecked0"); }));
  Click("CtrlFixUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Text("MotorStatusLbl") == "Switched On"; }));
  Click("PCCmdIntfUnChecked");
  ASSERT_TRUE(StepUntil([&] { return Shown("PCCmdIntfChecked") && plus10->isEnabled(); }));
  Click("AutoIncUnChecked");
  ASSERT_TRUE(StepUntil([&] { return Shown("AutoIncChecked"); }));
  EXPECT_FALSE(panel->CountNibbleCombo->isEnabled());
  // Taken before the click, because the move is relative: 12.50 mm becomes 22.50 mm.
  const std::int64_t start = ActualPosition();
  EXPECT_EQ(Text("ActPosValueLbl"), "12.50 mm");
  QTest::mouseClick(plus10, Qt::LeftButton);
  // 10 mm are 100000 of the drive's 0.1 µm.
  ASSERT_TRUE(StepUntil([&] { return ActualPosition() == start + 100000; }));
  EXPECT_TRUE(StepUntil([&] { return Text("ActPosValueLbl") == "22.50 mm"; })) << Text("ActPosValueLbl");
  // The button works through the ordinary command: its distance lands in the first parameter and
  // the list shows Relative Move, though no box was touched.
  EXPECT_EQ(Service->FMotionCmdParValueList.at(0).FActInt64Value, 100000);
  EXPECT_TRUE(StepUntil([&] { return Cell(0, 2) == "011xh: Relative Move"; }));
  KeepScreenshot(Host.get(), "ControlPanelMotionCommand");
}

// The run-entry command sent from the panel runs the drive's entry 1 and the entry
// sequenced after it.
TEST_F(MotionCmdPanelTest, RunTableEntryMovesTheDriveThroughTheChain) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password=", ChainedTable()});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  TMotionCmdPanel* panel = Panel();
  Click("CtrlFixCopyMaskUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Shown("CtrlFixUnChecked0"); }));
  Click("CtrlFixUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Text("MotorStatusLbl") == "Switched On"; }));
  Click("PCCmdIntfUnChecked");
  ASSERT_TRUE(StepUntil([&] { return Shown("PCCmdIntfChecked"); }));
  Click("AutoIncUnChecked");
  ASSERT_TRUE(StepUntil([&] { return Shown("AutoIncChecked"); }));
  Choose(panel->CategoryCombo, 0);
  // The items carry the command's number after its name, so only part of the text is matched;
  // findText gives -1 when nothing matches.
  const int run = panel->CmdCombo->findText("Run Table Entry", Qt::MatchContains);
  ASSERT_GE(run, 0);
  Choose(panel->CmdCombo, run);
  ASSERT_TRUE(StepUntil([&] { return Cell(0, 2) == "050xh: Run Table Entry"; })) << Cell(0, 2).toStdString();
  // Entry 2 and back to 1: the number typed is what goes out.
  Enter(1, panel->IntValDecEdt, "2");
  // Waiting for the 2 proves the first edit arrived, so the later 1 cannot be a value that was
  // there all along.
  ASSERT_TRUE(StepUntil([&] { return Cell(1, 4) == "2"; }));
  Enter(1, panel->IntValDecEdt, "1");
  ASSERT_TRUE(StepUntil([&] { return Cell(1, 4) == "1"; }));
  ASSERT_EQ(Value(0), 1);
  ASSERT_TRUE(panel->SendCmdBtn->isEnabled());
  QTest::mouseClick(panel->SendCmdBtn, Qt::LeftButton);
  // 500000 is 50 mm in the drive's unit, the position where the chain ends.
  EXPECT_TRUE(StepUntil([&] { return ActualPosition() == 500000; })) << ActualPosition();
  EXPECT_TRUE(Dialogs.empty());
}

}  // namespace
