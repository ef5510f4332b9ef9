// The UDP server of a port driver; see UdpServer.h.
#include "comm/ports/UdpServer.h"

#include <cstring>
#include <utility>

#include "platform/Exceptions.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

TUdpServer::TUdpServer(TIPVersion Version) : FSocket(Version) {}

TUdpServer::~TUdpServer() { Deactivate(); }

void TUdpServer::Activate(TMxScheduler* Receiver) {
  std::lock_guard lock(FLock);
  if (FSocket.IsOpen()) return;
  if (!Receiver || !Receiver->Threaded()) throw Exception("TUdpServer.Activate: no receiving thread");
  if (const int error = FSocket.Bind("")) throw Exception(std::strerror(error));
  try {
    Receiver->WatchDescriptor(FSocket.Descriptor(), [this] { ReadWaiting(); });
  } catch (...) {
    FSocket.Close();
    throw;
  }
  FReceiver = Receiver;
}

// The watch ends first: a read in progress finishes before the socket closes. Its end
// is awaited without the lock, which a send of that read's handler may take.
void TUdpServer::Deactivate() {
  TMxScheduler* receiver;
  int descriptor;
  {
    std::lock_guard lock(FLock);
    receiver = std::exchange(FReceiver, nullptr);
    descriptor = FSocket.Descriptor();
  }
  if (receiver) receiver->UnwatchDescriptor(descriptor);
  std::lock_guard lock(FLock);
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

int TUdpServer::ReadWaiting() {
  int count = 0;
  FSocket.ReceiveMany(FDatagrams, count);
  for (int i = 0; i < count; ++i)
    if (OnRead) OnRead(FDatagrams[i]);
  return count;
}

void TUdpServer::ReadAllWaiting() {
  {
    std::lock_guard lock(FLock);
    if (!FReceiver || FReceiver != TMxScheduler::Current()) return;
  }
  // A full read may leave more behind it.
  while (ReadWaiting() == static_cast<int>(FDatagrams.size())) continue;
}

}  // namespace vt
