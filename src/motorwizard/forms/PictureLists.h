// The motor wizard's picture lists, read from the data folder's "PackInst/ImageLists/".
// A list file (".dat") is one PNG image holding the list's pictures side by side, each
// of the list's width and the image's height: picture n is the n-th slice.
#pragma once

#include <filesystem>

#include "ui/ImageList.h"

namespace vt {

// Fills List from File with pictures Width wide; false (List unchanged) when the file
// cannot be read or is no strip of that width.
bool LoadPictureList(TImageList& List, const std::filesystem::path& File, int Width, int Height);

}  // namespace vt
