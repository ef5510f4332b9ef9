// The commander as the README shows it: the running program in a child process of the
// test, offscreen at 1280 x 800 on the automatic login's drive (with a safety module, as
// scripts/run.sh starts it), with the parameter folder "Motion\Limits" selected and its
// values read from the drive. The picture is kept as "commander" (scripts/screenshot.sh
// copies it to docs/images/); the drive's tree entries and the menu paths the README names
// are checked in the same window.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "devices/forms/ModelTreeWidget.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The menu paths the README names, as a user reads them.
const char* const ReadmeMenuPaths[] = {
    "File ▸ Login...",
    "File ▸ Create Offline...",
    "File ▸ Scanning via Ethernet...",
    "File ▸ Import Configuration...",
    "File ▸ Export Configuration...",
    "File ▸ Save Workspace...",
    "File ▸ Open Workspace...",
    "File ▸ Save Parameter Class...",
    "File ▸ Open Parameter Class...",
    "File ▸ Logout",
    "File ▸ Install Firmware...",
    "Search ▸ Find UPID...",
    "Search ▸ Find Caption...",
    "Drive ▸ Reboot",
    "Drive ▸ Stop",
    "Drive ▸ Blink",
    "Drive ▸ Download ▸ Firmware...",
    "Drive ▸ Download ▸ Configuration (GR3)...",
    "Drive ▸ Export Raw Data...",
    "Drive ▸ Import Raw Data...",
    "Drive ▸ Save Image...",
    "Drive ▸ Motor Wizard...",
    "Drive ▸ Compare Parameters...",
    "Drive ▸ Reluctance and Friction Table Wizard",
    "Drive ▸ Switch Interface...",
    "Services ▸ Control Panel",
    "Services ▸ Parameters",
    "Services ▸ Variables",
    "Services ▸ Oscilloscope",
    "Services ▸ Messages",
    "Services ▸ Errors",
    "Services ▸ Curves",
    "Services ▸ Command Table",
    "Services ▸ Show FS Par Validation",
    "Options ▸ Language ▸ German",
    "Tools ▸ Read Motor",
    "Tools ▸ Read Drive",
    "Tools ▸ Process Monitor",
    "Tools ▸ Loader Test",
    "Tools ▸ Script task manager",
    "Tools ▸ QelRS Test Tool",
    "Manuals ▸ Parameter Documents (HTML) ▸ Operating System",
    "Manuals ▸ Error Documents (HTML) ▸ Operating System",
    "Manuals ▸ Motion Commands (HTML)",
    "Help ▸ Update Functions ▸ Check for Updates...",
    "Help ▸ Update Functions ▸ Show News",
    "Help ▸ Update Functions ▸ Portable Copy...",
    "Help ▸ Update Functions ▸ Check for new Motor Files",
    "Help ▸ Update Functions ▸ Older Releases...",
};

// The entries the README says are never offered: in the menus, but never shown.
const char* const NeverShownPaths[] = {
    "Options ▸ CANTalk Settings...",
    "Drive ▸ Load Image...",
    "Drive ▸ Save Config To SD-Card",
    "File ▸ Install and Restore",
};

// The drive's entries in the tree that the README names.
const char* const ReadmeTreeEntries[] = {
    "Control Panel", "Parameters", "Variables", "Oscilloscopes", "Messages",
    "Errors", "Curves", "Command Table", "Safety Module",
};

QString Plain(QString Text) { return Text.remove('&'); }

// Every action of Menu and its sub-menus as "Menu ▸ Sub ▸ Action", after each menu was
// filled as it is before it shows.
void CollectPaths(QMenu* Menu, const QString& Path, std::map<std::string, QAction*>& Paths) {
  emit Menu->aboutToShow();
  for (QAction* action : Menu->actions()) {
    if (action->isSeparator() || action->text().isEmpty()) continue;
    const QString path = Path + " ▸ " + Plain(action->text());
    if (QMenu* sub = action->menu())
      CollectPaths(sub, path, Paths);
    else
      Paths[path.toStdString()] = action;
  }
}

std::map<std::string, QAction*> MenuPaths(const TTreeAppForm* Commander) {
  std::map<std::string, QAction*> paths;
  for (QAction* top : Commander->menuBar()->actions())
    if (top->menu() && top->isVisible()) CollectPaths(top->menu(), Plain(top->text()), paths);
  return paths;
}

// The captions of the drive's entries in the commander's tree.
std::set<QString> DriveEntries(const TTreeAppForm* Commander) {
  std::set<QString> captions;
  const QTreeWidgetItem* project = Commander->MainTreeView->topLevelItem(0);
  const QTreeWidgetItem* drive = project && project->childCount() > 0 ? project->child(0) : nullptr;
  for (int i = 0; drive && i < drive->childCount(); ++i) captions.insert(drive->child(i)->text(0));
  return captions;
}

// The shown parameter list once every row of it shows a value; none before.
QTreeWidget* ListWithValues() {
  for (auto* list : TheCommander()->Panel->findChildren<QTreeWidget*>("ListView")) {
    if (!list->isVisible() || list->topLevelItemCount() < 3) continue;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(1).isEmpty()) return nullptr;
    return list;
  }
  return nullptr;
}

int ShowTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password=", "--protocol=0x90"});
  TChildProgram run(home, dir, program);

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !SelectInDeviceCbo("Box1")) return;
        TheCommander()->resize(1280, 800);
        TheCommander()->activateWindow();  // an active commander holds the lent lists of the Tools menu
        ++run.Step;
        return;
      case 2: {
        QTreeWidget* list = ListWithValues();
        if (!list || !Row(list, "Position window")) {
          // Again until it holds: the selector's own choice of entry may come after it.
          TheCommander()->EntryManager()->SetPathStr(
              "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetDevicePath() + "\\Parameters\\Motion\\Limits");
          return;
        }
        QTreeWidgetItem* current = TheCommander()->MainTreeView->currentItem();
        if (!current || current->text(0) != "Limits" || TheCommander()->size() != QSize(1280, 800) ||
            !TheCommander()->isActiveWindow())
          return;
        KeepScreenshot(TheCommander(), "commander");
        const std::map<std::string, QAction*> paths = MenuPaths(TheCommander());
        for (const char* path : ReadmeMenuPaths)
          if (!paths.count(path)) {
            std::fprintf(stderr, "missing menu path: %s\n", path);
            run.Finish(20);
          }
        const std::set<QString> entries = DriveEntries(TheCommander());
        for (const char* entry : ReadmeTreeEntries)
          if (!entries.count(entry)) {
            std::fprintf(stderr, "missing tree entry: %s\n", entry);
            run.Finish(22);
          }
        for (const char* path : NeverShownPaths)
          if (!paths.count(path) || paths.at(path)->isVisible()) {
            std::fprintf(stderr, "offered: %s\n", path);
            run.Finish(21);
          }
        run.Finish(0);
      }
    }
  });
}

}  // namespace

TEST(CommanderScreenshot, ShowsAParameterFolderWithItsValuesAndTheMenusTheReadmeNames) {
  ExpectChildPasses(ShowTheCommander);
}
