// The motor wizard window's UpdateAll, offscreen, on the bundled definition file that
// lists every page kind (each page's Init, then the page control, the derived settings
// and the buttons), on a device whose parameter service holds the bundled trees (no
// drive). Goal: within six frames of 60 Hz (100 ms), as it runs on each entry the user
// makes.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "runtime/files/ProgramFolders.h"

using namespace vt;

namespace {

constexpr double FrameMs = 1000.0 / 60;
constexpr double GoalFrames = 6;
const char* const BundledTrees[] = {"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S1_0", "VXIFETH_VX2_V2S0_0",
                                    "VXAPSERVO_VX2_V3S2_0"};
constexpr std::uint16_t ActuatorFileUPID = 6220;

// The device's tree read from the bundled description files, its values valid, the
// firmware 4.1 and the actuator file the one of every page kind.
struct TRig : TBenchDevice {
  TRig() : TBenchDevice(VT_DATA_DIR) {
    AddService<TUnitService>("UnitService");
    auto* service = AddService<TParameterService>("ParameterService");
    for (const char* name : BundledTrees) service->LoadTree(name, Read(std::string("Firmware/") + name + ".IN2"));
    service->ForEachParameter([](TParameter* Node, bool&) { Node->SetAttrFlag(AttrValid); });
    for (const auto& [upid, value] : {std::pair{1370, 4}, std::pair{1371, 1}}) {
      if (TParameter* node = service->FindParameter(upid)) {
        node->SetIntValue(usSI, value);
        node->CopyTempToData();
      }
    }
    TParameter* name = service->FindParameter(ActuatorFileUPID);
    name->SetStrValue("VX-AP3200");
    name->CopyTempToData();
    name->SetAttrFlag(AttrValid);
    WorkDir = AnsiToWide(std::string(VT_DATA_DIR)) + u"/";
    Manager = CreateMotWizManager();
    Manager->Folders = TWizardFolders{WorkDir + u"Motors_7/", WorkDir, WorkDir + u"Motors/"};
    Dialog = std::make_unique<TMotorWizardDialog>(*Manager);
    Manager->SetView(Dialog.get());
    Manager->FInitializing = true;
    Opened = Manager->Init(Device, false) && Manager->GetPageCount() == WizardPageCount;
    Dialog->show();
  }
  ~TRig() {
    Dialog.reset();
    Manager.reset();
  }
  std::unique_ptr<TMotWizManager> Manager;
  std::unique_ptr<TMotorWizardDialog> Dialog;
  bool Opened = false;
};

void BM_UpdateAllPageKinds(benchmark::State& state) {
  TRig rig;
  if (!rig.Opened) return state.SkipWithError("the file of every page kind did not open");
  for (auto _ : state) {
    rig.Dialog->UpdateAll();
    QApplication::processEvents();
  }
  state.counters["pages"] = rig.Manager->GetPageCount();
}
BENCHMARK(BM_UpdateAllPageKinds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  TMeanTimes summary;
  RunRounds(summary);
  const double ms = summary.CpuSeconds["BM_UpdateAllPageKinds"] * 1e3;
  benchmark::Shutdown();
  PrintGoalLine(ms / FrameMs, AtMost(GoalFrames),
                "motor wizard UpdateAll of all %d page kinds in %.1f ms = %.2f frames of 60 Hz", WizardPageCount, ms,
                ms / FrameMs);
  return 0;
}
