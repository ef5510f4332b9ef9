// The commander's list of the devices a project save works on, offscreen in process:
// every commander refills it whenever a save lists its device's interfaces.
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineDevicesFixture.h"
#include "StandInService.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;
using namespace vt::test;

namespace {

class CommanderDeviceList : public OnlineDevicesTest {
 protected:
  void SetUp() override {
    OnlineDevicesTest::SetUp();
    TestApp();
    Form = std::make_unique<TMainForm>(u"/nonexistent/vorlixtalk", std::vector<std::string>{});
    DeviceManager()->RegisterServiceClass("ModuleService", DeviceServiceClassOf<TModuleService>());
  }
  void TearDown() override {
    Form->Settings.ExitProgramWarning = 0;  // closes without the question
    for (QPointer<TTreeAppForm>& commander : Commanders)
      if (commander) commander->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Form.reset();
    OnlineDevicesTest::TearDown();
  }

  TDevice* NewDevice(const char* Name, bool WithModule) {
    TDevice* device = DeviceManager()->CreateDevice(Name, "VorlixOnline");
    if (WithModule) device->CreateService("ModuleService", NamedSettings(u"ModuleService").get());
    return device;
  }
  TTreeAppForm* NewCommander() {
    auto* commander = new TTreeAppForm();
    commander->AddModel(&DeviceManager()->ModelManager());
    ++Form->NumberOfCommander;
    commander->show();
    Commanders.emplace_back(commander);
    return commander;
  }
  // A save of everything by Device's module service, run to its end.
  void Save(TDevice* Device) {
    auto* module = Device->Sibling<TModuleService>("ModuleService");
    bool idle = false;
    module->ResponseEvent = [&](void*) { idle = true; };
    module->SaveAll();
    ASSERT_TRUE(StepUntil([&] { return idle; }));
  }
  static std::vector<std::string> Listed(const TTreeAppForm* Commander) {
    std::vector<std::string> names;
    for (const auto& entry : Commander->DeviceList) {
      names.push_back(entry.Name);
      EXPECT_EQ(entry.Device, DeviceManager()->GetDevice(entry.Name));
    }
    return names;
  }

