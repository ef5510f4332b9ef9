// The numbered image collection; see ImageList.h.
#include "ui/ImageList.h"

#include <QImageReader>

#include <charconv>
#include <string>
#include <utility>

namespace vt {

// Keeps images by number and reads image files late. SetImageFile only notes path and size; the
// first Image call for that number loads the file into FImages through Put and drops the note.
// Callers of Put must pass 0 or more.
void TImageList::Put(int Index, QImage Image) const {
  if (Index >= static_cast<int>(FImages.size())) FImages.resize(Index + 1);
  FImages[Index] = std::move(Image);
}

void TImageList::SetImage(int Index, QImage Image) {
  if (Index < 0) return;
  // A file still noted for this number would otherwise replace the new image at the next Image
  // call.
  FFiles.erase(Index);
  Put(Index, std::move(Image));
}

void TImageList::SetImageFile(int Index, std::filesystem::path File, int Size) {
  if (Index >= 0) FFiles[Index] = {std::move(File), Size};
}

QImage TImageList::Image(int Index) const {
  if (const auto file = FFiles.find(Index); file != FFiles.end()) {
    QImageReader reader(QString::fromStdString(file->second.Path.string()));
    reader.setScaledSize(QSize(file->second.Size, file->second.Size));
    Put(Index, reader.read());
    FFiles.erase(file);
  }
  return Index >= 0 && Index < static_cast<int>(FImages.size()) ? FImages[Index] : QImage();
}

void LoadNumberedImages(TImageList& List, const std::filesystem::path& Folder, int Size) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
    const std::string name = entry.path().filename().string();
    int index = -1;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), index);
    // "212_a.svg" is kept as 212; "212.svg" and "a_1.svg" are skipped.
    if (failure != std::errc() || end == name.data() + name.size() || *end != '_') continue;
    List.SetImageFile(index, entry.path(), Size);
  }
}

}  // namespace vt
