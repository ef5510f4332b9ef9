// The device link: one drive on one port (a serial driver's slot or a UDP driver's
// peer). It gives one request executor at a time the right to use the link, sends the
// executor's frames, routes every frame the drive sends back to the executor waiting
// for that command byte or else to the link's default receiver, and writes a trace
// line for every frame in and out.
//
// Threads: the executors that own the link in turn run on the talk server's lanes; the
// semaphore's and the queues' own locks cover the hand-over between tasks. The port
// delivers frames on the lane that sent the request they answer (a late answer may come
// while an executor of another lane owns the link), so the routing (the current command
// byte and its queue, the owed answers) is kept under the link's own lock.
#pragma once

#include <atomic>
#include <bitset>
#include <deque>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "comm/ports/PortDriver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

class TMxQueue;

class TDeviceDriver {
 public:
  // A link for slot PortIndex of a serial driver, or the peer with the IPv4 address
  // PortIndex and UDPPort on the IPv4 driver. MainQueue is the logged-on queue through
  // which frames for the default receiver are sent. The most derived class registers the
  // link on the port (Register) once it is whole, because the port may deliver a frame
  // at once, on its own thread, and frames go through the virtual hooks.
  TDeviceDriver(std::int32_t PortIndex, TMxQueue* MainQueue, std::int32_t UDPPort);
  // The IPv6 form: the peer with that address text.
  TDeviceDriver(const AnsiString& PortIndex, TMxQueue* MainQueue, std::int32_t UDPPort);
  // Releases what Destroy, Destroy_v6 or Unregister has not, by the form the link was
  // created with.
  virtual ~TDeviceDriver();
  TDeviceDriver(const TDeviceDriver&) = delete;
  TDeviceDriver& operator=(const TDeviceDriver&) = delete;

  virtual const char* ClassName() const { return "TDeviceDriver"; }

  // Releases the registration and closes the port (which takes effect only when no
  // other link uses it); the link is deleted afterwards. The form must be the one the
  // link was created with: the IPv6 form on another port raises the port's error, and
  // the link stays registered.
  void Destroy();
  void Destroy_v6();

  void SetDebugHandler(TDebugHandler DebugHandler);
  void SetDefaultQueue(std::uint16_t Ident, std::uint8_t Domain, std::uint8_t Info);

  // Sender owns the link when its next step runs with the wait granted.
  void ObtainDevice(TMxTask* Sender, std::int64_t Timeout);
  // 0x91 when Sender does not own the link; else it passes to the oldest waiting task.
  std::uint8_t ReleaseDevice(TMxTask* Sender);
  // Whether a task owns the link (tasks wait for it only while one does).
  bool Owned() const { return !Semaphore.IsOwner(nullptr); }
  // Answers beginning with ServiceId go to Queue until released. Raises
  // "%s.AssignCurrentService: current service is already assigned".
  void AssignCurrentService(TMxQueue* Queue, std::uint8_t ServiceId);
  // Raises "%s.ReleaseCurrentService: wrong current service queue".
  void ReleaseCurrentService(TMxQueue* Queue);

  // Called before the current command byte is released when answers to its sends may
  // still come (a send went unanswered, the request went more than once, or an answer
  // came twice): a request of the command may not go out before the link is
  // resynchronised. Frames of a command that come while no request of it is in flight
  // are dropped, however late they come. A drive answers in order, so a frame routed to a
  // later request proves that the drive has sent every answer to the sends before that
  // request. Logins are kept apart, send by send (see Route).
  void OweAnswers();
  // Whether answers of Command (never a login) may still come: a request of it must not go
  // out before the link is resynchronised, or it would take such an answer for its own.
  bool Owes(std::uint8_t Command) const;
  // Before a request takes its command byte: the frames that have reached the port are
  // routed first. A copy of an answer, sent right behind it, is then dropped as an answer
  // to an ended request instead of being taken for the next request's answer; a copy
  // that reaches the port only after the next request went out cannot be told from its
  // answer.
  void Settle();

