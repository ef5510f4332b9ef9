// The linear motor's actuator selection page offscreen on a run of the engine against
// drivesim: the picture by family, directions and bearing, the file's own picture index,
// the count direction by firmware, what is still to be chosen, and the slider that is
// too short for the stator with its bearings.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "ImageDifference.h"
#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/forms/ActuatorDrawing.h"
#include "motorwizard/forms/ActuatorSelectionPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/PictureLists.h"
#include "runtime/settings/Translations.h"

using namespace vt;

namespace {

// Builds the definition text OpenWindow gets. MoreValues lands inside the /WizardValues array and
// Pages at the front of /WizardPages, so both must be whole bracketed entries. Page 2 is appended
// after them, so the page under test comes first and Next has somewhere to go.
std::string Definition(const std::string& MoreValues, const std::string& Pages = "[D /PageID 0 /PageInfo [A]]") {
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 0]"
         " [D /Name 'Stator_Name' /Type 'STRING' /Value 'ST'] [D /Name 'Slider_Name' /Type 'STRING' /Value 'SL']"
         " [D /Name 'Motor_Name' /Type 'STRING' /Value 'M']"
         " [D /Name 'Slider_Length' /Type 'DOUBLE' /Value 120.0]"
         " [D /Name 'Complete_Stator_Length' /Type 'DOUBLE' /Value 100.0]" +
         MoreValues +
         "]"
         "/MCParameters [A"
         " [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]"
         " [D /Name 'StatorSubType' /TreeUPID 4142 /Type 'ENUM' /DefValue 1"
         "    /ENumDef [A [D /Value 1 /Caption 'ST 1' /OnSelect [A]] [D /Value 2 /Caption 'ST 2' /OnSelect [A]]]]"
         " [D /Name 'Slider' /TreeUPID 6254 /Type 'ENUM' /DefValue 7"
         "    /ENumDef [A [D /Value 7 /Caption 'SL 7' /OnSelect [A]] [D /Value 8 /Caption 'SL 8' /OnSelect [A]]"
         "    [D /Value 4294901761 /Caption 'Own slider' /OnSelect [A]]]]"
         " [D /Name 'Slider_Direction' /TreeUPID 4143 /Type 'ENUM' /DefValue 0 /Caption 'Slider direction'"
         "    /ENumDef [A [D /Value 0 /Caption 'Regular' /OnSelect [A]] [D /Value 1 /Caption 'Reversed' /OnSelect "
         "[A]]]]"
         " [D /Name 'MotSen_Count_Direction' /TreeUPID 4116 /Type 'ENUM' /DefValue 1 /Caption 'Count direction'"
         "    /ENumDef [A [D /Value 0 /Caption 'Down' /OnSelect [A]] [D /Value 1 /Caption 'Up' /OnSelect [A]]]]"
         " [D /Name 'BearingType' /TreeUPID 4141 /Type 'ENUM' /DefValue 1"
         "    /ENumDef [A [D /Value 0 /Caption 'None' /OnSelect [A]] [D /Value 1 /Caption 'Bearing' /OnSelect [A]]]]"
         " [D /Name 'BearingLength' /TreeUPID 65205 /Type 'DOUBLE' /DefValue 0.0 /DefValueIfNotInTree 0.0 /MinValue "
         "0.0 /MaxValue 1000.0]"
         " [D /Name 'MovedPart_Length' /TreeUPID 65207 /Type 'DOUBLE' /DefValue 0.05 /DefValueIfNotInTree 0.05"
         "    /MinValue 0.01 /MaxValue 1.0]"
         " [D /Name 'MovedPart_Mass' /TreeUPID 65208 /Type 'DOUBLE' /DefValue 0.2 /DefValueIfNotInTree 0.2"
         "    /MinValue 0.001 /MaxValue 10.0]"
         " [D /Name 'Force_Constant' /TreeUPID 65206 /Type 'DOUBLE' /DefValue 1.0 /DefValueIfNotInTree 1.0 /MinValue "
         "0.0 /MaxValue 1000.0]"
         "]"
         "/WizardPages [A " +
         Pages + " [D /PageID 2 /PageInfo [A]]]";
}

