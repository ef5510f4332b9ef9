// The rotary and generic motors against their formulas: the type B motor's commutation
// period, back-EMF and gains (and its period of raw 0), the back-EMF factor by file
// extension, the EnDat motor's cut period, the type A feedback, the generic motor's force
// constant by unit and thermal model, and the guard against pole pairs of 0.
#include <gtest/gtest.h>

#include <cmath>

#include "CalculatorFixture.h"
#include "runtime/settings/Translations.h"

using namespace vt;

namespace {

class RotaryMotors : public CalculatorFixture {
 protected:
  // A rotary motor of Type: 2 pole pairs, commutation period 30 mm (raw tenths of a micrometre),
  // back-EMF 10, set-A gains 100, 20, 5.
  bool LoadRotary(TDevice* Device, int Type, const std::string& Extension = ".adf",
                  std::vector<std::string> More = {}) {
    std::vector<std::string> parameters = {
        Num("NoOfPolePairs", "2.0"),     Pos("Com_PeriodLength", "0.03"), Num("Coil_Resistance", "0.0"),
        Num("Coil_Inductivity", "0.0"),  Num("Force_Constant", "0.0", LooseUPID, "/MaxValue 100000.0"),
        Num("MotSen_Resolution", "0.0"), Num("MotSen_Hall_Distance_Err", "0.0"), Num("P_Gain_SetA", "100.0"),
        Num("D_Gain_SetA", "20.0"),      Num("I_Gain_SetA", "5.0")};
    parameters.insert(parameters.end(), More.begin(), More.end());
    return Load(Device,
                {Int("Actuator_Type", Type), Val("PhasePhase_Resistance", "4.0"), Val("PhasePhase_Inductance", "0.002"),
                 Val("BEMFConstant", "10.0"), Val("LinBEMFConstant", "0.0"), Val("FBOnX3PeriodLength", "0.0")},
                parameters, Extension);
  }
  std::vector<double> Gains() {
    return {D("P_Gain_SetA").FTreeValue, D("D_Gain_SetA").FTreeValue, D("I_Gain_SetA").FTreeValue};
  }
};

TEST_F(RotaryMotors, TypeBPeriodBackEMFAndGains) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadRotary(device, 3));
  const std::vector<double> gains = Gains();
  Run("CalculateMotorProperty");
  EXPECT_DOUBLE_EQ(D("Coil_Resistance").FRuleValue, 2);
  EXPECT_DOUBLE_EQ(D("Coil_Inductivity").FTreeValue, 0.001);
  EXPECT_DOUBLE_EQ(X("FBOnX3PeriodLength"), 0.06);
  const double K = 10 * std::sqrt(2.0) * 108 / 0.06;
  EXPECT_DOUBLE_EQ(X("LinBEMFConstant"), K);
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, K);
  EXPECT_FALSE(D("Force_Constant").FErrorFlag);
  EXPECT_DOUBLE_EQ(D("MotSen_Resolution").FRuleValue, 0.0075);
  EXPECT_DOUBLE_EQ(D("MotSen_Hall_Distance_Err").FRuleValue, 0.0025);
  // The old period is 0: the gains scale by 1.
  EXPECT_EQ(Gains(), gains);
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"TypeBPosFB", "InitPageThermalParameters"}));
  // Half the period doubles the gains (also the tree values).
  D("Com_PeriodLength").FOldRuleValue = 0.03;
  D("Com_PeriodLength").FRuleValue = 0.015;
  Run("CalculateMotorProperty");
  EXPECT_EQ(Gains(), (std::vector<double>{200, 40, 10}));
  // A back-EMF at the force constant's maximum marks both, with the maximum and its unit:
  // this one has none, so no blank stands before the text's stop.
  D("Force_Constant").FMaxValue = 50000;
  D("Com_PeriodLength").FOldRuleValue = 0.015;
  Run("CalculateMotorProperty");
  const std::string tooHigh = WideToAnsi(GetInfoSysTextFmt(u"BackEMFTooHigh", {std::string("50000")}));
  EXPECT_TRUE(D("Force_Constant").FErrorFlag);
  EXPECT_EQ(D("Force_Constant").FInfoText, tooHigh);
  EXPECT_TRUE(V("LinBEMFConstant").FErrorFlag);
  EXPECT_EQ(V("LinBEMFConstant").FInfoText, tooHigh);
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 2 * K);  // kept
  // A period of raw 0: the three texts, no back-EMF, and the gains stay.
  Window.Calls.clear();
  D("Com_PeriodLength").FRuleValue = 0.00000004;
  Run("CalculateMotorProperty");
  EXPECT_TRUE(D("Com_PeriodLength").FErrorFlag);
  EXPECT_EQ(D("Com_PeriodLength").FInfoText, "Value must not be zero!");
  EXPECT_EQ(D("Force_Constant").FRuleValue, 0);
  EXPECT_EQ(D("Force_Constant").FInfoText, "Calculation aborted (division by zero)!");
  EXPECT_EQ(X("LinBEMFConstant"), 0);
  EXPECT_EQ(V("LinBEMFConstant").FInfoText, "Calculation aborted (division by zero)!");
  EXPECT_TRUE(V("LinBEMFConstant").FErrorFlag);
  EXPECT_EQ(Gains(), (std::vector<double>{200, 40, 10}));
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"TypeBPosFB", "InitPageThermalParameters"}));
  EXPECT_FALSE(Manager->GetFinishEnable());
}

