// Helpers the motor wizard's page kinds share: placing a control relative to an anchor
// control of its sheet, the way the pages keep a label on a drawing.
#pragma once

#include <QPoint>

class QWidget;

namespace vt {

// The anchor's position scaled by FLeft and FTop, each rounded up.
QPoint AnchorPoint(const QWidget& Anchor, double FLeft, double FTop);

// Moves Control to the anchor's scaled position; nothing when either is missing.
void PlaceAtAnchor(QWidget* Control, const QWidget* Anchor, double FLeft, double FTop);

}  // namespace vt