// Opens the page from a complete, valid choice, so a test changes only what it is about. The
// setters write model fields directly; a following Choose brings the page in line before anything
// is read from it.
class ActuatorSelectionPageTest : public WizardWindowFixture {
 protected:
  // The window on the drive's file; Firmware: the drive's version parameters 1330/1331.
  void Open(const std::string& MoreValues = "", int Major = 7, int Minor = 0,
            const std::string& Pages = "[D /PageID 0 /PageInfo [A]]") {
    // A fatal failure in OpenWindow returns from Open here, before Choose would work on a window
    // that did not open.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(
        Definition(MoreValues, Pages),
        {"--parameter=1330,2,4," + std::to_string(Major), "--parameter=1331,2,4," + std::to_string(Minor)}));
    // The drive's values are its own: the page starts from a complete choice.
    Choose({{"StatorSubType", 1}, {"Slider", 7}, {"Slider_Direction", 0}, {"MotSen_Count_Direction", 1},
            {"BearingType", 1}});
  }
  // Looks for a parameter of type double first and otherwise takes Name as a wizard value:
  // BearingLength goes the first way, Slider_Length the second. A parameter gets both its rule and
  // its tree value, so the two cannot disagree. Name must exist as one of the two kinds; a value
  // of another type throws std::bad_cast.
  void SetNumber(const char* Name, double Value) {
    if (auto* par = dynamic_cast<TWizParDouble*>(Manager->GetWizParWithName(Name)))
      par->FRuleValue = par->FTreeValue = Value;
    else
      dynamic_cast<TWizValDouble&>(*Manager->GetWizValWithName(Name)).FValue = Value;
  }
  // Changes the actuator family in the model only; call Choose afterwards, with an empty list if
  // nothing else changes.
  void SetType(int Type) { dynamic_cast<TWizValInteger&>(*Manager->GetWizValWithName("Actuator_Type")).FValue = Type; }
  QWidget* Sheet() const { return Dialog->Sheet("tsActuatorSettings"); }
  // Asks for visibility relative to the sheet, so the answer does not depend on whether the window
  // itself is on screen. A name that is not found records a failure as well as returning false;
  // otherwise a misspelt name would let an EXPECT_FALSE pass.
  bool Shown(const char* Name) const {
    QWidget* control = Sheet()->findChild<QWidget*>(Name);
    EXPECT_TRUE(control) << Name;
    return control && control->isVisibleTo(Sheet());
  }
  // Reads the number from a dynamic property of the label, which identifies the picture without
  // comparing pixels. An unset property reads as 0, the same as picture 0.
  int PictureNumber() const { return Sheet()->findChild<QLabel*>("ActSelImg")->property("PictureNumber").toInt(); }
  int DrawingId() const { return Sheet()->findChild<QLabel*>("ActSelPaintBox")->property("PictureId").toInt(); }
  const TWizardValue& Value(const char* Name) const { return *Manager->GetWizValWithName(Name); }

};

