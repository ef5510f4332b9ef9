// The setpoint wizards of the bundled definitions on a drive of the bundled profile
// logged in to drivesim: each wizard's info values, X length, proposal and setpoints
// against the closed forms of its motion, the checks of the typed values with the
// dialogs they show, the proposal rule and the drive's unit factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CurveDriveFixture.h"
#include "RuntimeTestUtil.h"
#include "curves/SetpointWizards.h"
#include "parameters/service/ParameterService.h"
#include "platform/Format.h"

using namespace vt;

namespace {

constexpr double RawStep = 1e-6;  // the bundled position unit's step, in metres

struct TWizardCase {
  const char* Wizard;
  std::vector<AnsiString> Texts;  // SI
  std::vector<std::pair<int, double>> Info;  // to seven figures
  double XLength;
  std::int32_t Proposal;  // with at most 5000 points
  std::vector<double> Samples;
};

class SetpointWizards : public CurveDrive {
 protected:
  TParameterService* Parameters(TDevice* Device) { return Device->Sibling<TParameterService>("ParameterService"); }
  // Checks Texts with Wizard's definition on Device and makes a curve of Count setpoints
  // of the wizard's curve type, as the creation window does.
  std::unique_ptr<TCurve> Run(TDevice* Device, TCurveWizard& Wizard, const std::vector<AnsiString>& Texts,
                              std::int32_t Count, std::int32_t MaxNumOfPoints = 5000) {
    Wizard.SetUPIDFactors(Parameters(Device));
    EXPECT_TRUE(Wizard.DataCheck(Texts, *Units(Device), MaxNumOfPoints)) << (Dialogs.empty() ? "" : Dialogs.back());
    const TCurveManager& manager = TheCurveManager();
    int type = 0;
    while (!manager.WizardValidForCurve(Wizard.FWizardName, type)) ++type;
    auto curve = NewCurve(Device);
    curve->InitCurve(Wizard, 1, Count, manager.GetCurveXYDimCodeAtIndex(type), manager.GetCurveXDimUUIDAtIndex(type),
                     manager.GetCurveYDimUUIDAtIndex(type), true);
    return curve;
  }
  // Wizard's check fails with Message shown.
  void ExpectRefused(TDevice* Device, TCurveWizard& Wizard, const std::vector<AnsiString>& Texts,
                     const std::string& Message) {
    Dialogs.clear();
    Wizard.SetUPIDFactors(Parameters(Device));
    EXPECT_FALSE(Wizard.DataCheck(Texts, *Units(Device), 501));
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0], Message);
  }
  static TCurveWizard& Wizard(const char* Name) { return *TheCurveManager().GetWizardWithName(Name); }
};

