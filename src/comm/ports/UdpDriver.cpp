// The UDP port drivers; see UdpDriver.h.
#include "comm/ports/UdpDriver.h"

#include <algorithm>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

namespace {

// Carries payloads between registered peers and a set of UDP sockets, one for each scheduler the
// driver listens on. Registration and release copy the peer list, change the copy and publish it
// whole, in step with the slots of the base driver. UDPRead looks the sender up in that list and
// hands the payload to the slot at the same position. A send picks its socket by the scheduler of
// the calling thread. FPeerLock orders changes of the list against deliveries, and FMessageLock
// guards the last datagram and the trigger. Close does nothing while a peer is listed, so the
// peers are released first.
AnsiString KeyV6(const AnsiString& Address, std::uint32_t Port) {
  return ZidirirIPv6(Address) + ":" + std::to_string(Port);
}

}  // namespace

// ---- The IPv6 card walk ----

void TCardWalk::CountSend(const AnsiString& CardName) {
  // With a limit of 7, the send that changes the card leaves the counter at 0, the next seven
  // raise it to 7, and the eighth through the same card ends the lowering.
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
  return FLowered && FTriesChanges == MaxNumberOfTriesChanges() ? 1 : MaxNumberOfTries();
}

// ---- What both drivers share ----

TUdpPortDriver::TUdpPortDriver(const AnsiString& AType, TIPVersion Version)
    : TPortDriver(UdpPortCount), FVersion(Version) {
  FPortType = AType;
  FEtherNetType = Version == TIPVersion::IPv6 ? "IPv6" : "IPv4";
  for (auto& server : FServers) {
    server = std::make_unique<TUdpServer>(Version);
    // Set before any server is activated, so a reading thread finds the handler in place.
    server->OnRead = [this](const TDatagram& Datagram) { UDPRead(Datagram); };
  }
}

// The reading ends first: it reaches the peers.
TUdpPortDriver::~TUdpPortDriver() {
  for (auto& server : FServers) server->Deactivate();
}

void TUdpPortDriver::Open(TMxScheduler* AScheduler, TThreadManager* AThreadManager) {
  TPortDriver::Open(AScheduler, AThreadManager);
  try {
    FServers[0]->Activate(AScheduler);
  } catch (const std::exception& e) {
    // The base Close is called directly, because the driver's own returns early while peers are
    // listed.
    TPortDriver::Close();
    throw Exception(e.what());
  }
}

void TUdpPortDriver::ListenOn(TMxScheduler* Lane) {
  // Place 0 belongs to the scheduler given to Open. The first free place is tried once, whether or
  // not its socket opens; with no place free nothing happens, and the lane sends through the first
  // socket.
  for (std::size_t i = 1; i < FServers.size(); ++i) {
    if (FLanes[i]) continue;
    try {
      FServers[i]->Activate(Lane);
      // Noted only after the activation succeeded, so SendingServer does not choose a socket that
      // failed to open.
      FLanes[i] = Lane;
    } catch (const std::exception& e) {
      LogInfo("TUdpPortDriver.ListenOn: " + Utf8ToAnsi(e.what()));
    }
    return;
  }
}

void TUdpPortDriver::Close() {
  if (NoOfSlaves() > 0) return;
  for (std::size_t i = 0; i < FServers.size(); ++i) {
    FLanes[i] = nullptr;
    FServers[i]->Deactivate();
  }
  TPortDriver::Close();
}

void TUdpPortDriver::Settle() { SendingServer().ReadAllWaiting(); }

TUdpServer& TUdpPortDriver::SendingServer() {
  // The test for null matters: unused places in FLanes are null too, and a thread without a
  // scheduler would otherwise match one of them.
  if (const TMxScheduler* current = TMxScheduler::Current())
    for (std::size_t i = 1; i < FServers.size(); ++i)
      if (FLanes[i] == current) return *FServers[i];
  return *FServers[0];
}

int TUdpPortDriver::NoOfSlaves() const { return static_cast<int>(FPeers.load()->size()); }

