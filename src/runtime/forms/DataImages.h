// The pictures of windows' keys and states that are no numbered images: SVG files in the
// data folder's "Images".
#pragma once

#include <QIcon>

#include <string_view>

namespace vt {

// The image FileName of the folder; none when the file is not there.
QIcon DataImage(std::u16string_view FileName);

}  // namespace vt
