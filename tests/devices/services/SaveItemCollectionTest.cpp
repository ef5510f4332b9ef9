// The items a save collects, through the module service's save sequence, with stand-ins
// for the services it consults: the variables read before collecting (and the wait while
// their update runs), the section of variables always saved, and the curve and command
// table checks that refuse a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "DeviceModelTest.h"
#include "RecordingInterface.h"
#include "StandInService.h"
#include "devices/SiblingServices.h"
#include "devices/services/ModuleService.h"
#include "devices/services/VariableSections.h"
#include "platform/Dialogs.h"
#include "runtime/tasks/ExecuteControls.h"
#include "runtime/tasks/Tasks.h"

using namespace vt;

namespace {

using test::TRecordingInterface;
using test::TStandInService;

class TVariablesStandIn : public TStandInService, public TVariableReadService, public TConfigurationVariables {
 public:
  using TStandInService::TStandInService;
  void PrepareValueRequest() override { Calls.push_back("prepare"); }
  // The pass ends at a later step of its own and restarts the module's task, as the
  // service's pass does.
  void ExecuteValueRequest() override {
    Calls.push_back("execute");
    PassEnd = std::make_unique<TMxTask>("VariablesStandIn.PassEnd");
    PassEnd->OnExecute = [this](TMxTask* Task) {
      if (!std::exchange(Ended, true)) FOwner->Sibling<TModuleService>("ModuleService")->RestartTask();
      Task->WaitFor(&Never, MxNoTimeout);
    };
    Ended = false;
    PassEnd->Start();
  }
  bool UpdateRunning() const override { return Running; }
  bool UpdateRequested() const override { return false; }
  bool RequestVariableRead(const AnsiString& Name) override {
    Calls.push_back("read " + Name);
    return true;
  }
  AnsiString SectionOfVariable(const AnsiString& Name) const override { return Name == "131" ? "Data 1" : ""; }

  bool Running = false;
  std::vector<std::string> Calls;

 private:
  std::unique_ptr<TMxTask> PassEnd;
  TMxSignal Never;
  bool Ended = false;
};

class TCurvesStandIn : public TStandInService, public TCurveConfiguration {
 public:
  using TStandInService::TStandInService;
  int GetHelpCurveCount() const override { return 1; }
  int GetDownloadCurveCount() const override { return 1; }
  bool DownloadDone() const override { return true; }
  bool DuplicateCurveIDs() const override { return Duplicates; }
  bool Duplicates = false;
};

class TCommandTableStandIn : public TStandInService, public TCommandTableCheck {
 public:
  using TStandInService::TStandInService;
  bool SaveAbortCheck() override { return Saveable; }
  bool Saveable = true;
};

class SaveItemCollection : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    TDeviceManager& manager = *DeviceManager();
    manager.RegisterServiceClass("ModuleService", DeviceServiceClassOf<TModuleService>());
    manager.RegisterServiceClass("VariablesStandIn", DeviceServiceClassOf<TVariablesStandIn>());
    manager.RegisterServiceClass("CurvesStandIn", DeviceServiceClassOf<TCurvesStandIn>());
    manager.RegisterServiceClass("CommandTableStandIn", DeviceServiceClassOf<TCommandTableStandIn>());
    // The identification a configuration needs comes from a scripted parameter service.
    Device = NewDevice({{"ParameterService"}});
    Scripted(Device, "ParameterService")->Parameters = {{1020, "VX2 Servo"}, {8, "3073"}, {1, "1"}};
    const auto create = [&](const char* Name, const char16_t* Class) {
      return Device->CreateService(Name, test::NamedSettings(Class).get());
    };
    Module = static_cast<TModuleService*>(create("ModuleService", u"ModuleService"));
    Variables = static_cast<TVariablesStandIn*>(create("VariableService", u"VariablesStandIn"));
    Curves = static_cast<TCurvesStandIn*>(create("CurveService", u"CurvesStandIn"));
    Table = static_cast<TCommandTableStandIn*>(create("CommandTableService", u"CommandTableStandIn"));
    for (TRecordingInterface* interface : {&ParameterData, &VariableData, &CurveData, &TableData}) {
      Module->RegisterDataInterface(interface);
      for (int i = 0; i < interface->GetDataCount(); ++i) interface->AddToImpExpList("TRUE");
    }
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    DeviceTest::TearDown();
  }

  // Selects the interfaces of these types, as a project save hands its selection over.
  void Select(std::initializer_list<TRecordingInterface*> Interfaces) {
    TIntNameList list;
    for (TRecordingInterface* interface : Interfaces)
      list.push_back({Device->GetDeviceLabel() + interface->Type, interface});
    Module->TransferIntNameList(list);
  }
  // A plain save, run until the module is idle again; the items whose data it got.
  std::vector<std::string> Save() {
    bool idle = false;
    Module->ResponseEvent = [&](void*) { idle = true; };
    Module->Save();
    EXPECT_TRUE(StepUntil([&] { return idle; }));
    return Got();
  }
  // The items whose data the interfaces were asked for since the last call.
  std::vector<std::string> Got() {
    std::vector<std::string> got;
    for (const std::string& step : Journal)
      if (step.find(" 2 ") != std::string::npos) got.push_back(step);
    Journal.clear();
    return got;
  }

  std::vector<std::string> Journal;
  TRecordingInterface ParameterData{"Parameters", Journal}, VariableData{"Variables", Journal},
      CurveData{"Curves", Journal}, TableData{"Command Table", Journal};
  TDevice* Device = nullptr;
  TModuleService* Module = nullptr;
  TVariablesStandIn* Variables = nullptr;
  TCurvesStandIn* Curves = nullptr;
  TCommandTableStandIn* Table = nullptr;
  std::vector<std::string> Messages;
};

