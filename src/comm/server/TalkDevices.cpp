// The talk server's device links; see TalkDevices.h.
#include "comm/server/TalkDevices.h"

#include <algorithm>

#include "comm/CommLimits.h"

namespace vt {

TTalkDevice::TTalkDevice(const AnsiString& AName, TPortDriver* APort, std::int32_t AIndex, TMxQueue* MainQueue,
                         std::int32_t UDPPort)
    : TDeviceDriver(AIndex, MainQueue, UDPPort), FDeviceName(AName) {
  Register(APort);
}

TTalkDevice::TTalkDevice(const AnsiString& AName, TPortDriver* APort, const AnsiString& AIndex,
                         TMxQueue* MainQueue, std::int32_t UDPPort)
    : TDeviceDriver(AIndex, MainQueue, UDPPort), FDeviceName(AName) {
  Register(APort);
}

TTalkDevice::~TTalkDevice() {
  try {
    // A destructor is noexcept by default, so an exception escaping from here would end the
    // program; the base destructor still runs after the catch.
    Unregister();
  } catch (...) {
  }
}

std::uint8_t TTalkDevice::RedefineBaudrate() {
  if (!FPortDriver) return StatusNoPortDriver;
  return FPortDriver->Assign(0, 0, InputHandler(), ErrorHandler());
}

void TTalkDeviceList::AddDevice(TTalkDevice* ADevice) {
  // The handle must be taken before the append, so that it equals the link's index: with entries 0
  // to 2, even if 1 is empty, the new link gets 3 and lands in DeviceList[3].
  ADevice->FDeviceHandle = GetDeviceNumber();
  DeviceList.push_back(ADevice);
}

void TTalkDeviceList::DeleteDevice(TTalkDevice* ADevice) {
  const auto it = std::find(DeviceList.begin(), DeviceList.end(), ADevice);
  if (it == DeviceList.end()) return;
  *it = nullptr;
  // Pairs with the acquire load in Delisted. The link itself is not deleted here, as executors may
  // still hold it.
  ADevice->FDelisted.store(true, std::memory_order_release);
}

TTalkDevice* TTalkDeviceList::DeviceWithIndex(std::int32_t AIndex) const {
  // With three entries, -1 and 3 both give nullptr.
  return AIndex >= 0 && AIndex < GetDeviceNumber() ? DeviceList[AIndex] : nullptr;
}

TTalkDevice* TTalkDeviceList::DeviceWithName(const AnsiString& AName) const {
  // Emptied entries stay in the list, hence the null test before the name is read.
  const auto it = std::find_if(DeviceList.begin(), DeviceList.end(),
                               [&](const TTalkDevice* d) { return d && d->DeviceName() == AName; });
  return it == DeviceList.end() ? nullptr : *it;
}

}  // namespace vt
