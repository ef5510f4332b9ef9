// Decoding and encoding a generated 20 MB settings-like SL text, beside Python's json
// module loading and dumping the same content as JSON and RapidJSON's DOM parse and
// writer on it, measured in the same run in processor time (which a loaded machine
// distorts less than wall time); and a short text whose constants make nearly a million
// values, against a time budget; and a large dictionary set one name at a time. Goals:
// decode at least 1.5x Python's json's speed, encode at least 1.2x RapidJSON's writer's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#ifdef VT_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BenchEffort.h"
#include "BenchSummary.h"
#include "sl/text/Decoder.h"
#include "sl/text/Encoder.h"
#include "sl/text/StringStream.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// A check-only run asks only that every part runs to its end.
constexpr std::size_t kTargetBytes = BenchCheckOnly ? 200'000 : 20'000'000;

// Drive settings: nested dictionaries, arrays, strings, integers, doubles, Booleans.
TRef<TSLDictionary> MakeDevice(std::mt19937& rng, int index) {
  std::uniform_int_distribution<int> small(-1000, 100000);
  std::uniform_real_distribution<double> real(-500.0, 500.0);
  auto dev = MakeRef<TSLDictionary>();
  dev->SetStrWithName(u"Name", u"Drive " + AnsiToWide(std::to_string(index)));
  dev->SetStrWithName(u"Description", u"Linear axis, 'slot' @ station " + AnsiToWide(std::to_string(index % 17)));
  dev->SetIntWithName(u"Baud", 38400);
  dev->SetIntWithName(u"Address", index);
  dev->SetBoolWithName(u"Enabled", index % 3 != 0);
  dev->SetFloatWithName(u"Gain", real(rng));
  auto axes = MakeRef<TSLArray>();
  for (int i = 0; i < 6; ++i) axes->SetIntAtIndex(i, small(rng));
  dev->SetObjWithName(u"Axes", axes.get());
  auto limits = MakeRef<TSLDictionary>();
  limits->SetFloatWithName(u"Min", real(rng));
  limits->SetFloatWithName(u"Max", real(rng));
  limits->SetStrWithName(u"Unit", u"mm/s");
  dev->SetObjWithName(u"Limits", limits.get());
  auto params = MakeRef<TSLDictionary>();
  for (int i = 0; i < 40; ++i) {
    const WideString key = u"Parameter" + AnsiToWide(std::to_string(i));
    if (i % 4 == 0) {
      params->SetFloatWithName(key, real(rng));
    } else {
      params->SetIntWithName(key, small(rng));
    }
  }
  dev->SetObjWithName(u"Parameters", params.get());
  auto tags = MakeRef<TSLArray>();
  tags->SetStrAtIndex(0, "motor");
  tags->SetStrAtIndex(1, "axis-" + std::to_string(index % 8));
  dev->SetObjWithName(u"Tags", tags.get());
  return dev;
}

// The same content as JSON, written from the SL values.
void AppendJson(std::string& out, const TSLObject* v) {
  if (auto* d = dynamic_cast<const TSLDictionary*>(v)) {
    out += '{';
    for (int i = 0; i < d->GetCount(); ++i) {
      if (i) out += ", ";
      out += '"' + WideToUtf8(d->GetNameAtIndex(i)) + "\": ";
      AppendJson(out, d->GetObjAtIndex(i));
    }
    out += '}';
  } else if (auto* a = dynamic_cast<const TSLArray*>(v)) {
    out += '[';
    for (int i = 0; i < a->GetCount(); ++i) {
      if (i) out += ", ";
      AppendJson(out, a->GetObjAtIndex(i));
    }
    out += ']';
  } else if (auto* s = dynamic_cast<const TSLString*>(v)) {
    out += '"';
    for (char c : WideToUtf8(s->StringValue())) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  } else if (auto* i = dynamic_cast<const TSLLongint*>(v)) {
    out += std::to_string(i->GetLongintValue());
  } else if (auto* f = dynamic_cast<const TSLDouble*>(v)) {
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, f->GetDoubleValue()).ptr);
  } else if (auto* b = dynamic_cast<const TSLBoolean*>(v)) {
    out += b->BooleanValue() ? "true" : "false";
  }
}

struct TContent {
  TRef<TSLDictionary> Root;
  std::string SLText;
  std::string JsonText;
};

std::string EncodeToText(TSLObject* Obj) {
  auto stream = MakeRef<TSLStringStream>();
  MakeRef<TSLStreamEncoder>()->WriteObject(stream.get(), Obj);
  return stream->Buffer();
}

