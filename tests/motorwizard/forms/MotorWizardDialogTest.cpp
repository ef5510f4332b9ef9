// The motor wizard window offscreen on a run of the engine against drivesim: entries by
// kind with their refusals, the unit factors, the gearbox skip, the derived settings,
// the noise filter, the finish check and the name cut of the default check.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <bit>
#include <chrono>
#include <set>
#include <vector>

#include "EventLoopRun.h"
#include "EventLoopWatchdog.h"
#include "ImageDifference.h"
#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/forms/FinishCheckForm.h"
#include "motorwizard/forms/FinishProgressForm.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/PictureLists.h"
#include "motorwizard/forms/WizardDialogs.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"

using namespace vt;

namespace {

// Bound names on the sample firmware's parameters.
const std::string Parameters =
    "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 1]"
    " [D /Name 'Moving_Mass' /Type 'DOUBLE' /Value 0.8 /Caption 'Moving mass']]"
    "/MCParameters [A"
    " [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]"
    " [D /Name 'Additional_Mass' /TreeUPID 4660 /Type 'DOUBLE' /DefValue 0.0003 /MinValue 0.0001 /MaxValue 0.01"
    "    /Caption 'Additional mass']"
    " [D /Name 'DriveName' /TreeUPID 4352 /Type 'STRING' /DefValue 'Lift']"
    " [D /Name 'Additional_Inertia' /TreeUPID 5659 /Type 'FloatIEEE754' /DefValue 0.0002 /MinValue 0.0 /MaxValue 0.001]"
    " [D /Name 'Motor_Rotor_Inertia' /TreeUPID 4506 /Type 'FloatIEEE754' /DefValue 0.0001]"
    " [D /Name 'Home_Mode' /TreeUPID 4140 /Type 'ENUM' /DefValue 1 /Caption 'Homing'"
    "    /ENumDef [A [D /Value 1 /Caption 'Limit switch' /OnSelect [A]] [D /Value 5 /Caption 'Absolute' /OnSelect "
    "[A]]]]"
    " [D /Name 'ExtSensor_Type' /TreeUPID 4116 /Type 'ENUM' /DefValue 2]"
    " [D /Name 'ExtSensor_Resolution' /TreeUPID 4112 /Type 'DOUBLE' /DefValue 1.0E-10 /MinValue -1.0 /MaxValue 1.0]"
    " [D /Name 'NoiseDeadBandSetA' /TreeUPID 4113 /Type 'DOUBLE' /DefValue 0.0]"
    " [D /Name 'ExtSensor_Resolution2' /TreeUPID 4096 /Type 'DOUBLE' /DefValue 0.01 /MinValue -1.0 /MaxValue 1.0]"
    " [D /Name 'Unit_Display_Mode' /TreeUPID 2048 /Type 'ENUM' /StartWithTreeValue #1"
    "    /ENumDef [A [D /Value 2 /Caption 'Metric' /OnSelect [A]] [D /Value 4 /Caption 'Rotary' /OnSelect [A]]]]"
    " [D /Name 'Unit_Factor_1_low' /TreeUPID 2050 /Type 'ENUM'] [D /Name 'Unit_Factor_1_high' /TreeUPID 2054 /Type "
    "'ENUM']"
    " [D /Name 'Unit_Factor_2_low' /TreeUPID 2051 /Type 'ENUM'] [D /Name 'Unit_Factor_2_high' /TreeUPID 2055 /Type "
    "'ENUM']"
    " [D /Name 'Unit_Factor_m1_low' /TreeUPID 2052 /Type 'ENUM'] [D /Name 'Unit_Factor_m1_high' /TreeUPID 2056 /Type "
    "'ENUM']"
    "]";

// Unlike a fixture with one fixed window, Open leaves simulator and page list to the test, which
// can set up the drive before the wizard reads it. The bound names in Parameters go into each file
// that is written.
class MotorWizardDialogTest : public WizardWindowFixture {
 protected:
  // The window on a run of the drive's file with Pages, shown as the commander shows it.
  void Open(drivesim::TDriveSim& Sim, const std::string& Pages) { Open(Login(Sim), Pages); }
  // The order matters: the dialog is the manager's view before Init runs, and the file is written
  // before Init reads it. The window is shown last, and by then initializing has to be over. A
  // failed ASSERT leaves this helper but not the test that called it.
  void Open(TDevice* Device, const std::string& Pages) {
    Dialog = std::make_unique<TMotorWizardDialog>(*Manager);
    Manager->SetView(Dialog.get());
    WriteDefinition("Motors_7\\motor.adf", Parameters + Pages, 33, 0, 5);
    ASSERT_TRUE(Init(Device));
    Dialog->show();
    ASSERT_FALSE(Manager->FInitializing);
  }
  // The name must belong to a parameter of kind T; any other kind comes back as null.
  template <class T>
  T* Par(const char* Name) {
    return dynamic_cast<T*>(Manager->GetWizParWithName(Name));
  }
  QLineEdit* Edit(const char* Name) { return Dialog->Control<QLineEdit>(Name); }
  // Types Text into the edit and leaves it, as the user does.
  void Enter(QLineEdit* Edit, const QString& Text) {
    // setText does not emit editingFinished, which Qt sends on Return or when the focus leaves.
    // Emitting it by hand starts the window's check of the entry.
    Edit->setText(Text);
    emit Edit->editingFinished();
  }
  // The three visible columns of a derived setting, then the number kept with its first column: -1
  // for a row without findings, 115 for a warning and 107 for an error in the test of these rows.
  QStringList Row(int Index) const {
    const QTreeWidgetItem* item = Dialog->ListView1->topLevelItem(Index);
    return {item->text(0), item->text(1), item->text(2), item->data(0, Qt::UserRole).toString()};
  }

};

// Page 4, the feed forward page, comes first, so it is the one in front after Open. The edits of
// the other pages can still be reached by name without turning to them.
const std::string Pages =
    "/WizardPages [A [D /PageID 4 /PageInfo [A]] [D /PageID 19 /PageInfo [A]] [D /PageID 31 /PageInfo [A]]"
    " [D /PageID 25 /PageInfo [A]] [D /PageID 11 /PageInfo [A]]]";

TEST_F(MotorWizardDialogTest, EntriesAreCheckedByKindAndRefusalsKeepTheValue) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  Open(sim, Pages);
  KeepScreenshot(Dialog.get(), "MotorWizard_FeedForward");
  // The window reads the picture lists of its data folder.
  EXPECT_EQ(Dialog->PictureList("FFSetupImgList").Image(0).size(), QSize(200, 200));
  auto* mass = Par<TWizParDouble>("Additional_Mass");
  QLineEdit* edit = Edit("AddLoadEdit");
  ASSERT_TRUE(edit->isEnabled());
  // The expected texts are built with the unit, unit system, display factor and rounding that the
  // window uses, so the test holds whatever system the window has picked.
  const TDeviceUnit& unit = Manager->UnitService()->GetUnitWithUUID(5);
  const TUnitSystem system = Dialog->LocalUnitSystem;
  const double factor = mass->GetUPIDFactor();
  const auto text = [&](std::int64_t Raw) {
    return AnsiToQString(unit.IntToValStr(Raw, system, factor, true, DisplayRounding()));
  };
  // The limits 0.0001 and 0.01 of the file in the drive's whole-number steps. One step more or
  // less is then the closest value that has to be refused.
  const std::int64_t min = unit.ValToInt(0.0001, usSI), max = unit.ValToInt(0.01, usSI);
  const std::string caption = WideToAnsi(unit.GetUnitCaption(system));
  // The message gives the limits as the user sees them, in the displayed unit and not in the
  // file's.
  const std::string outOfRange = "Value out of range! Value must be between " + QStringToAnsi(text(min)) + " " +
                                 caption + " and " + QStringToAnsi(text(max)) + " " + caption;
  // Both limits belong to the range. They come first, so the two refusals start from a known
  // value, the maximum.
  const struct {
    std::int64_t raw;
    bool taken;
  } bounds[] = {{min, true}, {max, true}, {min - 1, false}, {max + 1, false}};
  for (const auto& c : bounds) {
    SCOPED_TRACE(c.raw);
    Boxes.clear();
    // Taken before the entry, for two uses: an accepted entry has to move it to FOldRuleValue, and
    // a refused one has to leave it in place.
    const double before = mass->FRuleValue;
    Enter(edit, text(c.raw));
    if (c.taken) {
      EXPECT_TRUE(Boxes.empty());
      // Compared in the drive's steps, because the entry passed through a rounded text and the
      // doubles need not be equal to the last bit.
      EXPECT_EQ(unit.ValToInt(mass->FRuleValue, usSI), c.raw);
      EXPECT_EQ(mass->FTreeValue, mass->FRuleValue);  // shown: entries reach the drive's value
      EXPECT_EQ(mass->FOldRuleValue, before);
    } else {
      EXPECT_EQ(Boxes, std::vector<std::string>{outOfRange});
      EXPECT_EQ(mass->FRuleValue, before);
      // After a refusal the edit shows the kept value again, fully selected, so that the next key
      // typed replaces it.
      EXPECT_EQ(edit->text(), text(unit.ValToInt(before, usSI)));
      EXPECT_EQ(edit->selectedText(), edit->text());
    }
  }
  // A comma is no decimal separator: the number conversion's own message.
  Boxes.clear();
  // The wording comes from the number conversion, so the test asks just that the message repeats
  // the entry.
  const double kept = mass->FRuleValue;
  Enter(edit, "1,5");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("1,5"), std::string::npos) << Boxes[0];
  EXPECT_EQ(mass->FRuleValue, kept);

  // A text of exactly the drive's length is taken, one more is not.
  auto* name = Par<TWizParString>("DriveName");
  // The limit of 20 is not in the definition file, which gives DriveName no length. The two
  // entries below lie on either side of it.
  ASSERT_EQ(name->FMaxSize, 20);
  Boxes.clear();
  Enter(Edit("DriveNameEdit"), QString(20, 'x'));
  EXPECT_EQ(name->FRuleValue, std::string(20, 'x'));
  Enter(Edit("DriveNameEdit"), QString(21, 'y'));
  EXPECT_EQ(Boxes, std::vector<std::string>{"String too long! Maximal string length is 20"});
  EXPECT_EQ(name->FRuleValue, std::string(20, 'x'));
  EXPECT_EQ(Edit("DriveNameEdit")->text(), QString(20, 'x'));

  // The second resolution takes positive numbers only.
  auto* second = Par<TWizParDouble>("ExtSensor_Resolution2");
  // The file allows this parameter -1.0 to 1.0, so the range check would let both entries through.
  // The message shows that a check of its own refuses them, and that 0 counts as not positive.
  for (const char* refused : {"0", "-0.5"}) {
    Boxes.clear();
    const double before = second->FRuleValue;
    Enter(Edit("SensorResolution2Edt"), refused);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Value must be positive!"}) << refused;
    EXPECT_EQ(second->FRuleValue, before);
  }

  // Inertias: entered and shown 10000 times the drive's; the rotor's is never editable.
  auto* inertia = Par<TWizParFloat>("Additional_Inertia");
  // 0.0002 in the drive reads as 2, and the 5 entered next becomes 0.0005. That is within the
  // file's maximum of 0.001, which would show as 10.
  EXPECT_EQ(Edit("MotAddInertiaEdit")->text(), "2");
  Boxes.clear();
  Enter(Edit("MotAddInertiaEdit"), "5");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_DOUBLE_EQ(inertia->FRuleValue, 0.0005);
  EXPECT_EQ(Edit("MotAddInertiaEdit")->text(), "5");
  EXPECT_EQ(Edit("MotRotInertiaEdit")->text(), "1");
  EXPECT_FALSE(Edit("MotRotInertiaEdit")->isEnabled());
}

