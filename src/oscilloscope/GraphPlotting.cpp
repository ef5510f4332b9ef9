#include "oscilloscope/GraphPlotting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "oscilloscope/ChannelData.h"
#include "parameters/units/UnitManager.h"
#include "runtime/coding/Rounding.h"
#include "runtime/pagelayout/PlotGraph.h"

namespace vt {

double TimeInUnit(const TDisplayUnit* Unit, double Seconds) { return Unit ? Unit->BaseToSelf(Seconds) : Seconds; }

void TChanDataViewer::SetGraph(TPLPlotGraph* Graph) {
  FGraph = Graph;
  // A block at a time: a call per sample cost the whole recording's view a third of its time.
  Graph->FOnGetBlock = [this](TPLPlotGraph*, std::size_t First, double* X, double* Y, int Count) {
    return GetBlock(First, X, Y, Count);
  };
}

bool TChanDataViewer::StartPass() {
  if (!FChanData) return false;
  const double start = TimeInUnit(FTimeDisp, FChanData->FStartTime);
  const double perIndex = TimeInUnit(FTimeDisp, FChanData->FTimePerIndex);
  const std::int32_t count = FChanData->GetNumberOfValues();
  LastX = 0;
  EndX = count - 1;
  // Only the samples in view and one on either side, which bring the line in and out:
  // a zoomed view pulls a few of them, not all, and draws the same.
  if (perIndex > 0 && FGraph && FGraph->FHorzAxis) {
    const auto index = [&](double Time) {
      return std::clamp((Time - start) / perIndex, 0.0, static_cast<double>(std::max(count - 1, 0)));
    };
    LastX = static_cast<std::int32_t>(std::floor(index(FGraph->GetMinX())));
    EndX = static_cast<std::int32_t>(std::ceil(index(FGraph->GetMaxX())));
  }
  FStartX = start;
  FPerIndexX = perIndex;
  return count > 0;
}

int TChanDataViewer::GetBlock(std::size_t First, double* X, double* Y, int Count) {
  if (First == 0 && !StartPass()) return 0;
  if (!FChanData || LastX < 0) return 0;
  const std::int32_t last = std::min(EndX, FChanData->GetNumberOfValues() - 1);
  const int n = std::clamp(last - LastX + 1, 0, Count);
  for (int i = 0; i < n; ++i) X[i] = FStartX + (LastX + i) * FPerIndexX;
  FChanData->GetDataRun(LastX, n, Y);
  LastX += n;
  return n;
}

namespace {

// The smallest of 1, 1.25, 2, 2.5, 5, 7.5 times 1e-15 … 1e15 not below Target; 1e15
// above them all.
double AxisStep(double Target) {
  static constexpr double Factors[] = {1, 1.25, 2, 2.5, 5, 7.5};
  for (int exponent = -15; exponent <= 15; ++exponent) {
    const double decade = std::pow(10.0, exponent);
    for (const double factor : Factors)
      if (Target <= factor * decade) return factor * decade;
  }
  return 1e15;
}

}  // namespace

void SetupYAxis(TPLPlotAxis& Axis, double Min, double Max, int Divisions) {
  const double range = Max - Min;
  double span = 1, step = 1.0 / Divisions, start = 0;
  // A flat signal outside 0 to 1 would fit out of view: the span of 1 goes around it.
  if (range == 0 && (Min < 0 || Min > 1)) start = Min - span / 2;
  if (range != 0) {
    step = AxisStep(range * 1.1 / 10);
    const double centre = static_cast<double>(RoundToInteger((Min + range / 2) / step));
    span = Divisions * step;
    start = (centre - Divisions / 2) * step;
    const double top = start + span;
    if (start >= Min) start -= step / 2;
    if (Max >= top) start += step / 2;
  }
  Axis.FSpaceValue = span;
  Axis.FStartValue = start;
  Axis.FDivWidth = step;
  Axis.FDivOrigin = start;
}

std::int64_t RawWithSize(std::int64_t Raw, std::int32_t Size) {
  if (Raw >= 0) return Raw;
  switch (Size) {
    case 1: return Raw + 0x100;
    case 2: return Raw + 0x10000;
    case 4: return Raw + 0x100000000LL;
    default: return Raw;
  }
}

std::string HexText(std::uint64_t Raw, std::int32_t Size) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llX", 2 * Size, static_cast<unsigned long long>(Raw));
  return std::string(text) + "h";
}

std::string DifferenceHexText(std::int64_t Difference, std::int32_t Size) {
  const auto pattern = static_cast<std::uint64_t>(Difference);
  if (Size == 2) return HexText(pattern & 0xFFFFu, Size);
  if (Size == 4) return HexText(pattern & 0xFFFFFFFFu, Size);
  return HexText(pattern, Size);
}

}  // namespace vt
