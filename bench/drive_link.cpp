// Drive telegram round trips through the link against drivesim: over a pseudo-terminal
// paced at 38400 baud, as a fraction of what the line allows (frame bytes x 10 / 38400
// per round trip), and over loopback UDP beside a plain socket loop to the same drive.
// Plain loops over the same terminal and socket show what the machine allows.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "BenchEffort.h"
#include "BenchRuntime.h"
#include "BenchSummary.h"
#include "Launcher.h"
#include "PlainSocketLoop.h"
#include "comm/ports/SerialDriver.h"
#include "comm/ports/SerialFrames.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkDevices.h"
#include "runtime/coding/Conversions.h"
#include "runtime/messages/Messages.h"
#include "runtime/tasks/Threads.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 38400;
// A word read: 10 and a 4-byte address; the answer 10 00 and 4 data bytes.
const std::string Request("\x10\x00\x00\x00\x00", 5);
constexpr int AnswerSize = 6;


// The drive stays awake before its answers are due: woken at the time, it sent them a
// few hundred microseconds late, a slower line than the limit counts.
drivesim::TDriveSim& Drives() {
  static drivesim::TDriveSim sim({"--pty", "--baud=38400", "--spin-us=400", "--udp4", "--log=/dev/null"});
  return sim;
}

// The runtime's globals, the talk thread and the queue for default receivers.
struct TTalkRig : TBenchRuntime {
  TTalkRig() {
    Talk = std::make_unique<TMxScheduler>("TalkScheduler");
    Manager = std::make_unique<TThreadManager>("TalkServer");
    Main = std::make_unique<TMxQueue>();
    Main->LogOn(0);
  }
  ~TTalkRig() {
    Talk->TaskThread()->ShutdownThread();
    while (!Objects.empty()) Objects.pop_back();
    Main.reset();
    Manager.reset();
    Talk.reset();
  }
  template <class T>
  T* Keep(std::unique_ptr<T> Object) {
    T* raw = Object.get();
    Objects.push_back(std::shared_ptr<void>(std::move(Object)));
    return raw;
  }
  std::unique_ptr<TMxScheduler> Talk;
  std::unique_ptr<TThreadManager> Manager;
  std::unique_ptr<TMxQueue> Main;
  std::vector<std::shared_ptr<void>> Objects;  // newest first at the end
};

// What a request executor does per request, in a loop on the talk thread: obtain the
// link, assign the command byte, send, wait for the answer, give both back.
class TRoundTrips {
 public:
  TRoundTrips(TMxScheduler* Talk, TDeviceDriver* Link) : FLink(Link), FTask(Talk, "RoundTrips") {
    FTask.OnExecute = [this](TMxTask* t) { Step(t); };
    FTask.Start();
  }
  std::atomic<std::int64_t> Done{0};
  std::atomic<std::int64_t> Lost{0};
  // The count at which the benchmark's thread wants to be woken.
  std::atomic<std::int64_t> WakeAt{0};

 private:
  void Step(TMxTask* T) {
    switch (FState) {
      case 0:
        FState = 1;
        return FLink->ObtainDevice(T, MxNoTimeout);
      case 1:
        FLink->AssignCurrentService(&FInput, static_cast<std::uint8_t>(Request[0]));
        FState = 2;
        if (FLink->Output(T, Request, "") == 0) return T->WaitFor(&FInput, 2000);
        break;
      default:
        if (TMxMessage* m = FInput.GetMessage()) {
          if (m->GetSize() == AnswerSize && ++Done >= WakeAt) Done.notify_one();
          TMxMessage::Free(m);
        } else {
          ++Lost;
        }
        break;
    }
    FLink->ReleaseCurrentService(&FInput);
    FLink->ReleaseDevice(T);
    FState = 0;
  }

  TDeviceDriver* const FLink;
  TMxQueue FInput;
  TMxTask FTask;
  int FState = 0;
};

// Round trips per second since Start; the benchmark counts one per iteration.
double Report(benchmark::State& State, std::chrono::steady_clock::time_point Start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  State.SetItemsProcessed(State.iterations());
  State.counters["round_trips_per_s"] = State.iterations() / seconds;
  return State.iterations() / seconds;
}

// RoundTrip does one.
template <class F>
double Measure(benchmark::State& State, F RoundTrip) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : State) RoundTrip();
  return Report(State, start);
}

// The round trips of the executor loop, which runs on by itself; the benchmark's thread
// sleeps until a batch of them is done, so that its wakes cost the loop next to nothing.
double MeasureLoop(benchmark::State& State, TRoundTrips& Trips) {
  constexpr std::int64_t Batch = 50;
  const auto start = std::chrono::steady_clock::now();
  std::int64_t target = Trips.Done;
  while (State.KeepRunningBatch(Batch)) {
    target += Batch;
    Trips.WakeAt = target;
    for (std::int64_t now = Trips.Done; now < target; now = Trips.Done) Trips.Done.wait(now);
  }
  return Report(State, start);
}

// Round trips per second that the paced line allows.
double LineLimit() {
  const std::size_t bytes = RsFrame(Request).size() + RsFrame(std::string(AnswerSize, '\0')).size();
  return Baud / (10.0 * bytes);
}

