// The "Device" script class; see DeviceScript.h.
#include "scripting/DeviceScript.h"

#include "comm/server/TalkServer.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "scripting/ScriptingLimits.h"
#include "sl/values/CheckedInt.h"

namespace vt {

namespace {

// The completion code of a wait that failed: a configuration command's, or any wait on a
// device freed meanwhile.
constexpr std::int32_t kWaitFailed = 3;

// The handler is created on first use, so it can be set at any point of the program's start,
// whatever the order in which static objects are built.
TOpenDeviceHandler& OpenDeviceHandler() {
  static TOpenDeviceHandler handler;
  return handler;
}

// Looked up anew on each call instead of being kept, so a missing manager raises an error rather
// than leaving a null pointer to be followed.
TDeviceManager& Manager() {
  TDeviceManager* manager = DeviceManager();
  if (!manager) throw Exception("TDeviceScriptObject: no device manager");
  return *manager;
}

TTalkServer& Server() {
  TTalkServer* server = TalkServer();
  if (!server) throw Exception("TDeviceScriptObject: no talk server");
  return *server;
}

// "192.168.1.10", the first number most significant; a text without a point is an
// integer whose low 32 bits count.
std::int32_t IPv4FromText(const AnsiString& Text) {
  // "3232235786" and "-1062731510" have the same low 32 bits, and both mean 192.168.1.10.
  if (Text.find('.') == AnsiString::npos) return static_cast<std::int32_t>(StrToInt64(Text));
  std::uint32_t address = 0;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part takes all the remaining text, so a further point ends up in the text to be
    // parsed. A missing point gives npos and the error: "1.2.3" stops at its third number.
    const std::size_t end = part < 3 ? Text.find('.', start) : Text.size();
    const auto number = end == AnsiString::npos
                            ? std::nullopt
                            : TryParseWhole<std::uint8_t>(std::string_view(Text).substr(start, end - start));
    if (!number) throw EConvertError("'" + Text + "' is not a valid IP address");
    address = address << 8 | *number;
    start = end + 1;
  }
  return static_cast<std::int32_t>(address);
}

AnsiString StrVar(const TDevice& Device, std::u16string_view Name) { return WideToAnsi(Device.GetStrVar(Name)); }

// The setting Name's whole number Text as Int; refused, naming both, when it is none or Int
// cannot hold it.
template <class Int>
Int SettingNumber(const AnsiString& Name, const AnsiString& Text) {
  // Text that is no number and a number outside Int both arrive as exceptions and get the same
  // message, such as for a BaudRate of "-1", which an unsigned type cannot hold.
  try {
    return CheckedInt<Int>(StrToInt64(Text), AnsiToWide(Name));
  } catch (const std::exception&) {
    throw EConvertError(Name + ": value '" + Text + "' is not valid.");
  }
}

}  // namespace

// An empty handler is allowed; OpenDevice then treats the request as refused.
void SetOpenDeviceHandler(TOpenDeviceHandler Handler) { OpenDeviceHandler() = std::move(Handler); }

// Callers have to test the result and leave on false, since FDevice is null then.
bool TDeviceScriptObject::CheckDevice(TContextInterface* Ci) const {
  if (!FDevice) RaiseStandardException(Ci, "Device not assigned");
  return FDevice != nullptr;
}

bool TDeviceScriptObject::CheckNoDevice(TContextInterface* Ci) const {
  if (FDevice) RaiseStandardException(Ci, "Device already assigned");
  return FDevice == nullptr;
}

// Has to be called before the operation starts, so that a callback that comes at once finds the
// wait armed. The returned function holds the shared waiter and the operation's number instead of
// this, so it can still be called after the script object is gone.
std::function<void(std::int32_t)> TDeviceScriptObject::Completion() {
  FDeviceWait = Waiter().Arm();
  return [waiter = SharedWaiter(), operation = FDeviceWait](std::int32_t Code) { waiter->Complete(operation, Code); };
}

// The device's callbacks went with it: the wait would never end otherwise.
void TDeviceScriptObject::DeviceFreed(const TDevice* Device) {
  // Devices other than the one held here do not concern this object.
  if (Device != FDevice) return;
  FDevice = nullptr;
  // Ends the operation that Completion armed last; a configuration command waiting on it then
  // gives the script false.
  Waiter().Complete(FDeviceWait, kWaitFailed);
}

