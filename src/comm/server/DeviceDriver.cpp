// The device link; see DeviceDriver.h.
#include "comm/server/DeviceDriver.h"

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/messages/Messages.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

// Links one drive, known by its address and UDP port, to a port driver and passes frames between
// that port and the queues of tasks. A sender obtains the device, names its queue and command byte
// with AssignCurrentService, calls Output, and then releases the service and the device. An
// incoming frame goes to that queue when its first byte is the current command; otherwise it is
// dropped as a late answer or sent to the default receiver. FRouteLock guards the current service
// and the send numbers by which late answers are told apart. Output sends nothing until Register
// has succeeded.
TDeviceDriver::TDeviceDriver(std::int32_t PortIndex, TMxQueue* MainQueue, std::int32_t UDPPort)
    : FPortIndex(PortIndex), FUDPPort(UDPPort), FIpv6Form(false), FMainQueue(MainQueue) {}

TDeviceDriver::TDeviceDriver(const AnsiString& PortIndex, TMxQueue* MainQueue, std::int32_t UDPPort)
    : FPortIndexStr(PortIndex), FUDPPort(UDPPort), FIpv6Form(true), FMainQueue(MainQueue) {}

// The address fields count only once the port took the registration (FPortDriver set).
void TDeviceDriver::Register(TPortDriver* PortDriver) {
  const std::uint8_t status = FIpv6Form
                                  ? PortDriver->Assign_v6(FPortIndexStr, FUDPPort, InputHandler(), ErrorHandler())
                                  : PortDriver->Assign(FPortIndex, FUDPPort, InputHandler(), ErrorHandler());
  if (status == 0) FPortDriver = PortDriver;
}

TDeviceDriver::~TDeviceDriver() {
  {
    std::lock_guard lock(FRouteLock);
    AwaitAnswerOn(nullptr);
  }
  try {
    // An exception leaving a destructor would end the program, so a failing release is swallowed.
    Release(FIpv6Form);
  } catch (...) {
  }
}

void TDeviceDriver::Destroy() { Release(false); }

void TDeviceDriver::Destroy_v6() { Release(true); }

void TDeviceDriver::Release(bool Ipv6Form) {
  // Null after a release, so the destructor does nothing more once Destroy or Destroy_v6 has run.
  if (!FPortDriver) return;
  if (Ipv6Form)
    FPortDriver->Assign_v6(FPortIndexStr, FUDPPort, nullptr, nullptr);
  else
    FPortDriver->Assign(FPortIndex, FUDPPort, nullptr, nullptr);
  TPortDriver* port = FPortDriver;
  FPortDriver = nullptr;
  // Comes after the registration is withdrawn, since a UDP driver closes only when no peer is
  // left.
  port->Close();
}

TInpEvent TDeviceDriver::InputHandler() {
  // The handler holds a bare pointer to this link, so the port must give it up before the link
  // goes.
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
  // Bit 32 marks that a receiver is set, which tells an address of all zeros from none. Ident
  // 0x0102, Domain 3 and Info 4 give 0x101020304.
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
  if (FCurrentServiceIdent >= 0)
    throw Exception(Format("%s.AssignCurrentService: current service is already assigned", ClassName()));
  CurrentServiceQueue = Queue;
  FCurrentServiceIdent = ServiceId;
  // Zero lets NoteSend record the next send as the first of this request.
  FFirstSend = 0;
  // The bit stays set when the service is released; by it DropEnded recognises an answer that
  // comes too late.
  FRequested.set(ServiceId);
}

void TDeviceDriver::ReleaseCurrentService(TMxQueue* Queue) {
  std::lock_guard lock(FRouteLock);
  if (Queue != CurrentServiceQueue)
    throw Exception(Format("%s.ReleaseCurrentService: wrong current service queue", ClassName()));
  FCurrentServiceIdent = -1;
  CurrentServiceQueue = nullptr;
  // A request that ends without an answer must also end the scheduler's wait.
  AwaitAnswerOn(nullptr);
}

// Called under FRouteLock. Each AwaitSoon(true) is matched by one AwaitSoon(false), and repeated
// sends from the same scheduler do not add another.
void TDeviceDriver::AwaitAnswerOn(TMxScheduler* Scheduler) {
  if (Scheduler == FAwaitingOn) return;
  if (FAwaitingOn) FAwaitingOn->AwaitSoon(false);
  FAwaitingOn = Scheduler;
  if (FAwaitingOn) FAwaitingOn->AwaitSoon(true);
}

