// The main window's numbered images; see MainImage.h.
#include "devices/forms/MainImage.h"

#include "devices/DeviceManager.h"
#include "ui/ImageList.h"

namespace vt {

QPixmap MainImage(std::int32_t Index) {
  TDeviceManager* devices = DeviceManager();
  return devices ? QPixmap::fromImage(devices->ModelManager().ImageList()->Image(Index)) : QPixmap();
}

}  // namespace vt
