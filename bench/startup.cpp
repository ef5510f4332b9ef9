// The program's start: from the process start to the first idle of its event loop after
// the commander was first painted (offscreen), beside a bare Qt program whose window, of
// the commander's size, shows a tree and a list, to the first idle after its own first
// paint (so that setting up the fonts and drawing count on both sides), each in a fresh
// process of the same run, several times (the medians are set beside each other); and the
// program idling with a drive online (the automatic login's drive, simulated on a
// pseudo-terminal) on each page of the drive, in windows of a few seconds, each round
// showing every page anew for one window: its CPU share, the wakes of its event loop (the
// dispatcher's aboutToBlock) and the context switches of the whole process. The first
// page, the login's own "Control Panel", reads the drive back to back by design; the
// others read nothing cyclically of their own, which is the idle the goal means.
// Goals: the start at most 1.5x the bare window's, in time (also shown in processor time,
// which a loaded machine distorts less) and in resident memory; idle at most 0.3 % of a
// core and 30 wakes a second on the quiet pages, 1.5 % on the control panel, each the
// median of the page's windows. With VT_BENCH_IDLE_MINUTES set, the program also idles that long on the login's
// page with the drive online while its resident memory is sampled: its peaks stay flat.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BenchEffort.h"
#include "BenchSummary.h"
#include "Launcher.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "platform/PathResolver.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "shell/ShellLimits.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seven: the processor time of the same wakes varies with the shared host by the minute,
// and the median of more windows spread over the run holds against a slow stretch.
constexpr int IdleWindows = BenchRounds(7);
constexpr double IdleWindowSeconds = BenchSeconds(5);
// Time for the first-start copy's files to close, the login's reads to end and a page
// just shown to settle.
constexpr int SettleMs = static_cast<int>(BenchSeconds(2) * 1000);
constexpr int LoginDeadlineMs = 60000;
// The goals on the quiet pages, and the control panel's share.
constexpr double QuietSharePercent = 0.3, QuietWakesPerSecond = 30, LiveSharePercent = 1.5;

// The pages the idle is measured on, in this order, by their path below the drive's
// entry; the first is the control panel's live view.
constexpr const char* IdlePagePaths[] = {"Control Panel", "Parameters", "Variables", "Variables\\Drive state",
                                         "Oscilloscopes", "Oscilloscopes\\Default", "Curves", "Command Table",
                                         "Messages", "Errors"};
constexpr int IdlePages = static_cast<int>(std::size(IdlePagePaths));

// One window of idle: CPU share of one core, event-loop wakes and context switches a second.
struct TIdleWindow {
  double Share = -1;
  double Wakes = 0;
  double Switches = 0;
};
using TIdleWindows = std::array<TIdleWindow, IdleWindows>;

struct TResult {
  double StartSeconds = 0;
  double StartCpuSeconds = 0;  // of the whole process, which a loaded machine distorts less
  double StartResidentKb = 0;
  std::array<TIdleWindows, IdlePages> Idle{};
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The resident memory of the process, in KB.
double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

// Voluntary and involuntary, of every thread of the process.
double ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
}

// Runs Child in a fresh process and returns what it reports; a default result when the
// child reported nothing.
template <class F, class R = std::invoke_result_t<F, Clock::time_point>>
R InChild(F Child) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const R result = Child(Clock::now());
    [[maybe_unused]] auto n = write(fds[1], &result, sizeof result);
    _exit(0);
  }
  close(fds[1]);
  R result;
  if (read(fds[0], &result, sizeof result) != sizeof result) result = R{};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

// The figures of a start from Start to now.
TResult StartFigures(Clock::time_point Start) {
  TResult result;
  result.StartSeconds = std::chrono::duration<double>(Clock::now() - Start).count();
  result.StartCpuSeconds = CpuSeconds();
  result.StartResidentKb = ResidentKb();
  return result;
}

// A start ends at the first idle after its main window was first painted, on both sides
// alike: a window just shown is drawn only when the loop serves its expose, after a timer
// started beside it would have fired.
class TFirstPaint : public QObject {
 public:
  TFirstPaint(std::function<bool(const QObject*)> IsWindow, std::function<void()> AtIdle)
      : FIsWindow(std::move(IsWindow)), FAtIdle(std::move(AtIdle)) {
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && FIsWindow(Watched)) {
      qApp->removeEventFilter(this);
      // A zero timer fires once the events queued meanwhile are served.
      QTimer::singleShot(0, FAtIdle);
    }
    return false;
  }

 private:
  const std::function<bool(const QObject*)> FIsWindow;
  const std::function<void()> FAtIdle;
};