TEST_F(MotorWizardDialogTest, ActuatorType6TakesTheExternalSensorWithoutTheDisplayFactor) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  Open(sim, Pages);
  auto* type = dynamic_cast<TWizValInteger*>(Manager->GetWizValWithName("Actuator_Type"));
  auto* resolution = Par<TWizParDouble>("ExtSensor_Resolution");
  // A display factor of 2: the position factor's pair holds the bits of 2.0.
  auto* low = Par<TWizParEnum>("Unit_Factor_1_low");
  ASSERT_TRUE(low && type && resolution);
  const TDeviceUnit& unit = Manager->UnitService()->GetUnitWithUUID(5);
  QLineEdit* edit = Edit("ExtSensorResEdit");
  // The same 500 steps have to come back for both types. For type 1 the text carries the
  // resolution's display factor and the window has to take it out again; for type 6 the text is
  // written with 1.0. A window that used the factor for both would miss 500 by that factor.
  for (const int actuator : {1, 6}) {
    SCOPED_TRACE(actuator);
    // Written straight to the wizard value: the type has to be looked at when the entry is made,
    // not just when the window opens.
    type->FValue = actuator;
    const double parsing = actuator == 6 ? 1.0 : resolution->GetUPIDFactor();
    const std::int64_t raw = 500;
    Enter(edit, AnsiToQString(unit.IntToValStr(raw, Dialog->LocalUnitSystem, parsing, true, DisplayRounding())));
    EXPECT_EQ(unit.ValToInt(resolution->FRuleValue, usSI), raw);
  }
}

