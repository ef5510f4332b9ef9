// The recording sequence of a drive of the bundled profile, logged in to drivesim over a
// pseudo-terminal and loopback UDP: the start-up's read-back, a single and a continuous
// recording of "Default.vxc2" with the telegrams drivesim logs, samples that are the
// drive's signals at their sample times, a stored recording read back as "Read out",
// the answers that end a recording and abort, stop and shut-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdint>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "DriveImage.h"
#include "Launcher.h"
#include "OsciDriveFixture.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/DateTime.h"
#include "runtime/coding/Conversions.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"

namespace {

using namespace vt;

class RecordingSequence : public OsciDriveFixture {
 protected:
  // Starts the recording, runs While, and steps until it has ended; the notices it gave.
  // OnNotice sees them as each comes.
  std::vector<std::int32_t> Record(TOsciClient& Client, const std::function<void()>& While = {},
                                   const std::function<void(const std::vector<std::int32_t>&)>& OnNotice = {}) {
    std::vector<std::int32_t> notices;
    Client.FOnNotifyAction = [&](std::int32_t Value) {
      notices.push_back(Value);
      if (OnNotice) OnNotice(notices);
    };
    Client.Start();
    if (While) While();
    EXPECT_TRUE(StepUntil([&] { return Client.ClientState == csReady && !Client.IsCurrentClient(); }));
    Client.FOnNotifyAction = nullptr;
    return notices;
  }
  // The scope and block frames the drive received, each run of status polls and of
  // block reads as one entry ("84 20", "30").
  static std::vector<std::string> ScopeFrames(const drivesim::TDriveSim& Sim, const std::string& Drive) {
    std::vector<std::string> frames;
    for (const std::string& frame : FramesIn(Sim, Drive)) {
      std::string entry = frame.starts_with("30 ") ? "30" : frame;
      if (!entry.starts_with("8") && entry != "30") continue;
      if (!entry.starts_with("84") && !entry.starts_with("85") && !entry.starts_with("86") && entry != "30") continue;
      if (entry == "30" && frames.empty()) continue;  // the login's
      if ((entry == "30" || entry == "84 20") && !frames.empty() && frames.back() == entry) continue;
      frames.push_back(entry);
    }
    return frames;
  }
  static std::vector<std::string> From(const std::vector<std::string>& Frames, const std::string& First) {
    const auto it = std::find(Frames.begin(), Frames.end(), First);
    return {it, Frames.end()};
  }
  // The signal recording on the service of Sim's drive, logged in over UDP; none while
  // either is missing.
  TOsciClient* SignalRecordingOn(const drivesim::TDriveSim& Sim, int Samples, int Period) {
    TOsciService* service = Login(Sim);
    return service ? SignalRecording(*service, Samples, Period) : nullptr;
  }
  // A trigger that never comes: the position signal's bit field is never all ones.
  static void NeverTrigger(TOsciClient& Client) {
    Client.FGeneralSettings->GetTriggerSettings(0).FTrigEvent = 2048;
    Client.FGeneralSettings->GetTriggerSettings(0).FVarValue = -1;
  }
};

TEST_F(RecordingSequence, AFreshDriveStartsWithTheDefaultRecordings) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->ServiceStatus(), dsStarted);
  // Nothing programmed: every channel answers FFFF, no trigger is read.
  EXPECT_EQ(ScopeFrames(sim, "udp4-0"), (std::vector<std::string>{"84 22", "84 21", "84 42 FF"}));
  EXPECT_EQ(Names(*service), (std::vector<std::string>{"Default", "Temperature"}));
  EXPECT_EQ(service->GetNumOfChan(), 8);
  EXPECT_EQ(service->GetNumOfTrigChan(), 2);
  EXPECT_EQ(service->GetTotBufSize(), 64000);
  EXPECT_DOUBLE_EQ(service->GetIncrTime(), 0.0001);
  EXPECT_TRUE(service->Model()->GetVisible());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The telegrams of a single recording at scope version 40h, on both links: the reset, the
// descriptor, timing, samples, trigger mode and definitions, the channels, the start,
// the polls, the read-back and the upload, each channel's samples uploaded, and the
// status that finds the recording still held.
TEST_F(RecordingSequence, ASingleRecordingSendsItsTelegramsInOrder) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "pty" : "udp4");
    drivesim::TDriveSim sim({serial ? "--pty" : "--udp4"});
    TOsciService* service = Login(sim, serial);
    ASSERT_NE(service, nullptr);
    TOsciClient& client = *service->GetClient(0);
    EXPECT_EQ(Record(client), (std::vector<std::int32_t>{0, 2}));
    std::vector<std::string> expected{"86 01", "84 21", "85 02 03 00 00 00 E0 FF FF FF", "85 03 40 01", "85 01 04",
                                      "85 81 00 90 00 00 05 16 00 00 00 00 00 00 00 00", "85 81 01 00 00 00",
                                      "85 40 01 90 00", "85 42 00 00 16", "85 40 02 90 00", "85 42 01 01 16"};
    for (const char* off : {"04", "08", "10", "20", "40", "80"})
      expected.push_back(std::string("85 40 ") + off + " 00");
    for (const char* step : {"86 00", "84 20", "84 03", "84 02", "84 01", "84 20", "84 26"}) expected.push_back(step);
    for (int c = 0; c < 8; ++c) expected.push_back("84 60 0" + std::to_string(c));
    for (const char* step : {"84 23", "84 24", "84 25", "30", "84 20"}) expected.push_back(step);
    const std::string drive = serial ? "pty0" : "udp4-0";
    EXPECT_EQ(From(ScopeFrames(sim, drive), "86 01"), expected);
    // The actual and demand positions stand at 12.5 mm (in 0.1 µm).
    for (int c = 0; c < 2; ++c) {
      const TChanData& channel = *client.ChannelLst[static_cast<std::size_t>(c)];
      ASSERT_EQ(channel.GetNumberOfValues(), 320);
      EXPECT_EQ(channel.DataArray.GetValue(0, 0), 125000);
      EXPECT_EQ(channel.DataArray.GetValue(319, 0), 125000);
    }
    EXPECT_TRUE(client.FValidData);
    EXPECT_EQ(client.FStatusInfo, "Ready");
    EXPECT_FALSE(client.FSamplingDate.empty());
    EXPECT_DOUBLE_EQ(client.FStartTime, -32 * 3 * 0.0001);
    EXPECT_EQ(service->GetWorkState(), TOsciService::wsReady);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  }
}

