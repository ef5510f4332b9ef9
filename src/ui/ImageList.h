// A numbered collection of small images shared by controls, such as the node images of
// the model tree's views: number n shows image n; a number without an image shows none.
// GUI thread only.
#pragma once

#include <QImage>

#include <filesystem>
#include <map>
#include <vector>

namespace vt {

class TImageList {
 public:
  // Puts Image at Index (0 or more), growing the list with empty images as needed.
  void SetImage(int Index, QImage Image);
  // Puts the image file File at Index, drawn Size pixels square when it is first asked
  // for: most numbers are never shown in a run, and drawing one costs more than the rest
  // of the list. A file that cannot be read then gives no image.
  void SetImageFile(int Index, std::filesystem::path File, int Size);
  // A null image for a number that has none (-1 among them).
  QImage Image(int Index) const;

 private:
  struct TFile {
    std::filesystem::path Path;
    int Size = 0;
  };
  void Put(int Index, QImage Image) const;
  mutable std::vector<QImage> FImages;
  mutable std::map<int, TFile> FFiles;  // by number; drawn into FImages when first asked for
};

// Puts every image file of Folder whose name begins with a number and "_" ("212_switch_on_180.svg")
// at that number, drawn Size pixels square when first shown.
void LoadNumberedImages(TImageList& List, const std::filesystem::path& Folder, int Size);

}  // namespace vt
