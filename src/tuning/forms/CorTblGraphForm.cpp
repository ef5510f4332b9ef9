// The correction-table graph window; see CorTblGraphForm.h.
#include "tuning/forms/CorTblGraphForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/ErrorCodeGuard.h"
#include "tuning/TuningLimits.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Draws a correction table into the paint box's image and reads out the point nearest the mouse. A
// caller hands the data over first, with SetValues or SetXYList, then shows the window and calls
// InitializeTheGraph, because showing by itself only blanks the image. DrawtheGraph works out the
// extremes and passes each point to DrawPoint or DrawXYPoint, as XYGraphFlag says. The mouse
// handler searches the scales and pixel positions left by the last drawing, so the read-out
// depends on a drawing having gone before.
constexpr int DesignWidth = 784, DesignHeight = 361;
// The read-out takes the nearest point closer than this, in pixels.
constexpr double ReadOutReach = 50;

int Round(double V) { return static_cast<int>(RoundToInteger(V)); }

QString Number(double V) { return QString::fromStdString(FloatToStr(V)); }

}  // namespace

TCorTblGraphForm::TCorTblGraphForm() {
  setObjectName("CorTblGraphForm");
  setWindowTitle("Correction Table");
  resize(DesignWidth, DesignHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PaintPanel = Named(new QWidget(this), "PaintPanel");
  auto* panelLayout = new QVBoxLayout(PaintPanel);
  panelLayout->setContentsMargins(10, 10, 10, 10);
  PaintBox1 = Named(new TPlotBox(PaintPanel), "PaintBox1");
  panelLayout->addWidget(PaintBox1);
  layout->addWidget(PaintPanel, 1);
  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(10, 4, 10, 8);
  ContinousChckBox = Named(new QCheckBox("Continous Graph", this), "ContinousChckBox");
  XValueLbl = Named(new QLabel("X-Value:", this), "XValueLbl");
  XValueEdt = Named(new QLineEdit(this), "XValueEdt");
  YValueLbl = Named(new QLabel("Y-Value:", this), "YValueLbl");
  YValueEdt = Named(new QLineEdit(this), "YValueEdt");
  DrawBtn = Named(new QPushButton("Draw", this), "DrawBtn");
  CloseGraphBtn = Named(new QPushButton("Close", this), "CloseGraphBtn");
  for (QLineEdit* edit : {XValueEdt, YValueEdt}) {
    edit->setReadOnly(true);
    // The read-outs grow to their values (15 digits and a unit): none is cut.
    connect(edit, &QLineEdit::textChanged, edit, [edit] {
      // A line edit's own width is 17 'x' and its frame and margins.
      const QFontMetrics metrics = edit->fontMetrics();
      const int frame = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
      edit->setMinimumWidth(std::max(edit->minimumWidth(), metrics.horizontalAdvance(edit->text()) + frame));
    });
  }
  bottom->addWidget(ContinousChckBox);
  bottom->addSpacing(20);
  bottom->addWidget(XValueLbl);
  bottom->addWidget(XValueEdt);
  bottom->addWidget(YValueLbl);
  bottom->addWidget(YValueEdt);
  bottom->addStretch(1);
  bottom->addWidget(DrawBtn);
  bottom->addWidget(CloseGraphBtn);
  layout->addLayout(bottom);
  // The canvas draws on the paint box's own image.
  FCanvas = TPenCanvas(PaintBox1->Image());

  const auto guarded = [](auto Action) {
    return [Action] { Guarded(GraphErrorCode, "TCorTblGraphForm", Action); };
  };
  connect(ContinousChckBox, &QCheckBox::clicked, this, guarded([this] {
            FContinousFlag = ContinousChckBox->isChecked();
            DrawtheGraph();
          }));
  connect(DrawBtn, &QPushButton::clicked, this, guarded([this] { DrawtheGraph(); }));
  connect(CloseGraphBtn, &QPushButton::clicked, this, guarded([this] { close(); }));
  PaintBox1->OnResize = [this] {
    Guarded(GraphErrorCode, "TCorTblGraphForm.PaintPanelResize", [this] {
      if (isVisible()) DrawtheGraph();
    });
  };
  PaintBox1->OnMouseMove = [this](int X, int) {
    Guarded(GraphErrorCode, "TCorTblGraphForm.PaintBox1MouseMove", [this, X] { PaintBox1MouseMove(X); });
  };
}

void TCorTblGraphForm::SetValues(const std::vector<std::string>& ValueList, double StartValue,
                                 std::int32_t ValuesPerPeriod) {
  XYGraphFlag = false;
  FTexts = ValueList;
  // One slot per text keeps FValueList and FTexts the same length: Count() takes the former, while
  // Degrees() indexes the latter.
  FValueList.assign(ValueList.size(), TValue{});
  FStartValue = StartValue;
  FValuesPerPeriod = ValuesPerPeriod;
}

void TCorTblGraphForm::SetXYList(const std::vector<TValue>& XYList) {
  XYGraphFlag = true;
  FTexts.clear();
  FValueList = XYList;
  // Drops the linear axis of an earlier table, so SetPositionValues has to be called after this,
  // not before.
  FLinearMot = false;
}

void TCorTblGraphForm::SetPositionValues(double StartPos, double DeltaPos) {
  FLinearMot = true;
  FStartValue = StartPos;
  FDeltaPos = DeltaPos;
}

void TCorTblGraphForm::InitializeTheGraph() {
  Guarded(GraphErrorCode, "TCorTblGraphForm.InitializeTheGraph", [this] { DrawtheGraph(); });
}

void TCorTblGraphForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous show events come from the window system, for instance when a minimized window is
  // restored; the image and the read-out state are kept then.
  if (Event->spontaneous()) return;
  Guarded(GraphErrorCode, "TCorTblGraphForm.FormShow", [this] {
    PaintBox1->ResetImage();
    PaintBox1->update();
    FContinousFlag = ContinousChckBox->isChecked();
    // Index -10 belongs to no point, so no winner equals it and the first read-out has no old
    // neighbours to redraw.
    FOldValue = TValue{-10.0, -10.0, -10};
  });
}

