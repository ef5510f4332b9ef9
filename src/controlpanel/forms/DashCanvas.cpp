// The dashboard graphs' canvases; see DashCanvas.h.
#include "controlpanel/forms/DashCanvas.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "runtime/pagelayout/PixelCopy.h"

namespace vt {

void TPainterCanvas::Save() { FPainter.save(); }
void TPainterCanvas::Restore() { FPainter.restore(); }
void TPainterCanvas::Scale(double Sx, double Sy) { FPainter.scale(Sx, Sy); }
void TPainterCanvas::Translate(double Dx, double Dy) { FPainter.translate(Dx, Dy); }
void TPainterCanvas::Rotate(double Degrees) { FPainter.rotate(Degrees); }

namespace {

// Shaping is most of what drawing a text costs, and the dashboard draws the same few dozen
// texts every frame: each is shaped once and kept for its font, the device's resolution
// and the painter's direction. A few dozen are current at a time; the clock's old ones go
// in bulk.
QTextLine ShapedLine(const QString& Text, const QFont& Font, int Dpi, Qt::LayoutDirection Direction) {
  using TKey = std::tuple<QString, QFont, int, Qt::LayoutDirection>;
  static std::map<TKey, std::unique_ptr<QTextLayout>> shaped;
  // They go with the application, before the font engines they hold.
  [[maybe_unused]] static const bool letGo = (qAddPostRoutine([] { shaped.clear(); }), true);
  constexpr std::size_t Kept = 256;
  TKey key{Text, Font, Dpi, Direction};
  auto found = shaped.find(key);
  if (found == shaped.end()) {
    if (shaped.size() >= Kept) shaped.clear();
    auto layout = std::make_unique<QTextLayout>(Text, Font);
    QTextOption option;
    option.setTextDirection(Direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine().setPosition(QPointF());
    layout->endLayout();
    found = shaped.emplace(std::move(key), std::move(layout)).first;
  }
  return found->second->lineAt(0);
}

}  // namespace

void TPainterCanvas::DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) {
  FPainter.setFont(Font);
  FPainter.setPen(Color);
  // A kept line places its baseline on the 64ths of a unit that text positions round to,
  // and aligns right-to-left text otherwise: such a text is shaped where it is drawn.
  const Qt::LayoutDirection direction = FPainter.layoutDirection();
  if (std::trunc(Y * 64) != Y * 64 || direction == Qt::RightToLeft || Text.isRightToLeft() || Text.isEmpty())
    return FPainter.drawText(QPointF(X, Y), Text);
  const QTextLine line = ShapedLine(Text, FPainter.font(), FPainter.device()->logicalDpiY(), direction);
  line.draw(&FPainter, QPointF(X, Y - line.ascent()));
}

double TPainterCanvas::TextWidth(const QString& Text, const QFont& Font) {
  return QFontMetricsF(Font).horizontalAdvance(Text);
}

void TPainterCanvas::StrokePath(const QPainterPath& Path, const QPen& Pen, bool Antialias) {
  FPainter.setRenderHint(QPainter::Antialiasing, Antialias);
  FPainter.strokePath(Path, Pen);
}

void TPainterCanvas::StrokePolyline(const QPolygonF& Points, const QPen& Pen) {
  if (Points.size() < 2) return;  // a lone point is no line
  FPainter.setRenderHint(QPainter::Antialiasing, true);
  FPainter.setPen(Pen);
  FPainter.drawPolyline(Points);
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

void TPainterCanvas::DrawLayer(TDashLayer& Layer, QSizeF Dest, const QColor& Background, const TDashDraw& Draw) {
  if (!MovesByWholePixels(FPainter)) {
    FPainter.fillRect(QRectF(QPointF(), Dest), Background);
    return Draw(*this);
  }
  const double ratio = FPainter.device()->devicePixelRatio();
  const QSizeF scaled = Dest * ratio;
  const QSize pixels(static_cast<int>(std::ceil(scaled.width())), static_cast<int>(std::ceil(scaled.height())));
  const QImage::Format format = TargetFormat(FPainter);
  if (Layer.Stale || Layer.Image.size() != pixels || Layer.Image.devicePixelRatio() != ratio ||
      Layer.Image.format() != format) {
    Layer.Image = QImage(pixels, format);
    Layer.Image.setDevicePixelRatio(ratio);
    Layer.Image.fill(Background);
    QPainter painter(&Layer.Image);
    TPainterCanvas canvas(painter);
    Draw(canvas);
    Layer.Stale = false;
  }
  // The layer is opaque: a plain copy, no blending.
  const QPainter::CompositionMode mode = FPainter.compositionMode();
  FPainter.setCompositionMode(QPainter::CompositionMode_Source);
  FPainter.drawImage(QPointF(), Layer.Image);
  FPainter.setCompositionMode(mode);
}

const TRecordingCanvas::TText* TRecordingCanvas::FindText(const QString& Text) const {
  for (const TText& text : FLog.Texts)
    if (text.Text == Text) return &text;
  return nullptr;
}

void TRecordingCanvas::DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) {
  FLog.Texts.push_back({X, Y, Text, Color, Font.pixelSize()});
}

double TRecordingCanvas::TextWidth(const QString& Text, const QFont& Font) {
  return QFontMetricsF(Font).horizontalAdvance(Text);
}

void TRecordingCanvas::StrokePath(const QPainterPath& Path, const QPen& Pen, bool) {
  FLog.Paths.push_back({Path, Pen});
}

void TRecordingCanvas::StrokePolyline(const QPolygonF& Points, const QPen& Pen) {
  QPainterPath path;
  path.addPolygon(Points);
  StrokePath(path, Pen, true);
}

void TRecordingCanvas::DrawArc(const QRectF& Oval, double Start, double Sweep, const QPen& Pen) {
  FLog.Arcs.push_back({Oval, Start, Sweep, Pen.color(), Pen.widthF()});
}

void TRecordingCanvas::FillRoundRect(const QRectF& Rect, double, const QColor& Color) {
  FLog.Boxes.push_back({Rect, Color});
}

void TRecordingCanvas::DrawLayer(TDashLayer&, QSizeF, const QColor&, const TDashDraw& Draw) {
  ++FLog.Layers;
  Draw(*this);
}

}  // namespace vt
