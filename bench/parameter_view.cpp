// The parameter view's list of a folder of 2,000 parameters, offscreen: building it (every
// row's cells from the parameter objects) and refreshing its values after every value
// changed, as the view does on each rebuild and each update pass. Prints both beside the
// 16.7 ms frame of a 60 Hz display: a refresh should take at most 0.4 frames, a build at
// most 1.5 frames.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/DirectoryParameters.h"

using namespace vt;

namespace {

constexpr int Rows = 2000;
constexpr double FrameMs = 1000.0 / 60.0;
// The most frames of 60 Hz a refresh and a build may take.
constexpr double RefreshGoalFrames = 0.4, BuildGoalFrames = 1.5;

// One folder of Rows scaled integers in mm, as a description file.
std::string FolderDescription() {
  std::string text =
      "[D /Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 /MetricCaption 'mm' "
      "/MetricOffset 0.0 /MetricScale 0.001 /ImperialCaption 'in' /ImperialOffset 0.0 /ImperialScale 1.0]]\n"
      "/ParameterArray [A [R [D:Directory /UPID 65600 /Level 1 /Caption 'Folder' /Permission 255 /AddrUsage 0 "
      "/UseVFlag ''] [A 65600 1 'Folder' 255 0 '']]\n";
  for (int i = 1; i <= Rows; ++i) {
    const std::string upid = std::to_string(i);
    text += "[R [D:SInt32 /UPID " + upid + " /Level 2 /Caption 'Position " + upid +
            "' /Permission 255 /AddrUsage 15 /UseVFlag '' /UUID 1 /MinValue -1000000 /MaxValue 1000000 /DefValue 0 "
            "/DisplayMode 'SCALED'] [A " + upid + " 2 'Position " + upid +
            "' 255 15 '' 1 -1000000 1000000 0 'SCALED']]\n";
  }
  return text + "]]\n";
}

// A device with a unit and a parameter service holding the folder with every value read,
// and the view's form set on the folder as a user sees it.
struct TRig : TBenchDevice {
  TRig() : TBenchDevice("parameter_view", "Folder.IN2", FolderDescription()) {
    Device->SetStrVar(u"UserName", u"USER");
    AddService<TUnitService>("UnitService");
    Service = AddService<TParameterService>("ParameterService");
    Service->LoadTree("Folder", Read("Folder.IN2"));
    SetValues(0);
    Form = std::make_unique<TParAppViewForm>();
    Form->ApplicationExecute(vaCreate);
    Form->FParameterService = Service;
    Form->FDevice = Device;
    Form->FDirectoryParameter = dynamic_cast<TGenericDirParameter*>(Service->FindParameter(65600));
    Form->FUserName = "USER";
    Form->FPermission = UserLevelMask(u"USER");
    Form->resize(900, 600);
    Form->show();
  }
  ~TRig() {
    Form->ApplicationExecute(vaDestroy);
    Form.reset();
  }
  // Every parameter's value changed: its index in steps of 0.125 mm plus Base µm.
  void SetValues(int Base) {
    for (int i = 1; i <= Rows; ++i) {
      TParameter* p = Service->FindParameter(i);
      p->SetIntValue(usMetric, i * 125 + Base);
      p->CopyTempToData();
    }
  }

  TParameterService* Service = nullptr;
  std::unique_ptr<TParAppViewForm> Form;
};

TRig* GRig = nullptr;

void BM_BuildListView(benchmark::State& state) {
  for (auto _ : state) {
    GRig->Form->BuildListView();
    QApplication::processEvents();  // the list paints its rows
  }
  state.counters["rows"] = GRig->Form->ListView->topLevelItemCount();
}
BENCHMARK(BM_BuildListView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshListView(benchmark::State& state) {
  GRig->Form->BuildListView();
  int base = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GRig->SetValues(++base);
    state.ResumeTiming();
    GRig->Form->RefreshListView();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshListView)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  double buildMs = 0;
  double refreshMs = 0;
  TMeanTimes summary;
  RunWithRig(GRig, summary);
  buildMs = summary.Seconds["BM_BuildListView"] * 1000;
  refreshMs = summary.Seconds["BM_RefreshListView"] * 1000;
  benchmark::Shutdown();
  PrintGoalLine(refreshMs / FrameMs, AtMost(RefreshGoalFrames),
                "parameter list of %d rows refreshed in %.2f ms = %.2f frames of 60 Hz", Rows, refreshMs,
                refreshMs / FrameMs);
  PrintGoalLine(buildMs / FrameMs, AtMost(BuildGoalFrames),
                "parameter list of %d rows built in %.2f ms = %.2f frames of 60 Hz", Rows, buildMs, buildMs / FrameMs);
  return 0;
}