  // 0 (also while the program ends: nothing is sent), 0x90 without a port, 0x91 when
  // Sender does not own the link, else the port's status. CardName is the local card
  // of an IPv6 link. A failed serial write (0x8F) puts the port into the lost list.
  // On a port whose answers come within microseconds, a send with a command byte
  // assigned keeps Sender's scheduler looking for the answer before it sleeps
  // (TMxScheduler::AwaitSoon) until a frame of that command comes or it is released.
  std::uint8_t Output(TMxTask* Sender, const std::string& Msg, const AnsiString& CardName);
  // The port's input handler: routes and traces one frame.
  void Input(std::int32_t PortIndex, const std::string& Inp);
  void Error(std::int32_t PortIndex, std::uint8_t Err);

  // The number of sends per network card that a request on this link gets.
  int NumberOfTries() const;
  TPortDriver* PortDriver() const { return FPortDriver; }
  std::int32_t CurrentServiceIdent() const;
  // The position of the local card through which the link last received an answer.
  std::int32_t LastSuccessETHCard() const { return FLastSuccessETHCard; }
  void SetLastSuccessETHCard(std::int32_t Value) { FLastSuccessETHCard = Value; }

  TErrEvent OnError;

 protected:
  // Hooks on every frame; a hook that sets Handled stops the frame there.
  virtual std::uint8_t ModifyOutput(std::string& Msg, bool& Handled) { return 0; }
  virtual void ModifyInput(std::string& Msg, bool& Handled) {}
  // When the port refuses, the link exists without a port and every Output gives 0x90.
  void Register(TPortDriver* PortDriver);
  // Releases the registration (and closes the port, as Destroy does); the most derived
  // class calls it first in its destructor, for the reason Register has.
  void Unregister() { Release(FIpv6Form); }
  // The link's handlers, as the port's slot holds them.
  TInpEvent InputHandler();
  TErrEvent ErrorHandler();

  TPortDriver* FPortDriver = nullptr;

 private:
  void Route(const std::string& Inp);
  // With FRouteLock held, for a command with no request in flight: whether the frame
  // answers a request that has ended (a late answer, or a second one).
  bool DropEnded(std::uint8_t Command, const std::string& Inp);
  // Numbers the send and notes the logins among them.
  void NoteSend(const std::string& Frame);
  // With FRouteLock held, for a login answer: the number of the oldest login send still
  // unanswered, which it is taken to answer; 0 for none (or a busy answer).
  std::uint64_t LoginAnswered(const std::string& Inp);
  // With FRouteLock held: the drive has answered the send numbered Send, so no answer to
  // an earlier send is still on its way.
  void Resynchronise(std::uint64_t Send);
  // With FRouteLock held: the answer wait of the last send begins or ends.
  void AwaitAnswerOn(TMxScheduler* Scheduler);
  void Trace(std::uint16_t Base, const char* Direction, const std::string& Msg);
  void Release(bool Ipv6Form);

  // The default receiver's ident (bits 16-31), domain (8-15) and info (0-7), bit 32 once
  // assigned. A test may set it from its own thread while the port already delivers.
  std::atomic<std::uint64_t> FDefaultQueue{0};
  std::int32_t FPortIndex = 0;
  AnsiString FPortIndexStr;
  std::int32_t FUDPPort = 0;
  const bool FIpv6Form;
  TMxQueue* const FMainQueue;
  std::mutex FDebugLock;  // FDebugHandler: set by the debug manager on any thread
  TDebugHandler FDebugHandler;
  TMxSemaphore Semaphore;
  std::int32_t FLastSuccessETHCard = 0;  // by the executor that owns the link
  mutable std::mutex FRouteLock;         // the routing: the fields below
  std::int32_t FCurrentServiceIdent = -1;
  TMxQueue* CurrentServiceQueue = nullptr;
  std::bitset<256> FRequested;  // every command byte ever assigned
  // The sends, numbered from 1: so far, the last, the current command byte's first.
  std::uint64_t FSent = 0, FLastSend = 0, FFirstSend = 0;
  // By command byte but the login's: the last send whose answers may still come.
  std::map<std::uint8_t, std::uint64_t> FOwed;
  std::deque<std::uint64_t> FLogins;  // the login sends unanswered, oldest first
  TMxScheduler* FAwaitingOn = nullptr;  // the scheduler told of the answer wait
};

}  // namespace vt
