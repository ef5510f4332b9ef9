// Drawings kept as images and copied back to a painter: the checks that a copy lands on
// whole device pixels as it is, unresampled, and the pixel format to make the image in.
// Serves the page layout's layers and the dashboard graphs' alike.
#pragma once

#include <QImage>
#include <QPainter>

namespace vt {

bool IsWhole(double Value);

// Painter's transform moves by whole device pixels at the device's own scale, so that an
// image of the device's pixels lands on them; anything else would resample a copy.
bool MovesByWholePixels(const QPainter& Painter);

// The painter's own pixels: an image in their format draws its texts as the painter would.
QImage::Format TargetFormat(const QPainter& Painter);

}  // namespace vt
