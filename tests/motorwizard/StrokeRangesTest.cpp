// The stroke ranges against their formulas: the home window on raw values, the distances
// and their range texts, the initial-position checks, the linear-rotary rule on
// commissioned drives, the module's homing modes and the second home position.
#include <gtest/gtest.h>

#include "CalculatorFixture.h"

using namespace vt;

namespace {

class StrokeRanges : public CalculatorFixture {
 protected:
  // A stator and slider axis: slider 0.3 m, complete stator 0.12 m, home at 0, slider
  // home 0.15 in the window 0.1 .. 0.2, maximal stroke 0.14, zero position 0.13.
  bool LoadAxis(TDevice* Device, int Type, std::vector<std::string> MoreValues = {},
                std::vector<std::string> MoreParameters = {}) {
    std::vector<std::string> values = {Int("Actuator_Type", Type),       Val("Slider_Length", "0.3"),
                                       Val("Complete_Stator_Length", "0.12"), Val("Stator_Length", "0.12"),
                                       Val("DistanceA", "0.0"),           Val("DistanceB", "0.0"),
                                       Val("DistanceC", "0.0"),           Val("DistanceD", "0.0"),
                                       Val("HomeConf_SliderHomePositionB", "0.05")};
    values.insert(values.end(), MoreValues.begin(), MoreValues.end());
    std::vector<std::string> parameters = {
        Pos("HomeConf_HomePosition", "0.0"), Pos("HomeConf_SliderHomePosition", "0.15"),
        Pos("InitialPosConf_Position", "0.01"), Pos("Minimal_Position", "0.0"), Pos("Maximal_Position", "0.0"),
        Pos("Maximal_Stroke", "0.14"), Pos("Zero_Position", "0.13"), Choice("MotSen_Count_Direction", 1),
        Choice("Home_Mode", 1)};
    parameters.insert(parameters.end(), MoreParameters.begin(), MoreParameters.end());
    if (!Load(Device, values, parameters)) return false;
    D("HomeConf_SliderHomePosition").FMinValue = 0.1;
    D("HomeConf_SliderHomePosition").FMaxValue = 0.2;
    return true;
  }
  std::vector<bool> Flags(std::initializer_list<const char*> Names) {
    std::vector<bool> flags;
    for (const char* name : Names)
      flags.push_back(Manager->GetWizValWithName(name) ? V(name).FErrorFlag
                                                        : Manager->GetWizParWithName(name)->FErrorFlag);
    return flags;
  }
};

TEST_F(StrokeRanges, HomeWindowOnRawValuesAndTheDistances) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadAxis(device, 0));
  Run("CalculateStrokeRange");
  EXPECT_DOUBLE_EQ(X("DistanceA"), 0.15);
  EXPECT_NEAR(X("DistanceB"), 0.03, 1e-15);
  EXPECT_NEAR(X("DistanceC"), 0.16, 1e-15);
  EXPECT_NEAR(X("DistanceD"), 0.02, 1e-15);
  // d = 0.13 - 0.15: the range -0.07 .. 0.07 moved by d, and the limits moved into it.
  for (const char* name : {"Minimal_Position", "Maximal_Position"}) {
    EXPECT_NEAR(D(name).FMinValue, -0.09, 1e-15);
    EXPECT_NEAR(D(name).FMaxValue, 0.05, 1e-15);
  }
  EXPECT_NEAR(D("Minimal_Position").FTreeValue, -0.09, 1e-15);
  EXPECT_NEAR(D("Maximal_Position").FRuleValue, 0.05, 1e-15);
  EXPECT_DOUBLE_EQ(D("Maximal_Position").FOldRuleValue, 0);
  // A slider home position on a window limit is no error; one raw step (0.1 um) beyond is.
  const struct {
    double o;
    bool error;
  } cases[] = {{0.2, false}, {0.1, false}, {0.2000001, true}, {0.0999999, true}, {0.20000004, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.o);
    D("HomeConf_SliderHomePosition").FRuleValue = c.o;
    Run("CalculateStrokeRange");
    EXPECT_EQ(Flags({"HomeConf_SliderHomePosition", "DistanceA", "DistanceB", "Minimal_Position", "Maximal_Position"}),
              std::vector<bool>(5, c.error));
    EXPECT_EQ(V("DistanceA").FInfoText, c.error ? Text("Range_Error") + "100 mm .. 200 mm" : "");
    EXPECT_EQ(V("DistanceB").FInfoText, c.error ? Text("Range_Error") + "-20 mm .. 80 mm" : "");
    // The range error hides the initial position's check and marks C and D.
    if (!c.error) continue;
    EXPECT_FALSE(D("InitialPosConf_Position").FErrorFlag);
    EXPECT_EQ(Flags({"DistanceC", "DistanceD"}), std::vector<bool>(2, true));
  }
}

