// The UDP port drivers; see UdpDriver.h.
#include "comm/UdpDriver.h"

#include <algorithm>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "runtime/Conversions.h"
#include "runtime/Messages.h"

namespace vt {

namespace {

// Serves many peers through one UDP socket, telling them apart by an "address:port" text key. An
// incoming datagram is matched to its peer by key and queued there; the peer's own task then looks
// up its current position and passes the datagram to the port's input. Sends go straight to the
// socket, and the IPv6 driver first counts them per network card, which decides how many tries a
// request gets. A peer's slot number is its position in ETHSlaves, so the list and the base
// class's slots are changed together under FPeerLock.
AnsiString KeyV6(const AnsiString& Address, std::uint32_t Port) {
  return ZidirirIPv6(Address) + ":" + std::to_string(Port);
}

}  // namespace

// ---- The IPv6 card walk ----

void TCardWalk::CountSend(const AnsiString& CardName) {
  // A new card restarts the count and lowers the tries to one, unless the user's number is one
  // anyway. The lowering ends with the repeat that brings the counter above Ipv6SameCardSends, so
  // that many repeats on the same card still keep it.
  if (CardName != FCard) {
    FCard = CardName;
    FTriesChanges = MaxNumberOfTriesChanges();
    FTriesCounter = 0;
    FLowered = MaxNumberOfTries() != 1;
  } else if (FLowered && ++FTriesCounter > Ipv6SameCardSends) {
    FLowered = false;
  }
}

// A number the user set since the change applies at once.
int TCardWalk::NumberOfTries() const {
  // With a user number of 5 this gives 1 after a card change. If the user then stores 3, the
  // change counts differ and it gives 3.
  return FLowered && FTriesChanges == MaxNumberOfTriesChanges() ? 1 : MaxNumberOfTries();
}

// ---- Peers ----

TETHSlave::TETHSlave(TUdpPortDriver* APortDriver, AnsiString AKey, TMxScheduler* AScheduler)
    : FPortDriver(APortDriver),
      FDeviceIPStr(std::move(AKey)),
      RxQueue(std::make_unique<TMxQueue>()),
      RxTask(std::make_unique<TMxTask>(AScheduler, "ETHSlave.Create")) {
  // The handler is set before Start, since the task may run as soon as it is started.
  RxTask->OnExecute = [this](TMxTask* Sender) { Work(Sender); };
  RxTask->Start();
}

// The task ends before any member is destroyed, because its handler uses RxQueue.
TETHSlave::~TETHSlave() { RxTask.reset(); }

// Only queues the datagram, so the listener's thread does not wait for the link's input handler.
void TETHSlave::Deliver(const std::string& Datagram) {
  TMxMessage* msg = TMxMessage::Create();
  msg->SetText(Datagram);
  RxQueue->PutMessage(msg);
}

void TETHSlave::Work(TMxTask* Sender) {
  // Each run takes at most one datagram and then waits on the queue again.
  if (TMxMessage* msg = RxQueue->GetMessage()) {
    const std::string datagram = msg->GetText();
    TMxMessage::Free(msg);
    // The position is looked up for each datagram: a release moves the peers above.
    const int index = FPortDriver->SlaveIndex(FDeviceIPStr);
    // A negative index means the peer was released meanwhile, and its datagram is dropped.
    // FPeerLock is free again by now, so the input handler may call methods that take it.
    if (index >= 0) FPortDriver->Input(index, datagram);
  }
  Sender->WaitFor(RxQueue.get(), MxNoTimeout);
}

// ---- What both drivers share ----

TUdpPortDriver::TUdpPortDriver(const AnsiString& AType, TIPVersion Version)
    : TPortDriver(UdpPortCount), FIDUdpServer(Version, "UdpServer " + AType), FVersion(Version) {
  FPortType = AType;
  FEtherNetType = Version == TIPVersion::IPv6 ? "IPv6" : "IPv4";
  FIDUdpServer.OnRead = [this](const TDatagram& Datagram) { UDPRead(Datagram); };
}

// The listener ends first: it reaches the peers.
TUdpPortDriver::~TUdpPortDriver() { FIDUdpServer.Deactivate(); }

void TUdpPortDriver::Open(TMxScheduler* AScheduler, TThreadManager* AThreadManager) {
  TPortDriver::Open(AScheduler, AThreadManager);
  // The base is already open when the socket fails, so it is closed again before the error goes on
  // to the caller.
  try {
    FIDUdpServer.Activate();
  } catch (const std::exception& e) {
    TPortDriver::Close();
    throw Exception(e.what());
  }
}

void TUdpPortDriver::Close() {
  // Every link closes the port when it goes, but only the call that finds no peer left stops the
  // listener.
  if (NoOfSlaves() > 0) return;
  FIDUdpServer.Deactivate();
  TPortDriver::Close();
}

int TUdpPortDriver::NoOfSlaves() const {
  std::lock_guard lock(FPeerLock);
  return static_cast<int>(ETHSlaves.size());
}

// The caller holds FPeerLock, and the iterator is good only for as long as it does.
TUdpPortDriver::TPeerList::const_iterator TUdpPortDriver::FindPeer(const AnsiString& Key) const {
  return std::find_if(ETHSlaves.begin(), ETHSlaves.end(), [&](const auto& s) { return SameTextAnsi(s->Key(), Key); });
}

int TUdpPortDriver::SlaveIndex(const AnsiString& Key) const {
  std::lock_guard lock(FPeerLock);
  const auto it = FindPeer(Key);
  return it == ETHSlaves.end() ? -1 : static_cast<int>(it - ETHSlaves.begin());
}

std::uint8_t TUdpPortDriver::RegisterPeer(const AnsiString& Key, std::int32_t UDPPort, TInpEvent OnInput,
                                          TErrEvent OnError) {
  // The list size is both the new slot and the position the peer is about to get. The lock spans
  // both steps, so two registrations cannot take the same number, and a refused slot adds no peer.
  std::lock_guard lock(FPeerLock);
  const auto n = static_cast<std::int32_t>(ETHSlaves.size());
  const std::uint8_t r = TPortDriver::Assign(n, UDPPort, std::move(OnInput), std::move(OnError));
  if (r == 0) ETHSlaves.push_back(std::make_unique<TETHSlave>(this, Key, Scheduler()));
  return r;
}

std::uint8_t TUdpPortDriver::ReleasePeer(const AnsiString& Key) {
  // Declared outside the locked block so that the peer is destroyed after the lock is released:
  // its task may be waiting for that same lock in SlaveIndex.
  std::unique_ptr<TETHSlave> gone;
  {
    std::lock_guard lock(FPeerLock);
    const auto it = FindPeer(Key);
    // An unknown key counts as released, so a repeated release also gives 0.
    if (it == ETHSlaves.end()) return 0;
    const auto index = it - ETHSlaves.cbegin();
    // The slot is cleared while the index still names this peer; erasing moves the later ones
    // down.
    TPortDriver::Assign(static_cast<std::int32_t>(index), 0, nullptr, nullptr);
    gone = std::move(ETHSlaves[index]);
    ETHSlaves.erase(ETHSlaves.begin() + index);
  }
  return 0;  // the peer, its task and queue go here
}

std::uint8_t TUdpPortDriver::SendDatagram(const AnsiString& IP, std::int32_t UDPPort, const std::string& Msg,
                                          const AnsiString& FromIP) {
  try {
    FIDUdpServer.SendBuffer(IP, static_cast<std::uint16_t>(UDPPort), Msg, FromIP);
  } catch (const std::exception&) {
    return StatusUdpSendFailed;
  }
  return 0;
}

// Fn runs with FPeerLock held, which also guards the peer's card walk, so it must not call
// anything that takes that lock. For an unknown key it is not called.
void TUdpPortDriver::WithPeer(const AnsiString& Key, const std::function<void(TETHSlave& Peer)>& Fn) const {
  std::lock_guard lock(FPeerLock);
  if (const auto it = FindPeer(Key); it != ETHSlaves.end()) Fn(**it);
}

void TUdpPortDriver::UDPRead(const TDatagram& Datagram) {
  const AnsiString sender = ZidirirIPv6(Datagram.PeerIP);
  // Must have the same form as the registered keys, or no peer would be found.
  const AnsiString key = sender + ":" + std::to_string(Datagram.PeerPort);
  std::function<void(TUdpPortDriver*)> trigger;
  {
    std::lock_guard lock(FMessageLock);
    trigger = FOnTrigger;
  }
  std::lock_guard lock(FPeerLock);
  const auto peer = FindPeer(key);
  const bool known = peer != ETHSlaves.end();
  // A datagram from an unknown sender leaves the message empty, but its address is still recorded.
  // On IPv6 it also fires the trigger, on IPv4 it does not.
  const AnsiString message = known ? Datagram.Data : AnsiString();
  if (trigger && (known || FVersion == TIPVersion::IPv6)) {
    // The handler reads MessageStr: it holds this datagram while the handler runs.
    FMainThread.Post([this, trigger, message, sender] {
      SetLastDatagram(message, sender);
      trigger(this);
    });
  } else {
    SetLastDatagram(message, sender);
  }
  // Still under FPeerLock, so the peer cannot be released between the search and the queueing.
  if (known) (*peer)->Deliver(Datagram.Data);
}

void TUdpPortDriver::SetLastDatagram(const AnsiString& Message, const AnsiString& Sender) {
  std::lock_guard lock(FMessageLock);
  FMessageStr = Message;
  FLastResIP = Sender;
}

AnsiString TUdpPortDriver::MessageStr() const {
  std::lock_guard lock(FMessageLock);
  return FMessageStr;
}

AnsiString TUdpPortDriver::LastSender() const {
  std::lock_guard lock(FMessageLock);
  return FLastResIP;
}

void TUdpPortDriver::SetOnTrigger(std::function<void(TUdpPortDriver*)> Handler) {
  std::lock_guard lock(FMessageLock);
  FOnTrigger = std::move(Handler);
}

// ---- IPv4 ----

TETHDriver::TETHDriver() : TUdpPortDriver("ETH", TIPVersion::IPv4) {}

// Close does nothing while peers are listed; the base destructor then stops the listener.
TETHDriver::~TETHDriver() { Close(); }

std::uint8_t TETHDriver::Assign(std::int32_t PortIndex, std::int32_t UDPPort, TInpEvent OnInput,
                                TErrEvent OnError) {
  const auto address = static_cast<std::uint32_t>(PortIndex);
  // Address 0x01020304 and port 0x1388 pack to 0x010203041388. The unsigned casts keep a negative
  // PortIndex from filling the upper bits and the port from spilling into the address.
  const AnsiString key = Int64ToIP_PortStr(std::uint64_t{address} << 16 | static_cast<std::uint16_t>(UDPPort));
  // An empty input handler is the release request, as a link sends it when it goes.
  if (!OnInput) return ReleasePeer(key);
  return RegisterPeer(key, UDPPort, std::move(OnInput), std::move(OnError));
}

std::uint8_t TETHDriver::Send(std::int32_t PortIndex, const std::string& Msg, std::int32_t UDPPort) {
  return SendDatagram(IntToIPStr(static_cast<std::uint32_t>(PortIndex)), UDPPort, Msg);
}

int TETHDriver::GetSlaveIndex(std::uint64_t AddressAndPort) const {
  return SlaveIndex(Int64ToIP_PortStr(AddressAndPort));
}

// ---- IPv6 ----

TETHDriver_v6::TETHDriver_v6() : TUdpPortDriver("ETH_v6", TIPVersion::IPv6) {}

TETHDriver_v6::~TETHDriver_v6() { Close(); }

std::uint8_t TETHDriver_v6::Assign_v6(const AnsiString& PortIndex, std::int32_t UDPPort, TInpEvent OnInput,
                                      TErrEvent OnError) {
  const AnsiString key = KeyV6(PortIndex, static_cast<std::uint16_t>(UDPPort));
  if (!OnInput) return ReleasePeer(key);
  {
    std::lock_guard lock(FLock);
    FPortIndexStr = PortIndex;
  }
  return RegisterPeer(key, UDPPort, std::move(OnInput), std::move(OnError));
}

// A card that is no local address: the send fails, and the executor moves on.
std::uint8_t TETHDriver_v6::Send_v6(const AnsiString& PortIndex, const std::string& Msg, std::int32_t UDPPort,
                                    const AnsiString& CardName) {
  // Counted before the send, so a failed send uses up a repeat on that card too.
  WithPeer(KeyV6(PortIndex, static_cast<std::uint16_t>(UDPPort)),
           [&](TETHSlave& Peer) { Peer.CardWalk().CountSend(CardName); });
  return SendDatagram(PortIndex, UDPPort, Msg, CardName);
}

int TETHDriver_v6::NumberOfTries(const AnsiString& PortIndex, std::int32_t UDPPort) const {
  // Stays the answer when no such peer is registered.
  int tries = MaxNumberOfTries();
  WithPeer(KeyV6(PortIndex, static_cast<std::uint16_t>(UDPPort)),
           [&](TETHSlave& Peer) { tries = Peer.CardWalk().NumberOfTries(); });
  return tries;
}

AnsiString TETHDriver_v6::PortIndexStr() const {
  std::lock_guard lock(FLock);
  return FPortIndexStr;
}

}  // namespace vt
