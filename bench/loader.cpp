// The loader service on a drive that drivesim serves on loopback UDP: 256 KiB written to
// the flash through "WriteFlash" in pieces of 16 bytes, as an Intel-HEX file hands them
// over, beside a plain block writer writing the same 512-byte blocks the plug-in sends
// (goal: the loader keeps at least 0.9 of the writer's rate). And the Intel-HEX reader
// on a 1 MiB file beside a buffered raw read of it (goal: at most 5 times as long, which
// catches reading byte by byte from the file).
#include <benchmark/benchmark.h>

#include <QFile>
#include <filesystem>
#include <fstream>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "update/IntelHexReader.h"
#include "update/LoaderService.h"
#include "update/UpdateLimits.h"

using namespace vt;

namespace {

constexpr std::uint32_t ImageSize = 256 * 1024;
constexpr std::uint32_t PieceSize = 16;
constexpr std::uint32_t FlashAddress = 0x00100000;
constexpr std::size_t HexFileSize = 1024 * 1024;

std::string Image() {
  std::string bytes(ImageSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  return bytes;
}

// A logged-in drive on loopback UDP with its loader service started; bytes are
// addresses (a word of 4 bytes spans 4 units). And a HEX file of about 1 MiB.
struct TRig : TBenchDrive {
  TRig() : TBenchDrive("loader", LoopbackUdp, u"GUEST", {"--increment=4"}) {
    DeviceManager()->RegisterServiceClass("LoaderService", DeviceServiceClassOf<TLoaderService>());
    Loader = AddService<TLoaderService>("LoaderService");
    bool wait = false;
    while (Loader->ServiceStatus() != dsStarted && Loader->ServiceStatus() != dsError) {
      Loader->StartUp(wait);
      Loop->StepOrWait();
    }
    Client.Connect(Loader);
    WriteHexFile();
    WriteBlocks();
  }
  ~TRig() {
    Client.Disconnect();
    std::filesystem::remove(HexFile);
  }
  // The image in 512-byte blocks, each one job of a block writer. Done once before the
  // measurements, so that both find the drive's flash holding the image already.
  void WriteBlocks() {
    auto* talk = Device->Sibling<TBasicTalkService>("TalkService");
    bool done = false;
    Writer.OnResponse = [&](TBlockTransfer*) { done = true; };
    for (std::uint32_t at = 0; at < ImageSize; at += LoaderMaxBlockSize) {
      Writer.Put(talk, FlashAddress + at, true);
      Writer.PutDataBuf(Bytes.data() + at, LoaderMaxBlockSize);
      done = false;
      Writer.Execute();
      while (!done) Loop->StepOrWait();
    }
  }
  void WriteHexFile() {
    std::ofstream out(HexFile, std::ios::binary);
    const std::string line = ":10000000000102030405060708090A0B0C0D0E0F78\r\n";
    for (std::size_t written = 0; written < HexFileSize; written += line.size()) out << line;
    out << ":00000001FF\r\n";
  }

  TLoaderService* Loader = nullptr;
  TLoaderClient Client;
  TBlockWriter Writer;
  const std::string Bytes = Image();
  const std::string HexFile = (std::filesystem::temp_directory_path() / "vt_bench_loader.h86").string();
};
TRig* GRig = nullptr;

void BM_LoaderWriteFlash(benchmark::State& state) {
  TRig& rig = *GRig;
  std::int64_t failed = 0;
  for (auto _ : state) {
    std::uint32_t at = 0;
    bool done = false, selected = false;
    rig.Client.Execute([&](TLoaderClient* C) {
      if (!selected) C->SetPlugin("WriteFlash"), selected = true;
      if (at == ImageSize) return C->Finish(), void(done = true);
      C->PluginData(FlashAddress + at, const_cast<char*>(rig.Bytes.data()) + at, PieceSize, false);
      at += PieceSize;
    });
    while (!done || rig.Client.ClientState() != lcsReady) rig.Loop->StepOrWait();
    failed += rig.Loader->CurrentPlugin()->ErrorFlag();
  }
  state.SetBytesProcessed(state.iterations() * ImageSize);
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_LoaderWriteFlash)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same blocks, each one job of a block writer.
void BM_PlainBlockWriter(benchmark::State& state) {
  for (auto _ : state) GRig->WriteBlocks();
  state.SetBytesProcessed(state.iterations() * ImageSize);
}
BENCHMARK(BM_PlainBlockWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HexParse(benchmark::State& state) {
  TIntelHexReader reader;
  std::int64_t records = 0;
  for (auto _ : state) {
    reader.Open(QString::fromStdString(GRig->HexFile));
    while (reader.GetNextHexLine() == hrtData) ++records;
    reader.Close();
  }
  state.counters["records"] = static_cast<double>(records / std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_HexParse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every byte of the file through the same chunked reads, summed.
void BM_BufferedRawRead(benchmark::State& state) {
  std::string chunk(HexReadChunkSize, '\0');
  for (auto _ : state) {
    QFile file(QString::fromStdString(GRig->HexFile));
    file.open(QIODevice::ReadOnly);
    unsigned sum = 0;
    for (qint64 n; (n = file.read(chunk.data(), HexReadChunkSize)) > 0;)
      for (qint64 i = 0; i < n; ++i) sum += static_cast<unsigned char>(chunk[i]);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BufferedRawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMeanTimes times;
  RunWithRig(GRig, times);
  benchmark::Shutdown();
  const double loader = times.Seconds["BM_LoaderWriteFlash/real_time"];
  const double writer = times.Seconds["BM_PlainBlockWriter/real_time"];
  const double parse = times.Seconds["BM_HexParse/real_time"];
  const double raw = times.Seconds["BM_BufferedRawRead/real_time"];
  PrintSummaryLine("256 KiB into flash over UDP through the loader in %.1f ms = %.2f x the plain block writer's rate "
                   "(%.1f ms; goal >= 0.9)",
                   loader * 1000, loader > 0 ? writer / loader : 0.0, writer * 1000);
  PrintSummaryLine("1 MiB Intel-HEX file parsed in %.2f ms = %.2f x a buffered raw read of it (%.2f ms; goal <= 5)",
                   parse * 1000, raw > 0 ? parse / raw : 0.0, raw * 1000);
  return 0;
}
