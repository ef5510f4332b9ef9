// Drive round trips the way the device services make them: talk actors on the main
// scheduler, through the talk server's executors on its talk threads, to drivesim on
// loopback UDP and back (two threads and the drive's process). One drive beside a
// plain socket loop to the same drive, eight drives at once beside one thread's plain
// socket loop to the same eight (each round beside a round of its peer run in turn),
// and one drive while six silent ones keep more requests waiting than there are
// executors beside the same drive alone; and what a wake between two threads costs on
// this machine, which those round trips pay for.
#include <benchmark/benchmark.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "BenchEffort.h"
#include "BenchRuntime.h"
#include "BenchSummary.h"
#include "Launcher.h"
#include "PlainSocketLoop.h"
#include "RawFramePattern.h"
#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkMessages.h"
#include "comm/server/TalkServer.h"
#include "runtime/coding/Conversions.h"
#include "runtime/messages/MessageCoding.h"
#include "runtime/tasks/QtSchedulerBridge.h"

using namespace vt;

namespace {

constexpr int DriveCount = 8;
// Silent drives (1 to 6) with requests waiting each, as a device's services keep them
// (status, parameters, variables, scope): more than the executors at first.
constexpr int SilentDrives = 6;
constexpr int SilentRequests = 4;
static_assert(SilentDrives * SilentRequests > ServerActorCount);
// Short time-outs, so that the silent drives' requests come and go during the run.
constexpr std::int32_t SilentTimeout = 100;
// A word read: 10 and a 4-byte address; the answer 10 00 and 4 data bytes.
const std::string Request("\x10\x00\x00\x00\x00", 5);
constexpr int AnswerSize = 6;

struct THandoff {
  double RoundTrip = 0, Waker = 0, Peer = 0;  // microseconds
} GHandoff;
// The rates and processor times printed are the medians of the rounds.
// Processor time per round trip in microseconds, of the talk threads, of drivesim and of
// the requesting thread (the main scheduler's): on a loaded machine what each costs per
// telegram shows what the rates, which wait for other processes, hide; a thread whose
// cost times the rate nears a second is the bound.
struct TCosts {
  double Talk = 0, Drive = 0, Main = 0;
};

// The processor time the scheduler counted for a task of /proc (a thread or a process),
// in seconds.
double ScheduledSeconds(const std::filesystem::path& Task) {
  double nanoseconds = 0;
  std::ifstream(Task / "schedstat") >> nanoseconds;
  return nanoseconds * 1e-9;
}

// The talk threads', that of the child processes (drivesim) and the calling thread's.
TCosts ProcessorSeconds() {
  TCosts seconds;
  seconds.Main = ScheduledSeconds("/proc/thread-self");
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name.starts_with("TalkScheduler")) seconds.Talk += ScheduledSeconds(task.path());
    std::ifstream children(task.path() / "children");
    for (int pid; children >> pid;) seconds.Drive += ScheduledSeconds("/proc/" + std::to_string(pid));
  }
  return seconds;
}

// Eight drives, each a drivesim of its own on an address of its own: they answer side by
// side, as eight devices do, and no one drive's process bounds what the link can carry.
drivesim::TDriveSim& Drive(int Index) {
  static const std::vector<std::unique_ptr<drivesim::TDriveSim>> sims = [] {
    std::vector<std::unique_ptr<drivesim::TDriveSim>> drives;
    for (int i = 1; i <= DriveCount; ++i)
      drives.push_back(std::make_unique<drivesim::TDriveSim>(
          std::vector<std::string>{"--log=/dev/null", "--udp4=127.0.0." + std::to_string(i)}));
    return drives;
  }();
  return *sims[Index];
}

