// The homing pages offscreen on a run of the engine against drivesim: the home mode's
// procedure sheet by direction and family, position correction by mode, the drive's input
// names by its motion-control tree, the pictures and drawing ids, the limits brought into
// range, the gripper's limits and the rotary limits by their error masks.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"

using namespace vt;

namespace {

std::string HomeModes() {
  // Mode 0 has its own caption and the loop adds 1 to 17, so 18 modes are listed. Tests use values
  // outside that range, such as -1, 18 and 42, as modes the file does not know. The description of
  // a mode is the text its info label shows.
  std::string items = "[D /Value 0 /Caption 'No Drive Homing' /Description 'The drive does not search.' /OnSelect [A]]";
  for (int v = 1; v < 18; ++v)
    items += " [D /Value " + std::to_string(v) + " /Caption 'Mode " + std::to_string(v) +
             "' /Description 'Procedure " + std::to_string(v) + "' /OnSelect [A]]";
  return items;
}

// The choices sit on integer parameters of the sample firmware: a choice the drive lacks
// offers no items.
std::string Definition(const std::string& MoreValues, const std::string& Pages) {
  // MoreValues is placed inside the value array, so it must consist of whole entries. Where a
  // parameter has both default keys they carry the same number, so the start value does not depend
  // on which of the two is taken. The tests count on these starts: home mode 3, count direction 1,
  // gripper scale 2, and position limits of -0.01 and 0.05 within -0.02 to 0.1.
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 0]"
         " [D /Name 'DistanceA' /Type 'DOUBLE' /Value 10.0] [D /Name 'DistanceB' /Type 'DOUBLE' /Value 20.0]"
         " [D /Name 'Complete_Stator_Length' /Type 'DOUBLE' /Value 100.0]"
         " [D /Name 'Slider_Length' /Type 'DOUBLE' /Value 120.0]" +
         MoreValues +
         "]"
         "/MCParameters [A"
         " [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]"
         " [D /Name 'Home_Mode' /TreeUPID 4132 /Type 'ENUM' /DefValue 3 /DefValueIfNotInTree 3 /ENumDef [A " +
         HomeModes() +
         "]]"
         " [D /Name 'Correction_Type' /TreeUPID 1417 /Type 'ENUM' /DefValue 0 /DefValueIfNotInTree 0 /Caption "
         "'Position correction'"
         "    /ENumDef [A [D /Value 0 /Caption 'None' /OnSelect [A]] [D /Value 1 /Caption 'Index' /OnSelect [A]]]]"
         " [D /Name 'HomeConf_MaxSpeed' /TreeUPID 65303 /Type 'DOUBLE' /DefValue 0.1 /DefValueIfNotInTree 0.1 "
         "/MinValue 0.0 /MaxValue 1.0]"
         " [D /Name 'HomeConf_SliderHomePosition' /TreeUPID 65304 /Type 'DOUBLE' /DefValue 0.0 /DefValueIfNotInTree "
         "0.0 /MinValue 0.0"
         "    /MaxValue 0.05]"
         " [D /Name 'HomeConf_HomePosition' /TreeUPID 65305 /Type 'DOUBLE' /DefValue 0.005 /DefValueIfNotInTree 0.005 "
         "/MinValue -1.0 /MaxValue 1.0]"
         " [D /Name 'InitialPosConf_Position' /TreeUPID 65306 /Type 'DOUBLE' /DefValue 0.0 /DefValueIfNotInTree 0.0 "
         "/MinValue -1.0"
         "    /MaxValue 1.0]"
         " [D /Name 'Minimal_Position' /TreeUPID 65307 /Type 'DOUBLE' /DefValue -0.01 /DefValueIfNotInTree -0.01 "
         "/MinValue -0.02 /MaxValue 0.1]"
         " [D /Name 'Maximal_Position' /TreeUPID 65308 /Type 'DOUBLE' /DefValue 0.05 /DefValueIfNotInTree 0.05 "
         "/MinValue -0.02 /MaxValue 0.1]"
         " [D /Name 'ErrMask_MinimalPosition' /TreeUPID 65309 /Type 'BOOLEAN' /DefValue #0 /DefValueIfNotInTree #0 "
         "/Caption 'Minimal check']"
         " [D /Name 'ErrMask_MaximalPosition' /TreeUPID 65310 /Type 'BOOLEAN' /DefValue #1 /DefValueIfNotInTree #1 "
         "/Caption 'Maximal check']"
         " [D /Name 'Move_Part' /TreeUPID 1457 /Type 'ENUM' /DefValue 0 /DefValueIfNotInTree 0"
         "    /ENumDef [A [D /Value 0 /Caption 'Slider' /OnSelect [A]] [D /Value 1 /Caption 'Stator' /OnSelect [A]]]]"
         " [D /Name 'MotSen_Count_Direction' /TreeUPID 4116 /Type 'ENUM' /DefValue 1 /DefValueIfNotInTree 1"
         "    /ENumDef [A [D /Value 0 /Caption 'Down' /OnSelect [A]] [D /Value 1 /Caption 'Up' /OnSelect [A]]]]"
         " [D /Name 'BearingLength' /TreeUPID 65313 /Type 'DOUBLE' /DefValue 0.0 /DefValueIfNotInTree 0.0 /MinValue "
         "0.0 /MaxValue 1.0]"
         " [D /Name 'GripperPosScale' /TreeUPID 65314 /Type 'DOUBLE' /DefValue 2.0 /DefValueIfNotInTree 2.0 /MinValue "
         "0.0 /MaxValue 10.0]"
         "]"
         "/WizardPages [A " +
         Pages + "]";
}

