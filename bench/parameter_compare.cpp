// The parameter comparison of two devices of 5,000 parameters each (1,000 per software
// instance: integers with a unit and texts), every tenth value differing, beside a plain
// hash-map join of the same key and value texts in the same run. Goal: the comparison at
// most 2 times the join. The lists the comparison reads are built once, as the window
// builds them when a device is chosen; that build is reported beside.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "parameters/data/ParameterComparison.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"

using namespace vt;

namespace {

constexpr int PerInstance = 1000;
constexpr int Instances = 5;
constexpr int ChangedEvery = 10;

std::string Record(const std::string& Type, int UPID, int Level, const std::string& Caption, const std::string& Keys,
                   const std::string& Values) {
  const std::string upid = std::to_string(UPID), level = std::to_string(Level);
  return "[R [D:" + Type + " /UPID " + upid + " /Level " + level + " /Caption '" + Caption +
         "' /Permission 255 /AddrUsage 15 /UseVFlag ''" + Keys + "] [A " + upid + " " + level + " '" + Caption +
         "' 255 15 ''" + Values + "]]\n";
}

// Per instance a folder, then integers in a unit and texts in turn.
std::string TreeDescription() {
  std::string text =
      "[D /Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 /MetricCaption 'mm' "
      "/MetricOffset 0.0 /MetricScale 0.001 /ImperialCaption 'in' /ImperialOffset 0.0 /ImperialScale 1.0]]\n"
      "/ParameterArray [A\n";
  for (int instance = 0; instance < Instances; ++instance) {
    text += Record("Directory", 0x10000 + instance, 1, "Instance " + std::to_string(instance), "", "");
    for (int i = 0; i < PerInstance; ++i) {
      const int upid = instance * 0x1000 + i;
      const std::string n = std::to_string(upid);
      if (i % 2 == 0)
        text += Record("SInt32", upid, 2, "Position " + n,
                       " /UUID 1 /MinValue -1000000 /MaxValue 1000000 /DefValue 0 /DisplayMode 'SCALED'",
                       " 1 -1000000 1000000 0 'SCALED'");
      else
        text += Record("String", upid, 2, "Text " + n, " /DefValue 'abcdefg' /MaxSize 12", " 'abcdefg' 12");
    }
  }
  return text + "]]\n";
}

// Every value set and valid; Changed shifts every tenth.
void SetValues(TParameterService& Service, bool Changed) {
  const TParameterIndex& index = Service.ParameterList();
  for (int i = 0; i < index.Count(); ++i) {
    TParameter& p = *index.At(i).Node;
    if (p.IsDirectory()) continue;
    const int shift = Changed && p.UPID() % ChangedEvery == 0 ? 1 : 0;
    if (p.IsInteger())
      p.SetIntValue(usSI, p.UPID() * 7 + shift);
    else
      p.SetStrValue("text" + std::to_string(p.UPID() + shift));
    p.CopyTempToData();
    p.SetAttrFlag(AttrValid);
  }
}

struct TRig : TBenchDevice {
  TRig() : TBenchDevice("parameter_compare", "Tree.IN2", TreeDescription()) {
    Device->SetStrVar(u"UserName", u"SERVICE");
    AddService<TUnitService>("UnitService");
    // Two parameter services of the same tree stand for the two devices' services.
    for (const char* name : {"ParameterService", "ParameterService2"}) {
      auto* service = AddService<TParameterService>(name, u"ParameterService");
      service->LoadTree("Tree", Read("Tree.IN2"));
      SetValues(*service, !Services.empty());
      Services.push_back(service);
    }
    FillDeviceList(*Services[0], 7, List1);
    FillDeviceList(*Services[1], 7, List2);
    for (const TParaObjectList* list : {&List1, &List2}) {
      auto& texts = Texts.emplace_back();
      for (const TParaObject& o : list->Items()) texts.emplace_back(std::to_string(o.UPID), o.Value);
    }
  }
  std::vector<TParameterService*> Services;
  TParaObjectList List1, List2;
  std::vector<std::vector<std::pair<std::string, std::string>>> Texts;
};

TRig* GRig = nullptr;
std::size_t GDifferences = 0;

void BM_FillDeviceLists(benchmark::State& state) {
  TParaObjectList list1, list2;
  for (auto _ : state) {
    FillDeviceList(*GRig->Services[0], 7, list1);
    FillDeviceList(*GRig->Services[1], 7, list2);
  }
}
BENCHMARK(BM_FillDeviceLists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareParameters(benchmark::State& state) {
  TDifferenceList differences;
  const TCompareOptions options;
  for (auto _ : state) {
    CompareParameters(GRig->List1, GRig->List2, options, differences);
    benchmark::DoNotOptimize(differences.Items().data());
  }
  GDifferences = differences.Items().size();
}
BENCHMARK(BM_CompareParameters)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same key and value texts in a hash map per side, made once as the lists are; each
// side looked up in the other's, the differing pairs kept.
void BM_HashJoin(benchmark::State& state) {
  const auto& one = GRig->Texts[0];
  const auto& two = GRig->Texts[1];
  const std::unordered_map<std::string, std::string> map1(one.begin(), one.end()), map2(two.begin(), two.end());
  for (auto _ : state) {
    std::vector<std::pair<std::string, std::string>> differing;
    for (const auto& [key, value] : one)
      if (const auto it = map2.find(key); it == map2.end() || it->second != value) differing.emplace_back(key, value);
    for (const auto& [key, value] : two)
      if (!map1.contains(key)) differing.emplace_back(key, value);
    benchmark::DoNotOptimize(differing.data());
  }
}
BENCHMARK(BM_HashJoin)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  double compareUs = 0, joinUs = 0, fillMs = 0;
  TMeanTimes summary;
  RunWithRig(GRig, summary);
  compareUs = summary.CpuSeconds["BM_CompareParameters"] * 1e6;
  joinUs = summary.CpuSeconds["BM_HashJoin"] * 1e6;
  fillMs = summary.CpuSeconds["BM_FillDeviceLists"] * 1e3;
  benchmark::Shutdown();
  const TRatio ratio = summary.Ratio("BM_CompareParameters", "BM_HashJoin", CpuTime);
  PrintRatioLine(ratio, AtMost(2),
                 "parameter comparison of two devices of %d parameters (%zu differences) in %.0f us = %.2f x the "
                 "hash-map join's %.0f us; both lists built in %.1f ms",
                 Instances * PerInstance, GDifferences, compareUs, ratio.Value, joinUs, fillMs);
  return 0;
}
