// The serial port object of the drive link: opens a port with its line settings and
// receives on a thread that waits on the port's descriptor while reception is armed and
// calls the receive handler with as many bytes as the handler asked for: a thread
// manager's, through a client of it, or a threaded scheduler's, between its tasks' steps
// (the bytes then reach the tasks they are for without another thread's hop). Writes
// are not waited for beyond the moment the port has taken every byte.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/SerialPort.h"
#include "platform/TextConversion.h"

namespace vt {

class TMxScheduler;
class TThreadManager;
class TThreadClient;

// The bytes of one read. NextSize (preset to 1) says how many bytes the next read may
// take; Stop set pauses reception until Start.
using TRsRxEvent = std::function<void(const std::string& Data, std::uint8_t& NextSize, bool& Stop)>;

class TCommPort {
 public:
  TCommPort();
  virtual ~TCommPort();
  TCommPort(const TCommPort&) = delete;
  TCommPort& operator=(const TCommPort&) = delete;

  virtual const char* ClassName() const { return "TCommPort"; }

  // Raises "%s.OpenPort: port %s is already open", "Port %s could not be opened!",
  // "TRsPort.OpenPort: port type error", "TRsPort.OpenPort: problem setting timeouts"
  // or "TRsPort.OpenPort: problem with port settings. Error Code: " with the error
  // number; every failure leaves the port closed.
  void OpenPort(TThreadManager* ThreadManager);
  // The same, receiving on the thread of Scheduler (a threaded one).
  void OpenPort(TMxScheduler* Scheduler);
  // After it returns the receive handler is not called again.
  void ClosePort();
  bool IsOpen() const;
  // Raises "TRsPort.Send: an error occured!" when the port does not take the bytes.
  void Send(const std::string& Data);
  void SendBuffer(const void* BufPtr, int ByteCount);
  // Reads what waits in the port's queue now, on the calling thread, as the receive
  // thread would (which reports a read error itself); not while paused.
  void ReceiveWaiting();
  // When the bytes of the handler's latest call were last seen waiting: they had come
  // by then (on the thread manager's thread or ReceiveWaiting's, during the call).
  std::chrono::steady_clock::time_point BytesSeenAt() const { return FBytesSeenAt; }
  // The tick (MyGetTickCount) after which those bytes came: a scheduler's thread reads them
  // only between steps, so they may have come a while before the call.
  std::int64_t BytesCameAfter() const { return FBytesCameAfter; }
  // Resumes reception paused by the handler; a Start while the handler runs (from it, or
  // from another thread that the handler woke) outweighs the handler's pause.
  void Start();

  AnsiString FPortName = "COM1";
  std::uint32_t FBaud;
  std::uint8_t FDataBits = 8;
  std::uint8_t FParity = 0;
  std::uint8_t FStopBits = 0;
  TRsRxEvent FOnReceive;

 protected:
  // Calls FOnReceive with RxBuffer; on the thread manager's thread.
  virtual void Receive();

  std::string RxBuffer;
  std::uint8_t FNextSize = 1;
  // Under the receiver lock: when the bytes waiting were counted, and how many of them
  // are not read yet.
  std::chrono::steady_clock::time_point FBytesSeenAt{};
  int FCounted = 0;
  std::int64_t FBytesCameAfter = 0;
  // Ticks: of the last read that found no byte waiting, and in a wake of the scheduler's
  // thread, since when the descriptor was readable (0 outside one).
  std::int64_t FEmptyAt = 0;
  std::int64_t FReadySince = 0;

 private:
  // What the thread client's handler reaches; it outlives the port object as long as
  // the manager may still call the handler.
  struct TReceiver;

  // Opens the line; the receiver's wait is the caller's.
  void OpenLine();
  void NewReceiver();
  // Reception waits on the descriptor again.
  void Arm();
  void DoReceive();
  // Reads while bytes wait and reception is not paused: the last count of bytes waiting
  // (0 once none wait), or -errno; ReadAny is set once a byte was read. Under the
  // receiver lock.
  int ReadWaiting(bool& ReadAny);
  void ReadError(int Error);
  void Write(std::string_view Data, const char* What);

  TSerialPort FPort;
  std::mutex FLock;  // Start, and the pause that a handler asks for
  std::atomic<bool> FStopped{false};
  std::uint64_t FStarts = 0;  // under FLock
  std::shared_ptr<TReceiver> FReceiver;
  TThreadClient* ThreadClient = nullptr;
  TMxScheduler* FScheduler = nullptr;  // when it receives on a scheduler's thread
};

}  // namespace vt
