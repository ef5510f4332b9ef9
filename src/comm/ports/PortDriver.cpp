// The port driver base; see PortDriver.h.
#include "comm/ports/PortDriver.h"

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"

namespace vt {

// Keeps the table of input and error handlers for one channel, passes received payloads to them
// and checks outgoing ones before the virtual Send or Send_v6 gets them. Open must come first:
// until then Assign and both Output forms answer 0x81, and Close drops every registration.
// FPortType, which a derived driver sets, decides whether a release shifts the slots and which
// calls the Output forms let through.
TPortDriver::TPortDriver(std::int32_t APortCount) : FPortCount(APortCount) {}

void TPortDriver::Open(TMxScheduler* AScheduler, TThreadManager* AThreadManager) {
  std::lock_guard lock(FLock);
  if (FPortIsOpen) return;
  FScheduler = AScheduler;
  FSlots.clear();
  FPortIsOpen = true;
}

void TPortDriver::Close() {
  std::lock_guard lock(FLock);
  if (!FPortIsOpen) return;
  FPortIsOpen = false;
  FSlots.clear();
  FScheduler = nullptr;
}

std::uint8_t TPortDriver::Assign(std::int32_t PortIndex, std::int32_t UDPPort, TInpEvent OnInput,
                                 TErrEvent OnError) {
  // Every kind is checked here: on UDP drivers the index is a slot too (the peer's
  // position), and a slot beyond the array would be written out of bounds.
  if (PortIndex < 0 || PortIndex >= FPortCount) return StatusPortRefused;
  std::lock_guard lock(FLock);
  // The slots exist only while the port is open.
  if (!FPortIsOpen) return StatusUdpSendFailed;
  const auto index = static_cast<std::size_t>(PortIndex);
  if (OnInput) {
    if (index < FSlots.size() && FSlots[index].Input) {
      if (index == 0) return StatusSlotTaken;
      FSlots[index] = {std::move(OnInput), std::move(OnError)};
      return StatusReplaced;
    }
    // The table grows only as far as needed: registering slot 3 in an empty table makes it four
    // long, and slots 0 to 2 are then present without handlers, which Input passes over.
    if (index >= FSlots.size()) FSlots.resize(index + 1);
    FSlots[index] = {std::move(OnInput), std::move(OnError)};
    return 0;
  }
  // An empty OnInput means release. A slot beyond the end holds nothing, so its release succeeds
  // without work.
  if (index >= FSlots.size()) return 0;
  if (IsUdp() && PortIndex != FPortCount - 1) {
    // The last slot keeps its entry when every slot is in use.
    const bool full = FSlots.size() == static_cast<std::size_t>(FPortCount);
    // A copy, since erase moves the elements. With a count of 4 and slots A B C D, releasing slot
    // 1 gives A C D and then A C D D; with only A B C registered it gives A C. Releasing the last
    // possible slot has nothing above it to move and empties it in place instead.
    const TSlot last = FSlots.back();
    FSlots.erase(FSlots.begin() + PortIndex);
    if (full) FSlots.push_back(last);
  } else {
    FSlots[index] = {};
  }
  return 0;
}

std::uint8_t TPortDriver::Assign_v6(const AnsiString&, std::int32_t, TInpEvent, TErrEvent) { Abstract(); }

std::uint8_t TPortDriver::Send(std::int32_t, const std::string&, std::int32_t) { Abstract(); }

std::uint8_t TPortDriver::Send_v6(const AnsiString&, const std::string&, std::int32_t, const AnsiString&) {
  Abstract();
}

void TPortDriver::Abstract() { throw Exception("Abstract Error"); }

std::uint8_t TPortDriver::Output(std::int32_t PortIndex, const std::string& Msg, std::int32_t UDPPort) {
  // The lock is free again when Send runs, so a Close on another thread can come in between. A
  // driver's Send must itself cope with a port that has just closed.
  if (!PortIsOpen()) return StatusUdpSendFailed;
  // On "ETH" the index carries an address, which as a signed 32-bit number can be negative or far
  // above the slot count, so the range check must not apply to it.
  if (FPortType != "ETH" && (PortIndex < 0 || PortIndex >= FPortCount)) return StatusPortRefused;
  return Send(PortIndex, Msg, UDPPort);
}

std::uint8_t TPortDriver::Output_v6(const AnsiString& PortIndex, const std::string& Msg, std::int32_t UDPPort,
                                    const AnsiString& CardName) {
  if (!PortIsOpen()) return StatusUdpSendFailed;
  if (FPortType != "ETH_v6") return StatusPortRefused;
  return Send_v6(PortIndex, Msg, UDPPort, CardName);
}

void TPortDriver::Input(std::int32_t PortIndex, const std::string& Inp) {
  // The handler is copied under the lock and called from the copy. It can therefore call Assign or
  // Close itself, and a release during the call does not destroy the function being run; a payload
  // already past this point still reaches a handler just released.
  TInpEvent handler;
  {
    std::lock_guard lock(FLock);
    if (PortIndex < 0 || static_cast<std::size_t>(PortIndex) >= FSlots.size()) return;
    handler = FSlots[PortIndex].Input;
  }
  if (handler) handler(PortIndex, Inp);
}

int TPortDriver::NumberOfTries(const AnsiString& PortIndex, std::int32_t UDPPort) const { return MaxNumberOfTries(); }

bool TPortDriver::PortIsOpen() const {
  std::lock_guard lock(FLock);
  return FPortIsOpen;
}

AnsiString TPortDriver::PortName() const {
  std::lock_guard lock(FLock);
  return FPortName;
}

void TPortDriver::SetPortName(const AnsiString& Name) {
  std::lock_guard lock(FLock);
  FPortName = Name;
}

TMxScheduler* TPortDriver::Scheduler() const {
  std::lock_guard lock(FLock);
  return FScheduler;
}

}  // namespace vt
