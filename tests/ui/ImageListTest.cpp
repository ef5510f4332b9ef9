// The numbered image list read from a folder of image files.
#include "ui/ImageList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "RuntimeTestUtil.h"
#include "TempFolder.h"

using namespace vt;

namespace {

// A square SVG filled with Colour.
void WriteSvg(const std::filesystem::path& File, const char* Colour) {
  std::ofstream(File) << "<svg xmlns='http://www.w3.org/2000/svg' width='180' height='180'>"
                      << "<rect width='180' height='180' fill='" << Colour << "'/></svg>";
}

TEST(ImageListTest, NumberedFilesAreDrawnAtTheirNumbersInTheSizeAsked) {
  TestApp();
  TempFolder folder;
  WriteSvg(folder.Path() / "3_red_180.svg", "red");
  WriteSvg(folder.Path() / "12_blue_180.svg", "blue");
  WriteSvg(folder.Path() / "logo.svg", "green");    // no number
  WriteSvg(folder.Path() / "7red.svg", "red");      // no "_" after it
  std::ofstream(folder.Path() / "5_broken.svg") << "not an image";
  TImageList list;
  LoadNumberedImages(list, folder.Path(), 16);
  EXPECT_EQ(list.Image(3).size(), QSize(16, 16));
  EXPECT_EQ(list.Image(3).pixelColor(8, 8), QColor(Qt::red));
  EXPECT_EQ(list.Image(12).pixelColor(8, 8), QColor(Qt::blue));
  for (const int none : {-1, 0, 4, 5, 7, 13}) EXPECT_TRUE(list.Image(none).isNull()) << none;
  // A number asked for again is the same image, not drawn anew.
  EXPECT_EQ(list.Image(3).cacheKey(), list.Image(3).cacheKey());
}

// The folder is listed at start; a file is read only when its image is first shown, and
// then kept.
TEST(ImageListTest, AFileIsReadWhenItsImageIsFirstAskedFor) {
  TestApp();
  TempFolder folder;
  const auto file = folder.Path() / "1_lamp_180.svg";
  WriteSvg(file, "red");
  TImageList list;
  LoadNumberedImages(list, folder.Path(), 8);
  WriteSvg(file, "blue");
  EXPECT_EQ(list.Image(1).pixelColor(4, 4), QColor(Qt::blue));
  WriteSvg(file, "red");
  EXPECT_EQ(list.Image(1).pixelColor(4, 4), QColor(Qt::blue));
  // An image set in place of the file is the one shown.
  QImage green(8, 8, QImage::Format_ARGB32);
  green.fill(Qt::green);
  list.SetImage(1, green);
  EXPECT_EQ(list.Image(1).pixelColor(4, 4), QColor(Qt::green));
}

}  // namespace