// Checks the choice of picture without a window. For type 0, a regular slider with the usual count
// gives 0, and a reversed one with the unusual count gives 15, the number the window test below
// reaches through its parameters. Types 5 and 7 have no picture and give -1.
TEST(ActuatorPictures, ByFamilyDirectionsAndBearing) {
  const struct {
    int type;
    bool reversed, usual, bearing;
    int number;
  } cases[] = {
      {0, false, true, false, 0},   {0, true, false, false, 15},  {1, false, true, true, 2},
      {1, true, false, false, 17},  {9, true, true, false, 8},    {17, true, false, false, 13},
      {22, false, true, true, 25},  {22, false, false, false, 40}, {30, true, false, false, 48},
      {7, false, true, false, -1},  {5, false, true, false, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinearActuatorPicture(c.type, c.reversed, c.usual, c.bearing).Number, c.number)
        << c.type << " " << c.reversed << c.usual << c.bearing;
  // The file's index is a base that the directions add to: 50 becomes 53 for a reversed slider
  // with the unusual count and stays 50 for the regular, usual case.
  EXPECT_EQ(ImageIndexPicture(50, true, false), 53);
  EXPECT_EQ(ImageIndexPicture(50, false, true), 50);
}

TEST_F(ActuatorSelectionPageTest, ShowsThePictureOfTheChosenActuator) {
  Open();
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Sheet());
  EXPECT_EQ(Sheet()->findChild<QLineEdit*>("ADFFileMemo")->text(), "motor.adf");
  EXPECT_EQ(Sheet()->findChild<QPushButton*>("ChangeBtn")->text(), "Change Actuator ...");
  EXPECT_EQ(Sheet()->findChild<QLabel*>("StatorSubTypeLabel")->text(), "Stator:");
  EXPECT_EQ(Sheet()->findChild<QLabel*>("SliderDirectionLabel")->text(), "Slider direction:");
  EXPECT_EQ(Sheet()->findChild<QComboBox*>("SliderCbo")->currentText(), "SL 7");
  // Type 0, a reversed slider counting the other way.
  Choose({{"Slider_Direction", 1}, {"MotSen_Count_Direction", 0}});
  EXPECT_EQ(PictureNumber(), 15);
  EXPECT_EQ(DrawingId(), 15);
  EXPECT_EQ(Dialog->FPictureIndex, 15);
  // The picture is the actuator's drawing from the list, not a stand-in.
  const QImage drawn = DrawListPicture(PictureListFiles[0], 15, ActuatorPictureFolder());
  // Renders picture 15 separately and compares pixels, since the number alone would not show that
  // the right image reached the label. The limit leaves room for small rendering differences.
  EXPECT_LT(ImageDifference(Sheet()->findChild<QLabel*>("ActSelImg")->pixmap().toImage(), drawn), 1.5);
  EXPECT_TRUE(Shown("NotchReverseText"));
  EXPECT_FALSE(Shown("NotchRegularText"));
  EXPECT_TRUE(Shown("StrokeAxisText"));
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_ActuatorSelection");
}

TEST_F(ActuatorSelectionPageTest, TheFilesOwnPictureIndexWins) {
  // The type stays 0, so the same directions would give 15 by family; 53 can only come from
  // Image_Index.
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 50]");
  Choose({{"Slider_Direction", 1}, {"MotSen_Count_Direction", 0}});
  EXPECT_EQ(PictureNumber(), 53);
  EXPECT_EQ(DrawingId(), 53);
  // The picture list holds fewer pictures: an empty one stands in its place.
  EXPECT_FALSE(Sheet()->findChild<QLabel*>("ActSelImg")->pixmap().isNull());
}

// 6.6 itself is still excluded. 6.7 differs only in the minor number, while 7.0 has a lower minor
// than 6.6 and must still count as higher, so the major number decides first.
TEST_F(ActuatorSelectionPageTest, CountDirectionOnlyAbove6_6) {
  const struct {
    int major, minor;
    bool shown;
  } firmwares[] = {{6, 6, false}, {6, 7, true}, {7, 0, true}};
  for (const auto& [major, minor, shown] : firmwares) {
    SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
    Open("", major, minor);
    EXPECT_EQ(Dialog->IsVersionHigher6_6(), shown);
    EXPECT_EQ(Shown("MovingDirCbo"), shown);
    EXPECT_EQ(Shown("MovingDirLbl"), shown);
    // Open runs again in the same fixture on the next pass. The window goes first, while the
    // simulator it was opened against still exists.
    Dialog.reset();
    Sim.reset();
  }
}

