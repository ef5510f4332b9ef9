// The curve service on devices of the bundled profiles against drivesim: start-up with
// and without the drive, the download checks, the bundled reader and writer scripts
// through drivesim's curve memory (RAM, flash, reboot), curves deleted while online.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "CurveMemory.h"
#include "CurveServiceFixture.h"
#include "EventLoopWatchdog.h"
#include "devices/services/ModuleService.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace {

using namespace vt;

class CurveServiceTest : public CurveServiceFixture {
 protected:
  // The bundled firmware without its curve memory's keys: the service's defaults hold.
  void FirmwareWithoutCurveInfo() {
    CopyFirmware([](const std::string&, std::string& Contents) {
      for (const char* key :
           {"/NumOfCurves 16 /StartAddrOfCurves 1179648 /CurvesBlockSize 65536",
            "/CurveHeaderSize 70 /ProposalCurveLength 256 /CurvesEraseFlash 3 /CurveOffsetPtrSize 64"})
        if (const std::size_t at = Contents.find(key); at != std::string::npos) Contents.erase(at, std::strlen(key));
    });
  }
  // Runs the bundled writer on Device with the service's download curves, as another
  // caller than the service would; the script's error text, empty when it succeeded.
  std::string RunWriter(TDevice* Device, const TCurveService& Service) {
    auto curves = MakeRef<TSLArray>();
    for (int i = 0; i < Service.GetNumberOfDownloadCurves(); ++i) {
      auto entry = MakeRef<TSLDictionary>(), info = MakeRef<TSLDictionary>(), data = MakeRef<TSLDictionary>();
      Service.GetDownloadCurveAtIndex(i)->SaveInfoToDict(*info);
      Service.GetDownloadCurveAtIndex(i)->SaveDataToDict(*data);
      entry->AddObject(u"Info", info.get());
      entry->AddObject(u"Data", data.get());
      curves->AddObject(entry.get());
    }
    std::unique_ptr<TScriptTaskInterface> task;
    bool finished = false;
    TheStorageManager().LoadServiceScript(task, CurveWriterScript, "TEST", false,
                                          [&](TScriptTaskInterface*) { finished = true; });
    task->PushParameter(MakeRef<TSLString>(AnsiToWide(Device->Name())).get());
    task->PushParameter(curves.get());
    task->PushParameter(Service.ModuleService()->CurveInfo());
    task->PushParameter(MakeRef<TSLBoolean>(false).get());
    task->Start();
    EXPECT_TRUE(StepUntil([&] { return finished; }));
    return task->Result != 0 ? task->GetErrorMsg() : "";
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

// The writer begins each curve on a whole word: two curves that fill the block but for
// the two bytes before the second one are refused before anything is sent (else the
// second one's last setpoint would pass the block's end), one setpoint less fits to the
// block's last byte; the writer itself refuses curves that pass the end.
TEST_F(CurveServiceTest, CurvesAreCountedOnTheWordsTheWriterLaysThemOn) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService* service = Curves(drive);
  ClearDownloads(*service);
  AddDownload(*service, Curve(*service, 1, MaxSetPoints));
  AddDownload(*service, Curve(*service, 2, 332, 100000));
  const std::vector<std::string> before = DriveCurves(sim, "ram");
  ASSERT_TRUE(Download(*service));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("holds bytes: 65472\rThe curves need bytes: 65476\r"), std::string::npos) << Messages[0];
  EXPECT_FALSE(service->GetDownloadDone());
  EXPECT_NE(RunWriter(drive, *service).find("the curves do not fit the curve memory"), std::string::npos);
  EXPECT_EQ(DriveCurves(sim, "ram"), before);

  ClearDownloads(*service);
  AddDownload(*service, Curve(*service, 1, MaxSetPoints));
  AddDownload(*service, Curve(*service, 2, 331, 100000));
  Messages.clear();
  ASSERT_TRUE(Download(*service));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(service->GetDownloadDone());
  sim.Set("reboot=1");
  ASSERT_TRUE(Upload(*service));
  ASSERT_EQ(service->GetNumberOfDownloadCurves(), 2);
  const TCurve& last = *service->GetDownloadCurveAtIndex(1);
  ASSERT_EQ(last.Data()->GetCount(), 331);
  EXPECT_EQ(last.GetDataInt(330), 100330);
}

