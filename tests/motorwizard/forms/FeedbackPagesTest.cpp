// The position sensor pages offscreen on a run of the engine against drivesim: the
// external sensor's sheets by sensor type, the reduced power-up mode list and the modes it
// does not offer, the absolute sensor panel's layouts with the CRC settings, the rotary
// type B power-up choice, and the generic motor's feedback numbers that block Next.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/forms/MotorWizardDialog.h"

using namespace vt;

namespace {


// The power-up modes at the indices 0 to 9 of the full list.
constexpr int Modes[] = {0, 1, 2, 4, 6, 7, 3, 5, 8, 9};

// The choices sit on integer parameters of the sample firmware: a choice the drive lacks
// offers no items. NumericCRC: the CRC bits are a number, not a choice.
std::string FeedbackDefinition(const std::string& Pages, bool NumericCRC = false,
                               std::initializer_list<int> PowerUpModes = {0, 1, 2, 4, 6, 7, 3, 5, 8, 9}) {
  // Other tests edit this text by searching it: the tree id of EnDat_CountDirection is swapped,
  // and a parameter is inserted before the bracket that precedes /WizardPages. Keep both spots
  // findable when changing the layout. PosRec_CRCBits appears once in either form, as a choice of
  // 1 and 2 or as the number 5.
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 0]"
         " [D /Name 'ExtSensor_Resolution2' /Type 'DOUBLE' /Value 0.03]]"
         "/MCParameters [A [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]" +
         Choice("ExtSensor_Type", 1410, 0, {0, 1, 2, 4, 7, 9, 10, 11, 12, 13}) +
         Choice("PosRec_Mode", 1411, 0, PowerUpModes) + Choice("PosRec_SSITypeCode", 1450, 2, {0, 2}) +
         (NumericCRC ? Number("PosRec_CRCBits", 65501, 5) : Choice("PosRec_CRCBits", 1451, 1, {1, 2})) +
         Choice("PosRec_AnalogSourceSelection", 1457, 1, {0, 1, 2}) + Choice("MotSen_Type", 2060, 1, {0, 1}) +
         Choice("ExtSensor_Direction", 2061, 0, {0, 1}) + Choice("PosRec_SSICountDirection", 122, 0, {0, 1}) +
         Choice("PosRec_SSIPositionDecoding", 123, 0, {0, 1}) + Choice("EnDat_CountDirection", 512, 0, {0, 1}) +
         Number("ExtSensor_Resolution", 65502, 0.001) +
         Number("ExtSensor_CountsPerRev", 65503, 1000) + Number("MotSen_Resolution", 65504, 0.002) +
         Number("PosRec_SSIResolution", 65505, 0.0001) + Number("HomeConf_HomePosition", 65506, 0) +
         Number("ExtSensor_MinEdgeSep", 65507, 0.000001) + Number("PosRec_0VPosition", 65508, 0) +
         Number("PosRec_10VPosition", 65509, 0.1) + "]"
         "/WizardPages [A " +
         Pages + "]";
}

// Page 3 comes first, so a window opened on this list starts at tsExtSensor. The rotary type B
// test reverses the order to start on page 12.
const std::string SensorPages = "[D /PageID 3 /PageInfo [A]] [D /PageID 12 /PageInfo [A]]";

// Lookups go through the current page only, and that page is asked for anew at each call. A name
// is therefore found only while its own page is the one on show.
class FeedbackPagesTest : public WizardWindowFixture {
 protected:
  // The parameter must exist and be an enumeration. The cast to a reference throws for another
  // type instead of returning something a test could misread.
  std::int64_t Rule(const char* Name) const {
    return dynamic_cast<const TWizParEnum&>(*Manager->GetWizParWithName(Name)).FRuleValue;
  }
  QWidget* Current() const { return Dialog->PageControl->currentWidget(); }
  template <class T = QWidget>
  T* Find(const char* Name) const {
    // A missing control marks the test as failed but does not stop it, and null is returned.
    // Callers that use the pointer at once rely on the name being there.
    T* control = Current()->findChild<T*>(Name);
    EXPECT_TRUE(control) << Name;
    return control;
  }
  // Visibility is judged relative to the page, so a hidden panel between the two counts as hidden
  // while the state of the dialog itself does not matter. A missing control gives false, but Find
  // has already failed the test by then, so a misspelt name cannot satisfy an EXPECT_FALSE.
  bool Shown(const char* Name) const {
    QWidget* control = Find(Name);
    return control && control->isVisibleTo(Current());
  }
  // An empty string stands for a hidden stack. A hidden stack still has a current sheet, and
  // naming that one would suggest a choice the user cannot see.
  QString Sheet(const char* PageControl) const {
    auto* pages = Find<QStackedWidget>(PageControl);
    return pages->isVisibleTo(Current()) ? pages->currentWidget()->objectName() : QString();
  }

};

