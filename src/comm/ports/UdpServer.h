// The UDP server of a port driver: one socket of one IP version, bound to any local
// address and a port the system chooses. The socket is watched by a threaded scheduler
// (the talk thread), which reads every datagram itself and hands it to OnRead with its
// sender, in order of arrival: an answer reaches its executor without another thread.
// Sends go out through the same socket, so that answers come back to it; an IPv6 send
// may name the local address it leaves from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "comm/CommLimits.h"
#include "platform/UdpSocket.h"

namespace vt {

class TMxScheduler;

class TUdpServer {
 public:
  // On the receiving scheduler's thread.
  using TReadEvent = std::function<void(const TDatagram& Datagram)>;

  explicit TUdpServer(TIPVersion Version);
  ~TUdpServer();
  TUdpServer(const TUdpServer&) = delete;
  TUdpServer& operator=(const TUdpServer&) = delete;

  // Binds and has Receiver (a threaded scheduler) read the socket; nothing when active.
  // Raises the system's text of the failure, and the server stays inactive.
  void Activate(TMxScheduler* Receiver);
  // Stops the reading (no OnRead runs once it returns) and closes the socket.
  void Deactivate();
  bool Active() const;
  std::uint16_t BoundPort() const;
  // One datagram, from the local address FromIP when given (IPv6); raises the system's
  // text of the failure.
  void SendBuffer(std::string_view IP, std::uint16_t Port, std::string_view Data, std::string_view FromIP = {});
  // On the receiver's thread: hands every datagram waiting to OnRead; elsewhere nothing,
  // as the receiver reads them.
  void ReadAllWaiting();

  TReadEvent OnRead;

 private:
  // On the receiver's thread: the datagrams waiting, a few at most, so that the tasks
  // ready meanwhile are not kept waiting; they come in one system call.
  // The number read.
  int ReadWaiting();

  mutable std::mutex FLock;  // the socket against sends while it opens or closes
  TUdpSocket FSocket;
  TMxScheduler* FReceiver = nullptr;
  // The datagrams of one read, on the receiver's thread; kept, so that their texts'
  // storage serves the next reads.
  std::array<TDatagram, UdpDatagramsPerWake> FDatagrams;
  static_assert(UdpDatagramsPerWake <= TUdpSocket::MaxDatagramsPerReceive);
};

}  // namespace vt
