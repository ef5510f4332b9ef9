// The program's start: from the process start to the first idle of its event loop with
// the commander shown (offscreen), beside a bare Qt program whose window, of the
// commander's size, shows a tree and a list (so that setting up the fonts counts on both
// sides), each in a fresh process of the same run, several times (the medians are set
// beside each other); and the CPU share of the program
// while it idles with a drive online (the automatic login's drive, simulated on a
// pseudo-terminal), in windows of 10 s: first on the page the login shows, the drive's
// "Control Panel", whose live view reads the drive back to back by design; then on its
// "Parameters", a page that reads nothing cyclically, which is the idle the goal means.
// Goals: the start at most 2x the bare window's, also in processor time (which a loaded
// machine distorts less than wall time), and under 1 s; idle at most 0.3 % of a core in
// every window on the quiet page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchEffort.h"
#include "BenchSummary.h"
#include "Launcher.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "platform/PathResolver.h"
#include "runtime/QtSchedulerBridge.h"
#include "shell/ShellLimits.h"
#include "shell/forms/CommanderWindow.h"
#include "shell/forms/MainForm.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int IdleWindows = BenchRounds(3);
constexpr double IdleWindowSeconds = BenchSeconds(10);
// Time for the first-start copy's files to close and the login's reads to end.
constexpr int SettleMs = static_cast<int>(BenchSeconds(2) * 1000);
constexpr int LoginDeadlineMs = 60000;

// The pages the idle is measured on, in this order.
enum TIdlePage { ipControlPanel, ipParameters, IdlePages };
const char* const IdlePageNames[IdlePages] = {"Control Panel", "Parameters"};

using TIdleShares = std::array<double, IdleWindows>;  // of one core, per window

struct TResult {
  double StartSeconds = 0;
  double StartCpuSeconds = 0;  // of the whole process, which a loaded machine distorts less
  std::array<TIdleShares, IdlePages> IdleShares{};
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs Child in a fresh process and returns what it reports.
template <class F>
TResult InChild(F Child) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const TResult result = Child(Clock::now());
    [[maybe_unused]] auto n = write(fds[1], &result, sizeof result);
    _exit(0);
  }
  close(fds[1]);
  TResult result;
  if (read(fds[0], &result, sizeof result) != sizeof result) result.StartSeconds = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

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
  window.show();
  TResult result;
  QTimer::singleShot(0, [&] {
    result.StartSeconds = std::chrono::duration<double>(Clock::now() - Start).count();
    result.StartCpuSeconds = CpuSeconds();
    app.quit();
  });
  app.exec();
  return result;
}

// The per-user data of the program's runs, below the temporary folder.
void SetUserFolder() {
  ::setenv("XDG_DATA_HOME", (fs::temp_directory_path() / "vt-bench-startup").c_str(), 1);
}

TResult ProgramStart(Clock::time_point Start) {
  SetUserFolder();
  QApplication app(Argc, Argv);
  vt::TMainForm form(vt::Utf8ToWide(VT_PROGRAM), {});
  form.FormCreate();
  TResult result;
  QTimer watch;
  // A zero timer fires once the queued events are served: the first idle with a commander.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (form.NumberOfCommander == 0) return;
    watch.stop();
    result.StartSeconds = std::chrono::duration<double>(Clock::now() - Start).count();
    result.StartCpuSeconds = CpuSeconds();
    vt::MxRequestExit();
  });
  watch.start(0);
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

// Selects the current drive's entry Page ("Parameters") in the commander, as a click on
// it in the tree does; false when there is no such entry. The login left a page of the
// drive selected.
bool ShowPage(const char* Page) {
  const auto commanders = vt::MainForm->Commanders();
  if (commanders.empty()) return false;
  vt::TEntryManager* entries = commanders.front()->EntryManager();
  const std::string shown = entries->GetPathStr();
  const std::size_t drive = shown.rfind('\\');
  if (drive == std::string::npos || shown.find("\\\\") == drive - 1) return false;
  const std::string path = shown.substr(0, drive + 1) + Page;
  entries->SetPathStr(path);
  return entries->GetPathStr() == path;
}