TEST_F(MotorWizardDialogTest, UnitFactorsOfAFullTurn) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  Open(sim, Pages);
  // A factor is a double spread over two 32-bit parameters. The lambda joins the halves again,
  // high word on top, and checks on the way that both halves have reached the tree value too. For
  // 1.0 the high word is 0x3FF00000 and the low word 0.
  const auto pair = [&](const char* Pair) {
    auto* low = Par<TWizParEnum>((std::string("Unit_Factor_") + Pair + "_low").c_str());
    auto* high = Par<TWizParEnum>((std::string("Unit_Factor_") + Pair + "_high").c_str());
    EXPECT_EQ(low->FTreeValue, low->FRuleValue);
    EXPECT_EQ(high->FTreeValue, high->FRuleValue);
    return std::bit_cast<double>(static_cast<std::uint64_t>(high->FRuleValue) << 32 |
                                 static_cast<std::uint64_t>(low->FRuleValue));
  };
  Dialog->UnitComboBox->setCurrentIndex(1);  // rotary display
  // A length of 0.36 gives the factor 10000. Pair 2 holds its square, 1e8, and pair m1 its
  // reciprocal, 1e-4.
  Dialog->SetFUPIDs(0.36);
  // 10000.0 needs few enough bits to fit into the high word, so its low word is 0.
  EXPECT_EQ(Par<TWizParEnum>("Unit_Factor_1_low")->FRuleValue, 0);
  EXPECT_EQ(pair("1"), 10000.0);
  EXPECT_EQ(pair("2"), 1e8);
  EXPECT_DOUBLE_EQ(pair("m1"), 1e-4);
  // The window keeps the three factors as plain doubles as well, and they have to agree with the
  // pairs.
  EXPECT_EQ(Dialog->Wizard_FactorValue_1, 10000.0);
  EXPECT_EQ(Dialog->Wizard_FactorValue_2, 1e8);
  EXPECT_DOUBLE_EQ(Dialog->Wizard_FactorValue_m1, 1e-4);
  // No length: the factors stay as they are rather than becoming infinite.
  for (const double none : {0.0, -1.0}) {
    Dialog->SetFUPIDs(none);
    EXPECT_EQ(pair("1"), 10000.0);
    EXPECT_EQ(Dialog->Wizard_FactorValue_1, 10000.0);
  }
  // In the metric display the length has no say: the same 0.36 now gives 1.0 for all three, which
  // also replaces the earlier factors.
  Dialog->UnitComboBox->setCurrentIndex(0);
  Dialog->SetFUPIDs(0.36);
  for (const char* p : {"1", "2", "m1"}) EXPECT_EQ(pair(p), 1.0) << p;
  EXPECT_EQ(Par<TWizParEnum>("Unit_Factor_m1_high")->FRuleValue, 0x3FF00000);
  EXPECT_EQ(Dialog->Wizard_FactorValue_m1, 1.0);
}