TContent MakeContent() {
  TContent c;
  std::mt19937 rng(20240611);
  c.Root = MakeRef<TSLDictionary>();
  c.Root->SetIdent("Settings");
  c.Root->SetIntWithName(u"Version", 3);
  auto devices = MakeRef<TSLArray>();
  c.Root->SetObjWithName(u"Devices", devices.get());
  const std::size_t perDevice = EncodeToText(MakeDevice(rng, 0).get()).size();
  for (std::size_t i = 0; i < kTargetBytes / perDevice; ++i)
    devices->AddObject(MakeDevice(rng, static_cast<int>(i)).get());
  c.SLText = EncodeToText(c.Root.get());
  AppendJson(c.JsonText, c.Root.get());
  RefObjManager().PurgeAutoReleasePool();
  return c;
}

// Made and freed by main: SL values must end before the pool of their thread does.
TContent* GContent = nullptr;
TContent& Content() { return *GContent; }

struct TPeer {
  double LoadSeconds = 0;
  double DumpSeconds = 0;
};

// Python's json on the JSON twin, timed inside Python in processor time: once untimed,
// then the mean of three, as ours is timed (freeing excluded).
TPeer MeasurePythonJson() {
  char path[] = "/tmp/vt-bench-json-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  std::ofstream(path, std::ios::binary) << Content().JsonText;
  const std::string command = std::string("python3 -c '") +
                              "import json,sys,time\n"
                              "text=open(sys.argv[1],encoding=\"utf-8\").read()\n"
                              "load=dump=0\n"
                              "for run in range(4):\n"
                              "  obj=out=None\n"
                              "  t=time.process_time(); obj=json.loads(text); l=time.process_time()-t\n"
                              "  t=time.process_time(); out=json.dumps(obj); d=time.process_time()-t\n"
                              "  if run: load+=l/3; dump+=d/3\n"
                              "print(load,dump)\n" +
                              "' " + path;
  TPeer peer;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (fscanf(p, "%lf %lf", &peer.LoadSeconds, &peer.DumpSeconds) != 2) peer = {};
    pclose(p);
  }
  unlink(path);
  return peer;
}

// Decodes Text once per iteration; the value is freed outside the timing.
void DecodeEachIteration(benchmark::State& state, const std::string& Text) {
  auto stream = MakeRef<TSLStringStream>();
  stream->SetBuffer(Text);
  auto reader = MakeRef<TSLLookaheadStream>(stream.get());
  auto decoder = MakeRef<TSLStreamDecoder>();
  AddStandardScanners(*decoder);
  RegisterStandardComposites(*decoder);
  auto decode = [&] {
    stream->Reset(saRead);
    reader->SetCharStream(stream.get());
    benchmark::DoNotOptimize(decoder->ReadSingleObject(reader.get(), false));
  };
  // Once untimed: the first pass over a fresh heap mostly measures its page faults (the
  // peer leaves its first pass out in the same way).
  decode();
  RefObjManager().PurgeAutoReleasePool();
  for (auto _ : state) {
    decode();
    state.PauseTiming();
    RefObjManager().PurgeAutoReleasePool();
    state.ResumeTiming();
  }
}

void BM_Decode(benchmark::State& state) {
  DecodeEachIteration(state, Content().SLText);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Content().SLText.size()));
}

// Five levels of ten references each under one constant, copied eight times: about
// 890,000 values from some 250 bytes, close to what constants may copy into one text.
// Every value passes the autorelease pool, which starts small after each purge: its
// growth decides whether this is linear.
const std::string& ConstantCopiesText() {
  static const std::string text = [] {
    std::string t = "[A [A:L0 1 1 1 1 1 1 1 1 1 1]";
    for (int level = 1; level <= 4; ++level) {
      t += " [A:L" + std::to_string(level);
      for (int i = 0; i < 10; ++i) t += " @L" + std::to_string(level - 1);
      t += "]";
    }
    t += " [D:CONST /k [D /v @L4]]";
    for (int i = 0; i < 8; ++i) t += " [D *k]";
    return t + "]";
  }();
  return text;
}
constexpr double kConstantCopiesBudgetSeconds = 0.25;
// The peers' time over ours.
constexpr double kDecodeGoal = 1.5;
constexpr double kEncodeGoal = 1.2;

void BM_DecodeConstantCopies(benchmark::State& state) { DecodeEachIteration(state, ConstantCopiesText()); }

// Into a stream kept across iterations, as the peer's buffer is.
void BM_Encode(benchmark::State& state) {
  auto stream = MakeRef<TSLStringStream>();
  auto encoder = MakeRef<TSLStreamEncoder>();
  const auto encode = [&] {
    stream->Rewrite();
    encoder->WriteObject(stream.get(), Content().Root.get());
  };
  // Once untimed: the first pass grows the fresh output buffer from nothing. Timed, that
  // growth fell into one of the few iterations a round runs, so it weighed on the
  // figure by how many the library chose (the peer's first pass is left out the same
  // way, as are both sides' in the decode lines).
  encode();
  for (auto _ : state) encode();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Content().SLText.size()));
}

