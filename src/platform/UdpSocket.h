// UDP sockets of one IP version: bound to any local address (or one chosen address, an
// IPv6 link-local one with its interface as "fe80::1%eth0") and a port the system
// chooses; one datagram per send, one or several per receive. Operations return 0 or an
// errno.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {

enum class TIPVersion { IPv4, IPv6 };

// A peer's address and port as a socket sees them: the address's bytes in network order
// (an IPv4 address in the first four), compared as they are, without building a text.
struct TPeerAddress {
  std::array<std::uint8_t, 16> Address{};
  std::uint16_t Port = 0;
  bool operator==(const TPeerAddress&) const = default;
};

// The peer at the numeric address IP (an IPv6 zone is left out: it names the local
// interface) and Port; none for a text that is no address of that version.
std::optional<TPeerAddress> PeerAddress(TIPVersion Version, std::string_view IP, std::uint16_t Port);
// The address's numeric text ("127.0.0.1", "::1").
std::string PeerAddressText(TIPVersion Version, const TPeerAddress& Peer);

struct TDatagram {
  std::string Data;
  TIPVersion Version = TIPVersion::IPv4;
  TPeerAddress Peer;
  std::string PeerIP() const { return PeerAddressText(Version, Peer); }
  std::uint16_t PeerPort() const { return Peer.Port; }
};

class TUdpSocket {
 public:
  explicit TUdpSocket(TIPVersion Version) : FVersion(Version) {}
  ~TUdpSocket() { Close(); }
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;

  // Opens a non-blocking socket bound to LocalIP (empty: any address) and Port (0:
  // the system chooses). EINVAL for an address that is no address of this version.
  int Bind(std::string_view LocalIP, std::uint16_t Port = 0);
  void Close();
  // Lets sends reach a broadcast address (IPv4).
  int EnableBroadcast();
  bool IsOpen() const { return FFd >= 0; }
  int Descriptor() const { return FFd; }
  std::uint16_t LocalPort() const;

  // From the socket's own address, or (IPv6) from the local address FromIP ("::1",
  // "fe80::1%eth0"; empty: the system chooses), the port staying the socket's.
  int SendTo(std::string_view IP, std::uint16_t Port, std::string_view Data, std::string_view FromIP = {});
  // One waiting datagram into Datagram: 0, EAGAIN when none waits, or another errno.
  int Receive(TDatagram& Datagram);
  // The datagrams waiting, at most MaxDatagramsPerReceive and as many as Datagrams
  // holds, in one system call: Count of them from the first on (0 when none waits).
  // 0 or an errno.
  int ReceiveMany(std::span<TDatagram> Datagrams, int& Count);

  static constexpr std::size_t MaxDatagramsPerReceive = 16;

 private:
  // A datagram never exceeds this; the drive link's are at most 255 bytes.
  static constexpr std::size_t MaxDatagramSize = 65536;

  const TIPVersion FVersion;
  int FFd = -1;
  // The receive buffers, one datagram's size each, allocated once and left untouched
  // beyond what the datagrams fill.
  std::unique_ptr<char[]> FBuffers;
};

}  // namespace vt
