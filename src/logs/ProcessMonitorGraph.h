// The process monitor graph's geometry, apart from any painting: the mapping between raw
// drive values and pixels, the automatic scaling, the zoom box, the window label and the
// entry and exit arrows, and the cursor's nearest point. Pixels are those of the paint
// box; rounding is half to even throughout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "logs/ProcessMonitor.h"

namespace vt {

// The margin in pixels left of the first column and above the last row that map.
inline constexpr int ProcMonMargin = 10;

struct TProcMonMapping {
  double ScaleX = 1.0, ScaleY = 1.0;  // raw units per pixel
  std::int32_t MinX = 0;              // raw X at column 10
  std::int32_t ZeroY = 0;             // row of raw Y 0 before the offset
  std::int32_t OffsetY = 0;

  int PixelX(double X) const;
  int PixelY(double Y) const;
  std::int32_t RawX(int Px) const;
  std::int32_t RawY(int Py) const;
};

// The scaling that shows the whole curve and every enabled window in a W × H box: X from
// column 10 to W - 10, Y symmetric around the middle row. A scale of exactly 0 becomes 1.
// None when the box is too low for a drawing area (H div 2 <= 10) or too narrow.
std::optional<TProcMonMapping> SetAutoScaleXY(const TProcMonCurve& Curve, const TProcMonWindowList& Windows, int W,
                                              int H);

// The mapping that fills the drawing area with the raw box Left..Right × Bottom..Top;
// none when the box's halved height or the area is empty (it would make a scale of 0).
std::optional<TProcMonMapping> ZoomTo(const TProcMonMapping& Current, std::int32_t Left, std::int32_t Right,
                                      std::int32_t Top, std::int32_t Bottom, int W);

enum TOrientation { OrUp, OrDown, OrRight, OrLeft };

struct TProcMonLine {
  int X1, Y1, X2, Y2;
};
// The shaft and the two wings of an arrow of scale S from (X, Y).
std::array<TProcMonLine, 3> ArrowLines(int X, int Y, TOrientation Orientation, double S);

// Spacing, inset and scale of a window's arrows by its size in pixels.
struct TArrowLayout {
  int O = 10, R = 9;
  double S = 1.0;
};
TArrowLayout ArrowLayoutOf(int Width, int Height);

// An arrow to draw: where it starts and where it points.
struct TProcMonArrow {
  int X, Y;
  TOrientation Orientation;
};
// The entry arrows (pointing in) and exit arrows (pointing out) of the side bits, in side
// order, entries first.
std::vector<TProcMonArrow> WindowArrows(int Left, int Top, int Right, int Bottom, std::int32_t WinEntry,
                                        std::int32_t WinExit, const TArrowLayout& Layout);

// The window number label: its font size carries over to the later windows of a pass.
struct TLabelPlace {
  int A = 30, B = 20;  // the text is written at (right - A, bottom - B)
};
TLabelPlace LabelPlaceOf(int Width, int Height, int& FontSize);

// The first point closest to (X, Y) in raw units; -1 for an empty curve.
int NearestPoint(const TProcMonCurve& Curve, std::int32_t X, std::int32_t Y);

}  // namespace vt