// The tests address these pages by their place: index 0 is the home mode, 1 the home position with
// its distances, and 2 the position limits.
const std::string LinearPages =
    "[D /PageID 6 /PageInfo [A]] [D /PageID 7 /PageInfo [A]] [D /PageID 8 /PageInfo [A]]";

// Unlike the page lookups of the feedback tests, Find searches the whole dialog here, so texts on
// pages that are not current can be read. The setters change values only; the page reflects them
// after Show.
class HomingPagesTest : public WizardWindowFixture {
 protected:
  // The window on the drive's file; Tree: the drive's motion-control tree id (1377).
  void Open(const std::string& MoreValues = "", const std::string& Pages = LinearPages, int Tree = 0) {
    // The tree id is passed on the simulator's command line, so it is fixed for the life of a
    // simulator. Another id needs a new window and a new simulator.
    OpenWindow(Definition(MoreValues, Pages), {"--parameter=1377,2,4," + std::to_string(Tree)});
  }
  // Page Index of the file's list shown anew.
  void Show(int Index) {
    // The page is reached by its index, without Next and the conditions that can block it. The
    // update may drop a page that has nothing to set, and the index then belongs to the page after
    // it.
    Manager->FPageIndex = Index;
    Dialog->UpdateAll();
  }
  void Choose(const char* Name, std::int64_t Value) {
    auto& par = dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName(Name));
    // Rule and tree value are set together so that the two do not disagree at the next update. No
    // range check happens here, which lets tests store modes that the file does not list.
    par.FRuleValue = par.FTreeValue = Value;
  }
  TWizParDouble& Number(const char* Name) { return dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName(Name)); }
  void SetValue(const char* Name, int Value) {
    // Only values the file declares as INTEGER can be set this way; a DOUBLE such as DistanceA
    // would make the cast throw.
    dynamic_cast<TWizValInteger&>(*Manager->GetWizValWithName(Name)).FValue = Value;
  }
  template <class T = QWidget>
  T* Find(const char* Name) const {
    T* control = Dialog->findChild<T*>(Name);
    EXPECT_TRUE(control) << Name;
    return control;
  }
  bool Shown(const char* Name) const {
    QWidget* control = Find(Name);
    return control && control->isVisibleTo(Dialog->PageControl->currentWidget());
  }
  QString TextOf(const char* Name) const { return Find<QLabel>(Name)->text(); }
  int ModeSheet() const { return Find<QStackedWidget>("HomeModePageControl")->currentIndex(); }
  // The number is read from a dynamic property of the label, since the picture itself cannot be
  // compared easily. A property that was never set reads as 0.
  int PictureOf(const char* Name) const { return Find<QLabel>(Name)->property("PictureNumber").toInt(); }
  int DrawingOf(const char* Name) const { return Find(Name)->property("PictureId").toInt(); }
  void Type(QLineEdit* Edit, const QString& Text) {
    // Setting a text from code does not emit editingFinished. Emitting it afterwards is what runs
    // the handler, as if the user had left the edit.
    Edit->setText(Text);
    emit Edit->editingFinished();
  }

};

