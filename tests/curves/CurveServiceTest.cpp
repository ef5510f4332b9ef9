// The curve service on devices of the bundled profiles against drivesim: start-up with
// and without the drive, the download checks, the bundled reader and writer scripts
// through drivesim's curve memory (RAM, flash, reboot), curves deleted while online.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CurveMemory.h"
#include "CurveServiceFixture.h"
#include "devices/services/ModuleService.h"
#include "runtime/DebugLog.h"

namespace {

using namespace vt;

class CurveServiceTest : public CurveServiceFixture {
 protected:
  // The bundled firmware without its curve memory's keys: the service's defaults hold.
  void FirmwareWithoutCurveInfo() {
    CopyFirmware([](const std::string&, std::string& Contents) {
      for (const char* key : {"/NumOfCurves 16 /StartAddrOfCurves 1179648 /CurvesBlockSize 65536",
                              "/CurveHeaderSize 70 /ProposalCurveLength 256 /CurvesEraseFlash 3 /CurveOffsetPtrSize 64"})
        if (const std::size_t at = Contents.find(key); at != std::string::npos) Contents.erase(at, std::strlen(key));
    });
  }
};

// drivesim's sample curves as the service lists them.
std::vector<std::string> SampleListing() {
  std::vector<std::string> list;
  for (const drivesim::TSampleCurve& curve : drivesim::SampleCurves()) {
    std::string text = std::to_string(curve.ID) + " " + curve.Name + ":";
    for (std::int32_t v : curve.Setpoints) text += " " + std::to_string(v);
    list.push_back(text);
  }
  return list;
}

TEST_F(CurveServiceTest, AnOnlineStartUpUploadsTheDrivesCurves) {
  drivesim::TDriveSim sim({"--udp4", "--udp4", "--user-password="});
  // A GUEST may neither read nor write curves: the entry is hidden.
  EXPECT_FALSE(Curves(LoginDevice(Udp4Link(sim, 1)))->Model()->GetVisible());
  TDevice* drive = LoginDevice(Udp4Link(sim), u"USER");
  TCurveService* service = Curves(drive);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->ServiceStatus(), dsStarted);
  EXPECT_EQ(service->MaxCurveID(), 16);
  EXPECT_EQ(Listed(*service), SampleListing());
  for (int i = 0; i < service->GetNumberOfDownloadCurves(); ++i) {
    const TCurve& curve = *service->GetDownloadCurveAtIndex(i);
    EXPECT_TRUE(curve.GetDownloaded());
    EXPECT_FALSE(curve.Changed());
    EXPECT_EQ(curve.CurveSrv(), service);
  }
  EXPECT_TRUE(service->GetDownloadDone());
  EXPECT_EQ(service->GetNumberOfHelpCurves(), 0);
  EXPECT_TRUE(service->Model()->GetVisible());
  EXPECT_EQ(service->Model()->Caption(), "Curves");
}

// drivesim's sample curves are of the bundled curve types, with their manual wizards.
TEST_F(CurveServiceTest, TheDrivesSampleCurvesAreOfTheBundledTypes) {
  const TCurveManager& manager = TheCurveManager();
  for (const drivesim::TSampleCurve& curve : drivesim::SampleCurves()) {
    const int type = manager.GetIndexOfCurveType(curve.ObjType >> 8);
    ASSERT_GE(type, 0) << curve.Name;
    EXPECT_EQ(curve.ObjType & 0xFF, CurveObjectKind);
    EXPECT_EQ(curve.XDimUUID, manager.GetCurveXDimUUIDAtIndex(type));
    EXPECT_EQ(curve.YDimUUID, manager.GetCurveYDimUUIDAtIndex(type));
    EXPECT_EQ(curve.WizardType, manager.GetManualWizardTypeOfCurveAtIndex(type));
    EXPECT_EQ(manager.GetDataTypeSizeOfCurve(curve.ObjType >> 8), 4);
  }
}

TEST_F(CurveServiceTest, AMissingReaderScriptLeavesTheServiceInError) {
  InstallScripts({"CurveWriter.sct"});
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService* service = Curves(drive);
  EXPECT_EQ(service->ServiceStatus(), dsError);
  EXPECT_TRUE(service->GetReady());
  EXPECT_FALSE(service->Model()->GetVisible());
  // The other services started: the device did not wait on.
  EXPECT_EQ(drive->Sibling<TModuleService>("ModuleService")->ServiceStatus(), dsStarted);
}

