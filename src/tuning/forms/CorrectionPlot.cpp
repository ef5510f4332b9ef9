// The correction-table plot; see CorrectionPlot.h.
#include "tuning/forms/CorrectionPlot.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/NumberText.h"
#include "runtime/coding/Rounding.h"
#include "tuning/TuningLimits.h"
#include "tuning/forms/PlotCanvas.h"

namespace vt {

namespace {

// Plots a decoded correction table into an image and returns the minimum, maximum and mean of its
// values. DrawGraph separates header rows from value rows, finds the extremes and passes them with
// the scales to DrawKoord, which draws axes and ticks; the points follow on top. The rounding
// helpers choose the label values and the tick steps.
constexpr std::int64_t Powers[] = {1, 10, 100, 1000, 10000};
// Minor ticks beyond this many would not fit any box: a guard against absurd ranges.
constexpr int MaxMinorTicks = 2000;

int Px(double V) { return static_cast<int>(RoundToInteger(V)); }

// A row past the end reads as 0. Callers ask for columns 0 and 1, so each row needs two cells.
double Cell(const TTableGrid& Grid, std::size_t Row, int Column) {
  if (Row >= Grid.Rows.size()) return 0;
  return StrToFloat(Grid.Rows[Row][static_cast<std::size_t>(Column)]);
}

}  // namespace

std::int64_t RoundDownValue(double V) {
  std::int64_t r = 0;
  // A later, larger power overrides the result as long as its quotient is not 0. For 348 the
  // powers 1, 10 and 100 give 348, 340 and 300, while 1000 gives 0 and changes nothing.
  for (const std::int64_t p : Powers)
    if (const std::int64_t q = RoundToInteger(V) / p; q != 0) r = q * p;
  return r;
}

std::int64_t RoundUpValue(double V) {
  std::int64_t r = 0;
  // Division truncates toward zero, so a negative value also moves up: -347 has the quotient -3 at
  // 100 and becomes (-3 + 1) * 100 = -200. An exact 400 becomes 500.
  for (const std::int64_t p : Powers)
    if (const std::int64_t q = RoundToInteger(V) / p; q != 0) r = (q + 1) * p;
  return r;
}

std::int64_t RoundSingleValue(std::int64_t A) {
  std::int64_t r = 0;
  for (const std::int64_t p : Powers)
    if (A / p != 0) r = p;
  return r;
}

void DrawPoint(TPenCanvas& Canvas, int X, int Y, bool Connect) {
  Canvas.SetPenColor(Qt::blue);
  if (Connect) Canvas.LineTo(X, Y);
  Canvas.MoveTo(X - 1, Y - 1);
  Canvas.LineTo(X - 1, Y + 1);
  Canvas.LineTo(X + 1, Y + 1);
  Canvas.LineTo(X + 1, Y - 1);
  Canvas.LineTo(X - 1, Y - 1);
}

void DrawKoord(TPenCanvas& Canvas, double XMin, double XMax, double YMin, double YMax, double XScale, double YScale,
               double Start, double End, bool Rotary) {
  Canvas.SetPenColor(Qt::black);
  const int width = Canvas.Width(), height = Canvas.Height();
  const int midY = height / 2, midX = width / 2;
  double f = 1;
  // f turns table units into label units, taken from XMin if its magnitude is above 1, else from
  // XMax. With XMin -1000 and Start -180 it is 0.18; XMax 1000 is then 180, labelled 100, and its
  // tick stands at 100 / 0.18, rounded to 556 table units.
  if (Rotary) {
    if (std::fabs(XMin) > 1)
      f = Start / XMin;
    else if (std::fabs(XMax) > 1)
      f = End / XMax;
  }
  const std::int64_t xMaxL = RoundDownValue(XMax * f), xMinL = RoundUpValue(XMin * f);
  const std::int64_t yMaxL = RoundDownValue(YMax), yMinL = RoundUpValue(YMin);
  const std::int64_t xMaxT = RoundToInteger(xMaxL / f), xMinT = RoundToInteger(xMinL / f);
  // The axes with their arrows.
  Canvas.MoveTo(width, midY);
  Canvas.LineTo(0, midY);
  Canvas.MoveTo(width, midY);
  Canvas.LineTo(width - 10, midY - 10);
  Canvas.MoveTo(width, midY);
  Canvas.LineTo(width - 10, midY + 10);
  Canvas.MoveTo(midX, height);
  Canvas.LineTo(midX, 0);
  Canvas.LineTo(midX - 10, 10);
  Canvas.MoveTo(midX, 0);
  Canvas.LineTo(midX + 10, 10);
  const auto xTick = [&](double T, int Half) {
    const int px = Px((T - XMin) * XScale);
    Canvas.MoveTo(px, midY - Half);
    Canvas.LineTo(px, midY + Half);
    return px;
  };
  if (xMaxT > xMinT) {
    for (const auto& [t, label] : {std::pair{xMaxT, xMaxL}, std::pair{xMinT, xMinL}}) {
      const int px = xTick(static_cast<double>(t), 5);
      Canvas.TextOut(px, midY + 10, QString::number(label));
    }
    // Ten minor steps make one unit of the label's leading power: label 100 with f = 0.18 gives
    // 100 / 1.8, rounded to 56 table units.
    const std::int64_t d = RoundToInteger(RoundSingleValue(xMaxL) / (f * 10));
    // A step that is not positive would never reach the other label.
    if (d > 0) {
      if (std::llabs(xMaxT) > std::llabs(xMinT)) {
        for (std::int64_t k = 1, t = xMaxT - d; t > xMinT && k <= MaxMinorTicks; ++k, t = xMaxT - k * d) {
          const int px = Px((t - RoundToInteger(XMin)) * XScale);
          Canvas.MoveTo(px, midY - 3);
          Canvas.LineTo(px, midY + 3);
        }
      } else {
        for (std::int64_t k = 1, e = xMinT + d; e < xMaxT && k <= MaxMinorTicks; ++k, e = xMinT + k * d)
          xTick(static_cast<double>(e), 3);
      }
    }
  }
  if (yMaxL > yMinL) {
    for (const std::int64_t label : {yMaxL, yMinL}) {
      const int py = Px((YMax - label) * YScale);
      Canvas.MoveTo(midX - 5, py);
      Canvas.LineTo(midX + 5, py);
      Canvas.TextOut(midX - 30, py, QString::number(label));
    }
    // Labels 300 and -200 give a step of 100 and minor ticks at -100, 0, 100 and 200. An upper
    // label of 0 has no step, so no minor ticks are drawn.
    const std::int64_t s = RoundSingleValue(yMaxL);
    if (s != 0)
      for (std::int64_t g = yMinL + s, k = 1; g < yMaxL && k <= MaxMinorTicks; g += s, ++k) {
        const int py = Px((YMax - g) * YScale);
        Canvas.MoveTo(midX - 3, py);
        Canvas.LineTo(midX + 3, py);
      }
  }
}

TGraphData DrawGraph(QImage& Image, const TTableGrid& Grid) {
  TPenCanvas canvas(Image);
  const int w = Image.width() - 10, h = Image.height() - 10;
  canvas.Clear();
  canvas.SetPenColor(Qt::black);
  canvas.Rectangle(0, 0, w, h);
  // Header rows are those with an empty first cell. The values are taken from row n on, which
  // holds only while the header rows all come first.
  std::size_t n = 0;
  for (const auto& row : Grid.Rows)
    if (row[0].empty()) ++n;
  const auto header = [&](std::size_t Back) { return n >= Back ? Cell(Grid, n - Back, 1) : 0.0; };
  const double start = header(2) / TablePositionDivisor, end = header(1) / TablePositionDivisor;
  const bool rotary = n >= 4 && RoundToInteger(header(4)) == 33;
  struct TPoint {
    double FXValue, FYValue;
  };
  std::vector<TPoint> points;
  for (std::size_t r = n; r < Grid.Rows.size(); ++r) points.push_back({Cell(Grid, r, 0), Cell(Grid, r, 1)});
  TGraphData data;
  if (points.empty()) {
    // Axes only: no value, no statistics.
    DrawKoord(canvas, 0, 0, 0, 0, w, h, start, end, rotary);
    return data;
  }
  double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin, yMin = xMin, yMax = -xMin, sum = 0;
  for (const TPoint& p : points) {
    xMin = std::min(xMin, p.FXValue), xMax = std::max(xMax, p.FXValue);
    yMin = std::min(yMin, p.FYValue), yMax = std::max(yMax, p.FYValue);
    sum += p.FYValue;
  }
  // When all x values are equal, every point lies at offset 0 and any finite scale serves; w just
  // avoids the division by zero. yScale does the same for equal y values.
  const double xScale = xMax == xMin ? w : w / (xMax - xMin);
  const double yScale = yMax == yMin ? h : h / (yMax - yMin);
  DrawKoord(canvas, xMin, xMax, yMin, yMax, xScale, yScale, start, end, rotary);
  bool connect = false;
  for (const TPoint& p : points) {
    // y is measured down from the largest value, because image rows grow downward.
    DrawPoint(canvas, Px((p.FXValue - xMin) * xScale), Px((yMax - p.FYValue) * yScale), connect);
    connect = true;
  }
  data.FMinValue = yMin;
  data.FMaxValue = yMax;
  data.FMeanValue = sum / static_cast<double>(points.size());
  data.FCount = points.size();
  return data;
}

}  // namespace vt