TEST_F(HomingPagesTest, TheHomeModeShowsItsProcedureByDirectionAndFamily) {
  // AB_Regular is not among the common values, so it is added here. SetValue needs it to exist
  // before the loop changes it.
  Open(" [D /Name 'AB_Regular' /Type 'INTEGER' /Value 1]");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Dialog->Sheet("tsHomingSettings1"));
  EXPECT_EQ(TextOf("HomingModeLabel"), "Mode:");
  EXPECT_EQ(TextOf("HomingSpeedLabel"), "Homing speed:");
  EXPECT_EQ(TextOf("HomingModeInfoTextLabel"), "Procedure 3");
  const struct {
    int mode, abRegular, count, type;
    // Mode 3 shows sheet 3 when AB and count direction are both 1, and sheet 16 when one of them
    // is 0; mode 16 with AB 0 shows sheet 3 in turn. Modes 0 and 17 keep their sheets. For type
    // 31, modes 1 and 2 go to sheets 19 and 18, and mode 1 goes to 18 with AB 0.
    int sheet;  // -1: no procedure sheet
  } cases[] = {
      {3, 1, 1, 0, 3},   {3, 1, 0, 0, 16},  {3, 0, 1, 0, 16}, {16, 0, 1, 0, 3},  {0, 1, 1, 0, 0},
      {0, 0, 1, 0, 0},   {17, 1, 1, 0, 17}, {17, 0, 1, 0, 17}, {1, 1, 1, 31, 19}, {2, 1, 1, 31, 18},
      {1, 0, 1, 31, 18}, {4, 1, 1, 31, 4},  {18, 1, 1, 0, -1}, {19, 1, 1, 0, -1}, {20, 1, 1, 0, -1},
      {-1, 1, 1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " AB " << c.abRegular << " count " << c.count
                                    << " type " << c.type);
    Choose("Home_Mode", c.mode);
    Choose("MotSen_Count_Direction", c.count);
    SetValue("AB_Regular", c.abRegular);
    SetValue("Actuator_Type", c.type);
    Show(0);
    // For a mode without a procedure the whole stack is hidden. Its index is not checked then, as
    // it says nothing about what the user sees.
    EXPECT_EQ(Shown("HomeModePageControl"), c.sheet >= 0);
    if (c.sheet >= 0) {
      EXPECT_EQ(ModeSheet(), c.sheet);
    }
  }
  // The last row left mode -1, which shows no sheet. A known mode is restored so that the picture
  // has a procedure in it.
  Choose("Home_Mode", 3);
  SetValue("Actuator_Type", 0);
  Show(0);
  KeepScreenshot(Dialog.get(), "MotorWizard_Homing1");
}

TEST_F(HomingPagesTest, PositionCorrectionFollowsTheMode) {
  Open();
  // The correction stays visible for each of these modes and is only disabled where it does not
  // apply, together with its info text.
  for (const auto& [mode, enabled] : {std::pair{9, false}, std::pair{7, true}, std::pair{0, false},
                                      std::pair{17, false}, std::pair{3, true}}) {
    SCOPED_TRACE(mode);
    Choose("Home_Mode", mode);
    Show(0);
    EXPECT_TRUE(Shown("PCTCbo"));
    EXPECT_EQ(Find("PCTCbo")->isEnabled(), enabled);
    EXPECT_EQ(Find("PCTInfoTextLabel")->isEnabled(), enabled);
  }
  EXPECT_EQ(TextOf("PCTTypeCaption"), "Position correction");
}

TEST_F(HomingPagesTest, TheDrivesMotionTreeNamesItsInputs) {
  const struct {
    int tree;
    // Tree 146 lies between 144 and 0x190 but has the same names as tree 0, so the ids cannot be
    // treated as one range. HomeMode6Label1 reads X4.8 under each of the five.
    const char *z, *input;
  } trees[] = {{0, "Z (X12)", "X4.7"}, {144, "Z(X13)", "X4.5/X4.6/X4.7/X4.8"}, {0x190, "Z(X13)", "X4.5/X4.6/X4.7/X4.8"},
               {128, "Z(X13)", "X4.5/X4.6/X4.7/X4.8"}, {146, "Z (X12)", "X4.7"}};
  for (const auto& t : trees) {
    SCOPED_TRACE(t.tree);
    Open("", LinearPages, t.tree);
    EXPECT_EQ(TextOf("HomeMode8Label1"), t.z);
    EXPECT_EQ(TextOf("HomeMode3Label1"), t.input);
    EXPECT_EQ(TextOf("HomeMode6Label1"), "X4.8");
    Dialog.reset();
    Sim.reset();
  }
}

