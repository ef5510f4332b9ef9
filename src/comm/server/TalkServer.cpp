// The talk server; see TalkServer.h.
#include "comm/server/TalkServer.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "comm/ports/SerialDriver.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/ServerActor.h"
#include "comm/server/TalkMessages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

// Opens and closes drive links on named port drivers and spreads the requests for them over
// several scheduler threads. A link comes through Open, which picks the serial or UDP path;
// OpenPort makes sure the port is open, and AddLink lists the link and gives a UDP link its lane.
// Requests arrive in Queue, whose callback passes them to the lane of the addressed link, where
// executors take them and report themselves busy or idle. Opening and closing also come as
// messages, which the command task turns into Open and Close. The port list, the link lists and
// the executors have a lock each, and objects taken out of the lists are destroyed after the lock
// is released.
struct TTalkServer::TLinkRequest {
  AnsiString Name;
  bool Ipv6 = false;
  std::uint32_t IPv4 = 0;
  AnsiString IPv6;
  std::int32_t Port = 0;
  std::uint16_t Ident = 0;
  std::uint8_t Domain = 0;
  std::uint8_t Info = 0;
};

// What the debug manager calls to hand a link its trace writer. The manager keeps it
// for the rest of the run, so it must outlive the link and forget it when it goes.
class TTalkServer::TTraceTarget {
 public:
  explicit TTraceTarget(TTalkDevice* ALink) : FLink(ALink) {}
  // Holds the lock for the whole call into the link. Forget takes the same lock, so the link
  // cannot go away while its handler is being set.
  void Set(const TDebugHandler& Handler) {
    std::lock_guard lock(FLock);
    if (FLink) FLink->SetDebugHandler(Handler);
  }
  // Waits for a Set that is under way; later calls find null and do nothing.
  void Forget() {
    std::lock_guard lock(FLock);
    FLink = nullptr;
  }

 private:
  std::mutex FLock;
  TTalkDevice* FLink;
};

struct TTalkServer::TOpenLink {
  // Trace is built from the member Link, not from ALink, which is empty after the move. This needs
  // Link to be declared before Trace.
  explicit TOpenLink(std::unique_ptr<TTalkDevice> ALink)
      : Link(std::move(ALink)), Trace(std::make_shared<TTraceTarget>(Link.get())) {}
  // The body of the destructor runs before the members go, so the target is cut off while the link
  // still exists. The debug manager may hold its own reference to the target for longer.
  ~TOpenLink() { Trace->Forget(); }
  std::unique_ptr<TTalkDevice> Link;
  std::shared_ptr<TTraceTarget> Trace;
};

namespace {

// Text must contain exactly one %s, which takes the name.
[[noreturn]] void Fail(const char* Text, const AnsiString& Name) { throw Exception(Format(Text, AnsiToUtf8(Name))); }

// Atomic because the pointer is read through TalkServer() without a lock.
std::atomic<TTalkServer*> GTalkServer{nullptr};

int LaneCount() {
  // The division rounds down, and hardware_concurrency may return 0 when the core count is
  // unknown: both a small machine and an unknown one get 2 lanes. The upper bound is MaxTalkLanes,
  // which must not be below 2.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / CoresPerTalkLane, 2, MaxTalkLanes);
}

}  // namespace

TTalkServer* TalkServer() { return GTalkServer; }