TEST_F(FeedbackPagesTest, TheSensorTypeChoosesItsSheet) {
  OpenWindow(FeedbackDefinition(SensorPages));
  ASSERT_EQ(Current(), Dialog->Sheet("tsExtSensor"));
  EXPECT_EQ(Find<QLabel>("ExtPosSensorLabel")->text(), "External position sensor");
  const struct {
    // An empty sheet name means that the whole stack is hidden, and a null picture that none of
    // the three pictures shows. Type 7 shares the incremental sheet with 1, 2 and 4 but swaps the
    // direction for the edge separation time and has no power-up panel.
    int type;
    const char* sheet;
    bool powerUp, direction, edgeTime;
    const char* picture;
  } cases[] = {
      {0, "", true, false, false, nullptr},
      {1, "tsIncremental", true, true, false, "ABEncImg"},
      {2, "tsIncremental", true, true, false, "SineCosineImg"},
      {4, "tsIncremental", true, true, false, "ABZEncImg"},
      {7, "tsIncremental", false, false, true, nullptr},
      {9, "tsAbsolute", false, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Choose({{"ExtSensor_Type", c.type}});
    EXPECT_EQ(Sheet("ExtPosSensorPagCtrl"), c.sheet);
    EXPECT_EQ(Shown("PowerUpPosRecPnl"), c.powerUp);
    // Only the incremental sheet is checked further. The first comparison must come first: for
    // type 0 the name is empty, and reading its third character would run past its end.
    if (*c.sheet == 't' && c.sheet[2] == 'I') {
      EXPECT_EQ(Shown("ExtSensorDirCbo"), c.direction);
      EXPECT_EQ(Shown("MinEdgeSepTimeEdit"), c.edgeTime);
      // All three pictures are checked in each row, so one left over from the row before is
      // noticed too. The null check comes before the comparison because a string cannot be
      // compared with a null pointer.
      for (const char* picture : {"ABEncImg", "SineCosineImg", "ABZEncImg"})
        EXPECT_EQ(Shown(picture), c.picture && std::string(picture) == c.picture) << picture;
    }
  }
  Choose({{"ExtSensor_Type", 1}, {"PosRec_Mode", 2}});
  KeepScreenshot(Dialog.get(), "MotorWizard_ExternalSensor");
}

TEST_F(FeedbackPagesTest, ModesTheReducedListLacksFallBackToNone) {
  OpenWindow(FeedbackDefinition(SensorPages));
  auto* light = Find<QComboBox>("AbsSensorModelightCbo");
  // The four entries are the modes 0, 1, 2 and 8, so index 3 of the reduced list means mode 8,
  // which stands at index 8 in the full list.
  EXPECT_EQ(light->count(), 4);
  EXPECT_EQ(light->itemText(3), "PosRec_Mode 8");
  EXPECT_FALSE(Shown("AbsSensorModeCbo"));
  for (int index = 0; index < 10; ++index) {
    SCOPED_TRACE(index);
    Choose({{"ExtSensor_Type", 0}, {"PosRec_Mode", Modes[index]}});
    // Index 3 is mode 4, which the reduced list lacks: the rule value becomes 0 and both lists go
    // to their first entry. Index 8 is mode 8, which is kept, with the reduced list at 3 and the
    // full one at 8.
    const bool offered = index < 3 || index == 8;
    EXPECT_EQ(Rule("PosRec_Mode"), offered ? Modes[index] : 0);
    EXPECT_EQ(light->currentIndex(), offered ? (index == 8 ? 3 : index) : 0);
    EXPECT_EQ(Find<QComboBox>("AbsSensorModeCbo")->currentIndex(), offered ? index : 0);
  }
  // The reduced list's choice is the full list's.
  Manager->FInitializing = false;
  // Setting the index from code does not emit activated, which Qt sends for a user's choice only.
  // The signal is emitted by hand to run the handler.
  light->setCurrentIndex(2);
  emit light->activated(2);
  EXPECT_EQ(Rule("PosRec_Mode"), 2);
  EXPECT_EQ(Sheet("AbsPosMode_PageControl"), "tsInSensPeriod");
  EXPECT_TRUE(Shown("AnSourceSel_ComboBox"));
  EXPECT_TRUE(Shown("ZeroVPositionEdit"));
  EXPECT_EQ(Find<QLabel>("PositionRecoveryInfoText")->text(),
            "The drive recovers its position from the analog input and within one sensor period.");
  // The file starts with analog source 1, under which the zero volt position was shown a moment
  // ago. Source 0 takes it away while the mode stays at 2.
  Choose({{"PosRec_AnalogSourceSelection", 0}});
  EXPECT_FALSE(Shown("ZeroVPositionEdit"));
  light->setCurrentIndex(3);
  emit light->activated(3);
  EXPECT_EQ(Rule("PosRec_Mode"), 8);
  EXPECT_EQ(Sheet("AbsPosMode_PageControl"), "tsAbsSensor");
  EXPECT_TRUE(Shown("EnDatCountDirCbo"));
  EXPECT_FALSE(Shown("AbsSensorCountDirCbo"));
}

// A file without power-up modes to offer: the reduced list that stands in for them is
// left out with its caption.
TEST_F(FeedbackPagesTest, NoPowerUpModesNoReducedList) {
  // The empty list leaves PosRec_Mode in the file but without items, which differs from a file
  // that does not name the parameter.
  OpenWindow(FeedbackDefinition(SensorPages, false, {}));
  Choose({{"ExtSensor_Type", 0}});
  // The panel itself must stay. Otherwise the two checks below would hold merely because their
  // parent is hidden.
  EXPECT_TRUE(Shown("PowerUpPosRecPnl"));
  EXPECT_FALSE(Shown("AbsSensorModelightCbo"));
  EXPECT_FALSE(Shown("AbsSensorModeLabel"));
}

// The reduced list's choice updates the page once more by itself: a count direction the
// drive lacks stays left out.
TEST_F(FeedbackPagesTest, TheReducedListsUpdateLeavesOutAChoiceWithoutItems) {
  std::string lacking = FeedbackDefinition(SensorPages);
  // The count 14 is the length of the searched text including its last blank, which keeps a longer
  // id that begins with 512 from matching. If the text is not found, replace throws and the test
  // ends there.
  lacking.replace(lacking.find("/TreeUPID 512 "), 14, "/TreeUPID 65512 ");
  OpenWindow(lacking);
  Manager->FInitializing = false;
  auto* light = Find<QComboBox>("AbsSensorModelightCbo");
  // Index 3 is mode 8, which shows EnDatCountDirCbo when the drive has the parameter. The changed
  // id is the only difference from that case.
  light->setCurrentIndex(3);
  emit light->activated(3);
  EXPECT_EQ(Sheet("AbsPosMode_PageControl"), "tsAbsSensor");
  EXPECT_FALSE(Shown("EnDatCountDirCbo"));
  EXPECT_FALSE(Shown("EnDatCountDirCboLabel"));
}

// An edit the file offers no value for is left out with its caption and unit, and is
// back in the same window with a file that offers one.
TEST_F(FeedbackPagesTest, AnEditWithoutAValueIsLeftOutUntilAFileOffersOne) {
  const std::string lacking = FeedbackDefinition(SensorPages);
  std::string offering = lacking;
  // The position found is that of the closing bracket, so the new entry becomes the last one
  // inside the parameter array.
  offering.insert(offering.find("]/WizardPages"), Number("PosRec_PositionTolerance", 65510, 2));
  OpenWindow(lacking);
  Choose({{"ExtSensor_Type", 0}});
  // Without this the checks that follow would pass on a hidden panel, whatever happened to the
  // edit.
  ASSERT_TRUE(Shown("PowerUpPosRecPnl"));
  for (const char* name : {"PosRecPosTollEdit", "PosRecPosTollEditLabel", "PosRecPosTollUnit"})
    EXPECT_FALSE(Shown(name)) << name;
  // The same file name is written again and the engine is initialised on the device it already
  // has. The dialog is not rebuilt, so controls hidden by the first file have to come back by
  // themselves.
  WriteDefinition("Motors_7\\motor.adf", offering, 33, 0, 5);
  ASSERT_TRUE(Init(Manager->Device()));
  Choose({{"ExtSensor_Type", 0}});
  for (const char* name : {"PosRecPosTollEdit", "PosRecPosTollEditLabel", "PosRecPosTollUnit"})
    EXPECT_TRUE(Shown(name)) << name;
  EXPECT_EQ(Find<QLineEdit>("PosRecPosTollEdit")->text(), "2");
}

TEST_F(FeedbackPagesTest, AbsoluteSensorLayouts) {
  OpenWindow(FeedbackDefinition(SensorPages));
  const struct {
    // Type code 0 takes the resolution away, decoding belongs to type 9 with code 2, and the CRC
    // list to type 10 with code 2. Types 11 and 13 show the EnDat direction in place of the type
    // code and the other count direction.
    int type, typeCode;
    bool resolution, countDirection, decoding, endat, crcCombo;
  } cases[] = {
      {9, 2, true, true, true, false, false},    {9, 0, false, true, false, false, false},
      {12, 2, true, true, false, false, false},  {10, 2, true, true, false, false, true},
      {10, 0, false, true, false, false, false}, {11, 2, false, false, false, true, false},
      {13, 2, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.typeCode);
    Choose({{"ExtSensor_Type", c.type}, {"PosRec_SSITypeCode", c.typeCode}});
    EXPECT_EQ(Sheet("ExtPosSensorPagCtrl"), "tsAbsolute");
    EXPECT_EQ(Shown("AbsSensorSSIResEdt"), c.resolution);
    EXPECT_EQ(Shown("AbsSensorCountDirCbo"), c.countDirection);
    EXPECT_EQ(Shown("AbsSensorTypeCodeCbo"), !c.endat);
    EXPECT_EQ(Shown("AbsSensorPosDecCbo"), c.decoding);
    EXPECT_EQ(Shown("EnDatCountDirCbo"), c.endat);
    EXPECT_EQ(Shown("CRCPolynomComBox"), c.crcCombo);
    // The CRC bits are a choice in this file, so their edit stays hidden even for type 10. The
    // test with numeric CRC bits covers the opposite case.
    EXPECT_FALSE(Shown("CRCBitsEdt"));
    EXPECT_FALSE(Shown("AbsSensorReadBitEdt"));
  }
  Choose({{"ExtSensor_Type", 10}, {"PosRec_SSITypeCode", 2}});
  const QWidget* anchor = Find("CRCAnchor");
  // Both positions are derived from the anchor and rounded up. With the anchor at 101 the list
  // would stand at 107 (106.05) and the caption at 78 (77.5175), to the left of the anchor.
  EXPECT_EQ(Find("CRCPolynomComBox")->x(), static_cast<int>(std::ceil(anchor->x() * 1.05)));
  EXPECT_EQ(Find("CRCPolynomLbl")->x(), static_cast<int>(std::ceil(anchor->x() * 0.7675)));
  EXPECT_TRUE(Shown("CRCPolynomLbl"));
  KeepScreenshot(Dialog.get(), "MotorWizard_AbsoluteSensor");
}

TEST_F(FeedbackPagesTest, NumericCRCBitsShowTheirEdit) {
  OpenWindow(FeedbackDefinition(SensorPages, true));
  // These are the type and code that show the CRC list in the layouts above, so only the form of
  // the parameter makes the difference here.
  Choose({{"ExtSensor_Type", 10}, {"PosRec_SSITypeCode", 2}});
  EXPECT_TRUE(Shown("CRCBitsEdt"));
  EXPECT_FALSE(Shown("CRCPolynomComBox"));
  EXPECT_FALSE(Shown("CRCPolynomEdt"));
  EXPECT_FALSE(Shown("CRCPolynomLbl"));
}

TEST_F(FeedbackPagesTest, RotaryTypeBShowsItsPowerUpChoiceOnlyWhenThereIsOne) {
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single);
    // Mode 3 is offered in both rounds, once alone and once between 0 and 5. Its index is
    // therefore 0 in the first case and 1 in the second.
    OpenWindow(FeedbackDefinition("[D /PageID 12 /PageInfo [A]] [D /PageID 3 /PageInfo [A]]", false,
                    single ? std::initializer_list<int>{3} : std::initializer_list<int>{0, 3, 5}));
    ASSERT_EQ(Current(), Dialog->Sheet("tsRotMotTypeBPosFeedBack"));
    Choose({{"PosRec_Mode", 3}, {"ExtSensor_Type", 7}});
    EXPECT_EQ(Shown("RotPowerUpPosResCbo"), !single);
    EXPECT_EQ(Shown("LinRotHomePosEdt"), !single);
    EXPECT_EQ(Find<QComboBox>("RotPowerUpPosResCbo")->currentIndex(), single ? 0 : 1);
    EXPECT_FALSE(Shown("FBOnX12CountDirCbo"));
    EXPECT_TRUE(Shown("FBOnX12MinEdgeSepTimeEdit"));
    if (!single) KeepScreenshot(Dialog.get(), "MotorWizard_RotaryTypeBFeedback");
    // Each round opens its own window on its own simulator. The dialog is released before the
    // simulator that its engine talks to.
    Dialog.reset();
    Sim.reset();
  }
}

