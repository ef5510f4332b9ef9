// The command table's transfers: all 255 entries (16,320 bytes of 64-byte images)
// written into the table memory of a drive that drivesim paces at 115200 baud on a
// pseudo-terminal, saved to its flash, and read back, each through the bundled writer or
// reader script as the command table service runs them (the writer reads back what it
// wrote); beside what the line allows for the block frames the scripts send (request and
// answer frames, ten bits a byte) in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchEffort.h"
#include "BenchScripts.h"
#include "BenchSummary.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 115200;
// 16 in the check-only run, which asks only that the transfers go through.
constexpr int Entries = BenchCheckOnly ? 16 : 255;
constexpr std::uint32_t EntryBytes = 64;
constexpr std::uint32_t TableBytes = Entries * EntryBytes;  // 16,320 for 255
constexpr std::int64_t TableAddress = 0x140000;

TTransferFigure GDownload, GUpload;

// The writer's transfer dictionary as the service hands it: every entry an absolute move
// with its own target, sequenced to the next one.
TRef<TSLDictionary> FullTable() {
  auto records = MakeRef<TSLArray>();
  for (int n = 1; n <= Entries; ++n) {
    auto pars = MakeRef<TSLArray>();
    for (int w = 0; w < 16; ++w) pars->AddObject(Int((n * 16 + w) & 0xFFFF).get());
    records->AddObject(Dict({{u"EntryDefined", MakeRef<TSLBoolean>(true)},
                             {u"EntryVersionID", Int(0xA701)},
                             {u"Name", MakeRef<TSLString>(AnsiToWide("Entry " + std::to_string(n)))},
                             {u"MotionCmdMasterID", Int(1)},
                             {u"MotionCmdSubID", Int(0)},
                             {u"MotionCmdParArray", pars},
                             {u"NextSeqCmdID", Int(n < Entries ? n + 1 : -1)}})
                           .get());
  }
  return Dict({{u"InfoDict", Dict({{u"Type", MakeRef<TSLString>(u"Command Table")}, {u"Version", Int(1)}})},
               {u"DataDict", Dict({{u"CommandTableArray", records}})}});
}

// "BOX1" with the bundled transfer scripts.
struct TRig : TScriptBenchDrive {
  TRig()
      : TScriptBenchDrive(
            ScriptFolder("command_table", "CommandTable", {"CommandTableReader.sct", "CommandTableWriter.sct"}), Baud) {
  }
  bool Download(TSLDictionary& Transfer) {
    return Run("CommandTableWriter.sct", {Int(0).get(), Int(Entries).get(), Int(TableAddress).get(),
                                          MakeRef<TSLString>(u"BOX1").get(), &Transfer});
  }
  // The number of defined entries read, -1 for a failure.
  int Upload() {
    TRef<TSLObject> result;
    if (!Run("CommandTableReader.sct", {Int(Entries).get(), Int(TableAddress).get(), MakeRef<TSLString>(u"BOX1").get(),
                                        MakeRef<TSLString>(u"Command Table").get(), Int(1).get()},
             &result))
      return -1;
    const auto* transfer = dynamic_cast<const TSLDictionary*>(result.get());
    const auto* data = transfer ? dynamic_cast<const TSLDictionary*>(transfer->GetObjWithName(u"DataDict")) : nullptr;
    const auto* records = data ? dynamic_cast<const TSLArray*>(data->GetObjWithName(u"CommandTableArray")) : nullptr;
    if (!records) return -1;
    int defined = 0;
    for (int i = 0; i < records->GetCount(); ++i)
      if (const auto* record = dynamic_cast<const TSLDictionary*>(records->GetObjAtIndex(i)))
        defined += record->GetBoolWithName(u"EntryDefined") ? 1 : 0;
    return defined;
  }
};

void BM_DownloadOverSerial(benchmark::State& state) {
  TRig rig;
  TRef<TSLDictionary> table = FullTable();
  // The table's blocks, the flash save's one small frame, then the table read back.
  GDownload.LineLimit = TransferLineLimit(Baud, TableBytes,
                                          {{TableBytes, rig.Talk->FSetMemoryBlock->GetMaxSize(), true},
                                           {TableBytes, rig.Talk->FGetMemoryBlock->GetMaxSize(), false}});
  MeasureTransfer(state, GDownload, TableBytes, [&] { return rig.Download(*table); });
}
BENCHMARK(BM_DownloadOverSerial)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(5.0));

void BM_UploadOverSerial(benchmark::State& state) {
  TRig rig;
  TRef<TSLDictionary> table = FullTable();
  rig.Download(*table);
  GUpload.LineLimit =
      TransferLineLimit(Baud, TableBytes, {{TableBytes, rig.Talk->FGetMemoryBlock->GetMaxSize(), false}});
  MeasureTransfer(state, GUpload, TableBytes, [&] { return rig.Upload() == Entries; });
}
BENCHMARK(BM_UploadOverSerial)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(5.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string table = " of " + std::to_string(Entries) + " entries (" + std::to_string(TableBytes) + " bytes)";
  PrintLineShare("command table download" + table, Baud, GDownload, 0.8);
  PrintLineShare("command table upload" + table, Baud, GUpload, 0.8);
  return 0;
}
