// Decoding a full message log: 5,000 entries as the reader script returns them ("MsgArray",
// oldest first, with real times and value placeholders) decoded by the message service of
// a drive logged in over loopback UDP, whose sources come from the bundled description
// files, and inserted into its sorted list; beside it, in the same run, a plain decode of
// the same entries with the same sources (read into hash maps beforehand) into a sorted
// vector (goal: at most 3x its time, as ours also keeps each message's help texts). Also
// the time of one pass beside what reading that buffer takes at 38400 baud (its bytes,
// ten bits a byte): the decoding must stay within 1 % of it. Processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "devices/services/ModuleService.h"
#include "logs/EventDecoding.h"
#include "logs/MessagesService.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

using namespace vt;

namespace {

constexpr int Entries = 5000;
constexpr int EntrySize = 32;  // bytes of one entry in the drive's buffer
constexpr std::uint32_t Baud = 38400;
// The longest wait of one step of the start, ms.
constexpr std::int64_t StepLimit = 10;

int GMessages = 0;
std::size_t GPlainMessages = 0;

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
BENCHMARK(BM_DecodeFullMessageLog)->Unit(benchmark::kMillisecond)->MinTime(RoundSeconds(2.0));

// The peer's sources: by id, the source's caption and, by value, the caption of its
// records of that value, joined.
struct TPlainSource {
  std::string Caption;
  std::unordered_map<std::int64_t, std::string> Texts;
};
using TPlainSources = std::unordered_map<std::int64_t, TPlainSource>;

TPlainSources PlainSources(const TMessagesService& Service) {
  TPlainSources sources;
  for (int i = 0; i < Service.SourceCount(); ++i) {
    const TMessageSource& source = *Service.SourceAtIndex(i);
    TPlainSource& plain = sources.try_emplace(source.SourceID(), TPlainSource{source.Caption(), {}}).first->second;
    source.ForEachRecord([&](const TSLRecord& Record) {
      if (const auto value = RecordValue(Record)) {
        std::string& text = plain.Texts[*value];
        text += (text.empty() ? "" : ", ") + RecordText(Record, u"Caption");
      }
      return true;
    });
  }
  return sources;
}

struct TPlainMessage {
  std::string Time, RealTime, Source, Caption;
};

std::int64_t IntOf(const TSLDictionary& Entry, std::u16string_view Name) {
  const auto* value = As<TSLLongint>(Entry.FindObject(Name));
  return value ? value->GetLongintValue() : 0;
}

// "#index,second,format,...#" as the value at index in decimal or "$" and hex digits.
std::string Expanded(std::string_view Caption, const TSLArray* Values) {
  std::string text;
  for (std::size_t open; (open = Caption.find('#')) != std::string_view::npos;) {
    const std::size_t close = Caption.find('#', open + 1);
    text.append(Caption.substr(0, open));
    const std::string_view fields = Caption.substr(open + 1, close - open - 1);
    const int index = std::atoi(std::string(fields.substr(0, fields.find(','))).c_str());
    const bool hex = fields.find("HEX") != std::string_view::npos;
    if (Values && index < Values->GetCount()) {
      const std::int64_t value = static_cast<TSLLongint*>(Values->GetObjAtIndex(index))->GetLongintValue();
      char digits[24];
      if (hex)
        std::snprintf(digits, sizeof digits, "$%04llX", static_cast<unsigned long long>(value & 0xFFFFFFFF));
      else
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
      text += digits;
    }
    Caption.remove_prefix(close + 1);
  }
  return text.append(Caption);
}

// Each entry with a known source decoded, the new ones put in time order into the list
// (sorted, then merged) and of those of one time, the same source and caption kept once.
void PlainDecode(const TSLArray& Entries, const TPlainSources& Sources, std::vector<TPlainMessage>& List) {
  const std::size_t listed = List.size();
  for (int i = 0; i < Entries.GetCount(); ++i) {
    const auto& entry = *static_cast<const TSLDictionary*>(Entries.GetObjAtIndex(i));
    const auto source = Sources.find(IntOf(entry, u"ID"));
    if (source == Sources.end()) continue;
    const std::int64_t ms = (IntOf(entry, u"TimeLow") & 0xFFFF) + (IntOf(entry, u"TimeMidLow") & 0xFFFF) * 65536 +
                            ((IntOf(entry, u"TimeMidHigh") & 0xFFFF) + (IntOf(entry, u"TimeHigh") & 0xFFFF) * 65536) *
                                3600000LL;
    TPlainMessage& message = List.emplace_back();
    char text[64];
    std::snprintf(text, sizeof text, "%06lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms % 3600000 / 60000), static_cast<long long>(ms % 60000 / 1000),
                  static_cast<long long>(ms % 1000));
    message.Time = text;
    const std::int64_t utc = (IntOf(entry, u"RealTimeLow") & 0xFFFF) + (IntOf(entry, u"RealTimeHigh") & 0xFFFF) * 65536;
    const std::time_t seconds = utc + IntOf(entry, u"UTCTimeOffset") * 3600;
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    message.RealTime.assign(text, std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &fields));
    message.Source = source->second.Caption;
    if (const auto found = source->second.Texts.find(IntOf(entry, u"MsgValue")); found != source->second.Texts.end())
      message.Caption = Expanded(found->second, As<TSLArray>(entry.FindObject(u"ExtArray")));
  }
  const auto byTime = [](const TPlainMessage& A, const TPlainMessage& B) { return A.Time < B.Time; };
  const auto added = List.begin() + static_cast<std::ptrdiff_t>(listed);
  std::stable_sort(added, List.end(), byTime);
  std::inplace_merge(List.begin(), added, List.end(), byTime);
  auto kept = List.begin(), sameTime = List.begin();
  for (auto m = List.begin(); m != List.end(); ++m) {
    if (sameTime->Time != m->Time) sameTime = kept;
    if (std::none_of(sameTime, kept, [&](const TPlainMessage& K) {
          return K.Source == m->Source && K.Caption == m->Caption;
        }) && kept++ != m)
      *std::prev(kept) = std::move(*m);
  }
  List.erase(kept, List.end());
}

void BM_PlainDecode(benchmark::State& state) {
  TRig rig;
  const TPlainSources sources = PlainSources(*rig.Service);
  const TRef<TSLArray> entries = MsgArray();
  std::vector<TPlainMessage> list;
  for (auto _ : state) {
    state.PauseTiming();
    list.clear();
    state.ResumeTiming();
    PlainDecode(*entries, sources, list);
  }
  GPlainMessages = list.size();
  state.counters["messages"] = static_cast<double>(list.size());
}
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->MinTime(RoundSeconds(2.0));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  const double ours = times.CpuSeconds["BM_DecodeFullMessageLog"];
  const double plain = times.CpuSeconds["BM_PlainDecode"];
  if (const TRatio ratio = times.Ratio("BM_DecodeFullMessageLog", "BM_PlainDecode", CpuTime))
    PrintRatioLine(ratio, AtMost(3),
                   "decoding and inserting a %d-entry message log (%d listed) %.1f ms   plain decode into a sorted "
                   "vector (%zu listed) %.1f ms   %.2fx",
                   Entries, GMessages, ours * 1000, GPlainMessages, plain * 1000, ratio.Value);
  const double line = static_cast<double>(Entries) * EntrySize * 10 / Baud;
  if (ours > 0)
    PrintGoalLine(ours / line, AtMost(0.01),
                  "decoding a %d-entry message log: %.1f ms of processor time, reading it at %u baud takes %.1f s: "
                  "%.4f of it",
                  Entries, ours * 1000, Baud, line, ours / line);
  return 0;
}
