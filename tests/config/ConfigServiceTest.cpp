// The configuration service on a drive of the bundled profile logged in to drivesim over
// UDP: its node for the developer only, taking and releasing control and switching the
// motor on (the mask, control word and run mode as the drive holds them, the state text
// from the status poll), the request bits served once each, the gains read, written and
// written back, a move up and down and one without a profile, the stiffness defaults of
// the wizard's definition file, and the leave-page hook when the last page goes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "ConfigServiceFixture.h"
#include "DriveValues.h"
#include "TempFolder.h"
#include "parameters/service/ParameterService.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"

using namespace vt;

namespace {

TEST(ConfigWords, SwitchStatesSetTheirBitsAndKeepTheRest) {
  const struct {
    std::int32_t Read;
    TTuningParameter Tuning;
    std::int32_t Word;
  } cases[] = {
      {0x0000, {true, true, false, false}, 0x0001},
      {0x0001, {true, false, false, false}, 0x0000},
      {0x7F7E, {false, true, true, true}, 0x7FFF},
      {0x0881, {true, false, false, false}, 0x0000},
      {0x1234, {true, false, true, false}, 0x1A34},
  };
  for (const auto& c : cases) EXPECT_EQ(TuningControlWord(c.Read, c.Tuning), c.Word) << std::hex << c.Read;
  EXPECT_EQ(MotorStateText(0x0600), "Switched Off");
  EXPECT_EQ(MotorStateText(0x06FF), "Switched Off");
  EXPECT_EQ(MotorStateText(0x0700), "Switched On");
  EXPECT_EQ(MotorStateText(0x0800), "Switched On");
}

class ConfigServiceTest : public ConfigServiceFixture {};

TEST_F(ConfigServiceTest, NodeForTheDeveloperOnly) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* developer = Login(sim);
  ASSERT_NE(developer, nullptr);
  EXPECT_EQ(developer->Model()->Caption(), "Config");
  EXPECT_EQ(developer->Model()->ImageIndex(), 200);
  EXPECT_TRUE(developer->Model()->GetVisible());
  TConfigService* service = Login(sim, u"SERVICE");
  ASSERT_NE(service, nullptr);
  EXPECT_FALSE(service->Model()->GetVisible());
}

TEST_F(ConfigServiceTest, TakesControlSwitchesOnAndReleases) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  Show(service);
  ASSERT_TRUE(StepUntil([&] { return service->FMotStateStr == "Switched Off"; }));

  ASSERT_TRUE(TakeControlAndSwitchOn(service));
  EXPECT_EQ(Working(sim, 6001), "BD 08");
  EXPECT_EQ(Working(sim, 6004), "01 00");
  EXPECT_EQ(Working(sim, 6020), "10 00");
  EXPECT_TRUE(StepUntil([&] { return service->FMotStateStr == "Switched On"; }));
  EXPECT_NE(service->FOpStateStr, "xxxx");
  EXPECT_NE(service->FActPosStr, "xxxx");

  // Released: the mask saved when control was taken, the configured run mode.
  service->TuningParameter = {};
  service->UpdateTakeControl();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(Working(sim, 6001), "00 00");
  EXPECT_EQ(Working(sim, 6004), "00 00");
  EXPECT_EQ(Working(sim, 6020), "01 00");
  EXPECT_TRUE(StepUntil([&] { return service->FMotStateStr == "Switched Off"; }));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ConfigServiceTest, RequestsWhileBusyWaitAsBitsServedOnce) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(Idle(service));
  service->TuningParameter.TakeControl = true;
  service->UpdateTakeControl();
  EXPECT_EQ(service->WorkState(), TConfigService::wsUpdateTakeControl);
  service->GetControlParameter();
  service->UpdateTParameter();
  service->GetControlParameter();
  EXPECT_EQ(service->PendingRequests(), 0x11u);
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(service->PendingRequests(), 0u);
  EXPECT_EQ(Working(sim, 6001), "BD 08");
  EXPECT_EQ(service->NewControlPar.PValue, 150);
}

