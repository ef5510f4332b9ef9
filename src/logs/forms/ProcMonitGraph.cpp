// The process monitor's graph: axes, curve and check windows drawn into one kept image,
// the selection box and cursor marker on a transparent overlay above it, and the mouse
// functions "Cursor", "Zoom Box" and "Draw new Window". Mouse moves never redraw the
// graph: they paint the kept image and a new overlay. Geometry: logs/ProcessMonitorGraph.h.
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

#include "logs/forms/ProcMonitForm.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

const QColor CurveColor(0, 128, 0);
const QColor SideColor(0, 0, 255);
const QColor ErrorColor(255, 0, 0);
const QColor BoxColor(128, 128, 128);
constexpr int AxisHead = 15, AxisWing = 5;
constexpr int LabelFontSize = 10, UnitFontSize = 8;

QPen Pen(const QColor& Color, Qt::PenStyle Style = Qt::SolidLine) { return QPen(Color, 1, Style); }

}  // namespace

// ---- The paint box ----

TProcMonGraphBox::TProcMonGraphBox(TProcMonitForm* Form) : QWidget(Form), FForm(Form) {
  // Without tracking, Qt sends move events only while a button is held, and the cursor readout
  // would not follow a free mouse.
  setMouseTracking(true);
  setMinimumSize(100, 100);
}

void TProcMonGraphBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  FForm->PaintGraph(painter);
}

