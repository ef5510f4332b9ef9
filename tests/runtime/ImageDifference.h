// How far two pictures differ, for tests that check what a window shows against the
// drawing it should show.
#pragma once

#include <QImage>

#include <cstdlib>

namespace vt {

// The mean difference of the two pictures' channels, alpha included (0 to 255); the most
// for pictures of different sizes or none.
inline double ImageDifference(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.isNull()) return 255;
  const QImage a = A.convertToFormat(QImage::Format_ARGB32), b = B.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
             std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * a.width() * a.height());
}

}  // namespace vt