int Argc = 1;
char Name[] = "bench_startup";
char* Argv[] = {Name, nullptr};

TResult BareStart(Clock::time_point Start) {
  QApplication app(Argc, Argv);
  QMainWindow window;
  window.resize(vt::CommanderNormalWidth, vt::CommanderNormalHeight);
  window.setWindowState(Qt::WindowMaximized);
  auto* split = new QSplitter(&window);
  auto* tree = new QTreeWidget(split);
  tree->setHeaderHidden(true);
  new QTreeWidgetItem(tree, {"Project"});
  auto* list = new QListWidget(split);
  list->addItem("Information");
  window.setCentralWidget(split);
  TResult result;
  const TFirstPaint painted([&](const QObject* Watched) { return Watched == &window; },
                            [&] {
                              result = StartFigures(Start);
                              app.quit();
                            });
  window.show();
  app.exec();
  return result;
}

// The per-user data of the program's runs, below the temporary folder.
void SetUserFolder() {
  ::setenv("XDG_DATA_HOME", (fs::temp_directory_path() / "vt-bench-startup").c_str(), 1);
}

TResult ProgramStart(Clock::time_point Start) {
  QApplication app(Argc, Argv);
  vt::TMainForm form(vt::Utf8ToWide(VT_PROGRAM), {});
  form.FormCreate();
  TResult result;
  const TFirstPaint painted([](const QObject* Watched) { return dynamic_cast<const vt::TTreeAppForm*>(Watched); },
                            [&] {
                              result = StartFigures(Start);
                              vt::MxRequestExit();
                            });
  form.Run();
  return result;
}

// A program folder of the staged data, whose settings' serial port "drive1.pty" is the
// simulated drive's terminal.
fs::path ProgramFolder(const fs::path& Dir) {
  const fs::path staged = fs::path(VT_PROGRAM).parent_path();
  for (const auto& entry : fs::directory_iterator(staged)) {
    const std::string name = entry.path().filename().string();
    if (name != "vorlixtalk" && name != "drive1.pty") fs::create_symlink(entry.path(), Dir / name);
  }
  return Dir / "vorlixtalk";
}

bool DriveOnline(const vt::TMainForm& Form) {
  vt::TDeviceManager* manager = vt::DeviceManager();
  return Form.MainState == vt::TMainForm::stReady && manager->DeviceExists("Box1") &&
         manager->GetDevice("Box1")->State() == vt::dstStarted;
}

// The path of the drive's entry, from the page the login left selected; empty when that
// is no page of a drive.
std::string DrivePath() {
  const auto commanders = vt::MainForm->Commanders();
  if (commanders.empty()) return {};
  const std::string shown = commanders.front()->EntryManager()->GetPathStr();
  const std::size_t drive = shown.rfind('\\');
  if (drive == std::string::npos || shown.find("\\\\") == drive - 1) return {};
  return shown.substr(0, drive + 1);
}

// Selects the drive's entry at Page in the commander, as a click on it in the tree does;
// false when there is no such entry.
bool ShowPage(const std::string& Drive, const char* Page) {
  const auto commanders = vt::MainForm->Commanders();
  if (commanders.empty()) return false;
  vt::TEntryManager* entries = commanders.front()->EntryManager();
  const std::string path = Drive + Page;
  entries->SetPathStr(path);
  return entries->GetPathStr() == path;
}

// Runs Then once the drive's info list has no update due: the notice the device shows a
// while after its login (whether the motor was defined) is a one-off, not idle.
void AfterLoginNotices(const std::function<void()>& Then) {
  vt::TDeviceManager* manager = vt::DeviceManager();
  if (!manager->DeviceExists("Box1") || !manager->GetDevice("Box1")->InfoListUpdateDue()) return Then();
  QTimer::singleShot(100, [Then] { AfterLoginNotices(Then); });
}

// The figures of one idle window, from the counts at its start.
struct TIdleMeter {
  double Cpu = 0, Switches = 0;
  long Wakes = 0;
  long WakesAtStart = 0;

  void Start() {
    Cpu = CpuSeconds();
    Switches = ContextSwitches();
    WakesAtStart = Wakes;
  }
  TIdleWindow Take() {
    TIdleWindow window{(CpuSeconds() - Cpu) / IdleWindowSeconds, (Wakes - WakesAtStart) / IdleWindowSeconds,
                       (ContextSwitches() - Switches) / IdleWindowSeconds};
    Start();
    return window;
  }
};