TTalkServer::TTalkServer() {
  // Every link's frames are traced.
  if (TDebugManager* debug = DebugManager()) debug->Enable(1);
  // At least two lanes exist from here on, which TalkScheduler() relies on when it takes the front
  // one.
  for (int i = 0, n = LaneCount(); i < n; ++i)
    Lanes.push_back(std::make_unique<TLane>("TalkScheduler" + (i == 0 ? AnsiString() : std::to_string(i))));
  Queue = std::make_unique<TMxQueue>();
  // The order of the two LogOn calls decides the idents: the request queue has to come first. The
  // check below refuses to go on when another queue got in between or before.
  Queue->LogOn(0, [this](TMxMessage* Request) { HandOnRequest(Request); });
  CommandQueue = std::make_unique<TMxQueue>();
  CommandQueue->LogOn(0);
  if (Queue->GetQueueIdent() != TalkServerIdent || CommandQueue->GetQueueIdent() != TalkServerCommandIdent)
    throw Exception("TTalkServer.Create: message queues were logged on before the talk server");
  // The executors start with the default answer time-outs; the shell sets its own after.
  ResetTimeouts();
  {
    std::lock_guard lock(FExecutorLock);
    // Under the task lock the lanes are woken once, as it ends, not once per executor.
    const std::lock_guard wakesAfter(MxTaskLock());
    // Executors are dealt out in turn: with two lanes, executors 0, 1 and 2 go to lanes 0, 1 and
    // 0. AddExecutor counts each of them as idle in its lane.
    for (int i = 0; i < ServerActorCount; ++i) AddExecutor(i % static_cast<int>(Lanes.size()));
  }
  CommandTask = std::make_unique<TMxTask>(TalkScheduler(), "TalkServer.Create");
  // Set before Start, so that the first step already finds its function.
  CommandTask->OnExecute = [this](TMxTask* Sender) { CommandExecute(Sender); };
  CommandTask->Start();
  TTalkServer* none = nullptr;
  // Published as the last step, when queues and executors are in place. If another server is
  // already registered, the exchange fails and that one stays.
  GTalkServer.compare_exchange_strong(none, this);
}

// Links first (they leave their ports), then the tasks, the ports and their tasks, the
// queues, the lanes. Nothing is destroyed under the
// lists' locks: a port's own lock is taken inside, and a port may ask for its name.
TTalkServer::~TTalkServer() {
  TTalkServer* self = this;
  // Clears the global pointer if it is this server; a second server that was not registered leaves
  // the first one's pointer alone.
  GTalkServer.compare_exchange_strong(self, nullptr);
  // Ends the threads of all lanes before the first object goes, since their steps use links, ports
  // and queues without expecting them to vanish.
  for (const auto& lane : Lanes) lane->Scheduler->TaskThread()->ShutdownThread();
  std::vector<std::unique_ptr<TOpenLink>> links;
  {
    std::lock_guard lock(FLinkLock);
    links.swap(Links);
  }
  links.clear();
  // The executors hold pointers to the lanes' request queues, to Queue and to this server, so they
  // go before any of these.
  ServerActor.clear();
  CommandTask.reset();
  decltype(PortDriverList) ports;
  {
    std::lock_guard lock(FPortLock);
    ports.swap(PortDriverList);
  }
  ports.clear();
  CommandQueue.reset();
  // The callback of Queue writes into the lanes' request queues, which is why it is removed before
  // the lanes.
  Queue.reset();
  Lanes.clear();
}

// ---- Port drivers ----

int TTalkServer::AddPortDriver(const AnsiString& AName, std::unique_ptr<TPortDriver> APortDriver) {
  // The search and the insertion share one lock, so two callers cannot both find the same name
  // free.
  std::lock_guard lock(FPortLock);
  const bool taken = std::any_of(PortDriverList.begin(), PortDriverList.end(),
                                 [&](const auto& p) { return p.first == AName; });
  if (taken) return 0;
  PortDriverList.emplace_back(AName, std::move(APortDriver));
  return 1;
}

int TTalkServer::AddSerialPortDriver(const AnsiString& AName, std::uint32_t BaudRate) {
  const auto name = [this](std::int32_t Index) { return GetPortName(Index); };
  // The new driver's position is one past the present count: with two drivers in the list it gets
  // 3. The name callback captures this server, which owns the driver and so outlives it.
  return AddPortDriver(AName, std::make_unique<TRsDriver>(GetPortCount() + 1, BaudRate, name));
}

int TTalkServer::SetPortBaudRate(const AnsiString& AName, std::uint32_t BaudRate) {
  // The cast of a null pointer is null, so an unknown name and a driver that is not serial both
  // end in the 0 below.
  auto* serial = dynamic_cast<TRsDriver*>(GetPortDriver(AName));
  if (!serial) return 0;
  serial->SetBaudRate(BaudRate);
  return 1;
}

