// The device link; see DeviceDriver.h.
#include "comm/DeviceDriver.h"

#include <algorithm>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/Conversions.h"
#include "runtime/Messages.h"
#include "runtime/ProcessGlobal.h"
#include "runtime/TickTimer.h"

namespace vt {

// Carries request frames to the port and answers back. Output lets a frame through only with a
// port registered and the sender owning the semaphore, then gives it to the hook, the port and the
// trace. Input goes the other way: the hook first, then Route, which tries owed answers, the
// current command byte and the default receiver in that order. The semaphore decides who may send,
// while FRouteLock guards what Route reads, so the two sides can run on different threads.
// Register has to succeed before Output can send, and Release undoes it.
TDeviceDriver::TDeviceDriver(std::int32_t PortIndex, TMxQueue* MainQueue, std::int32_t UDPPort)
    : FPortIndex(PortIndex), FUDPPort(UDPPort), FIpv6Form(false), FMainQueue(MainQueue) {}

TDeviceDriver::TDeviceDriver(const AnsiString& PortIndex, TMxQueue* MainQueue, std::int32_t UDPPort)
    : FPortIndexStr(PortIndex), FUDPPort(UDPPort), FIpv6Form(true), FMainQueue(MainQueue) {}

// The address fields count only once the port took the registration (FPortDriver set).
void TDeviceDriver::Register(TPortDriver* PortDriver) {
  // FPortDriver is still null while the port takes the handlers, so a frame delivered in that
  // moment is routed but not traced. A refusal leaves it null, and Release then has nothing to
  // undo.
  const std::uint8_t status = FIpv6Form
                                  ? PortDriver->Assign_v6(FPortIndexStr, FUDPPort, InputHandler(), ErrorHandler())
                                  : PortDriver->Assign(FPortIndex, FUDPPort, InputHandler(), ErrorHandler());
  if (status == 0) FPortDriver = PortDriver;
}

TDeviceDriver::~TDeviceDriver() {
  // An exception that left a destructor would end the program, so one raised by the port is
  // swallowed here.
  try {
    Release(FIpv6Form);
  } catch (...) {
  }
}

void TDeviceDriver::Destroy() { Release(false); }

void TDeviceDriver::Destroy_v6() { Release(true); }

void TDeviceDriver::Release(bool Ipv6Form) {
  // A second release does nothing, so Destroy followed by the destructor gives the slot back once.
  if (!FPortDriver) return;
  // Empty handlers ask the port to drop the registration. If this call throws, FPortDriver stays
  // set and the destructor can still release with the right form.
  if (Ipv6Form)
    FPortDriver->Assign_v6(FPortIndexStr, FUDPPort, nullptr, nullptr);
  else
    FPortDriver->Assign(FPortIndex, FUDPPort, nullptr, nullptr);
  // The pointer is cleared before Close, so an exception there cannot lead to a second release.
  // Close comes last because a UDP driver ignores it while this link's peer is still listed.
  TPortDriver* port = FPortDriver;
  FPortDriver = nullptr;
  port->Close();
}

TInpEvent TDeviceDriver::InputHandler() {
  return [this](std::int32_t PortIndex, const std::string& Inp) { Input(PortIndex, Inp); };
}

TErrEvent TDeviceDriver::ErrorHandler() {
  return [this](std::int32_t PortIndex, std::uint8_t Err) { Error(PortIndex, Err); };
}

void TDeviceDriver::SetDebugHandler(TDebugHandler DebugHandler) {
  std::lock_guard lock(FDebugLock);
  FDebugHandler = std::move(DebugHandler);
}

void TDeviceDriver::SetDefaultQueue(std::uint16_t Ident, std::uint8_t Domain, std::uint8_t Info) {
  // Ident 0x1234, Domain 5 and Info 6 give 0x112340506, the leading 1 being the assigned mark.
  // Packing all of it into one atomic store keeps Route from mixing parts of two settings.
  FDefaultQueue = std::uint64_t{1} << 32 | std::uint64_t{Ident} << 16 | std::uint64_t{Domain} << 8 | Info;
}

void TDeviceDriver::ObtainDevice(TMxTask* Sender, std::int64_t Timeout) { Sender->WaitFor(&Semaphore, Timeout); }

std::uint8_t TDeviceDriver::ReleaseDevice(TMxTask* Sender) {
  if (!Semaphore.IsOwner(Sender)) return StatusNotOwner;
  Semaphore.Release(Sender);
  return 0;
}

void TDeviceDriver::AssignCurrentService(TMxQueue* Queue, std::uint8_t ServiceId) {
  std::lock_guard lock(FRouteLock);
  // A service id is 0 to 255, so -1 can stand for a free place. Overwriting a taken one would send
  // the first executor's answers to the second one's queue.
  if (FCurrentServiceIdent >= 0)
    throw Exception(Format("%s.AssignCurrentService: current service is already assigned", ClassName()));
  CurrentServiceQueue = Queue;
  FCurrentServiceIdent = ServiceId;
}

void TDeviceDriver::ReleaseCurrentService(TMxQueue* Queue) {
  std::lock_guard lock(FRouteLock);
  if (Queue != CurrentServiceQueue)
    throw Exception(Format("%s.ReleaseCurrentService: wrong current service queue", ClassName()));
  // Both fields change under one lock, so Route never meets a command byte whose queue is already
  // gone.
  FCurrentServiceIdent = -1;
  CurrentServiceQueue = nullptr;
}

std::uint8_t TDeviceDriver::Output(TMxTask* Sender, const std::string& Msg, const AnsiString& CardName) {
  if (MainFormExitRequest) return 0;
  if (!FPortDriver) return StatusNoPortDriver;
  if (!Semaphore.IsOwner(Sender)) return StatusNotOwner;
  // The hook may rewrite the frame, so it gets a copy and the caller's message stays as it was for
  // a resend.
  std::string frame = Msg;
  bool handled = false;
  std::uint8_t status = ModifyOutput(frame, handled);
  if (handled) return status;
  // The send form follows the port's type text, not the form the link was created with.
  if (FPortDriver->PortType() == "ETH_v6")
    status = FPortDriver->Output_v6(FPortIndexStr, frame, FUDPPort, CardName);
  else
    status = FPortDriver->Output(FPortIndex, frame, FUDPPort);
  Trace(0x100, "OUT", frame);
  if (status == StatusRsSendFailed) LostList().Add(FPortDriver->PortName());
  return status;
}

void TDeviceDriver::Input(std::int32_t PortIndex, const std::string& Inp) {
  if (MainFormExitRequest) return;
  std::string frame = Inp;
  bool handled = false;
  ModifyInput(frame, handled);
  if (!handled) Route(frame);
  // A frame the hook handled is still traced, unless the hook emptied it.
  if (!frame.empty()) Trace(0x200, "IN", frame);
}

std::int32_t TDeviceDriver::CurrentServiceIdent() const {
  std::lock_guard lock(FRouteLock);
  return FCurrentServiceIdent;
}

void TDeviceDriver::OweAnswers(std::uint8_t Command, int Count, std::int64_t Until) {
  std::lock_guard lock(FRouteLock);
  TOwedAnswers& owed = FOwed[Command];
  owed.Count += Count;
  // A later debt can extend the wait but never shorten it: 5000 followed by 4000 stays 5000, while
  // the counts add up.
  owed.Until = std::max(owed.Until, Until);
}

std::int64_t TDeviceDriver::OwedUntil(std::uint8_t Command) {
  std::lock_guard lock(FRouteLock);
  return OwedUntilLocked(Command);
}

std::int64_t TDeviceDriver::OwedUntilLocked(std::uint8_t Command) {
  const auto it = FOwed.find(Command);
  if (it == FOwed.end()) return 0;
  // Expiry drops the whole count without setting FAnswersSettled, so a waiter must also limit its
  // wait by the time it was given.
  if (it->second.Until > MyGetTickCount()) return it->second.Until;
  FOwed.erase(it);  // given up: they may come later still, but no one waits any longer
  return 0;
}

bool TDeviceDriver::DropOwed(std::uint8_t Command, const std::string& Inp) {
  // Route already holds FRouteLock, which is not recursive, hence the Locked variant.
  if (!OwedUntilLocked(Command)) return false;
  LogInfo(Format("%s.Input: late answer dropped: %s", ClassName(), StrToHexStr(Inp)));
  const bool busy = Inp.size() > 1 && static_cast<std::uint8_t>(Inp[1]) == DriveStatusBusy;
  // With Count 2, a busy answer leaves 2 and the next two frames bring it to 0. The entry then
  // goes, so a further frame of that command is routed normally again.
  if (!busy && --FOwed[Command].Count == 0) {
    FOwed.erase(Command);
    FAnswersSettled.SetReady(true);
  }
  return true;
}

// Between two requests the command byte is -1, so a frame then always goes to the
// default receiver.
void TDeviceDriver::Route(const std::string& Inp) {
  if (Inp.empty()) return;
  const auto command = static_cast<std::uint8_t>(Inp[0]);
  {
    // Held while the frame is queued: once the executor has released its command byte,
    // nothing reaches its queue.
    std::lock_guard lock(FRouteLock);
    // This comes before the match below, or a late answer would be handed to a new request with
    // the same command byte.
    if (DropOwed(command, Inp)) return;
    if (command == FCurrentServiceIdent) {
      if (!CurrentServiceQueue) return;
      TMxMessage* msg = TMxMessage::Create();
      msg->SetText(Inp);
      CurrentServiceQueue->PutMessage(msg);
      return;
    }
  }
  // Read once, so the check and the three fields below come from the same setting. Without an
  // assigned receiver the frame is dropped.
  const std::uint64_t receiver = FDefaultQueue;
  if (!(receiver >> 32)) return;
  TMxMessage* msg = TMxMessage::Create();
  msg->SetText(Inp);
  msg->SetReceiver(static_cast<std::uint16_t>(receiver >> 16), static_cast<std::uint8_t>(receiver >> 8),
                   static_cast<std::uint8_t>(receiver));
  // A receiver that went away must not end the port's delivering task: the frame is
  // dropped, and the next one tries again.
  try {
    FMainQueue->SendMessage(msg);
  } catch (const std::exception& e) {
    LogInfo(Utf8ToAnsi(e.what()));
  }
}

int TDeviceDriver::NumberOfTries() const {
  return FPortDriver ? FPortDriver->NumberOfTries(FPortIndexStr, FUDPPort) : MaxNumberOfTries();
}

void TDeviceDriver::Error(std::int32_t PortIndex, std::uint8_t Err) {
  if (OnError) OnError(PortIndex, Err);
}

void TDeviceDriver::Trace(std::uint16_t Base, const char* Direction, const std::string& Msg) {
  TDebugHandler handler;
  {
    std::lock_guard lock(FDebugLock);
    // The handler is copied and called outside the lock, so it may itself call SetDebugHandler
    // without a deadlock.
    handler = FDebugHandler;
  }
  if (!handler || !FPortDriver) return;
  // Command byte 0x10 is traced as 0x110 going out and 0x210 coming in; an empty frame gets the
  // bare base.
  const std::uint16_t id = Base + (Msg.empty() ? 0 : static_cast<std::uint8_t>(Msg[0]));
  const AnsiString bytes = StrToHexStr(std::string_view(Msg).substr(0, TraceMaxBytes));
  const AnsiString& type = FPortDriver->PortType();
  AnsiString where;
  if (type == "ETH")
    where = " - ETH (" + IntToIPStr(static_cast<std::uint32_t>(FPortIndex)) + ") - ";
  else if (type == "ETH_v6")
    where = " - ETHv6 (" + FPortIndexStr + ") - ";
  else
    where = " - " + FPortDriver->PortName() + " ";
  // Tracing never stops a frame.
  try {
    handler(id, "(" + MillisecondsFromStart() + ")" + where + Direction + ": " + bytes);
  } catch (...) {
  }
}

}  // namespace vt