// Each sample is the drive's signal at its sample time: the sample clock steps by the
// period from the oldest sample on (the ring unrolled), the position signal is the
// sawtooth at that tick, and it rose through 0 at the trigger, the eleventh sample.
TEST_F(RecordingSequence, SamplesAreTheSignalsAtTheirSampleTimes) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciClient* client = SignalRecordingOn(sim, 100, 2);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(Record(*client), (std::vector<std::int32_t>{0, 2}));
  const TChanData& clock = *client->ChannelLst[0];
  const TChanData& position = *client->ChannelLst[1];
  ASSERT_EQ(clock.GetNumberOfValues(), 100);
  ASSERT_EQ(position.GetNumberOfValues(), 100);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const std::int64_t tick = clock.DataArray.GetValue(i, 0);
    if (i > 0) {
      EXPECT_EQ(tick - clock.DataArray.GetValue(i - 1, 0), 2);
    }
    EXPECT_EQ(static_cast<std::int32_t>(position.DataArray.GetValue(i, 0)), Saw(tick));
  }
  EXPECT_LT(static_cast<std::int32_t>(position.DataArray.GetValue(9, 0)), 0);
  EXPECT_GE(static_cast<std::int32_t>(position.DataArray.GetValue(10, 0)), 0);
  EXPECT_DOUBLE_EQ(client->FStartTime, -10 * 2 * 0.0001);
}

}  // namespace

