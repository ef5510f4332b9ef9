// See Context.h.
#include "runtime/pagelayout/Context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/FontsAndPens.h"
#include "runtime/pagelayout/LayoutLimits.h"
#include "runtime/pagelayout/PixelCopy.h"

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

// The device pixels of Area when Painter's transform moves it by whole pixels at the
// device's own scale; none otherwise, as a copy would be resampled.
std::optional<QSize> WholePixels(const QPainter& Painter, const QRect& Area) {
  const double ratio = Painter.device()->devicePixelRatio();
  if (!MovesByWholePixels(Painter) || !IsWhole(Area.left() * ratio) || !IsWhole(Area.top() * ratio) ||
      !IsWhole(Area.width() * ratio) || !IsWhole(Area.height() * ratio))
    return std::nullopt;
  return QSize(static_cast<int>(Area.width() * ratio), static_cast<int>(Area.height() * ratio));
}

// A column or row of pixels that differ from the background in at least this share of
// its length is a line: copied whole, it spares the search for pieces along it.
constexpr int LineShare = 4;
// Pieces of a row of text closer than this (pixels) are copied as one.
constexpr int PieceGap = 96;

// Rectangles that cover every pixel of Image that differs from Background: the lines
// (whole columns and rows), then per band of rows with other pixels, the runs of columns
// that hold them. Copying these is far cheaper than copying the whole image, which is
// mostly background, or drawing it anew (texts). An image of another depth is one piece.
std::vector<QRect> Pieces(const QImage& Image, quint32 Background) {
  const int w = Image.width(), h = Image.height();
  if (Image.depth() != 32) return {Image.rect()};
  const auto line = [&](int Y) { return reinterpret_cast<const quint32*>(Image.constScanLine(Y)); };
  std::vector<int> columns(static_cast<std::size_t>(w)), rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (line(y)[x] != Background) ++columns[static_cast<std::size_t>(x)], ++rows[static_cast<std::size_t>(y)];
  const auto lineColumn = [&](int X) { return columns[static_cast<std::size_t>(X)] * LineShare >= h; };
  const auto lineRow = [&](int Y) { return rows[static_cast<std::size_t>(Y)] * LineShare >= w; };
  std::vector<QRect> pieces;
  // Runs of N indexes from 0 on where Take holds, each handed to Add as its start and end.
  const auto runs = [](int N, const auto& Take, const auto& Add) {
    for (int i = 0; i < N;) {
      if (!Take(i)) {
        ++i;
        continue;
      }
      int end = i;
      while (end < N && Take(end)) ++end;
      Add(i, end);
      i = end;
    }
  };
  runs(w, lineColumn, [&](int X0, int X1) { pieces.emplace_back(X0, 0, X1 - X0, h); });
  runs(h, lineRow, [&](int Y0, int Y1) { pieces.emplace_back(0, Y0, w, Y1 - Y0); });
  const auto rest = [&](int Y) {
    if (rows[static_cast<std::size_t>(Y)] == 0 || lineRow(Y)) return false;
    for (int x = 0; x < w; ++x)
      if (line(Y)[x] != Background && !lineColumn(x)) return true;
    return false;
  };
  std::vector<int> used(static_cast<std::size_t>(w));
  runs(h, rest, [&](int Y0, int Y1) {
    std::fill(used.begin(), used.end(), 0);
    for (int y = Y0; y < Y1; ++y)
      for (int x = 0; x < w; ++x)
        if (line(y)[x] != Background && !lineColumn(x)) used[static_cast<std::size_t>(x)] = 1;
    int from = -1, to = -1;
    for (int x = 0; x <= w; ++x) {
      if (x < w && !used[static_cast<std::size_t>(x)]) continue;
      if (from >= 0 && (x == w || x - to > PieceGap)) pieces.emplace_back(from, Y0, to - from, Y1 - Y0), from = -1;
      if (x < w) {
        if (from < 0) from = x;
        to = x + 1;
      }
    }
  });
  return pieces;
}

}  // namespace