std::uint8_t TDeviceDriver::Output(TMxTask* Sender, const std::string& Msg, const AnsiString& CardName) {
  if (MainFormExitRequest) return 0;
  if (!FPortDriver) return StatusNoPortDriver;
  if (!Semaphore.IsOwner(Sender)) return StatusNotOwner;
  std::string frame = Msg;
  bool handled = false;
  // The hook may change the copy or deal with the frame itself; a handled frame is neither
  // counted, sent nor traced here.
  std::uint8_t status = ModifyOutput(frame, handled);
  if (handled) return status;
  // Counting and the wait come before the send, because the answer may be routed on another thread
  // before the send returns. Set afterwards, the wait would stay on although the answer had come.
  NoteSend(frame);
  if (FPortDriver->AnswersSoon()) {
    std::lock_guard lock(FRouteLock);
    if (FCurrentServiceIdent >= 0) AwaitAnswerOn(Sender->Scheduler());
  }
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

void TDeviceDriver::NoteSend(const std::string& Frame) {
  std::lock_guard lock(FRouteLock);
  FLastSend = ++FSent;
  // Repeats keep the first number: a request sent as 7 and again as 8 has FFirstSend 7 and
  // FLastSend 8.
  if (!FFirstSend) FFirstSend = FSent;
  if (!Frame.empty() && static_cast<std::uint8_t>(Frame[0]) == LoginCommand) FLogins.push_back(FSent);
}

void TDeviceDriver::OweAnswers() {
  std::lock_guard lock(FRouteLock);
  // Logins are left out because FLogins already lists each of their sends.
  if (FCurrentServiceIdent >= 0 && FCurrentServiceIdent != LoginCommand)
    FOwed[static_cast<std::uint8_t>(FCurrentServiceIdent)] = FLastSend;
}

bool TDeviceDriver::Owes(std::uint8_t Command) const {
  std::lock_guard lock(FRouteLock);
  return FOwed.contains(Command);
}

void TDeviceDriver::Settle() {
  if (FPortDriver) FPortDriver->Settle();
}

bool TDeviceDriver::DropEnded(std::uint8_t Command, const std::string& Inp) {
  // A command never requested through this link is not held to be late, so its frame can reach the
  // default receiver.
  if (!FRequested.test(Command)) return false;
  LogInfo(Format("%s.Input: answer to an ended request dropped: %s", ClassName(), StrToHexStr(Inp)));
  return true;
}

std::uint64_t TDeviceDriver::LoginAnswered(const std::string& Inp) {
  const bool busy = Inp.size() > 1 && static_cast<std::uint8_t>(Inp[1]) == DriveStatusBusy;
  // A busy answer takes no login off the list. The result 0 then clears nothing in Resynchronise,
  // as no send number is below it.
  if (busy || FLogins.empty()) return 0;
  const std::uint64_t send = FLogins.front();
  FLogins.pop_front();
  return send;
}

// Answers leave the drive in the order of their requests: those still owed to sends
// before Send will never come now.
void TDeviceDriver::Resynchronise(std::uint64_t Send) {
  // The comparison is strict: with Send 7, an answer owed to send 3 is forgotten, while those owed
  // to 7 and 9 stay.
  std::erase_if(FOwed, [Send](const auto& Owed) { return Owed.second < Send; });
  while (!FLogins.empty() && FLogins.front() < Send) FLogins.pop_front();
}

// Between two requests the command byte is -1, so a frame then goes to the default
// receiver, unless it answers a request that has ended. A login goes out while answers
// to earlier logins may still come, as its answer says the same whatever login it
// answers: it takes the first that comes, and that proves only that the drive has
// answered the sends before the oldest login still unanswered.
void TDeviceDriver::Route(const std::string& Inp) {
  if (Inp.empty()) return;
  const auto command = static_cast<std::uint8_t>(Inp[0]);
  {
    // Held while the frame is queued: once the executor has released its command byte,
    // nothing reaches its queue.
    std::lock_guard lock(FRouteLock);
    // Done even when no login is the current service, so that a late login answer still takes its
    // entry off the list.
    const std::uint64_t login = command == LoginCommand ? LoginAnswered(Inp) : 0;
    if (command == FCurrentServiceIdent) {
      if (!CurrentServiceQueue) return;
      AwaitAnswerOn(nullptr);
      Resynchronise(command == LoginCommand ? login : FFirstSend);
      TMxMessage* msg = TMxMessage::Create();
      msg->SetText(Inp);
      CurrentServiceQueue->PutMessage(msg);
      return;
    }
    if (DropEnded(command, Inp)) return;
  }
  const std::uint64_t receiver = FDefaultQueue;
  // Without the mark in bit 32 there is no default receiver, and the frame is dropped.
  if (!(receiver >> 32)) return;
  TMxMessage* msg = TMxMessage::Create();
  msg->SetText(Inp);
  // The casts cut off the higher fields: 0x101020304 shifted by 16 is 0x10102, of which 16 bits
  // leave the Ident 0x0102.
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
    // Copied so that the handler runs without the lock and may itself call SetDebugHandler.
    handler = FDebugHandler;
  }
  if (!handler || !FPortDriver) return;
  // The command byte is added to the base: command 0x05 is traced as 0x105 going out and 0x205
  // coming in.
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
