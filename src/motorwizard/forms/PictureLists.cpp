// The picture list files; see PictureLists.h.
#include "motorwizard/forms/PictureLists.h"

#include <QImage>
#include <QString>

namespace vt {

bool LoadPictureList(TImageList& List, const std::filesystem::path& File, int Width, int Height) {
  QImage strip;
  if (!strip.load(QString::fromStdString(File.string()), "PNG")) return false;
  if (Width <= 0 || strip.width() < Width || strip.width() % Width != 0 || strip.height() != Height) return false;
  for (int n = 0; n < strip.width() / Width; ++n) List.SetImage(n, strip.copy(n * Width, 0, Width, Height));
  return true;
}

}  // namespace vt
