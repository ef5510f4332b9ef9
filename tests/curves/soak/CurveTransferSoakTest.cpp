// A soak of curve downloads against drivesim under link faults (TransferFaults.h): each
// download the program reports done is what the drive holds in its RAM and its flash,
// by drivesim's own decoding of its curve block; every other one is reported failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CurveServiceFixture.h"
#include "TransferFaults.h"

namespace {

using namespace vt;
using namespace vt::test;

class CurveTransferSoak : public CurveServiceFixture {
 protected:
  // The Nth download's curves, their IDs, lengths and setpoints new each time; the lines
  // of drivesim's decoding that show them held.
  std::vector<std::string> FillDownload(TCurveService& Service, int N) {
    ClearDownloads(Service);
    std::vector<std::string> held;
    for (const int id : {1 + N % 3, 4 + N % 5, 12}) {
      const int count = 50 + (N * 13 + id * 7) % 150;
      const std::int64_t first = N * 1000 + id;
      AddDownload(Service, Curve(Service, id, count, static_cast<std::int32_t>(first)));
      held.push_back("ID " + std::to_string(id) + " 'Curve " + std::to_string(id) + "' type 259 points " +
                     std::to_string(count) + " size 4 sum " + std::to_string(count * first + count * (count - 1) / 2));
    }
    return held;
  }
};

TEST_F(CurveTransferSoak, DownloadsUnderLinkFaultsAreWhatTheyAreReportedToBe) {
  drivesim::TDriveSim sim(SoakDriveArgs());
  TDevice* drive = LoginDevice(PtyLink(sim));
  TCurveService* service = Curves(drive);
  ASSERT_EQ(service->ServiceStatus(), dsStarted);
  UseSoakTimeOuts();
  TTransferFaults faults(sim);
  const int downloads = SoakTransfers(20);
  int done = 0;
  for (int n = 0; n < downloads; ++n) {
    SCOPED_TRACE("download " + std::to_string(n));
    const std::vector<std::string> held = FillDownload(*service, n);
    Messages.clear();
    faults.Begin(n);
    ASSERT_TRUE(Download(*service, false, [&] { faults.Tick(); }));
    faults.End();
    if (service->GetDownloadDone()) {
      ++done;
      EXPECT_TRUE(Messages.empty()) << Messages.front();
      EXPECT_EQ(DriveCurves(sim, "ram"), held);
      EXPECT_EQ(DriveCurves(sim, "flash"), held);
    } else {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Messages[0].find("the download of the curves failed: "), 0u) << Messages[0];
    }
    if (HasFailure()) return;
  }
  std::printf("curve downloads: %d, reported done: %d, reported failed: %d\n", downloads, done, downloads - done);
  // The faults leave most downloads through.
  EXPECT_GT(done, downloads / 2);
}

}  // namespace
