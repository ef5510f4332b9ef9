// The whole program in a child process of the test, offscreen, idling with the automatic
// login's drive online on each page of the drive in turn: its event loop sleeps between
// the events that come in (a page's own cyclic reads among them), and no action changes
// while nothing happens. Counts, not speed: a page whose window wakes its own loop runs
// thousands of passes in the time the others run tens.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"

using namespace vt;
using namespace vt::test;

namespace {

struct TIdlePage {
  const char* Path;  // below the drive's entry
  int MostWakes;     // passes of the event loop in the window
};

// The control panel's live view reads the drive back to back, a wake each answer; the
// others read nothing cyclically of their own, the logs only their operating-hour counter.
constexpr int QuietWakes = 200;
const TIdlePage IdlePages[] = {
    {"Control Panel", 4000},     {"Parameters", QuietWakes},      {"Variables", QuietWakes},
    {"Variables\\Drive state", QuietWakes}, {"Oscilloscopes", QuietWakes}, {"Oscilloscopes\\Default", QuietWakes},
    {"Curves", QuietWakes},      {"Command Table", QuietWakes},   {"Messages", QuietWakes},
    {"Errors", QuietWakes},
};
constexpr int SettleMs = 1000;
constexpr int WindowMs = 2000;

// Counts the actions' changes as the controls that show them are told of them.
class TActionChanges : public QObject {
 public:
  int Count = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::ActionChanged) ++Count;
    return QObject::eventFilter(Watched, Event);
  }
};

// The drive's page Path selected as a click on it in the tree does; false without it.
bool ShowPage(const std::string& Drive, const char* Path) {
  TTreeAppForm* commander = TheCommander();
  if (!commander) return false;
  commander->EntryManager()->SetPathStr(Drive + Path);
  return commander->EntryManager()->GetPathStr() == Drive + Path;
}

// Serves events for Ms milliseconds in a loop of its own.
void Serve(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The page's wakes and action changes while it idles; which page failed (its number from
// 1), else 0.
int IdleOnEveryPage() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  int wakes = 0;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++wakes; });
  TActionChanges changes;
  qApp->installEventFilter(&changes);
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    // The login has selected one of the drive's pages.
    if (!run.ReadyToSelect("Box1")) return;
    const std::string shown = commander->EntryManager()->GetPathStr();
    const std::size_t drive = shown.rfind('\\');
    if (drive == std::string::npos || shown.find("\\\\") == drive - 1) return;
    Serve(SettleMs);
    // This tick's own timer waits meanwhile: it fires again only once the tick has returned.
    int failed = 0;
    for (std::size_t i = 0; i < std::size(IdlePages); ++i) {
      const TIdlePage& page = IdlePages[i];
      const auto fail = [&] { failed = failed ? failed : static_cast<int>(i) + 1; };
      if (!ShowPage(shown.substr(0, drive + 1), page.Path)) {
        std::fprintf(stderr, "%s: not shown\n", page.Path);
        fail();
        continue;
      }
      Serve(SettleMs);
      wakes = changes.Count = 0;
      Serve(WindowMs);
      std::fprintf(stderr, "%s: %d wakes, %d action changes in %d ms\n", page.Path, wakes, changes.Count, WindowMs);
      // No page changes an action while nothing happens.
      if (wakes > page.MostWakes || changes.Count > 0) fail();
    }
    run.Finish(failed || !run.Errors.empty() ? std::max(failed, 1) : 0);
  });
}

TEST(IdlePages, EveryPageOfAnOnlineDriveSleepsWhileNothingHappens) {
  ExpectChildPasses(IdleOnEveryPage);
}

}  // namespace
