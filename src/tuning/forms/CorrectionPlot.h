// The plot of a decoded correction table (its grid, CorrectionTable.h) into a paint box's
// image: axes with arrow heads through the middle, two labelled ticks and minor ticks on
// each axis, the values as a blue polyline with a small square at every point; with
// the minimum, maximum and mean of the values. Free functions, no state between calls.
#pragma once

#include <QImage>

#include <cstdint>

#include "tuning/CorrectionTable.h"

namespace vt {

class TPenCanvas;

struct TGraphData {
  double FMinValue = 0, FMaxValue = 0, FMeanValue = 0;
  // The number of values; 0: the grid had none and the statistics are empty.
  std::size_t FCount = 0;
};

// Plots the grid into Image (cleared first). A cell that is no number raises the
// conversion error.
TGraphData DrawGraph(QImage& Image, const TTableGrid& Grid);
void DrawKoord(TPenCanvas& Canvas, double XMin, double XMax, double YMin, double YMax, double XScale, double YScale,
               double Start, double End, bool Rotary);
// One point: blue, joined to the pen's position when Connect; the pen rests at
// (X − 1, Y − 1).
void DrawPoint(TPenCanvas& Canvas, int X, int Y, bool Connect);

// V rounded, cut to its leading digit at the highest power of ten up to 10^4
// (347.6 → 300, 123456 → 120000); RoundUpValue adds one at that digit (347.6 → 400).
std::int64_t RoundDownValue(double V);
std::int64_t RoundUpValue(double V);
// The largest power of ten up to 10^4 not above |A|; 0 for 0.
std::int64_t RoundSingleValue(std::int64_t A);

}  // namespace vt
