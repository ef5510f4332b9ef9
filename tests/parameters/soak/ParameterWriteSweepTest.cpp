// Fault sweeps of parameter writes, over a pseudo-terminal and UDP: one value, a list of
// three (one with a working copy the view shows) and a raw-data file's import, each run
// with one fault at one of its requests. Per parameter of a write, what the program said
// (not named in the message: done) is held against what the drive holds in its working
// and stored memory; a parameter named failed shows what the drive holds.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FaultSweep.h"
#include "ParameterWorkListFixture.h"
#include "TransferFaults.h"

using namespace vt;
using namespace vt::test;

namespace {

using TValues = std::vector<std::pair<std::int32_t, std::int64_t>>;

// Two UInt16 parameters of both memories besides the firmware's; Jog step (1011h) has a
// working copy the view shows.
constexpr std::int32_t FirstExtra = 12400, JogStep = 4113;
std::string ExtraParameter(std::int32_t UPID) { return "--parameter=" + std::to_string(UPID) + ",2,0x0F,7"; }

// A two-byte value as the drive's dump writes it.
std::string TwoBytes(std::int64_t Value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X", static_cast<unsigned>(Value & 0xFF),
                static_cast<unsigned>(Value >> 8 & 0xFF));
  return text;
}

class ParameterWriteSweep : public ParameterWorkList, public testing::WithParamInterface<TSweepLink> {
 protected:
  TDevice* Open(drivesim::TDriveSim& Sim) {
    TDevice* device = Login(GetParam().Serial ? PtyLink(Sim) : Udp4Link(Sim));
    EXPECT_EQ(device->State(), dstStarted);
    // The changed-parameter poll stays off: its requests would take the sweep's points.
    ApplicationState().ParaRefreshFlag = 0;
    UseSoakTimeOuts();
    return device;
  }
  // A parameter as the drive holds it: its working and its stored value.
  using TDrive = std::map<std::uint16_t, std::pair<std::string, std::string>>;
  static THeld Held(const TDrive& Drive, std::int32_t UPID) {
    const auto& [stored, working] = Drive.at(static_cast<std::uint16_t>(UPID));
    return {working, stored};
  }
  // What the program said of one parameter: done, or the message's line that names it.
  TOutcome Said(std::int32_t UPID) const {
    TOutcome said{true, ""};
    for (const TParameterFailure& failure : Service->FailedParameters())
      if (failure.Parameter == Find(UPID)) said.Done = false;
    if (said.Done) return said;
    const std::string upid = "(UPID " + FourHex(UPID) + "h)";
    for (const std::string& message : Messages) {
      const std::size_t at = message.find(upid);
      if (at == std::string::npos) continue;
      const std::size_t begin = message.rfind('\n', at), end = message.find('\n', at);
      said.Message = message.substr(begin == std::string::npos ? 0 : begin + 1,
                                    end == std::string::npos ? std::string::npos : end - begin - 1);
    }
    return said;
  }
  static std::string FourHex(std::int32_t UPID) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(UPID));
    return text;
  }
  // The value a parameter shows.
  std::string Shown(std::int32_t UPID) const {
    TParameter* node = Find(UPID);
    return node->GetValid() ? TwoBytes(node->GetIntValue()) : "none";
  }

  // What the drive holds of a sent value: its stored value and, where it has one the view
  // shows, its working value.
  THeld Sent(const TDrive& Before, std::int32_t UPID, std::int64_t Value) const {
    return {Find(UPID)->RAMValueExists() ? TwoBytes(Value) : Held(Before, UPID).Ram, TwoBytes(Value)};
  }

  // Sweeps Run, which sends the parameters UPIDs values the drive does not hold yet;
  // Check holds one run's outcome against the drive, the outcome told the tally.
  void Sweep(const char* Name, const std::vector<std::int32_t>& UPIDs, const std::function<void(const TValues&)>& Run,
             const std::function<TOutcome(const TValues&, const TDrive&, const TDrive&)>& Check) {
    CopyFirmware(ExtraRecord(FirstExtra) + ExtraRecord(FirstExtra + 1));
    drivesim::TDriveSim sim({GetParam().Serial ? "--pty" : "--udp4", "--running=0", "--command-set=3",
                             "--fault-silent-ms=300", "--reboot-for=300", ExtraParameter(FirstExtra),
                             ExtraParameter(FirstExtra + 1)});
    TDevice* device = Open(sim);
    int round = 0;
    const auto values = [&] {
      TValues list;
      ++round;
      for (std::size_t i = 0; i < UPIDs.size(); ++i) list.emplace_back(UPIDs[i], 20 + (round * 7 + i * 3) % 200);
      return list;
    };
    const int requests = RequestsOf(sim, [&] { Run(values()); });
    TSweepTally tally(std::string(Name) + " (" + GetParam().Name + ")");
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      ASSERT_TRUE(StepUntil([&] { return device->DeviceType() == dtOnline; }));
      const TValues sent = values();
      const TDrive before = DriveValues(sim);
      Messages.clear();
      bool reached = false;
      {
        TArmedFault fault(sim, point);
        Run(sent);
        reached = fault.Reached();
      }
      tally.Add(Check(sent, before, DriveValues(sim)), reached);
      if (HasFailure()) break;
    }
    StopDevice(device);
  }
  // Sweeps a write transaction of the parameters: each is held against what was said of it.
  void SweepWrite(const char* Name, const std::vector<std::int32_t>& UPIDs) {
    std::unique_ptr<TTransactionClient> client;  // once the sweep logged in
    Sweep(
        Name, UPIDs,
        [&](const TValues& Values) {
          if (!client) client = std::make_unique<TTransactionClient>(Service->Provider());
          Write(*client, Values);
        },
        [&](const TValues& Values, const TDrive& Before, const TDrive& After) {
          TOutcome any{true, ""};
          for (const auto& [upid, value] : Values) {
            SCOPED_TRACE("UPID " + FourHex(upid));
            const TOutcome said = Said(upid);
            const THeld now = Held(After, upid);
            ExpectHolds(said, Held(Before, upid), Sent(Before, upid, value), now,
                        {"was not written", "the drive holds the new value"});
            if (said.Done) continue;
            any = said;
            const std::string shown = Shown(upid);
            EXPECT_TRUE(shown == now.Flash || shown == "none") << "shows " << shown << ", holds " << now.Flash;
          }
          return any;
        });
  }
};

