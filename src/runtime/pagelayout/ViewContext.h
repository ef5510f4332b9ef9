// The window context: renders a document onto a widget's canvas, FPixBase pixels for
// FLogBase logical units, scrolled by the initial logical offset.
#pragma once

#include "runtime/pagelayout/Context.h"

namespace vt {

class TPLViewContext : public TPLContext {
 public:
  // A white sheet under the document at the current logical offset, then the page.
  void Paint();
  // The device area Paint's sheet covers under Painter; empty without a document.
  QRect SheetArea(const QPainter& Painter) const;
  // White within the rectangle the sheet's brush fills.
  std::optional<TColor> SheetColor(const QRect& Area) const override;
  // The page of a Width x Height pixel view in which PixBase pixels show LogBase units.
  void SetupView(int LogBase, int PixBase, int Width, int Height);

 private:
  std::optional<QRect> SheetRect() const;
  static bool HasPlainOutline(const QPainter& Painter);
  void FillSheet();
};

}  // namespace vt