  std::unique_ptr<TMainForm> Form;
  std::vector<QPointer<TTreeAppForm>> Commanders;
};

// Only devices with a module service, in the device manager's order; the list follows
// devices that come and go, in every commander.
TEST_F(CommanderDeviceList, FollowsTheDevicesOfEachSave) {
  TDevice* first = NewDevice("BOX1", true);
  NewDevice("BOX2", false);
  TDevice* third = NewDevice("BOX3", true);
  TTreeAppForm* one = NewCommander();
  TTreeAppForm* two = NewCommander();
  EXPECT_TRUE(one->DeviceList.empty());

  Save(third);
  EXPECT_EQ(Listed(one), (std::vector<std::string>{"BOX1", "BOX3"}));
  EXPECT_EQ(Listed(two), Listed(one));

  DeviceManager()->DestroyDevice(first);
  NewDevice("BOX4", true);
  Save(third);
  EXPECT_EQ(Listed(one), (std::vector<std::string>{"BOX3", "BOX4"}));
  EXPECT_EQ(Listed(two), Listed(one));
}

// The selector takes the tree to the chosen device, an axis of a module group too, and
// to the same entry of it that was shown.
TEST_F(CommanderDeviceList, TheSelectorReachesAxesOfAModuleGroup) {
  DeviceManager()->RegisterServiceClass("ParameterService", DeviceServiceClassOf<TStandInService>());
  TModelManager& model = DeviceManager()->ModelManager();
  std::vector<TDevice*> devices;
  {
    TModelUpdate bracket(&model);
    TModelItem* group = model.NewItem();
    group->SetCaption("Module: 12.3.007: AXIS2 / AXIS3");
    for (const char* name : {"BOX1", "BOX2", "BOX3"}) {
      TDevice* device = NewDevice(name, false);
      device->CreateService("ParameterService", NamedSettings(u"ParameterService").get());
      device->SetCaption(name);
      device->Model()->SetCaption(device->GetModelCaption());
      TModelItem* parameters = model.NewItem();
      parameters->SetCaption("Parameters");
      device->Model()->AddChild(parameters);
      devices.push_back(device);
    }
    model.Root()->AddChild(devices[0]->Model());
    model.Root()->AddChild(group);
    for (TDevice* axis : {devices[1], devices[2]}) {
      group->AddChild(axis->Model());
      axis->ModuleFlag = true;
    }
  }
  TTreeAppForm* commander = NewCommander();
  ASSERT_TRUE(StepUntil([&] { return !model.Modifying(); }));  // the tree's mirror follows the model
  commander->DevManUpdate();
  ASSERT_EQ(commander->DeviceCbo->count(), 3);
  const auto path = [](TDevice* Device, const char* Entry) {
    return "Project:\\\\" + Device->GetDevicePath() + "\\" + Entry;
  };
  commander->EntryManager()->SetPathStr(path(devices[0], "Parameters"));
  ASSERT_EQ(commander->EntryManager()->GetPathStr(), path(devices[0], "Parameters"));
  // Chosen in the control as a user does: down to the last axis, then back up to the first.
  commander->DeviceCbo->setCurrentIndex(0);
  commander->DeviceCbo->setFocus();
  QTest::keyClick(commander->DeviceCbo, Qt::Key_Down);
  QTest::keyClick(commander->DeviceCbo, Qt::Key_Down);
  EXPECT_EQ(commander->EntryManager()->GetPathStr(), path(devices[2], "Parameters"));
  QTest::keyClick(commander->DeviceCbo, Qt::Key_Up);
  EXPECT_EQ(commander->EntryManager()->GetPathStr(), path(devices[1], "Parameters"));
  QTest::keyClick(commander->DeviceCbo, Qt::Key_Up);
  EXPECT_EQ(commander->EntryManager()->GetPathStr(), path(devices[0], "Parameters"));
}

// The commander keeps the services its facts read while the device's list of them stays
// the same: a service that comes or goes with no event of its own still reaches the
// actions at the next idle check, and one that went is never read.
TEST_F(CommanderDeviceList, TheActionsFollowTheServicesOfTheDeviceAtTheNextIdleCheck) {
  DeviceManager()->RegisterServiceClass("ParameterService", DeviceServiceClassOf<TStandInService>());
  TModelManager& model = DeviceManager()->ModelManager();
  TDevice* device = nullptr;
  {
    TModelUpdate bracket(&model);
    device = NewDevice("BOX1", false);
    device->SetCaption("BOX1");
    device->Model()->SetCaption(device->GetModelCaption());
    TModelItem* parameters = model.NewItem();
    parameters->SetCaption("Parameters");
    device->Model()->AddChild(parameters);
    model.Root()->AddChild(device->Model());
  }
  TTreeAppForm* commander = NewCommander();
  ASSERT_TRUE(StepUntil([&] { return !model.Modifying(); }));
  commander->DevManUpdate();
  Delay(50);  // the window's own first selection
  commander->EntryManager()->SetPathStr("Project:\\\\" + device->GetDevicePath() + "\\Parameters");
  ASSERT_EQ(commander->CurrentDevice(), device);
  QAction* find = commander->Action("FindAct");
  // The loop sleeps in between, as when idle: the checks run before it does.
  const auto enabledAfterIdle = [&](bool Expected) {
    for (int i = 0; i < 100 && find->isEnabled() != Expected; ++i) Delay(10);
    return find->isEnabled();
  };
  EXPECT_FALSE(enabledAfterIdle(false));
  ASSERT_EQ(commander->CurrentDevice(), device);
  device->CreateService("ParameterService", NamedSettings(u"ParameterService").get());
  EXPECT_TRUE(enabledAfterIdle(true));
  device->FreeServices();
  EXPECT_FALSE(enabledAfterIdle(false));
  device->CreateService("ParameterService", NamedSettings(u"ParameterService").get());
  EXPECT_TRUE(enabledAfterIdle(true));
}

}  // namespace