TEST_F(StrokeRanges, InitialPositionAgainstRangeAndHomingDirection) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadAxis(device, 0));
  const struct {
    int mode;
    double initial;
    const char* finding;  // none: no error, the text stays as it was
  } cases[] = {
      {1, 0.01, nullptr}, {1, 0.0, "InitPosErrorMechStopNeg"}, {2, 0.0, "InitPosErrorMechStopPos"},
      {3, 0.0, nullptr},  {2, -0.01, nullptr},                 {3, 0.06, "InitPosError"},
      {3, 0.05, nullptr},
  };
  std::string text;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.initial));
    E("Home_Mode").FRuleValue = c.mode;
    D("InitialPosConf_Position").FRuleValue = c.initial;
    Run("CalculateStrokeRange");
    if (c.finding) text = Text(c.finding);
    EXPECT_EQ(D("InitialPosConf_Position").FErrorFlag, c.finding != nullptr);
    EXPECT_EQ(D("InitialPosConf_Position").FInfoText, text);
    EXPECT_EQ(Flags({"DistanceC", "DistanceD"}), std::vector<bool>(2, c.finding != nullptr));
  }
  // A definition without the distances still gets its position range.
  ASSERT_TRUE(Load(device,
                   {Int("Actuator_Type", 0), Val("Slider_Length", "0.3"), Val("Complete_Stator_Length", "0.12")},
                   {Pos("HomeConf_HomePosition", "0.0"), Pos("HomeConf_SliderHomePosition", "0.15"),
                    Pos("InitialPosConf_Position", "0.01"), Pos("Minimal_Position", "0.0"),
                    Pos("Maximal_Position", "0.0"), Pos("Maximal_Stroke", "0.14"), Pos("Zero_Position", "0.13"),
                    Choice("MotSen_Count_Direction", 0), Choice("Home_Mode", 3)}));
  Run("CalculateStrokeRange");
  // Counting negative: the range mirrors, H - S/2 - d .. H + S/2 - d.
  EXPECT_NEAR(D("Minimal_Position").FRuleValue, -0.05, 1e-15);
  EXPECT_NEAR(D("Maximal_Position").FRuleValue, 0.09, 1e-15);
}

TEST_F(StrokeRanges, SecondHomePositionOnceAfterANewSlider) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadAxis(device, 0, {Int("AB_Regular", 0)}));
  Manager->FSliderChanged = true;
  Manager->FInitializing = true;
  Run("CalculateStrokeRange");
  // 0.3 - 0.12 - 0.05 into rule and tree, also while loading.
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FRuleValue, 0.13, 1e-15);
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FTreeValue, 0.13, 1e-15);
  EXPECT_FALSE(Manager->FSliderChanged);
  // While loading the position limits only get their range.
  EXPECT_EQ(D("Minimal_Position").FRuleValue, 0);
  D("HomeConf_SliderHomePosition").FRuleValue = 0.14;
  Run("CalculateStrokeRange");
  EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FRuleValue, 0.14);
}

