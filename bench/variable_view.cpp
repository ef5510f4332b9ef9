// The variable list of a section of 1,000 variables, offscreen: a refresh in which every
// value changed, as the list follows each pass of a cyclic read. Prints it beside the
// 16.7 ms frame of a 60 Hz display: it should take at most half a frame.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "variables/VariableItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VarAppView.h"

using namespace vt;

namespace {

constexpr int Rows = 1000;
constexpr double FrameMs = 1000.0 / 60.0;


// One section of Rows 32-bit variables, as a module description.
std::string SectionDescription() {
  std::string text =
      "[D /VariableArray [A [R [D:Directory /UPID 70000 /Level 1 /Caption 'Bench' /Permission 85 /AddrUsage 0] "
      "[A 70000 1 'Bench' 85 0]]\n";
  for (int i = 1; i <= Rows; ++i) {
    const std::string upid = std::to_string(0x4000 + i);
    const std::string caption = "'Value " + std::to_string(i) + "'";
    text += "[R [D:UInt32 /UPID " + upid + " /Level 2 /Caption " + caption +
            " /Permission 85 /AddrUsage 1 /DisplayMode 'DEC'] [A " + upid + " 2 " + caption + " 85 1 'DEC']]\n";
  }
  return text + "]]\n";
}

// A device with the variable service holding the section, and the list's form on it.
struct TRig : TBenchDevice {
  TRig() : TBenchDevice("variable_view", "Bench.IN2", SectionDescription()) {
    CreateVariableManager();
    RegisterVariableClasses(*VariableManager());
    DeviceManager()->RegisterServiceClass("VariableService", DeviceServiceClassOf<TVariableService>());
    Device->SetStrVar(u"UserName", u"USER");
    Service = AddService<TVariableService>("VariableService");
    Service->LoadVariableFromTrees();
    Service->LoadVariables(Read("Bench.IN2"), "Bench");
    Section = Service->FindDirWithCaption("Bench");
    Form = std::make_unique<TVarAppViewForm>();
    Form->ApplicationExecute(vaCreate);
    Form->FVariableService = Service;
    Form->FVariableDirItem = Section;
    Form->FPermissionRead = 0x01;
    Form->FPermissionWrite = 0x02;
    Form->resize(900, 600);
    Form->show();
    SetValues(0);
    Form->UpdateListView();
  }
  ~TRig() {
    Form->ApplicationExecute(vaDestroy);
    Form.reset();
    FreeDevices();
    FreeVariableManager();
  }
  // Every variable's value changed to its index plus Base.
  void SetValues(std::uint32_t Base) {
    for (int i = 0; i < Section->GetCount(); ++i) {
      const std::uint32_t value = Base + static_cast<std::uint32_t>(i);
      Section->GetVarItem(i)->SetDataCache(std::string(reinterpret_cast<const char*>(&value), sizeof value));
    }
  }

  TVariableService* Service = nullptr;
  TDirItem* Section = nullptr;
  std::unique_ptr<TVarAppViewForm> Form;
};

TRig* GRig = nullptr;

void BM_UpdateListView(benchmark::State& state) {
  std::uint32_t base = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GRig->SetValues(base += Rows);
    state.ResumeTiming();
    GRig->Form->UpdateListView();
    QApplication::processEvents();  // the list paints its rows
  }
  state.counters["rows"] = GRig->Form->ListView->topLevelItemCount();
}
BENCHMARK(BM_UpdateListView)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  double refreshMs = 0;
  TMeanTimes summary;
  RunWithRig(GRig, summary);
  refreshMs = summary.Seconds["BM_UpdateListView/real_time"] * 1000;
  benchmark::Shutdown();
  PrintSummaryLine("variable list of %d rows refreshed, every value changed, in %.2f ms = %.2f frames of 60 Hz "
                   "(goal <= 0.5)",
                   Rows, refreshMs, refreshMs / FrameMs);
  return 0;
}