// The pointer stays good after the lock is released: drivers leave the list in the destructor
// alone, and a growing vector moves the owning pointers, not the drivers.
TPortDriver* TTalkServer::GetPortDriver(const AnsiString& AName) const {
  std::lock_guard lock(FPortLock);
  const auto it = std::find_if(PortDriverList.begin(), PortDriverList.end(),
                               [&](const auto& p) { return p.first == AName; });
  return it == PortDriverList.end() ? nullptr : it->second.get();
}

int TTalkServer::GetPortCount() const {
  std::lock_guard lock(FPortLock);
  return static_cast<int>(PortDriverList.size());
}

AnsiString TTalkServer::GetPortName(int AIndex) const {
  std::lock_guard lock(FPortLock);
  // The bounds check and the copy of the name happen under the same lock, so the list cannot
  // change between them.
  return AIndex >= 0 && AIndex < static_cast<int>(PortDriverList.size()) ? PortDriverList[AIndex].first : AnsiString();
}

AnsiString TTalkServer::GetPortType(const AnsiString& APortName) const {
  const TPortDriver* port = GetPortDriver(APortName);
  return port ? port->PortType() : AnsiString();
}

TTalkDevice* TTalkServer::GetTalkDevice(const AnsiString& APortName) const {
  std::lock_guard lock(FLinkLock);
  return TalkDeviceList.DeviceWithName(APortName);
}

std::uint32_t TTalkServer::ClosePortWithBaudrate(const AnsiString& APortName, std::uint32_t ABaudRate) {
  auto* serial = dynamic_cast<TRsDriver*>(GetPortDriver(APortName));
  if (!serial) return 0;
  // Read before SetBaudRate overwrites it; the caller can restore the old rate with it later.
  const std::uint32_t previous = serial->BaudRate();
  serial->Close();
  serial->SetBaudRate(ABaudRate);
  return previous;
}

void TTalkServer::ReopenPort(const AnsiString& APortName) {
  auto* serial = dynamic_cast<TRsDriver*>(GetPortDriver(APortName));
  if (!serial) return;
  // Raises when the port stays closed, so the link is told about the new rate on an open port
  // only. Without a link of that name the port is merely opened.
  OpenPort(serial, APortName);
  if (TTalkDevice* link = GetTalkDevice(APortName)) link->RedefineBaudrate();
}

// ---- Opening and closing links ----

std::int32_t TTalkServer::OpenDevice(const AnsiString& AName, std::uint64_t ADeviceMACID, std::uint32_t ADeviceIP,
                                     std::int32_t ADevicePort, std::uint16_t AIdent, std::uint8_t ADomain,
                                     std::uint8_t AInfo) {
  // The values are assigned by position, so their order must follow the fields of TLinkRequest.
  // The false selects the IPv4 form, and the IPv6 text stays empty.
  return Open({AName, false, ADeviceIP, {}, ADevicePort, AIdent, ADomain, AInfo});
}

std::int32_t TTalkServer::OpenDevice_v6(const AnsiString& AName, std::uint64_t ADeviceMACID,
                                        const AnsiString& ADeviceIP, std::int32_t ADevicePort, std::uint16_t AIdent,
                                        std::uint8_t ADomain, std::uint8_t AInfo) {
  return Open({AName, true, 0, ADeviceIP, ADevicePort, AIdent, ADomain, AInfo});
}

std::int32_t TTalkServer::Open(const TLinkRequest& Request) {
  // The name has to match the form of the request. Any other combination, such as "ETH" in the
  // IPv6 form, is treated as a port name by OpenSerial.
  return Request.Name == (Request.Ipv6 ? "ETH_v6" : "ETH") ? OpenUdp(Request) : OpenSerial(Request);
}