TEST_F(StrokeRanges, LinearRotaryMovesLimitsOnADriveNeverCommissioned) {
  for (const int executed : {0, 1}) {
    SCOPED_TRACE(executed);
    drivesim::TDriveSim sim(DriveOptions("motor", {"--parameter=0x186D,2,0x0F," + std::to_string(executed)}));
    TDevice* device = Login(sim);
    ASSERT_TRUE(LoadAxis(device, 2, {}, {Pos("MovedPart_Length", "0.3"), Choice("Wizard_Executed", 1)}));
    Manager->FInitializing = true;
    const double tree = D("Maximal_Position").FTreeValue;
    Run("CalculateStrokeRange");
    // Window 0.1 .. 0.2 around o = 0.15 from H = 0.
    EXPECT_NEAR(D("Minimal_Position").FMinValue, -0.05, 1e-15);
    EXPECT_NEAR(D("Maximal_Position").FMaxValue, 0.05, 1e-15);
    EXPECT_NEAR(D("Minimal_Position").FRuleValue, executed ? 0 : -0.05, 1e-15);
    EXPECT_NEAR(D("Maximal_Position").FTreeValue, executed ? tree : 0.05, 1e-15);
    StopDevice(device);  // its link goes with it: the next drive may be given the same port
  }
}

TEST_F(StrokeRanges, ModuleHomingModes) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // The guide unit's module: its stator and slider give a maximal stroke of 0.14 and a zero
  // position of 0.13, the guide unit the slider home positions 0.02 / 0.18 and gaps.
  ASSERT_TRUE(LoadBundled(device, "VX-GU0430.adf"));
  Run("CalculateMotorProperty");
  ASSERT_NEAR(D("Maximal_Stroke").FRuleValue, 0.14, 1e-15);
  ASSERT_NEAR(D("Zero_Position").FRuleValue, 0.13, 1e-15);
  const struct {
    int mode;
    bool error;
    double slider, home, initial;
  } cases[] = {{1, false, 0.02, -0.003, 0}, {2, false, 0.18, 0.104, 0.1}, {5, true, 0.18, 0.104, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    E("Home_Mode").FRuleValue = c.mode;
    Run("CalculateStrokeRange");
    EXPECT_EQ(Flags({"HomeConf_SliderHomePosition", "HomeConf_HomePosition", "InitialPosConf_Position", "Home_Mode"}),
              std::vector<bool>(4, c.error));
    EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FTreeValue, c.slider);
    EXPECT_DOUBLE_EQ(D("HomeConf_HomePosition").FRuleValue, c.home);
    EXPECT_DOUBLE_EQ(D("InitialPosConf_Position").FRuleValue, c.initial);
    // The range from the zero position less the slider home position, on the drive's limits.
    EXPECT_NEAR(D("Minimal_Position").FMinValue, c.home - 0.07 + 0.13 - c.slider, 1e-15);
    EXPECT_NEAR(D("Maximal_Position").FRuleValue, c.home + 0.07 + 0.13 - c.slider, 1e-15);
  }
}

TEST_F(StrokeRanges, GripperRangeErrorNamesItsOpening) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // Window 0.1 .. 0.2 m, minimal length 0.05, position scale 2.
  ASSERT_TRUE(LoadBundled(device, "VX-GR0831.adf"));
  D("HomeConf_SliderHomePosition").FRuleValue = 0.1;
  Run("CalculateStrokeRange");
  EXPECT_FALSE(V("DistanceA").FErrorFlag);
  EXPECT_EQ(V("DistanceA").FInfoText, "");
  D("HomeConf_SliderHomePosition").FRuleValue = 0.25;
  Run("CalculateStrokeRange");
  EXPECT_TRUE(V("DistanceA").FErrorFlag);
  // The window's span in the user's millimetres, scaled from the minimal length as it stands.
  EXPECT_EQ(V("DistanceA").FInfoText, Text("Range_Error") + "0.05 mm .. 200.05 mm");
  // Distance B names no range for a gripper.
  EXPECT_TRUE(V("DistanceB").FErrorFlag);
  EXPECT_EQ(V("DistanceB").FInfoText, "");
}

}  // namespace
