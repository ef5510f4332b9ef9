// The UDP port drivers, "ETH" (IPv4) and "ETH_v6" (IPv6): one socket serves many peers
// (a drive at an address and UDP port), each in the slot of its position in the peer
// list; one datagram is one payload, with nothing added.
//
// Threads: the scheduler given at open (the talk thread) reads the socket and hands
// each datagram to its peer's link at once; each further talk thread the driver listens
// on has a socket of its own, read there, and a send goes out through the socket of the
// thread that sends (the first socket from any other), so that the answer is read where
// it is awaited. The trigger of the script port objects runs on the GUI thread. The
// peer list is published whole: look-ups read it without a lock, registration and
// release replace it under the peer lock, which a datagram's hand-over holds shared: a
// release waits until no datagram is on its way to the slot it empties, so a datagram
// never reaches a link that has gone or another peer's slot.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "comm/CommLimits.h"
#include "comm/MainThreadCalls.h"
#include "comm/ports/PortDriver.h"
#include "comm/ports/UdpServer.h"

namespace vt {

// An IPv6 peer's walk through the local cards: while the request executor looks for a
// silent drive, each card gets one send. After a change of card the peer's number of
// tries is 1 until seven sends went through the same card or the user set a new number.
class TCardWalk {
 public:
  void CountSend(const AnsiString& CardName);
  int NumberOfTries() const;

 private:
  AnsiString FCard;  // of the last send; none before the first, whose card is a change
  bool FLowered = false;
  std::uint32_t FTriesChanges = 0;  // the user's stores when lowered
  int FTriesCounter = 0;            // sends through the same card since the change
};

// One peer: its key, the address its datagrams come from, and its card walk.
class TETHSlave {
 public:
  // Address none: a key that names no address, whose peer gets no datagram.
  TETHSlave(AnsiString AKey, std::optional<TPeerAddress> AAddress)
      : FDeviceIPStr(std::move(AKey)), FAddress(AAddress) {}

  // The peer's key: "192.168.1.10:20000", or the IPv6 address in its one keyed form,
  // ":" and the port.
  const AnsiString& Key() const { return FDeviceIPStr; }
  bool IsFrom(const TPeerAddress& Sender) const { return FAddress && *FAddress == Sender; }
  // IPv6 peers only; on the talk thread.
  TCardWalk& CardWalk() { return FCardWalk; }

 private:
  TCardWalk FCardWalk;
  const AnsiString FDeviceIPStr;
  const std::optional<TPeerAddress> FAddress;
};

// What both UDP drivers share: the server socket, the peer list, reception and sending.
class TUdpPortDriver : public TPortDriver {
 public:
  ~TUdpPortDriver() override;

  // Base open, then the server listens; a failure leaves the driver closed and is
  // raised again.
  void Open(TMxScheduler* AScheduler, TThreadManager* AThreadManager) override;
  // While open: a socket of its own for another threaded scheduler, whose tasks then
  // send through it, up to MaxTalkLanes sockets in all. A socket that cannot be had is
  // logged; that scheduler's tasks then send through the first.
  void ListenOn(TMxScheduler* Lane);
  // Only when no peer is left: the servers stop, the driver closes.
  void Close() override;
  // The calling lane's socket is read first: its answers come back there.
  void Settle() override;
  bool AnswersSoon() const override { return true; }

  int NoOfSlaves() const;
  // The position of a key in the peer list (without regard to case), or -1.
  int SlaveIndex(const AnsiString& Key) const;
  // The last datagram from a known peer, empty after one from an unknown sender.
  AnsiString MessageStr() const;
  // Called on the GUI thread after each datagram (the IPv6 driver: also after one from
  // an unknown sender), with that datagram in MessageStr.
  void SetOnTrigger(std::function<void(TUdpPortDriver* Driver)> Handler);
  // A script's own port, where no peer registers: every datagram, whoever sent it, runs
  // the handler with its payload in MessageStr.
  void SetOnAnyDatagram(std::function<void(TUdpPortDriver* Driver)> Handler);
  // The first server's local port (the system chose it).
  std::uint16_t BoundPort() const { return FServers[0]->BoundPort(); }

 protected:
  TUdpPortDriver(const AnsiString& AType, TIPVersion Version);

