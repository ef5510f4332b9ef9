// Block transfers over a pseudo-terminal that drivesim paces at 115200 baud, through the
// talk server to a drive logged in as GUEST: a raw talk actor full of block-read records
// of the largest size one frame holds (252 bytes), and 64 KiB read by the block reader
// and written by the block writer, each transfer one actor batch. Prints each one's data
// bytes per second as a fraction of what the line allows (request and answer frames of
// each block, ten bits a byte). A script reads 64 KiB of flash by "FlashBlockReader"
// and takes it as hexadecimal text: its bytes per second beside the bare flash reader's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchEffort.h"
#include "BenchRuntime.h"
#include "BenchSummary.h"
#include "BlockLineLimit.h"
#include "Launcher.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "comm/server/TalkServer.h"
#include "devices/DeviceManager.h"
#include "devices/services/BlockTransfer.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"
#include "sl/storage/FileStorage.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 115200;
// Blocks per actor: one request message carries them all.
constexpr int BlocksPerActor = 16;

// A 64 KiB transfer of the block reader and writer.
constexpr std::uint32_t TransferSize = 64 * 1024;

// Each benchmark's data bytes per second and what the line allows them.
TTransferFigure GRawRead, GReader, GWriter, GFlashReader, GScript;
int GBlockSize = 0;

// The runtime's globals, the talk server (first) with the drive's terminal, the talk
// client with the patterns, and a device logged in as GUEST.
struct TRig : TBenchRuntime {
  TRig() : Sim({"--pty", "--baud=115200", "--log=/dev/null"}) {
    InstallDebugManager(std::make_unique<TDebugManager>(std::filesystem::path()));
    Server = std::make_unique<TTalkServer>();
    Server->AddSerialPortDriver(Sim.Ptys()[0], Baud);
    CreateTalkClient();
    RegisterTelegramPatterns(*TalkClient());
    auto profiles = MakeRef<TSLDictionary>();
    auto online = MakeRef<TSLDictionary>();
    online->AddObject(u"DeviceType", new TSLString(false, u"Online"));
    profiles->AddObject(u"VorlixOnline", online.get());
    auto devices = MakeRef<TSLDictionary>();
    devices->AddObject(u"Profiles", profiles.get());
    CreateDeviceManager(devices.get());
    DeviceManager()->RegisterServiceClass("TalkService", DeviceServiceClassOf<TBasicTalkService>());
    TDevice* device = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
    device->SetStrVar(u"PortName", AnsiToWide(Sim.Ptys()[0]));
    device->SetStrVar(u"UserName", u"GUEST");
    auto settings = MakeRef<TSLDictionary>();
    settings->AddObject(u"Name", new TSLString(false, u"TalkService"));
    Service = static_cast<TBasicTalkService*>(device->CreateService("TalkService", settings.get()));
    bool wait = false;
    Service->StartUp(wait);
    Loop = std::make_unique<TMxPlainLoop>(MxScheduler());
    while (Service->ServiceStatus() == dsStarting) Loop->StepOrWait();
    if (Service->ServiceStatus() != dsStarted) std::fprintf(stderr, "the login failed\n");
  }
  ~TRig() {
    Loop.reset();
    FreeDeviceManager();
    FreeTalkClient();
    Server.reset();
    InstallDebugManager(nullptr);
  }

  drivesim::TDriveSim Sim;
  std::unique_ptr<TTalkServer> Server;
  TBasicTalkService* Service = nullptr;
  std::unique_ptr<TMxPlainLoop> Loop;
};

double LineLimit(std::uint32_t Size, int BlockSize, bool DataInRequest) {
  return BlockLineLimit(Baud, Size, BlockSize, DataInRequest);
}

// Runs one transfer to its callback; counts its data bytes unless it failed.
void RunTransfer(TRig& Rig, TBlockTransfer& Transfer, std::int64_t& Bytes, std::int64_t& Failed) {
  bool done = false;
  Transfer.OnResponse = [&](TBlockTransfer*) { done = true; };
  Transfer.Execute();
  while (!done) Rig.Loop->StepOrWait();
  if (Transfer.GetResult() == 0)
    Bytes += Transfer.GetSize();
  else
    ++Failed;
}