TEST_F(ConfigServiceTest, GainsAreWrittenAndWrittenBack) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(Idle(service));
  service->GetControlParameter();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(service->NewControlPar.PValue, 150);
  EXPECT_EQ(service->NewControlPar.DValue, 2);
  EXPECT_EQ(service->NewControlPar.IValue, 10);
  EXPECT_FALSE(service->FWizardExecuted);
  EXPECT_FALSE(service->ControlParChanged());

  service->NewControlPar = {200, 3, 12};
  service->SetControlParameter();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(test::DriveValue(sim, 5026, true), "C8 00 00 00");
  EXPECT_EQ(test::DriveValue(sim, 5027, true), "03 00 00 00");
  EXPECT_EQ(test::DriveValue(sim, 5028, true), "0C 00 00 00");
  // The old values stay those read when the page was shown.
  EXPECT_TRUE(service->ControlParChanged());

  service->ResetControlParameter();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(test::DriveValue(sim, 5026, true), "96 00 00 00");
  EXPECT_EQ(test::DriveValue(sim, 5028, true), "0A 00 00 00");
}

// The gains shown after a write are those the drive holds: a value past the parameter's
// range is taken as its end, and a write the drive refuses leaves what it had.
TEST_F(ConfigServiceTest, GainsShownAreTheDrives) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  service->GetControlParameter();
  ASSERT_TRUE(Idle(service));
  service->NewControlPar = {2000000, 3, 12};
  service->SetControlParameter();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(test::DriveValue(sim, 5026, true), "40 42 0F 00");  // the range's end
  EXPECT_EQ(service->NewControlPar.PValue, 1000000);
  EXPECT_EQ(service->NewControlPar.IValue, 12);

  sim.Set("fail-writes=5026:1");
  service->NewControlPar = {200, 3, 12};
  service->SetControlParameter();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(test::DriveValue(sim, 5026, true), "40 42 0F 00");
  EXPECT_EQ(service->NewControlPar.PValue, 1000000);
  EXPECT_EQ(service->NewControlPar.DValue, 3);
}

// The move parameters' units as the drive names them, and the move written to them in the
// drive's raw units.
TEST_F(ConfigServiceTest, MoveParametersInTheDrivesUnits) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  service->GetMoveParameter();
  ASSERT_TRUE(Idle(service));
  const TMoveParameter& m = service->MoveParameter;
  EXPECT_EQ(m.PositionUnit, "mm");
  EXPECT_EQ(m.SpeedUnit, "m/s");
  EXPECT_EQ(m.AccelerationUnit, "m/s^2");
  EXPECT_EQ(m.DecelerationUnit, "m/s^2");
  EXPECT_EQ(m.JerkUnit, "m/s^3");
  service->MoveParameter.RisePosition = 12.5;
  service->MoveParameter.FallSpeed = 0.25;
  service->MoveParameter.RiseMove = MoveTypeVAIJ;
  service->SetMoveParameter();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(test::DriveValue(sim, 5215, true), "48 E8 01 00");
  EXPECT_EQ(test::DriveValue(sim, 5211, true), "90 D0 03 00");
  EXPECT_EQ(test::DriveValue(sim, 5219, true), "80 F0 FA 02");
  EXPECT_EQ(test::DriveValue(sim, 5361, true), "03 00");
  EXPECT_TRUE(Messages.empty());
}

// Rise to 10 mm, then fall back to 0: the fall command leaves once the status poll no
// longer sees the rise running; the drive has taken both commands, counted on from its
// header.
TEST_F(ConfigServiceTest, SendMoveRunsRiseThenFall) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  Show(service);
  ASSERT_TRUE(TakeControlAndSwitchOn(service));
  ASSERT_EQ(Working(sim, 6049), "00 00");
  // The recorder's positions (0.1 µm) stand where the motor does: at 12.5 mm.
  EXPECT_EQ(Working(sim, 7050), "48 E8 01 00");
  EXPECT_EQ(Working(sim, 7053), "48 E8 01 00");
  EXPECT_EQ(Working(sim, 7056), "00 00 00 00");

  // The headers the drive took, in order; the drive's whole dump is read for each look, so
  // it is looked at every 50 ms only.
  std::vector<std::string> headers{"00 00"};
  auto looked = std::chrono::steady_clock::now();
  service->SendMoveCommand();
  ASSERT_TRUE(StepUntil([&] {
    if (std::chrono::steady_clock::now() - looked < std::chrono::milliseconds(50)) return false;
    looked = std::chrono::steady_clock::now();
    const std::string header = Working(sim, 6049);
    if (headers.back() != header) headers.push_back(header);
    return header == "02 01" && !service->Busy();
  }));
  EXPECT_EQ(headers, (std::vector<std::string>{"00 00", "01 01", "02 01"}));
  EXPECT_EQ(Working(sim, 6100).substr(0, 11), "00 00 00 00");  // the fall block: position 0
  // Back at 0 the recorder's positions follow.
  EXPECT_TRUE(StepUntil([&] { return Working(sim, 7053) == "00 00 00 00"; }));
  EXPECT_EQ(Working(sim, 7050), "00 00 00 00");
  EXPECT_TRUE(Messages.empty());

  // Without a profile nothing is sent.
  service->MoveParameter.RiseMove = MoveTypeNone;
  service->SendMoveCommand();
  ASSERT_TRUE(Idle(service));
  EXPECT_EQ(Messages, std::vector<std::string>{"No move profile selected"});
  EXPECT_EQ(Working(sim, 6049), "02 01");
}

