// See PixelCopy.h.
#include "runtime/pagelayout/PixelCopy.h"

#include <QPaintEngine>

#include <cmath>

namespace vt {

// Works out from the painter's device transform and paint engine whether a kept image can be
// copied pixel for pixel, and which format it should have.
bool IsWhole(double Value) { return Value == std::round(Value); }

bool MovesByWholePixels(const QPainter& Painter) {
  const double ratio = Painter.device()->devicePixelRatio();
  const QTransform device = Painter.deviceTransform();
  // At ratio 2 both scales must be exactly 2; an offset of 10.5 fails.
  return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
         IsWhole(device.dx()) && IsWhole(device.dy());
}

QImage::Format TargetFormat(const QPainter& Painter) {
  const QPaintDevice* target = Painter.paintEngine() ? Painter.paintEngine()->paintDevice() : nullptr;
  if (target && target->devType() == QInternal::Image) return static_cast<const QImage*>(target)->format();
  return QImage::Format_ARGB32_Premultiplied;
}

}  // namespace vt