TEST_F(MotorWizardDialogTest, GearboxPageIsSkippedWithoutItsRatioButCounted) {
  // Dropped before the simulator starts, so that the drive already lacks the parameter when the
  // wizard logs in and builds its pages.
  DropFromFirmware(2057);
  drivesim::TDriveSim sim(DriveOptions("motor"));
  Open(sim, "/WizardPages [A [D /PageID 4 /PageInfo [A]] [D /PageID 29 /PageInfo [A]] [D /PageID 6 /PageInfo [A]]]");
  EXPECT_FALSE(Dialog->BtBack->isEnabled());
  Dialog->BtNext->click();
  // One click moves from index 0 to 2, past the gearbox page 29 at index 1. The caption still says
  // 3 of 3, since a skipped page stays in the list; a page with nothing to set is taken out of it
  // instead.
  EXPECT_EQ(Manager->FPageIndex, 2);
  EXPECT_TRUE(Dialog->PageNameCaption->text().startsWith("Step 3/3: "))
      << Dialog->PageNameCaption->text().toStdString();
  EXPECT_EQ(Dialog->PageControl->currentWidget()->objectName(), "tsHomingSettings1");
  EXPECT_EQ(Dialog->HelpKeyword(), "Homing 1");
  // Next is disabled because this is the last page, not because of a finding.
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_Homing");
  Dialog->BtBack->click();
  // Back skips the gearbox page in the same way.
  EXPECT_EQ(Manager->FPageIndex, 0);
  EXPECT_EQ(Dialog->HelpKeyword(), "Feed Forward");

  // The gearbox page last or first: the window stays there rather than looping.
  const std::string ends[] = {"/WizardPages [A [D /PageID 4 /PageInfo [A]] [D /PageID 29 /PageInfo [A]]]",
                              "/WizardPages [A [D /PageID 29 /PageInfo [A]] [D /PageID 4 /PageInfo [A]]]"};
  for (const std::string& pages : ends) {
    WriteDefinition("Motors_7\\motor.adf", Parameters + pages, 33, 0, 5);
    ASSERT_TRUE(Init(Manager->Device()));
    // The window is already open and gets no new show event, so its handler is called directly
    // after the run is set up again.
    Dialog->FormShow();
    // The handlers are called instead of the buttons because click() does nothing on a disabled
    // button, and at either end of the list one of them may be disabled.
    Dialog->BtNextClick();
    Dialog->BtBackClick();
    Dialog->BtNextClick();
    // Both files end at index 1: in the first that is the gearbox page itself, in the second the
    // page after it.
    EXPECT_EQ(Manager->FPageIndex, 1);
  }
}

// A page the file gives nothing to set on is left out when it is reached, first or later:
// Next goes on to the page after it, and the steps count the pages left.
TEST_F(MotorWizardDialogTest, PageWithNothingToSetIsLeftOut) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  // Pages 2 and 10 are cable pages, and the bound names of this file hold no cable parameter. Of
  // the four pages 4 and 6 remain, one left out at the start and one in the middle.
  Open(sim, "/WizardPages [A [D /PageID 2 /PageInfo [A]] [D /PageID 4 /PageInfo [A]] [D /PageID 10 /PageInfo [A]]"
            " [D /PageID 6 /PageInfo [A]]]");
  EXPECT_EQ(Dialog->PageControl->currentWidget()->objectName(), "tsFFSetup");
  Dialog->BtNext->click();
  EXPECT_EQ(Dialog->PageControl->currentWidget()->objectName(), "tsHomingSettings1");
  // The count is 2 and not 4, because pages left out are no longer in the list.
  EXPECT_TRUE(Dialog->PageNameCaption->text().startsWith("Step 2/2: "))
      << Dialog->PageNameCaption->text().toStdString();
  Dialog->BtBack->click();
  // Back must not bring the left-out page in again either.
  EXPECT_EQ(Dialog->PageControl->currentWidget()->objectName(), "tsFFSetup");
  // The only page is kept, whatever it shows.
  WriteDefinition("Motors_7\\motor.adf", Parameters + "/WizardPages [A [D /PageID 2 /PageInfo [A]]]", 33, 0, 5);
  ASSERT_TRUE(Init(Manager->Device()));
  Dialog->FormShow();
  // This is the same page 2 that was dropped above. As the only one it has to stay, or the wizard
  // would have no page at all.
  EXPECT_EQ(Manager->GetPageCount(), 1);
}

