// A numbered collection of small images shared by controls, such as the node images of
// the model tree's views: number n shows image n; a number without an image shows none.
// GUI thread only.
#pragma once

#include <QImage>

#include <filesystem>
#include <vector>

namespace vt {

class TImageList {
 public:
  // Puts Image at Index (0 or more), growing the list with empty images as needed.
  void SetImage(int Index, QImage Image);
  // A null image for a number that has none (-1 among them).
  QImage Image(int Index) const;
  int Count() const { return static_cast<int>(FImages.size()); }

 private:
  std::vector<QImage> FImages;
};

// Puts every image file of Folder whose name begins with a number and "_" ("212_switch_on_180.svg")
// at that number, drawn Size pixels square; a file that cannot be read is left out.
void LoadNumberedImages(TImageList& List, const std::filesystem::path& Folder, int Size);

}  // namespace vt