std::int32_t TTalkServer::OpenSerial(const TLinkRequest& Request) {
  // This path allows one link per port name, unlike UDP, where many links share a port and the
  // address decides.
  if (GetTalkDevice(Request.Name)) Fail("TalkServer: port %s is occupied", Request.Name);
  TPortDriver* port = GetPortDriver(Request.Name);
  if (!port) Fail("TalkServer: port %s is unknown", Request.Name);
  auto* serial = dynamic_cast<TRsDriver*>(port);
  // A rate left in GlobalBaudrate is used once: the exchange sets it back to 0, and the next
  // opening keeps the driver's own rate. A port that is already open is not touched and leaves the
  // rate waiting.
  if (serial && !serial->PortIsOpen())
    if (const std::uint32_t rate = GlobalBaudrate.exchange(0)) serial->SetBaudRate(rate);
  OpenPort(port, Request.Name);
  port->SetPortName(Request.Name);
  auto link = std::make_unique<TTalkDevice>(Request.Name, port, 0, Queue.get(), 0);
  // Serial links opened through the IPv6 form are not traced.
  return AddLink(std::move(link), Request, !Request.Ipv6);
}

std::int32_t TTalkServer::OpenUdp(const TLinkRequest& Request) {
  TPortDriver* port = GetPortDriver(Request.Name);
  if (!port) Fail("TalkServer: port %s is unknown", Request.Name);
  // The port is cut to 16 bits for the key, while the link itself gets the full value of the
  // request.
  const auto udpPort = static_cast<std::uint16_t>(Request.Port);
  // For IPv4 the key packs the address into bits 16 to 47 and the port into bits 0 to 15. The
  // address is widened to 64 bits before the shift, or its upper half would be lost.
  const AnsiString key = Request.Ipv6 ? ZidirirIPv6(Request.IPv6) + ":" + std::to_string(udpPort)
                                      : Int64ToIP_PortStr(std::uint64_t{Request.IPv4} << 16 | udpPort);
  const auto* udp = dynamic_cast<const TUdpPortDriver*>(port);
  // Tested before the port is opened, so a refused request leaves the port as it was.
  if (udp && udp->SlaveIndex(key) >= 0) Fail("TalkServer: port %s is occupied", Request.Ipv6 ? Request.IPv6 : key);
  OpenPort(port, Request.Name);
  auto link = Request.Ipv6
                  ? std::make_unique<TTalkDevice>(Request.Name, port, Request.IPv6, Queue.get(), Request.Port)
                  : std::make_unique<TTalkDevice>(Request.Name, port, static_cast<std::int32_t>(Request.IPv4),
                                                  Queue.get(), Request.Port);
  return AddLink(std::move(link), Request, true);
}

void TTalkServer::OpenPort(TPortDriver* Port, const AnsiString& AName) {
  // An open port is left alone: a second UDP link neither reopens it nor adds sockets. Open serves
  // the first lane, so the loop over further lanes starts at 1.
  if (!Port->PortIsOpen()) {
    Port->Open(TalkScheduler(), nullptr);
    if (auto* udp = dynamic_cast<TUdpPortDriver*>(Port))
      for (std::size_t i = 1; i < Lanes.size(); ++i) udp->ListenOn(Lanes[i]->Scheduler.get());
  }
  // Catches an Open that returned without raising but left the port closed.
  if (!Port->PortIsOpen()) Fail("Port %s could not be opened!", AName);
}

std::int32_t TTalkServer::AddLink(std::unique_ptr<TTalkDevice> Link, const TLinkRequest& Request, bool Trace) {
  // Taken before the ownership moves on into the entry; the list and the return value need it
  // afterwards.
  TTalkDevice* link = Link.get();
  link->SetDefaultQueue(Request.Ident, Request.Domain, Request.Info);
  // Serial frames are delivered on the first lane.
  if (dynamic_cast<const TUdpPortDriver*>(link->PortDriver())) {
    link->SetLane(FNextLane);
    // Links are spread in turn, whatever their load: with three lanes they get 0, 1, 2, 0. Closing
    // a link does not move the counter back.
    FNextLane = (FNextLane + 1) % static_cast<int>(Lanes.size());
  }
  auto entry = std::make_unique<TOpenLink>(std::move(Link));
  // The callback below holds this shared target instead of the link, so it can still be called
  // after the link has gone.
  const std::shared_ptr<TTraceTarget> target = entry->Trace;
  {
    // Both lists change under one lock, so a close or a release finds the link in both or in
    // neither.
    std::lock_guard lock(FLinkLock);
    TalkDeviceList.AddDevice(link);
    Links.push_back(std::move(entry));
  }
  if (TDebugManager* debug = DebugManager(); debug && Trace)
    debug->Assign(1, [target](const TDebugHandler& Handler) { target->Set(Handler); });
  return link->DeviceHandle();
}

