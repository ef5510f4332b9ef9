// The procedures of single entries: the external sensor type, a rotary sensor's feedback
// period, the distances typed into a drawing, the reversed count direction, the homing
// pages of a position-recording mode and the module's name.
#include <gtest/gtest.h>

#include <numbers>

#include "CalculatorFixture.h"

using namespace vt;

namespace {

class SensorProcedures : public CalculatorFixture {};

TEST_F(SensorProcedures, ExternalSensorTypeSetsTheDeadBandAndItsKin) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  const std::vector<std::string> parameters = {Choice("ExtSensor_Type", 2), Num("ExtSensor_Resolution", "0.001"),
                                               Choice("PosRec_Mode", 4)};
  // Without the dead band in the drive nothing changes, even for type 2.
  std::vector<std::string> loose = parameters;
  loose.push_back(Num("NoiseDeadBandSetA", "0.0003"));
  ASSERT_TRUE(Load(device, {}, loose));
  D("NoiseDeadBandSetA").FRuleValue = 0.0001;
  Run("ChangeExtSensorType");
  EXPECT_EQ(D("NoiseDeadBandSetA").FRuleValue, 0.0001);
  EXPECT_EQ(D("ExtSensor_Resolution").FRuleValue, 0.001);
  // The dead band on the drive's position window.
  std::vector<std::string> bound = parameters;
  bound.push_back(Num("NoiseDeadBandSetA", "0.0003", 4660));
  ASSERT_TRUE(Load(device, {}, bound));
  Run("ChangeExtSensorType");
  EXPECT_EQ(D("NoiseDeadBandSetA").FTreeValue, 0);
  EXPECT_EQ(D("ExtSensor_Resolution").FTreeValue, 0.00025);
  EXPECT_EQ(D("ExtSensor_Resolution").FOldRuleValue, 0.001);
  // Type 9 with the mode already 4 keeps the mode's previous rule value.
  E("ExtSensor_Type").FRuleValue = 9;
  E("PosRec_Mode").FOldRuleValue = 7;
  Run("ChangeExtSensorType");
  EXPECT_EQ(E("PosRec_Mode").FOldRuleValue, 7);
  E("PosRec_Mode").FRuleValue = 3;
  Run("ChangeExtSensorType");
  EXPECT_EQ(E("PosRec_Mode").FOldRuleValue, 3);
  EXPECT_EQ(E("PosRec_Mode").FTreeValue, 4);
  // No sensor: the dead band's default.
  E("ExtSensor_Type").FRuleValue = 0;
  Run("ChangeExtSensorType");
  EXPECT_EQ(D("NoiseDeadBandSetA").FTreeValue, 0.0003);
  // Nothing while loading.
  E("ExtSensor_Type").FRuleValue = 2;
  Manager->FInitializing = true;
  Run("ChangeExtSensorType");
  EXPECT_EQ(D("NoiseDeadBandSetA").FRuleValue, 0.0003);
}

TEST_F(SensorProcedures, FeedbackPeriodOfAPeriodsPerRevolutionMotor) {
  drivesim::TDriveSim sim(DriveOptions("motor", {"--parameter=0x186D,2,0x0F,1"}));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device, {Int("Actuator_Type", 16), Val("FBOnX3PeriodLength", "0.008")},
                   {Num("NoOfPolePairs", "2.0"), Choice("PeriodPerRevolution", 4), Num("MotSen_Resolution", "0.0001"),
                    Pos("Com_PeriodLength", "0.03"), Num("P_Gain_SetA", "100.0"), Num("D_Gain_SetA", "20.0"),
                    Num("I_Gain_SetA", "5.0")}));
  Run("SetFBOnX3PeriodLength");
  // F / P per period; the resolution a quarter of that per period.
  EXPECT_DOUBLE_EQ(X("FBOnX3PeriodLength"), 0.008 / 4);
  EXPECT_DOUBLE_EQ(D("MotSen_Resolution").FTreeValue, 0.002 / 4 / 4);
  EXPECT_DOUBLE_EQ(D("Com_PeriodLength").FRuleValue, 0.001);
  // The gains by the old resolution over the new.
  EXPECT_DOUBLE_EQ(D("P_Gain_SetA").FTreeValue, 100 * 0.0001 / 0.000125);
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"SetFUPIDs " + std::to_string(0.002), "TypeBPosFB"}));
  // The drive was commissioned: the one box of the calculators.
  EXPECT_EQ(Boxes, std::vector<std::string>{Text("MotWiz_ChangeResolution")});
  // No periods per revolution: nothing computed, the finding on the resolution.
  E("PeriodPerRevolution").FRuleValue = 0;
  Run("SetFBOnX3PeriodLength");
  EXPECT_DOUBLE_EQ(D("MotSen_Resolution").FRuleValue, 0.000125);
  EXPECT_EQ(D("MotSen_Resolution").FInfoText, "Calculation aborted (division by zero)!");
}

TEST_F(SensorProcedures, FullTurnResolutionOfTypeSix) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device, {Int("Actuator_Type", 6), Val("ExtSensor_Resolution2", "0.008")},
                   {Num("ExtSensor_CountsPerRev", "0.0"), Num("ExtSensor_Resolution", "0.001")}));
  // No counts per revolution: nothing, not even the window's refresh.
  Run("SetExtSensor_Resolution2");
  EXPECT_EQ(D("ExtSensor_Resolution").FRuleValue, 0.001);
  EXPECT_TRUE(Window.Calls.empty());
  D("ExtSensor_CountsPerRev").FRuleValue = 4000;
  Run("SetExtSensor_Resolution2");
  EXPECT_DOUBLE_EQ(D("ExtSensor_Resolution").FRuleValue, 0.000002);
  // The recalculation of the type A motor ran (and ended: this file has no motor).
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"TypeAPosFB", "InitPageThermalParameters"}));
}