TEST_F(MotorWizardDialogTest, DerivedSettingsRows) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  // Seven entries for the rules of visibility. 'Never' hides a row, a binding to an unknown
  // parameter hides it too, a binding to Home_Mode shows it while that holds 1, and
  // 'Only_On_Error' needs an error flag. An unknown name gives no row. That leaves two rows at
  // first and three once Home_Mode is 1.
  Open(sim,
       "/WizardPages [A [D /PageID 4 /PageInfo [A"
       " [D /Name 'Moving_Mass' /Visible 'Never']"
       " [D /Name 'Moving_Mass' /Visible 'Sometimes' /Tabs 1 /CapitalLetters #1]"
       " [D /Name 'Additional_Mass' /VisEnuParName 'Nothing' /VisEnuParValue 1]"
       " [D /Name 'Additional_Mass' /VisEnuParName 'Home_Mode' /VisEnuParValue 1]"
       " [D /Name 'Home_Mode' /Visible 'Allways']"
       " [D /Name 'Wizard_Executed' /Visible 'Only_On_Error']"
       " [D /Name 'Unknown_Name']]]]");
  auto* home = Par<TWizParEnum>("Home_Mode");
  auto* mass = Par<TWizParDouble>("Additional_Mass");
  // The info text of a parameter ends up in the comment column of its row.
  home->FInfoText = "not among the choices";
  home->FRuleValue = 9;  // no item has it: hides the row bound to value 1 too
  mass->FWarnFlag = true;
  Dialog->UpdateInfoView();
  ASSERT_EQ(Dialog->ListView1->topLevelItemCount(), 2);
  // Tabs 1 indents by three spaces and CapitalLetters raises the caption. The space after 0.8
  // separates a unit, and this value names none.
  EXPECT_EQ(Row(0), (QStringList{"   MOVING MASS", "0.8 ", "", "-1"}));
  // The 9 has no caption, so the value column stays empty, but the row itself is still there.
  EXPECT_EQ(Row(1), (QStringList{"Homing", "", "not among the choices", "-1"}));

  home->FRuleValue = 1;
  // An error flag beside the valid value 1, so that one refresh shows a warning on one row and an
  // error on another.
  home->FErrorFlag = true;
  Dialog->UpdateInfoView();
  ASSERT_EQ(Dialog->ListView1->topLevelItemCount(), 3);
  // The warning was set before the first refresh but had no row to appear on until Home_Mode
  // became 1.
  EXPECT_EQ(Row(1)[3], "115");
  EXPECT_EQ(Row(1)[0], "Additional mass");
  EXPECT_TRUE(Row(1)[1].endsWith(AnsiToQString(WideToAnsi(
      Manager->UnitService()->GetUnitWithUUID(5).GetUnitCaption(Dialog->LocalUnitSystem)))));
  // Value and finding are independent: the row shows the caption of the chosen item together with
  // its error number.
  EXPECT_EQ(Row(2), (QStringList{"Homing", "Limit switch", "not among the choices", "107"}));
  KeepScreenshot(Dialog.get(), "MotorWizard_DerivedSettings");
}

TEST_F(MotorWizardDialogTest, PermissionsAndDisabledControlsWhileWriting) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  Open(sim, Pages);
  // SERVICE may read and write the position window; a UPID the drive lacks gives neither.
  EXPECT_EQ(Dialog->ParPermission(4660), std::make_pair(true, true));
  EXPECT_EQ(Dialog->ParPermission(0xFFF0), std::make_pair(false, false));
  // This is the state during a write: pages and buttons are locked, Cancel included, under a wait
  // cursor.
  Dialog->EnableComponents(false);
  for (QWidget* w : std::initializer_list<QWidget*>{Dialog->PageControl, Dialog->BtNext, Dialog->BtFinish,
                                                    Dialog->BtCancel, Dialog->BtCreateMDF})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(Dialog->cursor().shape(), Qt::WaitCursor);
  Dialog->reject();  // the close handler gives the next run its controls back
  EXPECT_TRUE(Dialog->BtCancel->isEnabled());
  EXPECT_TRUE(Dialog->PageControl->isEnabled());
  EXPECT_EQ(Dialog->cursor().shape(), Qt::ArrowCursor);
}