namespace {

// The start-up accepts the scope versions 30h to 37h and 40h; another one disables the
// service and hides its entry.
TEST_F(RecordingSequence, OnlyKnownScopeVersionsStart) {
  struct Case {
    const char* Option;
    bool Started;
    const char* Logged;
  };
  for (const Case& c : {Case{"--scope-version=0x41", false,
                             "Unknown oscilloscope version (41)! The oscilloscope service can not be started!"},
                        Case{"--scope-version=0x38", false, "Unknown oscilloscope version (38)!"},
                        Case{"--scope-version=0x37", true, nullptr}, Case{"--scope-version=0x40", true, nullptr}}) {
    SCOPED_TRACE(c.Option);
    drivesim::TDriveSim sim({"--udp4", c.Option});
    TOsciService* service = Login(sim);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->ServiceStatus(), c.Started ? dsStarted : dsDisabled);
    EXPECT_EQ(service->Model()->GetVisible(), c.Started);
    EXPECT_EQ(service->GetClientsCount(), c.Started ? 2 : 0);
    if (c.Logged) {
      EXPECT_TRUE(Logged(c.Logged));
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  }
}

// A recording the drive holds is read back at login as "Read out", dated by the drive's
// operating time: taken a minute and a half ago.
TEST_F(RecordingSequence, AStoredRecordingIsReadBackAtLogin) {
  drivesim::TDriveSim sim({"--udp4", "--scope=stored"});
  const QDateTime now = QDateTime::currentDateTime();
  SetClock([&] { return now; });
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->ServiceStatus(), dsStarted);
  EXPECT_EQ(Names(*service), (std::vector<std::string>{"Read out", "Default", "Temperature"}));
  const TOsciClient& readOut = *service->GetClient(0);
  EXPECT_TRUE(readOut.FValidData);
  EXPECT_FALSE(readOut.IsCurrentClient());
  EXPECT_EQ(readOut.FStatusInfo, "Ready");
  const TChanData& clock = *readOut.ChannelLst[0];
  const TChanData& position = *readOut.ChannelLst[1];
  ASSERT_EQ(clock.GetNumberOfValues(), 100);
  for (int i = 1; i < 100; ++i) EXPECT_EQ(clock.DataArray.GetValue(i, 0) - clock.DataArray.GetValue(i - 1, 0), 10);
  EXPECT_EQ(static_cast<std::int32_t>(position.DataArray.GetValue(10, 0)), Saw(clock.DataArray.GetValue(10, 0)));
  // The settings the drive was programmed with: 100 samples, 10 % before the trigger.
  EXPECT_EQ(readOut.FActGeneralSettings->FNrOfSamples, 100);
  EXPECT_EQ(readOut.FGeneralSettings->GetTriggerSettings(0).FVarUPID, 5637);
  EXPECT_TRUE(readOut.FGeneralSettings->GetTriggerSettings(0).FTriggerOn);
  EXPECT_EQ(readOut.FGeneralSettings->FTrigCond, tcTrigA);
  const std::vector<std::string> frames = ScopeFrames(sim, "udp4-0");
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 9),
            (std::vector<std::string>{"84 22", "84 21", "84 42 FF", "84 03", "84 02", "84 01", "84 81 03", "84 20",
                                      "84 26"}));
  // Dated 90 s before the read by the drive's clock (give or take the login's seconds).
  std::vector<std::string> dates;
  for (int s = -93; s <= -88; ++s) dates.push_back(SamplingDateText(now.addSecs(s)));
  EXPECT_NE(std::find(dates.begin(), dates.end(), readOut.FSamplingDate), dates.end()) << readOut.FSamplingDate;
  SetClock(nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A recording that waits for its trigger at login keeps waiting while the service has
// started.
TEST_F(RecordingSequence, ARecordingWaitingAtLoginKeepsWaiting) {
  drivesim::TDriveSim sim({"--udp4", "--scope=waiting"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->ServiceStatus(), dsStarted);
  TOsciClient& readOut = *service->GetClient(0);
  EXPECT_EQ(readOut.FName, "Read out");
  EXPECT_EQ(readOut.FStatusInfo, "Waiting for trigger.....");
  EXPECT_EQ(readOut.ClientState, csStart);
  EXPECT_TRUE(readOut.IsCurrentClient());
  // It polls on; an abort ends it without data.
  Steps(50);
  readOut.FOnNotifyAction = nullptr;
  readOut.Abort();
  EXPECT_TRUE(StepUntil([&] { return !readOut.IsCurrentClient(); }));
  EXPECT_EQ(readOut.ClientState, csReady);
  const std::vector<std::string> frames = ScopeFrames(sim, "udp4-0");
  EXPECT_EQ(std::vector<std::string>(frames.end() - 2, frames.end()), (std::vector<std::string>{"86 03", "84 20"}));
}

}  // namespace

namespace {

// A refused set request shows its text and ends the recording without data and without
// the abort command: the status is read once more; a refused get shows the talk error of
// its status, a short answer what it lacks.
TEST_F(RecordingSequence, RefusedRequestsEndTheRecordingWithoutData) {
  struct Case {
    const char* Control;
    const char* Box;
  };
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient& client = *service->GetClient(0);
  for (const Case& c :
       {Case{"scope-error-next=0xA4", "Error: Sampling size too large. The maximal sampling size is: 64000"},
        Case{"scope-error-next=0xA5", "Error: Pretrigger value too large."},
        Case{"scope-error-next=0x90", "Error: Actor result = 144"}}) {
    SCOPED_TRACE(c.Control);
    Boxes.clear();
    sim.Set(c.Control);
    const std::size_t before = ScopeFrames(sim, "udp4-0").size();
    EXPECT_EQ(Record(client), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Boxes, std::vector<std::string>{c.Box});
    const std::vector<std::string> frames = ScopeFrames(sim, "udp4-0");
    const std::vector<std::string> sent(frames.begin() + static_cast<long>(before), frames.end());
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{"86 01", "84 20"}));
    EXPECT_FALSE(client.FValidData);
    EXPECT_EQ(service->GetWorkState(), TOsciService::wsReady);
  }
  // A short answer to a get ends the recording likewise.
  Boxes.clear();
  sim.Set("short-next=1");
  EXPECT_EQ(Record(client), (std::vector<std::int32_t>{0, 1}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("short answer to get 21h"), std::string::npos) << Boxes[0];
  // A get the drive refuses: the talk error of its status.
  Boxes.clear();
  sim.Set("scope-get-error-next=0x85");
  EXPECT_EQ(Record(client), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(Boxes, std::vector<std::string>{GetTalkErrorMessage(0x85)});
  // The drive still records afterwards.
  Boxes.clear();
  EXPECT_EQ(Record(client), (std::vector<std::int32_t>{0, 2}));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A number of samples the drive cannot take ends the recording before it starts, with a
// box: one beyond the 16 bits of its telegram (which went out cut to them), and one whose
// channels' bytes exceed the drive's buffer (8 bytes a sample, 64000 bytes).
TEST_F(RecordingSequence, ASampleCountTheDriveCannotTakeIsRefused) {
  struct Case {
    int Samples;
    const char* Box;
  };
  drivesim::TDriveSim sim({"--udp4"});
  TOsciClient* client = SignalRecordingOn(sim, 100, 2);
  ASSERT_NE(client, nullptr);
  for (const Case& c : {Case{65856, "The number of samples 65856 is out of the oscilloscope's range (0 to 65535)."},
                        Case{8001, "Error: Sampling size too large. The maximal sampling size is: 8000"}}) {
    SCOPED_TRACE(c.Samples);
    Boxes.clear();
    client->FGeneralSettings->FNrOfSamples = c.Samples;
    const std::size_t before = ScopeFrames(sim, "udp4-0").size();
    EXPECT_EQ(Record(*client), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Boxes, std::vector<std::string>{c.Box});
    const std::vector<std::string> frames = ScopeFrames(sim, "udp4-0");
    const std::vector<std::string> sent(frames.begin() + static_cast<long>(before), frames.end());
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent.back().starts_with("85 02 ")) << sent.back() << ": the timing last, no samples, no start";
    EXPECT_FALSE(client->FValidData);
  }
}

// Abort while idle sends the abort command at once; while a recording waits for its
// trigger it takes effect after the next answer, and the recording ends without data.
TEST_F(RecordingSequence, AbortIdleAndRunning) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  service->Abort();
  EXPECT_TRUE(StepUntil([&] { return ScopeFrames(sim, "udp4-0").back() == "86 03"; }));
  EXPECT_TRUE(StepUntil([&] { return service->GetWorkState() == TOsciService::wsReady; }));

  TOsciClient* client = SignalRecording(*service, 100, 2);
  ASSERT_NE(client, nullptr);
  NeverTrigger(*client);
  const std::vector<std::int32_t> notices = Record(*client, [&] {
    EXPECT_TRUE(StepUntil([&] { return ScopeFrames(sim, "udp4-0").back() == "84 20"; }));
    client->Abort();
  });
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 1}));
  EXPECT_FALSE(client->FValidData);
  const std::vector<std::string> frames = ScopeFrames(sim, "udp4-0");
  EXPECT_EQ(std::vector<std::string>(frames.end() - 3, frames.end()),
            (std::vector<std::string>{"84 20", "86 03", "84 20"}));
}

