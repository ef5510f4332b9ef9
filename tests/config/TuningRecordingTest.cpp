// The configuration service's tuning recording on a drive of the bundled profile logged
// in to drivesim over UDP, with its oscilloscope service: the recording "TuneOsci" in the
// oscilloscope's list, the move waiting for it, and what it recorded of the move drivesim
// ran (from the homed position through the trigger level up to the rise drivesim
// reported, the difference channel demand minus actual); a move without a defined time
// records nothing; the drive's error text in the status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConfigServiceFixture.h"
#include "DriveValues.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "platform/NumberText.h"

using namespace vt;

namespace {

// The demand position in mm as the status poll last read it from the drive ("12.5 mm");
// none before.
std::optional<double> DemandPosition(const TConfigService& Service) {
  return TryStrToFloat(Service.FDemPosStr.substr(0, Service.FDemPosStr.find(' ')));
}

std::vector<double> Values(const TChanData& Channel) {
  std::vector<double> values(static_cast<std::size_t>(Channel.GetNumberOfValues()));
  Channel.GetDataRun(0, Channel.GetNumberOfValues(), values.data());
  return values;
}

class TuningRecordingTest : public ConfigServiceFixture {
 protected:
  void SetUp() override {
    ConfigServiceFixture::SetUp();
    DeviceManager()->RegisterServiceClass("OsciService", DeviceServiceClassOf<TOsciService>());
    OsciManager = std::make_unique<TOsciManager>();
  }
  void TearDown() override {
    ConfigServiceFixture::TearDown();
    OsciManager.reset();
  }
  // Shown, control taken, switched on and homed, as the user does it first: the motor
  // stands at 0.
  TConfigService* Ready(drivesim::TDriveSim& Sim) {
    TConfigService* service = Login(Sim);
    if (!service) return nullptr;
    Osci = service->Device()->Sibling<TOsciService>("OsciService");
    EXPECT_TRUE(StepUntil([&] { return Osci->ServiceStatus() == dsStarted; }));
    Show(service);
    service->TuningParameter = {true, true, true, false};
    service->UpdateTakeControl();
    EXPECT_TRUE(Idle(service));
    EXPECT_TRUE(StepUntil([&] { return DemandPosition(*service) == 0.0 && !service->Busy(); }));
    return service;
  }

  TOsciService* Osci = nullptr;
};

TEST_F(TuningRecordingTest, RecordsTheMoveTheDriveRan) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Ready(sim);
  ASSERT_NE(service, nullptr);
  service->SetOsciActive(true);
  // The recording is one of the oscilloscope's, with its node below the service's.
  TOsciClient* recording = service->OsciClient();
  ASSERT_NE(recording, nullptr);
  EXPECT_EQ(recording->FName, "TuneOsci");
  ASSERT_GE(Osci->GetClientIndex("TuneOsci"), 0);
  bool listed = false;
  for (int i = 0; i < Osci->Model()->GetChildCount(); ++i)
    listed = listed || Osci->Model()->GetChild(i)->Caption() == "TuneOsci";
  EXPECT_TRUE(listed);
  EXPECT_EQ(service->FNumberOfSamples, 512);  // drivesim's 64,000 bytes: rise and fall
  EXPECT_DOUBLE_EQ(service->FSampleTime, 0.001);
  // Single shot of four channels with 10 % pretrigger, triggered by the actual position's
  // rise through 1 mm (in its raw 0.1 µm).
  const TGeneralSettings& settings = *recording->FActGeneralSettings;
  EXPECT_EQ(settings.FNrOfSamples, 512);
  EXPECT_EQ(settings.FAcqMode, amSingleShot);
  EXPECT_EQ(settings.FTrigCond, tcTrigA);
  EXPECT_TRUE(settings.FPretrigger);
  EXPECT_EQ(settings.FPretValue, 10);
  const TTriggerSettings& trigger = settings.GetTriggerSettings(0);
  EXPECT_EQ(trigger.FVarUPID, 7053);
  EXPECT_EQ(trigger.FTrigEvent, 16);
  EXPECT_EQ(trigger.FVarValue, 10000);
  EXPECT_FALSE(settings.GetTriggerSettings(1).FTriggerOn);
  std::vector<std::int32_t> channels;
  for (int i = 0; i < settings.GetChanSetCount(); ++i)
    if (settings.GetChannelSettings(i).FChannelOn) channels.push_back(settings.GetChannelSettings(i).FVarUPID);
  EXPECT_EQ(channels, (std::vector<std::int32_t>{7053, 7050, 7063, 7056}));
  EXPECT_EQ(recording->FDisplaySettings->FAxisXDisInfo.FDispUnit, "ms");
  service->SendMoveCommand();
  // The move waits for the drive's scope to be armed.
  EXPECT_TRUE(service->PendingRequests() & 1u << rqWaitOsciArmed);

