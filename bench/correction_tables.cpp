// "Read Drive" of a correction table over loopback UDP: the table reader's steps in a
// task of the main scheduler, one 8-byte block read per step of the reader's pacing (its
// 20 ms waits, which an answer that came ends at once, and the 300 ms poll that the
// answer ends). Prints the time per block beside a plain round trip of one such block
// read by the block reader alone, on the same drive in turns with the table reads; goal
// within 1.2×.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "devices/services/BlockTransfer.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/TableReader.h"
#include "tuning/TuningLimits.h"

using namespace vt;

namespace {

// The sample reluctance table: 3 headers and 32 data blocks.
constexpr int TableBlocks = 3 + 32;

struct TRig : TBenchDrive {
  TRig() : TBenchDrive(VT_DATA_DIR, LoopbackUdp, u"GUEST") {}
  TBasicTalkService* Talk() const { return Device->Sibling<TBasicTalkService>("TalkService"); }
};

TRig* GRig = nullptr;

// The time of Count plain round trips of one 8-byte block each, read by the block reader
// alone, nothing else.
double PlainRoundTrips(TBlockReader& Reader, int Count) {
  bool done = false;
  Reader.OnResponse = [&](TBlockTransfer*) { done = true; };
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Count; ++i) {
    done = false;
    Reader.Clear();
    Reader.Put(GRig->Talk(), RelTableRam, TableBlockSize);
    Reader.Execute();
    while (!done) GRig->Loop->StepOrWait();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole table read in the task "ReadDrive", as the window runs it. Each read is
// followed by as many plain round trips as the table has blocks, timed apart: the two
// take turns, so that both meet the same load on a shared machine.
void BM_ReadTable(benchmark::State& State) {
  TMxSignal signal;
  TCorrectionTableReader reader(signal);
  TBlockReader plain;
  bool done = false;
  TMxTask task("ReadDrive");
  task.OnExecute = [&](TMxTask* Task) {
    if (done) {
      signal.SetReady(false);
      return Task->WaitFor(&signal, 1000);
    }
    const std::int64_t wait = reader.Step();
    if (reader.Phase() == rpDone || reader.Phase() == rpError) done = true;
    TableWait(*Task, signal, wait);
  };
  task.Start();
  std::int64_t failed = 0;
  double tableSeconds = 0, plainSeconds = 0;
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    done = false;
    reader.Begin(GRig->Talk(), RelTableRam);
    signal.SetReady(true);  // the header step at once
    while (!done) GRig->Loop->StepOrWait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    State.SetIterationTime(seconds);
    tableSeconds += seconds;
    if (reader.Phase() != rpDone || reader.Blocks().Data.size() != TableBlocks - 3) ++failed;
    plainSeconds += PlainRoundTrips(plain, TableBlocks);
  }
  const auto reads = static_cast<double>(std::max<std::int64_t>(State.iterations(), 1));
  // The round's mean times of a table read's block and of a plain round trip.
  State.counters["blocks"] = TableBlocks;
  State.counters["failed"] = static_cast<double>(failed);
  State.counters["block_us"] = tableSeconds * 1e6 / (reads * TableBlocks);
  State.counters["plain_trip_us"] = plainSeconds * 1e6 / (reads * TableBlocks);
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(RoundSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunWithRig(GRig, times);
  benchmark::Shutdown();
  const std::string read = "BM_ReadTable";
  if (const TRatio ratio = times.Ratio(read, Counter("block_us"), read, Counter("plain_trip_us")))
    PrintRatioLine(ratio, AtMost(1.2),
                   "Read Drive over loopback UDP: %.3f ms per block, the pacing's plain round trip %.3f ms "
                   "(its 20 ms waits end at the answer): %.2fx",
                   times.MedianCounter(read, "block_us") / 1000, times.MedianCounter(read, "plain_trip_us") / 1000,
                   ratio.Value);
  return 0;
}
