// What the correction-table plots draw on: a backing image with a pen that keeps its
// colour and position between calls (lines go from where the last one ended), and the
// box that shows such an image. The image keeps the drawing when the window is covered.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

namespace vt {

class TPenCanvas {
 public:
  TPenCanvas() = default;
  explicit TPenCanvas(QImage& Image) : FImage(&Image) {}

  int Width() const { return FImage->width(); }
  int Height() const { return FImage->height(); }
  // The whole image in the background colour.
  void Clear(const QColor& Background = Qt::white);
  void SetPenColor(const QColor& Color) { FColor = Color; }
  void MoveTo(int X, int Y) { FX = X, FY = Y; }
  void LineTo(int X, int Y);
  void TextOut(int X, int Y, const QString& Text);
  // The outline of the rectangle (the right and bottom edges one pixel inside).
  void Rectangle(int Left, int Top, int Right, int Bottom);

 private:
  QImage* FImage = nullptr;
  QColor FColor = Qt::black;
  int FX = 0, FY = 0;
};

// A paint box: shows its image at its top left; resizing reports the new size.
class TPlotBox : public QWidget {
 public:
  explicit TPlotBox(QWidget* Parent = nullptr);

  QImage& Image() { return FImage; }
  const QImage& Image() const { return FImage; }
  // The image at the box's size, blank.
  void ResetImage();
  std::function<void()> OnResize;
  std::function<void(int X, int Y)> OnMouseMove;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  QImage FImage;
};

}  // namespace vt
