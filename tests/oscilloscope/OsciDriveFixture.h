// Devices of the bundled profiles with their oscilloscope service: the parameter drive
// tests' world with the variable and oscilloscope service classes, the program's default
// recording settings and the bundled "Default.vxc2" in the data folder; the boxes shown
// are kept.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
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

  static vt::TModuleService* Module(vt::TDevice* Device) { return Device->Sibling<vt::TModuleService>("ModuleService"); }
  static std::vector<std::string> Names(const vt::TOsciService& Service) {
    std::vector<std::string> names;
    for (int i = 0; i < Service.GetClientsCount(); ++i) names.push_back(Service.GetClient(i)->FName);
    return names;
  }
  std::string Text(const vt::TSLObject* Obj) {
    return vt::StorageManager->EncodeObjectToString(const_cast<vt::TSLObject*>(Obj));
  }
};