TEST_F(SensorProcedures, DistancesMoveTheSliderHomePosition) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  const std::vector<std::string> values = {
      Int("Actuator_Type", 0), Val("Slider_Length", "0.3"), Val("Complete_Stator_Length", "0.12"),
      Val("DistanceA", "0.0"), Val("DistanceB", "0.05"),   Val("DistanceC", "0.0"), Val("DistanceD", "0.0")};
  ASSERT_TRUE(Load(device, values,
                   {Pos("HomeConf_HomePosition", "0.0"), Pos("HomeConf_SliderHomePosition", "0.15"),
                    Pos("InitialPosConf_Position", "0.01"), Pos("Minimal_Position", "0.0"),
                    Pos("Maximal_Position", "0.0"), Pos("Maximal_Stroke", "0.14"), Pos("Zero_Position", "0.13"),
                    Choice("MotSen_Count_Direction", 1), Choice("Home_Mode", 3), Pos("MovedPart_Length", "0.4")}));
  Run("SetDistanceB");
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FTreeValue, 0.13, 1e-15);
  EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FOldRuleValue, 0.15);
  EXPECT_NEAR(X("DistanceA"), 0.13, 1e-15);  // the stroke range ran
  X("DistanceA") = 0.11;
  Run("SetDistanceA");
  EXPECT_DOUBLE_EQ(D("HomeConf_SliderHomePosition").FRuleValue, 0.11);
  EXPECT_NEAR(X("DistanceB"), 0.07, 1e-15);
  // Linear-rotary: on the moved part's length.
  N("Actuator_Type") = 2;
  Run("SetDistanceB");
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FRuleValue, 0.4 - 0.12 - 0.07, 1e-15);
  // A rotary type only runs the (empty) stroke range.
  N("Actuator_Type") = 3;
  X("DistanceB") = 0.01;
  Run("SetDistanceB");
  EXPECT_NEAR(D("HomeConf_SliderHomePosition").FRuleValue, 0.21, 1e-15);
}

TEST_F(SensorProcedures, CountDirectionMirrorsThePhaseAngle) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device, {}, {Num("Com_PhaseAngle", "0.0", LooseUPID, "/MinValue 0.0 /MaxValue 6.0")}));
  const struct {
    double angle, maximum, mirrored;
  } cases[] = {{0, 6, 0}, {0, 7, 2 * std::numbers::pi}, {1, 6, 2 * std::numbers::pi - 1}, {-1, 7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    D("Com_PhaseAngle").FRuleValue = c.angle;
    D("Com_PhaseAngle").FMaxValue = c.maximum;
    Run("EC_ChangeMotorCountDirection");
    EXPECT_EQ(D("Com_PhaseAngle").FTreeValue, c.mirrored);
    EXPECT_EQ(D("Com_PhaseAngle").FOldRuleValue, c.angle);
  }
  Manager->FInitializing = true;
  Run("EC_ChangeMotorCountDirection");
  EXPECT_EQ(D("Com_PhaseAngle").FRuleValue, 0);
}

// The homing pages come and go with the mode where the file puts them, in either order;
// a page the file does not name is never shown.
TEST_F(SensorProcedures, HomingPagesOfThePositionRecordingMode) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  const auto ids = [&] {
    std::vector<int> shown;
    for (int i = 0; i < Manager->GetPageCount(); ++i) {
      shown.push_back(Manager->GetPageID(i));
      EXPECT_EQ(Manager->GetWizardPage(i)->FPagePos, i);
    }
    return shown;
  };
  const struct {
    std::vector<int> file;  // the pages in the file's order
    std::vector<int> hidden;  // shown in modes 1, 3 and 5
  } layouts[] = {{{0, 6, 18, 13, 4}, {0, 18, 4}}, {{0, 13, 18, 6, 4}, {0, 18, 4}}, {{6, 0, 4}, {0, 4}}};
  for (const auto& layout : layouts) {
    std::string pages = "/WizardPages [A";
    for (int id : layout.file) pages += " [D /PageID " + std::to_string(id) + " /PageInfo [A]]";
    ASSERT_TRUE(Load(device, {}, {Choice("PosRec_Mode", 2)}, ".adf", pages + "]"));
    const struct {
      int mode;
      bool shown;
      bool refreshed;
    } cases[] = {{2, true, false}, {1, false, true}, {3, false, false}, {2, true, true}, {5, false, true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(pages + " mode " + std::to_string(c.mode));
      Window.Calls.clear();
      E("PosRec_Mode").FRuleValue = c.mode;
      Run("LR_UpdatePageVisibility");
      EXPECT_EQ(ids(), c.shown ? layout.file : layout.hidden);
      EXPECT_EQ(Window.Calls, c.refreshed ? std::vector<std::string>{"UpdateAll"} : std::vector<std::string>{});
    }
  }
}

TEST_F(SensorProcedures, ModuleName) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  ASSERT_TRUE(Load(Login(sim),
                   {Txt("Module_Name", ""), Txt("Module_Base_Name", "VX-M20"), Txt("Module_Name_Extension", "150"),
                    Txt("Motor_Name_Extension", "-HP")},
                   {}));
  Run("Module_BuildActuatorName");
  EXPECT_EQ(S("Module_Name"), "VX-M20/150-HP");
}

}  // namespace
