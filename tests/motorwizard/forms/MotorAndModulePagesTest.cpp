// The cooling, cable, rotary, linear module and generic motor pages offscreen on a run of
// the engine against drivesim: what each cable type shows, the flange's example, the
// module's choice cascade with its findings, the generic motor's BEMF constant by unit and
// the numbers that block Next, and the commutation's panels by init mode.
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "parameters/units/UnitService.h"
#include "runtime/settings/Translations.h"

using namespace vt;

namespace {


// The choices sit on integer parameters of the sample firmware: a choice the drive lacks
// offers no items.
std::string Definition(const std::string& Pages) {
  // The text has three sections: values of the wizard itself, parameters bound to the drive by
  // TreeUPID, and the list of pages. BEMFConstant and the two PhasePhase values start at 1.0,
  // which differs from every result the tests expect, so a page that computes nothing cannot pass.
  // A Choice item's caption is its prefix followed by its number, as in "Flange plate 1"; without
  // a prefix the parameter's name takes that place, as in "Cable1_Section 1".
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 0]"
         " [D /Name 'GuideUnit_Name' /Type 'STRING' /Value 'G'] [D /Name 'GuideUnit_ArtNr' /Type 'STRING' /Value 'G1']"
         " [D /Name 'Stator_Name' /Type 'STRING' /Value 'S'] [D /Name 'Slider_Name' /Type 'STRING' /Value 'L']"
         " [D /Name 'Motor_Name' /Type 'STRING' /Value 'M']"
         " [D /Name 'ExtSensor_Resolution2' /Type 'DOUBLE' /Value 0.03]"
         " [D /Name 'BEMFConstant' /Type 'DOUBLE' /Value 1.0] [D /Name 'Torque_Constant' /Type 'DOUBLE' /Value 7.0]"
         " [D /Name 'PhasePhase_Resistance' /Type 'DOUBLE' /Value 1.0]"
         " [D /Name 'PhasePhase_Inductance' /Type 'DOUBLE' /Value 1.0]]"
         "/MCParameters [A [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]" +
         Choice("Flange", 52, 1, {0, 1}, "Flange plate ") + Choice("Cable1_Type", 1410, 1, {0, 1, 2}) +
         Choice("Cable2_Type", 1411, 2, {0, 1, 2}) + Choice("Cable1_Section", 1450, 1, {1, 2}) +
         Choice("Cable2_Section", 1451, 1, {1, 2}) + Number("Cable1_Length", 65401, 2) +
         Number("Cable2_Length", 65402, 3) + Choice("GuideUnitType", 1337, 1, {1, 2}, "Guide ") +
         Choice("StatorSubType", 53, 1, {1, 2}, "Stator ") + Choice("Slider", 1, 1, {1}) +
         Choice("Cooling", 8, 1, {1, 2}) + Choice("BEMF_Unit", 6158, 2, {0, 1, 2, 3, 4}) +
         Choice("Temp_Sensor_Type", 6159, 3, {0, 3, 6}) + Choice("Com_InitMode", 1417, 5, {5, 6, 7, 13, 15}) +
         Choice("Com_AngleInfoSource", 1457, 1, {1, 5, 6}) + Choice("Com_PhaseSearchMode", 2062, 1, {0, 1}) +
         Choice("Winding_Type", 4100, 1, {1, 2}) +
         Number("Force_Constant", 65403, 20) + Number("Coil_Resistance", 65404, 1.5) +
         Number("Coil_Inductivity", 65405, 0.002) + Number("Coil_Resistance_Definition_Temp", 65406, 20) +
         // A current the drive lacks names its unit in the file.
         " [D /Name 'Maximal_Current' /TreeUPID 65407 /Type 'DOUBLE' /UUID 3 /DefValue 3.0 /MinValue 0.0"
         " /MaxValue 100.0]" +
         Number("Nominal_Current", 65408, 1) +
         Number("Maximal_Motor_Supply_Voltage", 65409, 48) + Number("NoOfPolePairs", 65410, 4) +
         Number("Motor_Mass", 65411, 1) + Number("TempModelPar_MaxWindingTemp", 65412, 120) +
         Number("TempModelPar_EnvironmentTemp", 65413, 25) + Number("Temp_Sens_Warning_Temp", 65414, 80) +
         Number("Temp_Sens_Error_Temp", 65415, 90) + Number("Com_Ph1ToPh2Angle", 65416, 120) +
         Number("Com_PhaseAngle", 65417, 0) + Number("Com_PatternCurrent", 65418, 1) +
         "]"
         "/WizardPages [A " +
         Pages + "]";
}

