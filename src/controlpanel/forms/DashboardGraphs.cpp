// The dashboard's graph drawing; see DashboardGraphs.h.
#include "controlpanel/forms/DashboardGraphs.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

#include "controlpanel/forms/DashCanvas.h"

namespace vt {

namespace {

// Plot area of a time graph, frame x and heights without the shift.
constexpr double PlotLeft = 180, PlotRight = 1620, PlotWidth = 1440, PlotBottom = 130, PlotHeight = 740;

constexpr double ThinLinePixels = 2;

// Axis steps and starts pass through here so that labels printed with two decimals show the values
// the grid really uses. Ties go to the even hundredth in the default rounding mode.
double Round2(double Value) { return std::nearbyint(Value * 100) * 0.01; }

// Sizes are in frame units: the canvas's scale alone decides how large a text appears. Without
// hinting the glyph widths scale evenly, so a width measured at frame size still centres the text
// when it is drawn scaled.
QFont NewFont(int Size, bool Bold) {
  QFont font = QApplication::font();
  font.setPixelSize(Size);
  font.setBold(Bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QString Fixed(double Value, int Decimals = 2) { return QString::number(Value, 'f', Decimals); }

QString Celsius(float Value) { return Fixed(Value, 1) + QString::fromUtf8("°C"); }

// fromRgba keeps the alpha byte; QColor's own constructor from a QRgb would drop it and make every
// colour opaque.
QColor Colour(QRgb Argb) { return QColor::fromRgba(Argb); }

// Flat caps end an arc exactly at its angle. Any other cap would reach half the pen's width
// further, 55 units on the 110 wide ring, and cover the neighbouring band.
QPen ArcPen(QRgb Argb, double Width) { return QPen(Colour(Argb), Width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin); }

}  // namespace

// The sign counts as a digit because the length of the printed whole part decides. 123.45 stays
// "123.45", -1234.5 has five characters and loses its decimals, and 123456 becomes "123k", cut and
// not rounded.
QString AxisLabelText(double Value) {
  const int digits = static_cast<int>(QString::number(static_cast<long long>(std::trunc(Value))).size());
  if (digits < 4) return Fixed(Value);
  if (digits < 6) return Fixed(Value, 0);
  return Fixed(std::trunc(Value / 1000), 0) + "k";
}

// One temperature gauge: its fields, margin, ovals, maximum box and text columns.
struct TDrawDashGraph::TGauge {
  // DrawDonutPanel fills these by position, so their order matters: actual, minimum, maximum,
  // average, warning and error temperature, then the margin the scale runs on past the error
  // temperature.
  float A, Lo, Hi, Av, W, E, M;
  QRectF Outer, Inner, Box;
  // ActualX, MinX, MaxX and AvgCaptionX are where captions start; ValueX, LoX, HiX and AvX are the
  // centres of the numbers.
  double ActualX, ValueX, MinX, MaxX, AvgCaptionX, LoX, HiX, AvX;
};

TDrawDashGraph::TDrawDashGraph(int ButtonColor) {
  SetDefaulfValues(ButtonColor);
  LFont = NewFont(40, false);
  SmallFont = NewFont(28, false);
  StatFont = NewFont(40, false);
  GaugeFont = NewFont(52, true);
  GraphNameFont = NewFont(52, true);
  MissingLabelFont = NewFont(95, true);
}

void TDrawDashGraph::SetDefaulfValues(int ButtonColor) {
  ChangeH = 40;
  GridColumn = 6;
  GridRow = 10;
  GraphPenWidth = 5;
  GridPenWidth = 0;
  YUnitLabel = "mm";
  NameOfGraph = "Position";
  NameOfDonutGraph = "Temperature";
  TimeWindow = 30000;
  static const QRgb lines[] = {0xFF56A64B, 0xFFD54B8F, 0xFF49C8EB};
  // Any other index leaves both pen colours as they were.
  if (ButtonColor >= 0 && ButtonColor < 3) {
    GridPenColor = Colour(Black);
    GraphPenColor = Colour(lines[ButtonColor]);
  }
}

// Sets the value axis that the labels and the line share, so it has to run before either is drawn.
// With 10 rows, 10 to 15 gives a step of 0.56, a start of 9.72 and a top of 15.32. The labels are
// part of the static layer, which is not marked stale here: a new scale shows on them once
// InvalidateStatic is called or the layer is redrawn for another reason.
void TDrawDashGraph::CalcDataRatio(float AMin, float AMax) {
  // An empty window has no extremes; its scale is that of a flat line at 0.
  MinVal = std::isfinite(AMin) ? AMin : 0;
  MaxVal = std::isfinite(AMax) ? AMax : MinVal;
  ValHeight = MaxVal - MinVal;
  IncVal = ValHeight * 1.1 / GridRow;
  if (IncVal < 0.01) {
    // A flat or nearly flat window would give a step of about zero and a division by zero in
    // YDataRatio. At this smallest step a flat line at 0 gets a start of -0.01 and lies one row
    // above the bottom.
    IncVal = 0.01;
    StartVal = Round2(MinVal - 0.8 * IncVal);
  } else {
    // Rounding can take up to 0.005 off the step; the added 0.01 outweighs that, so the rows still
    // span the data. The half step below the minimum keeps the lowest sample off the bottom edge.
    IncVal = Round2(IncVal) + 0.01;
    StartVal = std::trunc(MinVal * 100) / 100 - Round2(IncVal / 2);
  }
  YDataRatio = PlotHeight / (GridRow * IncVal);
}

// H is a height counted upwards; Y turns it into the canvas's downward coordinate.
void TDrawDashGraph::Text(TDashCanvas& Canvas, double X, double H, const QString& Text, const QFont& Font,
                          const QColor& Color) {
  Canvas.DrawText(X, Y(H), Text, Font, Color);
}

void TDrawDashGraph::Centred(TDashCanvas& Canvas, double X, double H, const QString& Text, const QFont& Font,
                             const QColor& Color) {
  Canvas.DrawText(X - Width(Canvas, Text, Font) / 2, Y(H), Text, Font, Color);
}

double TDrawDashGraph::Width(TDashCanvas& Canvas, const QString& Text, const QFont& Font) {
  // The clock and temperature texts repeat frame after frame, and measuring shapes them
  // anew. A few dozen are current at a time; the clock's old ones are let go in bulk.
  constexpr qsizetype Kept = 256;
  if (Widths.size() >= Kept) Widths.clear();
  // The key holds the font's address, not its value. A font passed here must therefore outlive the
  // cache and keep its settings, as the member fonts set in the constructor do; a temporary could
  // be given another font's width.
  const auto key = qMakePair(&Font, Text);
  const auto found = Widths.constFind(key);
  return found != Widths.cend() ? *found : *Widths.insert(key, Canvas.TextWidth(Text, Font));
}

// ---- Time graph ----

void TDrawDashGraph::InvalidateStatic() { GraphLayer.Stale = DonutLayer.Stale = true; }

void TDrawDashGraph::DrawGraphStatic(TDashCanvas& Canvas, QSizeF Dest) {
  // The clock texts are part of the layer, so a new second redraws it and the frames in between
  // only copy it. LayerClock has to be set before DrawLayer, because DrawXaxisTimes reads it from
  // there.
  if (QStringList clock = ClockLabels(); clock != LayerClock) {
    LayerClock = std::move(clock);
    GraphLayer.Stale = true;
  }
  Canvas.DrawLayer(GraphLayer, Dest, Colour(Snow), [&](TDashCanvas& Layer) {
    // The layer's drawing may go straight to the caller's canvas, where a scale left behind would
    // distort all that follows.
    Layer.Save();
    Layer.Scale(Dest.width() / FrameWidth, Dest.height() / FrameHeight);
    DrawGraphLabels(Layer);
    DrawGraphGrid(Layer);
    DrawXaxisTimes(Layer);
    Layer.Restore();
  });
}

void TDrawDashGraph::DrawGraphLabels(TDashCanvas& Canvas) {
  const QColor black = Colour(Black);
  const double C = ChangeH;
  Text(Canvas, 1720, 76 + C, "s", LFont, black);
  Text(Canvas, 180, 62, "Current window:", StatFont, black);
  for (const double h : {62.0, 15.0}) {
    Text(Canvas, 565, h, "Min:", StatFont, black);
    Text(Canvas, 845, h, "Max:", StatFont, black);
    Text(Canvas, 1125, h, "Avg:", StatFont, black);
  }
  Centred(Canvas, 900, 950, NameOfGraph, GraphNameFont, black);
  // One label more than there are rows, as both edges carry one. Each baseline lies 10 units below
  // its grid line, which brings the digits level with the line.
  for (int i = 0; i <= GridRow; ++i)
    Centred(Canvas, 104, 120 + C + i * PlotHeight / GridRow, AxisLabelText(StartVal + i * IncVal), LFont, black);
  Canvas.Save();
  // The origin moves to the middle of the axis before the turn, so half the text's width back
  // along the turned baseline centres the unit vertically.
  Canvas.Translate(42, Y(500 + C));
  Canvas.Rotate(-90);
  Canvas.DrawText(-Canvas.TextWidth(YUnitLabel, LFont) / 2, 0, YUnitLabel, LFont, black);
  Canvas.Restore();
}

void TDrawDashGraph::DrawGraphGrid(TDashCanvas& Canvas) {
  const double bottom = Y(PlotBottom + ChangeH), top = Y(PlotBottom + PlotHeight + ChangeH);
  QPainterPath path;
  for (int k = 1; k <= GridColumn; ++k) {
    const double x = PlotLeft + k * PlotWidth / GridColumn;
    path.moveTo(x, bottom);
    path.lineTo(x, top);
  }
  for (int k = 1; k <= GridRow; ++k) {
    const double y = Y(PlotBottom + ChangeH + k * PlotHeight / GridRow);
    path.moveTo(PlotLeft, y);
    path.lineTo(PlotRight, y);
  }
  path.moveTo(PlotLeft, bottom);
  path.lineTo(PlotRight, bottom);
  path.lineTo(PlotRight, top);
  path.lineTo(PlotLeft, top);
  path.closeSubpath();
  QPen pen(GridPenColor, GridPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  // A width of 0 stays one pixel at any scale; other widths are frame units and grow with the box.
  pen.setCosmetic(GridPenWidth == 0);
  Canvas.StrokePath(path, pen, false);
}

QStringList TDrawDashGraph::ClockLabels() const {
  // A window of 30000 gives steps of 5 seconds, from now back to 30 seconds ago. Steps are whole
  // seconds, so the labels match the plot exactly for multiples of 6000.
  const int step = static_cast<int>(std::lround(TimeWindow / 6000.0));
  const QDateTime now = WallNow();
  QStringList labels;
  for (int i = 0; i <= 6; ++i) labels << now.addSecs(-i * step).toString("hh:mm:ss");
  return labels;
}

void TDrawDashGraph::DrawXaxisTimes(TDashCanvas& Canvas) {
  // The first label is the present and stands at the right edge; the others follow leftwards, 240
  // units or a sixth of the plot apart.
  for (int i = 0; i < LayerClock.size(); ++i)
    Centred(Canvas, 1618 - 240 * i, 76 + ChangeH, LayerClock[i], LFont, Colour(Black));
}

// These numbers are drawn beside the captions of the static layer. That layer is opaque, so it
// must be drawn first or it covers them.
void TDrawDashGraph::DrawMinMaxLabels(TDashCanvas& Canvas, QSizeF Dest, const TGraphStats& Stats) {
  const QColor black = Colour(Black);
  Canvas.Save();
  Canvas.Scale(Dest.width() / FrameWidth, Dest.height() / FrameHeight);
  Text(Canvas, 655, 62, Fixed(Stats.Min), StatFont, black);
  Text(Canvas, 940, 62, Fixed(Stats.Max), StatFont, black);
  Text(Canvas, 1215, 62, Fixed(Stats.Avg), StatFont, black);
  Text(Canvas, 180, 15, "Since " + Stats.TimeStamp.toString("hh:mm:ss") + ":", StatFont, black);
  Text(Canvas, 655, 15, Fixed(Stats.AllTimeMin), StatFont, black);
  Text(Canvas, 940, 15, Fixed(Stats.AllTimeMax), StatFont, black);
  Text(Canvas, 1215, 15, Fixed(Stats.AllTimeAvg), StatFont, black);
  Canvas.Restore();
}

void TDrawDashGraph::DrawGraphDynamic(TDashCanvas& Canvas, QSizeF Dest, TGraphValueList& Values) {
  // Read once, so that the samples kept and the points plotted use the same moment. In a window of
  // 30000 a sample 15000 old lies at 1620 - 0.5 * 1440 = 900.
  const double now = Now();
  const auto x = [&](const TGraphValue& V) { return PlotRight - (now - V.Time) / TimeWindow * PlotWidth; };
  // The caller's list itself is shortened: samples that have reached the left edge are gone for
  // good. The rest keep their order, which the line needs to run through time.
  Values.erase(std::remove_if(Values.begin(), Values.end(), [&](const TGraphValue& V) { return x(V) <= PlotLeft; }),
               Values.end());
  // Written in place: appending point by point checks the room for each of thousands.
  QPolygonF line(static_cast<qsizetype>(Values.size()));
  QPointF* point = line.data();
  for (const TGraphValue& v : Values)
    *point++ = QPointF(x(v), Y(PlotBottom + ChangeH + (v.Value - StartVal) * YDataRatio));
  Canvas.Save();
  Canvas.Scale(Dest.width() / FrameWidth, Dest.height() / FrameHeight);
  QPen pen(GraphPenColor, GraphPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // A line thinner than two pixels goes through the painter's one-pixel stroker: a wide
  // antialiased stroke of a few thousand samples would cost many frames.
  if (GraphPenWidth * Dest.width() / FrameWidth < ThinLinePixels) {
    pen.setWidthF(1);
    pen.setCosmetic(true);
  }
  Canvas.StrokePolyline(line, pen);
  Canvas.Restore();
}

void TDrawDashGraph::DrawUPIDMissingLabel(TDashCanvas& Canvas, QSizeF Dest, const QString& Name) {
  const QString text = "Missing UPID for " + (Name.isEmpty() ? NameOfGraph : Name) + " graph";
  Canvas.Save();
  Canvas.Scale(Dest.width() / FrameWidth, Dest.height() / FrameHeight);
  Centred(Canvas, 900, 480, text, MissingLabelFont, QColor::fromRgba(0xFFAAAAAA));
  Canvas.Restore();
}

// ---- Gauge panel ----

void TDrawDashGraph::DrawDonutCaptions(TDashCanvas& Canvas) {
  const QColor black = Colour(Black);
  Text(Canvas, 250, 800, "Motor:", LFont, black);
  Text(Canvas, 850, 800, "Drive:", LFont, black);
  Text(Canvas, 1445, 800, "Drive:", LFont, black);
  Text(Canvas, 200, 145, "Motor Coil", LFont, black);
  Text(Canvas, 790, 145, "Power Stage", LFont, black);
  Text(Canvas, 1410, 145, "Controller", LFont, black);
  Centred(Canvas, 900, 950, NameOfDonutGraph, GraphNameFont, black);
}

// Without Temps there are no gauges and only the captions remain; the arcs then differ from the
// last ones, so the layer drops the old rings.
void TDrawDashGraph::DrawDonutPanel(TDashCanvas& Canvas, QSizeF Dest, const TGraphTemps* Temps) {
  std::vector<TGauge> gauges;
  if (Temps) {
    const TGraphTemps& T = *Temps;
    // Ovals and boxes as x range and height range of the frame.
    const auto rect = [](double X1, double X2, double H1, double H2) { return QRectF(X1, Y(H2), X2 - X1, H2 - H1); };
    gauges = {
        {T.MotCoil, T.MotCoilMin, T.MotCoilMax, T.MotCoilAvg, T.MotCoilWarn, T.MotCoilError, 20,
         rect(30, 580, 230, 780), rect(100, 510, 300, 710), rect(364, 498, 237, 316), 265, 300, 150, 395, 258, 185,
         433, 308},
        {T.DrivePcb, T.DrivePcbMin, T.DrivePcbMax, T.DrivePcbAvg, T.DrivePcbWarn, T.DrivePcbError, 20,
         rect(620, 1180, 230, 780), rect(690, 1110, 300, 710), rect(960, 1095, 237, 316), 865, 900, 750, 995, 850, 780,
         1028, 900},
        {T.DriveCpu, T.DriveCpuMin, T.DriveCpuMax, T.DriveCpuAvg, T.DriveCpuWarn, T.DriveCpuError, 30,
         rect(1220, 1780, 230, 780), rect(1290, 1710, 300, 710), rect(1560, 1695, 237, 316), 1465, 1500, 1350, 1595,
         1450, 1380, 1628, 1500},
    };
  }
  std::vector<TGaugeLook> looks;
  std::vector<TGaugeArc> fixed;
  for (const TGauge& gauge : gauges) {
    looks.push_back(Look(gauge));
    fixed.insert(fixed.end(), looks.back().Fixed.begin(), looks.back().Fixed.end());
  }
  // The fixed arcs change with the thresholds and the window's range only.
  if (fixed != DonutArcs) {
    DonutArcs = std::move(fixed);
    DonutLayer.Stale = true;
  }
  const double sx = Dest.width() / FrameWidth, sy = Dest.height() / FrameHeight;
  Canvas.DrawLayer(DonutLayer, Dest, Colour(Snow), [&](TDashCanvas& Layer) {
    Layer.Save();
    Layer.Scale(sx, sy);
    DrawDonutCaptions(Layer);
    for (const TGaugeArc& arc : DonutArcs) DrawGaugeArc(Layer, arc);
    Layer.Restore();
  });
  Canvas.Save();
  Canvas.Scale(sx, sy);
  // Arcs come first, then the boxes, then the texts, so that the numbers stay readable on top.
  for (const TGaugeLook& look : looks)
    for (const TGaugeArc& arc : look.Moving) DrawGaugeArc(Canvas, arc);
  for (std::size_t i = 0; i < gauges.size(); ++i) Canvas.FillRoundRect(gauges[i].Box, 10, looks[i].Box);
  for (std::size_t i = 0; i < gauges.size(); ++i) DrawGaugeTexts(Canvas, gauges[i], looks[i].Text);
  Canvas.Restore();
}

TDrawDashGraph::TGaugeLook TDrawDashGraph::Look(const TGauge& G) {
  TGaugeLook look;
  // The scale runs clockwise from 225 degrees at 0 to -45 at the error temperature plus margin, a
  // sum that must be above 0. Warning 100, error 115 and margin 20 give 2 degrees per unit: red
  // from -45 to -5, yellow to 25, green to 225.
  const double full = G.E + G.M, k = 270 / full;
  look.Fixed = {{G.Outer, -45, G.M * k, Red, 16},
                {G.Outer, -45 + G.M * k, (G.E - G.W) * k, Yellow, 16},
                {G.Outer, -45 + (G.M + G.E - G.W) * k, G.W * k, Green, 16}};
  // Off the scale the whole ring takes one colour, with no range, actual arc or average mark. The
  // ring is a fixed arc, so entering or leaving the scale redraws the layer.
  if (G.A < 0 || G.A > full) {
    const QRgb colour = G.A < 0 ? IceBlue : Red;
    look.Fixed.push_back({G.Inner, 225, -270, colour, 110});
    look.Text = Colour(colour);
    look.Box = Colour(G.A < 0 ? Hollow : Red);
    return look;
  }
  look.Fixed.push_back({G.Inner, 225, -270, Gray, 110});
  // The maximum decides the colour, and reaching a threshold already counts: a maximum equal to
  // the warning temperature is yellow.
  const QRgb range = G.W > G.Hi ? Green : G.E > G.Hi ? Yellow : Red;
  look.Box = Colour(G.W > G.Hi ? Hollow : range);
  // Clamped so that extremes beyond the scale end at its ends. At 2 degrees per unit, 30 to 90
  // runs from 165 to 45.
  const double start = std::clamp(225 - k * G.Lo, -45.0, 225.0), end = std::max(225 - k * G.Hi, -45.0);
  look.Fixed.push_back({G.Inner, start, end - start, range, 110});
  const QRgb actual = G.W > G.A ? DarkGreen : G.E > G.A ? DarkYellow : DarkRed;
  look.Moving.push_back({G.Inner, 225, -k * G.A, actual, 12});
  look.Text = Colour(actual);
  // The mark is 2 degrees wide and centred on the average: at 2 degrees per unit, 60 lies at 105
  // and is drawn from 106 to 104.
  if (G.Av >= 0 && G.Av <= full) look.Moving.push_back({G.Inner, 225 - k * G.Av + 1, -2, Black, 110});
  return look;
}

void TDrawDashGraph::DrawGaugeArc(TDashCanvas& Canvas, const TGaugeArc& Arc) {
  Canvas.DrawArc(Arc.Oval, Arc.Start, Arc.Sweep, ArcPen(Arc.Argb, Arc.Width));
}

void TDrawDashGraph::DrawGaugeTexts(TDashCanvas& Canvas, const TGauge& G, const QColor& TextColor) {
  const QColor black = Colour(Black);
  Text(Canvas, G.ActualX, 455, "Actual", SmallFont, TextColor);
  // Numbers are centred so that they stay in place when their digit count changes.
  Centred(Canvas, G.ValueX, 489, Celsius(G.A), GaugeFont, TextColor);
  Text(Canvas, G.MinX, 245, "Min.", SmallFont, black);
  Text(Canvas, G.MaxX, 245, "Max.", SmallFont, black);
  Text(Canvas, G.AvgCaptionX, 335, "Avarage", SmallFont, black);
  Centred(Canvas, G.LoX, 280, Celsius(G.Lo), LFont, black);
  Centred(Canvas, G.HiX, 280, Celsius(G.Hi), LFont, black);
  Centred(Canvas, G.AvX, 370, Celsius(G.Av), LFont, black);
}

}  // namespace vt
