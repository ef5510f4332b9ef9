// Controls at scaled design rectangles; see DesignLayout.h.
#include "ui/forms/DesignLayout.h"

#include <QWidget>

#include "ui/ScaleResult.h"

namespace vt {

TDesignLayout::TDesignLayout(QWidget* ARoot) : FRoot(ARoot), FDesignFont(ARoot ? ARoot->font() : QFont()) {}

void TDesignLayout::Add(QWidget* Control, QRect Place) { FItems.push_back({Control, Place}); }

QRect TDesignLayout::Place(const QWidget* Control) const {
  for (const TItem& item : FItems)
    if (item.Control == Control) return item.Place;
  // A control never added gives a null rectangle; one added twice gives its first place, though
  // Apply leaves it at its last.
  return {};
}

QRect TDesignLayout::Scaled(QRect Place, double Scale) {
  return {ScaleUp(Place.x(), Scale), ScaleUp(Place.y(), Scale), ScaleUp(Place.width(), Scale),
          ScaleUp(Place.height(), Scale)};
}

// Each call starts from the stored design font and rectangles, so applying 1.5 twice still gives
// 1.5, not 2.25.
void TDesignLayout::Apply(double Scale) const {
  if (FRoot) FRoot->setFont(ScaledFont(FDesignFont, Scale));
  for (const TItem& item : FItems) {
    QRect place = Scaled(item.Place, Scale);
    // A plain widget has no size of its own: its size comes later, from its owner.
    const QSize own = item.Control->sizeHint().expandedTo({0, 0});
    // Zero stays zero when scaled, so it still marks a side to take from the size hint.
    if (place.width() == 0) place.setWidth(own.width());
    if (place.height() == 0) place.setHeight(own.height());
    item.Control->setGeometry(place);
  }
}

QFont ScaledFont(QFont Font, double Scale) {
  // A font set in pixels reports a point size of -1; its pixel size is scaled instead.
  if (Font.pointSizeF() > 0)
    Font.setPointSizeF(Font.pointSizeF() * Scale);
  else
    Font.setPixelSize(ScaleUp(Font.pixelSize(), Scale));
  return Font;
}

}  // namespace vt
