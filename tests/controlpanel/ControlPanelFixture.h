// Drives of the bundled profile with their control panel service, logged in to drivesim
// with the event log tests' fixture and the bundled motion command list: the fixture of
// the service's and the view's tests. Message boxes are answered OK and kept in Dialogs.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LogDriveFixture.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "platform/Dialogs.h"
#include "runtime/ProgramFolders.h"

class ControlPanelFixture : public LogDriveFixture {
 protected:
  void SetUp() override {
    using namespace vt;
    LogDriveFixture::SetUp();
    ControlPanelManager = std::make_unique<TControlPanelManager>();
    DeviceManager()->RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TControlPanelService>());
    std::ifstream in(std::filesystem::path(VT_DATA_DIR) / "MCData" / "MotionCmdList.csv", std::ios::binary);
    std::stringstream list;
    list << in.rdbuf();
    WriteFile("MCData\\MotionCmdList.csv", list.str());
    AppDataDirLocal = WorkDir;
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Dialogs.push_back(WideToUtf8(Text));
      return mrOk;
    });
  }
  void TearDown() override {
    vt::SetMessageDlgHandler(nullptr);
    LogDriveFixture::TearDown();
    vt::ControlPanelManager.reset();
  }

  std::vector<std::string> Dialogs;
};
