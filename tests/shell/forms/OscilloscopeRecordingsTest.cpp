// The oscilloscope's recordings as a user reaches them, in a child process of the test,
// offscreen: the commander's "Oscilloscopes" entry of the automatic login's drive shows
// the recordings list, the tree's "Edit Properties" renames a recording through the name
// dialog, and the graph's request for the configuration export opens the commander's.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "devices/EntryTree.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "oscilloscope/forms/SetNameDialog.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

int WorkWithRecordings() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TOsciService* service = nullptr;
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1: {  // the drive logged in: its "Oscilloscopes" entry shows the list
        if (!run.ReadyToSelect("Box1")) return;
        service = DeviceManager()->GetDevice("Box1")->Sibling<TOsciService>("OsciService");
        if (!service || service->ServiceStatus() != dsStarted) return;
        // Again until the tree has the entry.
        const AnsiString path = "Project:\\\\" + service->Device()->GetDevicePath() + "\\Oscilloscopes";
        commander->EntryManager()->SetPathStr(path);
        if (commander->EntryManager()->GetPathStr() == path) ++run.Step;
        return;
      }
      case 2: {
        auto* list = commander->findChild<QTreeWidget*>("ListView");
        if (!list || !list->isVisible() || list->topLevelItemCount() != service->GetClientsCount()) return;
        if (list->topLevelItem(0)->text(0) != "Default") run.Finish(20);
        fs::create_directories(VT_SCREENSHOT_DIR);
        commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/OscilloscopeRecordings.png");
        // The tree's pop-up on a recording renames it.
        commander->EntryManager()->SetPathStr("Project:\\\\" + service->Device()->GetDevicePath() +
                                              "\\Oscilloscopes\\Default");
        QTimer::singleShot(0, [&run] {
          TSetNameDlg& dialog = SetNameDlg();
          if (dialog.NameEdt->text() != "Default") run.Finish(22);
          dialog.NameEdt->setText("Renamed");
          dialog.CommentMemo->setPlainText("one\ntwo");
          dialog.OKBtn->click();
        });
        commander->Action("ChangeName1")->trigger();
        ++run.Step;
        return;
      }
      case 3: {
        if (service->GetClient(0)->FName != "Renamed") return;
        if (service->GetClient(0)->FComment != "one\r\ntwo") run.Finish(30);
        // A window's request for the configuration export: the commander's export dialog.
        service->Device()->SaveRequest = true;
        commander->ActionListUpdate();
        if (service->Device()->SaveRequest) run.Finish(31);
        ++run.Step;
        return;
      }
      case 4: {
        auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "SaveConfDlgForm") return;
        dialog->reject();
        run.Finish(0);
      }
    }
  });
}

TEST(OscilloscopeRecordings, TheCommanderListsRenamesAndExports) {
  ExpectChildPasses(WorkWithRecordings);
}

}  // namespace