TEST_F(HomingPagesTest, PicturesAndDrawingsByFamilyMovingPartAndDirection) {
  Open();
  // Type 17 differs by the moving part and direction: 28 with the stator moving and the regular
  // direction, 29 with both reversed. Type 1 gets its picture 10 with a bearing length above 0. An
  // unknown type gives -1, which makes the drawing ids 19999 and 29999.
  const struct {
    int type;
    bool moving, regular;
    double bearing;
    int picture;
  } cases[] = {{0, true, true, 0, 0},   {7, false, false, 0, 3}, {1, false, false, 0.01, 10}, {22, true, true, 0, 5},
               {12, false, true, 0, 27}, {17, false, true, 0, 28}, {17, true, false, 0, 29},  {30, false, true, 0, 46},
               {21, true, true, 0, 22},  {99, true, true, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " m " << c.moving << " d " << c.regular);
    SetValue("Actuator_Type", c.type);
    // Move_Part 0 is the slider and 1 the stator, so the flag moving means that the slider moves.
    Choose("Move_Part", c.moving ? 0 : 1);
    // Type 21 counts regularly downwards.
    Choose("MotSen_Count_Direction", c.regular == (c.type != 21) ? 1 : 0);
    // The length is set in each row, also to 0, because the value of the row before would
    // otherwise remain.
    Number("BearingLength").FRuleValue = c.bearing;
    Show(1);
    EXPECT_EQ(PictureOf("HomePosImgContainer"), c.picture);
    // The home position page numbers its drawings from 20000 and the limits page from 30000, each
    // with the picture number added.
    EXPECT_EQ(DrawingOf("HomePosPaintBox"), 20000 + c.picture);
    EXPECT_EQ(Dialog->FHomePosPictureindex, 20000 + c.picture);
    Show(2);
    EXPECT_EQ(PictureOf("HPRefSysImg"), c.picture);
    EXPECT_EQ(PictureOf("IPRefSysImg"), c.picture);
    EXPECT_EQ(DrawingOf("IPRefSysPaintBox"), 30000 + c.picture);
  }
  // Type 17 names its ends the other way round whatever moves; series B hides distance A.
  SetValue("Actuator_Type", 17);
  Show(1);
  EXPECT_EQ(TextOf("LeftLabel"), "B");
  EXPECT_EQ(TextOf("RightLabel"), "A");
  SetValue("Actuator_Type", 12);
  Show(1);
  EXPECT_FALSE(Shown("DistanceAEdit"));
  EXPECT_TRUE(Shown("DistanceBEdit"));
  SetValue("Actuator_Type", 12);
  Show(2);
  // For series B one label takes the place of another on the limits page, so both sides of the
  // exchange are checked.
  EXPECT_TRUE(Shown("HPLabelSeriesB"));
  EXPECT_FALSE(Shown("Label3"));
}

TEST_F(HomingPagesTest, TheFilesOwnPictureIndex) {
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 73]");
  Choose("Move_Part", 1);
  Choose("MotSen_Count_Direction", 0);
  Show(1);
  // The file's index is a base to which moving part and direction add their share: with the stator
  // moving and direction 0 this is 3, so 73 becomes 76.
  EXPECT_EQ(PictureOf("HomePosImgContainer"), 76);
  EXPECT_EQ(Dialog->FHomePosPictureindex, 20076);
  // The picture list holds fewer pictures: an empty one stands in.
  EXPECT_FALSE(Find<QLabel>("HomePosImgContainer")->pixmap().isNull());
  KeepScreenshot(Dialog.get(), "MotorWizard_Homing2");
  Show(2);
  EXPECT_EQ(Dialog->FHome3ImgIndex, 30076);
  EXPECT_EQ(DrawingOf("HPRefSysPaintBox"), 30076);
  // Label 2 follows its anchor: the ceiling of 1.14 times the anchor's left.
  const int anchor = Find("Label1Anchor")->x();
  // With the anchor at 101, for instance, the label would stand at 116, since 115.14 is rounded
  // up.
  EXPECT_EQ(Find("Label2")->x(), static_cast<int>(std::ceil(anchor * 1.14)));
  EXPECT_TRUE(Shown("HPLabelLeft"));
  EXPECT_FALSE(Shown("HPLabelRight"));
}