TEST_F(ActuatorSelectionPageTest, WhatIsNotChosenIsFlaggedAndBlocksNext) {
  Open();
  // 99 is not among the items of StatorSubType, so it counts as nothing chosen. The choices build
  // on each other: without a stator, the slider and the picture are hidden too.
  Choose({{"StatorSubType", 99}});
  EXPECT_FALSE(Shown("SliderCbo"));
  EXPECT_FALSE(Shown("ActSelImg"));
  EXPECT_TRUE(Value("Stator_Name").FErrorFlag);
  EXPECT_EQ(Value("Stator_Name").FInfoText, "Please select");
  EXPECT_TRUE(Manager->GetWizParWithName("Force_Constant")->FErrorFlag);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  Choose({{"StatorSubType", 1}, {"Slider", 99}});
  EXPECT_TRUE(Shown("SliderCbo"));
  EXPECT_FALSE(Shown("SliderDirCbo"));
  EXPECT_FALSE(Value("Stator_Name").FErrorFlag);
  EXPECT_EQ(Value("Slider_Name").FInfoText, "Please select");
  // -1 is the blank drawing: with a stator but no slider there is no actuator to show yet.
  EXPECT_EQ(DrawingId(), -1);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  // Slider 8 is a valid item, so its flag clears and the direction appears; 5 is no direction, so
  // the block on Next moves on to that choice.
  Choose({{"Slider", 8}, {"Slider_Direction", 5}});
  EXPECT_TRUE(Shown("SliderDirCbo"));
  EXPECT_FALSE(Value("Slider_Name").FErrorFlag);
  EXPECT_TRUE(Manager->GetWizParWithName("Slider_Direction")->FErrorFlag);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  Choose({{"Slider_Direction", 0}});
  EXPECT_FALSE(Manager->GetWizParWithName("Slider_Direction")->FErrorFlag);
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
}

// A direction on a parameter the drive lacks offers no item: the choice is left out with
// its caption and text, and does not hold the page.
TEST_F(ActuatorSelectionPageTest, ADirectionTheDriveLacksIsLeftOut) {
  std::string lacking = Definition("", "[D /PageID 0 /PageInfo [A]]");
  // The 14 characters replaced are exactly "/TreeUPID 4143". If the definition's wording changes,
  // find returns npos and replace throws, so the test cannot run on an unchanged definition by
  // mistake.
  lacking.replace(lacking.find("/TreeUPID 4143"), 14, "/TreeUPID 65127");
  OpenWindow(lacking, {"--parameter=1330,2,4,7", "--parameter=1331,2,4,0"});
  // Slider_Direction is deliberately not chosen here, which is why this test calls OpenWindow
  // itself: Open would set it.
  Choose({{"StatorSubType", 1}, {"Slider", 7}, {"MotSen_Count_Direction", 1}});
  EXPECT_TRUE(Shown("SliderCbo"));
  EXPECT_TRUE(Shown("SliderTypeLabel"));
  for (const char* name : {"SliderDirCbo", "SliderDirectionLabel", "SliderDirectionInfoTextLabel"})
    EXPECT_FALSE(Shown(name)) << name;
  // Unlike the value 5 in the test above, a direction that offers no items is not an open choice
  // and raises no flag.
  EXPECT_FALSE(Manager->GetWizParWithName("Slider_Direction")->FErrorFlag);
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
}

