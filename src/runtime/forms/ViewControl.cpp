// See ViewControl.h.
#include "runtime/forms/ViewControl.h"

#include <QPainter>
#include <QRegion>

#include "runtime/diagnostics/DebugLog.h"
#include "runtime/pagelayout/Document.h"

namespace vt {

TPLViewControl::TPLViewControl(QWidget* AOwner) : QWidget(AOwner), FBackground(ColorToQColor(clWhite)) {
  setObjectName(QStringLiteral("PLViewControl"));
  // A solid background covers every pixel: nothing beneath needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FCanvas.SetDevice(this);
  FViewContext.SetCanvas(&FCanvas);
}

TPLViewControl::~TPLViewControl() = default;

void TPLViewControl::Setup(int LogBase, int PixBase) {
  FLogBase = LogBase;
  FPixBase = PixBase;
  if (width() <= 0 || height() <= 0) {
    FSetupRequest = true;
    return;
  }
  FViewContext.SetupView(LogBase, PixBase, width(), height());
  FSetupRequest = false;
}

void TPLViewControl::SetLogicalOffset(int LeftOffs, int TopOffs) {
  // The context adds its offset to every point: the point to show at the top left comes
  // to 0 by taking it away.
  FViewContext.FInitLogOffs = QPoint(-LeftOffs, -TopOffs);
  Render();
}

void TPLViewControl::Render() {
  FViewContext.Render();
  update();
}

void TPLViewControl::InitBackground(TColor AColor, TBrushStyle AStyle) {
  FBackground = AStyle == bsClear ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(AColor));
  setAttribute(Qt::WA_OpaquePaintEvent, AStyle != bsClear);
  update();
}

void TPLViewControl::InitPen(TColor AColor, TPenStyle AStyle) { FCanvas.SetPen(AColor, 0, AStyle, pmCopy); }

void TPLViewControl::SetCurrentPage(int Value) {
  FViewContext.FCurrentPageIndex = Value;
  update();
}

// The client area gets the background, then the sheet and the page; the opaque sheet
// needs none beneath it, and filling a large view twice was a good part of a frame. A
// failure cannot leave a paint event: it goes to the debug log and the view stays as drawn.
void TPLViewControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (const QRect& around : QRegion(rect()).subtracted(FViewContext.SheetArea(painter)))
    painter.fillRect(around, FBackground);
  FCanvas.BeginDraw(&painter);
  try {
    FViewContext.Paint();
  } catch (const std::exception& e) {
    LogError(e.what());
  }
  FCanvas.EndDraw();
}

// A set-up that waited for a size is done now, and the document laid out for it.
void TPLViewControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (!FSetupRequest || width() <= 0 || height() <= 0) return;
  try {
    Setup(FLogBase, FPixBase);
    if (GetDocument()) Render();
  } catch (const std::exception& e) {
    LogError(e.what());
  }
}

}  // namespace vt
