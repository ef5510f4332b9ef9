// Shared page helpers of the motor wizard window; see WizardPageHelpers.h.
#include "motorwizard/forms/WizardPageHelpers.h"

#include <QWidget>

#include "motorwizard/forms/SheetRows.h"

namespace vt {

QPoint AnchorPoint(const QWidget& Anchor, double FLeft, double FTop) {
  return {AnchorPlace(Anchor.x(), FLeft), AnchorPlace(Anchor.y(), FTop)};
}

void PlaceAtAnchor(QWidget* Control, const QWidget* Anchor, double FLeft, double FTop) {
  if (Control && Anchor) Control->move(AnchorPoint(*Anchor, FLeft, FTop));
}

}  // namespace vt