void TCorTblGraphForm::hideEvent(QHideEvent* Event) { QWidget::hideEvent(Event); }

double TCorTblGraphForm::Degrees(std::size_t I) const {
  // The cast to 16 bits makes the upper half of the range negative: "4000" is 16384 and gives 90
  // degrees, "C000" becomes -16384 and gives -90.
  const auto v = static_cast<std::int16_t>(HexToInt(FTexts[I]));
  return v * 360.0 / 65536.0;
}

void TCorTblGraphForm::DrawtheGraph() {
  PaintBox1->ResetImage();
  const int w = W(), h = H();
  FCanvas.SetPenColor(Qt::black);
  FCanvas.MoveTo(10, h / 2);
  FCanvas.LineTo(w - 10, h / 2);
  FCanvas.LineTo(w - 15, h / 2 - 5);
  FCanvas.MoveTo(w - 15, h / 2 + 5);
  FCanvas.LineTo(w - 10, h / 2);
  const int x0 = (w - 20) / 2;
  FCanvas.MoveTo(x0, h - 10);
  FCanvas.LineTo(x0, 10);
  FCanvas.LineTo(x0 - 5, 15);
  FCanvas.MoveTo(x0 + 5, 15);
  FCanvas.LineTo(x0, 10);
  // The largest magnitude lands this far from the axis: an image 300 high gives 280 / 2 - 5 = 135
  // pixels, five short of the arrow's tip.
  FRangeY = (h - 20) / 2 - 5;
  FCanvas.SetPenColor(Qt::blue);
  FMaximumValue = 0;
  if (!XYGraphFlag) {
    // With 8 as the exponent a period has 256 values, so 128 values end at 128 / 256 * 360 = 180
    // degrees. A negative exponent rounds to 0 here, and the end is then set to 0 instead of
    // dividing by it.
    const double p = std::nearbyint(std::pow(2.0, FValuesPerPeriod));
    FEndValue = p > 0 ? static_cast<std::int32_t>(RoundToInteger(Count() / p * 360)) : 0;
    for (std::size_t i = 0; i < FTexts.size(); ++i) FMaximumValue = std::max(FMaximumValue, std::fabs(Degrees(i)));
  } else {
    // Both extremes start at 0, so the x range takes in 0 even when the positions do not: 100 to
    // 300 is scaled as 0 to 300.
    FXMax = 0, FXMin = 0;
    for (const TValue& v : FValueList) {
      FXMax = std::max(FXMax, v.FPosX), FXMin = std::min(FXMin, v.FPosX);
      FMaximumValue = std::max(FMaximumValue, std::fabs(v.FPosY));
    }
  }
  // A failing point leaves the others drawn.
  for (int i = 0; i < Count(); ++i)
    Guarded(GraphErrorCode, "TCorTblGraphForm.DrawtheGraph", [this, i] { Redraw(i); });
  PaintBox1->update();
}