TEST_P(ParameterWriteSweep, OneValue) { SweepWrite("parameter write", {FirstExtra}); }

TEST_P(ParameterWriteSweep, AList) { SweepWrite("parameter list write", {FirstExtra, JogStep, FirstExtra + 1}); }

// A raw-data file of three parameters imported: done when it says it finished and nothing
// else; the file's values as a whole against the drive's. The drive takes a parameter's
// stored and working value one parameter at a time, and has no write of a list that takes
// all or nothing: both memories are judged as working memory, a failure by its words.
TEST_P(ParameterWriteSweep, RawDataImport) {
  const auto joined = [](const std::vector<THeld>& Parts) {
    THeld all;
    for (const THeld& part : Parts) all.Ram += part.Ram + "/" + part.Flash + "|";
    return all;
  };
  Sweep(
      "raw-data import", {FirstExtra, JogStep, FirstExtra + 1},
      [&](const TValues& Values) {
        std::vector<AnsiString> lines{"@FileType,PVL", "@FormatVersion,2"};
        for (const auto& [upid, value] : Values) lines.push_back(FourHex(upid) + "h, " + FourHex(value) + "h, ,");
        lines.emplace_back("@EndOfFile");
        Service->SetParameterValue_PVL(lines);
        EXPECT_TRUE(StepUntil([&] { return Service->IsReady() && !Service->PVL_Flag; }));
      },
      [&](const TValues& Values, const TDrive& Before, const TDrive& After) {
        std::vector<THeld> old, sent, now;
        for (const auto& [upid, value] : Values) {
          old.push_back(Held(Before, upid));
          sent.push_back(Sent(Before, upid, value));
          now.push_back(Held(After, upid));
        }
        TOutcome said{Messages == std::vector<std::string>{"finish with import RawData"}, ""};
        for (const std::string& message : Messages) said.Message += message + "\n";
        ExpectHolds(said, joined(old), joined(sent), joined(now), {"", "part of the file's values"});
        return said;
      });
}

INSTANTIATE_TEST_SUITE_P(Links, ParameterWriteSweep,
                         testing::Values(TSweepLink{"Serial", true}, TSweepLink{"Udp", false}),
                         [](const testing::TestParamInfo<TSweepLink>& Info) { return std::string(Info.param.Name); });

}  // namespace
