// The "PCapPort" script class; see PCapPortScriptClass.h.
#include "scripting/PCapPortScriptClass.h"

#include "platform/Format.h"

namespace vt {

namespace {

// A script's MAC address: its low 48 bits.
std::uint64_t PopMAC(TContextInterface* Ci) { return static_cast<std::uint64_t>(PopLongint(Ci)) & 0xFFFFFFFFFFFFULL; }

// The script's bytes in one frame, after the two addresses.
constexpr std::size_t MaxDataDigits = 2 * (PCapPortBufferSize - PCapHeaderSize);

}  // namespace

// Raising the script error does not leave the C++ method: null is returned after it, so each
// caller must test the result and return without touching the port.
TPCapPort* TPCapPortScriptObject::Port(TContextInterface* Ci, const char* Method) const {
  if (!FPCapPort) RaiseStandardException(Ci, Format("TPCapPortScriptObject.%s: no port opened", Method));
  return FPCapPort.get();
}

void TPCapPortScriptObject::OpenPort(TContextInterface* Ci) {
  try {
    // Replaces a port that is still held, which is destroyed by this assignment before the new one
    // is opened.
    FPCapPort = std::make_unique<TPCapPort>();
    const AnsiString adapter = PopString(Ci);
    const std::int64_t snapLength = PopLongint(Ci);
    AnsiString error;
    // Stays 0 for the script if the open does not set it.
    std::uint64_t mac = 0;
    const bool opened = FPCapPort->OpenPort(adapter, static_cast<int>(snapLength), error, mac);
    PushString(Ci, error);
    PushLongint(Ci, static_cast<std::int64_t>(mac));
    // Pushed last, so the script finds the success on top, then the address, then the error text.
    PushBoolean(Ci, opened);
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void TPCapPortScriptObject::ClosePort(TContextInterface* Ci) {
  if (Port(Ci, "ClosePort")) FPCapPort.reset();
}

void TPCapPortScriptObject::SendPacket(TContextInterface* Ci) {
  // Both arguments are popped before the port is looked up, so they are off the stack even when
  // there is no port.
  const AnsiString data = PopString(Ci);
  const std::uint64_t destination = PopMAC(Ci);
  TPCapPort* port = Port(Ci, "SendPacket");
  if (!port) return;
  // Two digits make a byte, and the rounding leaves an odd last digit out of the count: 7 digits
  // count as 6.
  if (data.size() / 2 * 2 > MaxDataDigits)
    return RaiseStandardException(Ci, Format("TPCapPortScriptObject.SendPacket: more than %d bytes of data",
                                             PCapPortBufferSize - PCapHeaderSize));
  PushBoolean(Ci, port->SendPacket(destination, data));
}

void TPCapPortScriptObject::ReceivePacket(TContextInterface* Ci) {
  const std::uint64_t source = PopMAC(Ci);
  // The source lies above the destination on the stack, while the port takes the destination
  // first. Both have the same type, so the compiler would not notice a swap.
  const std::uint64_t destination = PopMAC(Ci);
  TPCapPort* port = Port(Ci, "ReceivePacket");
  if (!port) return;
  port->ReceivePacket(destination, source);
  // The data is pushed whether or not a packet came; the boolean above it tells which.
  PushString(Ci, port->Data());
  PushBoolean(Ci, port->Received());
}

void TPCapPortScriptObject::GetAdapterList(TContextInterface* Ci) {
  AnsiString names;
  try {
    // Fetched whole before the first push, so a failure leaves no names on the stack, just the
    // count 0.
    names = GetAdapterNames();
  } catch (const std::exception& e) {
    PushLongint(Ci, 0);
    return RaiseStandardException(Ci, e.what());
  }
  std::int64_t count = 0;
  for (std::size_t at = 0; at < names.size(); ++count) {
    // Without a further separator find gives npos, and min turns that into the end of the text.
    // For "A" and "B" with one separator between them (size 3), at runs 0, 2, 4 and the count is
    // 2. An empty text gives 0, and a separator at the very end adds no empty name.
    const std::size_t end = std::min(names.find(AdapterNameSeparator, at), names.size());
    PushString(Ci, names.substr(at, end - at));
    at = end + 1;
  }
  // On top of the names, so that a script knows how many to take.
  PushLongint(Ci, count);
}

const std::vector<TPCapPortScriptClass::TMethod>& TPCapPortScriptClass::Methods() const {
  using TObj = TPCapPortScriptObject;
  static const std::vector<TMethod> methods = {
      {"OpenPort", [](TObj& self, TContextInterface* ci) { self.OpenPort(ci); }},
      {"ClosePort", [](TObj& self, TContextInterface* ci) { self.ClosePort(ci); }},
      {"SendPacket", [](TObj& self, TContextInterface* ci) { self.SendPacket(ci); }},
      {"ReceivePacket", [](TObj& self, TContextInterface* ci) { self.ReceivePacket(ci); }},
      {"GetAdapterList", [](TObj&, TContextInterface* ci) { TObj::GetAdapterList(ci); }},
  };
  return methods;
}

}  // namespace vt
