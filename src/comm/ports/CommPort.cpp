// The serial port object; see CommPort.h.
#include "comm/ports/CommPort.h"

#include <algorithm>
#include <cerrno>

#include "comm/CommLimits.h"
#include "comm/MainThreadCalls.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/Tasks.h"
#include "runtime/tasks/Threads.h"
#include "runtime/tasks/TickTimer.h"

namespace vt {

struct TCommPort::TReceiver {
  std::mutex Lock;  // spans each run of DoReceive
  TCommPort* Port = nullptr;  // none once the port is closed
};

TCommPort::TCommPort() : FBaud(CommPortDefaultBaud) {}

TCommPort::~TCommPort() { ClosePort(); }

bool TCommPort::IsOpen() const { return FPort.IsOpen(); }

void TCommPort::OpenLine() {
  const std::string name = AnsiToUtf8(FPortName);
  if (IsOpen()) throw Exception(Format("%s.OpenPort: port %s is already open", ClassName(), name));
  FNextSize = 1;
  if (FPort.Open(FPortName) != 0) throw Exception(Format("Port %s could not be opened!", name));
  const auto fail = [this](const std::string& Message) {
    FPort.Close();
    throw Exception(Message);
  };
  if (!FPort.IsCharacterDevice()) fail("TRsPort.OpenPort: port type error");
  if (FPort.SetRawMode() != 0) fail("TRsPort.OpenPort: problem setting timeouts");
  FPort.Purge();
  if (const int error = FPort.SetLine({FBaud, FDataBits, FParity, FStopBits}))
    fail("TRsPort.OpenPort: problem with port settings. Error Code: " + std::to_string(error));
}

void TCommPort::NewReceiver() {
  FStopped = false;
  FCounted = 0;
  FEmptyAt = MyGetTickCount();
  FReceiver = std::make_shared<TReceiver>();
  FReceiver->Port = this;
}

// The handlers hold the receiver, not the port: the manager frees the client, and with it
// the handler, only some time after the release.
void TCommPort::OpenPort(TThreadManager* ThreadManager) {
  OpenLine();
  TThreadClient* client;
  try {
    client = ThreadManager->NewThreadClient();
  } catch (...) {
    FPort.Close();
    throw;
  }
  NewReceiver();
  client->OnEvent = [receiver = FReceiver](TThreadClient*) {
    std::lock_guard lock(receiver->Lock);
    if (receiver->Port) receiver->Port->DoReceive();
  };
  client->SetWaitDescriptor(FPort.Descriptor());
  ThreadClient = client;
  client->Arm();
}

void TCommPort::OpenPort(TMxScheduler* Scheduler) {
  OpenLine();
  NewReceiver();
  // Before the watch: its handler may run on the scheduler's thread at once, and reads it.
  FScheduler = Scheduler;
  try {
    Scheduler->WatchDescriptor(
        FPort.Descriptor(),
        [receiver = FReceiver, Scheduler] {
          std::lock_guard lock(receiver->Lock);
          TCommPort* port = receiver->Port;
          if (!port) return;
          port->FReadySince = Scheduler->DescriptorReadySince();
          port->DoReceive();
          port->FReadySince = 0;
        },
        true);
  } catch (...) {
    FScheduler = nullptr;
    FReceiver.reset();
    FPort.Close();
    throw;
  }
}

void TCommPort::ClosePort() {
  if (!IsOpen()) return;
  // Without the receiver lock: both may wait for the receiving thread, which may be
  // running the handler.
  if (FScheduler) {
    FScheduler->UnwatchDescriptor(FPort.Descriptor());
  } else {
    ThreadClient->ClearWaitDescriptor();
    ThreadClient->Release();
  }
  {
    std::lock_guard lock(FReceiver->Lock);
    FReceiver->Port = nullptr;
    ThreadClient = nullptr;
    FScheduler = nullptr;
  }
  FReceiver.reset();
  FPort.Purge();
  FPort.Close();
}

void TCommPort::Arm() {
  if (FScheduler)
    FScheduler->RearmDescriptor(FPort.Descriptor());
  else
    ThreadClient->Arm();
}

void TCommPort::Start() {
  std::lock_guard lock(FLock);
  ++FStarts;
  if (!FStopped.exchange(false)) return;
  // The scheduler's thread reads what waits once the descriptor is armed again.
  if (FScheduler)
    Arm();
  else if (ThreadClient)
    ThreadClient->SetEvent();
}

void TCommPort::Receive() {
  FNextSize = 1;
  bool stop = FStopped;
  std::uint64_t starts;
  {
    std::lock_guard lock(FLock);
    starts = FStarts;
  }
  if (FOnReceive) FOnReceive(RxBuffer, FNextSize, stop);
  // Under the lock: a Start either counts here or finds the pause and lifts it.
  std::lock_guard lock(FLock);
  FStopped = stop && FStarts == starts;
}

// On the receiving thread (the scheduler's or the thread manager's), under the receiver lock.
void TCommPort::DoReceive() {
  // Woken by a Start whose reading the loop below had already done, and paused again since.
  if (FStopped) return;
  bool readAny = false;
  const int waiting = ReadWaiting(readAny);
  if (waiting < 0) return ReadError(-waiting);
  // Woken with nothing to read by a line that hung up (the other end of a
  // pseudo-terminal closed): waiting again would wake at once, for ever.
  if (!readAny && waiting == 0 && FPort.HungUp()) return ReadError(EIO);
  if (!FStopped) Arm();
}

int TCommPort::ReadWaiting(bool& ReadAny) {
  int waiting;
  do {
    // The port is asked again only once the bytes it counted are read: a frame's
    // pieces, read one after the other, then cost one count.
    waiting = FCounted > 0 ? FCounted : FPort.BytesWaiting();
    if (waiting <= 0) {
      FCounted = 0;
      FEmptyAt = MyGetTickCount();
      return waiting;
    }
    // After the count: the bytes counted had come by now. No more than were counted
    // before and not read yet: none has come since, and the time stays.
    if (waiting > FCounted) {
      FBytesSeenAt = std::chrono::steady_clock::now();
      FBytesCameAfter = FScheduler ? std::max(FEmptyAt, FReadySince) : MyGetTickCount();
    }
    FCounted = waiting;
    RxBuffer.resize(std::min<int>(waiting, FNextSize));
    const int n = FPort.Read(RxBuffer.data(), static_cast<int>(RxBuffer.size()));
    if (n < 0) return n;
    // Fewer than counted came (another reader of the line took them): the port is
    // asked again rather than waited on for bytes that are gone.
    FCounted = n < static_cast<int>(RxBuffer.size()) ? 0 : FCounted - n;
    ReadAny = ReadAny || n > 0;
    RxBuffer.resize(n);
    if (!RxBuffer.empty()) {
      Receive();
      if (FNextSize == 0) FNextSize = 1;
    }
  } while (!FStopped);
  return waiting;
}

void TCommPort::ReceiveWaiting() {
  if (!FReceiver || FStopped) return;
  std::lock_guard lock(FReceiver->Lock);
  bool readAny = false;
  if (FReceiver->Port) ReadWaiting(readAny);
}

// Reception stays off until the port is opened again. The box is shown on the GUI
// thread: a window opened on this thread would bring the program down.
void TCommPort::ReadError(int Error) {
  const std::string text = Format("Unable to read from comport. Error: %.4x", Error);
  PostToMainThread([text] { ShowMessage(Utf8ToWide(text)); });
}

void TCommPort::Send(const std::string& Data) { Write(Data, "Send"); }

void TCommPort::SendBuffer(const void* BufPtr, int ByteCount) {
  Write(std::string_view(static_cast<const char*>(BufPtr), ByteCount), "SendBuffer");
}

void TCommPort::Write(std::string_view Data, const char* What) {
  TDebugManager* debug = DebugManager();
  if (debug && debug->ExtendedDebugInfo())
    LogInfo(Format("TCommPort.%s: DataLength: %d - Time: %s", What, Data.size(), MillisecondsFromStart()));
  if (!IsOpen() || FPort.Write(Data, RsWriteTimeout) != 0)
    throw Exception(Format("TRsPort.%s: an error occured!", What));
}

}  // namespace vt