bool TPLContext::DrawLayer(TPLLayer& Layer, bool Stale, const std::function<void()>& Draw) {
  QPainter* painter = FCanvas->Painter();
  if (!painter || FClipStack.empty() || FClipStack.back().isEmpty()) return false;
  const QRect area = FClipStack.back();
  const std::optional<TColor> sheet = SheetColor(area);
  const std::optional<QSize> pixels = WholePixels(*painter, area);
  if (!sheet || !pixels) {
    FillSheetUnderLayer();
    return false;
  }
  TPLLayer::TSetting setting{area,   MappingX(), MappingY(), painter->device(), painter->renderHints(),
                             *sheet, painter->device()->devicePixelRatio(), TargetFormat(*painter)};
  if (Stale || !Layer.Made || Layer.Setting != setting) MakeLayer(Layer, std::move(setting), *pixels, Draw);
  // The pieces are opaque: plain copies, no blending.
  const QPainter::CompositionMode mode = painter->compositionMode();
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  if (TakeUnfilled(area))
    FillBands(Layer, *sheet);
  else
    for (const TPLLayer::TPiece& piece : Layer.Pieces) painter->drawImage(piece.At, piece.Image);
  painter->setCompositionMode(mode);
  FLayerAreas.push_back(area);
  return true;
}

void TPLContext::FillSheetUnderLayer() {
  if (FClipStack.empty() || !TakeUnfilled(FClipStack.back())) return;
  if (const std::optional<TColor> sheet = SheetColor(FClipStack.back()))
    FCanvas->Painter()->fillRect(FClipStack.back(), ColorToQColor(*sheet));
}

bool TPLContext::TakeUnfilled(const QRect& Area) {
  const auto found = std::find(FUnfilled.begin(), FUnfilled.end(), Area);
  if (found == FUnfilled.end() || !FCanvas->Painter()) return false;
  FUnfilled.erase(found);
  return true;
}

// Rows of a band stay in the cache between its fill and its pieces' copies.
constexpr int BandBytes = 512 * 1024;

// The sheet and the pieces over it a band of rows at a time: what a fill of the area and
// then a copy of each piece would leave. A band's rows are whole device pixels at a whole
// pixel ratio; at another, the area is one band.
void TPLContext::FillBands(const TPLLayer& Layer, TColor Sheet) {
  QPainter& painter = *FCanvas->Painter();
  const QRect area = Layer.Setting.Area;
  const double ratio = Layer.Setting.Ratio;
  const int rowBytes = std::max(1, static_cast<int>(area.width() * ratio) * 4);
  const int rows = IsWhole(ratio) ? std::max(1, BandBytes / rowBytes) : area.height();
  const QColor sheet = ColorToQColor(Sheet);
  for (int top = area.top(); top <= area.bottom(); top += rows) {
    const QRectF band(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top));
    painter.fillRect(band, sheet);
    for (const TPLLayer::TPiece& piece : Layer.Pieces) {
      const QRectF whole(piece.At, QSizeF(piece.Image.size()) / ratio);
      const QRectF part = whole.intersected(band);
      if (part.isEmpty()) continue;
      if (part == whole)
        painter.drawImage(piece.At, piece.Image);
      else
        painter.drawImage(part, piece.Image, QRectF((part.topLeft() - whole.topLeft()) * ratio, part.size() * ratio));
    }
  }
}

// The drawing lands in an image by moving the device offset, so that the painter keeps
// the plain transform the canvas's fast paths ask for. Each piece is kept as an image of
// its own: copied out of one large image, the rows of a line far apart in memory made
// its copy wait on the memory at each.
void TPLContext::MakeLayer(TPLLayer& Layer, TPLLayer::TSetting Setting, QSize Pixels,
                           const std::function<void()>& Draw) {
  Layer.Made = false;
  Layer.Pieces.clear();
  QImage image(Pixels, Setting.Format);
  image.setDevicePixelRatio(Setting.Ratio);
  image.fill(ColorToQColor(Setting.Sheet));
  const quint32 background = image.depth() == 32 ? *reinterpret_cast<const quint32*>(image.constBits()) : 0;
  QPainter* target = FCanvas->Painter();
  {
    QPainter painter(&image);
    painter.setRenderHints(Setting.Hints);
    struct TRestore {
      TPLContext& Context;
      QPainter* Target;
      QPoint DevOffs;
      ~TRestore() {
        Context.FDevOffs = DevOffs;
        Context.FCanvas->BeginDraw(Target);
      }
    } restore{*this, target, FDevOffs};
    FDevOffs -= Setting.Area.topLeft();
    FCanvas->BeginDraw(&painter);
    Draw();
  }
  const QPointF origin(Setting.Area.topLeft());
  // At a whole ratio a piece lands on whole device pixels wherever it starts.
  const std::vector<QRect> pieces = IsWhole(Setting.Ratio) ? Pieces(image, background) : std::vector{image.rect()};
  for (const QRect& piece : pieces)
    Layer.Pieces.push_back({origin + QPointF(piece.topLeft()) / Setting.Ratio, image.copy(piece)});
  Layer.Setting = std::move(Setting);
  Layer.Made = true;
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
