// Every window of the whole program as a user at 1280×800 sees it, offscreen, on the drive
// of the run command (drivesim on a pseudo-terminal, logged in automatically): each page of
// the drive's tree in the commander, the control panel also in the 1280×720 a 1920×1080
// monitor at scale 1.5 leaves, and each dialog or tool window the menus open. Each is kept
// as a screenshot (Tour_<name>.png) and no text of it may be cut.
#include <QAction>
#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "ShownWindows.h"
#include "devices/EntryTree.h"
#include "variables/forms/VarAppView.h"

using namespace vt;
using namespace vt::test;

namespace {

// Ticks of 20 ms a page or window is given to fill before it is looked at.
constexpr int FillTicks = 50;

struct TStop {
  std::string Name;
  std::function<bool()> Open;  // true once it is on its way
  QSize Size{1280, 800};       // of the commander, for a page
  // What else is wrong with a window it opened, empty when nothing.
  std::function<std::string(QWidget*)> Fault = [](QWidget*) { return std::string(); };
};

// A tool window opens over the commander, below its menu bar.
std::string OverTheMenuBar(QWidget* Window) {
  const TTreeAppForm* commander = TheCommander();
  const int menusEnd = commander->geometry().top() + commander->menuWidget()->height();
  return Window->geometry().top() < menusEnd ? "opens over the commander's menu bar" : "";
}

// The entries of the drive's tree, depth first, as paths below the project.
void Entries(const TModelItem* Item, const AnsiString& Path, int Depth, std::vector<AnsiString>& Paths) {
  for (int i = 0; i < Item->GetChildCount(); ++i) {
    const TModelItem* child = Item->GetChild(i);
    const AnsiString path = Path + "\\" + child->Caption();
    Paths.push_back(path);
    if (Depth > 1) Entries(child, path, Depth - 1, Paths);
  }
}

std::string FileName(std::string Name) {
  for (char& c : Name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return Name;
}

std::set<QWidget*> ShownTopLevels() {
  std::set<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) shown.insert(w);
  return shown;
}

std::vector<TStop> PageStops() {
  std::vector<TStop> stops;
  const TModelItem* root = DeviceManager()->ModelManager().Root();
  const AnsiString device = DeviceManager()->GetDevice("Box1")->GetModelCaption();
  for (int i = 0; i < root->GetChildCount(); ++i) {
    if (root->GetChild(i)->Caption() != device) continue;
    std::vector<AnsiString> paths;
    Entries(root->GetChild(i), "Project:\\\\" + device, 2, paths);
    paths.push_back("Project:\\\\" + device + "\\Parameters\\System\\Identification");
    for (const AnsiString& path : paths)
      stops.push_back({"Page " + path.substr(path.find('\\', 10) + 1), [path] {
                         TheCommander()->EntryManager()->SetPathStr(path);
                         return true;
                       }});
  }
  // The variable list with its details shown: UPIDs, raw data, attributes.
  stops.push_back({"Page Variables\\Motion state with details",
                   [path = "Project:\\\\" + device + "\\Variables\\Motion state"] {
                     TheCommander()->EntryManager()->SetPathStr(path);
                     TVarAppViewForm* form = ShownIn<TVarAppViewForm>(TheCommander());
                     if (!form || !form->ListView->isVisible()) return false;
                     if (!form->HideDetails) form->ActShowDetails->trigger();
                     return true;
                   }});
  stops.push_back({"Page Control Panel at scale 1.5", [path = "Project:\\\\" + device + "\\Control Panel"] {
                     TheCommander()->EntryManager()->SetPathStr(path);
                     return true;
                   },
                   QSize(1280, 720)});
  return stops;
}

// The windows the menus open: commander actions and the Window menu's entries.
std::vector<TStop> WindowStops(TMainForm& Form) {
  std::vector<TStop> stops;
  for (const char* action : {"FindAct", "FindCapAct", "LoginAct", "ETHScanningAct", "ExportRawDataAct",
                             "Compare_Parameter1", "SetLoginTimeout1", "OpenOptionWindowMenu", "ReadDriveAct",
                             "ProcMonAct", "ObjectInspectorAct", "AboutMenuItem", "ShowSwitchIntf"})
    stops.push_back({action, [action] { return Trigger(action, "Box1"); }});
  for (const char* entry : {"&RORudi Debug Window", "&QelRS Test Tool", "&Script task manager"})
    stops.push_back({entry,
                     [&Form, entry] {
                       QAction* item = ViewEntry(Form, entry);
                       if (item) QTimer::singleShot(0, item, &QAction::trigger);
                       return item != nullptr;
                     },
                     QSize(1280, 800), OverTheMenuBar});
  return stops;
}

void CloseAll(const std::set<QWidget*>& Windows) {
  for (QWidget* w : Windows)
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
    else w->close();
}

int TourEveryWindow() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({"--pty=" + (dir.Path() / "drive1.pty").string(), "--udp4", "--user-password=",
                           "--command-set=3", "--protocol=0x90", "--firmware=procmon", "--parameter=1377,2,4,36",
                           "--text-parameter=1180,16,4,IFSW_ETH_V2S0_0", "--parameter=6253,2,15,1",
                           "--msg=0x1001,1,0:1200", "--err=0x1001,0xA8,2:190000,1765000400,1"});
  TChildProgram run(home, dir, program);
  std::vector<TStop> stops;
  std::size_t next = 0;
  int wait = 0, tries = 0;
  std::set<QWidget*> before;
  int cuts = 0;
  const auto look = [&](QWidget* Window, const std::string& Name) {
    std::vector<std::string> faults = Screenshot(Window, ("Tour_" + FileName(Name) + ".png").c_str());
    if (const std::string fault = stops[next].Fault(Window); !fault.empty()) faults.push_back(fault);
    for (const std::string& line : faults) {
      std::fprintf(stderr, "%s: %s\n", Name.c_str(), line.c_str());
      ++cuts;
    }
  };
  run.Drive([&] {
    if (run.Step == 1) {
      if (!Started("Box1") || run.Form.MainState != TMainForm::stReady || !TheCommander()) return;
      stops = PageStops();
      for (TStop& stop : WindowStops(run.Form)) stops.push_back(std::move(stop));
      ++run.Step;
    }
    if (wait > 0 && --wait > 0) return;
    if (run.Step == 3) {  // the stop's window filled: looked at, then closed
      const TStop& stop = stops[next];
      std::set<QWidget*> opened;
      for (QWidget* w : ShownTopLevels())
        if (!before.count(w)) opened.insert(w);
      if (stop.Name.starts_with("Page ")) look(TheCommander(), stop.Name);
      else if (opened.empty()) std::fprintf(stderr, "%s: no window opened\n", stop.Name.c_str());
      for (QWidget* w : opened) look(w, stop.Name + (opened.size() > 1 ? " " + w->objectName().toStdString() : ""));
      CloseAll(opened);
      ++next;
      run.Step = 2;
      wait = 5;
      return;
    }
    if (next == stops.size()) run.Finish(cuts == 0 ? 0 : 60);
    TheCommander()->resize(stops[next].Size);
    before = ShownTopLevels();
    if (!stops[next].Open()) {
      // A command the drive's user may not give is left out after a while, and said.
      if (++tries < 100) return;
      std::fprintf(stderr, "%s: not enabled\n", stops[next].Name.c_str());
      ++next;
      tries = 0;
      return;
    }
    tries = 0;
    run.Step = 3;
    wait = FillTicks;
  });
}

TEST(WindowTour, NoTextOfAnyWindowIsCutAt1280x800) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(TourEveryWindow()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