TEST_F(HomingPagesTest, LimitsOutsideTheRangeAreBroughtIn) {
  Open();
  TWizParDouble& min = Number("Minimal_Position");
  TWizParDouble& max = Number("Maximal_Position");
  // Both values lie outside the range of -0.02 to 0.1 that the file gives. They are written
  // directly, as an edit might not accept them.
  min.FRuleValue = -0.05;
  max.FRuleValue = 0.2;
  Show(2);
  EXPECT_DOUBLE_EQ(min.FRuleValue, -0.02);
  // The value before the correction is kept beside the new one, so the change remains visible
  // after the limit has been brought in.
  EXPECT_DOUBLE_EQ(min.FOldRuleValue, -0.05);
  EXPECT_DOUBLE_EQ(max.FRuleValue, 0.1);
  EXPECT_DOUBLE_EQ(max.FOldRuleValue, 0.2);
  EXPECT_TRUE(TextOf("HomingSettings3_MinMaxRangeLbl").contains(" <= Position <= "));
  EXPECT_TRUE(Shown("HomingSettings3_MinPosEdt"));
  EXPECT_FALSE(Shown("GripperIPEdt"));
  EXPECT_EQ(TextOf("Label7"), "Home Position (HP):");
  // The error mask boxes say what they check.
  EXPECT_EQ(Find<QCheckBox>("MinPosErrorEnableChk")->text(), "Minimal check");
  EXPECT_EQ(Find<QCheckBox>("MaxPosErrorEnableChk")->text(), "Maximal check");
  KeepScreenshot(Dialog.get(), "MotorWizard_Homing3");
}

TEST_F(HomingPagesTest, TheGrippersLimitsAreItsOpeningsScaled) {
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 101]");
  SetValue("Actuator_Type", 31);
  Show(1);
  EXPECT_TRUE(Shown("GripperDistanceAEdt"));
  EXPECT_FALSE(Shown("DistanceBEdit"));
  EXPECT_EQ(TextOf("SliderLengthLabel"), "A");
  Show(2);
  EXPECT_TRUE(Shown("GripperIPEdt"));
  EXPECT_TRUE(Shown("HomSettings3_MaxPos_Gripper"));
  EXPECT_TRUE(Shown("HomSettings3_MaxPos_GripperLbl"));
  EXPECT_FALSE(Shown("HomingSettings3_MinPosEdt"));
  // The initial position cannot be typed here, because for the gripper it is calculated from the
  // opening in GripperIPEdt.
  EXPECT_FALSE(Find("InitialPosEdit")->isEnabled());
  EXPECT_TRUE(TextOf("GripperWarningLbl").contains("2"));
  KeepScreenshot(Dialog.get(), "MotorWizard_Homing3Gripper");
  // s 2, a 10, h 5, regular direction: leaving the maximal edit with 8 stores (10 - 8 + 5) / 2 mm.
  Find<QLineEdit>("GripperDistanceAEdt")->setText("10");
  Find<QLineEdit>("HomePosEdit")->setText("5");
  Type(Find<QLineEdit>("HomSettings3_MaxPos_Gripper"), "8");
  // (10 - 8 + 5) / 2 is 3.5 mm, stored as 0.0035: the edits work in millimetres and the parameter
  // in metres.
  EXPECT_DOUBLE_EQ(Number("Maximal_Position").FRuleValue, 0.0035);
  // Reversed: (e - a + h) / s.
  Choose("MotSen_Count_Direction", 0);
  // Opening and home position are put in again, so the next sum starts from known numbers whatever
  // the last edit did to the page.
  Find<QLineEdit>("GripperDistanceAEdt")->setText("10");
  Find<QLineEdit>("HomePosEdit")->setText("5");
  Type(Find<QLineEdit>("HomSettings3_MinPos_Gripper"), "9");
  // With the direction reversed, (9 - 10 + 5) / 2 gives 2 mm, so 0.002 is stored.
  EXPECT_DOUBLE_EQ(Number("Minimal_Position").FRuleValue, 0.002);
  EXPECT_TRUE(Boxes.empty());
  // A scale of 0 and a text that is no number store nothing.
  Number("GripperPosScale").FRuleValue = 0;
  // A division by the scale is impossible now. The handler reports it once and leaves the limit at
  // the 0.0035 stored before.
  Type(Find<QLineEdit>("HomSettings3_MaxPos_Gripper"), "7");
  EXPECT_DOUBLE_EQ(Number("Maximal_Position").FRuleValue, 0.0035);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "The gripper's position scale is 0: the value cannot be taken.");
  Type(Find<QLineEdit>("GripperDistanceAEdt"), "1.5");
  EXPECT_EQ(Boxes.size(), 2u);
  // The scale is valid again, so the messages that follow can only come from the texts.
  Number("GripperPosScale").FRuleValue = 2;
  Type(Find<QLineEdit>("GripperDistanceAEdt"), "abc");
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[2], "abc is not a numeric value!");
  Type(Find<QLineEdit>("HomSettings3_MaxPos_Gripper"), "x1");
  EXPECT_EQ(Boxes.back(), "x1 is not a numeric value!");
  EXPECT_DOUBLE_EQ(Number("Maximal_Position").FRuleValue, 0.0035);
}

