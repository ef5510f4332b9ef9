// The main window's numbered images, which the model tree's image list holds, for the
// windows that show one of them.
//
// Threads: the GUI thread only.
#pragma once

#include <QPixmap>

#include <cstdint>

namespace vt {

// The image of that number; a null pixmap before the device manager or for a number
// without an image.
QPixmap MainImage(std::int32_t Index);

}  // namespace vt