// The final write over a serial line at 38400 baud to a drive that answers each telegram
// late lasts seconds: the window closes at Finish, a small window's bar climbs with the
// parameters sent until the drive holds them all, and the program's loop goes on
// meanwhile.
TEST_F(MotorWizardDialogTest, FinishOverASlowLineShowsItsProgress) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400", "--text-parameter=6220,32,0x0F,motor"});
  Open(LoginDevice(PtyLink(sim), u"SERVICE", u"service"), Pages);
  ASSERT_TRUE(Dialog->BtFinish->isEnabled());
  // The delay starts after the login, so that it slows the final write and not the opening of the
  // window.
  sim.Set("delay=100");
  Answer = mrYes;  // stop the running drive
  // Finish opens a check form that waits for the user inside click(). The timer is queued
  // beforehand and fires in the form's own event loop, where it accepts the form. Queued after
  // click() it would never get its turn while the form waits.
  QTimer::singleShot(0, Dialog.get(), [this] {
    if (Dialog->FinishChkForm().isVisible()) Dialog->FinishChkForm().accept();
  });
  const auto started = std::chrono::steady_clock::now();
  const test::TEventLoopWatchdog watchdog;
  Dialog->BtFinish->click();
  // click() has returned while the write is still under way: the window is gone, the finish flag
  // is up and the progress window has taken over.
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_TRUE(Manager->FFinishFlag);
  const TFinishProgressForm& progress = Dialog->FinishProgressForm();
  EXPECT_TRUE(progress.isVisible());
  std::vector<int> shown;
  // The loop runs until the flag is down and the progress window hidden. A bar value is noted only
  // when it differs from the one before, so the size of the list counts the changes the user could
  // see.
  ASSERT_TRUE(test::RunEventLoopUntil([&] {
    const int value = progress.ProgressBar->value();
    if (progress.isVisible() && (shown.empty() || shown.back() != value)) shown.push_back(value);
    return !Manager->FFinishFlag && progress.isHidden();
  }));
  // A lower bound on the time: if the line were fast, the checks of progress and stalls would
  // prove nothing.
  EXPECT_GE(std::chrono::steady_clock::now() - started, test::OperationTime);
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_GE(shown.size(), 4u);
  // Neighbours in the list differ, so a sorted list means that the bar climbed and never stepped
  // back.
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  // The message after << is built only when the check fails, and then the list has a first entry
  // to show.
  EXPECT_TRUE(Manager->FinishFailures.empty()) << Manager->FinishFailures.front();
  // The telegrams come from the simulator's record, so they show what went over the line and not
  // what the wizard believes it sent.
  const std::vector<std::string> frames = FramesIn(sim, "pty0");
  EXPECT_GE(std::count_if(frames.begin(), frames.end(), [](const std::string& F) { return F.starts_with("89 02 "); }),
            10);
  // A message box may be queued behind the end of the write, so the test gives it time before it
  // counts.
  test::LetLateBoxesArrive();
  EXPECT_EQ(Boxes.size(), 1u) << "only the question whether to stop the drive";
}

TEST_F(MotorWizardDialogTest, NoiseFilterDeadBandHasAFloor) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  Open(sim, Pages);
  auto* band = Par<TWizParDouble>("NoiseDeadBandSetA");
  // setChecked changes the box without the clicked signal, so the handler is called by hand each
  // time. It reads the state of the box, which therefore has to be set first.
  Dialog->NoiseFilterChkBox->setChecked(true);
  Dialog->NoiseFilterChkBoxClick();
  EXPECT_EQ(band->FRuleValue, 1.1e-9);  // sensor type 2: 1e-10 / 500 lies below the floor
  // 1e-6 / 500 = 2e-9 lies above the floor of 1.1e-9, so this time the quotient itself is taken.
  Par<TWizParDouble>("ExtSensor_Resolution")->FRuleValue = 1e-6;
  Dialog->NoiseFilterChkBoxClick();
  EXPECT_DOUBLE_EQ(band->FRuleValue, 2e-9);
  Dialog->NoiseFilterChkBox->setChecked(false);
  Dialog->NoiseFilterChkBoxClick();
  // Without the filter the dead band is exactly 0; the floor applies only while the box is
  // checked.
  EXPECT_EQ(band->FRuleValue, 0.0);
}

