// Devices of the bundled profile with their variable and configuration services,
// logged in to drivesim over UDP, and a page's client of the configuration service; the
// leave-page hook counts, messages are kept.
#pragma once

#include <string>
#include <vector>

#include "DriveValues.h"
#include "ParameterDriveFixture.h"
#include "VariableServiceClass.h"
#include "config/ConfigManagers.h"
#include "config/ConfigService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "devices/ModelTree.h"
#include "platform/Dialogs.h"
#include "runtime/coding/MD5Digests.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace vt {

class ConfigServiceFixture : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    InstallVariableServiceClass();
    DeviceManager()->RegisterServiceClass("ConfigService", DeviceServiceClassOf<TConfigService>());
    ControlPanelManager = std::make_unique<TControlPanelManager>();
    ConfigManager = std::make_unique<TConfigManager>();
    ConfigManager->OnShowLeavePage = [this](TConfigService*) { ++LeavePages; };
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    pswDeveloper = MD5Value("dev-secret");
  }
  void TearDown() override {
    if (Client.GetConnected()) Client.Disconnect();
    SetShowMessageHandler(nullptr);
    ParameterDriveFixture::TearDown();
    ConfigManager.reset();
    ControlPanelManager.reset();
    FreeVariableManager();
  }
  TConfigService* Login(const drivesim::TDriveSim& Sim, const WideString& User = u"DEVELOPER") {
    TDevice* device = LoginDevice(Udp4Link(Sim), User, User == u"SERVICE" ? u"service" : u"dev-secret");
    auto* service = device->Sibling<TConfigService>("ConfigService");
    EXPECT_NE(service, nullptr);
    if (service) {
      EXPECT_TRUE(StepUntil([&] { return service->ServiceStatus() == dsStarted; }));
    }
    return service;
  }
  // A page is shown, as the page does it: the service reads the gains, then polls the
  // drive's state.
  void Show(TConfigService* Service) {
    Service->ConnectClient();
    Client.Connect(&Service->Provider());
    Service->GetControlParameter();
  }
  bool Idle(TConfigService* Service) {
    return StepUntil([&] { return !Service->Busy(); });
  }
  // Takes control and switches the motor on, as the page's two boxes do.
  bool TakeControlAndSwitchOn(TConfigService* Service) {
    Service->TuningParameter.TakeControl = true;
    Service->TuningParameter.Enable = true;
    Service->UpdateTakeControl();
    Service->UpdateTParameter();
    return Idle(Service);
  }
  static std::string Working(drivesim::TDriveSim& Sim, std::uint16_t UPID) {
    return test::DriveValue(Sim, UPID, true);
  }

  TServiceClient Client;
  int LeavePages = 0;
  std::vector<std::string> Messages;
};

}  // namespace vt
