// A soak of parameter writes against drivesim over a pseudo-terminal whose link plays
// every fault: answers after the time-out, no answer, wrong frame sums, answers sent
// twice and busy answers naming no time. After each round of writes the drive's own dump
// of its values is compared with what the program reported and shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ParameterWorkListFixture.h"
#include "comm/SharedLinkState.h"
#include "runtime/DebugLog.h"

using namespace vt;
using namespace vt::test;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int SoakParameters = 100;
constexpr int SoakRounds = 100;  // 10,000 writes
constexpr std::int32_t FirstSoakUPID = 12400;

// A UInt16 value as the drive's dump shows it.
std::string DriveBytes(std::int64_t Value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X %02X", static_cast<unsigned>(Value & 0xFF),
                static_cast<unsigned>(Value >> 8 & 0xFF));
  return text;
}

class ParameterSoak : public ParameterWorkList {
 protected:
  // The answers of set telegrams the link has traced since its last set telegram went
  // out, from the debug log's list now filling (newest line first).
  static int AnswersSinceLastWrite() {
    int answers = 0;
    for (const AnsiString& line : DebugManager()->DebugInfoList(DebugManager()->ListID())) {
      if (line.find("OUT: 89") != std::string::npos) break;
      if (line.find("IN: 89") != std::string::npos) ++answers;
    }
    return answers;
  }
  // Starts a client transaction that writes Values (UPID, value); the body runs in the
  // client's turn, later: it keeps its own copy.
  void WriteList(TTransactionClient& Client, std::vector<std::pair<std::int32_t, std::int64_t>> Values) {
    Client.Run([this, Values = std::move(Values)](TServiceClient* C) {
      Service->PrepareModify(C);
      for (const auto& [upid, value] : Values) {
        Find(upid)->SetIntValue(usSI, value);
        Find(upid)->Modify(C);
      }
      Service->ExecuteModify(C);
    });
  }
};

// Every write the program reports done is held by the drive; every write it reports
// failed is either not held or read back and shown. Faults besides the silent answers
// and wrong sums of every round: in one round of ten every answer comes after the
// time-out for a while, in one the answers are sent twice, in one the drive first
// answers busy without naming a time. An answer sent twice is written alone, and the
// next write waits until the copy has reached the link: a copy that comes after the
// next request of its command went out cannot be told from that request's answer by
// its bytes, and the link takes it for that answer.
TEST_F(ParameterSoak, WritesUnderLinkFaultsAreWhatTheyAreReportedToBe) {
  std::string records;
  std::vector<std::string> args{"--pty", "--running=0", "--delay=1", "--silent-every=293", "--bad-sum-every=283"};
  for (int i = 0; i < SoakParameters; ++i) {
    records += ExtraRecord(FirstSoakUPID + i);
    args.push_back("--parameter=" + std::to_string(FirstSoakUPID + i) + ",2,0x0F,7");
  }
  CopyFirmware(records);
  drivesim::TDriveSim sim(args);
  TDevice* device = Login(PtyLink(sim));
  ASSERT_EQ(device->State(), dstStarted);
  // Short time-outs, so that a fault costs little; still far above an answer's time.
  shortTimeout = 50;
  SetMaxNumberOfTries(3);
  TTransactionClient client(Service->Provider());
  int done = 0;
  for (int round = 0; round < SoakRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto value = [&](int I) { return (round * 37 + I) % 256; };
    std::vector<std::pair<std::int32_t, std::int64_t>> values;
    for (int i = 0; i < SoakParameters; ++i) values.emplace_back(FirstSoakUPID + i, value(i));
    std::set<const TParameter*> failed;
    const auto collectFailures = [&] {
      for (const TParameterFailure& failure : Service->FailedParameters()) failed.insert(failure.Parameter);
    };
    if (round % 10 == 5) {
      for (const auto& one : values) {
        sim.Set("duplicate-next=1");
        WriteList(client, {one});
        ASSERT_TRUE(StepUntil([&] { return client.Done; }));
        // The copy may have been lost to a wrong sum, or gone to a status answer.
        const auto copyUntil = TClock::now() + std::chrono::seconds(1);
        StepUntil([&] { return AnswersSinceLastWrite() >= 2 || TClock::now() > copyUntil; });
        collectFailures();
      }
    } else {
      const bool late = round % 10 == 3;
      if (late) sim.Set("delay=75");
      if (round % 10 == 7) sim.Set("busy-next=2 busy-seconds=0 busy-for=20");
      const auto lateUntil = TClock::now() + std::chrono::milliseconds(300);
      bool delayed = late;
      WriteList(client, values);
      ASSERT_TRUE(StepUntil([&] {
        if (delayed && TClock::now() > lateUntil) {
          sim.Set("delay=1");
          delayed = false;
        }
        return client.Done;
      }));
      if (delayed) sim.Set("delay=1");
      collectFailures();
    }

    const auto drive = DriveValues(sim);
    for (int i = 0; i < SoakParameters; ++i) {
      TParameter* node = Find(FirstSoakUPID + i);
      const std::string held = drive.at(static_cast<std::uint16_t>(node->UPID())).first;
      const std::string written = DriveBytes(value(i));
      if (!failed.contains(node)) {
        ++done;
        EXPECT_EQ(held, written) << "reported done: " << node->UPID();
      } else if (held == written) {
        EXPECT_EQ(DriveBytes(node->GetIntValue()), held) << "reported failed, held, not shown: " << node->UPID();
      }
    }
    if (HasFailure()) return;
  }
  // The faults leave most writes through.
  EXPECT_GT(done, SoakRounds * SoakParameters / 2);
  StopDevice(device);
}

}  // namespace