const TWizardCase WizardCases[] = {
    {"SinPosTime", {"1", "0", "0.1"}, {{0, 0.1}, {1, 0.1570796}, {2, 0.4934802}}, 1, 1001, {0, 0.05, 0.1}},
    // Point to point: a triangle, a trapezoid, and downwards.
    {"VAPosTime", {"0", "0.1", "1", "10", "10"}, {{0, 0.2}, {1, 0.1}, {2, 1.0}}, 0.2, 201, {0, 0.05, 0.1}},
    {"VAPosTime", {"0", "0.5", "1", "10", "10"}, {{0, 0.6}, {1, 0.5}, {2, 1.0}}, 0.6, 601, {0, 0.25, 0.5}},
    {"VAPosTime",
     {"0.1", "0", "1", "10", "10"},
     {{0, 0.2}, {1, -0.1}, {2, -1.0}},
     0.2,
     201,
     {0.1, 0.0875, 0.05, 0.0125, 0}},
    {"MinJerkPosTime", {"1", "0", "0.12"}, {{0, 0.12}, {1, 0.24}}, 1, 1001, {0, 0.01, 0.06, 0.11, 0.12}},
    // Limited jerk: neither limit reached (T = 4·(S/2r)^(1/3)), the velocity limit
    // reached (T = S/v + 2·√(v/r)), and both acceleration and velocity limits reached.
    {"LimitJerkPosTime",
     {"0", "0.1", "10", "100", "100", "1000"},
     {{0, 0.1473613}, {1, 0.1}},
     0.147,
     148,
     {0, 0.05, 0.1}},
    {"LimitJerkPosTime",
     {"0", "0.1", "1", "100", "100", "1000"},
     {{0, 0.1632456}, {2, 1.0}},
     0.163,
     164,
     {0, 0.05, 0.1}},
    {"LimitJerkPosTime",
     {"0", "0.1", "1", "10", "10", "1000"},
     {{0, 0.2102498}, {2, 0.9512492}, {3, 10}, {4, 10}},
     0.210,
     211,
     {0, 0.05, 0.1}},
    {"StandstillPosTime", {"0.5", "0.03"}, {}, 0.5, 2, {0.03, 0.03, 0.03}},
    {"ManualTime", {"0.5"}, {}, 0.5, 2, {0, 0, 0}},
    {"SinPosInc", {"1000", "1000", "0", "0.1"}, {{0, 1}, {1, 0.1}, {2, 0.1570796}, {3, 0.4934802}}, 1000, 1001,
     {0, 0.05, 0.1}},
    {"MinJerkPosInc", {"1000", "2000", "0", "0.12"}, {{0, 2}, {2, 0.12}}, 2000, 2001, {0, 0.01, 0.06, 0.11, 0.12}},
    {"StandstillPosInc", {"1000", "2000", "0.03"}, {{0, 2}}, 2000, 2, {0.03, 0.03}},
    {"VALengthPosInc",
     {"1000", "0", "0.02", "1000", "1000", "1000"},
     {{0, 0.02}, {1, 3}, {2, 3000}, {3, 0.01}, {4, 0.01}, {5, 0.01}},
     3000,
     3001,
     {0, 0.005, 0.015, 0.02}},
    {"ConvSyncPosInc",
     {"1000", "0.1", "0", "0.1", "0.02", "0.02"},
     {{0, 0.1}, {1, 1.4}, {2, 1400}, {3, 400}, {4, 400}, {5, 0.25}, {6, 0.25}},
     1400,
     1401,
     {0, 0.005, 0.02, 0.04, 0.06, 0.08, 0.095, 0.1}},
    {"ManualInc", {"1000"}, {}, 1000, 2, {0, 0}},
};

TEST_F(SetpointWizards, EveryWizardMeetsTheClosedFormsOfItsMotion) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  for (const TWizardCase& c : WizardCases) {
    SCOPED_TRACE(std::string(c.Wizard) + " case " + std::to_string(&c - WizardCases));
    TCurveWizard& wizard = Wizard(c.Wizard);
    const auto curve = Run(device, wizard, c.Texts, static_cast<std::int32_t>(c.Samples.size()));
    for (const auto& [index, value] : c.Info) EXPECT_NEAR(wizard.GetInfoSIValue(index), value, 1e-6 * std::fabs(value));
    EXPECT_NEAR(curve->GetXLength(), c.XLength, 1e-9);
    EXPECT_EQ(wizard.FNoOfSetPointsProposal, c.Proposal);
    ASSERT_EQ(curve->GetNoOfSetPoints(), static_cast<std::int64_t>(c.Samples.size()));
    for (std::size_t i = 0; i < c.Samples.size(); ++i) EXPECT_NEAR(curve->GetDataSI(i), c.Samples[i], RawStep) << i;
  }
}

TEST_F(SetpointWizards, LimitedJerkPhasesFollowTheLimitsReached) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  auto& jerk = static_cast<TLimitJerkWizard&>(Wizard("LimitJerkPosTime"));
  const auto curve = Run(device, jerk, {"0", "0.1", "10", "100", "100", "1000"}, 1001);
  const TLimitJerkProfile& p = *jerk.Profile();
  EXPECT_EQ(p.s_Con, 0);
  EXPECT_EQ(p.t4, p.t3);
  EXPECT_NEAR(curve->GetDataSI(500), 0.05, RawStep);
  // Without a constant velocity the peak is the root of v²/a + v·a/r = S.
  Run(device, jerk, {"0", "0.1", "1", "10", "10", "1000"}, 3);
  EXPECT_NEAR(jerk.Profile()->v_P * jerk.Profile()->v_P / 10 + jerk.Profile()->v_P * 10 / 1000, 0.1, 1e-12);
  Run(device, jerk, {"0", "0.1", "1", "100", "100", "1000"}, 3);
  EXPECT_GT(jerk.Profile()->s_Con, 0);
  EXPECT_GT(jerk.Profile()->t4, jerk.Profile()->t3);
}