TEST_F(FeedbackPagesTest, GenericFeedbackNumbersAboveZero) {
  OpenWindow(FeedbackDefinition("[D /PageID 22 /PageInfo [A]] [D /PageID 3 /PageInfo [A]]"));
  Choose({{"ExtSensor_Type", 1}});
  EXPECT_TRUE(Shown("GM_ABZ_X13_Pnl"));
  EXPECT_TRUE(Shown("GM_PosFeedX3_RevEdt"));
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_GenericFeedback");
  // The zero is written straight into the rule value, past the edit. Nothing reacts until the
  // Choose below, after which the parameter carries its error flag and Next is blocked.
  dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName("ExtSensor_CountsPerRev")).FRuleValue = 0;
  Choose({{"ExtSensor_Type", 2}, {"MotSen_Type", 0}});
  EXPECT_TRUE(Manager->GetWizParWithName("ExtSensor_CountsPerRev")->FErrorFlag);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  EXPECT_FALSE(Shown("GM_ABZ_X13_Pnl"));
  EXPECT_FALSE(Shown("GM_PosFeedX3_RevEdt"));
}

}  // namespace

namespace {

TEST_F(FeedbackPagesTest, RotaryResolutionsInTicksOrUnits) {
  OpenWindow(FeedbackDefinition("[D /PageID 11 /PageInfo [A]] [D /PageID 27 /PageInfo [A]]"));
  for (const bool ticks : {false, true}) {
    SCOPED_TRACE(ticks);
    // The unit system alone decides between the tick captions and the unit label, which exclude
    // each other on both pages.
    Dialog->LocalUnitSystem = ticks ? usRotDegree : usSI;
    // The round before ended on index 1, so the index is set back before the update.
    Manager->FPageIndex = 0;
    Dialog->UpdateAll();
    ASSERT_EQ(Current(), Dialog->Sheet("tsRotMotTypeAPosFeedBack"));
    // The text is the wizard value ExtSensor_Resolution2 and stays the same in both unit systems.
    // Only the captions around it change.
    EXPECT_EQ(Find<QLineEdit>("SensorResolution2Edt")->text(), "0.03");
    EXPECT_EQ(Shown("Inc_Tick_Lbl"), ticks);
    EXPECT_EQ(Shown("Revo_Tick_Lbl"), ticks);
    EXPECT_EQ(Shown("SensorResolution2EdtUnit"), !ticks);
    EXPECT_EQ(Find<QLabel>("SensorCountsPerRevEdtLabel")->text(), "Counts per revolution:");
    if (ticks) KeepScreenshot(Dialog.get(), "MotorWizard_RotaryTypeAFeedback");
    Manager->FPageIndex = 1;
    Dialog->UpdateAll();
    ASSERT_EQ(Current(), Dialog->Sheet("tsRotMotTypeCPosFeedBack"));
    EXPECT_EQ(Shown("Inc_Tick_Lbl_c"), ticks);
    EXPECT_EQ(Shown("SSISensorResolution2EdtUnit"), !ticks);
    EXPECT_EQ(Find<QLineEdit>("SSISensorResolutionEdt")->text(), "0.0001");
    if (ticks) KeepScreenshot(Dialog.get(), "MotorWizard_RotaryTypeCFeedback");
  }
}

}  // namespace