TEST_F(CurveServiceTest, DownloadsGoThroughTheDrivesRamAndFlash) {
  drivesim::TDriveSim sim({"--pty"});
  TDevice* drive = LoginDevice(PtyLink(sim));
  TCurveService* service = Curves(drive);
  ASSERT_EQ(service->ServiceStatus(), dsStarted);
  // The sample curves go; IDs 1, 2 and 5 come, listed out of order.
  while (TCurve* curve = service->GetDownloadCurveAtIndex(0)) {
    curve->SetDownloaded(false);
    service->RemoveDownload(curve);
  }
  AddDownload(*service, Curve(*service, 5, 3, -1, "Five"));
  AddDownload(*service, Curve(*service, 1, 1000, 100000, "A name of exactly 22 ch"));
  AddDownload(*service, Curve(*service, 2, 0, 0, "Empty"));
  ASSERT_TRUE(Download(*service));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(service->GetDownloadDone());
  const std::vector<std::string> held{"ID 1 'A name of exactly 22 c' type 259 points 1000 size 4 sum 100499500",
                                      "ID 2 'Empty' type 259 points 0 size 4 sum 0",
                                      "ID 5 'Five' type 259 points 3 size 4 sum 0"};
  EXPECT_EQ(DriveCurves(sim, "ram"), held);
  EXPECT_EQ(DriveCurves(sim, "flash"), held);
  // After a reboot the drive's curves come back as they were sent.
  sim.Set("reboot=1");
  const std::vector<std::string> sent = Listed(*service);
  ASSERT_TRUE(Upload(*service));
  std::vector<std::string> expected = sent;
  std::sort(expected.begin(), expected.end());
  expected[0].replace(2, 23, "A name of exactly 22 c");
  EXPECT_EQ(Listed(*service), expected);
  // In the RAM only: a reboot brings the flash's curves back.
  AddDownload(*service, Curve(*service, 16, 2, 7, "RAM only"));
  ASSERT_TRUE(Download(*service, true));
  EXPECT_EQ(DriveCurves(sim, "ram").back(), "ID 16 'RAM only' type 259 points 2 size 4 sum 15");
  EXPECT_EQ(DriveCurves(sim, "flash"), held);
  sim.Set("reboot=1");
  EXPECT_EQ(DriveCurves(sim, "ram"), held);
}

TEST_F(CurveServiceTest, ACurveDeletedOnlineStaysMarkedUntilTheNextDownload) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService* service = Curves(drive);
  TCurve* first = service->GetDownloadCurveAtIndex(0);
  service->RemoveDownload(first);
  ASSERT_EQ(service->GetNumberOfDownloadCurves(), 2);
  EXPECT_TRUE(first->DeleteRequest());
  EXPECT_FALSE(service->GetDownloadDone());
  // A new curve of the deleted one's ID: the marked one does not count.
  AddDownload(*service, Curve(*service, 1, 4, 10, "New one"));
  EXPECT_FALSE(service->AreIDUnique());
  ASSERT_TRUE(Download(*service));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_EQ(Listed(*service), (std::vector<std::string>{SampleListing()[1], "1 New one: 10 11 12 13"}));
  EXPECT_TRUE(service->GetDownloadDone());
  EXPECT_EQ(DriveCurves(sim, "ram"), (std::vector<std::string>{"ID 1 'New one' type 259 points 4 size 4 sum 46",
                                                               "ID 2 'Sample Cam' type 515 points 5 size 4 sum 6000"}));
}

// Each refused download shows its text, answers its caller and sends nothing.
TEST_F(CurveServiceTest, DownloadChecksRefuseBeforeAnythingIsSent) {
  FirmwareWithoutCurveInfo();
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService* service = Curves(drive);
  // Without the block's address the start-up's reader fails: the service is in error,
  // its checks still hold.
  EXPECT_EQ(service->ServiceStatus(), dsError);
  EXPECT_EQ(service->MaxCurveID(), 100);
  const std::vector<std::string> before = DriveCurves(sim, "ram");
  const auto refused = [&](const std::function<void()>& Fill, const std::string& Text) {
    while (TCurve* curve = service->GetDownloadCurveAtIndex(0)) {
      curve->SetDownloaded(false);
      service->RemoveDownload(curve);
    }
    Fill();
    Messages.clear();
    const int count = service->GetNumberOfDownloadCurves();
    EXPECT_TRUE(Download(*service)) << Text;
    ASSERT_EQ(Messages.size(), 1u) << Text;
    EXPECT_NE(Messages[0].find(Text), std::string::npos) << Messages[0];
    EXPECT_EQ(service->GetNumberOfDownloadCurves(), count);
    EXPECT_FALSE(service->GetDownloadCurveAtIndex(0)->GetDownloaded());
  };
  refused([&] { for (int i = 1; i <= 101; ++i) AddDownload(*service, Curve(*service, i % 100 + 1, 1)); },
          "Maximum: 100");
  refused([&] {
    AddDownload(*service, Curve(*service, 3, 1));
    AddDownload(*service, Curve(*service, 3, 1));
  }, "the ID 3!");
  refused([&] { AddDownload(*service, Curve(*service, 0, 1)); }, "ID: 0");
  refused([&] { AddDownload(*service, Curve(*service, 101, 1)); }, "ID: 101");
  refused([&] { for (int i = 1; i <= 17; ++i) AddDownload(*service, Curve(*service, i, 1000)); },
          "holds bytes: 65280\rThe curves need bytes: 69190\r");
  EXPECT_EQ(DriveCurves(sim, "ram"), before);
  // 16 such curves fit: the check passes (and the writer, without the block's address,
  // fails: the configuration load that waits learns it).
  while (service->GetNumberOfDownloadCurves() > 16)
    service->RemoveDownload(service->GetDownloadCurveAtIndex(16));
  Messages.clear();
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  module->SetImportAborted(false);
  ASSERT_TRUE(Download(*service));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(module->ImportAborted());
  EXPECT_FALSE(service->GetDownloadDone());
}

TEST_F(CurveServiceTest, ADownloadAskedForWhileBusyAnswersAtOnce) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService* service = Curves(drive);
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  module->SetImportAborted(false);
  service->Upload(false);
  bool answered = false;
  service->Download(false, false, [&](void*) { answered = true; });
  EXPECT_TRUE(answered);
  EXPECT_TRUE(module->ImportAborted());
  ASSERT_TRUE(StepUntil([&] { return service->GetReady(); }));
  EXPECT_EQ(Listed(*service), SampleListing());
}

}  // namespace
