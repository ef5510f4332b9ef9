// The motor property dispatch and the linear families against their formulas: stator
// and slider by direction, the home window's rounding, the bearing stator's motor names,
// the types that run no linear routine, and a file that lacks a name.
#include <gtest/gtest.h>

#include "CalculatorFixture.h"
#include "motorwizard/WizardCalculator.h"

using namespace vt;

namespace {

class LinearMotors : public CalculatorFixture {
 protected:
  // A stator and slider motor of type Type, lengths in metres.
  bool LoadStatorSlider(TDevice* Device, int Type, int Direction, std::vector<std::string> More = {}) {
    std::vector<std::string> values = {
        Int("Actuator_Type", Type),         Val("Slider_Length", "0.3"),         Val("Slider_ActiveLength", "0.2"),
        Val("Slider_EndPieceLength", "0.01"), Val("Slider_PolePitch", "0.02"),   Val("Stator_ActiveLength", "0.1"),
        Val("Stator_EndPieceLength", "0.005"), Val("Stator_SensorLength", "0.01"),
        Val("Motor_FactorPerPolePitch", "50.0"), Txt("Motor_PreName", "VX-"),    Val("Stator_Length", "0.12"),
        Val("Stator_Mass", "0.4"),           Val("Complete_Stator_Length", "0.0"),
        Val("Complete_Stator_EndPieceLength", "0.0"), Val("Complete_Stator_Mass", "0.0"),
        Val("RelativeEdgeForce", "0.0"),     Txt("Motor_Name", "none"),           Txt("Motor_Name_SD_Extension", "-S"),
        Txt("Motor_Name_Extension", "/E"),   Val("Slider_EndPieceWeldLength", "0.004")};
    values.insert(values.end(), More.begin(), More.end());
    return Load(Device, values,
                {Choice("Slider_Direction", Direction), Pos("Zero_Position", "0.07"), Pos("Shortened_Stroke", "0.0"),
                 Pos("Maximal_Stroke", "0.0"), Num("Force_Constant", "0.0"), Num("EdgeForce_Constant", "0.0"),
                 Pos("HomeConf_SliderHomePosition", "0.0"), Pos("BearingLength", "0.0"), Num("BearingMass", "0.0")});
  }
};

TEST_F(LinearMotors, StatorSliderByDirection) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // Overlap 0.1, strokes 0.09 and 0.14, force constant 50 * 0.1 / 0.02; a direction
  // other than 0 or 1 keeps the zero position's rule and makes it the default and tree.
  const struct {
    int direction;
    double zero;
  } cases[] = {{0, 0.3 - 0.01 - 0.005 - 0.155}, {1, 0.2 + 0.01 - 0.005 - 0.155}, {2, 0.07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    ASSERT_TRUE(LoadStatorSlider(device, 0, c.direction, {Val("MaxStroke_OffsetMin", "-0.002")}));
    Run("CalculateMotorProperty");
    EXPECT_NEAR(D("Zero_Position").FRuleValue, c.zero, 1e-15);
    EXPECT_EQ(D("Zero_Position").FDefaultValue, D("Zero_Position").FRuleValue);
    EXPECT_EQ(D("Zero_Position").FTreeValue, D("Zero_Position").FRuleValue);
    EXPECT_NEAR(D("Shortened_Stroke").FRuleValue, 0.09, 1e-15);
    EXPECT_NEAR(D("Maximal_Stroke").FTreeValue, 0.14, 1e-15);
    EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 250);
    EXPECT_DOUBLE_EQ(D("EdgeForce_Constant").FDefaultValue, 250 * (1 - 0.05 / 0.2));
    EXPECT_DOUBLE_EQ(X("RelativeEdgeForce"), 0.75);
    EXPECT_DOUBLE_EQ(X("Complete_Stator_Length"), 0.12);
    EXPECT_DOUBLE_EQ(X("Complete_Stator_EndPieceLength"), 0.005);
    EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FMinValue, RoundTo10(c.zero - 0.07 - 0.002));
    EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FMaxValue, RoundTo10(c.zero + 0.07));
    // The maximal stroke in the name carries the offsets.
    EXPECT_EQ(S("Motor_Name"), "VX-90x142-S/E");
    EXPECT_EQ(Window.Calls, std::vector<std::string>{"InitPageThermalParameters"});
  }
  // A slider shorter than the stator's active and sensor lengths: the overlap is the
  // slider's active length less the sensor.
  X("Slider_ActiveLength") = 0.105;
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 50 * 0.095 / 0.02);
  // While loading only rule, old rule and default change.
  Manager->FInitializing = true;
  const double tree = D("Force_Constant").FTreeValue;
  X("Slider_PolePitch") = 0.025;
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 50 * 0.095 / 0.025);
  EXPECT_DOUBLE_EQ(D("Force_Constant").FOldRuleValue, 50 * 0.095 / 0.02);
  EXPECT_EQ(D("Force_Constant").FTreeValue, tree);
}

