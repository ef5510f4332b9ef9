// Fault sweeps of the parameter service against drivesim, over a pseudo-terminal and UDP:
// a read of parameters one by one and in lists, the check for parameters the drive
// changed itself with a user's write arriving in it, and the default procedure. Each meets
// every fault at each of its requests; afterwards every parameter shows what the drive
// holds, or a message names it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "FileText.h"
#include "ParameterWorkListFixture.h"
#include "TransferFaults.h"
#include "comm/SharedLinkState.h"
#include "comm/client/TalkInterface.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"

using namespace vt;
using namespace vt::test;

namespace {

constexpr std::int32_t FirstSweepUPID = 12400;
constexpr int SweepParameters = 4;
// How long a silent drive or a rebooting one stays deaf.
constexpr int DeafMs = 300;

// Value's low bytes as the drive's dump shows them, as many as Held has.
std::string BytesOf(std::int64_t Value, const std::string& Held) {
  std::string text;
  for (std::size_t i = 0; i < (Held.size() + 1) / 3; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(Value >> (8 * i) & 0xFF));
    text += (i ? " " : "") + std::string(byte);
  }
  return text;
}

std::string UPIDText(std::int32_t UPID) {
  char text[16];
  std::snprintf(text, sizeof text, "UPID %04Xh", static_cast<unsigned>(UPID));
  return text;
}

class ParameterSweep : public ParameterWorkList {
 protected:
  // Steps until Pred holds, for Ms at most.
  bool StepWithin(int Ms, const std::function<bool()>& Pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    bool held = false;
    StepUntil([&] { return (held = Pred()) || std::chrono::steady_clock::now() > until; });
    return held;
  }
  struct TRun {
    const char* Name;
    bool Serial;
    bool Lists;  // the drive reads lists of values, of both memories
  };

