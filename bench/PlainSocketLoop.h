// The loop the drive link benchmarks measure beside: one request datagram to a drive
// and its answer, over and over, with nothing but a connected UDP socket. What the
// loopback and drivesim allow on this machine.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "BenchEffort.h"
#include "BenchSummary.h"

// A UDP socket connected to the IPv4 drive at Address and Port.
inline int ConnectedSocket(const std::string& Address, std::uint16_t Port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in drive{};
  drive.sin_family = AF_INET;
  drive.sin_port = htons(Port);
  inet_pton(AF_INET, Address.c_str(), &drive.sin_addr);
  connect(fd, reinterpret_cast<sockaddr*>(&drive), sizeof drive);
  return fd;
}

// Round trips per second to the IPv4 drive at Address and Port; one per iteration. An
// answer of another size, or none within 2 s, counts as lost.
inline double PlainSocketRoundTrips(benchmark::State& State, const std::string& Address, std::uint16_t Port,
                                    const std::string& Request, long AnswerSize) {
  const int fd = ConnectedSocket(Address, Port);
  timeval limit{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char answer[1024];  // a block read's answer is up to 255 bytes
  std::int64_t lost = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    send(fd, Request.data(), Request.size(), 0);
    if (recv(fd, answer, sizeof answer, 0) != AnswerSize) ++lost;
  }
  const double rate =
      State.iterations() / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  State.SetItemsProcessed(State.iterations());
  State.counters["round_trips_per_s"] = rate;
  State.counters["lost"] = static_cast<double>(lost);
  return rate;
}

// What one thread carries to several drives at once with nothing but sockets: a request
// waits at each drive, and each answer is followed by that drive's next request; the
// thread sleeps in epoll only when no answer is in. One round trip per iteration; the
// thread's processor time per round trip goes to "us_per_round_trip".
inline double PlainSocketRoundTripsToEach(benchmark::State& State,
                                          const std::vector<std::pair<std::string, std::uint16_t>>& Drives,
                                          const std::string& Request) {
  const int poll = epoll_create1(0);
  std::vector<int> sockets;
  for (const auto& [address, port] : Drives) {
    sockets.push_back(ConnectedSocket(address, port));
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = sockets.back();
    epoll_ctl(poll, EPOLL_CTL_ADD, sockets.back(), &e);
  }
  const auto threadSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  };
  char answer[1024];
  std::int64_t done = 0;
  const double processorStart = threadSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (const int fd : sockets) send(fd, Request.data(), Request.size(), 0);
  constexpr std::int64_t Batch = 100;
  std::int64_t target = 0;
  epoll_event ready[16];
  while (State.KeepRunningBatch(Batch))
    for (target += Batch; done < target;) {
      const int n = epoll_wait(poll, ready, 16, 2000);
      if (n <= 0) break;
      for (int i = 0; i < n; ++i) {
        const int fd = ready[i].data.fd;
        while (recv(fd, answer, sizeof answer, MSG_DONTWAIT) > 0) {
          ++done;
          send(fd, Request.data(), Request.size(), 0);
        }
      }
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double processor = threadSeconds() - processorStart;
  for (const int fd : sockets) close(fd);
  close(poll);
  const double rate = done / seconds;
  State.counters["round_trips_per_s"] = rate;
  State.counters["us_per_round_trip"] = processor * 1e6 / done;
  return rate;
}