TEST_F(RotaryMotors, BackEMFFactorByExtension) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // 2 pole pairs on a commutation period of 30 mm, back-EMF 10.
  ASSERT_TRUE(LoadBundled(device, "VX-ECT1404.adf"));
  const struct {
    bool module;
    const char16_t* ext;
    double factor;
  } cases[] = {{false, u".adf", 108}, {false, u".ADP", 108}, {false, u".adc", 54}, {false, u".mdp", 0},
               {true, u".mdp", 108},  {true, u".MDC", 54},   {true, u".adf", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.ext));
    Manager->FModuleWizard = c.module;
    (c.module ? Manager->FMDFFileExt : Manager->FADFFileExt) = c.ext;
    Run("CalculateMotorProperty");
    EXPECT_DOUBLE_EQ(X("LinBEMFConstant"), 10 * std::sqrt(2.0) * c.factor / 0.06);
    EXPECT_DOUBLE_EQ(D("Force_Constant").FTreeValue, X("LinBEMFConstant"));
    Manager->FADFFileExt = u".adf";
  }
}

TEST_F(RotaryMotors, TypeBFeedbackResolutionByType) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // 2 pole pairs on a commutation period of 30 mm: type 15's feedback spans the whole turn.
  const struct {
    const char* file;
    double resolution;
  } cases[] = {{"VX-ECT1404.adf", 0.0075}, {"VX-ECT1504.adf", 0.015}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(LoadBundled(device, c.file));
    Run("CalculateMotorProperty");
    EXPECT_DOUBLE_EQ(X("FBOnX3PeriodLength"), 0.06);
    EXPECT_DOUBLE_EQ(D("MotSen_Resolution").FRuleValue, c.resolution);
    EXPECT_DOUBLE_EQ(D("MotSen_Resolution").FTreeValue, c.resolution);
  }
}

TEST_F(RotaryMotors, EnDatPeriodCutToCountsFirst) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadRotary(device, 20, ".adf", {Num("Endat_FullTurnLength", "10000001.0")}));
  D("NoOfPolePairs").FRuleValue = 4;
  Manager->FInitializing = true;
  Run("CalculateMotorProperty");
  EXPECT_EQ(D("Com_PeriodLength").FRuleValue, 0.25);
  // The force constant goes into the tree also while loading.
  EXPECT_DOUBLE_EQ(D("Force_Constant").FTreeValue, 10 * std::sqrt(2.0) * 108 / 1.0000001);
  EXPECT_EQ(Window.Calls, std::vector<std::string>{"InitPageThermalParameters"});
}

