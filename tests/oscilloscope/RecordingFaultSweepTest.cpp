// A recording of drivesim's signals swept with one fault at each of its requests (a
// sample of them), over a pseudo-terminal and UDP, at scope versions 40h and 30h, and a
// continuous one of two rounds: the set-up, the start, the status polls, the read-back and
// the upload. A recording reported done shows what the drive recorded, whole: its sample
// clock at every sample time and the position signal at that tick, risen through 0 at the
// trigger. Any other end is said in a box and shows nothing valid; a continuous one may
// still show its first round, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "Launcher.h"
#include "OsciDriveFixture.h"
#include "TransferFaults.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/RecordingSettings.h"

namespace {

using namespace vt;
using namespace vt::test;

constexpr int Samples = 100, Period = 2, Pretrigger = 10;

struct TSweepCase {
  const char* Link;
  const char* Version;
  bool Continuous;
  int Step;
};

class RecordingFaultSweep : public OsciDriveFixture {
 protected:
  // Starts the recording and steps until it has ended (Tick on every step): what the
  // program said of it.
  // A continuous recording stops after its second round.
  TOutcome Record(TOsciClient& Client, const std::function<void()>& Tick = {}) {
    std::vector<std::int32_t> notices;
    Client.FOnNotifyAction = [&](std::int32_t Value) {
      notices.push_back(Value);
      if (std::count(notices.begin(), notices.end(), 2) == 2) Client.Stop();
    };
    Boxes.clear();
    Client.Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    EXPECT_TRUE(StepUntil([&] {
      if (Tick) Tick();
      return (Client.ClientState == csReady && !Client.IsCurrentClient()) || std::chrono::steady_clock::now() > end;
    }));
    EXPECT_FALSE(Client.IsCurrentClient()) << "the recording never ended";
    Client.FOnNotifyAction = nullptr;
    std::string boxes;
    for (const std::string& box : Boxes) boxes += box + "\n";
    return {!notices.empty() && notices.back() == 2, boxes};
  }

  // What the recording shows: nothing valid, the drive's recording, or where it is not.
  static std::string Shown(const TOsciClient& Client) {
    if (!Client.FValidData) return "nothing valid";
    const TChanData& clock = *Client.ChannelLst[0];
    const TChanData& position = *Client.ChannelLst[1];
    if (clock.GetNumberOfValues() != Samples || position.GetNumberOfValues() != Samples)
      return "samples: " + std::to_string(clock.GetNumberOfValues()) + ", " +
             std::to_string(position.GetNumberOfValues());
    for (int i = 0; i < Samples; ++i) {
      const std::int64_t tick = clock.DataArray.GetValue(i, 0);
      if (i > 0 && tick - clock.DataArray.GetValue(i - 1, 0) != Period)
        return "sample " + std::to_string(i) + " not the next sample time: " + std::to_string(tick);
      if (static_cast<std::int32_t>(position.DataArray.GetValue(i, 0)) != Saw(tick))
        return "sample " + std::to_string(i) + " not the signal at its time";
    }
    if (Saw(clock.DataArray.GetValue(Pretrigger - 1, 0)) >= 0 || Saw(clock.DataArray.GetValue(Pretrigger, 0)) < 0)
      return "not triggered at sample " + std::to_string(Pretrigger);
    return "the drive's recording";
  }

  // A reboot's silence is shorter than the tries of a request, so that the program goes on
  // talking to a drive that restarted; a silence is longer.
  void Sweep(const TSweepCase& Case) {
    const bool serial = std::string(Case.Link) == "--pty";
    drivesim::TDriveSim sim(
        {Case.Link, "--fault-silent-ms=300", "--reboot-for=60", std::string("--scope-version=") + Case.Version});
    TOsciService* service = Login(sim, serial);
    ASSERT_NE(service, nullptr);
    service->FPollPauseMs = 20;
    UseSoakTimeOuts();
    TOsciClient* client = SignalRecording(*service, Samples, Period);
    ASSERT_NE(client, nullptr);
    if (Case.Continuous) client->FGeneralSettings->FAcqMode = amContinuous;
    const THeld none{"nothing valid", ""}, recorded{"the drive's recording", ""};
    TOutcome clean;
    const int requests = RequestsOf(sim, [&] { clean = Record(*client); });
    ASSERT_TRUE(clean.Done) << clean.Message;
    ASSERT_EQ(Shown(*client), recorded.Ram);
    TSweepTally tally(std::string(Case.Continuous ? "continuous" : "single") + " recording, version " + Case.Version +
                      " over " + (serial ? "a pty" : "UDP"));
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests, Case.Step)) {
      SCOPED_TRACE(Describe(point));
      TArmedFault fault(sim, point, [&] { client->Abort(); });
      TOutcome said = Record(*client, [&] { fault.Tick(); });
      tally.Add(said, fault.Reached());
      // The user's abort needs no word.
      if (point.Fault == TFault::Cancelled && !said.Done && said.Message.empty()) said.Message = "aborted";
      ExpectHolds(said, none, recorded, {Shown(*client), ""});
      const bool firstRound = Case.Continuous && Shown(*client) == recorded.Ram;
      EXPECT_TRUE(said.Done || !client->FValidData || firstRound)
          << "a failed recording is shown valid: " << Shown(*client);
      if (HasFailure()) break;
    }
  }
};

TEST_F(RecordingFaultSweep, ARecordingIsDoneOnlyWhenItShowsWhatTheDriveRecorded) {
  for (const TSweepCase& c : {TSweepCase{"--pty", "0x40", false, 4}, TSweepCase{"--udp4", "0x40", false, 4},
                              TSweepCase{"--udp4", "0x30", false, 6}, TSweepCase{"--udp4", "0x40", true, 10}}) {
    SCOPED_TRACE(std::string(c.Link) + " " + c.Version + (c.Continuous ? " continuous" : ""));
    Sweep(c);
  }
}

}  // namespace