// Downwards every sample falls; the conveyor's strokes and accelerations carry the sign.
TEST_F(SetpointWizards, DownwardMotionsFallMonotonically) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const std::pair<const char*, std::vector<AnsiString>> cases[] = {
      {"VAPosTime", {"0.1", "-0.2", "1", "10", "20"}},
      {"LimitJerkPosTime", {"0.1", "-0.2", "1", "10", "20", "1000"}},
      {"ConvSyncPosInc", {"1000", "0.1", "0.1", "-0.2", "0.05", "0.03"}},
      {"VALengthPosInc", {"1000", "0.1", "-0.2", "300", "500", "100"}},
  };
  for (const auto& [name, texts] : cases) {
    SCOPED_TRACE(name);
    const auto curve = Run(device, Wizard(name), texts, 777);
    EXPECT_NEAR(curve->GetDataSI(0), 0.1, RawStep);
    EXPECT_NEAR(curve->GetDataSI(776), -0.2, RawStep);
    for (int i = 1; i < 777; ++i) ASSERT_LE(curve->GetDataInt(i), curve->GetDataInt(i - 1)) << i;
  }
  EXPECT_NEAR(Wizard("ConvSyncPosInc").GetInfoSIValue(0), -0.3, 1e-12);
  EXPECT_NEAR(Wizard("ConvSyncPosInc").GetInfoSIValue(5), -0.1, 1e-9);
}

TEST_F(SetpointWizards, ConveyorEndsAtItsEndPointWithoutAJump) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  TCurveWizard& conveyor = Wizard("ConvSyncPosInc");
  // The deceleration starts between two samples: it is planned anew there.
  for (const std::int32_t count : {6, 97, 1401}) {
    SCOPED_TRACE(count);
    const auto curve = Run(device, conveyor, {"1000", "0.1", "0", "0.1", "0.02", "0.02"}, count);
    EXPECT_EQ(curve->GetEndPointInt(), 1000000);
    // No step is longer than the synchronous velocity covers in one step, and none goes back.
    const double step = 1400.0 / (count - 1) * 0.1 / 1000;
    for (int i = 1; i < count; ++i) {
      EXPECT_GE(curve->GetDataInt(i), curve->GetDataInt(i - 1)) << i;
      EXPECT_LE(curve->GetDataSI(i) - curve->GetDataSI(i - 1), step + RawStep) << i;
    }
  }
  // Strokes as long as the whole way leave no synchronous phase.
  Run(device, conveyor, {"1000", "0.1", "0", "0.04", "0.02", "0.02"}, 3);
  EXPECT_EQ(conveyor.GetInfoSIValue(2), 800);
  EXPECT_TRUE(Dialogs.empty());
}

TEST_F(SetpointWizards, SineCamIsTheSineOverTime) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const auto sine = Run(device, Wizard("SinPosTime"), {"0.3", "-0.02", "0.07"}, 301);
  const auto cam = Run(device, Wizard("SinPosInc"), {"1000", "300", "-0.02", "0.07"}, 301);
  for (int i = 0; i < 301; ++i) ASSERT_EQ(sine->GetDataInt(i), cam->GetDataInt(i)) << i;
}

// Each wizard's defaults make a curve from its start point to its end point.
TEST_F(SetpointWizards, EveryWizardsDefaultsRunFromStartToEnd) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const TCurveManager& manager = TheCurveManager();
  for (int w = 0; w < manager.GetWizardCount(); ++w) {
    TCurveWizard& wizard = *manager.GetWizard(w);
    SCOPED_TRACE(wizard.FWizardName);
    std::vector<AnsiString> texts;
    double start = 0, end = 0;
    for (int i = 0; i < wizard.GetNoOfWizardPars(); ++i) {
      const double value = wizard.GetParDefaultValue(i);
      texts.push_back(Format("%.17g", value));
      const AnsiString& name = wizard.GetWizardPar(i).Name;
      if (name == "StartPoint") start = value;
      if (name == "EndPoint" || name == "StartPoint" || UpperCaseAnsi(name) == "STANDSTILLPOINT") end = value;
    }
    const auto curve = Run(device, wizard, texts, 50);
    if (wizard.FWizardCaption == "FromFile...") {
      EXPECT_EQ(curve->Data()->GetCount(), 0);
      continue;
    }
    ASSERT_EQ(curve->Data()->GetCount(), 50);
    EXPECT_NEAR(curve->GetDataSI(0), start, RawStep);
    EXPECT_NEAR(curve->GetDataSI(49), end, RawStep);
  }
}

