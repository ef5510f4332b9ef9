// The upload of a full recording from a drive's oscilloscope: 8 channels of 4,000
// two-byte samples (64,000 bytes), read as the oscilloscope service reads them, one block
// reader batch per channel at the buffer address the drive's get 60h gives, each after
// the last one's answer; timed from the first 0x30 request to the last answer. Over a
// pseudo-terminal that drivesim paces at 38400 baud, beside what the line allows (request
// and answer frames, ten bits a byte); over loopback UDP beside a plain socket loop sending
// the same block requests to the same drive, in rounds taken in turns with the uploads',
// by the median of the rounds' ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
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
TFigure GSerial;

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

void ReleaseUdpPair();

void BM_UploadOverSerial(benchmark::State& state) {
  ReleaseUdpPair();  // one rig at a time: each makes the program's main scheduler
  TRig rig(Baud);
  // Every channel's batch costs the same frames, so one channel's limit is the upload's.
  GSerial.Peer = BlockLineLimit(Baud, ChannelBytes, rig.BlockSize(), false);
  MeasureUploads(state, rig, GSerial);
  state.counters["line_limit_bytes_per_s"] = GSerial.Peer;
}
// Against a limit worked out, not measured: one round, whose upload alone takes 18 s.
BENCHMARK(BM_UploadOverSerial)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(BenchSeconds(5.0))
    ->Repetitions(1);

// The plain loop on the drive of a rig on loopback UDP: the upload's block reads, the same
// requests for the same bytes, through a connected socket, each after the last one's
// answer.
class TPlainBlockReads {
 public:
  explicit TPlainBlockReads(TRig& Rig) : FFd(ConnectedSocket(Rig.Sim.Udp4Addresses()[0], Rig.Sim.Udp4Ports()[0])) {
    timeval limit{2, 0};
    setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const auto block = static_cast<std::uint32_t>(Rig.BlockSize());
    for (const std::uint32_t address : Rig.Addresses)
      for (std::uint32_t done = 0; done < ChannelBytes; done += block) {
        const std::uint32_t n = std::min(block, ChannelBytes - done);
        const std::uint32_t at = address + TBlockTransfer::AddressUnits(*Rig.Talk, done);
        FRequests.push_back(
            {"\x30" + ValueToData(at, Rig.Talk->AddrFieldSize()) + static_cast<char>(n), static_cast<long>(2 + n)});
      }
  }
  ~TPlainBlockReads() { close(FFd); }
  TPlainBlockReads(const TPlainBlockReads&) = delete;
  TPlainBlockReads& operator=(const TPlainBlockReads&) = delete;

  // The seconds of one pass; Lost counts the answers of another size or none within 2 s.
  double Run(std::int64_t& Lost) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [request, answerSize] : FRequests) {
      send(FFd, request.data(), request.size(), 0);
      if (recv(FFd, FAnswer, sizeof FAnswer, 0) != answerSize) ++Lost;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  const int FFd;
  std::vector<std::pair<std::string, long>> FRequests;  // each with its answer's size
  char FAnswer[1024];  // a block read's answer is up to 255 bytes
};

// The UDP rig and its plain loop, made by the first round that needs them and kept for
// the rest: a rig per round would log in again each time.
struct TUdpPair {
  TRig Rig{LoopbackUdp};
  TPlainBlockReads Plain{Rig};
};
std::unique_ptr<TUdpPair> GUdpPair;
TUdpPair& UdpPair() {
  if (!GUdpPair) GUdpPair = std::make_unique<TUdpPair>();
  return *GUdpPair;
}
void ReleaseUdpPair() { GUdpPair.reset(); }

// The uploads and the plain loop's passes are benchmarks of their own, each round of ours
// set beside the plain round of the same number, in random order within a round: timed
// in turns within one benchmark, the plain pass always met the processors that the
// upload had just woken. Both count the recording's bytes per second of the round.
std::int64_t GUdpFailed = 0;

void SetBytesPerSecond(benchmark::State& State, std::int64_t Bytes, double Seconds) {
  State.SetBytesProcessed(Bytes);
  State.counters["bytes_per_s"] = Seconds > 0 ? static_cast<double>(Bytes) / Seconds : 0;
}

void BM_UploadOverUdp(benchmark::State& state) {
  TRig& rig = UdpPair().Rig;
  std::int64_t bytes = 0, failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::uint32_t read = rig.Upload();
    bytes += read;
    failed += read == 0;
  }
  SetBytesPerSecond(state, bytes, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  state.counters["failed"] = static_cast<double>(failed);
  GUdpFailed += failed;
}
BENCHMARK(BM_UploadOverUdp)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(RoundSeconds(1.5));

void BM_PlainBlockReadsOverUdp(benchmark::State& state) {
  TPlainBlockReads& plain = UdpPair().Plain;
  std::int64_t lost = 0;
  double seconds = 0;
  for (auto _ : state) seconds += plain.Run(lost);
  SetBytesPerSecond(state, state.iterations() * RecordingBytes, seconds);
  state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_PlainBlockReadsOverUdp)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(RoundSeconds(1.5));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  ReleaseUdpPair();
  benchmark::Shutdown();
  if (GSerial.BytesPerSecond > 0 && GSerial.Peer > 0)
    PrintGoalLine(GSerial.BytesPerSecond / GSerial.Peer, AtLeast(0.9),
                  "upload of a %u-byte recording over a serial line at %u baud: %.0f bytes/s, the line allows %.0f: "
                  "%.3f of the limit",
                  RecordingBytes, Baud, GSerial.BytesPerSecond, GSerial.Peer, GSerial.BytesPerSecond / GSerial.Peer);
  const std::string udp = "BM_UploadOverUdp", plain = "BM_PlainBlockReadsOverUdp";
  if (TRatio ratio = times.Ratio(udp, plain, Counter("bytes_per_s"))) {
    if (GUdpFailed) ratio.Value = 0;  // a failed upload fails the goal, whatever the rates
    PrintRatioLine(ratio, AtLeast(0.5),
                   "upload of a %u-byte recording over loopback UDP: %.0f bytes/s, plain socket block reads %.0f: "
                   "%.3f of them",
                   RecordingBytes, times.MedianCounter(udp, "bytes_per_s"), times.MedianCounter(plain, "bytes_per_s"),
                   ratio.Value);
  }
  return 0;
}
