// The load of a drive configuration, as the open-project dialog starts it, swept over
// every link fault (and the user's Cancel) at a sample of its requests, each class's
// first write and the last request among them, over a pseudo-terminal and UDP. A load
// that says it succeeded has put every value of the file into the drive; one that failed
// says whether the drive holds part of the file or its previous values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "ParameterDriveFixture.h"
#include "TransferFaults.h"
#include "devices/ConfigurationWindows.h"
#include "devices/ImportWarnings.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"
#include "sl/values/Record.h"

using namespace vt;
using namespace vt::test;

namespace {

// The load writes each parameter into both memories with one telegram: the drive has no
// flash of the configuration's own to keep whole, so all it holds is in Ram.
THeld Held(drivesim::TDriveSim& Sim, const std::vector<std::uint16_t>& UPIDs) {
  const auto values = DriveValues(Sim);
  std::string text;
  for (const std::uint16_t upid : UPIDs) {
    const auto it = values.find(upid);
    char name[8];
    std::snprintf(name, sizeof name, "%04X ", upid);
    text += name + (it == values.end() ? "<none>" : it->second.first + " / " + it->second.second) + "\n";
  }
  return {text, ""};
}

// Every record of the configuration with a range gets the end of it that its value is
// not at: the file then holds another value for nearly every parameter it writes.
void ChangeEveryRange(TSLDictionary& Config) {
  auto* items = CheckedCast<TSLArray>(Config.GetObjWithName(u"Items"));
  for (int i = 0; i < items->GetCount(); ++i) {
    auto* item = CheckedCast<TSLDictionary>(items->GetObjAtIndex(i));
    auto* set = CheckedCast<TSLDictionary>(item->GetObjWithName(u"ParameterTreeData"));
    auto* records = CheckedCast<TSLArray>(set->GetObjWithName(u"DataArray"));
    for (int r = 0; r < records->GetCount(); ++r) {
      auto* record = CheckedCast<TSLNamedCollection>(records->GetObjAtIndex(r));
      const WideString min = record->GetStrWithName(u"Min"), max = record->GetStrWithName(u"Max");
      const WideString data = record->GetStrWithName(u"Data");
      // 2048 is the unit system the values are read in.
      if (min.empty() || max.empty() || data == u"***" || record->GetIntWithName(u"UPID") == 2048) continue;
      record->SetStrWithName(u"Data", data == max ? min : max);
    }
  }
}

class ConfigurationLoadSweep : public ParameterDriveFixture, public testing::WithParamInterface<TSweepLink> {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    AppDataDir = AnsiToWide((Folder / "user").string()) + u"/";
    SetShowMessageHandler([this](const std::u16string& Text) { Said.push_back(WideToUtf8(Text)); });
    // The user stops a running drive when asked.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
      if (Buttons & MsgDlgButton(mbYes)) return mrYes;
      Said.push_back(WideToUtf8(Text));
      return mrOk;
    });
    SetConfigLogWindows({[this](const WideString&, std::function<void()> OnCancel) {
                           Cancel = std::move(OnCancel);
                           return static_cast<TConfigLogHandle>(this);
                         },
                         [this](TConfigLogHandle, const AnsiString& Line) {
                           if (OnLine) OnLine(Line);
                         },
                         [](TConfigLogHandle) {}});
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    SetConfigLogWindows({});
    ImportWarnings().Clear();
    ParameterDriveFixture::TearDown();
  }
  static TModuleService* Module(TDevice* Device) { return Device->Sibling<TModuleService>("ModuleService"); }

  // The device's configuration as a save of everything writes it.
  TRef<TSLDictionary> Saved(TDevice* Device, const std::string& Name) {
    const std::string file = (Folder / Name).string();
    EXPECT_TRUE(Run([&](TConfigFeedback Done) { Module(Device)->SaveAllWithFeedback(file, Done); }));
    TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
    return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(stored->GetData()));
  }
  // The parameters a load of the device's configuration writes.
  static std::vector<std::uint16_t> Written(TDevice* Device) {
    std::vector<std::uint16_t> upids;
    Device->Sibling<TParameterService>("ParameterService")->ForEachParameter([&](TParameter* Node, bool&) {
      if (Node->UPID() <= 0xFFFF && (Node->AddrUsage() & AddrRomWrite) && !Node->IsSafetyParameter())
        upids.push_back(static_cast<std::uint16_t>(Node->UPID()));
    });
    return upids;
  }
  // Loads Config as the open-project dialog does; what the program said of it.
  TOutcome Load(TModuleService* Module, TSLDictionary* Config, const std::function<void()>& Tick = {}) {
    Said.clear();
    ApplicationState().ImportSuccessFlag = true;
    bool idle = false;
    Module->ResponseEvent = [&](void*) { idle = true; };
    Module->SetDataDict(Config);
    Module->LoadDict();
    EXPECT_TRUE(StepUntil([&] {
      if (Tick) Tick();
      return idle;
    }));
    std::string message;
    for (const std::string& line : Said) message += line + "\n";
    return {ApplicationState().ImportSuccessFlag, message};
  }

  std::vector<std::string> Said;
  std::function<void()> Cancel;
  std::function<void(const AnsiString&)> OnLine;
};

TEST_P(ConfigurationLoadSweep, DoneOnlyWhenTheDriveHoldsTheFile) {
  drivesim::TDriveSim sim({GetParam().Serial ? "--pty" : "--udp4", "--running=0"});
  TDevice* device = LoginDevice(GetParam().Serial ? PtyLink(sim) : Udp4Link(sim));
  ASSERT_EQ(device->State(), dstStarted);
  TModuleService* module = Module(device);
  const TRef<TSLDictionary> previous = Saved(device, "previous.vxc"), file = Saved(device, "file.vxc");
  ChangeEveryRange(*file);
  const std::vector<std::uint16_t> upids = Written(device);
  const THeld old = Held(sim, upids);

  // The first write of each class: the request after those made before its log line.
  std::vector<int> classes;
  int start = 0;
  OnLine = [&](const AnsiString& Line) {
    if (Line.starts_with("Set Parameter Data")) classes.push_back(RequestsSoFar(sim) - start + 1);
  };
  start = RequestsSoFar(sim);
  const int requests = RequestsOf(sim, [&] { ASSERT_TRUE(Load(module, file.get()).Done); });
  OnLine = nullptr;
  const THeld sent = Held(sim, upids);
  ASSERT_NE(sent, old);

  UseSoakTimeOuts();
  sim.Set("fault-silent-ms=300");
  TSweepTally tally(std::string("configuration load ") + GetParam().Name);
  for (const TFaultPoint& point : FaultPoints(EveryFault, requests, 32, classes)) {
    SCOPED_TRACE(Describe(point));
    sim.DropLogLines();
    ASSERT_TRUE(StepUntil([&] { return device->DeviceType() == dtOnline; }));
    ASSERT_TRUE(Load(module, previous.get()).Done);
    ASSERT_EQ(Held(sim, upids), old);
    TOutcome said;
    {
      TArmedFault fault(sim, point, [&] { Cancel(); });
      said = Load(module, file.get(), [&] { fault.Tick(); });
      tally.Add(said, fault.Reached());
    }
    ExpectHolds(said, old, sent, Held(sim, upids),
                {"The drive holds its previous configuration", "The drive holds part of the configuration"});
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, ConfigurationLoadSweep,
                         testing::Values(TSweepLink{"Serial", true}, TSweepLink{"Udp", false}),
                         [](const testing::TestParamInfo<TSweepLink>& Info) { return std::string(Info.param.Name); });

}  // namespace