void TProcMonGraphBox::mousePressEvent(QMouseEvent* Event) {
  FForm->GraphMouseDown(Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TProcMonGraphBox::mouseMoveEvent(QMouseEvent* Event) {
  FForm->GraphMouseMove(Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TProcMonGraphBox::mouseReleaseEvent(QMouseEvent* Event) {
  FForm->GraphMouseUp(Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TProcMonitForm::PaintGraph(QPainter& Painter) const {
  if (FGraphBmp.isNull()) {
    Painter.fillRect(GraphPaintBox->rect(), palette().color(QPalette::Button));
    return;
  }
  Painter.drawImage(0, 0, FGraphBmp);
  if (!FOverlay.isNull()) Painter.drawImage(0, 0, FOverlay);
}

// ---- The drawing pass ----

void TProcMonitForm::ShowData() {
  if (!FCurve || !FWindowList) return;
  const int w = GraphPaintBox->width(), h = GraphPaintBox->height();
  FGraphBmp = QImage(w, h, QImage::Format_RGB32);
  FGraphBmp.fill(palette().color(QPalette::Button));
  // Overlay marks are in pixels of the previous drawing, so they are dropped with it.
  FOverlay = QImage();
  {
    // DrawCurve must come before DrawWindows, because it may replace FMap when auto-scaling and
    // the window rectangles are placed with that map. The inner scope ends the painter before the
    // image is handed on for painting.
    QPainter painter(&FGraphBmp);
    DrawAxis(painter, w, h);
    DrawCurve(painter, w, h);
    DrawWindows(painter);
  }
  ++FDrawCount;
  GraphPaintBox->update();
}

void TProcMonitForm::DrawAxis(QPainter& P, int W, int H) {
  P.setPen(Pen(Qt::black));
  const int midY = H / 2, midX = W / 2, m = ProcMonMargin;
  P.drawLine(m, midY, W - m, midY);
  P.drawLine(W - m, midY, W - m - AxisHead, midY - AxisWing);
  P.drawLine(W - m - AxisHead, midY + AxisWing, W - m, midY);
  P.drawLine(midX, H - m, midX, m);
  P.drawLine(midX, m, midX - AxisWing, m + AxisHead);
  P.drawLine(midX + AxisWing, m + AxisHead, midX, m);
  if (FUPIDX->UPID != 0 && FUPIDY->UPID != 0) {
    QFont font = P.font();
    font.setPointSize(UnitFontSize);
    P.setFont(font);
    const QFontMetrics metrics(font);
    P.drawText(midX + 10, 10 + metrics.ascent(), "[" + QString::fromStdString(FUPIDY->UnitStr) + "]");
    P.drawText(W - 30, midY + 10 + metrics.ascent(), "[" + QString::fromStdString(FUPIDX->UnitStr) + "]");
  }
}

void TProcMonitForm::DrawCurve(QPainter& P, int W, int H) {
  if (FAutoScaleFlag) {
    // A paint box too small for a drawing area keeps the scale it had.
    if (const auto scaled = SetAutoScaleXY(*FCurve, *FWindowList, W, H)) FMap = *scaled;
    // Cleared even when no scale could be made, so auto-scaling is tried once per request.
    FAutoScaleFlag = false;
  }
  // A zero scale gives no usable mapping, and an empty curve has no Point(0) to start from.
  if (FMap.ScaleX == 0 || FMap.ScaleY == 0 || FCurve->Count() == 0) return;
  P.setPen(Pen(CurveColor));
  // FCurveLength limits how much of the curve is drawn, with 1 as its floor. With 500 points and a
  // length of 200, last is 199; a length of 0 gives last 0, so no line is drawn.
  const int last = std::min(FCurve->Count(), std::max(FCurveLength, 1)) - 1;
  QPoint from(FMap.PixelX(FCurve->Point(0).XValue), FMap.PixelY(FCurve->Point(0).YValue));
  for (int i = 1; i <= last; ++i) {
    const QPoint to(FMap.PixelX(FCurve->Point(i).XValue), FMap.PixelY(FCurve->Point(i).YValue));
    P.drawLine(from, to);
    from = to;
  }
}

void TProcMonitForm::DrawWindows(QPainter& P) {
  // Passed by reference through the whole loop, so a change of size for one window carries over to
  // the next.
  int fontSize = LabelFontSize;
  for (int i = 0; i < FWindowList->WinCount(); ++i) {
    const int n = FWindowList->GetWinNr(i);
    const TProcMonWindow& window = *FWindowList->GetWindowPos(i);
    if (n < 1 || n > ProcMonWindows) continue;
    if (!window.Enable) {
      DisableWindowBox(n);
      continue;
    }
    // Goes before the isChecked test, since it may tick the box and so make the window appear in
    // this same pass.
    EnableWindowBox(n);
    if (WCheckBox[n - 1]->isChecked()) DrawWindow(P, n, window, fontSize);
  }
  // Cleared after the loop so that it acts on the whole list in one pass; from then on a box the
  // user has unticked stays unticked while its window is enabled.
  FWindowOpenFlag = false;
}

void TProcMonitForm::DrawWindow(QPainter& P, int N, const TProcMonWindow& Window, int& FontSize) {
  const int left = FMap.PixelX(Window.MinX), right = FMap.PixelX(Window.MaxX);
  const int top = FMap.PixelY(Window.MaxY), bottom = FMap.PixelY(Window.MinY);
  const int width = right - left, height = bottom - top;
  // Bits 0 to 3 of ErrorSides stand for left, right, bottom and top. A value of 5 sets bits 0 and
  // 2, so the left and bottom sides are red and the others blue.
  const auto side = [&](int Bit) { return Pen(Window.ErrorSides & (1 << Bit) ? ErrorColor : SideColor); };
  P.setPen(side(0));
  P.drawLine(left, bottom, left, top);
  P.setPen(side(3));
  P.drawLine(left, top, right, top);
  P.setPen(side(1));
  P.drawLine(right, top, right, bottom);
  P.setPen(side(2));
  P.drawLine(right, bottom, left, bottom);
  if (ShowWNrCheckBox->isChecked()) {
    const TLabelPlace place = LabelPlaceOf(width, height, FontSize);
    if (FontSize > 0) {
      // DrawArrow leaves the pen alone for vertical arrows, so the pen of the bottom side is put
      // back after the label.
      const QPen pen = P.pen();
      QFont font = P.font();
      font.setPointSize(FontSize);
      P.setFont(font);
      P.setPen(Pen(SideColor));
      P.drawText(right - place.A, bottom - place.B + QFontMetrics(font).ascent(), QString("W %1").arg(N));
      P.setPen(pen);
    }
  }
  const TArrowLayout layout = ArrowLayoutOf(width, height);
  for (const TProcMonArrow& arrow : WindowArrows(left, top, right, bottom, Window.WinEntry, Window.WinExit, layout))
    DrawArrow(P, arrow, layout.S);
}

void TProcMonitForm::DrawArrow(QPainter& P, const TProcMonArrow& Arrow, double S) {
  // Horizontal arrows are blue; vertical ones keep the pen in effect.
  if (Arrow.Orientation == OrLeft || Arrow.Orientation == OrRight) P.setPen(Pen(SideColor));
  for (const TProcMonLine& line : ArrowLines(Arrow.X, Arrow.Y, Arrow.Orientation, S))
    P.drawLine(line.X1, line.Y1, line.X2, line.Y2);
}

void TProcMonitForm::EnableWindowBox(int N) {
  QCheckBox* box = WCheckBox[N - 1];
  // Ticks the box when FWindowOpenFlag is set or the box was disabled until now; otherwise the
  // user's choice is left as it is.
  if (FWindowOpenFlag || !box->isEnabled()) {
    box->setEnabled(true);
    box->setChecked(true);
  }
}

void TProcMonitForm::DisableWindowBox(int N) {
  WCheckBox[N - 1]->setChecked(false);
  WCheckBox[N - 1]->setEnabled(false);
}

// ---- Overlays ----

void TProcMonitForm::ClearOverlay() { DrawMouseBox(FStartBoxX - 1, FStartBoxY - 1); }

// Starts a new transparent overlay and draws the box only if X and Y lie right of and below the
// start corner. ClearOverlay relies on this: it passes a point one pixel above and left, which
// leaves the overlay empty.
void TProcMonitForm::DrawMouseBox(int X, int Y) {
  FOverlay = QImage(GraphPaintBox->size(), QImage::Format_ARGB32);
  FOverlay.fill(Qt::transparent);
  if (FStartBoxX < X && FStartBoxY < Y) {
    QPainter painter(&FOverlay);
    painter.setPen(Pen(BoxColor, Qt::DotLine));
    painter.drawRect(FStartBoxX, FStartBoxY, X - FStartBoxX, Y - FStartBoxY);
  }
  GraphPaintBox->update();
}

void TProcMonitForm::DrawSquare(std::int32_t X, std::int32_t Y) {
  if (FMap.ScaleX == 0) return;
  if (FMap.ScaleY == 0) FMap.ScaleY = 0.000001;
  FOverlay = QImage(GraphPaintBox->size(), QImage::Format_ARGB32);
  FOverlay.fill(Qt::transparent);
  QPainter painter(&FOverlay);
  painter.setPen(Pen(ErrorColor));
  const int px = FMap.PixelX(X), py = FMap.PixelY(Y);
  painter.drawRect(px - 2, py - 2, 4, 4);
  GraphPaintBox->update();
}

// ---- Mouse ----

QString TProcMonitForm::ValueText(std::int32_t Raw, const TUPIDInfo& Axis) const {
  // Both axes need a UPID before either value gets a unit. Raw 1500 with Axis.Scale 0.001 is shown
  // as 1500, then 1.5 and the unit in brackets.
  if (FUPIDX->UPID == 0 || FUPIDY->UPID == 0) return QString::number(Raw);
  // Both strings go into one arg call, so a percent sign in the unit text is not taken for a place
  // marker.
  return QString("%1 (%2 %3)")
      .arg(Raw)
      .arg(QString::fromStdString(FloatToStr(Raw * Axis.Scale)), QString::fromStdString(Axis.UnitStr));
}

void TProcMonitForm::GraphMouseDown(int X, int Y) {
  if (CursorRadio->isChecked() || FGraphBmp.isNull()) return;
  FStartBoxX = X;
  FStartBoxY = Y;
  FBoxFlag = true;
}

void TProcMonitForm::GraphMouseMove(int X, int Y) {
  if (!FCurve || FGraphBmp.isNull()) return;
  std::int32_t x = FMap.RawX(X), y = FMap.RawY(Y);
  if (CursorRadio->isChecked()) {
    const int nearest = NearestPoint(*FCurve, x, y);
    x = nearest < 0 ? 0 : FCurve->Point(nearest).XValue;
    y = nearest < 0 ? 0 : FCurve->Point(nearest).YValue;
    XValueEdit->setText(ValueText(x, *FUPIDX));
    YValueEdit->setText(ValueText(y, *FUPIDY));
    DrawSquare(x, y);
    // Returns here because the marker and the selection box share the one overlay.
    return;
  }
  XValueEdit->setText(ValueText(x, *FUPIDX));
  YValueEdit->setText(ValueText(y, *FUPIDY));
  if (FBoxFlag) DrawMouseBox(X, Y);
}

void TProcMonitForm::GraphMouseUp(int X, int Y) {
  if (!FCurve || FGraphBmp.isNull()) return;
  if (FStartBoxX < X && FStartBoxY < Y) {
    const std::int32_t left = FMap.RawX(FStartBoxX), right = FMap.RawX(X);
    // Raw Y runs against pixel Y, so top is the larger raw value; FillEdits below gets bottom
    // before top to keep minimum before maximum.
    const std::int32_t top = FMap.RawY(FStartBoxY), bottom = FMap.RawY(Y);
    if (ZoomBoxRadio->isChecked()) {
      // A box under 2 raw units high has no scale: it is not zoomed to.
      if (const auto zoom = ZoomTo(FMap, left, right, top, bottom, GraphPaintBox->width())) {
        FMap = *zoom;
        RePaintFunction();
      }
    } else if (NewWinRadio->isChecked()) {
      FillEdits(left, right, bottom, top);
    }
    // Kept so that MoveBoxCorner can redraw the box when one of its limits is edited.
    FEndBoxX = X;
    FEndBoxY = Y;
    DrawMouseBox(X, Y);
  } else {
    ClearOverlay();
  }
  FBoxFlag = false;
}

void TProcMonitForm::MoveBoxCorner(TEdit Edit, std::int32_t Raw) {
  if (FMap.ScaleX == 0 || FMap.ScaleY == 0) return;
  switch (Edit) {
    // The start corner holds MinX and MaxY, the end corner MaxX and MinY, so each edit moves one
    // coordinate of one corner.
    case edMinX: FStartBoxX = FMap.PixelX(Raw); break;
    case edMaxX: FEndBoxX = FMap.PixelX(Raw); break;
    case edMinY: FEndBoxY = FMap.PixelY(Raw); break;
    case edMaxY: FStartBoxY = FMap.PixelY(Raw); break;
  }
  // Ends any drag, so later mouse moves do not overwrite the box set through the edits.
  FBoxFlag = false;
  if (!FGraphBmp.isNull()) DrawMouseBox(FEndBoxX, FEndBoxY);
  FDrawMouseBoxFlag = true;
}

}  // namespace vt
