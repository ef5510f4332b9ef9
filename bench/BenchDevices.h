// The rigs of the benchmarks on a device: the parameter manager and a device manager
// whose one profile, "VorlixOnline", makes online devices; the device "BOX1" of it on a
// storage manager; and that device logged in to a drive drivesim serves on a paced
// pseudo-terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchRuntime.h"
#include "Launcher.h"
#include "StandInService.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkClient.h"
#include "comm/client/TelegramPatterns.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkServer.h"
#include "devices/DeviceManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ParameterManager.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "sl/storage/FileStorage.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

inline void CreateOnlineDeviceManagers() {
  using namespace vt;
  CreateParameterManager();
  RegisterParameterClasses(*ParameterManager());
  auto online = MakeRef<TSLDictionary>();
  online->AddObject(u"DeviceType", new TSLString(false, u"Online"));
  auto profiles = MakeRef<TSLDictionary>();
  profiles->AddObject(u"VorlixOnline", online.get());
  auto devices = MakeRef<TSLDictionary>();
  devices->AddObject(u"Profiles", profiles.get());
  CreateDeviceManager(devices.get());
}

// The runtime's globals, a debug manager without files, a storage manager on a data
// folder, the managers of CreateOnlineDeviceManagers with the unit and parameter service
// classes and "StandIn" (a sibling that only has to be there), and the device "BOX1"
// without services yet. Freed in the reverse order; a benchmark whose own managers the
// devices use calls FreeDevices before it frees them.
struct TBenchDevice : TBenchRuntime {
  explicit TBenchDevice(const std::filesystem::path& ADataFolder) : DataFolder(ADataFolder) {
    using namespace vt;
    InstallDebugManager(std::make_unique<TDebugManager>(std::filesystem::path()));
    StorageManager = new TStorageManager(DataFolder.string());
    StorageManager->AnnounceStoragePlugin(std::make_unique<TFileStoragePlugin>(), true);
    CreateOnlineDeviceManagers();
    DeviceManager()->RegisterServiceClass("UnitService", DeviceServiceClassOf<TUnitService>());
    DeviceManager()->RegisterServiceClass("ParameterService", DeviceServiceClassOf<TParameterService>());
    DeviceManager()->RegisterServiceClass("StandIn", DeviceServiceClassOf<test::TStandInService>());
    Device = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  }
  // On a data folder of the benchmark's own (Name) in the temporary folder, holding the
  // file FileName with Contents; removed at the end.
  TBenchDevice(const std::string& Name, const std::string& FileName, const std::string& Contents)
      : TBenchDevice(TemporaryFolder(Name, FileName, Contents)) {
    OwnFolder = true;
  }
  ~TBenchDevice() {
    FreeDevices();
    Files.clear();
    delete vt::StorageManager;
    vt::StorageManager = nullptr;
    if (OwnFolder) std::filesystem::remove_all(DataFolder);
    vt::InstallDebugManager(nullptr);
  }

  // The device's service Name of the class registered as Class.
  template <class T = vt::TDeviceService>
  T* AddService(const char* Name, const char16_t* Class) {
    return static_cast<T*>(Device->CreateService(Name, vt::test::NamedSettings(Class).get()));
  }
  // The device's service of the class registered under its name.
  template <class T>
  T* AddService(const char* Name) {
    return AddService<T>(Name, vt::AnsiToWide(Name).c_str());
  }
  // The SL data of the file Name below the data folder.
  vt::TSLDictionary& Read(const std::string& Name) {
    Files.emplace_back(vt::StorageManager->GetObject((DataFolder / Name).string()));
    return *vt::CheckedCast<vt::TSLDictionary>(Files.back()->GetData());
  }
  void FreeDevices() {
    if (!Device) return;
    Device = nullptr;
    vt::FreeDeviceManager();
    vt::FreeParameterManager();
  }

  std::filesystem::path DataFolder;
  vt::TDevice* Device = nullptr;

 private:
  static std::filesystem::path TemporaryFolder(const std::string& Name, const std::string& FileName,
                                               const std::string& Contents) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vt_bench_" + Name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / FileName) << Contents;
    return folder;
  }

  bool OwnFolder = false;
  std::vector<vt::TRef<vt::TSLStorageObject>> Files;  // what Read handed out
};

// Baud of a drive that drivesim serves on loopback UDP instead of a pseudo-terminal.
inline constexpr std::uint32_t LoopbackUdp = 0;

// Besides, a drive drivesim serves on a pseudo-terminal paced at Baud (or on loopback UDP,
// with SimOptions), the talk server (with that terminal) and the talk client with the
// telegram patterns (both outlive the devices), the class "TalkService", and "BOX1"
// logged in there as User through its talk service, stepped by a plain loop of the main
// scheduler.
struct TBenchDrive : TBenchDevice {
  TBenchDrive(const std::string& DataFolder, std::uint32_t Baud, const char16_t* User,
              const std::vector<std::string>& SimOptions = {})
      : TBenchDevice(DataFolder), Sim(DriveOptions(Baud, SimOptions)) {
    using namespace vt;
    Server = std::make_unique<TTalkServer>();
    CreateTalkClient();
    RegisterTelegramPatterns(*TalkClient());
    DeviceManager()->RegisterServiceClass("TalkService", DeviceServiceClassOf<TBasicTalkService>());
    if (Baud == LoopbackUdp) {
      Server->AddPortDriver("ETH", std::make_unique<TETHDriver>());
      Device->SetStrVar(u"PortName", u"ETH");
      Device->InterfaceType = ifEthernet;
      Device->DeviceIP = static_cast<std::int32_t>(IPStrToInt(Sim.Udp4Addresses()[0]));
      Device->DevicePort = Sim.Udp4Ports()[0];
    } else {
      Server->AddSerialPortDriver(Sim.Ptys()[0], Baud);
      Device->SetStrVar(u"PortName", AnsiToWide(Sim.Ptys()[0]));
    }
    Device->SetStrVar(u"UserName", User);
    Loop = std::make_unique<TMxPlainLoop>(MxScheduler());
    auto* talk = AddService<TBasicTalkService>("TalkService");
    bool wait = false;
    talk->StartUp(wait);
    while (talk->ServiceStatus() == dsStarting) Loop->StepOrWait();
    if (talk->ServiceStatus() != dsStarted) std::fprintf(stderr, "the login failed\n");
  }
  ~TBenchDrive() {
    Loop.reset();
    FreeDevices();
    vt::FreeTalkClient();
    Server.reset();
  }

  static std::vector<std::string> DriveOptions(std::uint32_t Baud, std::vector<std::string> Options) {
    if (Baud == LoopbackUdp)
      Options.insert(Options.begin(), {"--udp4", "--log=/dev/null"});
    else
      Options.insert(Options.begin(), {"--pty", "--baud=" + std::to_string(Baud), "--log=/dev/null"});
    return Options;
  }

  drivesim::TDriveSim Sim;
  std::unique_ptr<vt::TTalkServer> Server;
  std::unique_ptr<vt::TMxPlainLoop> Loop;
};