int TUdpPortDriver::IndexOf(const TPeerList& Peers, const AnsiString& Key) {
  const auto it = std::find_if(Peers.begin(), Peers.end(), [&](const auto& p) { return SameTextAnsi(p->Key(), Key); });
  return it == Peers.end() ? -1 : static_cast<int>(it - Peers.begin());
}

int TUdpPortDriver::SlaveIndex(const AnsiString& Key) const { return IndexOf(*FPeers.load(), Key); }

// The index and the element come from one loaded list, as a second load could return a list with
// other positions. The shared pointer keeps the peer alive if it is released meanwhile.
std::shared_ptr<TETHSlave> TUdpPortDriver::Peer(const AnsiString& Key) const {
  const auto peers = FPeers.load();
  const int index = IndexOf(*peers, Key);
  return index < 0 ? nullptr : (*peers)[index];
}

void TUdpPortDriver::Publish(TPeerList Peers) { FPeers.store(std::make_shared<const TPeerList>(std::move(Peers))); }

std::uint8_t TUdpPortDriver::RegisterPeer(const AnsiString& Key, std::optional<TPeerAddress> Address,
                                          std::int32_t UDPPort, TInpEvent OnInput, TErrEvent OnError) {
  std::lock_guard lock(FPeerLock);
  TPeerList peers = *FPeers.load();
  const auto n = static_cast<std::int32_t>(peers.size());
  // The new peer takes the position after the last, so those already listed keep theirs. A status
  // other than 0 leaves the published list as it was.
  const std::uint8_t r = TPortDriver::Assign(n, UDPPort, std::move(OnInput), std::move(OnError));
  if (r != 0) return r;
  peers.push_back(std::make_shared<TETHSlave>(Key, Address));
  Publish(std::move(peers));
  return 0;
}

std::uint8_t TUdpPortDriver::ReleasePeer(const AnsiString& Key) {
  std::lock_guard lock(FPeerLock);
  TPeerList peers = *FPeers.load();
  const int index = IndexOf(peers, Key);
  if (index < 0) return 0;
  // The slot is emptied and the entry erased under one hold of the lock. Later peers move down by
  // one: when position 1 of 0, 1 and 2 goes, the peer at 2 becomes 1.
  TPortDriver::Assign(index, 0, nullptr, nullptr);
  peers.erase(peers.begin() + index);
  Publish(std::move(peers));
  return 0;
}

std::uint8_t TUdpPortDriver::SendDatagram(const AnsiString& IP, std::int32_t UDPPort, const std::string& Msg,
                                          const AnsiString& FromIP) {
  try {
    SendingServer().SendBuffer(IP, static_cast<std::uint16_t>(UDPPort), Msg, FromIP);
  } catch (const std::exception&) {
    return StatusUdpSendFailed;
  }
  return 0;
}

void TUdpPortDriver::UDPRead(const TDatagram& Datagram) {
  // Held shared to the end, so the position found below still fits the slot when Input is called.
  // An input handler must therefore not register or release a peer of this driver on this thread.
  std::shared_lock delivery(FPeerLock);
  const auto peers = FPeers.load();
  const auto peer =
      std::find_if(peers->begin(), peers->end(), [&](const auto& p) { return p->IsFrom(Datagram.Peer); });
  const bool known = peer != peers->end();
  std::function<void(TUdpPortDriver*)> trigger;
  bool anySender = false;
  if (FHasTrigger) {
    // The handler is copied so that it can be replaced while the copy waits or runs. It may have
    // been cleared since the flag was read, hence the test of trigger below.
    std::lock_guard lock(FMessageLock);
    trigger = FOnTrigger;
    anySender = FAnySender;
  }
  const AnsiString message = known || anySender ? Datagram.Data : AnsiString();
  // With SetOnTrigger, a datagram from an unknown sender runs no handler over IPv4, and over IPv6
  // runs it with an empty message.
  if (trigger && (known || anySender || FVersion == TIPVersion::IPv6)) {
    // The handler reads MessageStr: it holds this datagram while the handler runs.
    FMainThread.Post([this, trigger, message, sender = Datagram.Peer] {
      SetLastDatagram(message, sender);
      trigger(this);
    });
  } else {
    SetLastDatagram(message, Datagram.Peer);
  }
  if (known) Input(static_cast<std::int32_t>(peer - peers->begin()), Datagram.Data);
}