void TTalkServer::CloseDevice(std::int32_t AHandle) { Close(AHandle, false); }

void TTalkServer::CloseDevice_v6(std::int32_t AHandle) { Close(AHandle, true); }

// The port is left at once, so that it can be opened again; the object stays while an
// executor has it.
void TTalkServer::Close(std::int32_t AHandle, bool Ipv6Form) {
  // An unknown handle gives null. Destroy runs before the list is touched, so when it raises, the
  // link remains listed.
  TTalkDevice* link = LinkWithHandle(AHandle);
  if (!link) return;
  if (Ipv6Form)
    link->Destroy_v6();
  else
    link->Destroy();
  // Declared before the lock, so it is destroyed after it: the link's destructor runs with
  // FLinkLock free.
  std::unique_ptr<TOpenLink> gone;
  std::lock_guard lock(FLinkLock);
  TalkDeviceList.DeleteDevice(link);
  // The link is off the list by now and new requests cannot find it. If an executor owns it, it
  // stays in Links, and ReleaseLink frees it later.
  if (!link->Owned()) gone = TakeLink(link);
}

// The link must be in Links, as the search result is used unchecked.
std::unique_ptr<TTalkServer::TOpenLink> TTalkServer::TakeLink(TTalkDevice* ALink) {
  const auto it = std::find_if(Links.begin(), Links.end(), [&](const auto& l) { return l->Link.get() == ALink; });
  std::unique_ptr<TOpenLink> link = std::move(*it);
  Links.erase(it);
  return link;
}

TTalkDevice* TTalkServer::LinkWithHandle(std::int32_t AHandle) const {
  std::lock_guard lock(FLinkLock);
  return TalkDeviceList.DeviceWithIndex(AHandle);
}

bool TTalkServer::IsClosed(const TTalkDevice* ALink) const { return ALink->Delisted(); }

void TTalkServer::ReleaseLink(TTalkDevice* ALink, TMxTask* Sender) {
  // Comes first, because the test below asks whether anyone still owns the link after this
  // release.
  ALink->ReleaseDevice(Sender);
  std::unique_ptr<TOpenLink> gone;  // goes after the lock
  std::lock_guard lock(FLinkLock);
  // A closed link is recognised by its handle leading to no link or to another one. If a further
  // executor owns it by now, it is left for that one's release.
  if (TalkDeviceList.DeviceWithIndex(ALink->DeviceHandle()) != ALink && !ALink->Owned()) gone = TakeLink(ALink);
}

// ---- The executors ----

void TTalkServer::AddExecutor(int ALane) {
  TLane& lane = *Lanes[ALane];
  ServerActor.push_back(
      std::make_unique<TServerActor>(&lane.Requests, Queue.get(), this, lane.Scheduler.get(), ALane));
  // A new executor counts as waiting from the start, which also balances the decrement in
  // ExecutorBusy.
  ++lane.IdleExecutors;
}

void TTalkServer::ExecutorBusy(int ALane) {
  std::lock_guard lock(FExecutorLock);
  // When the last waiting executor of a lane gets busy, the count falls from 1 to 0 and
  // AddExecutor brings it back to 1. The limit applies to the executors of all lanes together;
  // once it is reached, requests wait in the lane's queue. Added executors stay until the server
  // ends.
  if (--Lanes[ALane]->IdleExecutors == 0 && static_cast<int>(ServerActor.size()) < MaxServerActorCount)
    AddExecutor(ALane);
}