// The helpers look controls up on the current page, so a test has to bring its page to the front
// before it asks about them. Parameters and wizard values are read from the manager instead and do
// not depend on the page.
class MotorAndModulePagesTest : public WizardWindowFixture {
 protected:
  // The window on a file that lists the pages of PageIDs.
  void Open(std::initializer_list<int> PageIDs) {
    std::string pages;
    // The order of PageIDs is the order of the pages, so Manager->FPageIndex counts along this
    // list: with {1, 2, 10}, index 1 is page 2.
    for (int id : PageIDs) pages += "[D /PageID " + std::to_string(id) + " /PageInfo [A]] ";
    OpenWindow(Definition(pages));
  }
  // Name must be a DOUBLE parameter of the definition. The result is a reference, so a test can
  // write FRuleValue past the page's edit and its checks; a parameter of another kind throws
  // std::bad_cast.
  TWizParDouble& NumberPar(const char* Name) {
    return dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName(Name));
  }
  // Reads from the WizardValues section, where the pages leave derived numbers such as
  // BEMFConstant. A name from MCParameters belongs to NumberPar.
  double Value(const char* Name) const {
    return dynamic_cast<const TWizValDouble&>(*Manager->GetWizValWithName(Name)).FValue;
  }
  // Parameters and wizard values both carry an error flag. The parameter list is asked first and
  // the wizard values after it, so one loop can mix names such as "Cooling" and "Stator_Name".
  // Name has to be in one of the two.
  bool Flagged(const char* Name) const {
    if (const TWizardParameter* par = Manager->GetWizParWithName(Name)) return par->FErrorFlag;
    return Manager->GetWizValWithName(Name)->FErrorFlag;
  }
  QWidget* Current() const { return Dialog->PageControl->currentWidget(); }
  // isVisibleTo asks whether the control would show if its page did, so the state of the window
  // around it has no part in the answer. A name that is not on the page fails the test here, which
  // keeps an EXPECT_FALSE(Shown(...)) from passing on a mistyped or missing control.
  bool Shown(const char* Name) const {
    QWidget* control = Current()->findChild<QWidget*>(Name);
    EXPECT_TRUE(control) << Name;
    return control && control->isVisibleTo(Current());
  }
  QString TextOf(const char* Name) const { return Current()->findChild<QLabel*>(Name)->text(); }

};