// The opening E typed: the initial position a - E + hp with the reversed count direction,
// else E - a + hp, in hundredths with a half to the even one, taken as if typed (the
// fixture's positions have no unit: a of 0.2, hp of 0.01).
TEST_F(HomingPagesTest, TheGrippersOpeningGivesItsInitialPosition) {
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 101]");
  SetValue("Actuator_Type", 31);
  Manager->FInitializing = false;
  Show(2);
  ASSERT_TRUE(Shown("GripperIPEdt"));
  // Direction, a and hp are set before the text is typed, because the handler calculates with what
  // stands there at that moment. The result is the stored parameter, not the text of the edit.
  const auto typed = [&](const char* Edit, const QString& Text, int Direction) {
    Choose("MotSen_Count_Direction", Direction);
    Find<QLineEdit>("GripperDistanceAEdt")->setText("0.2");
    Find<QLineEdit>("HomePosEdit")->setText("0.01");
    Type(Find<QLineEdit>(Edit), Text);
    return Number("InitialPosConf_Position").FRuleValue;
  };
  const struct {
    int direction;
    // Direction 0 gives 0.05 - 0.2 + 0.01 = -0.14 and direction 1 gives 0.2 - 0.05 + 0.01 = 0.16.
    // The last two rows hit a half: 0.505 goes down to 0.5 and 0.515 up to 0.52, each to the even
    // hundredth.
    const char *opening, *initial;
  } cases[] = {{0, "0.05", "-0.14"}, {1, "0.05", "0.16"}, {0, "0.695", "0.5"}, {0, "0.705", "0.52"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opening);
    const double got = typed("GripperIPEdt", c.opening, c.direction);
    // The expected number is typed into the initial position itself, so both sides pass through
    // the same conversion before they are compared. The first result is saved beforehand, as this
    // call overwrites the parameter.
    EXPECT_DOUBLE_EQ(got, typed("InitialPosEdit", c.initial, c.direction));
  }
  EXPECT_TRUE(Boxes.empty());
  const double kept = Number("InitialPosConf_Position").FRuleValue;
  typed("GripperIPEdt", "abc", 0);
  // Comparing the whole list shows that there was exactly one message, and the value below that
  // the refused text changed nothing.
  EXPECT_EQ(Boxes, std::vector<std::string>{"Value is not a number!"});
  EXPECT_DOUBLE_EQ(Number("InitialPosConf_Position").FRuleValue, kept);
}

// No blank between a number and its unit, one " <= Position <= " between the bounds.
TEST_F(HomingPagesTest, TheRangeTextJoinsEachNumberToItsUnit) {
  Open();
  Show(2);
  const QString text = Dialog->UpdateRangeValues().c_str();
  const QStringList sides = text.split(" <= Position <= ");
  // Two parts mean that the separator occurs exactly once. Its own blanks are gone after the
  // split, so a blank left in a part would stand between number and unit.
  ASSERT_EQ(sides.size(), 2) << text.toStdString();
  for (const QString& side : sides) EXPECT_FALSE(side.contains(' ')) << text.toStdString();
  EXPECT_EQ(TextOf("HomingSettings3_MinMaxRangeLbl"), "(" + text + ")");
}