// The program with the automatic login's drive simulated on a pseudo-terminal, in a
// program folder of its own that is removed at the end; with OwnUserFolder, its per-user
// data there too, which no other run touches.
class TOnlineProgram {
 public:
  explicit TOnlineProgram(bool OwnUserFolder = false) : Folder(OwnUserFolder) {
    Form.FormCreate();
    // The end closes the commander: without the exit question, which nobody answers here.
    Form.Settings.ExitProgramWarning = 0;
  }
  // Runs the program until it exits; Online is called once the login has the drive
  // online and a page of it selected, with the path of the drive's entry. The run ends
  // when the login does not come online in time.
  void Run(const std::function<void(const std::string&)>& Online) {
    QTimer deadline, online;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { vt::MxRequestExit(); });
    QObject::connect(&online, &QTimer::timeout, [&] {
      std::string drive;
      if (!DriveOnline(Form) || (drive = DrivePath()).empty()) return;
      online.stop();
      deadline.stop();
      Online(drive);
    });
    online.start(100);
    deadline.start(LoginDeadlineMs);
    Form.Run();
  }

 private:
  struct TFolder {
    explicit TFolder(bool OwnUserFolder) {
      char pattern[] = "/tmp/vt-bench-idle-XXXXXX";
      Dir = mkdtemp(pattern);
      if (OwnUserFolder)
        ::setenv("XDG_DATA_HOME", (Dir / "user").c_str(), 1);
      else
        SetUserFolder();
    }
    ~TFolder() {
      std::error_code ec;
      fs::remove_all(Dir, ec);
    }
    fs::path Dir;
  };

  TFolder Folder;
  const fs::path Program = ProgramFolder(Folder.Dir);
  drivesim::TDriveSim Sim{{"--pty=" + (Folder.Dir / "drive1.pty").string(), "--user-password=", "--log=/dev/null"}};
  vt::TGuardedApplication App{Argc, Argv};  // the program's own, whose idle checks are measured
  vt::TMainForm Form{vt::PathToWide(Program), {}};
};

// Measures the idle windows once the automatic login has the drive online: each round
// shows every page in turn and measures one window of it, as the other benchmarks take
// their sides in turn, so that a slow stretch of the shared host falls on one window of
// each page rather than on every window of the pages shown during it. No share at all
// (-1) for a page never reached.
TResult IdleWithDrive(Clock::time_point) {
  TResult result;
  TOnlineProgram program;
  TIdleMeter meter;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [&meter] { ++meter.Wakes; });
  int page = 0, round = 0;
  std::string drive;
  QTimer window;
  window.setSingleShot(true);
  // The next page there is shown, settles, and is measured; one not there is skipped.
  const auto measurePage = [&] {
    for (; round < IdleWindows; ++round, page = 0) {
      while (page < IdlePages && !ShowPage(drive, IdlePagePaths[page])) ++page;
      if (page < IdlePages) break;
    }
    if (round == IdleWindows) return vt::MxRequestExit();
    QTimer::singleShot(SettleMs, [&] { AfterLoginNotices([&] {
      meter.Start();
      window.start(static_cast<int>(IdleWindowSeconds * 1000));
    }); });
  };
  QObject::connect(&window, &QTimer::timeout, [&] {
    result.Idle[static_cast<std::size_t>(page)][static_cast<std::size_t>(round)] = meter.Take();
    ++page;
    measurePage();
  });
  program.Run([&](const std::string& Drive) {
    drive = Drive;
    // The login's own page comes first: its entries and selection settle meanwhile.
    QTimer::singleShot(SettleMs, measurePage);
  });
  return result;
}

// The long idle's minutes (VT_BENCH_IDLE_MINUTES), 0 when it is not asked for.
double IdleMinutes() {
  const char* minutes = std::getenv("VT_BENCH_IDLE_MINUTES");
  return minutes ? std::max(0.0, std::atof(minutes)) : 0;
}

// The resident memory of the process and the heap's bytes in use, in KB.
struct TMemorySample {
  double Seconds = 0;
  double ResidentKb = 0;
  double HeapKb = 0;
};

TMemorySample SampleMemory(Clock::time_point Start) {
  TMemorySample sample;
  sample.Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
  sample.ResidentKb = ResidentKb();
  const struct mallinfo2 heap = mallinfo2();
  sample.HeapKb = static_cast<double>(heap.uordblks + heap.hblkhd) / 1024;
  return sample;
}

