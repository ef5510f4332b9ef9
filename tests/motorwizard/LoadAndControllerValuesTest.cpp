// Cable, feed-forward and controller values against their formulas: the cables by phase
// count and type, the moved masses and the current checks against the drive's maximum
// current (4100), the current limits, and the torque sensor by protocol version.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CalculatorFixture.h"
#include "comm/client/TalkService.h"

using namespace vt;

namespace {

// The sample drive's current controller gives at most 5 A (4100).
using LoadAndControllerValues = CalculatorFixture;

// The sum is phase factor * (length 1 * resistivity 1 + length 2 * resistivity 2) and replaces the
// external resistance, which starts at 9.0 so that even the expected 0 of the first case proves a
// write.
TEST_F(LoadAndControllerValues, CableResistanceByPhasesAndTypes) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device,
                   {Val("Cable1_Resistivity", "0.02"), Val("Cable2_Resistivity", "0.03"),
                    Val("Cable1_Resistivity_Gen", "0.05"), Val("Cable2_Resistivity_Gen", "0.07"),
                    Val("Total_Resistance", "0.0")},
                   {Choice("Cable1_Type", 0), Choice("Cable2_Type", 0), Num("Cable1_Length", "2.0"),
                    Num("Cable2_Length", "3.0"), Choice("Com_NumberOfPhases", 3), Num("Ext_Cable_Resistance", "9.0"),
                    Num("Coil_Resistance", "1.5")}));
  // Type 0 adds no cable, type 1 takes the _Gen resistivity, and the other types tried (2, 4, 7)
  // take the plain one. One or two phases double the sum, three do not: phases 1 with both types 1
  // gives 2 * (2 * 0.05 + 3 * 0.07) = 0.62, and 2.12 in total with the coil's 1.5.
  const struct {
    int phases, type1, type2;
    double sum;
  } cases[] = {{3, 0, 0, 0},           {3, 1, 0, 2 * 0.05},          {3, 2, 7, 2 * 0.02 + 3 * 0.03},
               {1, 1, 1, 2 * (2 * 0.05 + 3 * 0.07)}, {2, 0, 4, 2 * 3 * 0.03}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.phases) + " " + std::to_string(c.type1) + " " + std::to_string(c.type2));
    // The file is loaded once and each pass changes the rule values alone, so a result that added
    // to the former one instead of replacing it would fail from the third case on.
    E("Com_NumberOfPhases").FRuleValue = c.phases;
    E("Cable1_Type").FRuleValue = c.type1;
    E("Cable2_Type").FRuleValue = c.type2;
    Run("CalculateCableResistance");
    EXPECT_DOUBLE_EQ(D("Ext_Cable_Resistance").FTreeValue, c.sum);
    EXPECT_DOUBLE_EQ(D("Ext_Cable_Resistance").FDefaultValue, c.sum);
    EXPECT_DOUBLE_EQ(X("Total_Resistance"), c.sum + 1.5);
  }
}

