// The read of every parameter that a login makes: the parameter service's preload of the
// bundled tree in list reads, as a login to a drive that reads ROM and RAM lists makes
// it, over a pseudo-terminal that drivesim paces at 38400 baud. Prints the preloads per
// second as a fraction of what the line allows: the request and answer frames of the
// lists the values fill in their order, within the same byte budget and frame, and a
// single get of each value no list carries, ten bits a byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "comm/client/ListReads.h"
#include "comm/client/TalkService.h"
#include "comm/ports/SerialFrames.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/ParameterTelegrams.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/DirectoryParameters.h"
#include "runtime/settings/ApplicationState.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 38400;
const char* const BundledTrees[] = {"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S1_0", "VXIFETH_VX2_V2S0_0",
                                    "VXAPSERVO_VX2_V3S2_0"};

std::size_t GParameters = 0;

// The values of one kind of list (ROM or RAM) in the order the login offers them,
// filling a list until the next value would pass the byte budget or the entries.
class TListBytes {
 public:
  TListBytes(int Budget, int MaxEntries) : FBudget(Budget), FMaxEntries(MaxEntries) {}
  void Add(int Size) {
    if (FValues + Size > FBudget || FEntries == FMaxEntries) Flush();
    FValues += Size;
    ++FEntries;
  }
  // The frame bytes of every list, the last one sent.
  std::size_t Bytes() {
    Flush();
    return FBytes;
  }

 private:
  void Flush() {
    if (FEntries == 0) return;
    FBytes += RsFrame(std::string(ListRequestOverhead + 2 * static_cast<std::size_t>(FEntries), '\0')).size() +
              RsFrame(std::string(ListAnswerOverhead + static_cast<std::size_t>(FValues), '\0')).size();
    FValues = FEntries = 0;
  }
  const int FBudget, FMaxEntries;
  int FValues = 0, FEntries = 0;
  std::size_t FBytes = 0;
};

// The drive logged in as GUEST with command set 3, which reads ROM and RAM lists; its
// parameter service holding the bundled tree and starting (its module and status
// services stand in). The drive stays awake before its answers are due, so that the
// line keeps the time the limit counts.
struct TRig : TBenchDrive {
  TRig() : TBenchDrive(VT_DATA_DIR, Baud, u"GUEST", {"--running=0", "--command-set=3", "--spin-us=400"}) {
    Device->SetMultValueEnable();  // as a login does once the talk service has started
    for (const char* name : {"ModuleService", "StatusService"}) AddService(name, u"StandIn");
    AddService<TUnitService>("UnitService");
    Service = AddService<TParameterService>("ParameterService");
    bool wait = false;
    Service->StartUp(wait);
    for (const char* name : BundledTrees) Service->LoadTree(name, Read(std::string("Firmware/") + name + ".IN2"));
  }

  // Preloads per second the paced line allows: every value in the lists it fits, ROM
  // values in ROM lists and RAM values in RAM lists, and single gets of each value no
  // list carries (a folder's caption, whose size only its text gives): its working copy
  // and its value when it has both, each a request and an answer frame; ten bits a
  // byte. Counts the parameters read.
  double LineLimit() {
    const int frame = ListFrameLimit(Device->Sibling<TTalkService>("TalkService")->MaxBufferSize());
    const int budget = ListValueBudget(ApplicationState().MultiReadSize, frame);
    TListBytes rom(budget, ListMaxEntries(frame)), ram(budget, ListMaxEntries(frame));
    std::size_t bytes = 0;
    GParameters = 0;
    Service->ForEachParameter([&](TParameter* Node, bool&) {
      const std::uint16_t usage = Node->AddrUsage();
      if (Node->UPID() >= 0xFFFF || !ReadModeOf(usage) || Node->IsChild() || Node->IsSafetyParameter()) return;
      ++GParameters;
      const bool inRom = (usage & AddrRomRead) != 0, inRam = (usage & AddrRamRead) != 0;
      const int size = Node->GetSize();
      if (size <= 0 || size > budget) {
        const auto* folder = dynamic_cast<TCapDirParameter*>(Node);
        const std::size_t answer = 2 + static_cast<std::size_t>(folder ? folder->MaxSize() : std::max(size, 0));
        const int reads = inRom && inRam && Node->RAMValueExists() ? 2 : 1;
        bytes += reads * (RsFrame(std::string(4, '\0')).size() + RsFrame(std::string(answer, '\0')).size());
        return;
      }
      if (inRom) rom.Add(size);
      if (!inRom || inRam) ram.Add(size);
    });
    bytes += rom.Bytes() + ram.Bytes();
    return Baud / (10.0 * static_cast<double>(bytes));
  }

  TParameterService* Service = nullptr;
};

void BM_LoginPreloadOverSerial(benchmark::State& state) {
  TRig rig;
  std::int64_t preloads = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rig.Service->LoadPreloadParameters();
    while (rig.Service->State() != stReady) rig.Loop->StepOrWait();
    ++preloads;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["preloads_per_s"] = preloads / seconds;
  state.counters["line_limit_per_s"] = rig.LineLimit();
  state.counters["parameters"] = static_cast<double>(GParameters);
  state.counters["login_failed"] = rig.Service->ServiceStatus() == dsError;
}
BENCHMARK(BM_LoginPreloadOverSerial)->UseRealTime()->MinTime(RoundSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  const std::string login = "BM_LoginPreloadOverSerial";
  if (const TRatio ratio = times.Ratio(login, Counter("preloads_per_s"), login, Counter("line_limit_per_s")))
    PrintRatioLine(ratio, AtLeast(0.97),
                   "login preload of the bundled tree (%zu parameters) in list reads over a serial line at %u baud: "
                   "%.2f preloads/s, the line allows %.2f: %.3f of the limit",
                   GParameters, Baud, times.MedianCounter(login, "preloads_per_s"),
                   times.MedianCounter(login, "line_limit_per_s"), ratio.Value);
  return 0;
}
