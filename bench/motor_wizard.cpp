// The motor wizard's Init on a synthetic definition file of 400 enumerated parameters
// and 150 values, whose choices cascade through chains of 40 parameters, on a device
// whose parameter service holds a tree of those parameters (no drive), and on a file of
// twice as much. Goal: Init within the 100 ms of an interactive answer, and the double
// file at most 2.5 times the time.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/ParameterService.h"
#include "parameters/UnitService.h"
#include "runtime/ProgramFolders.h"

using namespace vt;

namespace {

constexpr int Parameters = 400;
constexpr int Values = 150;
constexpr int ChainLength = 40;  // within the rules' nesting limit
constexpr int FirstUPID = 0x2000;

std::string Record(const std::string& Type, int UPID, const std::string& Keys, const std::string& Values) {
  const std::string upid = std::to_string(UPID);
  return "[R [D:" + Type + " /UPID " + upid + " /Level 2 /Caption 'P" + upid +
         "' /Permission 255 /AddrUsage 15 /UseVFlag ''" + Keys + "] [A " + upid + " 2 'P" + upid + "' 255 15 ''" +
         Values + "]]\n";
}

// The firmware version, the actuator file's name and Scale times the parameters.
std::string TreeDescription(int Scale) {
  std::string text = "[D /ParameterArray [A\n[R [D:Directory /UPID 65536 /Level 1 /Caption 'Root' /Permission 255 "
                     "/AddrUsage 0 /UseVFlag ''] [A 65536 1 'Root' 255 0 '']]\n";
  const std::string number = " /UUID 4 /MinValue 0 /MaxValue 65535 /DefValue 0 /DisplayMode 'DEC'";
  text += Record("UInt16", 1370, number, " 4 0 65535 0 'DEC'") + Record("UInt16", 1371, number, " 4 0 65535 0 'DEC'");
  text += Record("String", 6220, " /DefValue '' /MaxSize 32", " '' 32");
  for (int i = 0; i < Parameters * Scale; ++i)
    text += Record("SInt32", FirstUPID + i, " /UUID 4 /MinValue -1000 /MaxValue 1000 /DefValue 0 /DisplayMode 'DEC'",
                   " 4 -1000 1000 0 'DEC'");
  return text + "]]\n";
}

// Each parameter's choice 1 sets the next one of its chain and a value; the chains'
// first parameters start them, so Init runs every chain from each of its members.
std::string DefinitionFile(int Scale) {
  std::string text = "[D /Type 'Actuator Definition File' /Version 33 /MinMCSubVersionR4 0 /WizardValues [A\n";
  for (int v = 0; v < Values * Scale; ++v)
    text += "[D /Name 'V" + std::to_string(v) + "' /Type 'DOUBLE' /Value 1.5]\n";
  text += "] /MCParameters [A\n";
  for (int i = 0; i < Parameters * Scale; ++i) {
    const bool last = (i + 1) % ChainLength == 0;
    const std::string next = last ? "" : "[D /Name 'P" + std::to_string(i + 1) + "' /Value 1]";
    text += "[D /Name 'P" + std::to_string(i) + "' /TreeUPID " + std::to_string(FirstUPID + i) +
            " /Type 'ENUM' /DefValue " + (i % ChainLength == 0 ? "1" : "0") +
            " /ENumDef [A [D /Value 0 /OnSelect [A]] [D /Value 1 /OnSelect [A " + next + " [D /Name 'V" +
            std::to_string(i % (Values * Scale)) + "' /Value 2.5]]"
            " /OnSelectCaseInt [A [D /CaseVar 'V0' /CaseAND 3 /CaseArr [A [D /CaseValue 2 /Name 'V1' /Value 3.0]]]]]]]\n";
  }
  return text + "] /WizardPages [A [D /PageID 0 /PageInfo [A]] [D /PageID 4 /PageInfo [A]]]]\n";
}

struct TRig : TBenchDevice {
  explicit TRig(int Scale) : TBenchDevice("motor_wizard_" + std::to_string(Scale), "Tree.IN2", TreeDescription(Scale)) {
    std::filesystem::create_directories(DataFolder / "Motors_7");
    std::ofstream(DataFolder / "Motors_7" / "synthetic.adf") << DefinitionFile(Scale);
    Device->SetStrVar(u"UserName", u"SERVICE");
    AddService<TUnitService>("UnitService");
    auto* service = AddService<TParameterService>("ParameterService");
    service->LoadTree("Tree", Read("Tree.IN2"));
    for (const auto& [upid, value] : {std::pair{1370, 4}, std::pair{1371, 1}}) {
      TParameter* node = service->FindParameter(upid);
      node->SetIntValue(usSI, value);
      node->CopyTempToData();
      node->SetAttrFlag(AttrValid);
    }
    TParameter* name = service->FindParameter(6220);
    name->SetStrValue("synthetic.adf");
    name->CopyTempToData();
    name->SetAttrFlag(AttrValid);
    service->ForEachParameter([](TParameter* Node, bool&) {
      if (Node->IsInteger()) Node->SetAttrFlag(AttrValid);
    });
    Manager = CreateMotWizManager();
    const WideString folder = AnsiToWide(DataFolder.string()) + u"/";
    Manager->Folders = TWizardFolders{folder + u"Motors_7/", folder, folder + u"Motors/"};
  }
  ~TRig() { Manager.reset(); }
  std::unique_ptr<TMotWizManager> Manager;
};

void BM_Init(benchmark::State& state) {
  TRig rig(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rig.Manager->FInitializing = true;
    if (!rig.Manager->Init(rig.Device, false)) state.SkipWithError("Init failed");
  }
  state.counters["parameters"] = rig.Manager->GetWizParCount();
}
BENCHMARK(BM_Init)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMeanTimes summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  const double one = summary.CpuSeconds["BM_Init/1/real_time"] * 1e3;
  const double two = summary.CpuSeconds["BM_Init/2/real_time"] * 1e3;
  benchmark::Shutdown();
  PrintSummaryLine(
      "motor wizard Init of %d parameters and %d values in %.1f ms (goal <= 100); twice the file in %.1f ms = "
      "%.2f x (goal <= 2.5)",
      Parameters, Values, one, two, one > 0 ? two / one : 0.0);
  return 0;
}
