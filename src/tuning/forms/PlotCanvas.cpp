// The pen canvas and the plot box; see PlotCanvas.h.
#include "tuning/forms/PlotCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace vt {

// Draws lines, text and outlines into a borrowed image and shows a box's own image on screen; each
// line, text or outline opens its own painter, so pen colour and position persist in the canvas.
void TPenCanvas::Clear(const QColor& Background) { FImage->fill(Background); }

void TPenCanvas::LineTo(int X, int Y) {
  QPainter p(FImage);
  p.setPen(QPen(FColor, 1));
  p.drawLine(FX, FY, X, Y);
  FX = X, FY = Y;
}

void TPenCanvas::TextOut(int X, int Y, const QString& Text) {
  QPainter p(FImage);
  p.setPen(FColor);
  const QFontMetrics metrics(p.font());
  // drawText wants the baseline, so adding the ascent makes Y the top of the text.
  p.drawText(X, Y + metrics.ascent(), Text);
}

void TPenCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
  QPainter p(FImage);
  p.setPen(QPen(FColor, 1));
  // A one-pixel pen covers one pixel more than the given size: 0 to 10 passes 9 and paints columns
  // 0 to 9.
  p.drawRect(Left, Top, Right - Left - 1, Bottom - Top - 1);
}

TPlotBox::TPlotBox(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
  ResetImage();
}

void TPlotBox::ResetImage() {
  FImage = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  FImage.fill(palette().color(QPalette::Window));
}

void TPlotBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, FImage);
}

void TPlotBox::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

void TPlotBox::mouseMoveEvent(QMouseEvent* Event) {
  if (OnMouseMove) OnMouseMove(Event->position().toPoint().x(), Event->position().toPoint().y());
}

}  // namespace vt
