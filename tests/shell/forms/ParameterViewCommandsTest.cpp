// The parameter view's commands in the running program, in a child process of the test,
// offscreen, on the automatic login's drive: the list's pop-up with the commander's object
// inspector after "Show Details"; "Copy to User Defined", whose pop-up offers
// the drive's user-defined section once however often it opens, and whose entry makes
// the selected parameter a variable of that section that reads the drive's value; the
// File menu's save and open of a parameter class, named so, which bring a changed drive
// back to the saved class.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

#include <chrono>
#include <string>

#include "ChildProgram.h"
#include "DriveValues.h"
#include "FileText.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "devices/EntryTree.h"
#include "parameters/data/ParameterTreeData.h"
#include "parameters/forms/SelectListDialog.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "platform/PathResolver.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The parameter view's list shown in the commander; none while there is none.
QTreeWidget* ShownList() {
  for (auto* list : TheCommander()->Panel->findChildren<QTreeWidget*>("ListView"))
    if (list->isVisible()) return list;
  return nullptr;
}

// The list's pop-up opened on the row, as a right click does; its copy sub-menu.
QMenu* CopyMenu(QTreeWidget* List, QTreeWidgetItem* Row) {
  emit List->customContextMenuRequested(List->visualItemRect(Row).center());
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!popup || popup->objectName() != "ParViewPopup") return nullptr;
  popup->close();
  return popup->findChild<QMenu*>("CopytoUserDefined1");
}

int CopyThroughTheView() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TVarItem* made = nullptr;
  QString shownValue;

  run.Drive([&] {
    switch (run.Step) {
      case 1: {
        if (!run.Ready("Box1") || !TheCommander()) return;
        if (!SelectInDeviceCbo("Box1")) return;
        ++run.Step;
        return;
      }
      case 2: {  // the row with its value, chosen; the pop-up opened twice
        QTreeWidget* list = ShownList();
        QTreeWidgetItem* row = list ? Row(list, "Position window") : nullptr;
        if (!row || row->text(1).isEmpty()) {
          // Again until it holds: the selector's own choice of entry may come after it.
          TheCommander()->EntryManager()->SetPathStr(
              "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetDevicePath() + "\\Parameters\\Motion\\Limits");
          return;
        }
        list->setCurrentItem(row);
        shownValue = row->text(1);
        QMenu* copy = CopyMenu(list, row);
        if (!copy || !CopyMenu(list, row)) return;
        // The commander's object inspector between "Show Details" and the UPID browser.
        QStringList entries;
        for (QAction* entry : copy->parentWidget()->actions()) entries << entry->objectName();
        if (entries.mid(0, 3) != QStringList{"ShowDetails1", "ObjectInspectorAct", "UPIDBrowserAct"}) run.Finish(23);
        if (copy->title() != "Copy to User Defined" || copy->actions().size() != 1 ||
            copy->actions().front()->text() != "&User Defined" || !copy->actions().front()->isVisible())
          run.Finish(20);
        copy->actions().front()->trigger();
        ++run.Step;
        return;
      }
      case 3: {  // made once the variables' pass has ended, then read
        auto* variables = DeviceManager()->GetDevice("Box1")->Sibling<TVariableService>("VariableService");
        TDirItem* user = variables->FindDirWithCaption("User Defined");
        if (!user) run.Finish(21);
        if (user->GetCount() == 0 || variables->UpdateRunning()) return;
        if (user->GetCount() != 1) run.Finish(21);
        made = user->GetVarItem(0);
        if (made->FCaption != "Position window_(1234h)") run.Finish(22);
        variables->PrepareValueRequest();
        made->RequestRead();
        variables->ExecuteValueRequest();
        ++run.Step;
        return;
      }
      case 4:
        if (!made->GetValid()) return;
        std::fprintf(stderr, "variable reads '%s', the view shows '%s'\n", made->GetValueStr().c_str(),
                     shownValue.toUtf8().constData());
        run.Finish(AnsiToQString(made->GetValueStr()) == shownValue ? 0 : 30);
    }
  });
}

TEST(ParameterViewCommands, CopyToUserDefinedMakesAVariableThatReadsTheDrive) {
  ExpectChildPasses(CopyThroughTheView);
}

// Shows the drive's parameter root in the commander; false until its view lists it.
bool ShowParameters(const char* Device) {
  if (!TheCommander() || !SelectInDeviceCbo(Device)) return false;
  if (ShownList() && Row(ShownList(), "Motion")) return true;
  TheCommander()->EntryManager()->SetPathStr("Project:\\\\" + DeviceManager()->GetDevice(Device)->GetDevicePath() +
                                             "\\Parameters");
  return false;
}