void TTalkServer::ExecutorIdle(int ALane) {
  std::lock_guard lock(FExecutorLock);
  ++Lanes[ALane]->IdleExecutors;
}

void TTalkServer::HandOnRequest(TMxMessage* Request) { Lanes[LaneOfRequest(Request)]->Requests.PutMessage(Request); }

// A request that names no open link goes to the first lane, whose executor answers it.
int TTalkServer::LaneOfRequest(TMxMessage* Request) const {
  TMessageReader reader;
  reader.SetItem(Request);
  // The command has to be read first, as the handle is the parameter that follows it.
  if (reader.GetCommand().empty()) return 0;
  const std::int32_t handle = MsgGetInt(reader);
  // Taken after the parsing, so the lock is held just for the lookup.
  std::lock_guard lock(FLinkLock);
  const TTalkDevice* link = TalkDeviceList.DeviceWithIndex(handle);
  return link ? link->Lane() : 0;
}

// ---- The command task ----

// One command per step.
void TTalkServer::CommandExecute(TMxTask* Sender) {
  if (TMxMessage* request = CommandQueue->GetMessage()) {
    CmdMsgReader.SetItem(request);
    CmdMsgWriter.CreateMessage();
    // The reply is addressed before the command runs, so a failing command has a message to answer
    // with.
    CmdMsgWriter.GetItem()->SetReceiverFromSender(request);
    Command(request);
    CmdMsgReader.DestroyMessage();
    try {
      CommandQueue->SendMessage(CmdMsgWriter.GetItem());
    } catch (...) {
      // A failed reply is logged and dropped; the command task goes on with the next command.
      LogInfo(CurrentExceptionText() + " - TalkServer.Create");  // the sender went away
    }
  }
  Sender->WaitFor(CommandQueue.get(), MxNoTimeout);
}

// Integers are hexadecimal; the handle in the reply is decimal.
void TTalkServer::Command(TMxMessage* Request) {
  const AnsiString command = CmdMsgReader.GetCommand();
  // The reply repeats the command's name; an empty command is answered under the name "ERROR".
  CmdMsgWriter.PutCommand(command.empty() ? AnsiString("ERROR") : command);
  try {
    if (command == "OpenDevice") {
      TLinkRequest r;
      r.Name = CmdMsgReader.GetParameter();
      // Read and dropped, so that the next read gets the IP version.
      CmdMsgReader.GetParameter();  // the MAC id
      r.Ipv6 = MsgGetInt(CmdMsgReader) == 6;
      if (r.Ipv6)
        r.IPv6 = CmdMsgReader.GetParameter();
      else
        r.IPv4 = static_cast<std::uint32_t>(MsgGetInt(CmdMsgReader));
      r.Port = MsgGetInt(CmdMsgReader);
      r.Info = static_cast<std::uint8_t>(MsgGetInt(CmdMsgReader));
      // The sender's own queue becomes the link's default queue.
      r.Ident = Request->Sender.Ident;
      r.Domain = Request->Sender.Domain;
      const std::int32_t handle = Open(r);
      CmdMsgWriter.PutParameter("OK");
      // A handle of 26 is sent as "26", while CloseDevice and the requests read it in hexadecimal
      // and expect "1A".
      CmdMsgWriter.PutParameter(std::to_string(handle));
    } else if (command == "CloseDevice") {
      const std::int32_t handle = MsgGetInt(CmdMsgReader);
      // The second parameter is the IP version and selects the form in which the link is closed.
      Close(handle, MsgGetInt(CmdMsgReader) == 6);
      CmdMsgWriter.PutParameter("OK");
    } else {
      throw Exception("unknown command");
    }
  } catch (...) {
    const AnsiString text = CurrentExceptionText();
    // Open and Close run before "OK" is written, so a failure in them leaves "ERROR" and the text
    // as the reply's only parameters.
    CmdMsgWriter.PutParameter("ERROR");
    CmdMsgWriter.PutParameter(text.empty() ? AnsiString("unknown error") : text);
  }
}

}  // namespace vt
