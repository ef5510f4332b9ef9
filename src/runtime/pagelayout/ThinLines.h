// Lines of a thin solid opaque pen with ends that are not flat (the canvas's are round),
// written straight into a 32-bit image's pixels, walked step by step as the raster
// painter walks such a pen without smoothing, so that they set the very pixels the
// painter would. The painter blends each pixel of such a line through a call and a read
// of the image; a zoomed graph is thousands of short slanted lines, and writing them
// here costs a fraction of that.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <climits>

namespace vt {

class TThinLines {
 public:
  // Lines into Image (32 bits a pixel, device pixel ratio 1) of Pixel, their points
  // moved by Offset, where the painter paints Area of the image (where it cuts lines),
  // showing only within Clip, a part of Area.
  TThinLines(QImage& Image, const QRect& Area, const QRect& Clip, QPoint Offset, QRgb Pixel);

  // Whether the painter would draw a polyline through these points, or lines between
  // them, with no line cut short (every point within the area) and no polyline closed
  // (its ends apart): only there do the walks below match it.
  bool Fits(const QPoint* Points, int Count) const;
  // A polyline of Count points, as QPainter::drawPolyline draws it.
  void Polyline(const QPoint* Points, int Count);
  // One line with both its ends, as QPainter::drawLine draws it.
  void Line(QPoint From, QPoint To);

 private:
  enum TDirection { drNone = 0, drDown = 1, drUp = 2, drRight = 4, drLeft = 8, drVertical = 3, drHorizontal = 12 };
  enum TCap { cpBegin = 1, cpEnd = 2 };
  struct TPixel {
    int X = INT_MIN, Y = INT_MIN;
  };
  void Segment(QPoint From, QPoint To, int Caps);
  // Walks a line of 26.6 fixed-point ends along the axis it runs farther on (Vertical:
  // y), B along it and A across.
  template <bool Vertical>
  void Walk(int A1, int B1, int A2, int B2, int Caps);
  // Where the pixels go.
  struct TTarget {
    uchar* Bits;
    qsizetype Stride;
    int ClipLeft, ClipTop;
    unsigned ClipWidth, ClipHeight;  // 0 for an empty clip
    QRgb Pixel;

    // Count pixels (at least one) from Along on along the axis, Across the first's place
    // across it in 16.16, each Step further; first held to the clip along the axis.
    template <bool Vertical>
    void Run(int Along, int Count, int Across, int Step) const {
      const int from = Vertical ? ClipTop : ClipLeft, size = static_cast<int>(Vertical ? ClipHeight : ClipWidth);
      if (Along < from) {
        const int skip = from - Along;
        Across += skip * Step;
        Along = from;
        Count -= skip;
      }
      Count = std::min(Count, from + size - Along);
      const int acrossFrom = Vertical ? ClipLeft : ClipTop;
      const unsigned acrossSize = Vertical ? ClipWidth : ClipHeight;
      // Held here: the image's pixels might otherwise overlap them, to the compiler.
      uchar* const bits = Bits;
      const qsizetype stride = Stride;
      const QRgb pixel = Pixel;
      for (; Count > 0; --Count, ++Along, Across += Step) {
        const int a = Across >> 16;
        // Unsigned, a pixel before the clip is far beyond it.
        if (static_cast<unsigned>(a - acrossFrom) >= acrossSize) continue;
        reinterpret_cast<QRgb*>(bits + (Vertical ? Along : a) * stride)[Vertical ? a : Along] = pixel;
      }
    }
  };

  TTarget FTarget;
  QRect FArea;
  QPoint FOffset;
  TPixel FLast;  // the last pixel of the line before, for the join
  TDirection FLastDirection = drNone;
  bool FLastAxisAligned = false;
};

}  // namespace vt