TEST_F(MotorAndModulePagesTest, CoolingAndCablesShowWhatTheirTypeNeeds) {
  Open({1, 2, 10});
  ASSERT_EQ(Current(), Dialog->Sheet("MotorCooling"));
  EXPECT_EQ(TextOf("FlangeLabel"), "Cooling flange");
  EXPECT_EQ(TextOf("FlangeTypeLabel"), "Type:");
  EXPECT_EQ(TextOf("FlangeSelDescriptionLabel"), "For example Flange plate 1");
  KeepScreenshot(Dialog.get(), "MotorWizard_MotorCooling");
  // Choose also brings the window up to date: the description below follows without a call of
  // UpdateAll.
  Choose({{"Flange", 0}});
  EXPECT_EQ(TextOf("FlangeSelDescriptionLabel"), "For example Flange plate 0");

  // Setting the index alone does not turn the page. The Choose in the loop does that, which the
  // ASSERT_EQ on the sheet checks before any control is looked up.
  Manager->FPageIndex = 1;
  // Type 0 needs neither entry, type 1 needs cross-section and length, type 2 the length alone.
  const struct {
    int type;
    bool section, length;
  } cables[] = {{0, false, false}, {1, true, true}, {2, false, true}};
  for (const auto& c : cables) {
    SCOPED_TRACE(c.type);
    Choose({{"Cable2_Type", c.type}});
    ASSERT_EQ(Current(), Dialog->Sheet("tsCableParameter"));
    EXPECT_EQ(Shown("Cable2Section"), c.section);
    EXPECT_EQ(Shown("Cable2SectionLabel"), c.section);
    EXPECT_EQ(Shown("Cable2Length"), c.length);
    EXPECT_EQ(Shown("Cable2LengthUnit"), c.length);
    EXPECT_EQ(Shown("Cable2LengthLabel"), c.length);
    // Cable 1 keeps its type 1 throughout, so its section has to stay whatever the second cable is
    // set to. This catches a page that ties both rows to one type.
    EXPECT_TRUE(Shown("Cable1Section"));
  }
  EXPECT_EQ(TextOf("Cable1Label"), "First extension cable segment");
  EXPECT_EQ(TextOf("Cable2SectionLabel"), "Cross-section:");
  KeepScreenshot(Dialog.get(), "MotorWizard_ExtensionCables");

  Manager->FPageIndex = 2;
  // No choice changes here, so the new page index needs an explicit update to take effect.
  Dialog->UpdateAll();
  EXPECT_EQ(TextOf("CableLabel"), "Motor cable");
  EXPECT_EQ(TextOf("CableLength"), "Length:");
  // The rotary page has a combo box of its own name but shows the section of the first cable,
  // whose default is item 1.
  EXPECT_EQ(Current()->findChild<QComboBox*>("CableSectionCbo")->currentText(), "Cable1_Section 1");
  KeepScreenshot(Dialog.get(), "MotorWizard_RotaryCable");
}

TEST_F(MotorAndModulePagesTest, RotarySelectionNamesItsFile) {
  Open({9});
  EXPECT_EQ(Current()->findChild<QLineEdit*>("RotMotADFFileMemo")->text(), "motor.adf");
  EXPECT_EQ(Current()->findChild<QPushButton*>("ChangeBtn2")->text(), "Change Actuator ...");
  EXPECT_EQ(TextOf("RotMotTypeLabel"), "Actuator type:");
  KeepScreenshot(Dialog.get(), "MotorWizard_RotarySelection");
}

TEST_F(MotorAndModulePagesTest, TheModulesChoicesCascade) {
  // Page 1 follows so that Next has somewhere to go. On a last page Next is disabled anyway and
  // would say nothing about the findings.
  Open({14, 1});
  EXPECT_EQ(TextOf("LinearModuleGuideUnitLabel"), "Guide unit:");
  EXPECT_TRUE(Shown("LinearModuleSliderCbo"));
  // The definition offers a single slider. The box is expected to be visible and yet disabled,
  // which Shown alone cannot tell apart, so isEnabled is asked as well.
  EXPECT_FALSE(Current()->findChild<QWidget*>("LinearModuleSliderCbo")->isEnabled());
  // The info text is the caption of the chosen StatorSubType item, here 1, and not the value 'S'
  // that the file gives Stator_Name.
  EXPECT_EQ(Manager->GetWizValWithName("Stator_Name")->FInfoText, "Stator 1");
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_LinearModule");
  // No guide unit: all below it goes and is flagged.
  Choose({{"GuideUnitType", 9}});
  // The guide unit has items 1 and 2. The 9 matches neither, so it leaves the choice open.
  EXPECT_TRUE(Flagged("GuideUnit_Name"));
  EXPECT_EQ(Manager->GetWizValWithName("GuideUnit_Name")->FInfoText, "Please select");
  // Stator and cooling still hold their valid defaults of 1. They are flagged all the same,
  // because a choice counts only once the one above it is made.
  for (const char* name : {"Slider_Name", "Motor_Name", "Force_Constant", "Cooling", "Stator_Name"})
    EXPECT_TRUE(Flagged(name)) << name;
  for (const char* name : {"LinearModuleStatorCbo", "LinearModuleSliderCbo", "FilterEdtBox", "SliderFilterLbl",
                           "LinearModuleCoolingTypeCbo", "LinearModuleCoolingTypeLabel"})
    EXPECT_FALSE(Shown(name)) << name;
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  // A guide unit without a stator.
  Choose({{"GuideUnitType", 2}, {"StatorSubType", 9}});
  // With guide unit 2 chosen the cascade moves down one step: its own flag goes and the stator's
  // box appears, but the open stator still keeps slider, force constant and Next back.
  EXPECT_FALSE(Flagged("GuideUnit_Name"));
  EXPECT_EQ(Manager->GetWizValWithName("GuideUnit_Name")->FInfoText, "Guide 2");
  EXPECT_TRUE(Shown("LinearModuleStatorCbo"));
  EXPECT_FALSE(Shown("LinearModuleSliderCbo"));
  EXPECT_EQ(Manager->GetWizValWithName("Stator_Name")->FInfoText, "Please select");
  EXPECT_TRUE(Flagged("Force_Constant"));
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  // All but the cooling.
  Choose({{"StatorSubType", 2}, {"Cooling", 9}});
  // The force constant hangs on the stator and is freed with it, while the open cooling holds Next
  // by itself.
  EXPECT_FALSE(Flagged("Force_Constant"));
  EXPECT_TRUE(Flagged("Cooling"));
  // Cooling is a parameter of the drive and not a wizard value, so its info text is read through
  // GetWizParWithName.
  EXPECT_EQ(Manager->GetWizParWithName("Cooling")->FInfoText, "Please select");
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  Choose({{"Cooling", 2}});
  EXPECT_FALSE(Flagged("Cooling"));
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
}