// "Motion" saved from the File menu as the user does, the drive's maximum velocity (1000h)
// changed on the drive, then the file opened from the File menu: the drive holds the
// saved value again. Both entries show only while the parameter view does.
int SaveAndOpenAClass() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password=", "--running=0"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  int beeps = 0;
  SetBeepHandler([&] { ++beeps; });
  const fs::path file = dir.Path() / "motion.cfg";
  // The file dialogs as a user answers them; what they were asked to show.
  std::u16string saveFilter, saveExtension, openFilter;
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string& DefaultExt, const std::u16string&) {
    saveFilter = Filter;
    saveExtension = DefaultExt;
    return PathToWide(file);
  });
  SetOpenDialogHandler([&](const std::u16string& Filter, const std::u16string&) {
    openFilter = Filter;
    return PathToWide(file);
  });
  std::string saved;
  auto lastPoll = std::chrono::steady_clock::now();
  // The drive's stored maximum velocity, asked at most twice a second.
  const auto velocityIs = [&](const std::string& Bytes) {
    if (std::chrono::steady_clock::now() - lastPoll < std::chrono::milliseconds(500)) return false;
    lastPoll = std::chrono::steady_clock::now();
    return DriveValue(drive, 0x1000) == Bytes;
  };

  run.Drive([&] {
    QAction* open = TheCommander() ? TheCommander()->Action("FileOpen") : nullptr;
    switch (run.Step) {
      case 1:  // neither entry on the device's own view (a view shown before the selection settles may claim them)
        if (!run.Ready("Box1") || !SelectInDeviceCbo("Box1")) return;
        TheCommander()->ActionListUpdate();
        if (open->isVisible() || TheCommander()->Action("FileSave")->isVisible()) {
          TheCommander()->EntryManager()->SetPathStr("Project:\\\\" +
                                                     DeviceManager()->GetDevice("Box1")->GetDevicePath());
          return;
        }
        ++run.Step;
        return;
      case 2:
        if (!ShowParameters("Box1") || !Trigger("FileSave", "Box1")) return;
        if (!open->isVisible() || !open->isEnabled()) run.Finish(20);
        // The entries say what they do to the drive, not "Open project...".
        if (open->text() != "&Open Parameter Class..." ||
            TheCommander()->Action("FileSave")->text() != "&Save Parameter Class...")
          run.Finish(21);
        ++run.Step;
        return;
      case 3: {  // the classes the user may read; "Motion" chosen
        auto* dialog = ShownModal<TSelectListDlg>();
        if (!dialog) return;
        auto* list = dialog->findChild<QListWidget*>("ListBox");
        const QList<QListWidgetItem*> motion = list->findItems("Motion", Qt::MatchExactly);
        if (dialog->windowTitle() != "Save Parameter Class" || motion.size() != 1 ||
            !list->findItems("Developer", Qt::MatchExactly).isEmpty())
          run.Finish(30);
        list->setCurrentItem(motion.front());
        KeepScreenshot(dialog, "SaveParameterClassDialog");
        dialog->findChild<QPushButton*>("OKBtn")->click();
        ++run.Step;
        return;
      }
      case 4:  // saved with a beep; the drive changes the value itself
        if (beeps != 1 || !fs::exists(file)) return;
        if (saveFilter != u"Config File (*.cfg)|*.cfg" || saveExtension != u"cfg") run.Finish(40);
        saved = FileText(file);
        if (saved.find("4096") == std::string::npos || DriveValue(drive, 0x1000) != "E8 03") run.Finish(41);
        drive.Set("change=0x1000:1234");
        ++run.Step;
        return;
      case 5:
        if (!velocityIs("D2 04") || !Trigger("FileOpen", "Box1")) return;
        ++run.Step;
        return;
      case 6:  // the class written back; the file as it was saved, no box, no further beep
        if (ShownModal<QDialog>() || ParameterTreeData().FUserFlag || !velocityIs("E8 03") || !run.Settled()) return;
        if (openFilter != u"Config File|*.*") run.Finish(60);
        run.Finish(FileText(file) != saved ? 61 : !run.Errors.empty() ? 62 : beeps != 1 ? 63 : 0);
    }
  });
}

TEST(ParameterViewCommands, SaveAndOpenOfAClassFromTheFileMenu) {
  ExpectChildPasses(SaveAndOpenAClass);
}

}  // namespace