// A continuous recording starts again from the trigger mode after each upload, without
// reset, descriptor and sample set-up; Stop ends it after its next upload.
TEST_F(RecordingSequence, ContinuousRecordingRunsUntilStopped) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciClient* client = SignalRecordingOn(sim, 100, 2);
  ASSERT_NE(client, nullptr);
  client->FGeneralSettings->FAcqMode = amContinuous;
  int uploads = 0;
  const std::vector<std::int32_t> notices = Record(*client, {}, [&](const std::vector<std::int32_t>& Notices) {
    if (Notices.back() == 2 && ++uploads == 2) client->Stop();
  });
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 2, 2}));
  const std::vector<std::string> frames = From(ScopeFrames(sim, "udp4-0"), "86 01");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "86 01"), 1);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "86 00"), 2);
  // The second round begins with the trigger mode right after the first upload and the
  // status that finds its recording still held.
  const auto second = std::find(frames.begin(), frames.end(), "30") + 1;
  ASSERT_GE(std::distance(second, frames.end()), 2);
  EXPECT_EQ(std::vector<std::string>(second, second + 2), (std::vector<std::string>{"84 20", "85 01 04"}));
  EXPECT_TRUE(client->FValidData);
}

// A stop that comes before the first round has set the continuous mode, while the
// recording waits for the drive or just after it was granted, makes that round the last.
TEST_F(RecordingSequence, AContinuousRecordingStoppedBeforeItsFirstRoundRecordsOnce) {
  for (const bool granted : {false, true}) {
    SCOPED_TRACE(granted ? "granted" : "waiting");
    drivesim::TDriveSim sim({"--udp4"});
    TOsciClient* client = SignalRecordingOn(sim, 100, 2);
    ASSERT_NE(client, nullptr);
    client->FGeneralSettings->FAcqMode = amContinuous;
    const std::vector<std::int32_t> notices = Record(
        *client, [&] { if (!granted) client->Stop(); },
        [&](const std::vector<std::int32_t>& Notices) { if (granted && Notices.back() == 0) client->Stop(); });
    EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 2}));
    EXPECT_TRUE(client->FValidData);
  }
}

// An abort during the upload ends it at the next block, also in a continuous recording
// whose first round was complete: the half-read round is no recording, and the data are
// not taken for valid.
TEST_F(RecordingSequence, AnAbortDuringTheUploadDropsTheHalfReadRound) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient* client = SignalRecording(*service, 4000, 1);
  ASSERT_NE(client, nullptr);
  client->FGeneralSettings->FAcqMode = amContinuous;
  std::vector<std::int32_t> notices;
  client->FOnNotifyAction = [&](std::int32_t Value) { notices.push_back(Value); };
  const auto blockReads = [&] {
    const std::vector<std::string> frames = FramesIn(sim, "udp4-0");
    return std::count_if(frames.begin(), frames.end(), [](const std::string& F) { return F.starts_with("30 "); });
  };
  client->Start();
  ASSERT_TRUE(StepUntil([&] {
    return notices.size() == 2 && client->FOsciReadFlag && client->FReadProgress > 0 && client->FReadProgress < 50;
  }));
  EXPECT_TRUE(client->FValidData);
  const auto atAbort = blockReads();
  client->Abort();
  EXPECT_TRUE(StepUntil([&] { return client->ClientState == csReady && !client->IsCurrentClient(); }));
  EXPECT_LE(blockReads() - atAbort, 1);
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 2, 1}));
  EXPECT_FALSE(client->FValidData);
  EXPECT_FALSE(client->FOsciReadFlag);
  EXPECT_EQ(client->FStatusInfo, "Ready");
  EXPECT_EQ(service->GetWorkState(), TOsciService::wsReady);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// An upload the drive does not serve whole is no recording: it ends with a box and is not
// shown valid. A drive that restarts during the upload answers the rest from a cleared
// RAM; in a continuous recording a block refused in the second round leaves channel 1 of
// that round and channel 2 of the first.
TEST_F(RecordingSequence, AnUploadTheDriveDoesNotServeWholeIsNotShown) {
  struct Case {
    const char* Control;
    bool Continuous;
    std::size_t Round;  // the notices before the fault
    const char* Channel;
    std::vector<std::int32_t> Notices;
    const char* Box;
  };
  for (const Case& c :
       {Case{"reboot=1", false, 1, "Read data channel 1", {0, 1}, "The drive no longer holds the recording"},
        Case{"fault-at=1,refuse", true, 2, "Read data channel 2", {0, 2, 1}, "TOsciService.BlockReader: Result"}}) {
    SCOPED_TRACE(c.Control);
    Boxes.clear();
    drivesim::TDriveSim sim({"--udp4"});
    TOsciClient* client = SignalRecordingOn(sim, 4000, 1);
    ASSERT_NE(client, nullptr);
    if (c.Continuous) client->FGeneralSettings->FAcqMode = amContinuous;
    std::vector<std::int32_t> notices;
    const std::vector<std::int32_t> seen = Record(*client, [&] {
      EXPECT_TRUE(StepUntil([&] {
        return client->ClientState != csStart ||
               (notices.size() == c.Round && client->FStatusInfo == c.Channel && client->FReadProgress < 90);
      }));
      sim.Set(c.Control);
    }, [&](const std::vector<std::int32_t>& Notices) { notices = Notices; });
    EXPECT_EQ(seen, c.Notices);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(!Boxes.empty() && Boxes[0].starts_with(c.Box)) << testing::PrintToString(Boxes);
    EXPECT_FALSE(client->FValidData);
  }
}

