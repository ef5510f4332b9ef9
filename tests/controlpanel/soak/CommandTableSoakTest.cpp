// A soak of command table downloads against drivesim under link faults
// (TransferFaults.h): each download the program reports done is what the drive holds in
// its RAM and its flash, by drivesim's own decoding of its table; every other one is
// reported failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CommandTableFixture.h"
#include "TransferFaults.h"

namespace {

using namespace vt;
using namespace vt::test;

TEST_F(CommandTableDrive, DownloadsUnderLinkFaultsAreWhatTheyAreReportedToBe) {
  drivesim::TDriveSim sim(SoakDriveArgs());
  TDevice* device = LoginDevice(PtyLink(sim));
  auto* table = device->Sibling<TCommandTableService>("CommandTableService");
  ASSERT_EQ(table->ServiceStatus(), dsStarted);
  UseSoakTimeOuts();
  TTransferFaults faults(sim);
  const int downloads = SoakTransfers(20);
  int done = 0;
  for (int n = 0; n < downloads; ++n) {
    SCOPED_TRACE("download " + std::to_string(n));
    // Entries 1 to 2..5, chained, their targets new each time.
    const int entries = 2 + n % 4;
    for (int k = 1; k <= 5; ++k)
      if (k <= entries)
        Define(*table, k, n * 100 + k, k < entries ? k + 1 : -1);
      else
        table->DeleteTableEntry(k);
    Messages.clear();
    faults.Begin(n);
    int responses = 0;
    table->Download(false, [&](void*) { ++responses; });
    ASSERT_TRUE(StepUntil([&] {
      faults.Tick();
      return responses == 1 && table->GetReady();
    }));
    faults.End();
    if (!table->Modified()) {
      ++done;
      EXPECT_TRUE(Messages.empty()) << Messages.front();
      EXPECT_EQ(DriveTable(sim, "ram"), TableLines(*table));
      EXPECT_EQ(DriveTable(sim, "flash"), TableLines(*table));
    } else {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_NE(Messages[0].find("Script aborted!"), std::string::npos) << Messages[0];
    }
    if (HasFailure()) return;
  }
  std::printf("command table downloads: %d, reported done: %d, reported failed: %d\n", downloads, done,
              downloads - done);
  // The faults leave most downloads through.
  EXPECT_GT(done, downloads / 2);
}

}  // namespace
