// See ThinLines.h.
//
// The walk: ends in 26.6 fixed point, the position across the line in 16.16, one pixel
// per step along the axis the line runs farther on, the pixel's centre rounding down.
// The pen reaches half a pixel past both ends of a polyline. Where two lines of a
// polyline meet, the second leaves out a pixel the first already set, fills in one the
// two would leave apart, and where both run the same way but jump across, moves half a
// step over.
#include "runtime/pagelayout/ThinLines.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vt {

namespace {

constexpr int FixedOne = 64;  // 26.6
// The longest walk whose 16.16 positions stay well within an int.
constexpr int MaxSpan = 8192;

int FixedDiv(int A, int B) { return static_cast<int>(static_cast<long long>(A) * 65536 / B); }

}  // namespace

TThinLines::TThinLines(QImage& Image, const QRect& Area, const QRect& Clip, QPoint Offset, QRgb Pixel)
    : FTarget{Image.bits(),
              Image.bytesPerLine(),
              Clip.left(),
              Clip.top(),
              static_cast<unsigned>(std::max(Clip.width(), 0)),
              static_cast<unsigned>(std::max(Clip.height(), 0)),
              Pixel},
      FArea(Area),
      FOffset(Offset) {}

bool TThinLines::Fits(const QPoint* Points, int Count) const {
  if (Count < 2 || Points[0] == Points[Count - 1] || FArea.width() > MaxSpan || FArea.height() > MaxSpan) return false;
  for (int i = 0; i < Count; ++i) {
    const QPoint p = Points[i] + FOffset;
    if (p.x() < FArea.left() || p.x() > FArea.right() || p.y() < FArea.top() || p.y() > FArea.bottom()) return false;
  }
  return true;
}

void TThinLines::Polyline(const QPoint* Points, int Count) {
  FLast = TPixel{};
  int caps = cpBegin;
  for (int i = 1; i < Count; ++i) {
    if (i == Count - 1) caps |= cpEnd;
    Segment(Points[i - 1], Points[i], caps);
    caps = 0;
  }
}

void TThinLines::Line(QPoint From, QPoint To) {
  FLast = TPixel{};
  Segment(From, To, cpBegin | cpEnd);
}

void TThinLines::Segment(QPoint From, QPoint To, int Caps) {
  From += FOffset;
  To += FOffset;
  const int x1 = From.x() * FixedOne, y1 = From.y() * FixedOne, x2 = To.x() * FixedOne, y2 = To.y() * FixedOne;
  if (std::abs(x2 - x1) < std::abs(y2 - y1))
    Walk<true>(x1, y1, x2, y2, Caps);
  else if (x1 != x2)
    Walk<false>(y1, x1, y2, x2, Caps);
}

template <bool Vertical>
void TThinLines::Walk(int A1, int B1, int A2, int B2, int Caps) {
  constexpr TDirection forward = Vertical ? drDown : drRight, backward = Vertical ? drUp : drLeft;
  constexpr TDirection axis = Vertical ? drVertical : drHorizontal;
  const auto pixel = [](int Across, int Along) {
    return Vertical ? TPixel{Across, Along} : TPixel{Along, Across};
  };
  TDirection direction = forward;
  const bool swapped = B1 > B2;
  if (swapped) {
    std::swap(A1, A2);
    std::swap(B1, B2);
    Caps = ((Caps & cpBegin) ? cpEnd : 0) | ((Caps & cpEnd) ? cpBegin : 0);
    direction = backward;
  }
  const int step = FixedDiv(A2 - A1, B2 - B1);
  int across = A1 * 1024;
  // A line that turns back on the one before gets its own cap.
  if ((FLastDirection ^ axis) == direction) Caps |= swapped ? cpEnd : cpBegin;
  if (Caps & cpBegin) {
    B1 -= FixedOne / 2;
    across -= step >> 1;
  }
  if (Caps & cpEnd) B2 += FixedOne / 2;
  int along = (B1 + FixedOne / 2) >> 6;
  int end = (B2 + FixedOne / 2) >> 6;
  // A cap that reaches back to the line before's last pixel starts past it.
  if ((Caps & cpBegin) && (Vertical ? FLast.Y : FLast.X) == along + 1) ++along;
  TPixel last = FLast;
  if (along != end) {
    const int round = step > 0 ? FixedOne / 2 : 0;
    across += ((along * FixedOne) + round - B1) * step >> 6;
    TPixel first = pixel(across >> 16, along);
    last = pixel((across + (end - along - 1) * step) >> 16, end - 1);
    if (swapped) std::swap(first, last);
    const bool axisAligned = std::abs(step) < (1 << 14);
    if (FLast.X > INT_MIN) {
      const int dx = std::abs(FLast.X - first.X), dy = std::abs(FLast.Y - first.Y);
      const int dAcross = Vertical ? dx : dy, dAlong = Vertical ? dy : dx;
      if (first.X == FLast.X && first.Y == FLast.Y) {
        if (swapped)
          --end;
        else
          ++along, across += step;
      } else if (FLastDirection != direction &&
                 ((axisAligned && FLastAxisAligned && FLast.X != first.X && FLast.Y != first.Y) || dx > 1 || dy > 1)) {
        if (swapped)
          ++end;
        else
          --along, across -= step;
      } else if (FLastDirection == direction && dAcross <= 1 && dAlong > 1) {
        across += step >> 1;
        const TPixel moved = pixel(swapped ? across >> 16 : (across + (end - along - 1) * step) >> 16, 0);
        (Vertical ? last.X : last.Y) = Vertical ? moved.X : moved.Y;
      }
    }
    FLastDirection = direction;
    FLastAxisAligned = axisAligned;
    FTarget.Run<Vertical>(along, std::max(end - along, 1), across, step);
  }
  FLast = last;
}

}  // namespace vt