TEST_F(LinearMotors, HomeWindowKeepsTenDecimals) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(
      device,
      {Int("Actuator_Type", 7), Txt("Slider_Name", "S80"), Val("Slider_Length", "0.8"), Val("Stator_Length", "0.2"),
       Val("Complete_Stator_Length", "0.0"), Txt("Motor_PreName", "VX-C-"), Txt("Motor_Name", "")},
      {Pos("Zero_Position", "0.0"), Pos("Maximal_Stroke", "0.2"), Pos("HomeConf_SliderHomePosition", "0.0")}));
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Zero_Position").FRuleValue, 0.3);
  // 0.3 - 0.1 is 0.19999999999999998 in doubles.
  EXPECT_EQ(D("HomeConf_SliderHomePosition").FMinValue, 0.2);
  EXPECT_EQ(D("HomeConf_SliderHomePosition").FMaxValue, 0.4);
  EXPECT_EQ(S("Motor_Name"), "VX-C-S80");
  EXPECT_DOUBLE_EQ(X("Complete_Stator_Length"), 0.2);
}

TEST_F(LinearMotors, BearingStatorStrokesAndNames) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // Stroke: the smaller of |0.2 - 0.01 - 0.1| and 0.3 - complete stator - 2 * 0.004.
  const struct {
    int type;
    const char* bearing;
    double stroke;
    const char* name;
  } cases[] = {
      {1, "0.01", 0.09, "VX-90x90-S-L10/E"},          // 0.3 - 0.14 - 0.008 = 0.152 > 0.09
      {1, "0.0", 0.09, "VX-90x140-S/E"},               // no bearing: as stator and slider
      {30, "0.09", 0.0, "VX-0x0-S-L90/E"},             // 0.3 - 0.3 - 0.008 < 0: no stroke
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(LoadStatorSlider(device, c.type, 0));
    D("BearingLength").FRuleValue = std::stod(c.bearing);
    D("BearingMass").FRuleValue = 0.05;
    Run("CalculateMotorProperty");
    EXPECT_NEAR(D("Shortened_Stroke").FRuleValue, c.stroke, 1e-15);
    EXPECT_EQ(S("Motor_Name"), c.name);
    const double b = std::stod(c.bearing);
    EXPECT_DOUBLE_EQ(X("Complete_Stator_Length"), 0.12 + 2 * b);
    EXPECT_DOUBLE_EQ(X("Complete_Stator_Mass"), b != 0 ? 0.5 : 0.4);
    if (b != 0 || c.type != 1) { EXPECT_NEAR(D("Zero_Position").FRuleValue, 0.004 + c.stroke / 2, 1e-15); }
  }
}

// Type 23 always has bearings, here of length 0: the stroke less 1 mm names it, no "x".
TEST_F(LinearMotors, BearingStatorOfNoBearingLength) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadBundled(device, "VX-BT2310.adf"));
  Run("CalculateMotorProperty");
  EXPECT_NEAR(D("Shortened_Stroke").FRuleValue, 0.09, 1e-15);
  EXPECT_NEAR(D("Maximal_Stroke").FRuleValue, 0.09, 1e-15);
  EXPECT_EQ(S("Motor_Name"), "VX-BT89-S");
  EXPECT_DOUBLE_EQ(X("Complete_Stator_Length"), 0.12);
  EXPECT_NEAR(D("Zero_Position").FRuleValue, 0.004 + 0.045, 1e-15);
}

