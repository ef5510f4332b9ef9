/*
 * Sends real datagrams between sockets of this machine and checks their bytes, sender and order. A
 * socket is bound first; LocalPort then tells the port the others send to. Calls answer 0 or an
 * errno value.
 */
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cerrno>

using namespace vt;

namespace {

// Waits up to 10 s for a datagram. After a timeout the record is returned as it was constructed,
// so the caller's comparisons fail instead of the test hanging.
TDatagram ReceiveOne(TUdpSocket& Socket) {
  TDatagram d;
  pollfd p{Socket.Descriptor(), POLLIN, 0};
  if (poll(&p, 1, 10000) > 0) Socket.Receive(d);
  return d;
}

TEST(UdpSocket, DatagramsOverLoopbackBothVersions) {
  const struct {
    TIPVersion version;
    const char* loopback;
  } cases[] = {{TIPVersion::IPv4, "127.0.0.1"}, {TIPVersion::IPv6, "::1"}};
  for (const auto& c : cases) {
    TUdpSocket a(c.version), b(c.version);
    ASSERT_EQ(a.Bind(""), 0) << c.loopback;
    ASSERT_EQ(b.Bind(c.loopback), 0) << c.loopback;
    // Bind is given no port, so the system picks one, and it must be readable here before anything
    // can be sent to it.
    ASSERT_NE(a.LocalPort(), 0);
    const std::string payload("\x01\x00\xA5", 3);
    ASSERT_EQ(b.SendTo(c.loopback, a.LocalPort(), payload), 0);
    const TDatagram d = ReceiveOne(a);
    EXPECT_EQ(d.Data, payload);
    EXPECT_EQ(d.PeerIP(), c.loopback);
    EXPECT_EQ(d.PeerPort(), b.LocalPort());
    TDatagram none;
    // The only datagram is taken, so a further Receive answers EAGAIN without waiting; ReceiveMany
    // answers 0 with a count of 0 instead.
    EXPECT_EQ(a.Receive(none), EAGAIN);
  }
}

// Several waiting datagrams come in one call, in order, each with its sender, at most
// as many as there is room for; the rest wait for the next call.
TEST(UdpSocket, ReceivesTheWaitingDatagramsAtOnce) {
  TUdpSocket a(TIPVersion::IPv4), b(TIPVersion::IPv4), c(TIPVersion::IPv4);
  ASSERT_EQ(a.Bind(""), 0);
  ASSERT_EQ(b.Bind("127.0.0.1"), 0);
  ASSERT_EQ(c.Bind("127.0.0.1"), 0);
  // Close to the most one IPv4 datagram carries: 65535 - 20 - 8 = 65507 bytes after the IP and UDP
  // headers.
  const std::string big(65000, 't');  // whole, beside the others
  ASSERT_EQ(b.SendTo("127.0.0.1", a.LocalPort(), "one"), 0);
  ASSERT_EQ(c.SendTo("127.0.0.1", a.LocalPort(), big), 0);
  ASSERT_EQ(b.SendTo("127.0.0.1", a.LocalPort(), "three"), 0);
  pollfd p{a.Descriptor(), POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 10000), 0);
  TDatagram d[2];
  // No call can give this count, so one that leaves it untouched is noticed.
  int count = -1;
  ASSERT_EQ(a.ReceiveMany(d, count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(d[0].Data, "one");
  EXPECT_EQ(d[0].PeerPort(), b.LocalPort());
  EXPECT_EQ(d[1].Data, big);
  EXPECT_EQ(d[1].PeerPort(), c.LocalPort());
  ASSERT_EQ(a.ReceiveMany(d, count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(d[0].Data, "three");
  EXPECT_EQ(d[0].PeerIP(), "127.0.0.1");
  ASSERT_EQ(a.ReceiveMany(d, count), 0);
  EXPECT_EQ(count, 0);
  TUdpSocket closed(TIPVersion::IPv4);
  EXPECT_EQ(closed.ReceiveMany(d, count), EBADF);
}

TEST(UdpSocket, LocalAddressesWithInterfaces) {
  TUdpSocket s(TIPVersion::IPv6);
  // The part after the percent sign chooses the interface, by name or by index.
  EXPECT_EQ(s.Bind("::1%lo"), 0);
  EXPECT_EQ(s.Bind("::1%1"), 0);
  EXPECT_EQ(s.Bind("fe80::1%no-such-interface"), EINVAL);
  EXPECT_EQ(s.Bind("127.0.0.1"), EINVAL);  // not of this version
  // A refused Bind leaves the socket closed, although earlier ones on it had succeeded.
  EXPECT_FALSE(s.IsOpen());
  EXPECT_NE(s.Bind("2001:db8::1"), 0);  // no such local address
  TUdpSocket v4(TIPVersion::IPv4);
  ASSERT_EQ(v4.Bind(""), 0);
  EXPECT_EQ(v4.SendTo("no address", 20000, "x"), EINVAL);
}

}  // namespace