TEST_F(MotorAndModulePagesTest, GenericMotorBEMFByUnitAndItsNumbersAboveZero) {
  Open({20, 21});
  ASSERT_EQ(Current(), Dialog->Sheet("tsGM_MotorSettings"));
  // Kf 20, resolution 0.03, an ".ADF" file: pole factor 2.
  const double base = 20.0 / 120 * 0.03 / 0.9 * 1000;
  // The base is 20 / 120 * 0.03 = 0.005, divided by 0.9 and times 1000, so about 5.556. From it
  // unit 0 gives about 3.928, unit 1 about 6.804, unit 2 the base itself and unit 3 about 9.623.
  const struct {
    int unit;
    double bemf;
  } units[] = {{0, base / std::sqrt(2.0)}, {1, base / std::sqrt(2.0) * std::sqrt(3.0)}, {2, base},
               {3, base * std::sqrt(3.0)}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    Choose({{"BEMF_Unit", u.unit}});
    EXPECT_NEAR(Value("BEMFConstant"), u.bemf, 1e-9);
  }
  // Back to unit 2 first, so that the value unit 4 has to leave alone is the base and not unit 3's
  // 9.623.
  Choose({{"BEMF_Unit", 2}});
  // A plain number beside the formula above, so that a slip made in both the formula and the page
  // would still show.
  EXPECT_NEAR(Value("BEMFConstant"), 5.556, 0.001);
  Choose({{"BEMF_Unit", 4}});  // another unit leaves it as it was
  EXPECT_NEAR(Value("BEMFConstant"), base, 1e-9);
  // The values between two phases are twice the coil's: 2 * 1.5 = 3.0 and 2 * 0.002 = 0.004.
  EXPECT_DOUBLE_EQ(Value("PhasePhase_Resistance"), 3.0);
  EXPECT_DOUBLE_EQ(Value("PhasePhase_Inductance"), 0.004);
  EXPECT_TRUE(Shown("GM_SensWarnTemp_Edt"));
  EXPECT_TRUE(Shown("GM_SensErrorTemp_Edt"));
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_GenericMotor");
  // The sensor's temperatures show their values and line up with the other rows; the
  // current shows the unit the file names; the winding type is the commutation page's.
  const auto edit = [this](const char* Name) { return Current()->findChild<QLineEdit*>(Name); };
  EXPECT_EQ(edit("GM_SensWarnTemp_Edt")->text(), "80");
  // mapTo gives the left edge in the page's coordinates, so the two edits can be compared even if
  // they sit in different parents.
  EXPECT_EQ(edit("GM_SensWarnTemp_Edt")->mapTo(Current(), QPoint()).x(),
            edit("GM_MaxI_Edt")->mapTo(Current(), QPoint()).x());
  // The caption depends on the window's unit system, so the expected text comes from the unit
  // service. Two empty texts would match as well, hence the check for a filled label below.
  EXPECT_EQ(Current()->findChild<QLabel*>("GM_MaxI_EdtUnit")->text().toStdString(),
            WideToUtf8(Manager->UnitService()->GetUnitWithUUID(3).GetUnitCaption(Dialog->LocalUnitSystem)));
  EXPECT_FALSE(Current()->findChild<QLabel*>("GM_MaxI_EdtUnit")->text().isEmpty());
  EXPECT_TRUE(Shown("GM_BEMF_UnitCbo"));
  // findChild is used directly because Shown would report an absent control as a failure, and
  // absence is what is wanted here.
  EXPECT_FALSE(Current()->findChild<QComboBox*>("GM_WindingType"));
  Choose({{"Temp_Sensor_Type", 0}});
  EXPECT_FALSE(Shown("GM_SensWarnTemp_Edt"));
  // The torque constant in place of the BEMF constant.
  auto* constant = Current()->findChild<QComboBox*>("ConstDropBox");
  // setCurrentIndex from code does not emit activated, which Qt keeps for the user's own choice.
  // The test emits it so that the page reacts.
  constant->setCurrentIndex(1);
  emit constant->activated(1);
  // The same edit now shows Torque_Constant, which the definition sets to 7.
  EXPECT_EQ(Current()->findChild<QLineEdit*>("GM_BEMF_Edt")->text(), "7");
  // An environment temperature of 0 is flagged and holds the page.
  NumberPar("TempModelPar_EnvironmentTemp").FRuleValue = 0;
  // The value was written past the edit, so the check runs with this update and not with an entry.
  Dialog->UpdateAll();
  EXPECT_TRUE(Flagged("TempModelPar_EnvironmentTemp"));
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  // A valid value has to lift the flag again: it is worked out anew with the update and does not
  // stick.
  NumberPar("TempModelPar_EnvironmentTemp").FRuleValue = 25;
  Dialog->UpdateAll();
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
}

