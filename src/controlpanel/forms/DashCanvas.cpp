// The dashboard graphs' canvases; see DashCanvas.h.
#include "controlpanel/forms/DashCanvas.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vt {

namespace {

// A painter on a picture that it finishes when it goes.
class TPictureCanvas : public TPainterCanvas {
 public:
  explicit TPictureCanvas(std::unique_ptr<QPainter> APainter) : TPainterCanvas(*APainter), FOwned(std::move(APainter)) {}
  ~TPictureCanvas() override { FOwned->end(); }

 private:
  std::unique_ptr<QPainter> FOwned;
};

}  // namespace

void TPainterCanvas::Save() { FPainter.save(); }
void TPainterCanvas::Restore() { FPainter.restore(); }
void TPainterCanvas::Scale(double Sx, double Sy) { FPainter.scale(Sx, Sy); }
void TPainterCanvas::Translate(double Dx, double Dy) { FPainter.translate(Dx, Dy); }
void TPainterCanvas::Rotate(double Degrees) { FPainter.rotate(Degrees); }

void TPainterCanvas::DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) {
  FPainter.setFont(Font);
  FPainter.setPen(Color);
  FPainter.drawText(QPointF(X, Y), Text);
}

double TPainterCanvas::TextWidth(const QString& Text, const QFont& Font) {
  return QFontMetricsF(Font).horizontalAdvance(Text);
}

void TPainterCanvas::StrokePath(const QPainterPath& Path, const QPen& Pen, bool Antialias) {
  FPainter.setRenderHint(QPainter::Antialiasing, Antialias);
  FPainter.strokePath(Path, Pen);
}

void TPainterCanvas::DrawArc(const QRectF& Oval, double Start, double Sweep, const QPen& Pen) {
  QPainterPath path;
  path.arcMoveTo(Oval, Start);
  path.arcTo(Oval, Start, Sweep);
  StrokePath(path, Pen, true);
}

void TPainterCanvas::FillRoundRect(const QRectF& Rect, double Radius, const QColor& Color) {
  if (Color.alpha() == 0) return;
  FPainter.setRenderHint(QPainter::Antialiasing, true);
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(Color);
  FPainter.drawRoundedRect(Rect, Radius, Radius);
  FPainter.setBrush(Qt::NoBrush);
}

void TPainterCanvas::DrawPicture(const QPicture& Picture) { FPainter.drawPicture(0, 0, Picture); }

std::unique_ptr<TDashCanvas> TPainterCanvas::Record(QPicture& Into) {
  Into = QPicture();
  auto painter = std::make_unique<QPainter>(&Into);
  painter->setTransform(FPainter.transform());
  return std::make_unique<TPictureCanvas>(std::move(painter));
}

const TRecordingCanvas::TText* TRecordingCanvas::FindText(const QString& Text) const {
  for (const TText& text : FLog->Texts)
    if (text.Text == Text) return &text;
  return nullptr;
}

void TRecordingCanvas::DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) {
  FLog->Texts.push_back({X, Y, Text, Color, Font.pixelSize()});
}

double TRecordingCanvas::TextWidth(const QString& Text, const QFont& Font) {
  return QFontMetricsF(Font).horizontalAdvance(Text);
}

void TRecordingCanvas::StrokePath(const QPainterPath& Path, const QPen& Pen, bool) {
  FLog->Paths.push_back({Path, Pen});
}

void TRecordingCanvas::DrawArc(const QRectF& Oval, double Start, double Sweep, const QPen& Pen) {
  FLog->Arcs.push_back({Oval, Start, Sweep, Pen.color(), Pen.widthF()});
}

void TRecordingCanvas::FillRoundRect(const QRectF& Rect, double, const QColor& Color) {
  FLog->Boxes.push_back({Rect, Color});
}

std::unique_ptr<TDashCanvas> TRecordingCanvas::Record(QPicture&) {
  return std::unique_ptr<TDashCanvas>(new TRecordingCanvas(FLog));
}

}  // namespace vt