TEST_F(SetpointWizards, ProposalIsOnePointPerMillisecondWithinItsLimits) {
  const std::pair<double, std::int32_t> cases[] = {
      {0.0004, 2}, {0.0025, 3}, {0.0035, 5}, {0.2, 201}, {10, 501}, {-1, 2},
      {std::numeric_limits<double>::infinity(), 2}, {-std::numeric_limits<double>::infinity(), 2},
      {std::numeric_limits<double>::quiet_NaN(), 2},
  };
  for (const auto& [duration, proposal] : cases)
    EXPECT_EQ(TCurveWizard::ProposalFromDuration(duration, 501), proposal) << duration;
  // Wizards without a duration propose 2 whatever the cap; lengths of zero give an
  // infinite velocity, shown as it is.
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  for (const auto& [name, texts] : std::vector<std::pair<const char*, std::vector<AnsiString>>>{
           {"StandstillPosTime", {"10", "0"}}, {"ManualTime", {"10"}}, {"ManualInc", {"100000"}}}) {
    Wizard(name).SetUPIDFactors(nullptr);
    ASSERT_TRUE(Wizard(name).DataCheck(texts, *Units(device), 1));
    EXPECT_EQ(Wizard(name).FNoOfSetPointsProposal, 2) << name;
  }
  TCurveWizard& sine = Wizard("SinPosTime");
  ASSERT_TRUE(sine.DataCheck({"100", "0", "0.1"}, *Units(device), 501));
  EXPECT_EQ(sine.FNoOfSetPointsProposal, 501);
  TCurveWizard& lengths = Wizard("VALengthPosInc");
  ASSERT_TRUE(lengths.DataCheck({"1000", "0", "0.1", "0", "0", "0"}, *Units(device), 501));
  EXPECT_TRUE(std::isinf(lengths.GetInfoSIValue(4)));
  EXPECT_EQ(lengths.FNoOfSetPointsProposal, 2);
}

// A bound typed exactly is taken, one raw step beyond it is refused with the limits shown
// in the unit system the user types in.
TEST_F(SetpointWizards, RangeBoundsAreInclusiveToTheRawStep) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim, usMetric);
  TCurveWizard& sine = Wizard("SinPosTime");
  const std::string lengthRange =
      "Parameter 'Curve length' out of Range!\r\rMinimal Value: 1 ms\rMaximal Value: 100000 ms\r";
  const std::string startRange =
      "Parameter 'Start point' out of Range!\r\rMinimal Value: -1000 mm\rMaximal Value: 1000 mm\r";
  Run(device, sine, {"1", "-1000", "1000"}, 2);
  Run(device, sine, {"100000", "1000", "-1000"}, 2);
  EXPECT_TRUE(Dialogs.empty());
  ExpectRefused(device, sine, {"0", "0", "1"}, lengthRange);
  ExpectRefused(device, sine, {"100001", "0", "1"}, lengthRange);
  ExpectRefused(device, sine, {"10", "-1000.001", "1"}, startRange);
  ExpectRefused(device, sine, {"10", "1000.001", "1"}, startRange);
}

TEST_F(SetpointWizards, ChecksOfTheirOwnAreShownAndRefused) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  const std::string zeroStroke = "Range Error!\r\rStroke must not be zero!";
  ExpectRefused(device, Wizard("VAPosTime"), {"0.01", "0.01", "1", "10", "10"}, zeroStroke);
  ExpectRefused(device, Wizard("LimitJerkPosTime"), {"0.01", "0.01", "1", "10", "10", "1000"}, zeroStroke);
  ExpectRefused(device, Wizard("ConvSyncPosInc"), {"1000", "0.1", "0", "0.03", "0.02", "0.02"},
                "Range Error!\r\rAcceleration stroke + Deceleration stroke has to be less than the desired stroke!");
  ExpectRefused(device, Wizard("ConvSyncPosInc"), {"1", "100", "0", "0.01", "0", "0"},
                "Range Error!\r\rCam Length must be greater than zero!");
  Dialogs.clear();
  EXPECT_FALSE(Wizard("SinPosTime").DataCheck({"0.1", "zero", "0.1"}, *Units(device), 501));
  EXPECT_EQ(Dialogs.size(), 1u);
}