// A choice left out for one file is back, with its caption, in the same window once a
// file offers it.
TEST_F(MotorAndModulePagesTest, AChoiceLeftOutReturnsWithAFileThatOffersIt) {
  const std::string offering = Definition("[D /PageID 20 /PageInfo [A]]");
  // Both files are equal but for one number. The choice's TreeUPID 6158 becomes 65158, which the
  // sample firmware does not have, so the box gets no items. The 15 characters replaced include
  // the space at the end, which keeps a longer number that begins with 6158 from matching.
  std::string lacking = offering;
  lacking.replace(lacking.find("/TreeUPID 6158 "), 15, "/TreeUPID 65158 ");
  OpenWindow(lacking);
  ASSERT_EQ(Current(), Dialog->Sheet("tsGM_MotorSettings"));
  EXPECT_FALSE(Shown("GM_BEMF_UnitCbo"));
  EXPECT_FALSE(Shown("GM_BEMF_UnitCboLabel"));
  WriteDefinition("Motors_7\\motor.adf", offering, 33, 0, 5);
  // The run starts again on the same device and the same dialog, since a control hidden by the
  // first file has to come back in the window that hid it.
  ASSERT_TRUE(Init(Manager->Device()));
  // The window is open already and is not shown anew, so the test lowers the flag itself before it
  // asks for the update.
  Manager->FInitializing = false;
  Dialog->UpdateAll();
  EXPECT_TRUE(Shown("GM_BEMF_UnitCbo"));
  EXPECT_TRUE(Shown("GM_BEMF_UnitCboLabel"));
}