TEST_F(MotorWizardDialogTest, FinishCheckRowsAndTheirChoice) {
  // The option sets parameter 6253, the wizard's executed flag, to 0 in the drive. The silent case
  // for DriveName below depends on it.
  drivesim::TDriveSim sim(DriveOptions("motor", {"--parameter=6253,2,0x0F,0"}));
  Open(sim, Pages);
  auto* home = Par<TWizParEnum>("Home_Mode");
  auto* mass = Par<TWizParDouble>("Additional_Mass");
  auto* name = Par<TWizParString>("DriveName");
  home->FTreeValue = 9;  // the drive holds a value no item has
  // Tree value and wizard value have to differ for a row to appear: the drive holds 9 and the
  // wizard suggests 5.
  home->FRuleValue = 5;
  name->FStartWithTreeValueIfWizExe = true;  // the drive's wizard flag is 0: taken silently
  name->FTreeValue = "Other";
  ApplicationState().UPIDDispMode = "HEX";
  // The list is built after the values above are set, because the form takes its rows from the
  // manager's changes.
  Manager->BuildChangesList();
  TFinishChkForm& form = Dialog->FinishChkForm();
  const int rows = form.Init(*Manager);
  // DriveName is settled while the form fills: the wizard's "Lift" replaces "Other" without a
  // question to the user.
  EXPECT_EQ(name->FTreeValue, "Lift");
  std::vector<std::string> upids;
  for (int i = 0; i < rows; ++i) upids.push_back(QStringToAnsi(form.ListView1->topLevelItem(i)->text(1)));
  EXPECT_EQ(std::count(upids.begin(), upids.end(), "186dh"), 0);  // 6253 never gets a row
  // Finds a row by the text of its UPID column, so the test does not depend on the order of the
  // rows.
  const auto rowOf = [&](const char* UPID) {
    const auto at = std::find(upids.begin(), upids.end(), UPID);
    EXPECT_NE(at, upids.end()) << UPID;
    return form.ListView1->topLevelItem(static_cast<int>(at - upids.begin()));
  };
  // 102ch is 4140, Home_Mode. The drive's 9 has no caption and is shown as a raw number, while the
  // wizard's 5 has the caption 'Absolute'.
  EXPECT_EQ(rowOf("102ch")->text(2), "Raw Data Value: 9");
  EXPECT_EQ(rowOf("102ch")->text(3), "Absolute");
  // 1234h is 4660. The row carries the drive's name for the parameter, not the caption 'Additional
  // mass' from the file.
  EXPECT_EQ(rowOf("1234h")->text(0), "Position window");
  ApplicationState().UPIDDispMode = "DEC";
  form.Init(*Manager);
  // toInt gives 0 for a text such as "102ch", so a number above 0 shows that the column has
  // changed to decimal.
  EXPECT_EQ(form.ListView1->topLevelItem(0)->text(1).toInt() > 0, true);
  KeepScreenshot(&form, "MotorWizard_FinishCheck");

  // Cancel keeps the tree values; Ok gives the checked rows the wizard's value.
  const double driveMass = mass->FTreeValue;
  form.reject();
  EXPECT_EQ(mass->FTreeValue, driveMass);
  EXPECT_EQ(home->FTreeValue, 9);
  form.Init(*Manager);
  // All rows are cleared first and Home_Mode alone is checked again, so that the result separates
  // a chosen row from one left out.
  form.DeselectAllBtnClick();
  for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
    if (form.RowParameter(i) == home) form.ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
  form.Button3Click();
  EXPECT_EQ(home->FTreeValue, 5);
  EXPECT_EQ(mass->FTreeValue, driveMass);
}

TEST_F(MotorWizardDialogTest, SmallDialogsTextsAndResults) {
  TNoMotorFileForm missing;
  missing.SetFileName(u"");  // an empty name still fills the text's one placeholder
  missing.FormShow();
  EXPECT_EQ(missing.InfoText->text(),
            "The actuator definition file  was not found. Do you want to choose another file?");
  EXPECT_EQ(missing.windowTitle(), "No Motor File Found");
  EXPECT_EQ(missing.otherADPBtn->text(), "Open Other File");
  missing.SetFileName(u"VX-LM2040");
  missing.FormShow();
  KeepScreenshot(&missing, "MotorWizard_NoMotorFile");
  // Each button ends the dialog with a result of its own, by which the caller tells the three
  // answers apart.
  const struct {
    QPushButton* button;
    int result;
  } buttons[] = {{missing.UpdateBtn, mrOk}, {missing.otherADPBtn, mrYes}, {missing.CancelBtn, mrCancel}};
  for (const auto& c : buttons) {
    // A click closes the dialog, so it is shown again for each button.
    missing.show();
    c.button->click();
    EXPECT_EQ(missing.result(), c.result);
  }
  TADFSourceDir folder;
  EXPECT_TRUE(folder.IsUserADFRadioChecked());
  // The two radio buttons exclude each other, so checking one clears the user folder's.
  folder.NativeADFRadio->setChecked(true);
  EXPECT_FALSE(folder.IsUserADFRadioChecked());
  KeepScreenshot(&folder, "MotorWizard_ADFSourceDir");
}

// Each choice of the window is one control: a page that binds its own leaves no second,
// never filled one on another page.
TEST_F(MotorWizardDialogTest, EachChoiceIsOneControl) {
  // The dialog is built but never opened: its controls exist once the constructor is done, so no
  // drive is needed.
  TMotorWizardDialog dialog(*Manager);
  std::set<QString> names;
  // Boxes without a name are passed over, since they cannot be bound by one. A second box of the
  // same name makes insert report false and fails with that name.
  for (const QComboBox* box : dialog.findChildren<QComboBox*>())
    if (!box->objectName().isEmpty())
      EXPECT_TRUE(names.insert(box->objectName()).second) << box->objectName().toStdString();
  // Makes sure the search found the window's boxes at all, as an empty set would hold no duplicate
  // either.
  EXPECT_TRUE(names.contains("InstalledSensorCmbBox"));
}

