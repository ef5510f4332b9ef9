// "Read Drive" of a correction table over loopback UDP: the table reader's steps in a
// task of the main scheduler, one 8-byte block read per step of the Part's pacing (its
// 20 ms waits, which an answer that came ends at once, and the 300 ms poll that the
// answer ends). Prints the time per block beside a plain round trip of one such block
// read by the block reader alone, on the same drive in the same run; goal within 1.2×.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "devices/services/BlockTransfer.h"
#include "runtime/Tasks.h"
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

// The whole table read in the task "ReadDrive", as the window runs it.
void BM_ReadTable(benchmark::State& State) {
  TMxSignal signal;
  TCorrectionTableReader reader(signal);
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
  for (auto _ : State) {
    done = false;
    reader.Begin(GRig->Talk(), RelTableRam);
    signal.SetReady(true);  // the header step at once
    while (!done) GRig->Loop->StepOrWait();
    if (reader.Phase() != rpDone || reader.Blocks().Data.size() != TableBlocks - 3) ++failed;
  }
  State.counters["blocks"] = TableBlocks;
  State.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(BenchSeconds(3.0));

// One 8-byte block read by the block reader, nothing else.
void BM_PlainRoundTrip(benchmark::State& State) {
  TBlockReader reader;
  bool done = false;
  reader.OnResponse = [&](TBlockTransfer*) { done = true; };
  for (auto _ : State) {
    done = false;
    reader.Clear();
    reader.Put(GRig->Talk(), RelTableRam, TableBlockSize);
    reader.Execute();
    while (!done) GRig->Loop->StepOrWait();
  }
}
BENCHMARK(BM_PlainRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(BenchSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMeanTimes times;
  RunWithRig(GRig, times);
  benchmark::Shutdown();
  const auto table = times.Seconds.find("BM_ReadTable/min_time:3.000/real_time");
  const auto trip = times.Seconds.find("BM_PlainRoundTrip/min_time:3.000/real_time");
  if (table == times.Seconds.end() || trip == times.Seconds.end()) return 0;
  const double perBlock = table->second / TableBlocks;
  PrintSummaryLine("Read Drive over loopback UDP: %.3f ms per block, the pacing's plain round trip %.3f ms "
                   "(its 20 ms waits end at the answer): %.2fx (goal <= 1.2)",
                   perBlock * 1000, trip->second * 1000, perBlock / trip->second);
  return 0;
}