void TUdpPortDriver::SetLastDatagram(const AnsiString& Message, const TPeerAddress& Sender) {
  std::lock_guard lock(FMessageLock);
  FMessageStr = Message;
  FLastSender = Sender;
}

AnsiString TUdpPortDriver::MessageStr() const {
  std::lock_guard lock(FMessageLock);
  return FMessageStr;
}

AnsiString TUdpPortDriver::LastSender() const {
  std::lock_guard lock(FMessageLock);
  return FLastSender ? ZidirirIPv6(PeerAddressText(FVersion, *FLastSender)) : AnsiString();
}

void TUdpPortDriver::SetOnTrigger(std::function<void(TUdpPortDriver*)> Handler) {
  SetTrigger(std::move(Handler), false);
}

void TUdpPortDriver::SetOnAnyDatagram(std::function<void(TUdpPortDriver*)> Handler) {
  SetTrigger(std::move(Handler), true);
}

// An empty handler switches the trigger off. Calls already posted still run the handler they
// copied.
void TUdpPortDriver::SetTrigger(std::function<void(TUdpPortDriver*)> Handler, bool AnySender) {
  std::lock_guard lock(FMessageLock);
  FOnTrigger = std::move(Handler);
  FAnySender = AnySender;
  FHasTrigger = static_cast<bool>(FOnTrigger);
}

// ---- IPv4 ----

TETHDriver::TETHDriver() : TUdpPortDriver("ETH", TIPVersion::IPv4) {}

// Inside a destructor this call reaches TUdpPortDriver::Close, not an override further down. If
// peers are still listed it does nothing, and the base destructor stops the servers.
TETHDriver::~TETHDriver() { Close(); }

std::uint8_t TETHDriver::Assign(std::int32_t PortIndex, std::int32_t UDPPort, TInpEvent OnInput,
                                TErrEvent OnError) {
  const auto address = static_cast<std::uint32_t>(PortIndex);
  const auto port = static_cast<std::uint16_t>(UDPPort);
  const AnsiString key = Int64ToIP_PortStr(std::uint64_t{address} << 16 | port);
  if (!OnInput) return ReleasePeer(key);
  return RegisterPeer(key, PeerAddress(TIPVersion::IPv4, IntToIPStr(address), port), UDPPort, std::move(OnInput),
                      std::move(OnError));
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
  const auto port = static_cast<std::uint16_t>(UDPPort);
  const AnsiString key = KeyV6(PortIndex, port);
  // An empty input handler means release, and it leaves the address kept for PortIndexStr
  // unchanged.
  if (!OnInput) return ReleasePeer(key);
  {
    std::lock_guard lock(FLock);
    FPortIndexStr = PortIndex;
  }
  return RegisterPeer(key, PeerAddress(TIPVersion::IPv6, PortIndex, port), UDPPort, std::move(OnInput),
                      std::move(OnError));
}

// A card that is no local address: the send fails, and the executor moves on.
std::uint8_t TETHDriver_v6::Send_v6(const AnsiString& PortIndex, const std::string& Msg, std::int32_t UDPPort,
                                    const AnsiString& CardName) {
  // Counted before sending, so a failed send also advances the walk. An unregistered address is
  // not counted, but its datagram still goes out.
  if (const auto peer = Peer(KeyV6(PortIndex, static_cast<std::uint16_t>(UDPPort))))
    peer->CardWalk().CountSend(CardName);
  return SendDatagram(PortIndex, UDPPort, Msg, CardName);
}

int TETHDriver_v6::NumberOfTries(const AnsiString& PortIndex, std::int32_t UDPPort) const {
  const auto peer = Peer(KeyV6(PortIndex, static_cast<std::uint16_t>(UDPPort)));
  return peer ? peer->CardWalk().NumberOfTries() : MaxNumberOfTries();
}

AnsiString TETHDriver_v6::PortIndexStr() const {
  std::lock_guard lock(FLock);
  return FPortIndexStr;
}

}  // namespace vt