void BM_SerialLinkRoundTrip(benchmark::State& state) {
  TTalkRig rig;
  const std::string path = Drives().Ptys()[0];
  auto* port = rig.Keep(std::make_unique<TRsDriver>(1, Baud, [path](std::int32_t) { return path; }));
  port->Open(rig.Talk.get(), rig.Manager.get());
  auto* link = rig.Keep(std::make_unique<TTalkDevice>(path, port, 0, rig.Main.get(), 0));
  auto* trips = rig.Keep(std::make_unique<TRoundTrips>(rig.Talk.get(), link));
  MeasureLoop(state, *trips);
  state.counters["line_limit_per_s"] = LineLimit();
  state.counters["lost"] = static_cast<double>(trips->Lost);
}
BENCHMARK(BM_SerialLinkRoundTrip)->UseRealTime()->MinTime(RoundSeconds(3.0));

// The terminal of the drive, raw, once the line is quiet: an answer to a request of the
// benchmark before, which ended with one on its way, is dropped rather than taken for the
// answer to this benchmark's first request. Taken for it, every later answer would have
// been on the line while this loop's next request went in, and the loop would beat the
// line it is there to show.
int QuietTerminal(const std::string& Path) {
  const int fd = open(Path.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // twenty answers' time
  tcflush(fd, TCIFLUSH);
  return fd;
}

// The same round trips with nothing but the terminal: what the pseudo-terminal and the
// paced drive allow on this machine. Each waits for its whole answer frame.
void BM_SerialPlainLoopRoundTrip(benchmark::State& state) {
  const int fd = QuietTerminal(Drives().Ptys()[0]);
  const std::string frame = RsFrame(Request);
  const std::size_t answer = RsFrame(std::string(AnswerSize, '\0')).size();
  std::int64_t lost = 0;
  char buffer[64];
  Measure(state, [&] {
    [[maybe_unused]] auto n = write(fd, frame.data(), frame.size());
    std::size_t got = 0;
    while (got < answer) {
      const ssize_t r = read(fd, buffer + got, answer - got);
      if (r <= 0) break;
      got += r;
    }
    if (got != answer || static_cast<std::uint8_t>(buffer[0]) != 0xA5 || buffer[1] != AnswerSize) ++lost;
  });
  state.counters["lost"] = static_cast<double>(lost);
  close(fd);
}
BENCHMARK(BM_SerialPlainLoopRoundTrip)->UseRealTime()->MinTime(RoundSeconds(3.0));

void BM_UdpLinkRoundTrip(benchmark::State& state) {
  TTalkRig rig;
  auto* port = rig.Keep(std::make_unique<TETHDriver>());
  port->Open(rig.Talk.get(), rig.Manager.get());
  const auto loopback = static_cast<std::int32_t>(IPStrToInt("127.0.0.1"));
  auto* link = rig.Keep(std::make_unique<TTalkDevice>("ETH", port, loopback, rig.Main.get(), Drives().Udp4Ports()[0]));
  auto* trips = rig.Keep(std::make_unique<TRoundTrips>(rig.Talk.get(), link));
  MeasureLoop(state, *trips);
  state.counters["lost"] = static_cast<double>(trips->Lost);
}
BENCHMARK(BM_UdpLinkRoundTrip)->UseRealTime()->MinTime(RoundSeconds(2.5));

void BM_UdpPlainSocketRoundTrip(benchmark::State& state) {
  PlainSocketRoundTrips(state, "127.0.0.1", Drives().Udp4Ports()[0], Request, AnswerSize);
}
BENCHMARK(BM_UdpPlainSocketRoundTrip)->UseRealTime()->MinTime(RoundSeconds(2.5));

// The UDP link's goal: on a quiet machine (a load average below a quarter of the
// processors) it keeps up with the plain loop, on a loaded one the talk thread's wakes
// wait for the processors far more often than the plain loop's one thread.
TGoal UdpGoal() {
  double load = 0;
  getloadavg(&load, 1);
  return load < std::thread::hardware_concurrency() / 4.0 ? AtLeast(0.8) : AtLeast(0.3);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  const TRoundFigure rate = Counter("round_trips_per_s");
  const auto limit = [](const TRound&) { return LineLimit(); };
  const std::string link = "BM_SerialLinkRoundTrip", plainLoop = "BM_SerialPlainLoopRoundTrip";
  if (const TRatio ratio = times.Ratio(link, rate, link, limit))
    PrintRatioLine(ratio, AtLeast(0.9),
                   "serial link at %u baud: %.1f round trips/s, the line allows %.1f: %.3f of the limit", Baud,
                   times.MedianOf(link, rate), LineLimit(), ratio.Value);
  // The limit holds only if a loop with nothing in the way stays below it.
  if (const TRatio ratio = times.Ratio(plainLoop, rate, plainLoop, limit))
    PrintRatioLine(ratio, AtMost(1.0), "plain terminal loop to the same drive: %.1f round trips/s, %.3f of the limit",
                   times.MedianOf(plainLoop, rate), ratio.Value);
  const std::string udp = "BM_UdpLinkRoundTrip", udpPlain = "BM_UdpPlainSocketRoundTrip";
  if (const TRatio ratio = times.Ratio(udp, udpPlain, rate))
    PrintRatioLine(ratio, UdpGoal(), "UDP link: %.0f round trips/s beside %.0f of a plain socket loop: %.3f",
                   times.MedianOf(udp, rate), times.MedianOf(udpPlain, rate), ratio.Value);
  return 0;
}