TEST_F(RotaryMotors, TypeAFeedbackAndFullTurn) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // Counts per turn 4096 of 1.5 um, 3 pole pairs.
  ASSERT_TRUE(LoadBundled(device, "VX-ECA0430.adf"));
  Manager->FInitializing = true;
  Run("CalculateMotorProperty");
  const double FT = 4096 * 0.0000015;
  EXPECT_DOUBLE_EQ(X("ExtSensor_Resolution2"), FT);
  EXPECT_DOUBLE_EQ(D("FullTurnLength").FTreeValue, FT * 1e7);  // also while loading
  EXPECT_DOUBLE_EQ(D("PhaseSearch_MaxPos").FRuleValue, 3 * FT);
  EXPECT_EQ(D("Com_PeriodLength").FRuleValue, std::trunc(FT / 3 * 1e7) / 1e7);
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 0.02 * std::sqrt(2.0) * 108 / FT);
  EXPECT_DOUBLE_EQ(D("MotSen_Resolution").FRuleValue, D("Com_PeriodLength").FRuleValue / 4);
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"SetFUPIDs " + std::to_string(FT), "TypeAPosFB",
                                                    "InitPageThermalParameters"}));
}

TEST_F(RotaryMotors, GenericMotorForceConstantAndThermalModel) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(
      Load(device,
           {Int("Actuator_Type", 11), Val("PhasePhase_Resistance", "6.0"), Val("PhasePhase_Inductance", "0.004"),
            Val("BEMFConstant", "20.0"), Val("ExtSensor_Resolution2", "0.0")},
           {Num("ExtSensor_CountsPerRev", "1000.0"),
            Num("ExtSensor_Resolution", "0.00006"),
            Num("NoOfPolePairs", "2.0"),
            Num("Com_PeriodLength", "0.0"),
            Choice("BEMF_Unit", 0),
            Num("Force_Constant", "7.0"),
            Num("Coil_Resistance", "0.0"),
            Num("Coil_Inductivity", "0.0"),
            Num("Nominal_Current", "2.0"),
            Num("Motor_Mass", "1.2"),
            Num("TempModelPar_EnvironmentTemp", "40.0"),
            Num("TempModelPar_MaxWindingTemp", "120.0"),
            Num("Coil_Resistance_Definition_Temp", "20.0"),
            Num("Warn_Temp", "0.0"),
            Num("Error_Temp", "0.0"),
            Num("TempModelPar_RWOutHousing", "0.0"),
            Num("TempModelPar_RHousingMounting", "0.0"),
            Num("TempModelPar_RMountingEnvironment", "0.0"),
            Num("TempModelPar_CWinding", "0.0"),
            Num("TempModelPar_CHousing", "0.0"),
            Num("TempModelPar_CMounting", "0.0")}));
  const double FT = 0.06;
  // By unit: peak or rms, phase to phase or to the star point; 4 keeps the constant.
  const struct {
    int unit;
    double force;
  } units[] = {{0, 2 * (20.0 / 1000 * std::sqrt(2.0)) * 60 / FT * 0.9},
               {1, 2 * (20.0 / 1000 * std::sqrt(2.0)) * 60 / FT / std::sqrt(3.0) * 0.9},
               {2, 2 * (20.0 / 1000) * 60 / FT * 0.9},
               {3, 2 * (20.0 / 1000) * 60 / FT / std::sqrt(3.0) * 0.9},
               {4, 2 * (20.0 / 1000) * 60 / FT / std::sqrt(3.0) * 0.9}};
  for (const auto& c : units) {
    SCOPED_TRACE(c.unit);
    E("BEMF_Unit").FRuleValue = c.unit;
    Manager->GM_CalculateMotorProperty();
    EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, c.force);
    EXPECT_EQ(D("Force_Constant").FTreeValue, D("Force_Constant").FRuleValue);
  }
  EXPECT_DOUBLE_EQ(X("ExtSensor_Resolution2"), FT);
  EXPECT_DOUBLE_EQ(D("Com_PeriodLength").FRuleValue, FT / 2);  // not cut
  EXPECT_DOUBLE_EQ(D("Coil_Resistance").FRuleValue, 3);
  EXPECT_EQ(D("Warn_Temp").FRuleValue, 90);
  EXPECT_EQ(D("Error_Temp").FRuleValue, 100);
  const double Rth = (120.0 - 40) / (3 * (1 + 0.00393 * (120.0 - 20)) * 3 * 2 * 2);
  EXPECT_DOUBLE_EQ(D("TempModelPar_RWOutHousing").FRuleValue, Rth / 4);
  EXPECT_DOUBLE_EQ(D("TempModelPar_RHousingMounting").FRuleValue, Rth / 4);
  EXPECT_DOUBLE_EQ(D("TempModelPar_RMountingEnvironment").FRuleValue, Rth / 2);
  EXPECT_DOUBLE_EQ(D("TempModelPar_CWinding").FRuleValue, 1.2 / 4 * 385);
  EXPECT_DOUBLE_EQ(D("TempModelPar_CHousing").FRuleValue, 1.2 / 2 * 674);
  EXPECT_DOUBLE_EQ(D("TempModelPar_CMounting").FTreeValue, 1.2 / 4 * 674);
  // No current: no thermal resistance. A coil file halves the force constant.
  D("Nominal_Current").FRuleValue = 0;
  E("BEMF_Unit").FRuleValue = 2;
  Manager->FADFFileExt = u".adc";
  Manager->GM_CalculateMotorProperty();
  EXPECT_EQ(D("TempModelPar_RMountingEnvironment").FRuleValue, 0);
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, (20.0 / 1000) * 60 / FT * 0.9);
}