TEST_F(LoadAndControllerValues, FeedForwardMassesAndCurrentChecks) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device,
                   {Val("Slider_Mass", "0.3"), Val("Complete_Stator_Mass", "0.6"), Val("Flange_Mass", "0.1"),
                    Val("TotalMoved_Motor_Mass", "0.0"), Val("TotalMoved_Mass", "0.0"), Val("GravitaionForce", "0.0"),
                    Val("SignedExtConstForce", "0.0"), Val("SumOfConstForces", "0.0")},
                   {Choice("Move_Part", 0), Num("Additional_Mass", "0.7"), Num("Force_Constant", "20.0"),
                    Num("Constant_Force", "10.0"), Choice("Force_Direction", 1), Num("Viscous_Friction", "2.0"),
                    Num("Dry_Friction", "1.0"), Num("Orientation", "0.0"), Num("Maximal_Current", "3.0"),
                    Num("FF_ConstForce_SetA", "0.0"), Num("FF_Friction_SetA", "0.0"), Num("FF_Damping_SetA", "0.0"),
                    Num("FF_Acceleration_SetA", "0.0"), Num("Total_Load_Mass", "0.25")}));
  // The moved motor mass by the moving part; orientation 0: no gravity.
  const struct {
    // Part 0 moves the slider, part 1 the complete stator, part 2 the stator with its flange (0.6
    // + 0.1), and part 3 adds no motor mass.
    int part;
    double motor;
  } parts[] = {{0, 0.3}, {1, 0.6}, {2, 0.7}, {3, 0}};
  for (const auto& c : parts) {
    SCOPED_TRACE(c.part);
    E("Move_Part").FRuleValue = c.part;
    Run("CalculateFFValues");
    EXPECT_DOUBLE_EQ(X("TotalMoved_Motor_Mass"), c.motor);
    // The additional mass of 0.7 counts whichever part moves, so part 3 still has a load to
    // accelerate.
    EXPECT_DOUBLE_EQ(X("TotalMoved_Mass"), c.motor + 0.7);
    EXPECT_EQ(X("GravitaionForce"), 0);
    EXPECT_DOUBLE_EQ(X("SignedExtConstForce"), 10);
    EXPECT_DOUBLE_EQ(X("SumOfConstForces"), 10);
    // The feed-forward opposes the sum of the constant forces: -10 / 20. Direction 1 makes the
    // external force count as positive in that sum.
    EXPECT_DOUBLE_EQ(D("FF_ConstForce_SetA").FTreeValue, -0.5);
    // Mass over force constant, for part 0 (0.3 + 0.7) / 20 = 0.05.
    EXPECT_DOUBLE_EQ(D("FF_Acceleration_SetA").FRuleValue, (c.motor + 0.7) / 20);
    EXPECT_FALSE(D("FF_ConstForce_SetA").FErrorFlag);
    EXPECT_EQ(D("FF_ConstForce_SetA").FInfoText, Text("Meaning_of_FF_Constant_Force"));
  }
  // Friction and damping are divided by the force constant as well, 1.0 / 20 and 2.0 / 20, and
  // depend on neither mass nor direction, so one look after the loop is enough.
  EXPECT_DOUBLE_EQ(D("FF_Friction_SetA").FRuleValue, 0.05);
  EXPECT_DOUBLE_EQ(D("FF_Damping_SetA").FRuleValue, 0.1);
  EXPECT_EQ(D("FF_Damping_SetA").FInfoText, Text("Meaning_of_FF_Damping"));
  EXPECT_DOUBLE_EQ(D("Total_Load_Mass").FRuleValue, 0.25);  // not in the drive: untouched
  // Gravity with its own constant: a vertical axis of 1.0 kg.
  E("Move_Part").FRuleValue = 0;
  // The orientation is an angle in radians. Part 0 was chosen again because 0.3 + 0.7 makes
  // exactly the 1.0 kg that the expected force assumes.
  D("Orientation").FRuleValue = std::numbers::pi / 2;
  Run("CalculateFFValues");
  EXPECT_DOUBLE_EQ(X("GravitaionForce"), -9.8064);
  // Gravity enters the sum with a negative sign and nearly cancels the external force: 10 - 9.8064
  // = 0.1936, negated and divided by 20 it is -0.00968.
  EXPECT_DOUBLE_EQ(D("FF_ConstForce_SetA").FRuleValue, (9.8064 - 10) / 20);
  // The constant force's current against the controller's 5 A and the motor's maximum;
  // only a larger magnitude is an error.
  D("Orientation").FRuleValue = 0;
  // With a force constant of 1 the current in amperes equals the force in newtons, so the table's
  // forces can be read directly against the limits.
  D("Force_Constant").FRuleValue = 1;
  const struct {
    int direction;
    double force, motorMaximum;
    const char* text;
  } checks[] = {
      {0, 5, 6, "Meaning_of_FF_Constant_Force"},       {0, 5.0001, 6, "ConstantCurrent_over_ControllerMax"},
      {1, 5.0001, 6, "ConstantCurrent_over_ControllerMax"}, {0, 4, 3, "ConstantCurrent_over_MotorMax"},
      {1, 3, 3, "Meaning_of_FF_Constant_Force"},
  };
  // Each failing row breaks one limit only: 5.0001 is over the controller's 5 but under the
  // motor's 6, and 4 is under 5 but over the motor's 3. The rows at exactly 5 and 3 pass, and
  // direction 1 shows that a negative current is compared by its magnitude.
  for (const auto& c : checks) {
    SCOPED_TRACE(c.force);
    E("Force_Direction").FRuleValue = c.direction;
    D("Constant_Force").FRuleValue = c.force;
    D("Maximal_Current").FRuleValue = c.motorMaximum;
    Run("CalculateFFValues");
    EXPECT_DOUBLE_EQ(D("FF_ConstForce_SetA").FRuleValue, c.direction ? -c.force : c.force);
    EXPECT_EQ(D("FF_ConstForce_SetA").FInfoText, Text(c.text));
    // The std::string makes this compare the text; two const char pointers would compare
    // addresses.
    EXPECT_EQ(D("FF_ConstForce_SetA").FErrorFlag, c.text != std::string("Meaning_of_FF_Constant_Force"));
  }
  // No force constant: no feed-forward, and the check passes.
  D("Force_Constant").FRuleValue = 0;
  // The constant force is still 3 from the last row, so the zeros come from the missing force
  // constant and not from a missing load.
  Run("CalculateFFValues");
  EXPECT_EQ(D("FF_ConstForce_SetA").FRuleValue, 0);
  EXPECT_EQ(D("FF_Acceleration_SetA").FRuleValue, 0);
  EXPECT_FALSE(D("FF_ConstForce_SetA").FErrorFlag);
}

