// A fault sweep of the command table download (FaultSweep.h) over a pseudo-terminal and
// UDP: each download meets one fault at one of its requests, or the user's Cancel there,
// and what the service said (done, or its message) is held against the table drivesim
// holds in its RAM and its flash, by its own decoding. The table's entries lie in
// several of the script's chunks, so that a flash holding some of them new shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandTableFixture.h"
#include "FaultSweep.h"
#include "TransferFaults.h"

namespace {

using namespace vt;
using namespace vt::test;

class CommandTableSweep : public CommandTableDrive {
 protected:
  // A table of 48 entries, six of the script's chunks: a sweep of every phase at a cost.
  void SetUp() override {
    CommandTableDrive::SetUp();
    CopyFirmware([](const std::string&, std::string& Contents) {
      if (const auto at = Contents.find("/NumOfCmdTabEntries 255"); at != std::string::npos)
        Contents.replace(at, 23, "/NumOfCmdTabEntries 48");
    });
  }
  static std::string Joined(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines) text += line + "\n";
    return text;
  }
  static THeld Held(drivesim::TDriveSim& Sim) {
    return {Joined(DriveTable(Sim, "ram")), Joined(DriveTable(Sim, "flash"))};
  }
  // Entries in the first, a middle and the last chunk, their targets new with each run.
  static void DefineTable(TCommandTableService& Table, int Run) {
    const int entries[] = {1, 24, 48};
    for (int k = 0; k < 3; ++k) Define(Table, entries[k], Run * 1000 + k, -1);
  }
  // Steps until the download has ended and its caller was answered.
  bool Finished(TCommandTableService& Table, const int& Responses, int Expected, TArmedFault* Fault = nullptr) {
    return StepUntil([&] {
      if (Fault) Fault->Tick();
      return Responses == Expected && Table.GetReady();
    });
  }

  void Sweep(bool Udp) {
    SCOPED_TRACE(Udp ? "udp" : "pty");
    drivesim::TDriveSim sim({Udp ? "--udp4" : "--pty"});
    TCommandTableService* table = Login(Udp ? Udp4Link(sim) : PtyLink(sim), u"GUEST");
    ASSERT_NE(table, nullptr);
    UseSoakTimeOuts();
    sim.Set("fault-silent-ms=200");
    int run = 0, responses = 0;
    const auto download = [&] {
      DefineTable(*table, ++run);
      Messages.clear();
      table->Download(false, [&](void*) { ++responses; });
    };
    const int requests = RequestsOf(sim, [&] {
      download();
      ASSERT_TRUE(Finished(*table, responses, responses + 1));
    });
    ASSERT_TRUE(Messages.empty()) << Messages.front();
    // W writes, W reads of the RAM, the save, W reads again: each phase's first and last.
    const int writes = (requests - 1) / 3;
    const std::vector<int> boundaries = {writes, writes + 1, 2 * writes, 2 * writes + 1, 2 * writes + 2};
    TSweepTally tally(std::string("command table download over ") + (Udp ? "UDP" : "a pty"));
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests, 9, boundaries)) {
      SCOPED_TRACE(Describe(point));
      // The drive as after a power cycle: its RAM holds what its flash holds.
      sim.Set("reboot=1");
      const THeld old = Held(sim);
      const int expected = responses + 1;
      TArmedFault fault(sim, point, [&] { table->CancelDownload(); });
      download();
      ASSERT_TRUE(Finished(*table, responses, expected, &fault));
      TOutcome said{!table->Modified() && Messages.empty(), ""};
      for (const std::string& message : Messages) said.Message += message;
      const std::string sent = Joined(TableLines(*table));
      ExpectHolds(said, old, {sent, sent}, Held(sim), {"the old", "of the new command table"});
      tally.Add(said, fault.Reached());
      if (HasFailure()) break;
      if (point.Fault == TFault::Silent) StepFor(250);
    }
  }
};

TEST_F(CommandTableSweep, ADownloadIsReportedAsTheDriveHoldsIt) {
  Sweep(false);
  Sweep(true);
}

}  // namespace