TEST_F(SetpointWizards, TooSlowAMoveForTheTimeUnitIsRefused) {
  // A stroke longer than the bundled ranges allow.
  WriteFile("Slow.stx",
            "[D /WizardTypeArray [A [D /Name 'VAPosTime' /Caption 'Point to point' /ID 4 /Parameters [A"
            "  [D /Name 'StartPoint' /Caption 'Start' /ParUUID 5 /DefaultValue 0 /MinValue -10 /MaxValue 10 ]"
            "  [D /Name 'EndPoint' /Caption 'End' /ParUUID 5 /DefaultValue 0 /MinValue -10 /MaxValue 10 ]"
            "  [D /Name 'MaxVel' /Caption 'V' /ParUUID 6 /DefaultValue 1 /MinValue 0 /MaxValue 10 ]"
            "  [D /Name 'StartAcc' /Caption 'A' /ParUUID 7 /DefaultValue 1 /MinValue 0 /MaxValue 10 ]"
            "  [D /Name 'EndDec' /Caption 'D' /ParUUID 7 /DefaultValue 1 /MinValue 0 /MaxValue 10 ] ]"
            " /UserInfo [A [D /Name 'Duration' /Caption 'Duration' /ParUUID 2 ] [D /Name 'Stroke' /Caption 'Stroke'"
            " /ParUUID 5 ] [D /Name 'V' /Caption 'V' /ParUUID 6 ] ] ] ] ]");
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim);
  TPToPWizard slow(At("Slow.stx"), "VAPosTime");
  ExpectRefused(device, slow, {"-1.5", "1.5", "0.000001", "1", "1"},
                "Curve lenght 3000000 s. Curve is too slow! Please change velocity, acceleration  or the stroke!");
  // Just below 2^31 ms.
  Dialogs.clear();
  EXPECT_TRUE(slow.DataCheck({"-1", "1.147", "0.000001", "1", "1"}, *Units(device), 501));
  EXPECT_TRUE(Dialogs.empty());
}

// The factors the drive's parameters give: the double of F and F + 4, the gear 4/2 on
// the acceleration's factor squared, the gripper's scale on positions and velocities
// and against jerks, and nothing at all in SI.
TEST_F(SetpointWizards, UnitFactorsAreTheDrivesOwn) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x0804,4,15,0", "--parameter=0x0808,4,15,0x40040000",
                          "--parameter=0x080B,2,15,1", "--parameter=0x0809,2,15,2", "--parameter=0x080A,2,15,4",
                          "--parameter=0x1198,2,15,1", "--parameter=0x1199,4,15,0x40400000"});
  TDevice* device = Login(sim, usMetric);
  TCurveWizard& sine = Wizard("SinPosTime");
  sine.SetUPIDFactors(Parameters(device));
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 2052}, 4), 2.5 * 4);
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 2052}, 7), 2.5 * 4 * 3);
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 2049}, 6), 1.0 / 2 * 3);
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 0}, 18), 1.0 / 3);
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 0}, 4), 1.0);
  // The typed millimetres are the parameter view's: scaled by the gear and the gripper.
  ASSERT_TRUE(sine.DataCheck({"100", "0", "1.5"}, *Units(device), 501));
  const double metricEnd = sine.GetParSIValue(2);
  Units(device)->SetUnitSystem(usSI);
  ASSERT_TRUE(sine.DataCheck({"100", "0", "0.0015"}, *Units(device), 501));
  EXPECT_DOUBLE_EQ(sine.GetParSIValue(2), 0.0015);
  EXPECT_NE(metricEnd, 0.0015);
  sine.SetUPIDFactors(nullptr);
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 2052}, 7), 1.0);
}

TEST_F(SetpointWizards, AGearWithoutMotorTeethCountsAsNoGear) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x080B,2,15,1", "--parameter=0x0809,2,15,0",
                          "--parameter=0x080A,2,15,4"});
  TDevice* device = Login(sim, usMetric);
  TCurveWizard& sine = Wizard("SinPosTime");
  sine.SetUPIDFactors(Parameters(device));
  EXPECT_DOUBLE_EQ(sine.GetUPIDFactor(TUnitInfo{u"", 0, 1, 2052}, 7), 1.0);
  EXPECT_EQ(LoggedCount("(2057) is 0"), 1);
}

}  // namespace
