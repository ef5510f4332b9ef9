// See ViewContext.h.
#include "runtime/pagelayout/ViewContext.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/pagelayout/Document.h"

namespace vt {

namespace {

// The sheet is drawn a little larger than the page so that no seam shows.
constexpr int SheetMargin = 10;
constexpr TColor Sheet = clWhite;

}  // namespace

bool TPLViewContext::Paint(bool SkipLayerAreas) {
  const std::vector<QRect> skipped = SkipLayerAreas ? LayerAreas() : std::vector<QRect>();
  Canvas().SetBrush(Sheet, bsSolid);
  Canvas().SetPen(Sheet, 1, psSolid, pmCopy);
  if (const TPLDocument* document = GetDocument()) {
    QPainter* painter = Canvas().Painter();
    if (painter && !skipped.empty()) {
      // Everything the rectangle's pen and brush may reach, but the skipped areas.
      QRegion region(SheetRect()->adjusted(-2, -2, 2, 2));
      for (const QRect& area : skipped) region -= area;
      painter->setClipRegion(region);
    }
    Rectangle(0, 0, document->FWidth + SheetMargin, document->FHeight + SheetMargin);
    if (painter && !skipped.empty()) painter->setClipping(false);
  }
  Draw();
  const std::vector<QRect>& copied = LayerAreas();
  return std::all_of(skipped.begin(), skipped.end(), [&](const QRect& Area) {
    return std::find(copied.begin(), copied.end(), Area) != copied.end();
  });
}

// The rectangle the sheet's brush fills for certain: its far corner is the one left out.
std::optional<QRect> TPLViewContext::SheetRect() const {
  const TPLDocument* document = GetDocument();
  if (!document) return std::nullopt;
  const TDeviceCorners c = DeviceCorners(0, 0, document->FWidth + SheetMargin, document->FHeight + SheetMargin);
  return QRect(QPoint(std::min(c.X1, c.X2), std::min(c.Y1, c.Y2)), QPoint(std::max(c.X1, c.X2) - 1, std::max(c.Y1, c.Y2) - 1));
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
