// The motor wizard's Init on a synthetic definition file of 400 enumerated parameters
// and 150 values, whose choices cascade through chains of 40 parameters, on a device
// whose parameter service holds a tree of those parameters (no drive), and on a file of
// twice as much. Goal: Init within the 100 ms of an interactive answer, and the double
// file at most 2.5 times the time. Beside it, in the same run, the SL decoder reading the
// same file into plain maps of its parameters and values (goal: Init at most 3x that, as
// it also runs every choice's cascade and checks the parameters against the tree).
// Processor time.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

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
    text +=
        "[D /Name 'P" + std::to_string(i) + "' /TreeUPID " + std::to_string(FirstUPID + i) +
        " /Type 'ENUM' /DefValue " + (i % ChainLength == 0 ? "1" : "0") +
        " /ENumDef [A [D /Value 0 /OnSelect [A]] [D /Value 1 /OnSelect [A " + next + " [D /Name 'V" +
        std::to_string(i % (Values * Scale)) +
        "' /Value 2.5]]"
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

// The peer's reading: each parameter's tree UPID, default and, by choice, the values it
// sets; each value by name.
struct TPlainParameter {
  std::int64_t UPID = 0, Default = 0;
  std::map<std::int64_t, std::vector<std::pair<std::string, double>>> Choices;
};
struct TPlainDefinition {
  std::map<std::string, TPlainParameter> Parameters;
  std::map<std::string, double> Values;
};

const TSLCollection& ArrayIn(const TSLNamedCollection& Dict, const char16_t* Name) {
  return *CheckedCast<TSLCollection>(Dict.GetObjWithName(Name));
}
const TSLNamedCollection& DictAt(const TSLCollection& Array, int Index) {
  return *CheckedCast<TSLNamedCollection>(Array.GetObjAtIndex(Index));
}
double NumberIn(const TSLNamedCollection& Dict, const char16_t* Name) {
  return CheckedCast<TSLNumber>(Dict.GetObjWithName(Name))->GetDoubleValue();
}

TPlainDefinition ReadPlain(const WideString& Path) {
  const TRef<TSLDictionary> file = ReadDefinitionFile(Path);
  TPlainDefinition plain;
  const TSLCollection& values = ArrayIn(*file, u"WizardValues");
  for (int v = 0; v < values.GetCount(); ++v)
    plain.Values[WideToAnsi(DictAt(values, v).GetStrWithName(u"Name"))] = NumberIn(DictAt(values, v), u"Value");
  const TSLCollection& parameters = ArrayIn(*file, u"MCParameters");
  for (int i = 0; i < parameters.GetCount(); ++i) {
    const TSLNamedCollection& parameter = DictAt(parameters, i);
    TPlainParameter& entry = plain.Parameters[WideToAnsi(parameter.GetStrWithName(u"Name"))];
    entry.UPID = parameter.GetIntWithName(u"TreeUPID");
    entry.Default = parameter.GetIntWithName(u"DefValue");
    const TSLCollection& choices = ArrayIn(parameter, u"ENumDef");
    for (int c = 0; c < choices.GetCount(); ++c) {
      const TSLCollection& sets = ArrayIn(DictAt(choices, c), u"OnSelect");
      auto& set = entry.Choices[DictAt(choices, c).GetIntWithName(u"Value")];
      for (int k = 0; k < sets.GetCount(); ++k)
        set.emplace_back(WideToAnsi(DictAt(sets, k).GetStrWithName(u"Name")), NumberIn(DictAt(sets, k), u"Value"));
    }
  }
  return plain;
}

void BM_ReadPlain(benchmark::State& state) {
  TRig rig(static_cast<int>(state.range(0)));
  const WideString path = rig.Manager->Folders->MotorData + u"synthetic.adf";
  std::size_t parameters = 0;
  for (auto _ : state) {
    const TPlainDefinition plain = ReadPlain(path);
    parameters = plain.Parameters.size();
    benchmark::DoNotOptimize(parameters);
  }
  state.counters["parameters"] = static_cast<double>(parameters);
}
BENCHMARK(BM_ReadPlain)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes summary;
  RunRounds(summary);
  const double one = summary.CpuSeconds["BM_Init/1"] * 1e3;
  const double two = summary.CpuSeconds["BM_Init/2"] * 1e3;
  benchmark::Shutdown();
  const double plain = summary.CpuSeconds["BM_ReadPlain/1"] * 1e3;
  if (const TRatio ratio = summary.Ratio("BM_Init/1", "BM_ReadPlain/1", CpuTime))
    PrintRatioLine(ratio, AtMost(3),
                   "motor wizard Init of %d parameters and %d values %.1f ms   SL decoder into plain maps %.1f ms   "
                   "%.2fx",
                   Parameters, Values, one, plain, ratio.Value);
  if (one > 0) PrintGoalLine(one, AtMost(100), "motor wizard Init of %d parameters in %.1f ms", Parameters, one);
  if (const TRatio ratio = summary.Ratio("BM_Init/2", "BM_Init/1", CpuTime))
    PrintRatioLine(ratio, AtMost(2.5), "motor wizard Init of twice the file in %.1f ms = %.2f x", two, ratio.Value);
  return 0;
}