  // A drive with the sweep's parameters, logged in; no status polls, so that each fault
  // meets the request meant.
  TDevice* Open(std::unique_ptr<drivesim::TDriveSim>& Sim, const TRun& Run) {
    std::string records;
    std::vector<std::string> args{Run.Serial ? "--pty" : "--udp4", "--running=0",
                                  "--command-set=" + std::string(Run.Lists ? "3" : "1"),
                                  "--fault-silent-ms=" + std::to_string(DeafMs),
                                  "--reboot-for=" + std::to_string(DeafMs)};
    for (int i = 0; i < SweepParameters; ++i) {
      records += ExtraRecord(FirstSweepUPID + i);
      args.push_back("--parameter=" + std::to_string(FirstSweepUPID + i) + ",2,0x0F,7");
    }
    CopyFirmware(records);
    Sim = std::make_unique<drivesim::TDriveSim>(args);
    TDevice* device = Login(Run.Serial ? PtyLink(*Sim) : Udp4Link(*Sim));
    EXPECT_EQ(device->State(), dstStarted);
    EXPECT_EQ(device->MultParValueEnable(), Run.Lists);
    UseSoakTimeOuts();
    ApplicationState().ScanBreakCounter = 1 << 30;
    return device;
  }
  static std::vector<std::int32_t> SweepUPIDs() {
    std::vector<std::int32_t> upids;
    for (int i = 0; i < SweepParameters; ++i) upids.push_back(FirstSweepUPID + i);
    return upids;
  }
  // The drive takes new values itself, each run others.
  static void NewDriveValues(drivesim::TDriveSim& Sim, const std::vector<std::int32_t>& UPIDs, int Run) {
    for (std::size_t i = 0; i < UPIDs.size(); ++i)
      Sim.Set("change=" + std::to_string(UPIDs[i]) + ":" + std::to_string((Run * 37 + i * 11 + 1) % 256));
  }
  // Starts a client's write of one value, as the view writes what the user typed.
  void StartWrite(TTransactionClient& Client, std::int32_t UPID, std::int64_t Value) {
    Client.Run([this, UPID, Value](TServiceClient* C) {
      Service->PrepareModify(C);
      Find(UPID)->SetIntValue(usSI, Value);
      Find(UPID)->Modify(C);
      Service->ExecuteModify(C);
    });
  }
  // Starts a client's read of the parameters, as the view reads a folder.
  void StartRead(TTransactionClient& Client, const std::vector<std::int32_t>& UPIDs) {
    Client.Run([this, UPIDs](TServiceClient* C) {
      Service->PrepareUpdate(C);
      for (const std::int32_t upid : UPIDs) {
        Find(upid)->Invalidate(C);
        Find(upid)->Update(C);
      }
      Service->ExecuteUpdate(C);
    });
  }
  // Runs Start under the fault until Finished; a deaf drive is given time to hear again.
  // A read first lets the link log in again after a fault, so that the fault meets the
  // request meant; the messages are those of the run.
  bool RunUnder(drivesim::TDriveSim& Sim, const TFaultPoint& Point, const std::function<void()>& Start,
                const std::function<bool()>& Finished, bool& Reached) {
    TTransactionClient settle(Service->Provider());
    StartRead(settle, {FirstSweepUPID});
    if (!StepUntil([&] { return settle.Done; })) return false;
    Messages.clear();
    Questions.clear();
    const bool lost = Point.Fault == TFault::LinkLost;
    {
      TArmedFault fault(Sim, Point);
      Start();
      // Once the link is lost the status polls go on, as they would have all along: they
      // find the connection lost, and what is left fails at once.
      if (!StepUntil([&] {
            if (lost && fault.Reached()) ApplicationState().ScanBreakCounter = 0;
            return Finished();
          }))
        return false;
      Reached = fault.Reached();
    }
    if (lost && !StepUntil([&] { return Service->Device()->DeviceType() == dtOnline; })) return false;
    ApplicationState().ScanBreakCounter = 1 << 30;
    if (Point.Fault == TFault::Silent || Point.Fault == TFault::Reboot || lost) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeafMs + 100);
      StepUntil([&] { return std::chrono::steady_clock::now() > until; });
    }
    return true;
  }
  std::string Shown() const {
    std::string text;
    for (const std::string& message : Messages) text += "\n  shown: " + message;
    return text;
  }
  // Whether a message or a question named the parameter, or counted it among more than
  // it names.
  bool Named(std::int32_t UPID) const {
    for (const auto* texts : {&Messages, &Questions})
      for (const std::string& text : *texts)
        if (text.find(UPIDText(UPID)) != std::string::npos || text.find(" parameters more") != std::string::npos)
          return true;
    return false;
  }
  // Each parameter shows what the drive holds in each memory it shows, or a message
  // names it; the number of those that show it.
  int ExpectShownOrNamed(drivesim::TDriveSim& Sim, const std::vector<std::int32_t>& UPIDs) {
    const auto drive = DriveValues(Sim);
    int shown = 0;
    for (const std::int32_t upid : UPIDs) {
      TParameter* node = Find(upid);
      const auto& [stored, working] = drive.at(static_cast<std::uint16_t>(node->UPID()));
      const bool right = node->GetValid() && BytesOf(node->GetIntValue(), stored) == stored &&
                         (!node->RAMValueExists() || BytesOf(node->GetRAMIntValue(), working) == working);
      shown += right;
      if (right || Named(upid)) continue;
      ADD_FAILURE() << "UPID " << upid << " shows " << (node->GetValid() ? BytesOf(node->GetIntValue(), stored) : "***")
                    << " where the drive holds " << stored << ", and no message names it" << Shown();
    }
    return shown;
  }
  TOutcome Said(const std::vector<std::int32_t>& UPIDs, int Shown) const {
    const bool done = Service->FailedParameters().empty() && Shown == static_cast<int>(UPIDs.size());
    return {done, Messages.empty() ? "" : Messages.front()};
  }

  // The drive holds the written value, or a message names the parameter.
  void ExpectWrittenOrNamed(drivesim::TDriveSim& Sim, std::int32_t UPID, std::int64_t Value) {
    const std::string held = DriveValue(Sim, static_cast<std::uint16_t>(UPID));
    EXPECT_TRUE(held == DriveBytes(Value) || Named(UPID))
        << "UPID " << UPID << " written " << DriveBytes(Value) << ", the drive holds " << held << ", no message"
        << Shown();
  }

  static constexpr TRun Runs[] = {{"pty, one by one", true, false},
                                  {"udp, one by one", false, false},
                                  {"pty, lists", true, true},
                                  {"udp, lists", false, true}};
};

// A read of a folder's parameters, one by one and in lists: a value shown is the drive's,
// in both memories; a value that could not be read is named in a message.
TEST_F(ParameterSweep, ReadsShowWhatTheDriveHoldsOrNameTheFailure) {
  for (const TRun& run : Runs) {
    SCOPED_TRACE(run.Name);
    std::unique_ptr<drivesim::TDriveSim> sim;
    TDevice* device = Open(sim, run);
    const std::vector<std::int32_t> upids = SweepUPIDs();
    TTransactionClient client(Service->Provider());
    const int requests = RequestsOf(*sim, [&] {
      StartRead(client, upids);
      ASSERT_TRUE(StepUntil([&] { return client.Done; }));
    });
    TSweepTally tally(std::string("parameter read, ") + run.Name);
    int n = 0;
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      NewDriveValues(*sim, upids, ++n);
      bool reached = false;
      ASSERT_TRUE(RunUnder(
          *sim, point, [&] { StartRead(client, upids); }, [&] { return client.Done; }, reached));
      const int shown = ExpectShownOrNamed(*sim, upids);
      EXPECT_TRUE(Service->IsReady());
      tally.Add(Said(upids, shown), reached);
      if (HasFailure()) break;
    }
    LogOut(device);
    if (HasFailure()) return;
  }
}

