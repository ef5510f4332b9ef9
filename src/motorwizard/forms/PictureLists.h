// The motor wizard's picture lists, read from the data folder's "PackInst/ImageLists/".
// A list file (".dat") is one PNG image holding the list's pictures side by side, each
// of the list's width and the image's height: picture n is the n-th slice. Picture n of
// a list shows the actuator drawing of the list's first id plus n, drawn to the list's
// size (DrawPictureList, which tools/picturelists runs to write the files).
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ui/ImageList.h"

namespace vt {

// A list: its file's name (without ".dat"), picture size, the drawing id of picture 0,
// the paint box the drawings of those ids were made for, and the number of pictures.
struct TPictureListFile {
  const char* Name;
  int Width, Height;
  std::int32_t FirstId;
  const char* PaintBox;
  int Count;
};
inline constexpr TPictureListFile PictureListFiles[] = {
    {"ActSelImgList", 256, 85, 0, "ActSelPaintBox", 54},
    {"FFSetupImgList", 200, 200, 10000, "FFSetupPaintBox", 220},
    {"Home2ImgList", 200, 60, 20000, "HomePosPaintBox", 110},
    {"Home3ImgList", 220, 60, 30000, "HPRefSysPaintBox", 110}};

// Fills List from File with pictures Width wide; false (List unchanged) when the file
// cannot be read or is no strip of that width.
bool LoadPictureList(TImageList& List, const std::filesystem::path& File, int Width, int Height);

// Picture n of List: the actuator drawing of its id, its pictures read from Folder (see
// ActuatorDrawing.h), scaled from its paint box to the list's size on white. A picture
// the drawing names that is not in Folder raises.
QImage DrawListPicture(const TPictureListFile& List, int n, const std::string& Folder);

// The strip of all of List's pictures, as its file holds it.
QImage DrawPictureList(const TPictureListFile& List, const std::string& Folder);

}  // namespace vt