// The long idle's first and last sample, taken once the login's page has settled, and the
// highest resident memory of each half. The lists of recent communication lines fill to
// their limit and empty by turns, so resident memory rises and falls by a few MB: flat means
// that the second half's peak is no higher than the first's.
struct TMemoryResult {
  TMemorySample First, Last;
  std::array<TMemorySample, 2> Peak;
  bool Ran = false;
};

// The program idle on the login's page for the minutes asked, its memory sampled at
// regular times (each also written to the error stream, so that a long run can be followed).
constexpr int MemorySampleMs = 10000;
constexpr int MemorySettleMs = 60000;  // the login's reads and the first pages' caches fill meanwhile

TMemoryResult IdleMemory(Clock::time_point) {
  TMemoryResult result;
  // The communication log files it writes start empty and grow by its own lines alone.
  TOnlineProgram program(true);
  QTimer samples;
  Clock::time_point start;
  const double seconds = IdleMinutes() * 60;
  QObject::connect(&samples, &QTimer::timeout, [&] {
    result.Last = SampleMemory(start);
    TMemorySample& peak = result.Peak[result.Last.Seconds <= seconds / 2 ? 0 : 1];
    if (result.Last.ResidentKb > peak.ResidentKb) peak = result.Last;
    std::fprintf(stderr, "idle memory at %.0f s: resident %.0f KB, heap in use %.0f KB\n", result.Last.Seconds,
                 result.Last.ResidentKb, result.Last.HeapKb);
    if (result.Last.Seconds >= seconds) vt::MxRequestExit();
  });
  program.Run([&](const std::string&) {
    QTimer::singleShot(BenchCheckOnly ? 0 : MemorySettleMs, [&] {
      start = Clock::now();
      result.First = result.Last = result.Peak[0] = SampleMemory(start);
      result.Ran = true;
      samples.start(BenchCheckOnly ? 0 : MemorySampleMs);
    });
  });
  return result;
}

// Each side's start is the median of its rounds: one process start varies by half its
// time from run to run, on both sides alike. A round takes a tenth of a second, so many
// of them cost little and steady the median.
TResult GIdle;
bool GIdleRan = false;
constexpr int StartRuns = 15;
// The most the program's start may take of the bare window's, in time and in memory.
constexpr double StartGoal = 1.5;

// One start of each a round, which of them first taking turns.
void BM_StartToFirstIdle(benchmark::State& state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Once before the starts, for both sides: setting the environment is no part of a start.
  SetUserFolder();
  static bool bareFirst = true;
  for (auto _ : state) {
    const TResult first = InChild(bareFirst ? BareStart : ProgramStart);
    const TResult second = InChild(bareFirst ? ProgramStart : BareStart);
    const TResult& bare = bareFirst ? first : second;
    const TResult& program = bareFirst ? second : first;
    bareFirst = !bareFirst;
    state.SetIterationTime(program.StartSeconds);
    state.counters["program_s"] = program.StartSeconds;
    state.counters["bare_qt_s"] = bare.StartSeconds;
    state.counters["program_cpu_s"] = program.StartCpuSeconds;
    state.counters["bare_qt_cpu_s"] = bare.StartCpuSeconds;
    state.counters["program_kb"] = program.StartResidentKb;
    state.counters["bare_qt_kb"] = bare.StartResidentKb;
  }
}
BENCHMARK(BM_StartToFirstIdle)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(BenchRounds(StartRuns))
    ->Unit(benchmark::kMillisecond);

// A page's figures over its windows: the median of each, as the other benchmarks take the
// median of their rounds (a window now and then runs slow with the same wakes, when the
// host takes the processor from this machine), and the least and most share.
struct TIdleFigures {
  TIdleWindow Median;
  double LeastShare = 0, MostShare = 0;
};

TIdleFigures Figures(const TIdleWindows& Windows) {
  std::vector<double> shares, wakes, switches;
  for (const TIdleWindow& w : Windows) {
    shares.push_back(w.Share);
    wakes.push_back(w.Wakes);
    switches.push_back(w.Switches);
  }
  const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
  return {{Median(shares), Median(wakes), Median(switches)}, *least, *most};
}

bool Reached(const TIdleWindows& Windows) { return Windows[0].Share >= 0; }