void TCorTblGraphForm::Redraw(int I) { XYGraphFlag ? DrawXYPoint(I) : DrawPoint(I); }

void TCorTblGraphForm::DrawPoint(int I) {
  const int n = Count(), span = W() - 20;
  // Whole-pixel steps are used while they fit, and half the remainder centres the curve: a span of
  // 764 and 256 values give a step of 2 and an offset of 252 / 2 = 126. With 1000 values the
  // integer step is 0, so the fractional step 0.764 spreads them over the span and some share a
  // pixel column.
  const int d = span / n;
  FDeltaValueX = d;
  if (d < 1) {
    FDeltaValueXDbl = static_cast<double>(span) / n;
    FCenterValueX = 0;
  } else {
    FDeltaValueXDbl = d;
    FCenterValueX = (span % n) / 2;
  }
  const int x = Round(FCenterValueX + 10 + I * FDeltaValueXDbl);
  // All values 0: a flat line on the axis.
  const int y = H() / 2 - (FMaximumValue == 0 ? 0 : Round(FRangeY / FMaximumValue * Degrees(I)));
  MarkPoint(I, x, y);
  // The pixel position goes into the slot; in value mode Centre and the mouse search read it from
  // there without scaling.
  FValueList[I] = TValue{static_cast<double>(x), static_cast<double>(y), I};
}

void TCorTblGraphForm::DrawXYPoint(int I) {
  const double range = FXMax - FXMin;
  // A zero range or maximum falls back to scale 1, which avoids the division by zero. FYScale
  // serves both signs: an image 300 high and a maximum of 70 give 280 / 140 = 2 pixels per unit.
  FXScale = range != 0 ? (W() - 20) / range : 1;
  FYScale = FMaximumValue != 0 ? (H() - 20) / (2 * FMaximumValue) : 1;
  const TValue& v = FValueList[I];
  const int x = Round(RoundToInteger(v.FPosX - FXMin) * FXScale);
  const int y = Round(H() / 2 - RoundToInteger(v.FPosY) * FYScale);
  MarkPoint(I, x, y);
}

void TCorTblGraphForm::MarkPoint(int I, int X, int Y) {
  // The line starts at the pen, which the previous call left on its point's centre; a caller that
  // begins in the middle has to move the pen first.
  if (FContinousFlag && I > 0) FCanvas.LineTo(X, Y);
  FCanvas.MoveTo(X - 1, Y - 1);
  FCanvas.LineTo(X - 1, Y + 1);
  FCanvas.LineTo(X + 1, Y + 1);
  FCanvas.LineTo(X + 1, Y - 1);
  FCanvas.LineTo(X - 1, Y - 1);
  FCanvas.MoveTo(X, Y);
}