// A continuous recording whose next round the drive refuses ends without data: the data
// of the round before is not uploaded again as a new recording.
TEST_F(RecordingSequence, ARefusedNextRoundEndsAContinuousRecording) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciClient* client = SignalRecordingOn(sim, 100, 2);
  ASSERT_NE(client, nullptr);
  client->FGeneralSettings->FAcqMode = amContinuous;
  const std::vector<std::int32_t> notices = Record(*client, {}, [&](const std::vector<std::int32_t>& Notices) {
    if (Notices.back() == 2) sim.Set("scope-error-next=0x90");
    if (Notices.size() > 3) client->Stop();  // a fault would upload again and again
  });
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 2, 1}));
}

// A shut-down while a recording runs waits for the answer on its way, then stops the
// service and releases the recording.
TEST_F(RecordingSequence, AShutDownMidRecordingWaitsForTheAnswer) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient& client = *service->GetClient(0);
  NeverTrigger(client);
  client.Start();
  EXPECT_TRUE(StepUntil([&] { return ScopeFrames(sim, "udp4-0").back() == "84 20"; }));
  bool wait = false;
  service->ShutDown(wait);
  EXPECT_TRUE(wait);
  EXPECT_TRUE(StepUntil([&] { return service->ServiceStatus() == dsStopped; }));
  EXPECT_FALSE(client.IsCurrentClient());
  EXPECT_EQ(service->GetWorkState(), TOsciService::wsReady);
}

// Every type of the bundled drive variables comes from drivesim with its size: the
// values the drive holds. (Bool16, type 7, is a memory variable, not one of the
// descriptions'.)
TEST_F(RecordingSequence, EveryVariableTypeIsSampledWithItsSize) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  const std::vector<std::pair<const char*, int>> variables{
      {"5651", 1}, {"5650", 2}, {"5632", 3}, {"5652", 4}, {"5658", 10}, {"5649", 11}, {"5648", 12},
      {"5662", 13}, {"5661", 15}, {"5659", 17}, {"5657", 20}, {"5656", 21}, {"5660", 22}};
  std::map<std::int32_t, std::string> drive;
  for (const drivesim::TImageParameter& v : drivesim::SampleVariables()) drive[v.UPID] = v.Working;

  for (std::size_t first = 0; first < variables.size(); first += 8) {
    std::string channels;
    for (std::size_t i = first; i < std::min(first + 8, variables.size()); ++i) {
      const TVarItem* var = service->VariableService()->FindVariable(variables[i].first);
      ASSERT_NE(var, nullptr) << variables[i].first;
      channels += std::string(" [D /ChannelOn #1 /DirName '") + std::string(var->Parent()->FName) + "' /VarName '" +
                  variables[i].first + "' ]";
    }
    const TRef<TSLObject> dict(StorageManager->DecodeStringToObject(
        "[D /GeneralSettings [D /RecTime 0.0009 /AcqMode 'SingleShot' /NrOfSamples 10 /Pretrigger #0 /Delay #0 "
        "/TrigCond 'None' /Channels [A" + channels + " ] ] ]"));
    TOsciClient* client = service->AddClient("Types", CheckedCast<TSLNamedCollection>(dict.get()), false);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Record(*client), (std::vector<std::int32_t>{0, 2}));
    for (std::size_t i = first; i < std::min(first + 8, variables.size()); ++i) {
      const int c = static_cast<int>(i - first);
      const TChannelSettings& setting = client->FActGeneralSettings->GetChannelSettings(c);
      SCOPED_TRACE(variables[i].first);
      EXPECT_EQ(setting.FVarType, variables[i].second);
      const std::string& bytes = drive.at(setting.FVarUPID);
      EXPECT_EQ(setting.FVarSize, static_cast<int>(bytes.size()));
      std::uint64_t value = 0;
      for (std::size_t b = bytes.size(); b-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[b]);
      const TChanData& channel = *client->ChannelLst[static_cast<std::size_t>(c)];
      ASSERT_EQ(channel.GetNumberOfValues(), 10);
      EXPECT_EQ(static_cast<std::uint64_t>(channel.DataArray.GetValue(9, 0)), value);
    }
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace

