// The motor wizard's actuator drawings: one composition per paint box, offscreen, with
// its pictures read from the data folder as every composition reads them, and the same
// with the pictures loaded beforehand. Each beside the 16.7 ms of a 60 Hz frame; goal:
// below half a frame, as a page update composes up to two drawings.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <string>

#include "BenchSummary.h"
#include "motorwizard/ActuatorCatalogue.h"
#include "motorwizard/forms/ActuatorDrawing.h"

using namespace vt;

namespace {

constexpr double FrameMs = 16.7;
constexpr double GoalMs = FrameMs / 2;

// A drawing of each paint box with the most slots its family fills.
const struct {
  const char* Box;
  std::int32_t Id;
} Drawings[] = {{"ActSelPaintBox", 0},      {"LinRotActSelPaintBox", 4}, {"ActSetMotPaintBox", 9},
                {"Image2PaintBox", 99999},  {"FFSetupPaintBox", 10005},  {"HomePosPaintBox", 20000},
                {"HPRefSysPaintBox", 30000}, {"GearPaintBox", 100000},   {"SensorDirectionPaintBox", 40097}};

const std::string Folder = std::string(VT_DATA_DIR) + "/PackInst/ImageLists/Images/";

void Compose(const TCompositionEntry& Entry, const TActuatorPictures& Pictures, const char* Box) {
  const QSize size = PaintBoxDesignSize(Box);
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawActuatorPictures(painter, size, QColor(240, 240, 240), Entry, Pictures, 1.0);
}

TActuatorPictures Load(const TCompositionEntry& Entry, benchmark::State& State) {
  return LoadActuatorPictures(Entry, Folder, [&State](const std::string& Path) {
    State.SkipWithError(("missing " + Path).c_str());
  });
}

void BM_Composition(benchmark::State& state) {
  const auto& drawing = Drawings[state.range(0)];
  const TCompositionEntry& entry = *ActuatorPictureEntry(drawing.Id);
  for (auto _ : state) Compose(entry, Load(entry, state), drawing.Box);
  state.SetLabel(drawing.Box);
}
BENCHMARK(BM_Composition)->DenseRange(0, std::size(Drawings) - 1)->Unit(benchmark::kMillisecond);

void BM_CompositionPreloaded(benchmark::State& state) {
  const auto& drawing = Drawings[state.range(0)];
  const TCompositionEntry& entry = *ActuatorPictureEntry(drawing.Id);
  const TActuatorPictures pictures = Load(entry, state);
  for (auto _ : state) Compose(entry, pictures, drawing.Box);
  state.SetLabel(drawing.Box);
}
BENCHMARK(BM_CompositionPreloaded)->DenseRange(0, std::size(Drawings) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);  // the pictures' texts need the font database
  InitializeRounds(&argc, argv);
  TMeanTimes summary;
  RunRounds(summary);
  for (std::size_t i = 0; i < std::size(Drawings); ++i) {
    const std::string arg = "/" + std::to_string(i);
    const double ms = summary.CpuSeconds["BM_Composition" + arg] * 1e3;
    const double preloaded = summary.CpuSeconds["BM_CompositionPreloaded" + arg] * 1e3;
    PrintGoalLine(ms, AtMost(GoalMs), "drawing %d in %s: %.2f ms, %.2f ms preloaded (60 Hz frame %.1f ms)",
                  Drawings[i].Id, Drawings[i].Box, ms, preloaded, FrameMs);
  }
  benchmark::Shutdown();
  return 0;
}
