// The process monitor graph's geometry; see ProcessMonitorGraph.h.
#include "logs/ProcessMonitorGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/coding/Rounding.h"

namespace vt {

namespace {

// Computes where the process monitor's curve, arrows and labels go, without drawing or keeping
// state. SetAutoScaleXY builds a mapping that fits all the data, ZoomTo derives another from it,
// and the mapping's methods convert between raw values and pixels both ways. Its scales are raw
// units per pixel, and ZeroY + OffsetY is the pixel row of raw zero. ArrowLayoutOf gives the
// distances with which WindowArrows places the arrows, and ArrowLines splits an arrow into its
// strokes.
int Round(double V) { return static_cast<int>(RoundToInteger(V)); }

}  // namespace

int TProcMonMapping::PixelX(double X) const { return Round((X - MinX) / ScaleX) + ProcMonMargin; }
// Pixel rows grow downwards, hence the subtraction. With the zero row at 200 and ScaleY 5, the
// value 50 lies on row 190, and RawY(190) gives 50 again.
int TProcMonMapping::PixelY(double Y) const { return ZeroY + OffsetY - Round(Y / ScaleY); }
std::int32_t TProcMonMapping::RawX(int Px) const {
  return static_cast<std::int32_t>(RoundToInteger((Px - ProcMonMargin) * ScaleX + MinX));
}
std::int32_t TProcMonMapping::RawY(int Py) const {
  return static_cast<std::int32_t>(RoundToInteger((ZeroY + OffsetY - Py) * ScaleY));
}

std::optional<TProcMonMapping> SetAutoScaleXY(const TProcMonCurve& Curve, const TProcMonWindowList& Windows, int W,
                                              int H) {
  const int half = H / 2;
  // Without room between the margins the divisors below would be zero or negative.
  if (half - ProcMonMargin <= 0 || W - 2 * ProcMonMargin <= 0) return std::nullopt;
  // In doubles: the extremes of an empty curve are the type's limits.
  const double minX = std::min<double>(Curve.MinX(), Windows.ListMinX());
  const double maxX = std::max<double>(Curve.MaxX(), Windows.ListMaxX());
  const double maxY = std::max<double>(Curve.MaxY(), Windows.ListMaxY());
  const double minY = std::min<double>(Curve.MinY(), Windows.ListMinY());
  TProcMonMapping m;
  // Zero stays in the middle, so the larger magnitude sets the scale for both halves: 200 and -50
  // over 100 pixels give 2 units per pixel.
  m.ScaleY = std::max(std::fabs(maxY), std::fabs(minY)) / (half - ProcMonMargin);
  m.ScaleX = (maxX - minX) / (W - 2 * ProcMonMargin);
  // A scale of zero, from values that are all 0 in Y or all equal in X, would make PixelX and
  // PixelY divide by zero.
  if (m.ScaleY == 0) m.ScaleY = 1;
  if (m.ScaleX == 0) m.ScaleX = 1;
  m.MinX = static_cast<std::int32_t>(minX);
  m.ZeroY = half;
  m.OffsetY = 0;
  return m;
}

std::optional<TProcMonMapping> ZoomTo(const TProcMonMapping& Current, std::int32_t Left, std::int32_t Right,
                                      std::int32_t Top, std::int32_t Bottom, int W) {
  // Widened first, as the difference of two 32-bit values may not fit in 32 bits. Top must exceed
  // Bottom by at least 2, or the halved height is 0 and the zoom is refused.
  const std::int64_t halfHeight = (static_cast<std::int64_t>(Top) - Bottom) / 2;
  if (halfHeight <= 0 || Right <= Left || Current.ZeroY - ProcMonMargin <= 0 || W - 2 * ProcMonMargin <= 0)
    return std::nullopt;
  TProcMonMapping m = Current;
  m.MinX = Left;
  m.ScaleX = (static_cast<double>(Right) - Left) / (W - 2 * ProcMonMargin);
  m.ScaleY = static_cast<double>(halfHeight) / (Current.ZeroY - ProcMonMargin);
  // Moves the middle of the range onto row ZeroY. For 300 to 100 over 100 pixels ScaleY is 1 and
  // OffsetY 200, so the value 200 falls on ZeroY.
  m.OffsetY = Round((static_cast<double>(Top) + Bottom) / (2 * m.ScaleY));
  return m;
}

// The first line is the shaft from X, Y to the tip, the other two run back from the tip. With S 1,
// a right arrow from 0, 0 has its tip at 18, 0 and its barbs end at 13, -5 and 13, 5.
std::array<TProcMonLine, 3> ArrowLines(int X, int Y, TOrientation Orientation, double S) {
  const int l = Round(18 * S), w = Round(5 * S);
  switch (Orientation) {
    case OrRight: return {{{X, Y, X + l, Y}, {X + l, Y, X + l - w, Y - w}, {X + l, Y, X + l - w, Y + w}}};
    case OrLeft: return {{{X, Y, X - l, Y}, {X - l, Y, X - l + w, Y - w}, {X - l, Y, X - l + w, Y + w}}};
    case OrUp: return {{{X, Y, X, Y - l}, {X, Y - l, X - w, Y - l + w}, {X, Y - l, X + w, Y - l + w}}};
    case OrDown: break;
  }
  return {{{X, Y, X, Y + l}, {X, Y + l, X - w, Y + l - w}, {X, Y + l, X + w, Y + l - w}}};
}

TArrowLayout ArrowLayoutOf(int Width, int Height) {
  TArrowLayout layout;
  if (Width < 30 || Height < 30) {
    // A window 20 wide and 40 high gets O 5, R 4 and S 0.5.
    layout.O = Round(std::min(Width, Height) / 4.0);
    layout.R = layout.O - 1;
    layout.S = layout.O / 10.0;
  }
  return layout;
}

std::vector<TProcMonArrow> WindowArrows(int Left, int Top, int Right, int Bottom, std::int32_t WinEntry,
                                        std::int32_t WinExit, const TArrowLayout& L) {
  const int o = L.O, r = L.R;
  // Both tables are indexed by side bit: left, right, bottom, top. Entry arrows start outside the
  // edge and point in; exit arrows start inside and point out, at twice the offset along the edge
  // so that the two do not coincide.
  const TProcMonArrow entries[] = {{Left - r, Top + o, OrRight},
                                   {Right + r, Top + o, OrLeft},
                                   {Left + o, Bottom + r, OrUp},
                                   {Left + o, Top - r, OrDown}};
  const TProcMonArrow exits[] = {{Left + r, Top + 2 * o, OrLeft},
                                 {Right - r, Top + 2 * o, OrRight},
                                 {Left + 2 * o, Bottom - r, OrDown},
                                 {Left + 2 * o, Top + r, OrUp}};
  std::vector<TProcMonArrow> arrows;
  for (int side = 0; side < 4; ++side)
    if (WinEntry & (1 << side)) arrows.push_back(entries[side]);
  for (int side = 0; side < 4; ++side)
    if (WinExit & (1 << side)) arrows.push_back(exits[side]);
  return arrows;
}

TLabelPlace LabelPlaceOf(int Width, int Height, int& FontSize) {
  TLabelPlace place;
  if (std::min(Width, Height) / 4 < FontSize) {
    // Both tests need the caller's font size, so it is reduced only afterwards. For 40 by 100 and
    // size 12, A becomes 20, B keeps its default and the size drops to 10.
    if (Width / 4 < FontSize) place.A = Width / 2;
    if (Height / 4 < FontSize) place.B = Height / 2;
    FontSize = std::min(Width, Height) / 4;
  }
  return place;
}

int NearestPoint(const TProcMonCurve& Curve, std::int32_t X, std::int32_t Y) {
  int best = -1;
  std::int64_t bestDistance = 0;
  for (int i = 0; i < Curve.Count(); ++i) {
    // Subtracted as doubles, since the difference of two 32-bit values can overflow.
    const double dx = static_cast<double>(Curve.Point(i).XValue) - X;
    const double dy = static_cast<double>(Curve.Point(i).YValue) - Y;
    const std::int64_t distance = RoundToInteger(std::sqrt(dx * dx + dy * dy));
    // Distances are compared after rounding, and on a tie the earlier point stays. An empty curve
    // leaves -1.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace vt