  // The highest demand position the drive reports to the status poll while it runs the
  // rise: the poll that sees the rise ended reads it at the top.
  double top = 0;
  ASSERT_TRUE(StepUntil([&] {
    top = std::max(top, DemandPosition(*service).value_or(0));
    return service->NewOsciData.ActualPosChannel && !service->Busy() && !service->OsciRecording();
  }));
  EXPECT_EQ(Working(sim, 6049), "02 01");  // rise and fall taken
  const TOsciData& data = service->NewOsciData;
  EXPECT_EQ(data.NumberOfSamples, 512);
  EXPECT_EQ(data.ChannelCount, 8);
  EXPECT_EQ(data.SamplePeriods, 10);  // 1 ms of 100 µs increments
  const std::vector<double> actual = Values(*data.ActualPosChannel), demand = Values(*data.DemandPosChannel),
                            current = Values(*data.CurrentChannel), difference = Values(*data.DiffPosChannel);
  ASSERT_EQ(actual.size(), 512u);
  ASSERT_EQ(demand.size(), 512u);
  ASSERT_EQ(difference.size(), 512u);
  // From the homed position, through 1 mm at the pretrigger's end, up to the rise the
  // drive reported (positions in mm, drivesim's in 0.1 µm).
  EXPECT_EQ(actual.front(), 0);
  const auto crossing = std::find_if(actual.begin(), actual.end(), [](double V) { return V >= 1; }) - actual.begin();
  EXPECT_GE(crossing, 50);
  EXPECT_LE(crossing, 52);
  EXPECT_LT(actual[static_cast<std::size_t>(crossing) - 1], 1);
  EXPECT_GT(top, 1);
  EXPECT_NEAR(*std::max_element(demand.begin(), demand.end()), top, 0.0005);
  for (std::size_t i = 0; i < demand.size(); ++i)
    ASSERT_NEAR(difference[i], demand[i] - actual[i], 1e-9) << i;
  // While it accelerates the actual position trails; the current follows the load.
  EXPECT_GT(demand[static_cast<std::size_t>(crossing)], actual[static_cast<std::size_t>(crossing)]);
  EXPECT_GT(*std::max_element(current.begin(), current.end()), *std::min_element(current.begin(), current.end()));
  EXPECT_TRUE(Messages.empty());

  // Without recording the move goes at once and the last recording stays.
  service->SetOsciActive(false);
  service->SendMoveCommand();
  EXPECT_FALSE(service->PendingRequests() & 1u << rqWaitOsciArmed);
  EXPECT_TRUE(Idle(service));
  EXPECT_EQ(Working(sim, 6049), "04 01");
  EXPECT_EQ(service->NewOsciData.ActualPosChannel, data.ActualPosChannel);
}

// A move without a defined time is sent but not recorded, with a message.
TEST_F(TuningRecordingTest, MoveWithoutTimeIsNotRecorded) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Ready(sim);
  ASSERT_NE(service, nullptr);
  service->MoveParameter.FallDecceleration = 0;
  service->SetOsciActive(true);
  EXPECT_EQ(Messages, std::vector<std::string>{"The move has no defined time: it is not recorded."});
  EXPECT_FALSE(service->OsciRecording());
  service->MoveParameter.FallDecceleration = 20;
  service->SendMoveCommand();
  EXPECT_TRUE(Idle(service));
  EXPECT_EQ(Working(sim, 6049), "02 01");
  EXPECT_FALSE(service->NewOsciData.ActualPosChannel);
}

TEST_F(TuningRecordingTest, TheDrivesErrorTextWhileItHasAnError) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  Show(service);
  ASSERT_TRUE(StepUntil([&] { return service->FMotStateStr == "Switched Off"; }));
  EXPECT_EQ(service->FErrorString, "");
  sim.Set("drive-error=3:0x1234");
  ASSERT_TRUE(StepUntil([&] { return service->FOpStateStr == "Error"; }));
  EXPECT_EQ(service->FErrorString, "Error 1234h, source 3");
  sim.Set("drive-error=3:0");
  EXPECT_TRUE(StepUntil([&] { return service->FErrorString.empty(); }));
}

}  // namespace
