// The numbered image collection; see ImageList.h.
#include "ui/ImageList.h"

#include <QImageReader>

#include <charconv>
#include <string>
#include <utility>

namespace vt {

void TImageList::SetImage(int Index, QImage Image) {
  if (Index < 0) return;
  if (Index >= Count()) FImages.resize(Index + 1);
  FImages[Index] = std::move(Image);
}

QImage TImageList::Image(int Index) const { return Index >= 0 && Index < Count() ? FImages[Index] : QImage(); }

void LoadNumberedImages(TImageList& List, const std::filesystem::path& Folder, int Size) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
    const std::string name = entry.path().filename().string();
    int index = -1;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (failure != std::errc() || end == name.data() + name.size() || *end != '_') continue;
    QImageReader reader(QString::fromStdString(entry.path().string()));
    reader.setScaledSize(QSize(Size, Size));
    const QImage image = reader.read();
    if (!image.isNull()) List.SetImage(index, image);
  }
}

}  // namespace vt