// An online drive's variables are read first, after a running update has ended; the
// section of the variable "131" is saved even when the selection left the variables out.
TEST_F(SaveItemCollection, VariablesReadFirstAndTheirSectionAlwaysSaved) {
  Select({&ParameterData});
  Variables->Running = true;
  bool idle = false;
  Module->ResponseEvent = [&](void*) { idle = true; };
  Module->Save();
  ASSERT_TRUE(StepUntil([&] { return Module->ReadFlag(); }));
  Steps(10);
  EXPECT_EQ(Module->ExecuteControl().WaitingObject(), Module);
  EXPECT_TRUE(Variables->Calls.empty());
  Variables->Running = false;
  Module->RestartTask();
  ASSERT_TRUE(StepUntil([&] { return idle; }));
  EXPECT_EQ(Variables->Calls, (std::vector<std::string>{"prepare", "read 131", "read 130", "execute"}));
  EXPECT_EQ(Got(), (std::vector<std::string>{"Parameters 2 Data 0", "Parameters 2 Data 1", "Variables 2 Data 1"}));
}

// Duplicate curve IDs (the drive not online) and a command table that may not be saved
// each refuse the save with nothing collected past them; without them the save goes on.
TEST_F(SaveItemCollection, CurveAndCommandTableChecksRefuseTheSave) {
  Select({&CurveData, &TableData});
  const struct {
    const char* name;
    bool duplicates, saveable;
    std::vector<std::string> got;
    bool refused;
  } cases[] = {
      {"both fine",
       false,
       true,
       {"Variables 2 Data 1", "Curves 2 Data 0", "Curves 2 Data 1", "Command Table 2 Data 0", "Command Table 2 Data 1"},
       false},
      {"duplicate curve IDs", true, true, {}, true},
      {"command table refuses", false, false, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Curves->Duplicates = c.duplicates;
    Table->Saveable = c.saveable;
    Messages.clear();
    EXPECT_EQ(Save(), c.got);
    EXPECT_EQ(Module->SaveAbort(), c.refused);
    if (c.duplicates) {
      EXPECT_EQ(Messages, std::vector<std::string>{
                              "Curve ID must be unique. One or more IDs are used more than once in the download "
                              "window!\rPlease give correct IDs or remove not used curves before you export the "
                              "configuration!"});
    }
  }
}

}  // namespace