// The runtime's globals, the talk server (first), the talk client with the test's raw
// pattern, and a link to each drive opened by command.
struct TRig : TBenchRuntime {
  TRig() {
    Server = std::make_unique<TTalkServer>();
    Server->AddPortDriver("ETH", std::make_unique<TETHDriver>());
    Replies = std::make_unique<TMxQueue>();
    Replies->LogOn(0);
    Client = std::make_unique<TTalkClient>();
    Client->RegisterTalkPattern(&Raw);
    for (int i = 0; i < DriveCount; ++i) Services.emplace_back(Open(i));
  }
  ~TRig() {
    Client.reset();
    Server.reset();
    Replies.reset();
  }
  std::int32_t Open(int Index) {
    TMessageWriter writer;
    writer.CreateMessage();
    writer.PutCommand("OpenDevice");
    writer.PutParameter("ETH");
    MsgPutInt(0, writer);
    MsgPutInt(4, writer);
    MsgPutInt(static_cast<std::int32_t>(IPStrToInt(Drive(Index).Udp4Addresses()[0])), writer);
    MsgPutInt(Drive(Index).Udp4Ports()[0], writer);
    MsgPutInt(5, writer);
    writer.GetItem()->SetReceiver(TalkServerIdent + 1, TalkServerDomain, 1);
    Replies->SendMessage(writer.GetItem());
    while (Replies->MessageCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TMessageReader reader;
    reader.SetItem(Replies->GetMessage());
    reader.GetCommand();
    const bool ok = reader.GetParameter() == "OK";
    const std::int32_t handle = ok ? std::stoi(reader.GetParameter()) : -1;
    reader.DestroyMessage();
    if (!ok) std::fprintf(stderr, "drive %d could not be opened\n", Index);
    return handle;
  }

  std::unique_ptr<TTalkServer> Server;
  std::unique_ptr<TMxQueue> Replies;
  std::unique_ptr<TTalkClient> Client;
  TRawFramePattern Raw;
  std::deque<TTestTalkService> Services;
};

TRig* GRig = nullptr;

// UDP datagrams received on this machine's loopback so far (requests and answers): how
// many a round trip costs shows resends and extra frames.
double UdpDatagramsIn() {
  std::ifstream snmp("/proc/net/snmp");
  bool values = false;  // the second "Udp:" line holds the numbers
  for (std::string line; std::getline(snmp, line);)
    if (line.starts_with("Udp: ") && std::exchange(values, true)) return std::stod(line.substr(5));
  return 0;
}

// Actors for the first Drives drives, each executing its one record again as soon as
// the answer is in; the benchmark's thread steps the main scheduler.
double MeasureActors(benchmark::State& State, int Drives) {
  std::vector<std::unique_ptr<TTalkActor>> actors;
  std::int64_t done = 0, lost = 0;
  for (int i = 0; i < Drives; ++i) {
    actors.push_back(GRig->Client->GetActor());
    TTalkActor& a = *actors.back();
    GRig->Raw.Put(a, &GRig->Services[i], Request);
    a.OnResponse = [&](TTalkActor* Actor) {
      ++done;
      if (Actor->GetResult() != 0) ++lost;
      Actor->Execute();
    };
  }
  TMxPlainLoop loop(MxScheduler());
  const TCosts before = ProcessorSeconds();
  const double datagrams = UdpDatagramsIn();
  const auto start = std::chrono::steady_clock::now();
  for (auto& a : actors) a->Execute();
  constexpr std::int64_t Batch = 100;
  std::int64_t target = 0;
  while (State.KeepRunningBatch(Batch)) {
    // The answers count themselves in done while the loop steps.
    target += Batch;
    while (done < target) loop.StepOrWait();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = done / seconds;
  const TCosts after = ProcessorSeconds();
  State.counters["datagrams_per_round_trip"] = (UdpDatagramsIn() - datagrams) / done;
  const TCosts costs{(after.Talk - before.Talk) * 1e6 / done, (after.Drive - before.Drive) * 1e6 / done,
                     (after.Main - before.Main) * 1e6 / done};
  // The last requests finish before the actors go back to the pool.
  for (auto& a : actors) a->OnResponse = [&](TTalkActor*) { ++done; };
  const std::int64_t last = done + Drives;
  while (done < last) loop.StepOrWait();
  for (auto& a : actors) GRig->Client->PutActor(a);
  State.counters["round_trips_per_s"] = rate;
  State.counters["lost"] = static_cast<double>(lost);
  State.counters["talk_us_per_round_trip"] = costs.Talk;
  State.counters["drivesim_us_per_round_trip"] = costs.Drive;
  State.counters["main_us_per_round_trip"] = costs.Main;
  return rate;
}

void BM_TalkServerOneDrive(benchmark::State& state) { MeasureActors(state, 1); }
BENCHMARK(BM_TalkServerOneDrive)->UseRealTime()->MinTime(RoundSeconds(2.5));

void BM_TalkServerEightDrives(benchmark::State& state) { MeasureActors(state, DriveCount); }
BENCHMARK(BM_TalkServerEightDrives)->UseRealTime()->MinTime(RoundSeconds(2.5));

// Drive 0 while drives 1 to 6 are silent, each with SilentRequests requests that are
// sent again as soon as they failed.
void BM_TalkServerBesideSilentDrives(benchmark::State& state) {
  shortTimeout = SilentTimeout;
  std::vector<std::unique_ptr<TTalkActor>> silent;
  std::int64_t pending = 0;
  for (int drive = 1; drive <= SilentDrives; ++drive) {
    Drive(drive).Set("silent=1");
    for (int i = 0; i < SilentRequests; ++i) {
      silent.push_back(GRig->Client->GetActor());
      GRig->Raw.Put(*silent.back(), &GRig->Services[drive], Request);
      silent.back()->OnResponse = [](TTalkActor* Actor) { Actor->Execute(); };
      silent.back()->Execute();
      ++pending;
    }
  }
  MeasureActors(state, 1);
  // The silent drives' last requests fail before their actors go back to the pool.
  for (auto& a : silent) a->OnResponse = [&](TTalkActor*) { --pending; };
  TMxPlainLoop loop(MxScheduler());
  while (pending > 0) loop.StepOrWait();
  for (auto& a : silent) GRig->Client->PutActor(a);
  for (int drive = 1; drive <= SilentDrives; ++drive) Drive(drive).Set("silent=0");
  ResetTimeouts();
}
BENCHMARK(BM_TalkServerBesideSilentDrives)->UseRealTime()->MinTime(RoundSeconds(2.0));

void BM_PlainSocketOneDrive(benchmark::State& state) {
  PlainSocketRoundTrips(state, Drive(0).Udp4Addresses()[0], Drive(0).Udp4Ports()[0], Request, AnswerSize);
}
BENCHMARK(BM_PlainSocketOneDrive)->UseRealTime()->MinTime(RoundSeconds(2.5));

void BM_PlainSocketEightDrives(benchmark::State& state) {
  std::vector<std::pair<std::string, std::uint16_t>> drives;
  for (int i = 0; i < DriveCount; ++i) drives.emplace_back(Drive(i).Udp4Addresses()[0], Drive(i).Udp4Ports()[0]);
  const TCosts before = ProcessorSeconds();
  const double datagrams = UdpDatagramsIn();
  PlainSocketRoundTripsToEach(state, drives, Request);
  const double done = static_cast<double>(state.iterations());
  state.counters["drivesim_us_per_round_trip"] = (ProcessorSeconds().Drive - before.Drive) * 1e6 / done;
  state.counters["datagrams_per_round_trip"] = (UdpDatagramsIn() - datagrams) / done;
}
BENCHMARK(BM_PlainSocketEightDrives)->UseRealTime()->MinTime(RoundSeconds(2.5));

// Two threads that wake each other in turn through eventfds, one round trip per
// iteration: what a hop between threads costs here, in time and in processor time on
// either side. One drive's round trip through the talk server makes four such hops
// (requesting thread, talk thread, drive, talk thread, requesting thread), and every
// thread of the eight drives' runs pays for those it makes and those it sleeps in.
void BM_ThreadHandoff(benchmark::State& state) {
  const int there = eventfd(0, EFD_CLOEXEC), back = eventfd(0, EFD_CLOEXEC);
  std::atomic<bool> stop{false};
  double peerSeconds = 0;
  std::thread peer([&] {
    for (std::uint64_t count; read(there, &count, sizeof count) > 0 && !stop;) write(back, &count, sizeof count);
    peerSeconds = ScheduledSeconds("/proc/thread-self");
  });
  const std::uint64_t one = 1;
  std::uint64_t count;
  const double wakerBefore = ScheduledSeconds("/proc/thread-self");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    write(there, &one, sizeof one);
    read(back, &count, sizeof count);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double waker = ScheduledSeconds("/proc/thread-self") - wakerBefore;
  stop = true;
  write(there, &one, sizeof one);
  peer.join();
  close(there);
  close(back);
  const double n = static_cast<double>(state.iterations());
  GHandoff = {seconds * 1e6 / n, waker * 1e6 / n, peerSeconds * 1e6 / n};
  state.counters["round_trip_us"] = GHandoff.RoundTrip;
  state.counters["waker_us_per_round_trip"] = GHandoff.Waker;
  state.counters["peer_us_per_round_trip"] = GHandoff.Peer;
}
BENCHMARK(BM_ThreadHandoff)->UseRealTime()->MinTime(RoundSeconds(1.0));

// The medians of a benchmark's rounds: its rate and its processor times.
struct TRoundsMedian {
  TRoundsMedian(const TMeanTimes& Times, const std::string& Function)
      : Rate(Times.MedianCounter(Function, "round_trips_per_s")),
        Costs{Times.MedianCounter(Function, "talk_us_per_round_trip"),
              Times.MedianCounter(Function, "drivesim_us_per_round_trip"),
              Times.MedianCounter(Function, "main_us_per_round_trip")} {}
  double Rate;
  TCosts Costs;
};

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunWithRig(GRig, times);
  benchmark::Shutdown();
  const TRoundsMedian one(times, "BM_TalkServerOneDrive"), eight(times, "BM_TalkServerEightDrives");
  const double plainOne = times.MedianCounter("BM_PlainSocketOneDrive", "round_trips_per_s");
  const double plainEight = times.MedianCounter("BM_PlainSocketEightDrives", "round_trips_per_s");
  const double plainEightDrive = times.MedianCounter("BM_PlainSocketEightDrives", "drivesim_us_per_round_trip");
  const TRoundFigure rate = Counter("round_trips_per_s");
  if (const TRatio ratio = times.Ratio("BM_TalkServerOneDrive", "BM_PlainSocketOneDrive", rate))
    PrintRatioLine(ratio, AtLeast(0.5),
                   "one drive through the talk server: %.0f round trips/s beside %.0f of a plain socket loop: %.3f",
                   one.Rate, plainOne, ratio.Value);
  // One thread with bare sockets to the same eight drives, in the same run: what the link
  // adds to the round trips of many drives at once.
  if (const TRatio ratio = times.Ratio("BM_TalkServerEightDrives", "BM_PlainSocketEightDrives", rate))
    PrintRatioLine(ratio, AtLeast(0.7),
                   "eight drives at once: %.0f round trips/s beside %.0f of one thread's plain socket loop to the same "
                   "eight: %.3f; processor time per round trip: the talk threads %.1f us (one drive: %.1f us), "
                   "drivesim %.1f us (%.1f us; beside the plain loop %.1f us), the requesting thread %.1f us "
                   "(%.1f us)",
                   eight.Rate, plainEight, ratio.Value, eight.Costs.Talk, one.Costs.Talk, eight.Costs.Drive,
                   one.Costs.Drive, plainEightDrive, eight.Costs.Main, one.Costs.Main);
  const std::string besideSilent = "BM_TalkServerBesideSilentDrives";
  if (const TRatio ratio = times.Ratio("BM_TalkServerOneDrive", besideSilent, rate))
    PrintRatioLine(ratio, AtMost(2),
                   "1 healthy drive beside 6 silent ones: %.0f us per round trip beside %.0f us unloaded: %.2f x",
                   1e6 / times.MedianOf(besideSilent, rate), 1e6 / one.Rate, ratio.Value);
  if (GHandoff.RoundTrip > 0)
    PrintSummaryLine("two threads that wake each other: %.1f us per round trip, processor time %.1f us on the waking "
                     "side and %.1f us on the other; one drive through the talk server makes two such round trips",
                     GHandoff.RoundTrip, GHandoff.Waker, GHandoff.Peer);
  return 0;
}
