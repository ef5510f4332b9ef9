// The HTML reference document of all five layers of a synthetic tree of 5,000
// parameters (1,000 per layer: integers with a unit, texts, selections with choices),
// written to a file, beside writing the same bytes with a plain buffered stream in the
// same run. Goal: at most 3 times the plain write, and under one second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "report/HtmlTreeDoc.h"

using namespace vt;

namespace {

constexpr int PerLayer = 1000;
constexpr int LayerBases[] = {0x0000, 0x1000, 0x2000, 0x3000, 0x4000};
constexpr int NameUPIDs[] = {1300, 1340, 1380, 1420, 1458};

std::string Record(const std::string& Type, int UPID, int Level, const std::string& Caption, const std::string& Keys,
                   const std::string& Values) {
  const std::string upid = std::to_string(UPID), level = std::to_string(Level);
  return "[R [D:" + Type + " /UPID " + upid + " /Level " + level + " /Caption '" + Caption +
         "' /Permission 255 /AddrUsage 15 /UseVFlag ''" + Keys + "] [A " + upid + " " + level + " '" + Caption +
         "' 255 15 ''" + Values + "]]\n";
}

// Whether a name parameter lies among the three UPIDs from UPID on; every name lies in
// the first layer's range.
bool NamedLayer(int UPID) {
  for (int name : NameUPIDs)
    if (name >= UPID && name <= UPID + 2) return true;
  return false;
}

// Per layer a folder with its name text, then integers, texts and selections of two
// choices in turn.
std::string TreeDescription() {
  std::string text =
      "[D /Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 /MetricCaption 'mm' "
      "/MetricOffset -5.0 /MetricScale 0.001 /ImperialCaption 'in' /ImperialOffset 0.0 /ImperialScale 1.0]]\n"
      "/ParameterArray [A\n";
  for (int layer = 0; layer < 5; ++layer) {
    text += Record("Directory", 0x10000 + layer, 1, "Layer " + std::to_string(layer), "", "");
    text += Record("String", NameUPIDs[layer], 2, "Name", " /DefValue 'LAYER" + std::to_string(layer) + "' /MaxSize 16",
                   " 'LAYER" + std::to_string(layer) + "' 16");
    for (int i = 0; i < PerLayer; ++i) {
      const int upid = LayerBases[layer] + 1 + i * 3;
      if (NamedLayer(upid)) continue;
      const std::string n = std::to_string(upid);
      switch (i % 3) {
        case 0:
          text += Record("SInt32", upid, 2, "Position " + n,
                         " /UUID 1 /MinValue -1000000 /MaxValue 1000000 /DefValue 0 /DisplayMode 'SCALED'",
                         " 1 -1000000 1000000 0 'SCALED'");
          break;
        case 1:
          text += Record("String", upid, 2, "Text " + n, " /DefValue 'abcdefg' /MaxSize 12", " 'abcdefg' 12");
          break;
        default:
          text += Record("RadioDir16", upid, 2, "Mode " + n, " /DefValue 1", " 1");
          text += Record("RadioChild", upid + 1, 3, "Off", " /ChildValue 0", " 0");
          text += Record("RadioChild", upid + 2, 3, "On", " /ChildValue 1", " 1");
      }
    }
  }
  return text + "]]\n";
}

struct TRig : TBenchDevice {
  TRig() : TBenchDevice("html_tree_doc", "Tree.IN2", TreeDescription()) {
    Device->SetStrVar(u"UserName", u"USER");
    AddService<TUnitService>("UnitService");
    Service = AddService<TParameterService>("ParameterService");
    Service->LoadTree("Tree", Read("Tree.IN2"));
    for (int upid : NameUPIDs) {
      Service->FindParameter(upid)->SetStrValue("LAYER");
      Service->FindParameter(upid)->CopyTempToData();
    }
    File = DataFolder / "doc.htm";
  }
  TParameterService* Service = nullptr;
  std::filesystem::path File;
};

TRig* GRig = nullptr;
std::size_t GBytes = 0;

void BM_HtmlTreeDoc(benchmark::State& state) {
  for (auto _ : state) {
    WriteHtmlTreeDocFile(GRig->File, *GRig->Service, nullptr, 31, 0x03, "English");
  }
  GBytes = std::filesystem::file_size(GRig->File);
  state.counters["bytes"] = static_cast<double>(GBytes);
}
BENCHMARK(BM_HtmlTreeDoc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes, line by line, through a plain buffered stream.
void BM_PlainStream(benchmark::State& state) {
  std::string text;
  WriteHtmlTreeDoc(*GRig->Service, nullptr, 31, 0x03, "English", [&](std::string_view Bytes) { text += Bytes; });
  std::vector<std::string_view> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(std::string_view(text).substr(at, end - at));
  for (auto _ : state) {
    std::ofstream out(GRig->File, std::ios::binary | std::ios::trunc);
    for (std::string_view line : lines) out << line << "\r\n";
  }
}
BENCHMARK(BM_PlainStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes summary;
  RunWithRig(GRig, summary);
  const double docMs = summary.Seconds["BM_HtmlTreeDoc"] * 1000;
  const double plainMs = summary.Seconds["BM_PlainStream"] * 1000;
  benchmark::Shutdown();
  const TRatio ratio = summary.Ratio("BM_HtmlTreeDoc", "BM_PlainStream", WallTime);
  PrintRatioLine(ratio, AtMost(3),
                 "HTML reference of 5 layers of %d parameters (%zu bytes) in %.1f ms = %.2f x the plain stream's "
                 "%.1f ms",
                 5 * PerLayer, GBytes, docMs, ratio.Value, plainMs);
  PrintGoalLine(docMs, AtMost(1000), "HTML reference of 5 layers of %d parameters in %.1f ms", 5 * PerLayer, docMs);
  return 0;
}