TEST_F(LinearMotors, DispatchByActuatorType) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadBundled(device, "VX-SB1020.adf"));
  LogLines();
  // Type 12 computes the motor but leaves window and name.
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 250);
  EXPECT_NEAR(D("Shortened_Stroke").FRuleValue, 0.09, 1e-15);
  EXPECT_NEAR(D("Zero_Position").FRuleValue, 0.3 - 0.01 - 0.005 - 0.155, 1e-15);
  EXPECT_EQ(D("HomeConf_SliderHomePosition").FMaxValue, 1.0);  // the file's limit
  EXPECT_EQ(S("Motor_Name"), "VX-SB1020");
  // No family routine: nothing changes, and the thermal page is refilled all the same.
  for (int type : {34, -1}) {
    N("Actuator_Type") = type;
    X("Slider_PolePitch") = 0.05;
    Window.Calls.clear();
    Run("CalculateMotorProperty");
    EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 250);
    EXPECT_EQ(Window.Calls, std::vector<std::string>{"InitPageThermalParameters"});
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(LinearMotors, MissingNameEndsTheRoutine) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadStatorSlider(device, 0, 0));
  Run("CalculateMotorProperty");
  LogLines();
  // A file without the sensor length: the debug log names it, nothing is computed.
  ASSERT_TRUE(Load(device, {Int("Actuator_Type", 0), Val("Slider_Length", "0.3")}, {Pos("Zero_Position", "0.07")}));
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Zero_Position").FRuleValue, 0.07);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "***ERROR: motor wizard: CalculateMotorProperty: the definition file has no value "
                      "\"Slider_ActiveLength\"");
  EXPECT_EQ(Window.Calls, std::vector<std::string>{"InitPageThermalParameters"});
}

TEST_F(LinearMotors, SeriesAAndMovedPartStroke) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  const std::vector<std::string> values = {
      Int("Actuator_Type", 8), Val("Slider_Length", "0.4"), Val("Slider_Mass", "0.3"), Val("Stator_Length", "0.15"),
      Val("Stator_Mass", "0.6"), Val("Complete_Stator_Length", "0.0"), Val("Complete_Stator_Mass", "0.0"),
      Val("Force_Constant_Standard_Slider", "20.0"), Val("Force_Scale_Factor", "1.5"),
      Val("MinDistanceFront_SliderEnd_StatorEnd", "0.01"), Val("MinDistanceBack_SliderEnd_StatorEnd", "0.02")};
  const std::vector<std::string> parameters = {
      "[D /Name 'Slider' /TreeUPID 65500 /Type 'ENUM' /DefValue 65537 /DefValueIfNotInTree 65537]",
      Pos("MovedPart_Length", "0.5"), Num("MovedPart_Mass", "0.45"), Num("Force_Constant", "0.0"),
      Pos("Shortened_Stroke", "0.0"), Pos("Maximal_Stroke", "0.0"), Pos("HomeConf_SliderHomePosition", "0.0")};
  ASSERT_TRUE(Load(device, values, parameters));
  // The catalogue's slider.
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 30);
  EXPECT_NEAR(D("Maximal_Stroke").FRuleValue, 0.25 - 0.03, 1e-15);
  EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FMinValue, 0.01);
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FMaxValue, 0.01 + 0.22, 1e-15);
  // A slider the user describes: the moved part's length and mass.
  E("Slider").FRuleValue = 0xFFFF0003;
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(X("Slider_Length"), 0.5);
  EXPECT_DOUBLE_EQ(X("Slider_Mass"), 0.45);
  EXPECT_NEAR(D("Shortened_Stroke").FRuleValue, 0.35 - 0.03, 1e-15);
  // Moved-part stroke: the stroke is the moved part beyond the stator, from 0.
  N("Actuator_Type") = 13;
  Run("CalculateMotorProperty");
  EXPECT_NEAR(D("Maximal_Stroke").FRuleValue, 0.35, 1e-15);
  EXPECT_EQ(D("HomeConf_SliderHomePosition").FMinValue, 0);
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FMaxValue, 0.35, 1e-15);
  EXPECT_DOUBLE_EQ(X("Complete_Stator_Mass"), 0.6);
}

}  // namespace