// A drive that reboots between the curves' writes and their save keeps its old curves in
// both memories: the read-back finds it, and the download is a failure shown. Tried
// again, the curves are held, a name among them with a character the drive's code page
// lacks, which goes as '?'.
TEST_F(CurveServiceTest, ADownloadTheDriveLostBeforeItsSaveIsReportedFailed) {
  drivesim::TDriveSim sim({"--udp4", "--reboot-before-save=1"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService* service = Curves(drive);
  const std::vector<std::string> old = DriveCurves(sim, "flash");
  auto added = Curve(*service, 3, 4, 10);
  auto info = MakeRef<TSLDictionary>(), data = MakeRef<TSLDictionary>();
  added->SaveInfoToDict(*info);
  added->SaveDataToDict(*data);
  CheckedCast<TSLDictionary>(data->GetObjWithName(u"Info"))->SetStrWithName(u"CurveName", u"Three \u2192 3");
  AddDownload(*service, std::make_unique<TCurve>(*info, *data));
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  module->SetImportAborted(false);
  ASSERT_TRUE(Download(*service));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].find("the download of the curves failed: "), 0u) << Messages[0];
  EXPECT_NE(Messages[0].find("the drive does not hold the curves sent"), std::string::npos) << Messages[0];
  EXPECT_TRUE(module->ImportAborted());
  EXPECT_FALSE(service->GetDownloadDone());
  EXPECT_EQ(DriveCurves(sim, "ram"), old);
  EXPECT_EQ(DriveCurves(sim, "flash"), old);
  ASSERT_TRUE(Download(*service));
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(service->GetDownloadDone());
  EXPECT_EQ(DriveCurves(sim, "flash").back(), "ID 3 'Three ? 3' type 259 points 4 size 4 sum 46");
}

// A failed upload is shown and leaves the download list and the tree entry as they were,
// so that the user may try again.
TEST_F(CurveServiceTest, AFailedUploadIsShownAndLeavesTheCurvesAsTheyWere) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim), u"USER", u"user");
  TCurveService* service = Curves(drive);
  ASSERT_TRUE(Messages.empty()) << Messages.front();
  sim.Set("fail-blocks=0x120000:1");
  ASSERT_TRUE(Upload(*service));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].find("the upload of the curves failed: "), 0u) << Messages[0];
  EXPECT_NE(Messages[0].find("curve memory not read"), std::string::npos) << Messages[0];
  EXPECT_EQ(Listed(*service), SampleListing());
  EXPECT_TRUE(service->Model()->GetVisible());
  EXPECT_EQ(service->ServiceStatus(), dsStarted);
  ASSERT_TRUE(Upload(*service));
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Listed(*service), SampleListing());
}

// Offsets that name no curve inside the block, each skipped and named, the drive's other
// curves read: erased (FFFFFFFFh), an info block past the end, one within the offsets,
// and setpoints past the end.
TEST_F(CurveServiceTest, CurvesOutsideTheBlockAreSkippedAndNamed) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim), u"USER", u"user");
  TCurveService* service = Curves(drive);
  // Offsets of IDs 3 to 6 (a word is 4 bytes), then the info block of ID 6: data offset
  // 70, type 0103h, 100 setpoints of 4 bytes.
  sim.Set("poke=0x120002:FFFFFFFFDCFF00002000000078FF0000 poke=0x123FDE:4600030164000400");
  ASSERT_TRUE(Upload(*service));
  EXPECT_EQ(Listed(*service), SampleListing());
  EXPECT_EQ(Messages,
            (std::vector<std::string>{"the curve of ID 3 at offset 4294967295 does not lie inside the curve block\r"
                                      "the curve of ID 4 at offset 65500 does not lie inside the curve block\r"
                                      "the curve of ID 5 at offset 32 does not lie inside the curve block\r"
                                      "the curve of ID 6 at offset 65400 does not lie inside the curve block"}));
  EXPECT_TRUE(service->Model()->GetVisible());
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
          "holds bytes: 65280\rThe curves need bytes: 69224\r");
  EXPECT_EQ(DriveCurves(sim, "ram"), before);
  // 16 such curves fit: the check passes (and the writer, without the block's address,
  // fails: the user and the configuration load that waits learn it).
  while (service->GetNumberOfDownloadCurves() > 16)
    service->RemoveDownload(service->GetDownloadCurveAtIndex(16));
  Messages.clear();
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  module->SetImportAborted(false);
  ASSERT_TRUE(Download(*service));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].find("the download of the curves failed: "), 0u) << Messages[0];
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

// A logout under a long download (a curve of 4000 setpoints over a serial line at 38400
// baud) stops it after the chunk on its way: the device goes at once, the caller hears
// the download ended unfinished, and the user is told of no failure.
TEST_F(CurveServiceTest, ALogoutStopsARunningDownloadAndCompletes) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400"});
  TDevice* drive = LoginDevice(PtyLink(sim));
  TCurveService* service = Curves(drive);
  ASSERT_EQ(service->ServiceStatus(), dsStarted);
  ClearDownloads(*service);
  AddDownload(*service, Curve(*service, 1, 4000, -2000, "Long"));
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  module->SetImportAborted(false);
  int responses = 0;
  bool aborted = false;  // the module service is gone with the device after the logout
  service->Download(false, false, [&](void*) {
    ++responses;
    aborted = module->ImportAborted();
  });
  ASSERT_TRUE(StepUntil([&] { return service->TransferPercent() > 0; }));
  const auto asked = std::chrono::steady_clock::now();
  LogOut(drive);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, test::MaxCancelTime);
  EXPECT_EQ(responses, 1);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

}  // namespace