TEST_F(RotaryMotors, NoPolePairsAbortsWithAFinding) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(LoadRotary(device, 3));
  Run("CalculateMotorProperty");
  const double force = D("Force_Constant").FRuleValue;
  LogLines();
  D("NoOfPolePairs").FRuleValue = 0.4;  // rounds to 0
  Run("CalculateMotorProperty");
  EXPECT_EQ(D("Force_Constant").FRuleValue, force);
  EXPECT_TRUE(D("Com_PeriodLength").FErrorFlag);
  EXPECT_EQ(D("Com_PeriodLength").FInfoText, "Calculation aborted (division by zero)!");
  EXPECT_FALSE(Manager->GetFinishEnable());
  EXPECT_EQ(LogLines(), std::vector<std::string>{"***WARNING: motor wizard: CalculateMotorProperty: "
                                                 "\"Com_PeriodLength\" not computed: no pole pairs"});
  D("NoOfPolePairs").FRuleValue = 1;
  Run("CalculateMotorProperty");
  EXPECT_FALSE(D("Com_PeriodLength").FErrorFlag);
  EXPECT_EQ(D("Com_PeriodLength").FInfoText, "");
  EXPECT_DOUBLE_EQ(D("Force_Constant").FRuleValue, 10 * std::sqrt(2.0) * 108 / 0.03);
  EXPECT_TRUE(Manager->GetFinishEnable());
}

// Each divisor of 0 keeps the old values and marks the value it was for.
TEST_F(RotaryMotors, DivisorsOfZeroKeepTheOldValues) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // A periods-per-revolution motor whose resolution is 0: no ratio for the gains.
  ASSERT_TRUE(LoadRotary(device, 16, ".adf", {Choice("PeriodPerRevolution", 4)}));
  D("MotSen_Resolution").FDefaultValue = 0.0001;
  Run("CalculateMotorProperty");
  EXPECT_EQ(Gains(), (std::vector<double>{100, 20, 5}));
  EXPECT_EQ(D("MotSen_Resolution").FInfoText, "Calculation aborted (division by zero)!");
  EXPECT_EQ(X("FBOnX3PeriodLength"), 0);
  D("MotSen_Resolution").FRuleValue = 0.0002;
  Run("CalculateMotorProperty");
  EXPECT_FALSE(D("MotSen_Resolution").FErrorFlag);
  EXPECT_DOUBLE_EQ(D("P_Gain_SetA").FTreeValue, 50);
  // An EnDat full turn of 0: no force constant.
  ASSERT_TRUE(LoadRotary(device, 20, ".adf", {Num("Endat_FullTurnLength", "0.0")}));
  D("Force_Constant").FRuleValue = 12;
  Run("CalculateMotorProperty");
  EXPECT_EQ(D("Force_Constant").FRuleValue, 12);
  EXPECT_TRUE(D("Force_Constant").FErrorFlag);
  EXPECT_EQ(D("Force_Constant").FInfoText, "Calculation aborted (division by zero)!");
}

}  // namespace