void TDeviceScriptObject::CreateDevice(TContextInterface* Ci, bool NoMsg) {
  if (GetUserValue(Ci) != 0 || !CheckNoDevice(Ci)) return;
  try {
    // From the top of the stack come the profile, the first argument of the manager's
    // CreateDevice, the number of pairs and then the pairs.
    const AnsiString profile = PopString(Ci);
    FDevice = Manager().CreateDevice(PopString(Ci), profile);
    // A setting refused takes the device back: none is left half made.
    try {
      // The pairs come first, because SetPortBaudRate reads the port name and baud rate they may
      // have set, and the services are created only once the settings are in place.
      ApplyPairs(Ci);
      SetPortBaudRate();
      FDevice->DevicePort = DeviceScriptPort;
      FDevice->CreateServices();
    } catch (...) {
      // FDevice is cleared before the device is destroyed, so DeviceFreed no longer matches it.
      // The rethrown error becomes a standard error in the outer handler.
      TDevice* device = std::exchange(FDevice, nullptr);
      device->FreeServices();
      Manager().DestroyDevice(device);
      throw;
    }
    auto done = Completion();
    FDevice->StartUpServices([done](TDevice*) { done(kWaitDone); });
    Waiter().WaitAndGoOn(Ci, kNoTimeout);
    if (NoMsg) FDevice->MessageOff = 1;
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void TDeviceScriptObject::ApplyPairs(TContextInterface* Ci) {
  // Counts pairs, not strings; 0 or less applies none.
  const std::int64_t count = PopLongint(Ci);
  for (std::int64_t i = 0; i < count; ++i) {
    // The value lies above its name, and the pair pushed last is applied first. With a, 1, b, 2 on
    // the stack, b is set to 2 and then a to 1; for a repeated name the pair pushed first wins.
    const AnsiString value = PopString(Ci);
    ApplyPair(PopString(Ci), value);
  }
  // The link's kind follows its port, so that a lost UDP drive is not treated as serial.
  if (Server().GetPortType(StrVar(*FDevice, u"PortName")).starts_with("ETH")) FDevice->InterfaceType = ifEthernet;
}

// Names must match exactly, including case. Any other name is stored as a string variable, so a
// BaudRate is kept as text here and checked only in SetPortBaudRate.
void TDeviceScriptObject::ApplyPair(const AnsiString& Name, const AnsiString& Value) {
  if (Name == "DeviceMACID") {
    FDevice->DeviceMACID = SettingNumber<std::int32_t>(Name, Value);
  } else if (Name == "IPAddress") {
    FDevice->DeviceIP = IPv4FromText(Value);
  } else if (Name == "IPv6Address") {
    FDevice->DeviceIPv6 = AnsiToWide(Value);
    FDevice->EthVersion = 6;
  } else {
    FDevice->SetStrVar(AnsiToWide(Name), AnsiToWide(Value));
  }
}

void TDeviceScriptObject::SetPortBaudRate() const {
  const AnsiString rate = StrVar(*FDevice, u"BaudRate");
  // Without a baud rate the port keeps the speed it has.
  if (rate.empty()) return;
  Server().SetPortBaudRate(StrVar(*FDevice, u"PortName"), SettingNumber<std::uint32_t>("BaudRate", rate));
}

void TDeviceScriptObject::DestroyDevice(TContextInterface* Ci) {
  const std::int32_t phase = GetUserValue(Ci);
  // The first run asks the services to shut down and waits; the run after the wait frees the
  // device.
  if (phase == 0) {
    if (!CheckDevice(Ci)) return;
    auto done = Completion();
    FDevice->ShutDownServices([done](TDevice*) { done(kWaitDone); });
    Waiter().WaitAndCollect(Ci, kNoTimeout);
    return;
  }
  Waiter().Collect(Ci);
  // The device may have been freed during the wait, in which case DeviceFreed has already cleared
  // the pointer.
  if (!FDevice) return;
  // Let go before destruction, so that DeviceFreed does not take it for a device lost during a
  // wait.
  TDevice* device = std::exchange(FDevice, nullptr);
  device->FreeServices();
  Manager().DestroyDevice(device);
}

void TDeviceScriptObject::RunConfiguration(TContextInterface* Ci, TConfigCommand Command) {
  if (GetUserValue(Ci) != 0) {
    // Only kWaitDone gives true; a failed command and a device freed meanwhile both give false.
    PushBoolean(Ci, Waiter().Collect(Ci) == kWaitDone);
    return;
  }
  if (!CheckDevice(Ci)) return;
  const AnsiString file = PopString(Ci);
  // The service is looked up only on a started device; in any other state the null pointer leads
  // to an immediate false, with the file name already popped.
  auto* module = FDevice->State() == dstStarted ? FDevice->Sibling<TModuleService>("ModuleService") : nullptr;
  // A module service busy with another command drops the request without feedback.
  if (!module || !module->ExecuteIdle() || module->ExecuteCommand() != ecIdle) {
    PushBoolean(Ci, false);
    return;
  }
  auto done = Completion();
  Command(*module, file, [done](TDevice*, bool Success) { done(Success ? kWaitDone : kWaitFailed); });
  Waiter().WaitAndCollect(Ci, kNoTimeout);
}

void TDeviceScriptObject::OpenDevice(TContextInterface* Ci) {
  if (GetUserValue(Ci) != 0 || !CheckDevice(Ci)) return;
  const TOpenDeviceHandler& handler = OpenDeviceHandler();
  auto done = Completion();
  // The tests run from left to right, so the handler is called only if the device is started and a
  // handler is set.
  const bool accepted = FDevice->State() == dstStarted && handler && handler(FDevice, [done] { done(kWaitDone); });
  // After a refusal nothing will complete the armed operation, so the wait gets a time limit
  // instead of kNoTimeout.
  Waiter().WaitAndGoOn(Ci, accepted ? kNoTimeout : OpenDeviceRefusedWait);
}

namespace {

using TDevObj = TDeviceScriptObject;
using TCi = TContextInterface;

// A method that needs a device and gives one result at once.
template <void (*Run)(TDevObj&, TCi*)>
void WithDevice(TDevObj& Self, TCi* Ci) {
  // Run is a template argument, so each WithDevice<...> is a plain function that fits the method
  // table. Without a device, Run is not called and its arguments are not popped.
  if (Self.CheckDevice(Ci)) Run(Self, Ci);
}

int PopIndex(TCi* Ci) { return static_cast<int>(PopLongint(Ci)); }

void AssignDevice(TDevObj& Self, TCi* Ci) {
  try {
    // If the lookup throws, the assignment is not reached and the device held before stays. A
    // device already held is replaced without an error, unlike in CreateDevice.
    Self.FDevice = Manager().GetDevice(PopString(Ci));
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void GetDeviceVar(TDevObj& Self, TCi* Ci) { PushString(Ci, StrVar(*Self.FDevice, AnsiToWide(PopString(Ci)))); }

void GetServiceVar(TDevObj& Self, TCi* Ci) {
  // The variable's name lies above the service's name, so it is popped first, in its own
  // statement.
  const AnsiString variable = PopString(Ci);
  try {
    PushString(Ci, Self.FDevice->GetService(PopString(Ci))->GetStrVar(variable));
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void GetPortNames(TDevObj&, TCi* Ci) {
  const int index = PopIndex(Ci);
  // Valid indexes run from 0 to the count less 1; the error carries the refused index.
  if (index < 0 || index >= Server().GetPortCount()) throw EListError(index);
  PushString(Ci, Server().GetPortName(index));
}

void GetServiceCount(TDevObj& Self, TCi* Ci) { PushLongint(Ci, Self.FDevice->GetServiceCount()); }
void GetLastBaudrate(TDevObj& Self, TCi* Ci) { PushLongint(Ci, Self.FDevice->LastBaudrateDev); }

void GetServiceNames(TDevObj& Self, TCi* Ci) {
  const int index = PopIndex(Ci);
  if (index < 0 || index >= Self.FDevice->GetServiceCount()) throw EListError(index);
  PushString(Ci, Self.FDevice->GetServiceWithIndex(index)->ServiceName());
}

}  // namespace

const std::vector<TDeviceScriptClass::TMethod>& TDeviceScriptClass::Methods() const {
  // Methods entered without WithDevice either need no device or make the check themselves, as
  // DestroyDevice and OpenDevice do. A new method that reads FDevice needs one or the other.
  static const std::vector<TMethod> methods = {
      {"CreateDevice", [](TDevObj& self, TCi* ci) { self.CreateDevice(ci, false); }},
      {"DestroyDevice", [](TDevObj& self, TCi* ci) { self.DestroyDevice(ci); }},
      {"AssignDevice", AssignDevice},
      {"GetDeviceVar", WithDevice<GetDeviceVar>},
      {"GetServiceVar", WithDevice<GetServiceVar>},
      {"GetDeviceCount", [](TDevObj&, TCi* ci) { PushLongint(ci, Manager().GetDeviceCount()); }},
      {"GetDeviceNames", [](TDevObj&, TCi* ci) { PushString(ci, Manager().GetDeviceAtIndex(PopIndex(ci))->Name()); }},
      {"GetPortCount", [](TDevObj&, TCi* ci) { PushLongint(ci, Server().GetPortCount()); }},
      {"GetPortNames", GetPortNames},
      {"GetServiceCount", WithDevice<GetServiceCount>},
      {"GetServiceNames", WithDevice<GetServiceNames>},
      {"GetPortType", [](TDevObj&, TCi* ci) { PushString(ci, Server().GetPortType(PopString(ci))); }},
      {"LoadConfiguration",
       [](TDevObj& self, TCi* ci) {
         // Loading and saving share RunConfiguration; these small functions give both service
         // calls the same shape, and the feedback is what ends the wait.
         self.RunConfiguration(ci, [](TModuleService& m, const AnsiString& f, TConfigFeedback r) {
           m.LoadAllWithFeedback(f, std::move(r));
         });
       }},
      {"CreateDeviceNoMsg", [](TDevObj& self, TCi* ci) { self.CreateDevice(ci, true); }},
      {"DeviceExists", [](TDevObj&, TCi* ci) { PushBoolean(ci, Manager().DeviceExists(PopString(ci))); }},
      {"SaveConfiguration",
       [](TDevObj& self, TCi* ci) {
         self.RunConfiguration(ci, [](TModuleService& m, const AnsiString& f, TConfigFeedback r) {
           m.SaveAllWithFeedbackRMA(f, std::move(r));
         });
       }},
      {"OpenDevice", [](TDevObj& self, TCi* ci) { self.OpenDevice(ci); }},
      {"GetLastBaudrate", WithDevice<GetLastBaudrate>},
  };
  return methods;
}

}  // namespace vt
