// A UDP server of the Ethernet scan: one socket of one IP version with a listener thread
// of its own, which hands every datagram to the GUI thread before OnRead sees it, so that
// the scan's reply handling and the main state machine's steps never overlap. Sends go
// through the scan's one seam (ScanTargets), which tests point at loopback drives:
// loopback carries no broadcast.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/UdpSocket.h"

namespace vt {

class TMainThreadCalls;
class TScanListener;

using TScanTarget = std::pair<std::string, std::uint16_t>;
// Where a datagram meant for IP and Port goes.
using TScanTargets = std::function<std::vector<TScanTarget>(const std::string& IP, std::uint16_t Port)>;
// Replaces the seam (tests); none: every datagram goes where it is meant to.
void SetScanTargets(TScanTargets Targets);

class TScanServer {
 public:
  // On the GUI thread.
  using TReadEvent = std::function<void(const TDatagram& Datagram)>;

  TScanServer(TIPVersion Version, TReadEvent OnRead);
  ~TScanServer();
  TScanServer(const TScanServer&) = delete;
  TScanServer& operator=(const TScanServer&) = delete;

  // Binds to LocalIP (empty: any address; an IPv6 link-local one with its interface,
  // "fe80::1%eth0") at the first free port from PortMin to PortMax (both 0: the system
  // chooses), lets IPv4 sends reach broadcast addresses, and starts listening. Active
  // already: deactivated first. Raises the system's text of the failure.
  void Activate(const std::string& LocalIP = {}, std::uint16_t PortMin = 0, std::uint16_t PortMax = 0);
  // Stops listening and closes the socket; no datagram of it reaches OnRead afterwards.
  void Deactivate();
  bool Active() const { return FSocket.IsOpen(); }
  const std::string& BoundIP() const { return FBoundIP; }
  // One datagram to IP and Port, through the seam. Raises the system's text.
  void Send(const std::string& IP, std::uint16_t Port, std::string_view Data);

 private:
  const TIPVersion FVersion;
  const TReadEvent FOnRead;
  TUdpSocket FSocket;
  std::string FBoundIP;
  std::unique_ptr<TScanListener> FListener;
  // The datagrams on their way to the GUI thread; dropped with it at Deactivate.
  std::unique_ptr<TMainThreadCalls> FCalls;
};

}  // namespace vt