QPoint TCorTblGraphForm::Centre(const TValue& Value) const {
  if (!XYGraphFlag) return {Round(Value.FPosX), Round(Value.FPosY)};
  return {Round((Value.FPosX - FXMin) * FXScale), Round(H() / 2 - Value.FPosY * FYScale)};
}

void TCorTblGraphForm::Highlight(const TValue& Value) {
  const QPoint c = Centre(Value);
  FCanvas.MoveTo(c.x() + 2, c.y() + 2);
  FCanvas.LineTo(c.x() - 2, c.y() + 2);
  FCanvas.LineTo(c.x() - 2, c.y() - 2);
  FCanvas.LineTo(c.x() + 2, c.y() - 2);
  FCanvas.LineTo(c.x() + 2, c.y() + 2);
}

void TCorTblGraphForm::PaintBox1MouseMove(int X) {
  int winner = -1;
  double nearest = ReadOutReach;
  for (int i = 0; i < Count(); ++i) {
    const TValue& v = FValueList[i];
    const double distance = std::fabs(X - (XYGraphFlag ? (v.FPosX - FXMin) * FXScale : v.FPosX));
    // The strict comparison leaves out a point exactly 50 pixels away and gives a tie to the lower
    // index.
    if (distance < nearest) nearest = distance, winner = i;
  }
  if (winner < 0 || winner == FOldValue.FIndex) return;
  const int k = FOldValue.FIndex, n = Count();
  FCanvas.SetPenColor(PaintBox1->palette().color(QPalette::Window));
  // The old square is painted over in the window colour, which can also wipe parts of nearby marks
  // and lines; the old point and its neighbours are therefore drawn again below.
  Highlight(FOldValue);
  FCanvas.SetPenColor(Qt::blue);
  if (k == 0) {
    const QPoint c = Centre(FOldValue);
    FCanvas.MoveTo(c.x(), c.y());
    Redraw(0);
    if (n > 1) Redraw(1);
  } else if (k >= 1 && k < n) {
    if (XYGraphFlag) {
      const QPoint c = Centre(FOldValue);
      FCanvas.MoveTo(c.x(), c.y());
    } else {
      const int y = H() / 2 - (FMaximumValue == 0 ? 0 : Round(FRangeY / FMaximumValue * Degrees(k - 1)));
      FCanvas.MoveTo(FCenterValueX + 10 + (k - 1) * FDeltaValueX, y);
    }
    Redraw(k - 1);
    Redraw(k);
    if (k < n - 1) Redraw(k + 1);
  }
  FCanvas.SetPenColor(Qt::black);
  const TValue found = FValueList[winner];
  ReadOut(TValue{found.FPosX, found.FPosY, winner});
  FOldValue = TValue{found.FPosX, found.FPosY, winner};
  FCanvas.SetPenColor(Qt::red);
  Highlight(FOldValue);
  PaintBox1->update();
}

void TCorTblGraphForm::ReadOut(const TValue& Winner) {
  const QString degree = QString::fromUtf8("\u00B0");
  const int n = Count();
  if (!XYGraphFlag) {
    // One value: it stands at the start.
    const double x = n > 1 ? (FEndValue - FStartValue) / (n - 1) * Winner.FIndex : FStartValue;
    XValueEdt->setText(Number(x) + degree);
    YValueEdt->setText(Number(Degrees(static_cast<std::size_t>(Winner.FIndex))) + degree);
    return;
  }
  // On a linear axis the position is computed from the index: start 10, step 0.5 and index 4 give
  // 12 mm. On a rotary axis the stored x is shown.
  XValueEdt->setText(FLinearMot ? Number(FStartValue + Winner.FIndex * FDeltaPos) + " mm"
                                : Number(Winner.FPosX) + degree);
  YValueEdt->setText(Number(Winner.FPosY) + " mA");
}

}  // namespace vt