TEST_F(HomingPagesTest, RotaryLimitsShowWithTheirErrorMasks) {
  Open("", "[D /PageID 13 /PageInfo [A]]");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Dialog->Sheet("tsRotMotHoming2"));
  // The file starts with the minimal check off and the maximal check on, which is why only one of
  // the two edits shows.
  EXPECT_FALSE(Shown("RotMotMinPosEdt"));
  EXPECT_TRUE(Shown("RotMotMaxPosEdt"));
  EXPECT_EQ(Find<QCheckBox>("MinPosErrorDetectionChk")->text(), "Minimal check");
  Manager->FInitializing = false;
  auto* mask = Find<QCheckBox>("MinPosErrorDetectionChk");
  // A click on a disabled box does nothing in Qt, so the box has to be enabled first.
  mask->setEnabled(true);  // the file's parameter is not in the drive's tree
  mask->click();
  EXPECT_TRUE(Shown("RotMotMinPosEdt"));
  EXPECT_TRUE(Shown("RotMotMinPosLabel"));
  KeepScreenshot(Dialog.get(), "MotorWizard_RotaryHoming");
}

TEST_F(HomingPagesTest, LinearModuleHomingNeedsAMode) {
  Open("", "[D /PageID 16 /PageInfo [A]] [D /PageID 8 /PageInfo [A]]");
  EXPECT_EQ(TextOf("Homing1InfoTextLabel"), "Choose how the linear module searches its home position.");
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  // The file lists modes up to 17 only. With 42 there is neither a procedure to show nor a choice
  // to go on with, while the default mode 3 allowed Next above.
  Choose("Home_Mode", 42);
  Show(0);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  EXPECT_FALSE(Shown("HomeModePageControl"));
}

}  // namespace

namespace {

// A file that names none of the pages' values and parameters: nothing fails, and the pages
// it gives nothing to set on are left out of the walk as they are reached, the page after
// each taking its place; the others show what they have.
TEST_F(HomingPagesTest, PagesOfAFileWithoutTheirNamesShowAndFailNothing) {
  constexpr int pages[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 20, 21, 22, 27};
  std::string list;
  for (int id : pages) list += "[D /PageID " + std::to_string(id) + " /PageInfo [A]] ";
  // The window is put together by hand because Open would bring the full set of values. The dialog
  // becomes the engine's view and the file is written before Init, which loads it and already
  // needs both.
  Sim = std::make_unique<drivesim::TDriveSim>(DriveOptions("motor"));
  Dialog = std::make_unique<TMotorWizardDialog>(*Manager);
  Manager->SetView(Dialog.get());
  WriteDefinition("Motors_7\\motor.adf",
                  "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 31]"
                  " [D /Name 'Image_Index' /Type 'INTEGER' /Value 101]]"
                  "/MCParameters [A [D /Name 'Wizard_Executed' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]]"
                  "/WizardPages [A " + list + "]",
                  33, 0, 5);
  ASSERT_TRUE(Init(Login(*Sim)));
  Dialog->show();
  // The page count is read again in each round, since showing a page can shorten the list.
  for (int i = 0; i < Manager->GetPageCount(); ++i) Show(i);
  // Walked again, each page left shows something to set and stays.
  std::string left;
  for (int i = 0; i < Manager->GetPageCount(); ++i) {
    Show(i);
    // An index that moved would mean that the first walk left a page which should have gone.
    EXPECT_EQ(Manager->FPageIndex, i);
    EXPECT_TRUE(OffersInput(Dialog->PageControl->currentWidget())) << i;
    left += std::to_string(Manager->GetPageID(i)) + " ";
  }
  // Six of the 17 pages remain. The ids are compared in order, so a page that changed its place
  // would be noticed as well.
  EXPECT_EQ(left, "7 8 9 13 14 20 ");
  EXPECT_FALSE(Find<QLineEdit>("MaxSpeedEdit")->isEnabled());
  // The first message is read only if the check fails, and then the list is not empty.
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
