// UDP sockets; see UdpSocket.h.
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/NumberText.h"

namespace vt {

namespace {

// Exchanges UDP datagrams over one non-blocking socket, with numeric addresses only and no host
// name look-up. MakeAddress turns an address text into the system's form for Bind and SendTo,
// while ReceiveMany copies the raw bytes of each sender into a TPeerAddress, laid out as
// PeerAddress lays it out, so the two can be compared byte by byte. FFd is the state the methods
// share: Bind sets it, Close resets it to -1, and sends and receives before a successful Bind give
// EBADF.
union TSocketAddress {
  sockaddr Any;
  sockaddr_in V4;
  sockaddr_in6 V6;
};

// The interface of "addr%zone": a name or a number.
bool ParseZone(const std::string& Zone, std::uint32_t& Index) {
  if (Zone.empty()) return true;
  // Names go first: an interface called "3" wins over the interface with index 3. A number is
  // taken as it is, without checking that such an interface exists.
  if (const unsigned i = if_nametoindex(Zone.c_str())) {
    Index = i;
    return true;
  }
  const auto number = TryParseWhole<std::uint32_t>(Zone);
  if (number) Index = *number;
  return number.has_value();
}

// Empty IP: any address.
bool MakeAddress(TIPVersion Version, std::string_view IP, std::uint16_t Port, TSocketAddress& Address,
                 socklen_t& Size) {
  Address = {};
  if (Version == TIPVersion::IPv4) {
    Address.V4.sin_family = AF_INET;
    Address.V4.sin_port = htons(Port);
    Size = sizeof Address.V4;
    return IP.empty() || inet_pton(AF_INET, std::string(IP).c_str(), &Address.V4.sin_addr) == 1;
  }
  Address.V6.sin6_family = AF_INET6;
  Address.V6.sin6_port = htons(Port);
  Size = sizeof Address.V6;
  if (IP.empty()) return true;
  const std::string text(IP);
  const auto percent = text.find('%');
  std::uint32_t scope = 0;
  // "fe80::1%eth0" splits into "eth0" for the zone and "fe80::1" for inet_pton, which would reject
  // the zone. Without a '%', substr(0, npos) below is the whole text.
  if (percent != std::string::npos && !ParseZone(text.substr(percent + 1), scope)) return false;
  Address.V6.sin6_scope_id = scope;
  return inet_pton(AF_INET6, text.substr(0, percent).c_str(), &Address.V6.sin6_addr) == 1;
}

}  // namespace

int TUdpSocket::Bind(std::string_view LocalIP, std::uint16_t Port) {
  // A failed Bind leaves the socket closed, since the old descriptor is gone and FFd is set only
  // after bind succeeded.
  Close();
  TSocketAddress address;
  socklen_t size;
  if (!MakeAddress(FVersion, LocalIP, Port, address, size)) return EINVAL;
  const int fd = socket(address.Any.sa_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int on = 1;
  // IPv4 senders stay with the IPv4 socket, keyed as IPv4 addresses.
  if (FVersion == TIPVersion::IPv6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (bind(fd, &address.Any, size) < 0) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error;
  }
  FFd = fd;
  return 0;
}

void TUdpSocket::Close() {
  if (FFd < 0) return;
  ::close(FFd);
  // Makes a second Close, or the destructor after it, harmless: the system may have given the old
  // number to another file by then.
  FFd = -1;
}

// The option belongs to the descriptor, so it has to be set again after each Bind.
int TUdpSocket::EnableBroadcast() {
  const int on = 1;
  return setsockopt(FFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0 ? errno : 0;
}

std::uint16_t TUdpSocket::LocalPort() const {
  TSocketAddress address{};
  socklen_t size = sizeof address;
  if (FFd < 0 || getsockname(FFd, &address.Any, &size) < 0) return 0;
  return ntohs(address.Any.sa_family == AF_INET ? address.V4.sin_port : address.V6.sin6_port);
}

int TUdpSocket::SendTo(std::string_view IP, std::uint16_t Port, std::string_view Data, std::string_view FromIP) {
  if (FFd < 0) return EBADF;
  TSocketAddress address;
  socklen_t size;
  // MakeAddress accepts an empty IP as any address, which is no destination, so it is refused
  // here.
  if (IP.empty() || !MakeAddress(FVersion, IP, Port, address, size)) return EINVAL;
  iovec data{const_cast<char*>(Data.data()), Data.size()};
  msghdr message{};
  message.msg_name = &address.Any;
  message.msg_namelen = size;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  // The source address rides along with the datagram: the socket keeps its port, so
  // the answers to every other send still reach it.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in6_pktinfo))] = {};
  if (!FromIP.empty()) {
    TSocketAddress from;
    socklen_t fromSize;
    // The port is 0 because in6_pktinfo carries only an address and an interface index.
    if (FVersion != TIPVersion::IPv6 || !MakeAddress(FVersion, FromIP, 0, from, fromSize)) return EINVAL;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // CMSG_FIRSTHDR reads msg_control and msg_controllen, so both must be set before it.
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IPV6;
    header->cmsg_type = IPV6_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
    in6_pktinfo info{from.V6.sin6_addr, from.V6.sin6_scope_id};
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
  }
  const ssize_t n = sendmsg(FFd, &message, 0);
  if (n < 0) return errno;
  return static_cast<std::size_t>(n) == Data.size() ? 0 : EMSGSIZE;
}

int TUdpSocket::Receive(TDatagram& Datagram) {
  int count = 0;
  const int error = ReceiveMany(std::span(&Datagram, 1), count);
  // ReceiveMany reports an idle socket as success with a count of 0; a caller wanting one datagram
  // gets EAGAIN for it.
  return error != 0 ? error : count == 0 ? EAGAIN : 0;
}

int TUdpSocket::ReceiveMany(std::span<TDatagram> Datagrams, int& Count) {
  Count = 0;
  if (FFd < 0) return EBADF;
  const std::size_t wanted = std::min(Datagrams.size(), MaxDatagramsPerReceive);
  // 16 * 65536 bytes, 1 MiB, allocated by the first receive, so a socket that only sends does
  // without them.
  if (!FBuffers) FBuffers.reset(new char[MaxDatagramsPerReceive * MaxDatagramSize]);
  std::array<TSocketAddress, MaxDatagramsPerReceive> addresses;
  std::array<iovec, MaxDatagramsPerReceive> data;
  std::array<mmsghdr, MaxDatagramsPerReceive> messages{};
  for (std::size_t i = 0; i < wanted; ++i) {
    // Slot i starts at i * 65536, the third one at 131072.
    data[i] = {FBuffers.get() + i * MaxDatagramSize, MaxDatagramSize};
    msghdr& m = messages[i].msg_hdr;
    m.msg_name = &addresses[i].Any;
    m.msg_namelen = sizeof addresses[i];
    m.msg_iov = &data[i];
    m.msg_iovlen = 1;
  }
  const int n = recvmmsg(FFd, messages.data(), static_cast<unsigned>(wanted), MSG_DONTWAIT, nullptr);
  if (n < 0) return errno == EWOULDBLOCK || errno == EAGAIN ? 0 : errno;
  for (int i = 0; i < n; ++i) {
    TDatagram& d = Datagrams[i];
    // Copied out, as the next receive overwrites the buffers.
    d.Data.assign(static_cast<const char*>(data[i].iov_base), messages[i].msg_len);
    d.Version = FVersion;
    // Clears what an earlier datagram left: an IPv4 address fills 4 of the 16 bytes, and stale
    // ones in the other 12 would break the comparison of peers.
    d.Peer = {};
    const TSocketAddress& address = addresses[i];
    if (address.Any.sa_family == AF_INET) {
      std::memcpy(d.Peer.Address.data(), &address.V4.sin_addr, sizeof address.V4.sin_addr);
      d.Peer.Port = ntohs(address.V4.sin_port);
    } else {
      std::memcpy(d.Peer.Address.data(), &address.V6.sin6_addr, sizeof address.V6.sin6_addr);
      d.Peer.Port = ntohs(address.V6.sin6_port);
    }
  }
  Count = n;
  return 0;
}

std::optional<TPeerAddress> PeerAddress(TIPVersion Version, std::string_view IP, std::uint16_t Port) {
  TPeerAddress peer;
  peer.Port = Port;
  const std::string address(IP.substr(0, IP.find('%')));
  const int family = Version == TIPVersion::IPv4 ? AF_INET : AF_INET6;
  if (inet_pton(family, address.c_str(), peer.Address.data()) != 1) return std::nullopt;
  return peer;
}

std::string PeerAddressText(TIPVersion Version, const TPeerAddress& Peer) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(Version == TIPVersion::IPv4 ? AF_INET : AF_INET6, Peer.Address.data(), text, sizeof text);
  return text;
}

}  // namespace vt
