// The loader service on a drive that drivesim serves on loopback UDP: 256 KiB written to
// the flash through "WriteFlash" in pieces of 16 bytes, as an Intel-HEX file hands them
// over, beside a plain block writer writing the same 512-byte blocks the plug-in sends,
// in turns with it, by the medians of the passes (goal: the loader keeps at least 0.95
// of the writer's rate). And the
// Intel-HEX reader on a 1 MiB file beside a plain hand-written decoder of it (goal: at
// most twice as long).
#include <benchmark/benchmark.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BenchDevices.h"
#include "BenchEffort.h"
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
double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Each write through the loader is followed by the same blocks written by the plain
// block writer, timed apart: the two take turns, so that both meet the same load on a
// shared machine.
void BM_LoaderWriteFlash(benchmark::State& state) {
  TRig& rig = *GRig;
  std::int64_t failed = 0;
  std::vector<double> loaderSeconds, writerSeconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t at = 0;
    bool done = false, selected = false;
    rig.Client.Execute([&](TLoaderClient* C) {
      if (!selected) C->SetPlugin("WriteFlash"), selected = true;
      if (at == ImageSize) return C->Finish(), void(done = true);
      C->PluginData(FlashAddress + at, const_cast<char*>(rig.Bytes.data()) + at, PieceSize, false);
      at += PieceSize;
    });
    while (!done || rig.Client.ClientState() != lcsReady) rig.Loop->StepOrWait();
    const double seconds = SecondsSince(start);
    state.SetIterationTime(seconds);
    loaderSeconds.push_back(seconds);
    failed += rig.Loader->CurrentPlugin()->ErrorFlag();
    const auto writerStart = std::chrono::steady_clock::now();
    rig.WriteBlocks();
    writerSeconds.push_back(SecondsSince(writerStart));
  }
  // The medians of the round's passes: one that a burst of load on the shared machine met
  // counts no more than any other.
  state.SetBytesProcessed(state.iterations() * ImageSize);
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["loader_ms"] = Median(loaderSeconds) * 1000;
  state.counters["plain_writer_ms"] = Median(writerSeconds) * 1000;
}
BENCHMARK(BM_LoaderWriteFlash)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(RoundSeconds(2.0));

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

// A plain hand-written decoder of the same records with the same checks, as one would
// write it for the job: the file in the same chunks, each record decoded where it lies
// (one cut by a chunk's end is moved to the front and completed by the next chunk), its
// digits through a table, its data copied out as the reader hands them over.
class TPlainHexDecoder {
 public:
  // The data records of the file, -1 for a damaged or cut one.
  std::int64_t Decode(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    std::int64_t records = 0;
    std::size_t kept = 0;
    bool lineFeed = true;  // one may come before a record
    for (;;) {
      const qint64 n = file.read(FText.data() + kept, HexReadChunkSize);
      if (n <= 0) return -1;  // no end record
      const char* p = FText.data();
      const char* end = p + kept + n;
      for (const char* cr; p != end; p = cr + 1, lineFeed = true) {
        if (lineFeed && *p == '\n') {
          lineFeed = false;
          if (++p == end) break;
        }
        cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (!cr) break;
        if (*p != ':') return -1;
        const int type = DecodeRecord(p + 1, cr);
        if (type < 0) return -1;
        if (type == 1) return records;
        records += type == 0;
      }
      kept = static_cast<std::size_t>(end - p);
      if (kept > HexMaxRecordDigits + 2) return -1;
      std::memmove(FText.data(), p, kept);
    }
  }
  std::uint32_t Address() const { return FAddress; }

 private:
  static constexpr std::array<std::int8_t, 256> Digits = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) values['A' + i] = static_cast<std::int8_t>(10 + i);
    return values;
  }();

  // The record type of the digits from Begin to End, -1 for a damaged record.
  int DecodeRecord(const char* Begin, const char* End) {
    const auto length = static_cast<std::size_t>(End - Begin);
    if (length < 10 || length % 2 != 0 || length > HexMaxRecordDigits) return -1;
    std::uint8_t bytes[HexMaxRecordDigits / 2];
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length / 2; ++i) {
      const int high = Digits[static_cast<unsigned char>(Begin[2 * i])];
      const int low = Digits[static_cast<unsigned char>(Begin[2 * i + 1])];
      if ((high | low) < 0) return -1;
      bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
      sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    if (sum != 0 || length / 2 != 5u + bytes[0]) return -1;
    switch (bytes[3]) {
      case 0:
        FAddress = FOffset + (static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2]);
        FData.assign(reinterpret_cast<const char*>(bytes + 4), bytes[0]);
        return 0;
      case 1: return 1;
      case 4:
        if (bytes[0] != 2) return -1;
        FOffset = (static_cast<std::uint32_t>(bytes[4]) << 8 | bytes[5]) << 16;
        return 4;
      default: return -1;
    }
  }

  std::vector<char> FText = std::vector<char>(HexReadChunkSize + HexMaxRecordDigits + 2);
  std::string FData;
  std::uint32_t FOffset = 0;
  std::uint32_t FAddress = 0;
};

void BM_PlainHexDecoder(benchmark::State& state) {
  TPlainHexDecoder decoder;
  std::int64_t records = 0;
  for (auto _ : state) {
    records += decoder.Decode(QString::fromStdString(GRig->HexFile));
    benchmark::DoNotOptimize(decoder.Address());
  }
  state.counters["records"] = static_cast<double>(records / std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PlainHexDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunWithRig(GRig, times);
  benchmark::Shutdown();
  const std::string write = "BM_LoaderWriteFlash";
  if (const TRatio rate = times.Ratio(write, Counter("plain_writer_ms"), write, Counter("loader_ms")))
    PrintRatioLine(rate, AtLeast(0.95),
                   "256 KiB into flash over UDP through the loader in %.1f ms = %.2f x the plain block writer's rate "
                   "(%.1f ms)",
                   times.MedianCounter(write, "loader_ms"), rate.Value, times.MedianCounter(write, "plain_writer_ms"));
  if (const TRatio ratio = times.Ratio("BM_HexParse", "BM_PlainHexDecoder", WallTime))
    PrintRatioLine(ratio, AtMost(2), "1 MiB Intel-HEX file read in %.2f ms = %.2f x a plain HEX decoder (%.2f ms)",
                   times.Seconds["BM_HexParse"] * 1000, ratio.Value, times.Seconds["BM_PlainHexDecoder"] * 1000);
  return 0;
}