// Measures the idle windows of each page once the automatic login has the drive online;
// no share at all (-1) for a page never reached.
TResult IdleWithDrive(Clock::time_point) {
  SetUserFolder();
  char pattern[] = "/tmp/vt-bench-idle-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  TResult result;
  for (TIdleShares& shares : result.IdleShares) shares.fill(-1);
  {
    const fs::path program = ProgramFolder(dir);
    drivesim::TDriveSim sim({"--pty=" + (dir / "drive1.pty").string(), "--user-password=", "--log=/dev/null"});
    QApplication app(Argc, Argv);
    vt::TMainForm form(vt::PathToWide(program), {});
    form.FormCreate();
    // The end closes the commander: without the exit question, which nobody answers here.
    form.Settings.ExitProgramWarning = 0;
    int page = 0, window = 0;
    double from = 0;
    QTimer deadline, windows;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { vt::MxRequestExit(); });
    // Each page is shown, settles, and is measured in its windows; one not there is skipped.
    const auto measurePage = [&] {
      while (page < IdlePages && !ShowPage(IdlePageNames[page])) ++page;
      if (page == IdlePages) return vt::MxRequestExit();
      QTimer::singleShot(SettleMs, [&] {
        from = CpuSeconds();
        window = 0;
        windows.start(static_cast<int>(IdleWindowSeconds * 1000));
      });
    };
    QObject::connect(&windows, &QTimer::timeout, [&] {
      const double now = CpuSeconds();
      result.IdleShares[page][window] = (now - from) / IdleWindowSeconds;
      from = now;
      if (++window < IdleWindows) return;
      windows.stop();
      ++page;
      measurePage();
    });
    QTimer online;
    QObject::connect(&online, &QTimer::timeout, [&] {
      if (!DriveOnline(form)) return;
      online.stop();
      deadline.stop();
      // The login's own page comes first: its entries and selection settle meanwhile.
      QTimer::singleShot(SettleMs, measurePage);
    });
    online.start(100);
    deadline.start(LoginDeadlineMs);
    form.Run();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}

// Each side's start is the median of its runs: one process start varies by half its
// time from run to run, on both sides alike.
TResult GProgram, GBare;
TResult GIdle;
bool GIdleRan = false;
constexpr int StartRuns = 7;

TResult MedianStart(const std::vector<TResult>& Runs) {
  std::vector<double> wall, cpu;
  for (const TResult& r : Runs) {
    wall.push_back(r.StartSeconds);
    cpu.push_back(r.StartCpuSeconds);
  }
  TResult median;
  median.StartSeconds = Median(wall);
  median.StartCpuSeconds = Median(cpu);
  return median;
}

void BM_StartToFirstIdle(benchmark::State& state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<TResult> bare, program;
  for (auto _ : state) {
    bare.push_back(InChild(BareStart));
    program.push_back(InChild(ProgramStart));
    state.SetIterationTime(program.back().StartSeconds);
  }
  GBare = MedianStart(bare);
  GProgram = MedianStart(program);
  state.counters["program_s"] = GProgram.StartSeconds;
  state.counters["bare_qt_s"] = GBare.StartSeconds;
  state.counters["ratio"] = GProgram.StartSeconds / GBare.StartSeconds;
}
BENCHMARK(BM_StartToFirstIdle)->UseManualTime()->Iterations(BenchRounds(StartRuns))->Unit(benchmark::kMillisecond);

void BM_IdleWithADriveOnline(benchmark::State& state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  for (auto _ : state) GIdle = InChild(IdleWithDrive);
  GIdleRan = true;
  for (const auto& [name, page] : {std::pair{"control_panel", ipControlPanel}, {"parameters", ipParameters}}) {
    const TIdleShares& shares = GIdle.IdleShares[page];
    state.counters[std::string("idle_cpu_percent_worst_") + name] = *std::max_element(shares.begin(), shares.end()) * 100;
  }
}
BENCHMARK(BM_IdleWithADriveOnline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (GProgram.StartSeconds > 0 && GBare.StartSeconds > 0)
    PrintSummaryLine("start to first idle %.3f s (limit 1 s) beside a bare Qt window with a tree and a list %.3f s, "
                     "medians of %d runs: %.2fx; in processor time %.3f s beside %.3f s: %.2fx (goal <= 2)",
                     GProgram.StartSeconds, GBare.StartSeconds, StartRuns, GProgram.StartSeconds / GBare.StartSeconds,
                     GProgram.StartCpuSeconds, GBare.StartCpuSeconds, GProgram.StartCpuSeconds / GBare.StartCpuSeconds);
  const char* const pageNames[IdlePages] = {"the control panel's live view (reads the drive back to back)",
                                            "the parameters (no cyclic read of their own)"};
  for (int page = 0; GIdleRan && page < IdlePages; ++page) {
    const TIdleShares& shares = GIdle.IdleShares[page];
    if (shares[0] < 0) {
      std::printf("idle with a drive online on %s: the page was not reached\n", pageNames[page]);
      continue;
    }
    std::string each;
    for (const double share : shares) {
      char text[32];
      std::snprintf(text, sizeof text, "%s%.3f %%", each.empty() ? "" : ", ", share * 100);
      each += text;
    }
    PrintSummaryLine("idle with a drive online on %s: %s of a core in %.0f s windows%s", pageNames[page], each.c_str(),
                     IdleWindowSeconds, page == ipParameters ? " (goal <= 0.3 % in every window)" : "");
  }
  return 0;
}