TEST_F(LoadAndControllerValues, CurrentLimitsKeepToBothMaxima) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device, {},
                   {Num("Maximal_Current", "8.0", LooseUPID, "/MaxValue 6.0"), Num("IntegratorLimit_SetA", "1.0"),
                    Num("MaxCurrent_SetA", "1.0")}));
  // The parameter's own maximum is applied first, then the smaller of the motor's and the drive's
  // current goes to both limits: min(6, 5) = 5.
  Run("CalculateControlParameters");
  // 8 A is pulled down to the parameter's 6 A, the limits to the drive's 5 A.
  EXPECT_EQ(D("Maximal_Current").FTreeValue, 6);
  EXPECT_EQ(D("Maximal_Current").FOldRuleValue, 8);
  EXPECT_DOUBLE_EQ(D("IntegratorLimit_SetA").FTreeValue, 5);
  EXPECT_DOUBLE_EQ(D("MaxCurrent_SetA").FRuleValue, 5);
  D("Maximal_Current").FRuleValue = 4;
  // While loading, the new 4 A reaches the rule value and the former 5 moves to the old rule
  // value, but the tree value keeps the 5 of the run before.
  Manager->FInitializing = true;
  Run("CalculateControlParameters");
  EXPECT_DOUBLE_EQ(D("MaxCurrent_SetA").FRuleValue, 4);
  EXPECT_DOUBLE_EQ(D("MaxCurrent_SetA").FOldRuleValue, 5);
  EXPECT_DOUBLE_EQ(D("MaxCurrent_SetA").FTreeValue, 5);
  // A drive without 4100: the routine ends and says so.
  LogLines();
  // The parameter is dropped before the second simulator starts, and that one gets a login and a
  // load of its own.
  DropFromFirmware(4100);
  drivesim::TDriveSim plain(DriveOptions("motor", {"--no-parameter=4100"}));
  ASSERT_TRUE(Load(Login(plain), {}, {Num("Maximal_Current", "2.0"), Num("IntegratorLimit_SetA", "1.0"),
                                      Num("MaxCurrent_SetA", "1.0")}));
  // Empties the log of what login and load wrote, so that the comparison below sees the routine's
  // line alone.
  LogLines();
  Run("CalculateControlParameters");
  // A finished routine would have put the motor's 2 A here; the loaded 1 shows that it ended
  // before writing.
  EXPECT_EQ(D("MaxCurrent_SetA").FRuleValue, 1);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"***ERROR: motor wizard: CalculateControlParameters: the drive has "
                                                 "no parameter 4100 (maximum current)"});
}