namespace {

class MathChannels : public RecordingSequence {
 protected:
  // A recording of the drive with five channels of constant samples (raw 1, 2, -, 30, 40,
  // scale 1) whose channel 2 is computed.
  TOsciClient& Operands(TOsciService& Service) {
    TOsciClient& client = *Service.AddClient("Math", nullptr, false);
    const std::int64_t raws[] = {1, 2, 0, 30, 40};
    for (int c = 0; c < 5; ++c) {
      TChanData& channel = *client.ChannelLst[static_cast<std::size_t>(c)];
      channel.FVarType = ovtSInt32;
      channel.FVarScale = 1;
      channel.FVarOffset = 0;
      channel.SetNumberOfValues(3);
      for (int j = 0; j < 3; ++j) channel.SetData(j, raws[c]);
      client.FGeneralSettings->GetChannelSettings(c).FVarCaption = "C" + std::to_string(c);
    }
    return client;
  }
  static TChannelSettings& Math(TOsciClient& Client, std::int32_t Function, std::int32_t A, std::int32_t B) {
    TChannelSettings& m = Client.FGeneralSettings->GetChannelSettings(2);
    m.FMathChannelOn = true;
    m.FChannelOn = true;
    m.FMathFunction = Function;
    m.FMathChannel1 = A;
    m.FMathChannel2 = B;
    return m;
  }
};

// The operands skip the computed channel; the sum has as many values as the shorter one.
// The slot's earlier variable leaves no offset on the computed values.
TEST_F(MathChannels, OperandsSkipTheComputedChannel) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient& client = Operands(*service);
  client.ChannelLst[2]->FVarOffset = 273.15;
  struct Case {
    std::int32_t Function, A, B;
    std::int64_t Raw;
    const char* Caption;
  };
  for (const Case& c : {Case{0, 2, 3, 70, "C3 + C4"}, Case{0, 0, 1, 3, "C0 + C1"}, Case{1, 2, 3, -10, "C3 - C4"}}) {
    SCOPED_TRACE(c.Caption);
    Math(client, c.Function, c.A, c.B);
    service->RecalcMathChannels(client);
    EXPECT_EQ(client.ChannelLst[2]->DataArray.GetValue(0, 0), c.Raw);
    EXPECT_DOUBLE_EQ(client.ChannelLst[2]->GetData(0), static_cast<double>(c.Raw));
    EXPECT_EQ(client.FGeneralSettings->GetChannelSettings(2).FVarCaption, c.Caption);
    EXPECT_EQ(client.FActGeneralSettings->GetChannelSettings(2).FVarCaption, c.Caption);
    EXPECT_TRUE(client.FActGeneralSettings->GetChannelSettings(2).FMathChannelOn);
  }
  client.ChannelLst[3]->SetNumberOfValues(100);
  client.ChannelLst[4]->SetNumberOfValues(80);
  service->WorkwithMathChannel(client, Math(client, 0, 2, 3), 2);
  EXPECT_EQ(client.ChannelLst[2]->GetNumberOfValues(), 80);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A product's channel scale is 10000 times its settings' scale; a ghost copies another
// recording's channel under that recording's name, at its times; an operand outside the
// lists computes nothing.
TEST_F(MathChannels, ProductGhostAndOperandsOutsideTheLists) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient& client = Operands(*service);
  client.ChannelLst[3]->FVarScale = 0.5;
  client.ChannelLst[4]->FVarScale = 0.1;
  TChannelSettings& product = Math(client, 2, 2, 3);
  service->WorkwithMathChannel(client, product, 2);
  EXPECT_DOUBLE_EQ(client.ChannelLst[2]->FVarScale, 500);
  EXPECT_DOUBLE_EQ(product.FVarScale, 0.05);
  EXPECT_EQ(product.FVarCaption, "C3 * C4");

  TOsciClient& source = *service->GetClient(0);
  source.FGeneralSettings->GetChannelSettings(1).FVarCaption = "Demand";
  source.ChannelLst[1]->SetNumberOfValues(2);
  source.ChannelLst[1]->SetData(1, 7);
  source.ChannelLst[1]->FStartTime = -0.002;
  source.ChannelLst[1]->FTimePerIndex = 0.0005;
  TChannelSettings& ghost = Math(client, 3, 0, 1);
  service->WorkwithMathChannel(client, ghost, 2);
  EXPECT_EQ(ghost.FVarCaption, "Default Demand");
  // Drawn at the source's times.
  EXPECT_EQ(client.ChannelLst[2]->FStartTime, -0.002);
  EXPECT_EQ(client.ChannelLst[2]->FTimePerIndex, 0.0005);
  EXPECT_EQ(client.ChannelLst[2]->GetNumberOfValues(), 2);
  EXPECT_EQ(client.ChannelLst[2]->DataArray.GetValue(1, 0), 7);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  const std::int64_t before = client.ChannelLst[2]->DataArray.GetValue(1, 0);
  for (const auto& [function, a, b] : {std::tuple{0, 2, 9}, std::tuple{3, 9, 0}, std::tuple{3, 0, 12}}) {
    Boxes.clear();
    service->WorkwithMathChannel(client, Math(client, function, a, b), 2);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Error code 4F534349"});
    EXPECT_EQ(client.ChannelLst[2]->DataArray.GetValue(1, 0), before);
  }
}

