// The picture list files; see PictureLists.h.
#include "motorwizard/forms/PictureLists.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <stdexcept>

#include "motorwizard/forms/ActuatorDrawing.h"

namespace vt {

bool LoadPictureList(TImageList& List, const std::filesystem::path& File, int Width, int Height) {
  QImage strip;
  if (!strip.load(QString::fromStdString(File.string()), "PNG")) return false;
  if (Width <= 0 || strip.width() < Width || strip.width() % Width != 0 || strip.height() != Height) return false;
  for (int n = 0; n < strip.width() / Width; ++n) List.SetImage(n, strip.copy(n * Width, 0, Width, Height));
  return true;
}

namespace {

// Drawn this many times larger and scaled down, for smooth edges at the list's size.
constexpr int Oversampling = 2;
constexpr int MarginPixels = 3;

// The part of Image that is not white; empty for a white image.
QRect DrawnPart(const QImage& Image) {
  QRect drawn;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixelColor(x, y) != Qt::white) drawn |= QRect(x, y, 1, 1);
  return drawn;
}

}  // namespace

QImage DrawListPicture(const TPictureListFile& List, int n, const std::string& Folder) {
  const TCompositionEntry* found = ActuatorPictureEntry(List.FirstId + n);
  const TCompositionEntry entry = found ? *found : TCompositionEntry();
  const TActuatorPictures pictures = LoadActuatorPictures(entry, Folder, [](const std::string& Path) {
    throw std::runtime_error("missing drawing " + Path);
  });
  const QSize box(List.Width, List.Height);
  const QSize design = PaintBoxDesignSize(List.PaintBox);
  const double scale = std::min(double(box.width()) / design.width(), double(box.height()) / design.height());
  // Some pictures of a list are drawn in other pages' boxes, around other end positions:
  // the drawing goes onto a canvas with a list picture's room on every side, and its
  // drawn part is fitted into the picture, at the paint box's scale when it fits.
  const QSize room = box * Oversampling;
  QImage canvas(room * 3, QImage::Format_RGB888);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    painter.translate(room.width(), room.height());
    DrawActuatorPictures(painter, room, Qt::white, entry, pictures, scale * Oversampling);
  }
  QImage picture(box, QImage::Format_RGB888);
  picture.fill(Qt::white);
  const QRect drawn = DrawnPart(canvas);
  if (drawn.isEmpty()) return picture;
  const QSize fitted = (drawn.size() / double(Oversampling))
                           .boundedTo(box - QSize(2 * MarginPixels, 2 * MarginPixels))
                           .expandedTo(QSize(1, 1));
  const QImage part = canvas.copy(drawn).scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter(&picture).drawImage((box.width() - part.width()) / 2, (box.height() - part.height()) / 2, part);
  return picture;
}

QImage DrawPictureList(const TPictureListFile& List, const std::string& Folder) {
  QImage strip(List.Width * List.Count, List.Height, QImage::Format_RGB888);
  QPainter canvas(&strip);
  for (int n = 0; n < List.Count; ++n) canvas.drawImage(n * List.Width, 0, DrawListPicture(List, n, Folder));
  return strip;
}

}  // namespace vt