// A large dictionary set one name at a time, as scripts and settings build them.
void BM_DictionaryByName(benchmark::State& state) {
  std::vector<WideString> names;
  for (int i = 0; i < state.range(0); ++i) names.push_back(u"Entry" + AnsiToWide(std::to_string(i)));
  for (auto _ : state) {
    auto dict = MakeRef<TSLDictionary>();
    for (const WideString& name : names) dict->SetIntWithName(name, 1);
    benchmark::DoNotOptimize(dict.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeConstantCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DictionaryByName)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef VT_HAVE_RAPIDJSON
// The DOM parse of the JSON twin; the document is freed outside the timing.
void BM_RapidJsonParse(benchmark::State& state) {
  const std::string& text = Content().JsonText;
  for (auto _ : state) {
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse(text.c_str(), text.size());
    if (document->HasParseError()) state.SkipWithError("RapidJSON cannot parse the JSON twin");
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
}

// Its writer on the parsed document, into a buffer kept across iterations.
void BM_RapidJsonWrite(benchmark::State& state) {
  const std::string& text = Content().JsonText;
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  rapidjson::StringBuffer buffer;
  const auto write = [&] {
    buffer.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  };
  write();  // once untimed, as ours
  for (auto _ : state) write();
}

BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);
#endif

// Python's json in a child process, one run a round, so that it meets the machine as
// the rounds of ours do.
void BM_PythonJson(benchmark::State& state) {
  for (auto _ : state) {
    const TPeer peer = MeasurePythonJson();
    if (peer.LoadSeconds <= 0) return state.SkipWithError("python3 did not time its json");
    state.SetIterationTime(peer.LoadSeconds + peer.DumpSeconds);
    state.counters["load_s"] = peer.LoadSeconds;
    state.counters["dump_s"] = peer.DumpSeconds;
  }
}
BENCHMARK(BM_PythonJson)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One line of the summary: ours and the peer's speed on the same content, and the ratio
// of the peer's time to ours, held to Goal where one is given.
void PrintLine(const TMeanTimes& Times, const char* What, const std::string& Ours, std::size_t OurBytes,
               const char* PeerName, const std::string& PeerBench, const TRoundFigure& PeerTime, std::size_t PeerBytes,
               const std::optional<TGoal>& Goal) {
  const TRatio ratio = Times.Ratio(PeerBench, PeerTime, Ours, CpuTime);
  if (!ratio) return (void)std::printf("%s: %s was not measured\n", What, PeerName);
  const double ours = Times.MedianOf(Ours, CpuTime), peer = Times.MedianOf(PeerBench, PeerTime);
  const auto mbs = [](std::size_t Bytes, double Seconds) { return Bytes / Seconds / 1e6; };
  PrintRatioLine(ratio, Goal,
                 "%s: SL text %.0f MB/s (%.0f ms CPU) beside %s %.0f MB/s (%.0f ms): %.2fx the peer's time%s", What,
                 mbs(OurBytes, ours), ours * 1e3, PeerName, mbs(PeerBytes, peer), peer * 1e3, ratio.Value,
                 Goal ? "" : " (for comparison)");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TContent c = MakeContent();
  GContent = &c;
  TMeanTimes times;
  RunRounds(times);
  auto& cpu = times.CpuSeconds;
  std::printf("\nSame content: SL text %.1f MB, JSON %.1f MB\n", c.SLText.size() / 1e6, c.JsonText.size() / 1e6);
  const std::size_t sl = c.SLText.size(), json = c.JsonText.size();
  const auto line = [&](const char* What, const char* Ours, const char* PeerName, const char* PeerBench,
                        const TRoundFigure& PeerTime, const std::optional<TGoal>& Goal) {
    PrintLine(times, What, Ours, sl, PeerName, PeerBench, PeerTime, json, Goal);
  };
  line("decode", "BM_Decode", "Python json.loads", "BM_PythonJson", Counter("load_s"), AtLeast(kDecodeGoal));
  line("decode", "BM_Decode", "RapidJSON's DOM parse", "BM_RapidJsonParse", CpuTime, std::nullopt);
  line("encode", "BM_Encode", "Python json.dumps", "BM_PythonJson", Counter("dump_s"), std::nullopt);
  line("encode", "BM_Encode", "RapidJSON's writer", "BM_RapidJsonWrite", CpuTime, AtLeast(kEncodeGoal));
  const double copies = cpu["BM_DecodeConstantCopies"];
  if (copies > 0)
    PrintGoalLine(copies * 1e3, AtMost(kConstantCopiesBudgetSeconds * 1e3),
                  "a %zu-byte text of constant copies decodes in %.1f ms CPU", ConstantCopiesText().size(),
                  copies * 1e3);
  benchmark::Shutdown();
  return 0;
}