// The global trigger time in a drive's ticks: over the factor 11.111111 without the
// parameter 2062, the low half unsigned; with the drive's parameters (factor 1), the
// ticks past its offset.
TEST_F(MathChannels, TheSynchronisedTriggerTime) {
  EXPECT_EQ(SyncTriggerPayload(2000000, 0, nullptr), std::string("\x04\x20\xBF\x02\x00\x00\x00\x00\x00", 9));
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(SyncTriggerPayload(0xFFFFFFFF, 0, service->ParameterService()),
            std::string("\x04\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 9));
}

// A drive triggers at the tick another drive's clock gave the device manager: drive A's
// time stamp (offset by 500 ms there) becomes the global trigger time, drive B's set 04
// carries it in B's ticks, and B's sample at the trigger is that millisecond.
TEST_F(MathChannels, ADriveTriggersAtAnotherDrivesTime) {
  drivesim::TDriveSim simA({"--udp4", "--parameter=0x080C,4,15,500"});
  drivesim::TDriveSim simB({"--udp4"});
  TOsciService* a = Login(simA);
  TOsciService* b = Login(simB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  TVariableService* variables = a->VariableService();
  variables->PrepareValueRequest();
  variables->FindVariable("611")->RequestRead();
  variables->FindVariable("610")->RequestRead();
  variables->ExecuteValueRequest();
  ASSERT_TRUE(StepUntil([&] { return DeviceManager()->GlobalSyncTrigTimeLow() != 0; }));
  const std::int64_t global = DeviceManager()->GlobalSyncTrigTimeLow();
  TOsciClient* client = SignalRecording(*b, 100, 2);
  ASSERT_NE(client, nullptr);
  client->FGeneralSettings->GetTriggerSettings(0).FTrigEvent = 0x4000;
  b->FSendSyncTrigFlag = true;
  EXPECT_EQ(Record(*client), (std::vector<std::int32_t>{0, 2}));
  const std::vector<std::string> frames = ScopeFrames(simB, "udp4-0");
  EXPECT_NE(std::find_if(frames.begin(), frames.end(), [](const std::string& F) { return F.starts_with("85 04 "); }),
            frames.end());
  // The trigger's sample, the eleventh, was taken at that millisecond of B's clock.
  EXPECT_EQ(client->ChannelLst[0]->DataArray.GetValue(10, 0), global * 10);
}

}  // namespace

namespace {

// At scope version 30h the recording is uploaded after the read-back of its settings
// without reading the increment time (get 26).
TEST_F(RecordingSequence, Version30hUploadsWithoutTheIncrementTime) {
  drivesim::TDriveSim sim({"--udp4", "--scope-version=0x30"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient& client = *service->GetClient(0);
  EXPECT_EQ(Record(client), (std::vector<std::int32_t>{0, 2}));
  std::vector<std::string> expected{"86 00", "84 20", "84 03", "84 02", "84 01", "84 20"};
  for (int c = 0; c < 8; ++c) expected.push_back("84 60 0" + std::to_string(c));
  for (const char* step : {"84 23", "84 24", "84 25", "30", "84 20"}) expected.push_back(step);
  EXPECT_EQ(From(ScopeFrames(sim, "udp4-0"), "86 00"), expected);
  EXPECT_EQ(client.ChannelLst[0]->GetNumberOfValues(), 320);
  EXPECT_EQ(client.ChannelLst[0]->DataArray.GetValue(0, 0), 125000);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A "Change" trigger fires when its variable leaves the value the drive has at the start:
// that value is read and sent as the level of a "Not Equal" trigger.
TEST_F(RecordingSequence, AChangeTriggerTakesTheDrivesValue) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient& client = *service->GetClient(0);
  // The actual position, which stands at 12.5 mm: the trigger can never fire.
  TTriggerSettings& trigger = client.FGeneralSettings->GetTriggerSettings(0);
  trigger.FVarName = "5632";
  trigger.FVarUPID = 0x1600;
  trigger.FTrigEvent = 11;
  const std::vector<std::int32_t> notices = Record(client, [&] {
    EXPECT_TRUE(StepUntil([&] { return ScopeFrames(sim, "udp4-0").back() == "84 20"; }));
    client.Abort();
  });
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 1}));
  const TTriggerSettings& sent = client.FActGeneralSettings->GetTriggerSettings(0);
  EXPECT_EQ(sent.FTrigEvent, 10);
  EXPECT_DOUBLE_EQ(sent.FVarValue, 125000);
  const std::vector<std::string> frames = From(ScopeFrames(sim, "udp4-0"), "86 01");
  const auto definition =
      std::find_if(frames.begin(), frames.end(), [](const std::string& F) { return F.starts_with("85 81 00"); });
  ASSERT_NE(definition, frames.end());
  EXPECT_NE(definition->find("00 16 48 E8 01 00"), std::string::npos) << *definition;
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A recording of 10 s or more with the preview ticked reads its channels' variables while
// it waits for its trigger, every second pause between status polls, and shows them; a
// shorter one only polls.
TEST_F(RecordingSequence, ALongRecordingShowsAPreviewWhileItWaits) {
  struct Case {
    double Seconds;
    std::int32_t SecondUPID;  // the master UPID of the position channel
    std::vector<std::int32_t> Read;  // the preview's variables; none without a preview
  };
  // The drive reads variables in lists, as the program's does.
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->FPermitPreviewFlag);
  // The last: a channel whose variable the drive does not list is left out, with a box.
  for (const Case& c : {Case{10.0, 5637, {130, 131, 6304, 5637}}, Case{9.9, 5637, {}},
                        Case{10.0, 99999, {130, 131, 6304}}}) {
    SCOPED_TRACE(c.Seconds);
    Boxes.clear();
    TOsciClient* client = SignalRecording(*service, 100, 2);
    ASSERT_NE(client, nullptr);
    client->FGeneralSettings->FRecordingTime = c.Seconds;
    client->FPreviewActiveCheckBox = true;
    client->FGeneralSettings->GetChannelSettings(0).FVarMasterUPID = 6304;
    client->FGeneralSettings->GetChannelSettings(1).FVarMasterUPID = c.SecondUPID;
    NeverTrigger(*client);
    const bool preview = !c.Read.empty();
    const auto polls = [&] {
      const std::vector<std::string> frames = FramesIn(sim, "udp4-0");
      return std::count(frames.begin(), frames.end(), "84 20");
    };
    const std::int64_t before = polls();
    const std::int32_t values = client->ChannelLst[0]->GetNumberOfValues();
    const std::vector<std::int32_t> notices = Record(*client, [&] {
      // Five pauses: two preview reads at least.
      EXPECT_TRUE(StepUntil([&] { return polls() >= before + 6; }));
      EXPECT_EQ(client->ChannelLst[0]->GetNumberOfValues() > values + 1, preview);
      EXPECT_EQ(client->FPreviewActive, preview);
      EXPECT_EQ(client->FWarningBar, preview);
      client->Abort();
    });
    EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(Boxes.size(), c.Read.size() == 3 ? 1u : 0u);
    if (!preview) {
      EXPECT_EQ(client->ChannelLst[0]->GetNumberOfValues(), values);
      continue;
    }
    std::vector<std::int32_t> upids;
    for (int i = 0; i < client->PreviewDict->GetCount(); ++i)
      upids.push_back(client->PreviewDict->GetVarItem(i)->DeviceUPID());
    EXPECT_EQ(upids, c.Read);
    // The sample clock counts on from one preview value to the next.
    const TChanData& clock = *client->ChannelLst[0];
    EXPECT_GT(clock.DataArray.GetValue(1, 0), clock.DataArray.GetValue(0, 0));
  }
}

}  // namespace

namespace {

// A single recording ends with the print list's value texts of that moment: each item by
// its parameter's kind (a string as it is, an integer with a blank and its unit), a
// variable's text where no parameter has the UPID.
TEST_F(RecordingSequence, ARecordingKeepsThePrintListsValues) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient* client = SignalRecording(*service, 100, 2);
  ASSERT_NE(client, nullptr);
  TParameterService& parameters = *service->ParameterService();
  TPrintSettings& print = *client->FPrintSettings;
  print.InitDefaultList(&parameters, service->VariableService());
  // An integer parameter with a unit joins the list.
  TParameter* integer = nullptr;
  parameters.ForEachParameter([&](TParameter* P, bool& Stop) {
    double scale = 0;
    TUnitStr unit;
    if (!P->IsInteger() || parameters.FindParameterWithDeviceUPID(P->UPID()) != P) return;
    P->GetUnit(scale, unit, usMetric);
    if (unit.str().empty()) return;
    integer = P;
    Stop = true;
  });
  ASSERT_NE(integer, nullptr);
  print.AddItem(integer->UPID(), parameters);
  ASSERT_EQ(print.CommentAddresList[0], 1040);
  ASSERT_EQ(print.CommentAddresList[1], 1020);
  EXPECT_EQ(print.ParameterInfoText(&parameters, 0, 3), "");
  EXPECT_EQ(Record(*client), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(print.ParameterInfoText(&parameters, 0, 3), "00011234");
  EXPECT_EQ(print.ParameterInfoText(&parameters, 1, 3), "VX2 Servo");
  double scale = 0;
  TUnitStr unit;
  integer->GetUnit(scale, unit, usMetric);
  const std::string last = print.ParameterInfoText(&parameters, print.Count() - 1, 3);
  EXPECT_TRUE(last.ends_with(" " + unit.str())) << last;
  EXPECT_GT(last.size(), unit.str().size() + 1) << last;
}

// A comparison: a copy of the first recording whose channels 5 to 8 are the second's
// channels 1 to 4, earlier by the time asked for; the second's copy does not stay.
TEST_F(RecordingSequence, AComparisonShiftsTheSecondRecordingsChannels) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  TOsciClient* first = SignalRecording(*service, 100, 2);
  TOsciClient* second = SignalRecording(*service, 50, 4);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Record(*first), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(Record(*second), (std::vector<std::int32_t>{0, 2}));
  const std::vector<std::string> before = Names(*service);
  TOsciClient* compared = service->ComparePlotClient(first, second, 2.5);
  ASSERT_NE(compared, nullptr);
  std::vector<std::string> names = before;
  names.push_back("Signals_copy");
  EXPECT_EQ(Names(*service), names);
  EXPECT_TRUE(compared->FValidData);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TChanData& own = *compared->ChannelLst[static_cast<std::size_t>(i)];
    const TChanData& moved = *compared->ChannelLst[static_cast<std::size_t>(i + 4)];
    EXPECT_EQ(own.GetNumberOfValues(), first->ChannelLst[static_cast<std::size_t>(i)]->GetNumberOfValues());
    EXPECT_EQ(moved.GetNumberOfValues(), second->ChannelLst[static_cast<std::size_t>(i)]->GetNumberOfValues());
    EXPECT_NEAR(moved.FStartTime, second->FStartTime - 0.0025, 1e-12);
    EXPECT_EQ(compared->FActGeneralSettings->GetChannelSettings(i + 4).FChannelOn,
              second->FActGeneralSettings->GetChannelSettings(i).FChannelOn);
    EXPECT_EQ(compared->FGeneralSettings->GetChannelSettings(i + 4).FVarName,
              second->FGeneralSettings->GetChannelSettings(i).FVarName);
    EXPECT_TRUE(compared->FDisplaySettings->GetAxisDisInfoAt(i + 4).FVisible);
  }
  EXPECT_EQ(compared->ChannelLst[1]->GetData(5), first->ChannelLst[1]->GetData(5));
  EXPECT_EQ(compared->ChannelLst[5]->GetData(5), second->ChannelLst[1]->GetData(5));
  EXPECT_NE(first->ChannelLst[1]->GetData(5), second->ChannelLst[1]->GetData(5));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