void Report(benchmark::State& State, TTransferFigure& Figure, std::int64_t Bytes, std::int64_t Failed, double Seconds) {
  Figure.BytesPerSecond = Bytes / Seconds;
  State.SetBytesProcessed(Bytes);
  State.counters["rate_bytes_per_s"] = Figure.BytesPerSecond;
  State.counters["line_limit_bytes_per_s"] = Figure.LineLimit;
  State.counters["failed"] = static_cast<double>(Failed);
}

void BM_BlockReadOverSerial(benchmark::State& state) {
  TRig rig;
  const TGetBlockPattern& read = *rig.Service->FGetMemoryBlock;
  GBlockSize = read.GetMaxSize();
  std::unique_ptr<TTalkActor> actor = TalkClient()->GetActor();
  bool done = false;
  std::int64_t bytes = 0, failed = 0;
  actor->OnResponse = [&](TTalkActor* A) {
    for (int i = 0; i < A->Count(); ++i) {
      if (A->GetResult() == 0)
        bytes += static_cast<std::int64_t>(read.GetData(*A).size());
      else
        ++failed;
      if (i + 1 < A->Count()) A->Next();
    }
    done = true;
  };
  const auto start = std::chrono::steady_clock::now();
  std::int32_t address = 0;
  for (auto _ : state) {
    actor->Clear();
    for (int i = 0; i < BlocksPerActor; ++i, address += GBlockSize / rig.Service->DataFieldSize())
      read.Put(*actor, address, static_cast<std::uint8_t>(GBlockSize), i);
    done = false;
    actor->Execute();
    while (!done) rig.Loop->StepOrWait();
  }
  GRawRead.LineLimit = LineLimit(BlocksPerActor * GBlockSize, GBlockSize, false);
  Report(state, GRawRead, bytes, failed,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  TalkClient()->PutActor(actor);
}
// Held to a limit worked out, not measured: one round.
BENCHMARK(BM_BlockReadOverSerial)->UseRealTime()->MinTime(BenchSeconds(3.0))->Repetitions(1);

// 64 KiB read by a reader of class TReader, whose requests Pattern of the service makes.
template <class TReader>
void ReadOverSerial(benchmark::State& state, TTransferFigure& Figure,
                    std::unique_ptr<TGetBlockPattern> TBasicTalkService::*Pattern) {
  TRig rig;
  TReader reader;
  Figure.LineLimit = LineLimit(TransferSize, (rig.Service->*Pattern)->GetMaxSize(), false);
  std::int64_t bytes = 0, failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    reader.Put(rig.Service, 0, TransferSize);
    RunTransfer(rig, reader, bytes, failed);
    benchmark::DoNotOptimize(reader.GetData(TransferSize));
  }
  Report(state, Figure, bytes, failed, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// 64 KiB of RAM read by the block reader: one batch of 261 block reads.
void BM_BlockReaderOverSerial(benchmark::State& state) {
  ReadOverSerial<TBlockReader>(state, GReader, &TBasicTalkService::FGetMemoryBlock);
}
BENCHMARK(BM_BlockReaderOverSerial)->UseRealTime()->MinTime(BenchSeconds(3.0))->Repetitions(1);

// 64 KiB written into the RAM by the block writer: one batch of 265 block writes.
void BM_BlockWriterOverSerial(benchmark::State& state) {
  TRig rig;
  TBlockWriter writer;
  GWriter.LineLimit = LineLimit(TransferSize, rig.Service->FSetMemoryBlock->GetMaxSize(), true);
  const std::string data(TransferSize, '\x5A');
  std::int64_t bytes = 0, failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    writer.Put(rig.Service, 0, false);
    writer.PutData(data);
    RunTransfer(rig, writer, bytes, failed);
  }
  Report(state, GWriter, bytes, failed,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_BlockWriterOverSerial)->UseRealTime()->MinTime(BenchSeconds(3.0))->Repetitions(1);

// 64 KiB of flash read by the flash reader, the peer of the script below.
void BM_FlashBlockReaderOverSerial(benchmark::State& state) {
  ReadOverSerial<TFlashBlockReader>(state, GFlashReader, &TBasicTalkService::FGetFlashMemoryBlock);
}
BENCHMARK(BM_FlashBlockReaderOverSerial)->UseRealTime()->MinTime(RoundSeconds(3.0));

// The script classes on the rig's device: a storage manager on a folder of its own that
// holds the script, the script tasks' factory and manager.
struct TScriptRig : TRig {
  explicit TScriptRig(const std::string& Script)
      : Folder(std::filesystem::temp_directory_path() / ("vt-bench-script-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "read.sct") << Script;
    StorageManager = new TStorageManager(Folder.string());
    StorageManager->AnnounceStoragePlugin(std::make_unique<TFileStoragePlugin>(), true);
    InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
    StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
    RegisterScriptClasses(*StorageManager);
  }
  ~TScriptRig() {
    InstallScriptTaskManager(nullptr);
    delete StorageManager;
    StorageManager = nullptr;
    std::filesystem::remove_all(Folder);
  }
  // Runs the script to its end; the integer it leaves, or -1 when it failed.
  std::int64_t Run() {
    std::unique_ptr<TScriptTask> task(dynamic_cast<TScriptTask*>(StorageManager->CreateScriptTask()));
    bool finished = false;
    task->OnFinished = [&](TScriptTaskInterface*) { finished = true; };
    task->LoadScript((Folder / "read.sct").string());
    task->Start();
    while (!finished) Loop->StepOrWait();
    if (!task->GetErrorMsg().empty()) return -1;
    const auto* number = dynamic_cast<TSLLongint*>(task->PopResult());
    return number ? number->GetLongintValue() : -1;
  }

  const std::filesystem::path Folder;
};

// 64 KiB of flash read by a script: ReadFlashBlock of 32768 words, then GetHexData of
// every byte; the script leaves the length of the text, 0 when the read failed.
void BM_ScriptFlashReadOverSerial(benchmark::State& state) {
  TScriptRig rig("[B /F 'BOX1' Create:FlashBlockReader def 0 32768 F.ReadFlashBlock\r\n"
                 "  F.GetResult 0 eq [B 65536 F.GetHexData length] [B 0] ifelse ]\r\n");
  GScript.LineLimit = GFlashReader.LineLimit;
  std::int64_t bytes = 0, failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (rig.Run() == 2 * TransferSize)
      bytes += TransferSize;
    else
      ++failed;
  }
  Report(state, GScript, bytes, failed,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_ScriptFlashReadOverSerial)->UseRealTime()->MinTime(RoundSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  PrintLineShare("raw actor, " + std::to_string(GBlockSize) + "-byte block reads", Baud, GRawRead, 0.9);
  PrintLineShare("64 KiB read by the block reader", Baud, GReader, 0.9);
  PrintLineShare("64 KiB written by the block writer", Baud, GWriter, 0.9);
  PrintLineShare("64 KiB of flash read by the flash reader", Baud, GFlashReader, 0.9);
  const std::string script = "BM_ScriptFlashReadOverSerial", reader = "BM_FlashBlockReaderOverSerial";
  const TRoundFigure rate = Counter("rate_bytes_per_s");
  if (const TRatio ratio = times.Ratio(script, reader, rate))
    PrintRatioLine(ratio, AtLeast(0.95),
                   "64 KiB of flash read by a script (ReadFlashBlock, GetHexData): %.0f bytes/s, the bare flash "
                   "reader %.0f: %.3f of it",
                   times.MedianOf(script, rate), times.MedianOf(reader, rate), ratio.Value);
  return 0;
}
