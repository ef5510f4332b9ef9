// The curve service's transfers: 16 curves of 1,000 four-byte setpoints (65,120 bytes
// with their info blocks) written into the curve block of a drive that drivesim paces
// at 115200 baud on a pseudo-terminal, and read back, each through the bundled writer or
// reader script as the service runs them (the writer reads back what it wrote); beside
// what the line allows for the block frames the scripts send (request and answer frames,
// ten bits a byte) in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchEffort.h"
#include "BenchScripts.h"
#include "BenchSummary.h"
#include "CurveMemory.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 115200;
// Two in the check-only run, which asks only that the transfers go through.
constexpr int Curves = BenchCheckOnly ? 2 : 16;
constexpr int Points = 1000;
constexpr std::uint32_t InfoSize = 70;
constexpr std::uint32_t OffsetTable = 64;
constexpr std::uint32_t CurveBytes = Curves * (InfoSize + Points * 4);  // 65,120 for 16
// The bytes of the block the writer writes and reads back: each curve begins on a whole
// 4-byte word.
constexpr std::uint32_t BlockBytes = OffsetTable + Curves * ((InfoSize + Points * 4 + 3) / 4 * 4);

TTransferFigure GDownload, GUpload;

// The writer's array: curves 1 to 16 as the service hands them, their info and setpoints.
TRef<TSLArray> CurveArray() {
  auto curves = MakeRef<TSLArray>();
  for (int id = 1; id <= Curves; ++id) {
    const TRef<TSLObject> name = MakeRef<TSLString>(AnsiToWide("Curve " + std::to_string(id)));
    auto setpoints = MakeRef<TSLArray>();
    for (int i = 0; i < Points; ++i) setpoints->AddObject(Int(id * 100000 + i).get());
    auto info = Dict({{u"DataOffset", Int(InfoSize)}, {u"ObjType", Int(0x0103)}, {u"NoOfSetPoints", Int(Points)},
                      {u"DataTypeSize", Int(4)}, {u"CurveName", name}, {u"ID", Int(id)}, {u"XLength", Int(1000)},
                      {u"XDimUUID", Int(2)}, {u"YDimUUID", Int(5)}, {u"WizardType", Int(0x0101)}});
    for (const char16_t* key : {u"WizardPar1", u"WizardPar2", u"WizardPar3", u"WizardPar4", u"WizardPar5",
                                u"WizardPar6", u"WizardPar7"})
      info->AddObject(key, Int(0).get());
    curves->AddObject(Dict({{u"Info", Dict({{u"Type", Int(0)}, {u"Version", Int(3)}, {u"Name", name}})},
                            {u"Data", Dict({{u"Info", info}, {u"Data", setpoints}})}})
                          .get());
  }
  return curves;
}

// "BOX1" with the bundled transfer scripts.
struct TRig : TScriptBenchDrive {
  TRig()
      : TScriptBenchDrive(ScriptFolder("curve_transfer", "CurveCreator", {"CurveReader.sct", "CurveWriter.sct"}),
                          Baud) {
    // As the curve service hands it: with the bytes of one drive address.
    CurveInfo = Dict({{u"CurveBlockStartAddr", Int(drivesim::CurveBlockAddress)},
                      {u"CurveOffsetPtrSize", Int(OffsetTable)},
                      {u"CurvesBlockSize", Int(drivesim::CurveBlockSize)},
                      {u"AddressUnitBytes", Int(Talk->DataFieldSize() / Talk->AddrIncrement())}});
  }
  bool Download(TSLArray& Curves) {
    return Run("CurveWriter.sct",
               {MakeRef<TSLString>(u"BOX1").get(), &Curves, CurveInfo.get(), MakeRef<TSLBoolean>(false).get()});
  }
  // The number of curves read, -1 for a failure.
  int Upload() {
    TRef<TSLObject> result;
    if (!Run("CurveReader.sct", {MakeRef<TSLString>(u"BOX1").get(), CurveInfo.get()}, &result)) return -1;
    const auto* curves = dynamic_cast<const TSLArray*>(result.get());
    return curves ? curves->GetCount() : -1;
  }

  TRef<TSLDictionary> CurveInfo;
};

void BM_DownloadOverSerial(benchmark::State& state) {
  TRig rig;
  TRef<TSLArray> curves = CurveArray();
  // The bytes the block replaces read, the offset table and the curves written, the block
  // read back, the flash save's one small frame, then the block read back once more.
  const int read = rig.Talk->FGetMemoryBlock->GetMaxSize();
  GDownload.LineLimit = TransferLineLimit(
      Baud, CurveBytes,
      {{BlockBytes, read, false}, {BlockBytes, rig.Talk->FSetMemoryBlock->GetMaxSize(), true},
       {BlockBytes, read, false}, {BlockBytes, read, false}});
  MeasureTransfer(state, GDownload, CurveBytes, [&] { return rig.Download(*curves); });
}
BENCHMARK(BM_DownloadOverSerial)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(5.0));

void BM_UploadOverSerial(benchmark::State& state) {
  TRig rig;
  TRef<TSLArray> curves = CurveArray();
  rig.Download(*curves);
  // The offset table, the last curve's info block, then the block twice.
  const int block = rig.Talk->FGetMemoryBlock->GetMaxSize();
  GUpload.LineLimit =
      TransferLineLimit(Baud, CurveBytes, {{OffsetTable, block, false}, {InfoSize + 2, block, false},
                                           {BlockBytes, block, false}, {BlockBytes, block, false}});
  MeasureTransfer(state, GUpload, CurveBytes, [&] { return rig.Upload() == Curves; });
}
BENCHMARK(BM_UploadOverSerial)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(5.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string curves = " of " + std::to_string(Curves) + " curves of " + std::to_string(Points) + " points (" +
                             std::to_string(CurveBytes) + " bytes)";
  PrintLineShare("curve download" + curves, Baud, GDownload, 0.8);
  PrintLineShare("curve upload" + curves, Baud, GUpload, 0.8);
  return 0;
}