TEST_F(MotorAndModulePagesTest, CommutationPanelsByInitMode) {
  Open({21});
  // The hall panel goes with modes 5, 6 and 13, and the two angles with mode 5 alone. Mode 7
  // brings the phase search, whose pattern current also needs search mode 1: the last two rows
  // differ in nothing else.
  const struct {
    int mode, source, search;
    bool angles, hall, phaseSearch, pattern;
  } cases[] = {
      {15, 5, 1, false, false, false, false}, {5, 1, 1, true, true, false, false}, {6, 6, 1, false, true, false, false},
      {13, 1, 1, false, true, false, false},  {7, 1, 1, false, false, true, true}, {7, 1, 0, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " source " << c.source);
    // All three are set for each row, so that no row depends on what the one before it left
    // behind.
    Choose({{"Com_InitMode", c.mode}, {"Com_AngleInfoSource", c.source}, {"Com_PhaseSearchMode", c.search}});
    EXPECT_EQ(Shown("GM_PhaseAngleEdt"), c.angles);
    EXPECT_EQ(Shown("GM_PhasePhaseAngleEdt"), c.angles);
    EXPECT_EQ(Shown("GM_HallSwitchPnl"), c.hall);
    EXPECT_EQ(Shown("GM_PhaseSearchPnl"), c.phaseSearch);
    if (c.phaseSearch) {
      EXPECT_EQ(Shown("GM_PatternCurrentEdt"), c.pattern);
    }
    // Page 21 is the only page of this file and so also the last, where Finish takes the place of
    // Next. One of them enabled shows that no finding holds the page.
    EXPECT_TRUE(Dialog->BtNext->isEnabled() || Dialog->BtFinish->isEnabled());
  }
  // The loop ends in mode 7; mode 5 brings the angles and the hall panel back for the picture.
  Choose({{"Com_InitMode", 5}, {"Com_AngleInfoSource", 1}});
  // The winding type is chosen here, whatever the init mode.
  ASSERT_TRUE(Shown("GM_WindingType"));
  auto* winding = Current()->findChild<QComboBox*>("GM_WindingType");
  // The two items are those of the definition, 1 and 2, with 1 as the default.
  EXPECT_EQ(winding->count(), 2);
  EXPECT_EQ(winding->currentText(), "Winding_Type 1");
  KeepScreenshot(Dialog.get(), "MotorWizard_GenericCommutation");
}

}  // namespace

namespace {

// The keys are looked up in a table of the test's own, read from the language file in the data
// folder, so neither a window nor a drive is needed.
TEST(MotorWizardPageTexts, EveryKeyOfTheHomingFeedbackMotorAndModulePagesHasAnEnglishText) {
  TLanguageManager table;
  table.InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  const std::u16string keys[] = {
      u"Homing1InfoText", u"HomingLinearModuleInfoText", u"Home_Position_Search", u"Homing_Speed", u"Mode", u"Type",
      u"MotWiz_PositionCorrection", u"Homing2InfoText", u"Physical_Home_Position", u"Distance_A", u"Distance_B",
      u"Corresponds_To_A", u"Homing2InfoText_Gripper", u"Homing2InfoText_Gripper_NoHoming",
      u"Physical_Home_Position_Gripper", u"Physical_Home_Position_Gripper_NoHoming", u"Motor_At_Home_Position",
      u"Motor_At_Initial_Position", u"Homing3InfoText", u"GripperWarning1", u"GripperWarning2",
      u"MotWizGripperMaxPos", u"MotWizGripperMinPos", u"GripperScaleZero", u"Cooling_Flange", u"FlangeInfoText",
      u"For_Example", u"First_Ext_Cable_Seg", u"Second_Ext_Cable_Seg", u"Length", u"Cross_Section",
      u"ExtensionCableInfoText", u"Motor_Cable", u"Actuator_Type", u"Guide_Unit", u"Stator", u"Slider",
      u"Motor_Cooling", u"Change_Actuator", u"Please_select", u"Ext_Pos_Sensor", u"Count_Direction",
      u"Sensor_Resolution", u"ExtSensorInfoText", u"PosRec_None", u"PosRec_InSensorPeriod",
      u"PosRec_AnalogAndInSensorPeriod", u"PosRec_SSI", u"Positive_Counting_Direction", u"CountsPerRevolution",
      u"1_Encoder_Increment", u"1_Encoder_Revolution", u"SensorOnX12", u"BaseOfAngleMeasuring", u"1_Revolution"};
  // EXPECT keeps the loop going and names the key, so one run lists every key without a text.
  for (const auto& key : keys) EXPECT_FALSE(table.Get(key, u"English").empty()) << WideToUtf8(key);
}

}  // namespace