void BM_IdleWithADriveOnline(benchmark::State& state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  for (auto _ : state) GIdle = InChild(IdleWithDrive);
  GIdleRan = true;
  for (int page = 0; page < IdlePages; ++page) {
    const TIdleWindows& windows = GIdle.Idle[static_cast<std::size_t>(page)];
    if (!Reached(windows)) continue;
    std::string name = IdlePagePaths[page];
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\\'; }, '_');
    const TIdleWindow median = Figures(windows).Median;
    state.counters["idle_cpu_percent_median_" + name] = median.Share * 100;
    state.counters["idle_wakes_per_s_median_" + name] = median.Wakes;
  }
}
// Goals of its own, no peer: one round of its minutes of windows.
BENCHMARK(BM_IdleWithADriveOnline)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

TMemoryResult GMemory;

void BM_IdleResidentMemory(benchmark::State& state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  for (auto _ : state) GMemory = InChild(IdleMemory);
  state.counters["resident_growth_kb"] = GMemory.Last.ResidentKb - GMemory.First.ResidentKb;
}

// Flat: what a heap's bins may still settle by in an hour, far below a leak of a few
// bytes a read.
constexpr double MemoryGrowthGoalKbPerSecond = 0.1;

void PrintMemoryLine() {
  if (!GMemory.Ran) return;
  const TMemorySample& first = GMemory.First;
  const TMemorySample& last = GMemory.Last;
  const auto& [peak1, peak2] = GMemory.Peak;
  // Over half the run: the time from one peak to the other varies with where the turns fall.
  const double growth = (peak2.ResidentKb - peak1.ResidentKb) / std::max(last.Seconds / 2, 1.0);
  PrintGoalLine(growth, AtMost(MemoryGrowthGoalKbPerSecond),
                "resident memory idle with a drive online on the login's page for %.1f min: %.0f KB to %.0f KB "
                "(heap in use %.0f KB to %.0f KB); highest in the first half %.0f KB, in the second %.0f KB: "
                "%+.3f KB/s",
                last.Seconds / 60, first.ResidentKb, last.ResidentKb, first.HeapKb, last.HeapKb, peak1.ResidentKb,
                peak2.ResidentKb, growth);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  if (IdleMinutes() > 0)
    benchmark::RegisterBenchmark("BM_IdleResidentMemory", BM_IdleResidentMemory)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  const std::string start = "BM_StartToFirstIdle";
  const auto sides = [&](const char* Program, const char* Bare) {
    return times.Ratio(start, Counter(Program), start, Counter(Bare));
  };
  const auto median = [&](const char* Name) { return times.MedianCounter(start, Name); };
  if (const TRatio wall = sides("program_s", "bare_qt_s")) {
    const TRatio cpu = sides("program_cpu_s", "bare_qt_cpu_s");
    PrintRatioLine(wall, AtMost(StartGoal),
                   "start to first idle %.3f s (limit 1 s) beside a bare Qt window with a tree and a list %.3f s: "
                   "%.2fx; in processor time %.3f s beside %.3f s: %.2fx",
                   median("program_s"), median("bare_qt_s"), wall.Value, median("program_cpu_s"),
                   median("bare_qt_cpu_s"), cpu.Value);
    const TRatio memory = sides("program_kb", "bare_qt_kb");
    PrintRatioLine(memory, AtMost(StartGoal),
                   "resident memory at the first idle %.0f KB beside the bare Qt window's %.0f KB: %.2fx",
                   median("program_kb"), median("bare_qt_kb"), memory.Value);
  }
  for (int page = 0; GIdleRan && page < IdlePages; ++page) {
    const TIdleWindows& windows = GIdle.Idle[static_cast<std::size_t>(page)];
    if (!Reached(windows)) {
      std::printf("idle with a drive online on \"%s\": the page was not reached\n", IdlePagePaths[page]);
      continue;
    }
    const TIdleFigures figures = Figures(windows);
    const TIdleWindow& median = figures.Median;
    // The first page, the live view, reads the drive back to back: its own share, and no goal for its wakes.
    const bool live = page == 0;
    PrintGoalLine(median.Share * 100, AtMost(live ? LiveSharePercent : QuietSharePercent),
                  "idle with a drive online on \"%s\", median of %d windows of %.0f s: %.3f %% of a core "
                  "[%.3g..%.3g], %.1f event-loop wakes/s, %.1f context switches/s",
                  IdlePagePaths[page], IdleWindows, IdleWindowSeconds, median.Share * 100, figures.LeastShare * 100,
                  figures.MostShare * 100, median.Wakes, median.Switches);
    if (!live)
      PrintGoalLine(median.Wakes, AtMost(QuietWakesPerSecond), "idle on \"%s\": %.1f event-loop wakes/s",
                    IdlePagePaths[page], median.Wakes);
  }
  PrintMemoryLine();
  return 0;
}
