// The upload of a full recording from a drive's oscilloscope: 8 channels of 4,000
// two-byte samples (64,000 bytes), read as the oscilloscope service reads them, one block
// reader batch per channel at the buffer address the drive's get 60h gives, each after
// the last one's answer; timed from the first 0x30 request to the last answer. Over a
// pseudo-terminal that drivesim paces at 38400 baud, beside what the line allows (request
// and answer frames, ten bits a byte); over loopback UDP beside the plain socket loop of
// PlainSocketLoop.h sending the same block requests to the same drive in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "BlockLineLimit.h"
#include "PlainSocketLoop.h"
#include "devices/services/BlockTransfer.h"
#include "oscilloscope/ScopeTelegrams.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 38400;
// One in the check-only run, which asks only that the uploads go through.
constexpr int Channels = BenchCheckOnly ? 1 : 8;
constexpr std::uint32_t ChannelBytes = 4000 * 2;
constexpr std::uint32_t RecordingBytes = Channels * ChannelBytes;

// Each upload's data bytes per second, and its peer: the line limit or the plain loop.
struct TFigure {
  double BytesPerSecond = 0;
  double Peer = 0;
};
TFigure GSerial, GUdp;

// "BOX1" logged in to a drive with its oscilloscope, the talk service's patterns and the
// buffer address of every channel.
struct TRig : TBenchDrive {
  explicit TRig(std::uint32_t ABaud)
      : TBenchDrive(std::filesystem::temp_directory_path().string(), ABaud, u"GUEST", {"--running=0"}) {
    Talk = Device->Sibling<TBasicTalkService>("TalkService");
    Scope = std::make_unique<TScopeServiceCollection>(Talk, Talk->ProtocolVersion());
    for (int c = 0; c < Channels; ++c) Addresses.push_back(ChannelAddress(c));
  }
  ~TRig() { TalkClient()->PutActor(Actor); }

  // Get 60h of Channel, or 0 when the drive refused it.
  std::uint32_t ChannelAddress(int Channel) {
    bool done = false;
    Actor->Clear();
    Actor->OnResponse = [&](TTalkActor*) { done = true; };
    Scope->GetRequest()->Put(*Actor, ChannelAddressPayload(Channel), 0);
    Actor->Execute();
    while (!done) Loop->StepOrWait();
    if (Actor->GetResult() != 0) return 0;
    return DecodeChannelAddress(Scope->GetRequest()->GetResponse(*Actor), Talk->AddrFieldSize()).value_or(0);
  }
  // One upload: every channel's batch after the last one's answer. The bytes read, 0
  // when a batch failed.
  std::uint32_t Upload() {
    std::uint32_t bytes = 0;
    for (const std::uint32_t address : Addresses) {
      bool done = false;
      Reader.OnResponse = [&](TBlockTransfer*) { done = true; };
      Reader.Put(Talk, address, ChannelBytes);
      Reader.Execute();
      while (!done) Loop->StepOrWait();
      if (Reader.GetResult() != 0) return 0;
      benchmark::DoNotOptimize(Reader.GetData(ChannelBytes));
      bytes += ChannelBytes;
    }
    return bytes;
  }
  int BlockSize() const { return Talk->FGetMemoryBlock->GetMaxSize(); }

  TBasicTalkService* Talk = nullptr;
  std::unique_ptr<TScopeServiceCollection> Scope;
  std::unique_ptr<TTalkActor> Actor = TalkClient()->GetActor();
  TBlockReader Reader;
  std::vector<std::uint32_t> Addresses;
};

// Uploads over Rig, one per iteration; their data bytes per second into Figure.
void MeasureUploads(benchmark::State& State, TRig& Rig, TFigure& Figure) {
  std::int64_t bytes = 0, failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    const std::uint32_t read = Rig.Upload();
    bytes += read;
    failed += read == 0;
  }
  Figure.BytesPerSecond =
      static_cast<double>(bytes) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  State.SetBytesProcessed(bytes);
  State.counters["failed"] = static_cast<double>(failed);
}

void BM_UploadOverSerial(benchmark::State& state) {
  TRig rig(Baud);
  // Every channel's batch costs the same frames, so one channel's limit is the upload's.
  GSerial.Peer = BlockLineLimit(Baud, ChannelBytes, rig.BlockSize(), false);
  MeasureUploads(state, rig, GSerial);
  state.counters["line_limit_bytes_per_s"] = GSerial.Peer;
}
BENCHMARK(BM_UploadOverSerial)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(5.0));

void BM_UploadOverUdp(benchmark::State& state) {
  TRig rig(LoopbackUdp);
  MeasureUploads(state, rig, GUdp);
}
BENCHMARK(BM_UploadOverUdp)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(3.0));

// The plain loop on the UDP rig's drive: block reads of the reader's largest block at the
// first channel's buffer, as the uploads send them.
void BM_PlainBlockReadsOverUdp(benchmark::State& state) {
  TRig rig(LoopbackUdp);
  const int block = rig.BlockSize();
  const std::string request = "\x30" + ValueToData(rig.Addresses.front(), rig.Talk->AddrFieldSize()) +
                              static_cast<char>(block);
  const double rate = PlainSocketRoundTrips(state, rig.Sim.Udp4Addresses()[0], rig.Sim.Udp4Ports()[0], request, 2 + block);
  GUdp.Peer = rate * block;
}
BENCHMARK(BM_PlainBlockReadsOverUdp)->UseRealTime()->MinTime(BenchSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (GSerial.BytesPerSecond > 0 && GSerial.Peer > 0)
    PrintGoalLine(GSerial.BytesPerSecond / GSerial.Peer, AtLeast(0.9),
                  "upload of a %u-byte recording over a serial line at %u baud: %.0f bytes/s, the line allows %.0f: "
                  "%.3f of the limit",
                  RecordingBytes, Baud, GSerial.BytesPerSecond, GSerial.Peer, GSerial.BytesPerSecond / GSerial.Peer);
  if (GUdp.BytesPerSecond > 0 && GUdp.Peer > 0)
    PrintGoalLine(GUdp.BytesPerSecond / GUdp.Peer, AtLeast(0.5),
                  "upload of a %u-byte recording over loopback UDP: %.0f bytes/s, plain socket block reads %.0f: "
                  "%.3f of them",
                  RecordingBytes, GUdp.BytesPerSecond, GUdp.Peer, GUdp.BytesPerSecond / GUdp.Peer);
  return 0;
}
