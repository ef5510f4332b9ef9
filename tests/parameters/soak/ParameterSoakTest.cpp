// Soaks of parameter transfers against drivesim whose link plays every fault: answers
// after the time-out, no answer, wrong frame sums, answers sent twice, busy answers and
// reboots. After each list the drive's own dump of its values is compared with what the
// program reported and shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ParameterWorkListFixture.h"
#include "TransferFaults.h"
#include "comm/SharedLinkState.h"
#include "runtime/diagnostics/DebugLog.h"

using namespace vt;
using namespace vt::test;

namespace {

using TClock = std::chrono::steady_clock;

constexpr int SoakParameters = 100;
constexpr int SoakRounds = 100;  // 10,000 writes
constexpr std::int32_t FirstSoakUPID = 12400;
// Answers sent twice: on a serial line every answer of a list; on UDP two, as a login
// that resynchronises the link may go first and take one.
const std::string EveryCopy = "duplicate-next=1000", PlainCopies = "duplicate-next=2";

class ParameterSoak : public ParameterWorkList {
 protected:
  // The answers with the command byte (set telegrams "89", get telegrams "88") the link
  // has traced since its last telegram of it went out, from the debug log's list now
  // filling (newest line first).
  static int AnswersSinceLastRequest(const std::string& Command) {
    int answers = 0;
    for (const AnsiString& line : DebugManager()->DebugInfoList(DebugManager()->ListID())) {
      if (line.find("OUT: " + Command) != std::string::npos) break;
      if (line.find("IN: " + Command) != std::string::npos) ++answers;
    }
    return answers;
  }
  // Steps until the copy of the last answer with the command byte has reached the link,
  // a second at most: it may have been lost to a wrong sum, or gone to a status answer.
  void WaitForCopy(const std::string& Command) {
    const auto copyUntil = TClock::now() + std::chrono::seconds(1);
    StepUntil([&] { return AnswersSinceLastRequest(Command) >= 2 || TClock::now() > copyUntil; });
  }
  // The parameters the last list could not read or write.
  std::set<const TParameter*> Failures() const {
    std::set<const TParameter*> failed;
    for (const TParameterFailure& failure : Service->FailedParameters()) failed.insert(failure.Parameter);
    return failed;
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
  static std::vector<std::int32_t> UpidsOf(const std::vector<std::pair<std::int32_t, std::int64_t>>& Values) {
    std::vector<std::int32_t> upids;
    for (const auto& [upid, value] : Values) upids.push_back(upid);
    return upids;
  }
  // Starts a client transaction that reads the parameters again.
  void ReadList(TTransactionClient& Client, std::vector<std::int32_t> UPIDs) {
    Client.Run([this, UPIDs = std::move(UPIDs)](TServiceClient* C) {
      Service->PrepareUpdate(C);
      for (const std::int32_t upid : UPIDs) {
        Find(upid)->Invalidate(C);
        Find(upid)->Update(C);
      }
      Service->ExecuteUpdate(C);
    });
  }
};

// Every write the program reports done is held by the drive; every write it reports
// failed is either not held or read back and shown. Faults besides the silent answers
// and wrong sums of every round: in one round of ten every answer comes after the
// time-out for a while, in one every answer is sent twice, in one the drive first
// answers busy without naming a time.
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
  UseSoakTimeOuts();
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
    const bool late = round % 10 == 3;
    if (late) sim.Set("delay=75");
    if (round % 10 == 5) sim.Set(EveryCopy);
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
    sim.Set("duplicate-next=0");
    collectFailures();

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

// The link soak's size: lists of ten parameters per link and time-out, eight (one of
// each fault) in a normal run; VT_SOAK_LISTS=50 gives the full soak of 2,000 writes and
// 2,000 reads.
int LinkSoakLists() {
  const char* lists = std::getenv("VT_SOAK_LISTS");
  return lists ? std::max(1, std::atoi(lists)) : 8;
}

constexpr int LinkSoakListSize = 10;

struct TLinkSoakRun {
  const char* Name;
  bool Serial;
  std::int32_t TimeoutMs;
};
// Named in the test's listing by its name, not by its bytes, which hold a pointer.
void PrintTo(const TLinkSoakRun& Run, std::ostream* Out) { *Out << Run.Name; }

// The fault each list meets, in turn, for the time-out T and five tries on a serial line
// or UDP; the drive's
// silences and (on the serial line) wrong frame sums come on top at their own pace. A
// late answer holds up those behind it, which still come within their tries. When the
// status poll meets a fault its tries do not outlast, the device takes the connection
// for lost until a poll is answered again: the transfers meanwhile fail unsent.
std::vector<std::string> ListFaults(std::int32_t T, bool Serial) {
  const auto ms = [T](int Tenths) { return std::to_string(T * Tenths / 10); };
  return {
      "",
      "late-next=1 late-ms=" + ms(70),  // past two time-outs after the last try's time-out
      Serial ? EveryCopy : PlainCopies,
      "late-next=1 late-ms=" + ms(15) + " duplicate-next=1",  // the copy right behind a late answer
      "late-next=2 late-ms=" + ms(30),
      "busy-next=1 busy-seconds=0 busy-for=" + ms(5),
      "ee-next=1",
      "reboot=1 silent-next=2",  // deaf for a while after the restart
  };
}

class LinkSoak : public ParameterSoak, public testing::WithParamInterface<TLinkSoakRun> {
 protected:
  struct TCounts {
    int Done = 0, Failed = 0, Wrong = 0;
  };
  // Checks the last list against the drive's values: a write reported done is held; one
  // reported failed but held is shown (or nothing is, its read-back failed too); a read
  // reported done shows what the drive holds.
  void Check(drivesim::TDriveSim& Sim, const std::vector<std::pair<std::int32_t, std::int64_t>>& Values,
             bool Writes, TCounts& Counts) {
    const std::set<const TParameter*> failed = Failures();
    const auto drive = DriveValues(Sim);
    for (const auto& [upid, value] : Values) {
      TParameter* node = Find(upid);
      const bool done = !failed.contains(node);
      ++(done ? Counts.Done : Counts.Failed);
      const std::string written = DriveBytes(value), held = drive.at(static_cast<std::uint16_t>(upid)).first;
      const std::string shown = node->GetValid() ? DriveBytes(node->GetIntValue()) : "none";
      const bool right = !Writes ? !done || shown == held
                         : done  ? held == written
                                 : held != written || shown == held || shown == "none";
      if (right) continue;
      ++Counts.Wrong;
      ADD_FAILURE() << (Writes ? "write" : "read") << (done ? " reported done" : " reported failed") << ": UPID "
                    << upid << " written " << written << ", held " << held << ", shown " << shown;
    }
  }
};

// Every write reported done is held by the drive, every read reported done shows what
// the drive holds, however late, often or seldom the drive answers.
TEST_P(LinkSoak, TransfersReportedDoneAreWhatTheDriveHolds) {
  const TLinkSoakRun& run = GetParam();
  std::string records;
  std::vector<std::string> args{run.Serial ? "--pty" : "--udp4", "--running=0", "--silent-every=41"};
  if (run.Serial) args.emplace_back("--bad-sum-every=37");
  for (int i = 0; i < SoakParameters; ++i) {
    records += ExtraRecord(FirstSoakUPID + i);
    args.push_back("--parameter=" + std::to_string(FirstSoakUPID + i) + ",2,0x0F,7");
  }
  CopyFirmware(records);
  drivesim::TDriveSim sim(args);
  TDevice* device = Login(run.Serial ? PtyLink(sim) : Udp4Link(sim));
  ASSERT_EQ(device->State(), dstStarted);
  shortTimeout = run.TimeoutMs;
  SetMaxNumberOfTries(5);
  TTransactionClient client(Service->Provider());
  const std::vector<std::string> faults = ListFaults(run.TimeoutMs, run.Serial);
  TCounts writes, reads;
  for (int list = 0; list < LinkSoakLists(); ++list) {
    SCOPED_TRACE("list " + std::to_string(list));
    // A fault that cost the status poll its tries takes the link for lost until a poll is
    // answered again; the transfers meanwhile fail unsent. Each list waits for that, as a
    // user would, so that every list meets its own fault.
    ASSERT_TRUE(StepUntil([&] { return device->DeviceType() == dtOnline; }));
    const std::string& fault = faults[list % faults.size()];
    const int first = list % (SoakParameters / LinkSoakListSize) * LinkSoakListSize;
    std::vector<std::pair<std::int32_t, std::int64_t>> values;
    for (int i = first; i < first + LinkSoakListSize; ++i)
      values.emplace_back(FirstSoakUPID + i, (list * 37 + i) % 256);
    // Answers sent twice over UDP: each parameter goes alone, the next once the copy has
    // reached the link. A datagram's copy may come at any time, and one that comes after
    // the next request of its command went out cannot be told from that request's answer.
    // On a serial line the copy is right behind the answer, and the next request waits
    // for it.
    const bool alone = fault == PlainCopies;
    std::vector<std::vector<std::pair<std::int32_t, std::int64_t>>> parts;
    if (alone)
      for (const auto& one : values) parts.push_back({one});
    else
      parts.push_back(values);
    for (const bool writing : {true, false})
      for (const auto& part : parts) {
        if (!fault.empty()) sim.Set(fault);
        if (writing)
          WriteList(client, part);
        else
          ReadList(client, UpidsOf(part));
        ASSERT_TRUE(StepUntil([&] { return client.Done; }));
        if (alone) WaitForCopy(writing ? "89" : "88");
        sim.Set("duplicate-next=0");
        Check(sim, part, writing, writing ? writes : reads);
      }
  }
  std::printf("%s: writes %d done, %d failed, %d wrong; reads %d done, %d failed, %d wrong\n", run.Name, writes.Done,
              writes.Failed, writes.Wrong, reads.Done, reads.Failed, reads.Wrong);
  // The faults leave most transfers through.
  EXPECT_GT(writes.Done, writes.Failed);
  EXPECT_GT(reads.Done, reads.Failed);
  StopDevice(device);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkSoak,
                         testing::Values(TLinkSoakRun{"Serial300ms", true, 300}, TLinkSoakRun{"Udp300ms", false, 300},
                                         TLinkSoakRun{"Serial2s", true, 2000}, TLinkSoakRun{"Udp2s", false, 2000}),
                         [](const testing::TestParamInfo<TLinkSoakRun>& Info) { return std::string(Info.param.Name); });

}  // namespace
