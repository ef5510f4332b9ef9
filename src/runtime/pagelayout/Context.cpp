// See Context.h.
#include "runtime/pagelayout/Context.h"

#include <QPaintEngine>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/FontsAndPens.h"
#include "runtime/pagelayout/LayoutLimits.h"

namespace vt {

TPLFraction CompFract(double Ratio, double Tolerance) {
  if (Ratio == 0 || !std::isfinite(Ratio))
    throw EPLError("TPLContext.ComputeScale: the page and the view need an extent");
  TPLFraction f;
  for (f.Den = 1; f.Den <= PLMaxScaleDenominator; f.Den *= 2) {
    f.Num = std::llrint(Ratio * static_cast<double>(f.Den));
    f.Inverse = 1.0 / static_cast<double>(f.Den);
    if (std::fabs(static_cast<double>(f.Num) * f.Inverse - Ratio) / std::fabs(Ratio) < Tolerance) return f;
  }
  throw EPLError("TPLContext.ComputeScale: scale out of range");
}

TPLContext::TPLContext() = default;

TPLContext::~TPLContext() = default;

void TPLContext::SetDocument(TPLDocument* Document) { FDocument.Assign(Document); }

void TPLContext::Render() {
  if (!FDocument) return;
  if (ScaleChanged) ComputeScale();
  FCanvas->BeginPass(TPLCanvas::pkLayout);
  FDocument->Execute(gaRender, *this);
  FLogOffs = FInitLogOffs;
}

void TPLContext::Draw() {
  FLogOffs = FInitLogOffs;
  FClipStack.clear();  // a drawing that failed half-way leaves none behind
  FLayerAreas.clear();
  FCanvas->BeginPass(TPLCanvas::pkDrawing);
  if (FDocument) FDocument->Execute(gaDraw, *this);
}

std::optional<TColor> TPLContext::SheetColor(const QRect&) const { return std::nullopt; }

namespace {

bool Whole(double Value) { return Value == std::round(Value); }

// The painter's own pixels: a layer in their format draws its texts as the painter would.
QImage::Format TargetFormat(const QPainter& Painter) {
  const QPaintDevice* target = Painter.paintEngine() ? Painter.paintEngine()->paintDevice() : nullptr;
  if (target && target->devType() == QInternal::Image) return static_cast<const QImage*>(target)->format();
  return QImage::Format_ARGB32_Premultiplied;
}

// The device pixels of Area when Painter's transform moves it by whole pixels at the
// device's own scale; none otherwise, as a copy would be resampled.
std::optional<QSize> WholePixels(const QPainter& Painter, const QRect& Area) {
  const double ratio = Painter.device()->devicePixelRatio();
  const QTransform device = Painter.deviceTransform();
  if (device.type() > QTransform::TxScale || device.m11() != ratio || device.m22() != ratio || !Whole(device.dx()) ||
      !Whole(device.dy()))
    return std::nullopt;
  if (!Whole(Area.left() * ratio) || !Whole(Area.top() * ratio) || !Whole(Area.width() * ratio) ||
      !Whole(Area.height() * ratio))
    return std::nullopt;
  return QSize(static_cast<int>(Area.width() * ratio), static_cast<int>(Area.height() * ratio));
}

}  // namespace

bool TPLContext::DrawLayer(TPLLayer& Layer, bool Stale, const std::function<void()>& Draw) {
  QPainter* painter = FCanvas->Painter();
  if (!painter || FClipStack.empty() || FClipStack.back().isEmpty()) return false;
  const QRect area = FClipStack.back();
  const std::optional<TColor> sheet = SheetColor(area);
  const std::optional<QSize> pixels = WholePixels(*painter, area);
  if (!sheet || !pixels) return false;
  const double ratio = painter->device()->devicePixelRatio();
  const QImage::Format format = TargetFormat(*painter);
  if (Stale || Layer.Image.size() != *pixels || Layer.Image.devicePixelRatio() != ratio ||
      Layer.Image.format() != format || Layer.Area != area || Layer.X != MappingX() || Layer.Y != MappingY() ||
      Layer.Device != painter->device() || Layer.Hints != painter->renderHints() || Layer.Sheet != *sheet) {
    Layer = TPLLayer{QImage(*pixels, format), area, MappingX(), MappingY(), painter->device(),
                     painter->renderHints(), *sheet};
    Layer.Image.setDevicePixelRatio(ratio);
    Layer.Image.fill(ColorToQColor(*sheet));
    QPainter layer(&Layer.Image);
    layer.setRenderHints(Layer.Hints);
    // The drawing lands in the image by moving the device offset, so that the painter
    // keeps the plain transform the canvas's fast paths ask for.
    struct TRestore {
      TPLContext& Context;
      QPainter* Painter;
      QPoint DevOffs;
      TPLLayer& Layer;
      bool Done = false;
      ~TRestore() {
        Context.FDevOffs = DevOffs;
        Context.FCanvas->BeginDraw(Painter);
        if (!Done) Layer.Image = QImage();  // half drawn: never copied
      }
    } restore{*this, painter, FDevOffs, Layer};
    FDevOffs -= area.topLeft();
    FCanvas->BeginDraw(&layer);
    Draw();
    restore.Done = true;
  }
  // The layer is opaque: a plain copy, no blending.
  const QPainter::CompositionMode mode = painter->compositionMode();
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->drawImage(area.topLeft(), Layer.Image);
  painter->setCompositionMode(mode);
  FLayerAreas.push_back(area);
  return true;
}

int TPLContext::PixelsPerInch() const { return ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96; }

void TPLContext::SetPage(QPoint Size, QPoint Min, QPoint Max) {
  FPageSize = Size;
  FPageMin = Min;
  FPageMax = Max;
  ScaleChanged = true;
}

void TPLContext::SetView(QPoint P1, QPoint P2) {
  FViewMin = P1;
  FViewMax = P2;
  ScaleChanged = true;
}

void TPLContext::ComputeScale() {
  const auto ratio = [](int View, int Page) { return static_cast<double>(View) / static_cast<double>(Page); };
  // Both fractions are found before either is kept, so a failure leaves the old scale.
  const TPLFraction x = CompFract(ratio(FViewMax.x() - FViewMin.x(), FPageMax.x() - FPageMin.x()), PLScaleTolerance);
  const TPLFraction y = CompFract(ratio(FViewMax.y() - FViewMin.y(), FPageMax.y() - FPageMin.y()), PLScaleTolerance);
  FScaleX = x;
  FScaleY = y;
  FDevOffs = QPoint(LsToDsX(-FPageMin.x()) + FViewMin.x(), LsToDsY(-FPageMin.y()) + FViewMin.y());
  ScaleChanged = false;
}

QPoint TPLContext::ShiftLogicalOffset(int Dx, int Dy) {
  const QPoint saved = FLogOffs;
  FLogOffs += QPoint(Dx, Dy);
  return saved;
}

TPLContext::TDeviceCorners TPLContext::DeviceCorners(int X1, int Y1, int X2, int Y2) const {
  const int dx = LcToDcX(X1);
  const int dy = LcToDcY(Y1);
  const int w = LsToDsX(std::abs(X2 - X1));
  const int h = LsToDsY(std::abs(Y2 - Y1));
  return {dx, dy, X2 >= X1 ? dx + w : dx - w, Y2 >= Y1 ? dy + h : dy - h};
}

void TPLContext::MoveTo(int X, int Y) { FCanvas->MoveTo(LcToDcX(X), LcToDcY(Y)); }

void TPLContext::LineTo(int X, int Y) { FCanvas->LineTo(LcToDcX(X), LcToDcY(Y)); }

void TPLContext::TextOut(int X, int Y, const QString& Text) { FCanvas->TextOut(LcToDcX(X), LcToDcY(Y), Text); }

void TPLContext::Rectangle(int X1, int Y1, int X2, int Y2) {
  const TDeviceCorners c = DeviceCorners(X1, Y1, X2, Y2);
  FCanvas->Rectangle(c.X1, c.Y1, c.X2, c.Y2);
}

void TPLContext::Ellipse(int X1, int Y1, int X2, int Y2) {
  const TDeviceCorners c = DeviceCorners(X1, Y1, X2, Y2);
  FCanvas->Ellipse(c.X1, c.Y1, c.X2, c.Y2);
}

void TPLContext::SetFont(int Index) { SelectFont(*GetFont(Index)); }

void TPLContext::SelectFont(const TPLFont& Font) {
  FCanvas->SetFont(Font.FFont);
  FCanvas->SetFontColor(Font.FColor);
}

void TPLContext::SetPen(int Index) {
  const TPLPen* pen = GetPen(Index);
  FCanvas->SetPen(pen->FColor, pen->FDeviceWidth, pen->FStyle, pen->FMode);
}

void TPLContext::SetPenDef(const TPenDef& Def) { FCanvas->SetPen(Def.Color, LsToDsX(Def.Width), Def.Style, Def.Mode); }

int TPLContext::GetTextWidth(const QString& Text) { return DsToLsX(FCanvas->TextWidth(Text)); }

QPoint TPLContext::GetTextExtent(const QString& Text) {
  return QPoint(DsToLsX(FCanvas->TextWidth(Text)), DsToLsY(FCanvas->TextHeight()));
}

// The far corner is included, one device unit past its mapped point.
void TPLContext::SetClipRect(int X1, int Y1, int X2, int Y2) {
  QRect rect(QPoint(LcToDcX(X1), LcToDcY(Y1)), QPoint(LcToDcX(X2), LcToDcY(Y2)));
  if (!FClipStack.empty()) rect = rect.intersected(FClipStack.back());
  FClipStack.push_back(rect);
  FCanvas->SetClipRect(rect);
}

void TPLContext::CancelClipping() {
  if (!FClipStack.empty()) FClipStack.pop_back();
  if (FClipStack.empty())
    FCanvas->CancelClipping();
  else
    FCanvas->SetClipRect(FClipStack.back());
}

// Without a document the lists are empty.
TPLFont* TPLContext::GetFont(int Index) const {
  if (!FDocument) RaiseListIndexError(Index);
  return FDocument->GetFont(Index);
}

TPLPen* TPLContext::GetPen(int Index) const {
  if (!FDocument) RaiseListIndexError(Index);
  return FDocument->GetPen(Index);
}

}  // namespace vt
