// The whole program in a child process of the test, offscreen: the automatically
// logged-in drive's messages and errors listed by the commander's Messages (F7) and
// Errors (F8), and the error reference of each firmware layer written from the Manuals
// menu and handed to the desktop to open.
#include <QAction>
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "platform/OpenDocument.h"

using namespace vt;
using namespace vt::test;

namespace {

// The list of the view the commander shows, none before it has one.
QTreeWidget* ShownList(TTreeAppForm* Commander) {
  for (QTreeWidget* list : Commander->findChildren<QTreeWidget*>("ListView1"))
    if (list->isVisible()) return list;
  return nullptr;
}

bool Lists(TTreeAppForm* Commander, int Column, const char* Text) {
  QTreeWidget* list = ShownList(Commander);
  return list && list->topLevelItemCount() == 1 && list->topLevelItem(0)->text(Column) == Text;
}

int ListAndDocumentTheDrivesEvents() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  // The entries given on the command line, as scripts/run.sh gives its drive's; the safety
  // module names no tree.
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=",
                           "--msg=0x0201,0x10,3:0", "--err=0x1001,0xA8,1:0", "--text-parameter=1458,16,4,"});
  TChildProgram run(home, dir, program);
  std::vector<fs::path> opened;
  SetOpenDocumentHandler([&](const fs::path& Path) {
    opened.push_back(Path);
    return true;
  });
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    if (!commander || !run.Ready("Box1")) return;
    if (run.Step == 1) {
      if (!LoginSelectionMade("Box1")) return;
      const int index = commander->DeviceCbo->findText(
          QString::fromStdString(DeviceManager()->GetDevice("Box1")->GetModelCaption()));
      if (index < 0) return;
      commander->DeviceCbo->setCurrentIndex(index);
      commander->ActionListUpdate();
      if (!commander->Action("ShowMessageService")->isEnabled()) return;
      ++run.Step;
      commander->Action("ShowMessageService")->trigger();
    } else if (run.Step == 2) {
      if (!Lists(commander, 1, "Homing done")) return;
      fs::create_directories(VT_SCREENSHOT_DIR);
      commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderMessages.png");
      ++run.Step;
      commander->Action("ShowErrorService")->trigger();
    } else if (run.Step == 3) {
      if (!Lists(commander, 2, "Following error")) return;
      commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderErrors.png");
      ++run.Step;
      commander->ActionListUpdate();
      if (!commander->Action("CreateHtmlOSErrorDoc")->isEnabled()) run.Finish(run.Step);
      commander->Action("CreateHtmlOSErrorDoc")->trigger();
      // Named after the drive's OS tree, in the per-user documents folder.
      if (opened.size() != 1) run.Finish(run.Step);
      const std::string name = opened[0].filename().string();
      std::fprintf(stderr, "opened: %s\n", opened[0].string().c_str());
      if (!name.starts_with("Errors_") || !name.ends_with(".htm") || opened[0].parent_path().filename() != "RefDoc")
        run.Finish(run.Step);
      const std::string tree = name.substr(7, name.size() - 11);
      const std::string page = FileText(opened[0]);
      ++run.Step;
      if (page.find("<p><h2>Errors of " + tree + ":</h2></p>\r\n") == std::string::npos) run.Finish(run.Step);
      ++run.Step;
      if (page.find("<td VALIGN=\"TOP\">00A8h</td>\r\n<td VALIGN=\"TOP\">Following error</td>") == std::string::npos)
        run.Finish(run.Step);
      // The other layers' references, each named after its own tree, the safety module's
      // after the layer.
      for (const char* action : {"CreateHtmlMCErrorDoc", "CreateHtmlIntfErrorDoc", "CreateHtmlApplErrorDoc",
                                 "CreateHtmlSafetyErrorDoc"})
        commander->Action(action)->trigger();
      std::vector<std::string> names;
      for (const fs::path& path : opened) names.push_back(path.filename().string());
      ++run.Step;
      if (names != std::vector<std::string>{"Errors_VXOS_VX2_V4S1_0.htm", "Errors_VXMC_VX2_V4S1_0.htm",
                                            "Errors_VXIFETH_VX2_V2S0_0.htm", "Errors_VXAPSERVO_VX2_V3S2_0.htm",
                                            "SafetyErrors.htm"})
        run.Finish(run.Step);
      run.Finish(run.Errors.empty() ? 0 : 100 + run.Step);
    }
  });
}

TEST(EventLogWindows, TheCommanderListsAndDocumentsTheDrivesEvents) {
  ExpectChildPasses(ListAndDocumentTheDrivesEvents);
}

}  // namespace