// The numbers show that the bearing length counts at both ends: 100 + 2 * 10 = 120, so 115 is too
// short. Counted once, the limit would be 110 and 115 would pass.
TEST_F(ActuatorSelectionPageTest, ASliderShorterThanStatorAndBearingsBlocksNext) {
  Open();
  SetType(1);
  SetNumber("BearingLength", 10);
  SetNumber("Slider_Length", 115);
  Choose({{"BearingType", 1}});
  EXPECT_EQ(PictureNumber(), 2);  // with a bearing
  EXPECT_TRUE(Shown("BearingStatorBearingTypeCbo"));
  EXPECT_TRUE(Shown("BearingStatorBearingLengthEdit"));
  EXPECT_EQ(Value("Slider_Name").FInfoText, "Slider too short for the stator with its bearings");
  EXPECT_TRUE(Value("Motor_Name").FErrorFlag);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_ActuatorSelectionBearing");
  // Exactly the needed length is enough; only a shorter slider blocks.
  SetNumber("Slider_Length", 120);
  Choose({});
  EXPECT_FALSE(Value("Slider_Name").FErrorFlag);
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  // No bearing: the other picture, and the bearing sizes go.
  SetNumber("BearingLength", 0);
  // With the bearing gone, type 1 changes from picture 2 to 3. The type box stays, so that a
  // bearing can be chosen again.
  Choose({{"BearingType", 0}});
  EXPECT_EQ(PictureNumber(), 3);
  EXPECT_TRUE(Shown("BearingStatorBearingTypeCbo"));
  EXPECT_FALSE(Shown("BearingStatorBearingLengthEdit"));
  // Other families have no bearing.
  SetType(0);
  Choose({});
  EXPECT_FALSE(Shown("BearingStatorBearingTypeCbo"));
  EXPECT_TRUE(Sheet()->findChild<QLabel*>("BearingInfoText")->text().isEmpty());
}

TEST_F(ActuatorSelectionPageTest, SeriesATakesTheUsersOwnSlider) {
  Open("", 7, 0, "[D /PageID 18 /PageInfo [A]]");
  QWidget* sheet = Dialog->Sheet("tsSeriesAActuatorSettings");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), sheet);
  // This page is a different sheet, and the fixture's Shown looks only in tsActuatorSettings.
  const auto shown = [sheet](const char* Name) { return sheet->findChild<QWidget*>(Name)->isVisibleTo(sheet); };
  EXPECT_EQ(sheet->findChild<QLabel*>("SeriesAStatorSubTypeLabel")->text(), "Stator:");
  EXPECT_EQ(sheet->findChild<QLineEdit*>("SeriesAADFFileMemo")->text(), "motor.adf");
  EXPECT_EQ(sheet->findChild<QLabel*>("Image2PaintBox")->property("PictureId").toInt(), 99999);
  EXPECT_FALSE(shown("SeriesASliderLengthEdit"));
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  // The user's own slider: all of bits 16 to 31 set; its length is entered, and one more
  // than a tenth of a millimetre below its minimum blocks Next.
  auto* slider = dynamic_cast<TWizParEnum*>(Manager->GetWizParWithName("Slider"));
  ASSERT_TRUE(slider);
  // Held in 64 bits because 0xFFFF0001 does not fit a signed 32-bit integer and would turn
  // negative there.
  const std::int64_t own = 0xFFFF0001;
  const struct {
    double length;
    bool next;
  } lengths[] = {{0.01, true}, {0.00995, true}, {0.0098, false}};
  // With the minimum at 0.01 and a tolerance of 0.0001, the limit is 0.0099: 0.00995 lies above it
  // and passes, 0.0098 lies below and blocks.
  for (const auto& c : lengths) {
    SCOPED_TRACE(c.length);
    // Set before Choose, so that the page judges the new length when the slider is chosen.
    SetNumber("MovedPart_Length", c.length);
    Choose({{"Slider", own}});
    EXPECT_TRUE(shown("SeriesASliderLengthEdit"));
    EXPECT_TRUE(shown("SeriesASliderMassEdit"));
    EXPECT_EQ(sheet->findChild<QLabel*>("SeriesASliderLengthLabel")->text(), "Slider length:");
    EXPECT_EQ(Dialog->BtNext->isEnabled(), c.next);
  }
  KeepScreenshot(Dialog.get(), "MotorWizard_SeriesAOwnSlider");
}

}  // namespace
