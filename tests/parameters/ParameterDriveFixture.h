// Devices of the bundled profile with their parameter service, logged in to drivesim: the
// talk service tests' world with the bundled settings' profiles, the module, status, unit
// and parameter service classes, the parameter classes, and the bundled description
// files below the test's data folder (the program's folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "DriveValues.h"
#include "FileText.h"
#include "StorageFixture.h"
#include "TalkServiceFixture.h"
#include "devices/DeviceManager.h"
#include "devices/LoginWindows.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ParameterManager.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/SettingsTree.h"

class ParameterDriveFixture : public TalkServiceFixture, public vt::test::TStorageEnvironment {
 protected:
  void SetUp() override {
    using namespace vt;
    TalkServiceFixture::SetUp();
    Start();
    UseBundledProfiles(*this);
    DeviceManager()->RegisterServiceClass("ModuleService", DeviceServiceClassOf<TModuleService>());
    DeviceManager()->RegisterServiceClass("StatusService", DeviceServiceClassOf<TStatusService>());
    DeviceManager()->RegisterServiceClass("UnitService", DeviceServiceClassOf<TUnitService>());
    DeviceManager()->RegisterServiceClass("ParameterService", DeviceServiceClassOf<TParameterService>());
    CreateParameterManager();
    RegisterParameterClasses(*ParameterManager());
    CopyFirmware();
    WorkDir = AnsiToWide(Folder.string()) + u"/";
    AppDataDir.clear();
  }
  void TearDown() override {
    using namespace vt;
    SetLoginInfoHandler(nullptr);
    SetLoginInfoAppendHandler(nullptr);
    FreeDeviceManager();
    FreeParameterManager();
    ClearProgramVariables();
    ProgramRegistry.reset();
    Stop();
    TalkServiceFixture::TearDown();
  }

  // The bundled description files below the data folder, each passed through Edit (its
  // file name and contents) first.
  void CopyFirmware(const std::function<void(const std::string& Name, std::string& Contents)>& Edit = {}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VT_DATA_DIR) / "Firmware")) {
      if (!entry.is_regular_file()) continue;  // older releases lie in folders of their own
      std::string contents = FileText(entry.path());
      const std::string name = entry.path().filename().string();
      if (Edit) Edit(name, contents);
      WriteFile("Firmware\\" + name, contents);
    }
  }

  // A device BOX<n> of the bundled profile on Link, started.
  vt::TDevice* LoginDevice(const TLink& Link, const vt::WideString& User = u"GUEST",
                           const vt::WideString& Password = u"") {
    using namespace vt;
    TDevice* device = DeviceManager()->CreateDevice("BOX" + std::to_string(++Devices), "VorlixOnline");
    device->SetStrVar(u"PortName", AnsiToWide(Link.Port));
    device->SetStrVar(u"UserName", User);
    device->SetStrVar(u"Password", Password);
    device->InterfaceType = Link.Port == "ETH" ? ifEthernet : ifRS232;
    device->DeviceIP = Link.IPv4;
    device->DevicePort = Link.UdpPort;
    device->CreateServices();
    bool done = false;
    device->StartUpServices([&](TDevice*) { done = true; });
    EXPECT_TRUE(StepUntil([&] { return done; }));
    return device;
  }
  // A device BOX<n> of the bundled offline profile on the configuration File, started.
  vt::TDevice* OpenOffline(const std::string& File, const vt::WideString& User = u"GUEST") {
    using namespace vt;
    TDevice* device = DeviceManager()->CreateDevice("BOX" + std::to_string(++Devices), "VorlixOffline");
    device->SetStrVar(u"ConfigFile", AnsiToWide(File));
    device->SetStrVar(u"UserName", User);
    device->CreateServices();
    bool started = false;
    device->StartUpServices([&](TDevice*) { started = true; });
    EXPECT_TRUE(StepUntil([&] { return started; }));
    return device;
  }
  // Runs Start, a command with feedback, to its end; the success it reported.
  bool Run(const std::function<void(vt::TConfigFeedback)>& Start) {
    bool done = false, success = false;
    Start([&](vt::TDevice*, bool Success) {
      done = true;
      success = Success;
    });
    EXPECT_TRUE(StepUntil([&] { return done; }));
    return success;
  }
  // Runs Command on each of the module's data items, one after the other.
  void RunDataItems(vt::TModuleService* Module, std::int32_t Command) {
    for (int i = 0; Module->ExecuteDataItem(i, Command);)
      ASSERT_TRUE(StepUntil([&] { return Module->ExecuteIdle(); }));
  }
  // Every data object of every interface of the device as its module's data items, their
  // data read, as a save of everything collects them.
  void CollectEveryItem(vt::TDevice* Device) {
    auto* module = Device->Sibling<vt::TModuleService>("ModuleService");
    module->ClearDataItems();
    for (int i = 0; i < module->GetInterfaceCount(); ++i)
      for (int d = 0; d < module->GetInterface(i)->GetDataCount(); ++d) {
        auto item = std::make_unique<vt::TDataItem>();
        item->CreateDataDict();
        module->GetInterface(i)->GetDataInfo(d, item.get());
        module->AddDataItem(std::move(item));
      }
    RunDataItems(module, vt::dcGetData);
  }
  // What the drive holds; see DriveValues.h.
  static std::map<std::uint16_t, std::pair<std::string, std::string>> DriveValues(drivesim::TDriveSim& Sim) {
    return vt::test::DriveValues(Sim);
  }
  static std::string DriveValue(drivesim::TDriveSim& Sim, std::uint16_t UPID, bool Working = false) {
    return vt::test::DriveValue(Sim, UPID, Working);
  }
  // Steps until the drive's stored value is Bytes.
  bool DriveHolds(drivesim::TDriveSim& Sim, std::uint16_t UPID, const std::string& Bytes) {
    return StepUntil([&] { return DriveValue(Sim, UPID) == Bytes; });
  }
  // Stops the device: its drive may go before the test ends.
  void StopDevice(vt::TDevice* Device) {
    bool stopped = false;
    Device->ShutDownServices([&](vt::TDevice*) { stopped = true; });
    EXPECT_TRUE(StepUntil([&] { return stopped; }));
  }
  // Logs the device out as the commander does, stepped to its end: stopped, its services
  // freed, then itself.
  void LogOut(vt::TDevice* Device) {
    const vt::AnsiString name = Device->Name();
    Device->ShutDownServices([](vt::TDevice* Sender) {
      Sender->FreeServices();
      vt::DeviceManager()->DestroyDevice(Sender);
    });
    EXPECT_TRUE(StepUntil([&] { return !vt::DeviceManager()->DeviceExists(name); }));
  }

  int Devices = 0;
};
