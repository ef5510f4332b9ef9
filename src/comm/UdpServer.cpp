// The UDP server of a port driver; see UdpServer.h.
#include "comm/UdpServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"
#include "runtime/Threads.h"

namespace vt {

// Waits on the socket and on an event of its own that ends the wait.
class TUdpServer::TListener : public TOurThread {
 public:
  // The thread starts last, because Execute polls FWake at once.
  TListener(TUdpServer* AOwner, const AnsiString& Name)
      : FOwner(AOwner), FWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (FWake < 0) throw Exception(std::strerror(errno));
    SetThreadName(Name);
    Start();
  }
  ~TListener() override {
    // Ends the thread first, as its poll still uses FWake.
    ShutdownThread();
    close(FWake);
  }

 protected:
  void Execute() override {
    // The socket's descriptor is read once, so the socket has to stay open for as long as the
    // listener lives.
    pollfd fds[2] = {{FOwner->FSocket.Descriptor(), POLLIN, 0}, {FWake, POLLIN, 0}};
    TDatagram datagram;
    while (!GetIsTerminated()) {
      if (poll(fds, 2, -1) < 0 && errno != EINTR) throw Exception(std::strerror(errno));
      // Takes waiting datagrams until Receive gives a nonzero result, then polls again. The
      // termination test between datagrams keeps steady traffic from holding up the shutdown.
      while (!GetIsTerminated() && FOwner->FSocket.Receive(datagram) == 0)
        if (FOwner->OnRead) FOwner->OnRead(datagram);
    }
  }
  void TerminatedSet() override {
    const std::uint64_t one = 1;
    // Execute never reads the event back, so it stays readable, and a wake written before poll
    // starts still ends that wait.
    [[maybe_unused]] auto n = write(FWake, &one, sizeof one);
  }

 private:
  TUdpServer* const FOwner;
  const int FWake;
};

TUdpServer::TUdpServer(TIPVersion Version, AnsiString ThreadName)
    : FThreadName(std::move(ThreadName)), FSocket(Version) {}

TUdpServer::~TUdpServer() { Deactivate(); }

void TUdpServer::Activate() {
  std::lock_guard lock(FLock);
  if (FSocket.IsOpen()) return;
  if (const int error = FSocket.Bind("")) throw Exception(std::strerror(error));
  try {
    FListener = std::make_unique<TListener>(this, FThreadName);
  } catch (...) {
    FSocket.Close();
    throw;
  }
}

void TUdpServer::Deactivate() {
  std::lock_guard lock(FLock);
  // The listener goes before the socket it polls. FLock is held while its thread ends, so OnRead
  // must not call a method that takes this lock, such as SendBuffer.
  FListener.reset();
  FSocket.Close();
}

bool TUdpServer::Active() const {
  std::lock_guard lock(FLock);
  return FSocket.IsOpen();
}

std::uint16_t TUdpServer::BoundPort() const {
  std::lock_guard lock(FLock);
  return FSocket.LocalPort();
}

void TUdpServer::SendBuffer(std::string_view IP, std::uint16_t Port, std::string_view Data, std::string_view FromIP) {
  std::lock_guard lock(FLock);
  if (const int error = FSocket.SendTo(IP, Port, Data, FromIP)) throw Exception(std::strerror(error));
}

}  // namespace vt