// The check for parameters the drive changed itself (its poll and the reread of those it
// names) with a user's write and read arriving while it runs: they wait for the check, the
// check ends ready whatever its poll met, and the changed values show or are named.
TEST_F(ParameterSweep, TheChangeCheckLetsTheUserWaitAndEndsReady) {
  // Lists: a check that lost its poll rereads everything, a few lists.
  for (const TRun& run : {Runs[2], Runs[3]}) {
    SCOPED_TRACE(run.Name);
    std::unique_ptr<drivesim::TDriveSim> sim;
    TDevice* device = Open(sim, run);
    const std::vector<std::int32_t> changed{FirstSweepUPID, FirstSweepUPID + 1};
    const std::int32_t read = FirstSweepUPID + 2, written = FirstSweepUPID + 3;
    TTransactionClient writer(Service->Provider()), reader(Service->Provider());
    int n = 0;
    // The drive changes two values; the check starts, and once its poll is out the user
    // writes one value and reads another.
    const auto start = [&] {
      NewDriveValues(*sim, changed, ++n);
      NewFrames(*sim, run.Serial ? "pty0" : "udp4-0");
      Service->RefreshParameters();
      ASSERT_TRUE(StepWithin(5000, [&] { return !NewFrames(*sim, run.Serial ? "pty0" : "udp4-0").empty(); }))
          << "the check sent no poll";
      StartWrite(writer, written, n);
      StartRead(reader, {read});
    };
    const auto finished = [&] {
      return writer.Done && reader.Done && Service->IsReady() && !Service->ReadFlag;
    };
    const int requests = RequestsOf(*sim, [&] {
      start();
      ASSERT_TRUE(StepUntil(finished));
    });
    TSweepTally tally(std::string("change check, ") + run.Name);
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      bool reached = false;
      ASSERT_TRUE(RunUnder(*sim, point, start, finished, reached));
      EXPECT_EQ(writer.Error, "");
      EXPECT_EQ(reader.Error, "");
      ExpectWrittenOrNamed(*sim, written, n);
      std::vector<std::int32_t> shown = changed;
      shown.push_back(read);
      const int right = ExpectShownOrNamed(*sim, shown);
      tally.Add({right == 3 && Messages.empty(), Messages.empty() ? "" : Messages.front()}, reached);
      if (HasFailure()) break;
    }
    LogOut(device);
    if (HasFailure()) return;
  }
}

// The default procedure of the MC and application instances by the bundled script, with
// the rotary defaults that follow MC without OS and the reread of every parameter: each
// value shows what the drive holds, defaulted or not, or a message names it.
TEST_F(ParameterSweep, DefaultsShowWhatTheDriveHoldsOrNameTheFailure) {
  InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
  StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
  RegisterScriptClasses(*StorageManager);
  if (!TalkInterfaceFactory()) InitTalkInterfaceServer();
  const std::string script = FileText(std::string(VT_DATA_DIR) + "/Archives/ParameterService/DefaultParameters.sct");
  WriteFile("Archives\\ParameterService.sla", ArchiveEntryBytes("DefaultParameters.sct", script));
  constexpr std::uint8_t MCAndApplication = 0x0A;
  constexpr int Defaulting = 2 + 9;  // the instances', then the rotary defaults' requests: sampled
  for (const TRun& run : {Runs[2], Runs[3]}) {
    SCOPED_TRACE(run.Name);
    std::unique_ptr<drivesim::TDriveSim> sim;
    TDevice* device = Open(sim, run);
    // The OS's axis number (kept), MC's maximum velocity, two rotary parameters and the
    // application's.
    std::vector<std::int32_t> checked{0x0115, 0x1000, 0x0801, 0x0808};
    for (const std::int32_t upid : SweepUPIDs()) checked.push_back(upid);
    TTransactionClient client(Service->Provider());
    int n = 0;
    // Values other than the defaults, shown, before each run.
    const auto prepare = [&] {
      NewDriveValues(*sim, checked, ++n);
      StartRead(client, checked);
      ASSERT_TRUE(StepUntil([&] { return client.Done; }));
    };
    const auto finished = [&] {
      return Service->IsReady() && !Service->ReadFlag && !Service->ParameterDefaulted && !Service->DefRotFlag &&
             Service->Provider().Status() == psIdle && !Service->Provider().UpdateRequest();
    };
    const auto start = [&] { Service->DefaultParameters(MCAndApplication, false); };
    prepare();
    const int requests = RequestsOf(*sim, [&] {
      start();
      ASSERT_TRUE(StepUntil(finished));
    });
    // Each instance's request, the first and last rotary default, the reread's first list.
    const std::vector<int> boundaries{1, 2, 3, Defaulting, Defaulting + 1};
    TSweepTally tally(std::string("default parameters, ") + run.Name);
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests, 5, boundaries)) {
      SCOPED_TRACE(Describe(point));
      prepare();
      bool reached = false;
      ASSERT_TRUE(RunUnder(*sim, point, start, finished, reached));
      const int right = ExpectShownOrNamed(*sim, checked);
      const bool said = !Messages.empty() || !Questions.empty();
      tally.Add({right == static_cast<int>(checked.size()) && !said, said ? Shown() : ""}, reached);
      if (HasFailure()) break;
    }
    LogOut(device);
    if (HasFailure()) break;
  }
  InstallScriptTaskManager(nullptr);
}

}  // namespace
