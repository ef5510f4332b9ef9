// The drawing of the dashboard's time graphs and of its temperature gauges, in a logical
// frame of 1800 x 1000 scaled onto each box. A static layer (labels, grid, clock labels;
// the gauges' captions and fixed arcs) is drawn once into an image and copied each frame
// until it changes or the owner marks it stale; the value line, the statistics and the
// gauges' values are drawn anew every frame. One instance per time graph; the position
// graph's instance draws the gauges as well.
//
// Threads: the GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <functional>
#include <vector>

#include "controlpanel/DashboardData.h"
#include "controlpanel/forms/DashCanvas.h"

namespace vt {

// The axis label of a value: two decimals below four integer digits, none for four or
// five, thousands with "k" from six on (250000 reads "250k").
QString AxisLabelText(double Value);

class TDrawDashGraph {
 public:
  static constexpr double FrameWidth = 1800, FrameHeight = 1000;
  // Palette.
  static constexpr QRgb Red = 0xFFE02F44, DarkRed = 0xFFB02535, Yellow = 0xFFEAB839, DarkYellow = 0xFFB8912D,
                        Green = 0xFF56A64B, DarkGreen = 0xFF275317, Gray = 0xFFF5F3F3, IceBlue = 0xFFA2D2DF,
                        Black = 0xFF000000, Hollow = 0x00000000, Snow = 0xFFFFFAFA;

  // ButtonColor: the main form's button-colour scheme, which picks the pens' colours.
  explicit TDrawDashGraph(int ButtonColor = 0);

  void SetDefaulfValues(int ButtonColor);
  void CalcDataRatio(float AMin, float AMax);

  // The static layers (labels, grid, gauge captions and the gauges' fixed arcs) are drawn
  // anew on the next frame.
  void InvalidateStatic();
  // A time graph's static layer: background, labels, grid and the clock labels, which
  // change once a second and draw the layer anew when they do.
  void DrawGraphStatic(TDashCanvas& Canvas, QSizeF Dest);
  // Dynamic layer of a time graph.
  void DrawMinMaxLabels(TDashCanvas& Canvas, QSizeF Dest, const TGraphStats& Stats);
  // The value line; samples that left the window are removed from Values.
  void DrawGraphDynamic(TDashCanvas& Canvas, QSizeF Dest, TGraphValueList& Values);
  void DrawUPIDMissingLabel(TDashCanvas& Canvas, QSizeF Dest, const QString& Name);
  // The gauge panel: background and captions, and the gauges of Temps unless it is null.
  void DrawDonutPanel(TDashCanvas& Canvas, QSizeF Dest, const TGraphTemps* Temps);

  static void ResetButton(TGraphValueList& Values) { Values.clear(); }

  // Configuration.
  int GraphPenWidth = 5;
  QColor GraphPenColor, GridPenColor;
  int GridPenWidth = 0;
  int GridColumn = 6, GridRow = 10;
  QString YUnitLabel, NameOfGraph, NameOfDonutGraph;
  int TimeWindow = 30000;
  int ChangeH = 40;
  // Scale state.
  double MaxVal = 0, MinVal = 0, ValHeight = 0, IncVal = 0, StartVal = 0, YDataRatio = 0;
  // The sample clock (steady milliseconds) and the wall clock of the labels; tests set both.
  std::function<double()> Now = SteadyNowMs;
  std::function<QDateTime()> WallNow = [] { return QDateTime::currentDateTime(); };

 private:
  // Frame y of a height above the bottom edge.
  static double Y(double H) { return FrameHeight - H; }
  void Text(TDashCanvas& Canvas, double X, double H, const QString& Text, const QFont& Font, const QColor& Color);
  void Centred(TDashCanvas& Canvas, double X, double H, const QString& Text, const QFont& Font, const QColor& Color);
  double Width(TDashCanvas& Canvas, const QString& Text, const QFont& Font);
  struct TGauge;
  // An arc of a gauge as drawn: equal arcs draw equal pixels.
  struct TGaugeArc {
    QRectF Oval;
    double Start, Sweep;
    QRgb Argb;
    double Width;
    bool operator==(const TGaugeArc&) const = default;
  };
  // A gauge's arcs: the fixed ones (scale ring, track, window's range) kept in the layer,
  // the moving ones (actual value, mean) drawn each frame; its texts' and box's colours.
  struct TGaugeLook {
    std::vector<TGaugeArc> Fixed, Moving;
    QColor Text, Box;
  };
  void DrawGraphLabels(TDashCanvas& Canvas);
  void DrawGraphGrid(TDashCanvas& Canvas);
  QStringList ClockLabels() const;
  void DrawXaxisTimes(TDashCanvas& Canvas);
  void DrawDonutCaptions(TDashCanvas& Canvas);
  static TGaugeLook Look(const TGauge& Gauge);
  static void DrawGaugeArc(TDashCanvas& Canvas, const TGaugeArc& Arc);
  void DrawGaugeTexts(TDashCanvas& Canvas, const TGauge& Gauge, const QColor& TextColor);

  TDashLayer GraphLayer, DonutLayer;
  QStringList LayerClock;
  std::vector<TGaugeArc> DonutArcs;
  // Widths of the centred texts in this graph's fonts, which never change.
  QHash<QPair<const QFont*, QString>, double> Widths;
  QFont LFont, SmallFont, StatFont, GaugeFont, GraphNameFont, MissingLabelFont;
};

}  // namespace vt
