// Decoding a full message log: 5,000 entries as the reader script returns them ("MsgArray",
// oldest first, with real times and value placeholders) decoded by the message service of
// a drive logged in over loopback UDP, whose sources come from the bundled description
// files, and inserted into its sorted list. Prints the time of one such pass beside what
// reading that buffer takes at 38400 baud (its bytes, ten bits a byte): the decoding must
// stay within 1 % of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "devices/services/ModuleService.h"
#include "logs/MessagesService.h"
#include "runtime/ProgramFolders.h"
#include "sl/values/Arrays.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

using namespace vt;

namespace {

constexpr int Entries = 5000;
constexpr int EntrySize = 32;  // bytes of one entry in the drive's buffer
constexpr std::uint32_t Baud = 38400;
// The longest wait of one step of the start, ms.
constexpr std::int64_t StepLimit = 10;

double GSeconds = 0;
int GMessages = 0;

void Add(TSLDictionary& Dict, const char16_t* Name, std::int64_t Value) {
  Dict.AddObject(Name, MakeRef<TSLLongint>(Value).get());
}

// The entries of the buffer, oldest first, one a millisecond apart: every fourth the
// limit message with its two values, the others alternating between the sources.
TRef<TSLArray> MsgArray() {
  auto entries = MakeRef<TSLArray>();
  for (int i = 0; i < Entries; ++i) {
    auto entry = MakeRef<TSLDictionary>();
    const bool limit = i % 4 == 0;
    Add(*entry, u"ID", limit || i % 2 ? 0x1001 : 0x0201);
    Add(*entry, u"MsgValue", limit ? 2 : (i % 2 ? 1 : 0x10));
    const std::int64_t ms = 3600000LL * 12 + i;
    Add(*entry, u"TimeLow", ms & 0xFFFF);
    Add(*entry, u"TimeMidLow", ms >> 16);
    Add(*entry, u"TimeMidHigh", 12);
    Add(*entry, u"TimeHigh", 0);
    Add(*entry, u"RealTimeLow", i & 0xFFFF);
    Add(*entry, u"RealTimeHigh", 0x6500);
    Add(*entry, u"UTCTimeOffset", 1);
    if (limit) {
      auto ext = MakeRef<TSLArray>();
      ext->AddObject(MakeRef<TSLLongint>(7).get());
      ext->AddObject(MakeRef<TSLLongint>(i).get());
      entry->AddObject(u"ExtArray", ext.get());
    }
    entries->AddObject(entry.get());
  }
  return entries;
}

// The drive's message service started: its module service with the bundled description
// files, and the unit, parameter and variable services it uses.
struct TRig : TBenchDrive {
  TRig() : TBenchDrive(VT_DATA_DIR, LoopbackUdp, u"GUEST") {
    WorkDir = AnsiToWide(VT_DATA_DIR) + u"/";
    CreateVariableManager();
    RegisterVariableClasses(*VariableManager());
    DeviceManager()->RegisterServiceClass("ModuleService", DeviceServiceClassOf<TModuleService>());
    DeviceManager()->RegisterServiceClass("VariableService", DeviceServiceClassOf<TVariableService>());
    DeviceManager()->RegisterServiceClass("MessagesService", DeviceServiceClassOf<TMessagesService>());
    Start(AddService("StatusService", u"StandIn"));
    auto* parameters = AddService<TParameterService>("ParameterService");
    Start(AddService<TUnitService>("UnitService"));
    Start(AddService<TModuleService>("ModuleService"));
    Start(parameters);
    Start(AddService<TVariableService>("VariableService"));
    Service = AddService<TMessagesService>("MessagesService");
    Start(Service);
  }
  ~TRig() {
    FreeDevices();
    FreeVariableManager();
  }
  // As the device starts a service: asked again until it started, and while it waits,
  // only stepped.
  void Start(TDeviceService* S) {
    while (S->ServiceStatus() == dsStopped || S->ServiceStatus() == dsStarting) {
      bool wait = false;
      S->StartUp(wait);
      do Loop->StepOrWait(StepLimit);
      while (wait && S->ServiceStatus() == dsStarting);
    }
    if (S->ServiceStatus() != dsStarted) std::fprintf(stderr, "%s did not start\n", S->ServiceName().c_str());
  }

  TMessagesService* Service = nullptr;
};

void BM_DecodeFullMessageLog(benchmark::State& state) {
  TRig rig;
  const TRef<TSLArray> entries = MsgArray();
  for (auto _ : state) {
    state.PauseTiming();
    rig.Service->ClearMessagesList();
    state.ResumeTiming();
    rig.Service->ConvertMsg(*entries, 0);
  }
  GMessages = rig.Service->MsgCount();
  state.counters["messages"] = GMessages;
}
BENCHMARK(BM_DecodeFullMessageLog)->Unit(benchmark::kMillisecond)->MinTime(BenchSeconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMeanTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  const auto found = times.CpuSeconds.find("BM_DecodeFullMessageLog/min_time:2.000");
  if (found == times.CpuSeconds.end()) return 0;
  GSeconds = found->second;
  const double line = static_cast<double>(Entries) * EntrySize * 10 / Baud;
  PrintSummaryLine("decoding and inserting a %d-entry message log (%d listed): %.1f ms of processor time, reading it "
                   "at %u baud takes %.1f s: %.4f of it (goal <= 0.01)",
                   Entries, GMessages, GSeconds * 1000, Baud, line, GSeconds / line);
  return 0;
}