TEST(MotorWizardTexts, EveryKeyOfTheWindowHasAnEnglishText) {
  TLanguageManager table;
  table.InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  std::vector<std::u16string> keys = {
      u"Step", u"Help", u"Back", u"Next", u"Finish", u"Cancel", u"Derived_Settings", u"Value", u"Comment",
      u"StopBeforeDownload", u"ChangeCheckCaption", u"Keep_Actual_Value", u"Take_Recommended_Value", u"Select_All",
      u"Deselect_All", u"Actual_Value", u"Recommended_Value", u"WizardChangeInfo", u"ADF_not_Found",
      u"open_other_ADF", u"Update_ADF", u"ADF_not_Found_Title", u"Default_Before_ChangeActuator"};
  // The pages' captions are added from the table of page kinds, so a kind added there is checked
  // without a change here.
  for (const TWizardPageKind& kind : WizardPageKinds()) keys.push_back(AnsiToWide(kind.KeyWord));
  for (const auto& key : keys) EXPECT_FALSE(table.Get(key, u"English").empty()) << WideToUtf8(key);
}

TEST(MotorWizardPictures, ListsAreStripsOfTheirPictureSize) {
  // There is no window fixture in this test, so it asks for the application object itself before
  // it handles pictures.
  TestApp();
  const std::filesystem::path folder = std::filesystem::path(VT_DATA_DIR) / "PackInst" / "ImageLists";
  // Each list holds a picture for every number the pages' tables choose.
  for (const TPictureListFile& c : PictureListFiles) {
    const std::string file = std::string(c.Name) + ".dat";
    TImageList list;
    ASSERT_TRUE(LoadPictureList(list, folder / file, c.Width, c.Height)) << file;
    // The last index has a picture and the one after it has none, which fixes the number of
    // pictures at exactly Count.
    EXPECT_EQ(list.Image(c.Count - 1).size(), QSize(c.Width, c.Height)) << file;
    EXPECT_TRUE(list.Image(c.Count).isNull()) << file;
    // Another list's size, or no list at all, leaves the list empty.
    TImageList wrong;
    // A width one pixel off no longer fits the strip and has to be refused rather than cut into
    // shifted pictures.
    EXPECT_FALSE(LoadPictureList(wrong, folder / file, c.Width + 1, c.Height)) << file;
    EXPECT_FALSE(LoadPictureList(wrong, folder / "missing.dat", c.Width, c.Height));
    // Asked after both failed loads, so neither may have left a picture behind.
    EXPECT_TRUE(wrong.Image(0).isNull());
  }
}

// Picture n of a list is the actuator drawing of its id, as the wizard draws it: no
// stand-in. Every seventh picture and the last, to keep the test short.
TEST(MotorWizardPictures, EachPictureIsTheDrawingOfItsId) {
  TestApp();
  const std::filesystem::path folder = std::filesystem::path(VT_DATA_DIR) / "PackInst" / "ImageLists";
  for (const TPictureListFile& c : PictureListFiles) {
    TImageList list;
    ASSERT_TRUE(LoadPictureList(list, folder / (std::string(c.Name) + ".dat"), c.Width, c.Height)) << c.Name;
    std::vector<int> sample;
    // For a list of 20 pictures the sample is 0, 7, 14 and 19. With 15 the steps already end on
    // 14, and the check below keeps the last from being taken twice. The list must not be empty,
    // because back() needs an element.
    for (int n = 0; n < c.Count; n += 7) sample.push_back(n);
    if (sample.back() != c.Count - 1) sample.push_back(c.Count - 1);
    for (int n : sample) {
      // The folder is passed as a text with its slash at the end, so that a file name can follow
      // directly.
      const QImage drawn = DrawListPicture(c, n, (folder / "Images").string() + "/");
      // A small difference is allowed, so the stored picture has to look like the drawing without
      // matching it in every pixel.
      EXPECT_LT(ImageDifference(list.Image(n), drawn), 1.5) << c.Name << " " << n;
    }
  }
}

TEST(MotorWizardNames, DatedNamesAreCutToTheirBase) {
  // In these cases a name is cut at the underscore when one character more than tail follows it.
  // With tail 7 the 8 digits of "name_20231105" go and the 7 of "name_2023110" stay; with tail 8
  // it takes 9. A name without an underscore comes back whole.
  const struct {
    const char* name;
    std::size_t tail;
    const char* base;
  } cases[] = {{"VX-LM2040_20231105", 7, "VX-LM2040"},
               {"name_20231105", 7, "name"},
               {"name_2023110", 7, "name_2023110"},
               {"name_2_extra", 7, "name_2_extra"},
               {"module_20231105", 8, "module_20231105"},
               {"module_202311051", 8, "module"},
               {"plain", 7, "plain"}};
  for (const auto& c : cases) EXPECT_EQ(UndatedName(c.name, c.tail), c.base) << c.name;
}

}  // namespace
