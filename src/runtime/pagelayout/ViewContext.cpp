// See ViewContext.h.
#include "runtime/pagelayout/ViewContext.h"

#include <algorithm>
#include <cmath>

#include "runtime/pagelayout/Document.h"

namespace vt {

namespace {

// The sheet is drawn a little larger than the page so that no seam shows.
constexpr int SheetMargin = 10;
constexpr TColor Sheet = clWhite;

}  // namespace

void TPLViewContext::Paint() {
  Canvas().SetBrush(Sheet, bsSolid);
  Canvas().SetPen(Sheet, 1, psSolid, pmCopy);
  if (const TPLDocument* document = GetDocument())
    Rectangle(0, 0, document->FWidth + SheetMargin, document->FHeight + SheetMargin);
  Draw();
}

// The rectangle the sheet's brush fills for certain: its far corner is the one left out.
std::optional<QRect> TPLViewContext::SheetRect() const {
  const TPLDocument* document = GetDocument();
  if (!document) return std::nullopt;
  const TDeviceCorners c = DeviceCorners(0, 0, document->FWidth + SheetMargin, document->FHeight + SheetMargin);
  return QRect(QPoint(std::min(c.X1, c.X2), std::min(c.Y1, c.Y2)),
               QPoint(std::max(c.X1, c.X2) - 1, std::max(c.Y1, c.Y2) - 1));
}

// Its one-pixel outline is left out, so that where a pen puts its pixels does not matter.
QRect TPLViewContext::SheetArea() const {
  const std::optional<QRect> sheet = SheetRect();
  return sheet ? sheet->adjusted(1, 1, -1, -1) : QRect();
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