  // Address: where the peer's datagrams come from (the key's address and UDPPort).
  std::uint8_t RegisterPeer(const AnsiString& Key, std::optional<TPeerAddress> Address, std::int32_t UDPPort,
                            TInpEvent OnInput, TErrEvent OnError);
  // Result 0, also for a key that is not listed.
  std::uint8_t ReleasePeer(const AnsiString& Key);
  // 0, or 0x81 when the datagram could not be sent (from FromIP when given).
  std::uint8_t SendDatagram(const AnsiString& IP, std::int32_t UDPPort, const std::string& Msg,
                            const AnsiString& FromIP = {});
  // The peer with that key, or none.
  std::shared_ptr<TETHSlave> Peer(const AnsiString& Key) const;
  // The keyed form of the last sender of any datagram.
  AnsiString LastSender() const;

 private:
  using TPeerList = std::vector<std::shared_ptr<TETHSlave>>;

  // The servers' read handler, on the thread of each.
  void UDPRead(const TDatagram& Datagram);
  // The server of the calling thread's scheduler, else the first.
  TUdpServer& SendingServer();
  void SetLastDatagram(const AnsiString& Message, const TPeerAddress& Sender);
  void SetTrigger(std::function<void(TUdpPortDriver*)> Handler, bool AnySender);
  // The position of the key in Peers, or -1.
  static int IndexOf(const TPeerList& Peers, const AnsiString& Key);
  // Under the peer lock.
  void Publish(TPeerList Peers);

  const TIPVersion FVersion;
  // The first opens with the driver; the others serve the schedulers in FLanes.
  std::array<std::unique_ptr<TUdpServer>, MaxTalkLanes> FServers;
  std::array<std::atomic<TMxScheduler*>, MaxTalkLanes> FLanes{};
  std::shared_mutex FPeerLock;  // writers of FPeers; shared while a datagram is handed on
  std::atomic<std::shared_ptr<const TPeerList>> FPeers{std::make_shared<const TPeerList>()};
  mutable TMxBriefLock FMessageLock;  // the three below: both talk threads take it for every datagram
  AnsiString FMessageStr;
  std::optional<TPeerAddress> FLastSender;  // none before the first datagram
  std::function<void(TUdpPortDriver*)> FOnTrigger;
  std::atomic<bool> FHasTrigger{false};
  bool FAnySender = false;  // under FMessageLock
  TMainThreadCalls FMainThread;
};

class TETHDriver : public TUdpPortDriver {
 public:
  TETHDriver();
  ~TETHDriver() override;

  // PortIndex is the 32-bit IPv4 address, its first part in bits 31 to 24.
  std::uint8_t Assign(std::int32_t PortIndex, std::int32_t UDPPort, TInpEvent OnInput, TErrEvent OnError) override;
  std::uint8_t Send(std::int32_t PortIndex, const std::string& Msg, std::int32_t UDPPort) override;
  // Address in bits 47 to 16, port in bits 15 to 0.
  int GetSlaveIndex(std::uint64_t AddressAndPort) const;
};

class TETHDriver_v6 : public TUdpPortDriver {
 public:
  TETHDriver_v6();
  ~TETHDriver_v6() override;

  std::uint8_t Assign_v6(const AnsiString& PortIndex, std::int32_t UDPPort, TInpEvent OnInput,
                         TErrEvent OnError) override;
  // Sends from the local card CardName (an IPv6 address) through the one socket, whose
  // port stays: the answers of the other drives still reach it. Counts the send in the
  // peer's card walk, which lowers the number of tries of that peer's link only.
  std::uint8_t Send_v6(const AnsiString& PortIndex, const std::string& Msg, std::int32_t UDPPort,
                       const AnsiString& CardName) override;
  int NumberOfTries(const AnsiString& PortIndex, std::int32_t UDPPort) const override;
  // Looks the key up as it is.
  int GetSlaveIndex_v6(const AnsiString& Key) const { return SlaveIndex(Key); }
  AnsiString LastResIP() const { return LastSender(); }
  // The address given to the last registration.
  AnsiString PortIndexStr() const;

 private:
  mutable std::mutex FLock;  // FPortIndexStr
  AnsiString FPortIndexStr;
};

}  // namespace vt
