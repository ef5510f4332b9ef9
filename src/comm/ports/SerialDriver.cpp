// The serial port driver; see SerialDriver.h.
#include "comm/ports/SerialDriver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "comm/CommLimits.h"
#include "comm/ports/CommPort.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/messages/Messages.h"
#include "runtime/tasks/TickTimer.h"

namespace vt {

TRsDriver::TRsDriver(std::int32_t PortNr, std::uint32_t BaudRate, TPortNameAt PortNameAt)
    : TPortDriver(RsPortCount),
      FPortNr(PortNr),
      FDefaultBaudRate(BaudRate),
      FBaudRate(BaudRate),
      FPortNameAt(std::move(PortNameAt)) {
  FPortType = "RS";
  FAssembler.OnFrame = [this](const std::string& Payload) {
    TMxMessage* msg = TMxMessage::Create();
    msg->SetText(Payload);
    RxQueue->PutMessage(msg);
  };
  FAssembler.OnChecksumError = [this](std::uint8_t Received, std::uint8_t Computed) {
    LogInfo(Format("%s: Checksum error! %d(%d)", FLogName, Received, Computed));
  };
}

TRsDriver::~TRsDriver() { Close(); }

void TRsDriver::Open(TMxScheduler* AScheduler, TThreadManager* AThreadManager) {
  std::lock_guard lock(FPortLock);
  if (PortIsOpen()) return;
  TPortDriver::Open(AScheduler, AThreadManager);
  auto port = std::make_unique<TCommPort>();
  port->FPortName = FPortNameAt(FPortNr - 1);
  port->FBaud = FBaudRate;
  port->FOnReceive = [this, p = port.get()](const std::string& Data, std::uint8_t& NextSize, bool& Stop) {
    Receive(Data, NextSize, Stop, p->BytesSeenAt(), p->BytesCameAfter());
  };
  EnsureRxTask(AScheduler);
  FLogName = port->FPortName;
  FAssembler.Reset();
  try {
    // On the delivering task's thread when it has one of its own: a frame then reaches
    // the link without a hop between threads.
    if (AScheduler && AScheduler->Threaded())
      port->OpenPort(AScheduler);
    else
      port->OpenPort(AThreadManager);
  } catch (const std::exception& e) {
    TPortDriver::Close();
    throw Exception(e.what());
  }
  CommPort = std::move(port);
  std::this_thread::sleep_for(std::chrono::milliseconds(RsOpenPause));
}

void TRsDriver::EnsureRxTask(TMxScheduler* AScheduler) {
  if (RxTask && RxTask->Scheduler() == AScheduler) return;
  std::lock_guard lock(FDeliverLock);
  RxTask.reset();
  RxQueue = std::make_unique<TMxQueue>();
  RxTask = std::make_unique<TMxTask>(AScheduler, "RSDriver.Open");
  RxTask->OnExecute = [this](TMxTask* Sender) { Work(Sender); };
  RxTask->Start();
}

void TRsDriver::Close() {
  std::lock_guard lock(FPortLock);
  if (!PortIsOpen()) return;
  CommPort.reset();  // closes the port: no more payloads after this
  while (TMxMessage* m = RxQueue->GetMessage()) TMxMessage::Free(m);
  FBaudRate = FDefaultBaudRate;
  TPortDriver::Close();
}

std::uint8_t TRsDriver::Send(std::int32_t PortIndex, const std::string& Msg, std::int32_t UDPPort) {
  if (Msg.size() > MaxPayloadSize) return StatusPortRefused;
  std::lock_guard lock(FPortLock);
  try {
    if (!CommPort) return StatusRsSendFailed;
    CommPort->Send(RsFrame(Msg));
  } catch (const std::exception&) {
    return StatusRsSendFailed;
  }
  return 0;
}

void TRsDriver::Receive(const std::string& Data, std::uint8_t& NextSize, bool& Stop,
                        std::chrono::steady_clock::time_point SeenAt, std::int64_t CameAfter) {
  FAssembler.Receive(Data, MyGetTickCount(), CameAfter);
  NextSize = FAssembler.NextSize();
  FMidFrame = FAssembler.State() != stWaitForHeader1;
  FLastByte = SeenAt;
}

void TRsDriver::Settle() {
  {
    std::lock_guard lock(FPortLock);
    if (!CommPort) return;
    // A frame begun is given up by the assembler after the frame gap.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RsFrameGap);
    const auto quiet = std::chrono::microseconds(RsQuietBytes * 10'000'000LL / std::max<std::uint32_t>(FBaudRate, 1));
    for (;;) {
      CommPort->ReceiveWaiting();
      const auto now = std::chrono::steady_clock::now();
      const auto quietAt = FLastByte.load() + quiet;
      if (now >= until || (!FMidFrame && now >= quietAt)) break;
      // A frame begun is looked at again soon. Between frames the thread sleeps until
      // shortly before the line will have been quiet long enough and looks without
      // sleeping from then on: every request waits out this time, and a sleeping thread
      // wakes up to a few hundred microseconds late.
      if (FMidFrame)
        std::this_thread::sleep_for(RsSettlePause);
      else if (const auto wake = std::min(quietAt, until) - RsQuietLook; now < wake)
        std::this_thread::sleep_until(wake);
    }
  }
  while (DeliverOne()) continue;
}

bool TRsDriver::DeliverOne() {
  std::lock_guard lock(FDeliverLock);
  TMxMessage* msg = RxQueue->GetMessage();
  if (!msg) return false;
  const std::string payload = msg->GetText();
  TMxMessage::Free(msg);
  Input(0, payload);
  return true;
}

void TRsDriver::Work(TMxTask* Sender) {
  DeliverOne();
  Sender->WaitFor(RxQueue.get(), MxNoTimeout);
}

}  // namespace vt