TEST_F(LoadAndControllerValues, TorqueSensorByProtocolVersion) {
  const std::vector<std::string> values = {Int("PhysicalMeasurand_Type_QJ4", 1), Val("Torque_0V", "1.0"),
                                           Val("Torque_10V", "3.0")};
  const std::vector<std::string> parameters = {Choice("PhysicalMeasurand_Type", 0), Num("Force_0V", "7.0"),
                                               Num("Force_10V", "8.0"), Num("NoOfPolePairs", "2.0"),
                                               Num("Com_PeriodLength", "0.5")};
  // 0x7F: the value names the sensor although the parameter exists and says none. The
  // program logs in to no drive below 0x80, so the login's version is lowered after it.
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // At 0x7F the sensor type comes from the file's value, which is 1; at 0x80 it comes from the
  // parameter, which is 0, so the forces keep their loaded 7 and 8.
  for (const std::uint8_t protocol : {0x7F, 0x80}) {
    SCOPED_TRACE(protocol);
    device->Sibling<TTalkService>("TalkService")->SetProtocolVersion(protocol);
    ASSERT_TRUE(Load(device, values, parameters));
    Manager->CalculateTorqueSensor();
    const bool scaled = protocol == 0x7F;
    // Torque * 2 pi / (pole pairs * period), where 2 * 0.5 gives the divisor 1.0. The constant is
    // written with the routine's digits because the comparison is exact.
    EXPECT_EQ(D("Force_0V").FRuleValue, scaled ? 1.0 / 1.0 * 6.2831854 : 7.0);
    EXPECT_EQ(D("Force_10V").FRuleValue, scaled ? 3.0 / 1.0 * 6.2831854 : 8.0);
    if (scaled) { EXPECT_EQ(D("Force_10V").FOldRuleValue, 8.0); }
    // The tree value stays at 8 in both passes; the scaled force goes to the rule value only.
    EXPECT_EQ(D("Force_10V").FTreeValue, 8.0);
    if (!scaled) continue;
    // A period of 0: nothing computed, the finding on the target until a period returns.
    D("Com_PeriodLength").FRuleValue = 0;
    // The divisor is now 2 * 0. The last good force stays, and the error flag goes with a disabled
    // finish.
    Manager->CalculateTorqueSensor();
    EXPECT_EQ(D("Force_0V").FRuleValue, 6.2831854);
    EXPECT_TRUE(D("Force_0V").FErrorFlag);
    EXPECT_EQ(D("Force_0V").FInfoText, "Calculation aborted (division by zero)!");
    EXPECT_FALSE(Manager->GetFinishEnable());
    D("Com_PeriodLength").FRuleValue = 0.25;
    Manager->CalculateTorqueSensor();
    EXPECT_FALSE(D("Force_0V").FErrorFlag);
    EXPECT_EQ(D("Force_0V").FInfoText, "");
    // Half the period halves the divisor to 0.5 and so doubles the force.
    EXPECT_EQ(D("Force_0V").FRuleValue, 2 * 6.2831854);
  }
}

TEST_F(LoadAndControllerValues, SupplyLevelsScaleWithTheNominalVoltage) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  ASSERT_TRUE(Load(Login(sim), {},
                   {Num("CurrCtrl_Nominal_Voltage", "48.0"),
                    Num("PSU_WarnLevel_Low", "36.0", LooseUPID, "/MinValue 20.0 /MaxValue 80.0"),
                    Num("PSU_WarnLevel_High", "56.0", LooseUPID, "/MinValue 20.0 /MaxValue 80.0"),
                    Num("PSU_ErrorLevel_Low", "30.0", LooseUPID, "/MinValue 20.0 /MaxValue 80.0"),
                    Num("PSU_ErrorLevel_High", "60.0", LooseUPID, "/MinValue 20.0 /MaxValue 80.0"),
                    Num("RRTurnOnVoltage", "0.0"), Num("RRTurnOffVoltage", "0.0")}));
  // Against the loaded 48 V this gives the factor 0.5 by which the four levels are scaled.
  D("CurrCtrl_Nominal_Voltage").FRuleValue = 24;
  // The scaled levels are then held within each parameter's range: 36 becomes 18 and 30 becomes
  // 15, both below the minimum of 20.
  Manager->SetPSULevels();
  // Half: 18 and 28, 15 is raised to its minimum of 20, 30.
  EXPECT_EQ(D("PSU_WarnLevel_Low").FRuleValue, 20);
  EXPECT_EQ(D("PSU_WarnLevel_High").FRuleValue, 28);
  EXPECT_EQ(D("PSU_ErrorLevel_Low").FRuleValue, 20);
  EXPECT_EQ(D("PSU_ErrorLevel_High").FTreeValue, 30);
  // Both start at 0, so the routine sets them, with turn-off 2 V below turn-on.
  EXPECT_EQ(D("RRTurnOnVoltage").FRuleValue, 28);
  EXPECT_EQ(D("RRTurnOffVoltage").FRuleValue, 26);
}

}  // namespace
