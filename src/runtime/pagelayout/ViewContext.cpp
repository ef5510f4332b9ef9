// See ViewContext.h.
#include "runtime/pagelayout/ViewContext.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/PixelCopy.h"

namespace vt {

namespace {

// The sheet is drawn a little larger than the page so that no seam shows.
constexpr int SheetMargin = 10;
constexpr TColor Sheet = clWhite;

}  // namespace

// The sheet is left unfilled where layers were copied the frame before, for them to fill;
// a layer not copied there this time (its box gone or moved) has the frame drawn again
// over a whole sheet.
void TPLViewContext::Paint() {
  FUnfilled.clear();
  if (Canvas().Painter())
    for (const QRect& area : LayerAreas())
      if (SheetColor(area)) FUnfilled.push_back(area);
  FillSheet();
  Draw();
  if (FUnfilled.empty()) return;
  FUnfilled.clear();
  FillSheet();
  Draw();
}

// Outlined with the sheet's pen and filled; where areas are left unfilled, the rest is
// filled as a region, with the outline where its pixels are known, else stroked.
void TPLViewContext::FillSheet() {
  Canvas().SetBrush(Sheet, bsSolid);
  Canvas().SetPen(Sheet, 1, psSolid, pmCopy);
  const TPLDocument* document = GetDocument();
  if (!document) return;
  const auto outlined = [&] { Rectangle(0, 0, document->FWidth + SheetMargin, document->FHeight + SheetMargin); };
  if (FUnfilled.empty()) return outlined();
  QPainter& painter = *Canvas().Painter();
  const bool plain = HasPlainOutline(painter);
  const int outline = plain ? 1 : 0;
  QRegion rest(SheetRect()->adjusted(0, 0, outline, outline));
  for (const QRect& area : FUnfilled) rest -= area;
  for (const QRect& part : rest) painter.fillRect(part, ColorToQColor(Sheet));
  if (plain) return;
  Canvas().SetBrush(Sheet, bsClear);
  outlined();
  Canvas().SetBrush(Sheet, bsSolid);
}

// The rectangle the sheet's brush fills for certain: its far corner is the one left out.
std::optional<QRect> TPLViewContext::SheetRect() const {
  const TPLDocument* document = GetDocument();
  if (!document) return std::nullopt;
  const TDeviceCorners c = DeviceCorners(0, 0, document->FWidth + SheetMargin, document->FHeight + SheetMargin);
  return QRect(QPoint(std::min(c.X1, c.X2), std::min(c.Y1, c.Y2)),
               QPoint(std::max(c.X1, c.X2) - 1, std::max(c.Y1, c.Y2) - 1));
}

// With its outline where the outline's pixels are known; elsewhere without it, so that
// where a pen puts its pixels does not matter.
QRect TPLViewContext::SheetArea(const QPainter& Painter) const {
  const std::optional<QRect> sheet = SheetRect();
  if (!sheet) return QRect();
  return HasPlainOutline(Painter) ? sheet->adjusted(0, 0, 1, 1) : sheet->adjusted(1, 1, -1, -1);
}

// At one device pixel to a unit, unscaled, the sheet's outline lies right of and below
// its fill.
bool TPLViewContext::HasPlainOutline(const QPainter& Painter) {
  return Painter.device()->devicePixelRatio() == 1 && MovesByWholePixels(Painter);
}

std::optional<TColor> TPLViewContext::SheetColor(const QRect& Area) const {
  const std::optional<QRect> sheet = SheetRect();
  if (!sheet || !sheet->contains(Area)) return std::nullopt;
  return Sheet;
}

void TPLViewContext::SetupView(int LogBase, int PixBase, int Width, int Height) {
  if (LogBase <= 0 || PixBase <= 0) throw EPLError("TPLViewControl.Setup: the bases must be above 0");
  const double pixelsPerUnit = static_cast<double>(PixBase) / LogBase;
  const QPoint size(static_cast<int>(std::nearbyint(Width / pixelsPerUnit)),
                    static_cast<int>(std::nearbyint(Height / pixelsPerUnit)));
  SetPage(size, QPoint(0, 0), size);
  SetView(QPoint(0, 0), QPoint(Width, Height));
}

}  // namespace vt
