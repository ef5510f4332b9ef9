// The Ethernet scan's UDP servers; see ScanServer.h.
#include "shell/devices/ScanServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "comm/MainThreadCalls.h"
#include "platform/Exceptions.h"
#include "runtime/tasks/Threads.h"

namespace vt {

namespace {

// Receives datagrams on a thread that sleeps in poll and passes them on in batches through a queue
// of main thread calls. Activate binds the socket, creates the queue and starts the listener last;
// Deactivate takes them down in the opposite direction, because the listener uses the other two.
// Sending does not involve the listener. It asks Targets for the addresses, which all servers
// share and TargetsLock guards.
std::mutex TargetsLock;
TScanTargets Targets;

std::vector<TScanTarget> TargetsOf(const std::string& IP, std::uint16_t Port) {
  // The lock is held while Targets runs, so that function must not call SetScanTargets. It is
  // released before anything is sent.
  std::lock_guard lock(TargetsLock);
  return Targets ? Targets(IP, Port) : std::vector<TScanTarget>{{IP, Port}};
}

}  // namespace

void SetScanTargets(TScanTargets NewTargets) {
  std::lock_guard lock(TargetsLock);
  Targets = std::move(NewTargets);
}

// Waits on the socket and on its own wake-up; every batch of datagrams goes to Deliver.
class TScanListener : public TOurThread {
 public:
  // The thread starts in the constructor's body, when the members Execute reads are already set.
  TScanListener(TUdpSocket& Socket, std::function<void(std::vector<TDatagram>)> Deliver)
      : FSocket(Socket), FDeliver(std::move(Deliver)), FWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    SetThreadName("ScanListener");
    Start();
  }
  ~TScanListener() override {
    // The thread has to be stopped before its wake-up is closed and the members it uses are
    // destroyed.
    ShutdownThread();
    ::close(FWake);
  }

 protected:
  void Execute() override {
    pollfd fds[2] = {{FSocket.Descriptor(), POLLIN, 0}, {FWake, POLLIN, 0}};
    while (!GetIsTerminated()) {
      // The wait has no time limit, so only the socket or FWake ends it. An interruption by a
      // signal is tolerated; any other error ends the thread.
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[0].revents & POLLIN) ReadWaiting();
    }
  }
  // Makes FWake readable so that poll returns and the loop sees the termination; otherwise it
  // would sleep until the next datagram. The value is never read back, as the wake-up serves only
  // once.
  void TerminatedSet() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(FWake, &one, sizeof one);
  }

 private:
  void ReadWaiting() {
    // Each batch gets a new vector because the last one was moved to FDeliver.
    std::vector<TDatagram> datagrams(TUdpSocket::MaxDatagramsPerReceive);
    int count = 0;
    if (FSocket.ReceiveMany(datagrams, count) != 0 || count == 0) return;
    datagrams.resize(static_cast<std::size_t>(count));
    FDeliver(std::move(datagrams));
  }

  TUdpSocket& FSocket;
  const std::function<void(std::vector<TDatagram>)> FDeliver;
  const int FWake;
};

TScanServer::TScanServer(TIPVersion Version, TReadEvent OnRead)
    : FVersion(Version), FOnRead(std::move(OnRead)), FSocket(Version) {}

TScanServer::~TScanServer() { Deactivate(); }

void TScanServer::Activate(const std::string& LocalIP, std::uint16_t PortMin, std::uint16_t PortMax) {
  Deactivate();
  // An empty port range skips the loop and is reported as an address in use, not as success.
  int error = EADDRINUSE;
  // The counter is wider than a port: with PortMax 65535 a 16-bit one would wrap to 0 and never
  // leave the range.
  for (std::uint32_t port = PortMin; port <= PortMax && error != 0; ++port) {
    error = FSocket.Bind(LocalIP, static_cast<std::uint16_t>(port));
    // A port taken or kept for the system: the next one; any other failure ends the search.
    if (error != EADDRINUSE && error != EACCES) break;
  }
  if (error == 0 && FVersion == TIPVersion::IPv4) error = FSocket.EnableBroadcast();
  if (error != 0) {
    FSocket.Close();
    throw Exception(std::strerror(error));
  }
  FBoundIP = LocalIP;
  FCalls = std::make_unique<TMainThreadCalls>();
  // Started last, since a datagram may arrive at once and needs FCalls.
  FListener = std::make_unique<TScanListener>(FSocket, [this](std::vector<TDatagram> Datagrams) {
    FCalls->Post([this, datagrams = std::move(Datagrams)] {
      for (const TDatagram& d : datagrams) FOnRead(d);
    });
  });
}

void TScanServer::Deactivate() {
  FListener.reset();
  FCalls.reset();
  FSocket.Close();
  FBoundIP.clear();
}

void TScanServer::Send(const std::string& IP, std::uint16_t Port, std::string_view Data) {
  // The first failing target raises; those before it have already been sent to.
  for (const auto& [ip, port] : TargetsOf(IP, Port))
    if (const int error = FSocket.SendTo(ip, port, Data)) throw Exception(std::strerror(error));
}

}  // namespace vt
