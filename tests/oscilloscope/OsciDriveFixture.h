// Devices of the bundled profiles with their oscilloscope service: the parameter drive
// tests' world with the variable and oscilloscope service classes, the program's default
// recording settings and the bundled "Default.vxc2" in the data folder; the boxes shown
// are kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "Launcher.h"
#include "ParameterDriveFixture.h"
#include "VariableServiceClass.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "platform/Dialogs.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/storage/StorageManager.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

inline std::string BundledDefaults() {
  return FileText(std::filesystem::path(VT_DATA_DIR) / "Configurations" / "VXC" / "Default.vxc2");
}

class OsciDriveFixture : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    using namespace vt;
    ParameterDriveFixture::SetUp();
    InstallVariableServiceClass();
    DeviceManager()->RegisterServiceClass("OsciService", DeviceServiceClassOf<TOsciService>());
    OsciManager = std::make_unique<TOsciManager>();
    AppDataDirLocal = WorkDir;
    WriteFile("Configurations\\VXC\\Default.vxc2", BundledDefaults());
    SetShowMessageHandler([this](const std::u16string& Text) { Boxes.push_back(WideToUtf8(Text)); });
  }
  void TearDown() override {
    vt::SetShowMessageHandler(nullptr);
    ParameterDriveFixture::TearDown();
    vt::OsciManager.reset();
    vt::FreeVariableManager();
  }

  vt::TOsciService* Login(const drivesim::TDriveSim& Sim, bool Serial = false) {
    vt::TDevice* device = LoginDevice(Serial ? PtyLink(Sim) : Udp4Link(Sim));
    auto* service = device->Sibling<vt::TOsciService>("OsciService");
    EXPECT_NE(service, nullptr);
    return service;
  }
  // A recording of the drive's sample clock (6304) and position signal (5637), triggered
  // on the signal's rise through 0, with 10 % of the samples before the trigger.
  static vt::TOsciClient* SignalRecording(vt::TOsciService& Service, int Samples, int Period) {
    using namespace vt;
    const std::string text =
        "[D /GeneralSettings [D /RecTime " + std::to_string((Samples - 1) * Period * 0.0001) +
        " /AcqMode 'SingleShot' /NrOfSamples " + std::to_string(Samples) +
        " /Pretrigger #1 /PretValue 10 /Delay #0 /DelValue 0.0 /TrigCond 'TrigA'"
        " /Channels [A [D /ChannelOn #1 /DirName '70005' /VarName '6304' ] [D /ChannelOn #1 /DirName '70001' "
        "/VarName '5637' ] ] /Triggers [A [D /TriggerOn #1 /DirName '70001' /VarName '5637' /TrigEvent 16 "
        "/Level 0.0 ] ] ] ]";
    const TRef<TSLObject> dict(StorageManager->DecodeStringToObject(text));
    return Service.AddClient("Signals", CheckedCast<TSLNamedCollection>(dict.get()), false);
  }
  // The position signal at a tick of the drive's clock: a sawtooth through 0.
  static std::int64_t Saw(std::int64_t Tick) { return ((Tick % 2000) - 1000) * 25; }
  static vt::TModuleService* Module(vt::TDevice* Device) {
    return Device->Sibling<vt::TModuleService>("ModuleService");
  }
  static std::vector<std::string> Names(const vt::TOsciService& Service) {
    std::vector<std::string> names;
    for (int i = 0; i < Service.GetClientsCount(); ++i) names.push_back(Service.GetClient(i)->FName);
    return names;
  }
  std::string Text(const vt::TSLObject* Obj) {
    return vt::StorageManager->EncodeObjectToString(const_cast<vt::TSLObject*>(Obj));
  }
};