// A rise moves the drive to its position in the move's own units, with either profile:
// the fall to the same place leaves it there, so the drive's position (0.1 µm) and the
// page's text in mm show where the rise went.
TEST_F(ConfigServiceTest, RiseMovesTheDriveToItsPositionInMillimetres) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  Show(service);
  ASSERT_TRUE(TakeControlAndSwitchOn(service));
  const struct {
    std::int32_t Move;
    double Millimetres;
    const char* Position;
    const char* Shown;
  } cases[] = {{MoveTypeVAI, 10, "A0 86 01 00", "10 mm"}, {MoveTypeVAIJ, 20, "40 0D 03 00", "20 mm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Move);
    TMoveParameter& m = service->MoveParameter;
    m.RisePosition = m.FallPosition = c.Millimetres;
    m.RiseMove = m.FallMove = c.Move;
    service->SendMoveCommand();
    ASSERT_TRUE(StepUntil([&] { return !service->Busy() && Working(sim, 6007) == c.Position; }));
    ASSERT_TRUE(StepUntil([&] { return service->FActPosStr == c.Shown; })) << service->FActPosStr;
  }
  EXPECT_TRUE(Messages.empty());
}

// The stiffness defaults come from the definition file the wizard last used, dated names
// included, in the motor data folder's subfolders too; the last entry of a name counts.
TEST_F(ConfigServiceTest, StiffnessDefaultsFromTheWizardsDefinitionFile) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TempFolder data;
  const WideString oldData = AppDataDirLocal;
  AppDataDirLocal = PathToWide(data.Path()) + u"/";
  std::filesystem::create_directories(data.Path() / "Motors_7" / "Lin");
  std::ofstream(data.Path() / "Motors_7" / "Lin" / "VX-T1_20240101.adf")
      << "[D /WizardValues [A [D /Name 'P_GainStiff' /Value 90000] [D /Name 'D_GainStiff' /Value 4]\n"
         " [D /Name 'I_GainStiff' /Value 7] [D /Name 'D_GainStiff' /Value 2.5] ] ]\n";
  std::ofstream(data.Path() / "Motors_7" / "VX-T2.adf") << "[D /Other 1 ]\n";
  std::ofstream(data.Path() / "Motors_7" / "VX-T3.adf") << "[D /WizardValues [A";
  auto* parameters = service->Device()->Sibling<TParameterService>("ParameterService");
  const struct {
    const char* Name;
    double P, D;
  } cases[] = {{"VX-T1", 90, 2.5}, {"VX-T2", 0, 0}, {"VX-T3", 0, 0}, {"VX-T4", 0, 0}, {"", 0, 0}};
  for (const auto& c : cases) {
    parameters->ADFOldName = c.Name;
    const TControlParameter stiff = service->StiffCtrlParFunct();
    EXPECT_EQ(stiff.PValue, c.P) << c.Name;
    EXPECT_EQ(stiff.DValue, c.D) << c.Name;
    EXPECT_EQ(stiff.IValue, 0) << c.Name;
  }
  AppDataDirLocal = oldData;
}

TEST_F(ConfigServiceTest, LastPageHiddenOpensTheLeavePageDialog) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  service->ConnectClient();
  service->ConnectClient();
  service->DisconnectClient();
  EXPECT_EQ(LeavePages, 0);
  service->DisconnectClient();
  EXPECT_EQ(LeavePages, 1);
  // Not below zero: a further hide counts as the last again.
  service->DisconnectClient();
  EXPECT_EQ(LeavePages, 2);
}

}  // namespace
