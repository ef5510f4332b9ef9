// An HTTP server for the download tests on a free port of 127.0.0.1, one connection at a
// time on a thread of its own, that answers as the test sets it: a body (404 while it is
// empty), or as a faulty server does: it accepts and never answers, stops half-way,
// trickles, sends more than it announced or without announcing, or redirects.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vt::test {

class TLocalHttpServer {
 public:
  TLocalHttpServer() : Listener(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(Listener, 8);
    socklen_t len = sizeof addr;
    ::getsockname(Listener, reinterpret_cast<sockaddr*>(&addr), &len);
    Port = ntohs(addr.sin_port);
    SetBody("");
    Thread = std::thread([this] { Serve(); });
  }
  ~TLocalHttpServer() {
    Stop = true;
    Thread.join();
    ::close(Listener);
  }
  TLocalHttpServer(const TLocalHttpServer&) = delete;
  TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

  // Stall: announce twice the body's length, send the body and hold the connection, as a
  // server that stopped sending does.
  void SetBody(std::string Text, bool Stall = false) {
    Answer([this, Text, Stall](int Client) {
      const std::string head = Text.empty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
      Send(Client, head + "Content-Length: " + std::to_string(Text.size() * (Stall ? 2 : 1)) +
                       "\r\nConnection: close\r\n\r\n" + Text);
      if (Stall) Hold(Client);
    });
  }
  // Sends the first Sent bytes of Text and closes, with Text's length announced or not: a
  // server that closes early without announcing looks like one that sent it all.
  void SetClosedAfter(std::string Text, std::size_t Sent, bool Announce) {
    Answer([this, Text, Sent, Announce](int Client) {
      const std::string length = Announce ? "Content-Length: " + std::to_string(Text.size()) + "\r\n" : std::string();
      Send(Client, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n" + Text.substr(0, Sent));
    });
  }
  // Accepts, reads the request and never answers.
  void SetSilent() {
    Answer([this](int Client) { Hold(Client); });
  }
  // Sends Text one byte per Interval.
  void SetTrickle(std::string Text, std::chrono::milliseconds Interval) {
    Answer([this, Text, Interval](int Client) {
      Send(Client,
           "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(Text.size()) + "\r\nConnection: close\r\n\r\n");
      for (char c : Text) {
        if (Stop || !Send(Client, std::string(1, c))) return;
        std::this_thread::sleep_for(Interval);
      }
    });
  }
  // Bytes of body; announced with their length or ended by closing the connection.
  void SetFlood(std::size_t Bytes, bool Announce) {
    Answer([this, Bytes, Announce](int Client) {
      const std::string length = Announce ? "Content-Length: " + std::to_string(Bytes) + "\r\n" : std::string();
      Send(Client, "HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n");
      const std::string block(64 * 1024, 'x');
      for (std::size_t sent = 0; sent < Bytes && !Stop; sent += block.size())
        if (!Send(Client, block.substr(0, std::min(block.size(), Bytes - sent)))) return;
    });
  }
  // Redirects every request to Location.
  void SetRedirect(std::string Location) {
    Answer([this, Location](int Client) {
      Send(Client,
           "HTTP/1.1 302 Found\r\nLocation: " + Location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
  }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(Port); }
  int Connections() const { return Accepted; }

 private:
  void Answer(std::function<void(int)> Handler) {
    std::lock_guard lock(Mutex);
    FHandler = std::move(Handler);
  }
  bool Send(int Client, const std::string& Data) {
    return ::send(Client, Data.data(), Data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Data.size());
  }
  // Until the client closes or the server stops.
  void Hold(int Client) {
    char buffer[256];
    while (!Stop) {
      pollfd p{Client, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0 && ::recv(Client, buffer, sizeof buffer, 0) <= 0) return;
    }
  }
  void Serve() {
    while (!Stop) {
      pollfd p{Listener, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept(Listener, nullptr, nullptr);
      if (client < 0) continue;
      ++Accepted;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, n);
      }
      std::function<void(int)> handler;
      {
        std::lock_guard lock(Mutex);
        handler = FHandler;
      }
      handler(client);
      ::close(client);
    }
  }

  int Listener;
  int Port = 0;
  std::atomic<bool> Stop{false};
  std::atomic<int> Accepted{0};
  std::mutex Mutex;
  std::function<void(int)> FHandler;
  std::thread Thread;
};

}  // namespace vt::test
