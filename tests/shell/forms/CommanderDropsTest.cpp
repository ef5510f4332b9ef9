// Drops on the commander in the whole program, in a child process of the test,
// offscreen: two configuration files or a workspace dropped on the window do nothing, one
// ".VXC2" opens offline through the login dialog; a parameter or a variable of the online
// drive dropped on its "User Defined" section becomes a variable there, while another
// section, or the offline drive's parameter, is refused.
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "devices/forms/ModelTreeWidget.h"
#include "parameters/forms/ParameterView.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/VariableLimits.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

constexpr std::int32_t UDPPortUPID = 0x2001;

// A drag that enters Target at At, and is dropped there when Target takes it (Qt gives
// the drop only to the widget that took the drag's entry). Whether it was taken.
bool DragAndDrop(QWidget* Target, const QPoint& At, const QMimeData& Data) {
  QDragEnterEvent enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &drop);
  return true;
}

void DropFiles(TTreeAppForm& Commander, const std::vector<fs::path>& Files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const fs::path& file : Files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
  data.setUrls(urls);
  DragAndDrop(&Commander, {20, 20}, data);
}

// Drags the item onto Node of the tree; whether the tree took it.
bool DragOnto(TTreeAppForm& Commander, QTreeWidgetItem* Node, const TItemDrag& Item) {
  Commander.MainTreeView->scrollToItem(Node);
  const std::unique_ptr<QMimeData> data(NewItemDragData(Item, "dragged"));
  return DragAndDrop(Commander.MainTreeView->viewport(), Commander.MainTreeView->visualItemRect(Node).center(), *data);
}

QTreeWidgetItem* Child(QTreeWidgetItem* Node, bool UserDefined) {
  for (int i = 0; Node && i < Node->childCount(); ++i)
    if ((Node->child(i)->text(0) == UserDefinedSection) == UserDefined) return Node->child(i);
  return nullptr;
}

TDirItem* Section(const char* Device, const QString& Caption) {
  const auto* service = DeviceManager()->GetDevice(Device)->Sibling<TVariableService>("VariableService");
  for (int i = 0; service && i < service->DirCount(); ++i)
    if (AnsiToQString(service->GetDirItem(i)->FCaption) == Caption) return service->GetDirItem(i);
  return nullptr;
}

int DropOnTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  const fs::path saved = dir.Path() / "DRIVE.VXC2", other = dir.Path() / "other.vxc2", login = dir.Path() / "login.vws";
  int ended = 0;
  const TConfigFeedback feedback = [&](TDevice*, bool) { ++ended; };
  QTreeWidgetItem* variables = nullptr;

  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !commander) return;
        ModuleServiceOf("Box1")->SaveAllWithFeedback(saved.string(), feedback);
        ++run.Step;
        return;
      case 2:  // two files, a workspace: nothing opens
        if (ended != 1) return;
        fs::copy_file(saved, other);
        std::ofstream(login) << "[D ]";
        DropFiles(*commander, {saved, other});
        DropFiles(*commander, {login});
        ++run.Step;
        return;
      case 3:
        if (form.LoginDialog()->isVisible() || form.MainState != TMainForm::stReady
            || DeviceManager()->GetDeviceCount() != 1)
          run.Finish(30);
        // Posted: the login dialog it opens is modal.
        QTimer::singleShot(0, [commander, saved] { DropFiles(*commander, {saved}); });
        ++run.Step;
        return;
      case 4:  // the login dialog offers the dropped file offline
        if (!form.LoginDialog()->isVisible()) return;
        if (!form.LoginDialog()->findChild<QRadioButton*>("OfflineRadio")->isChecked() ||
            form.LoginDialog()->findChild<QLineEdit*>("OfflineEdit")->text().toStdString() != saved.string())
          run.Finish(40);
        form.LoginDialog()->findChild<QLineEdit*>("UserEdt")->setText("USER");
        form.LoginDialog()->findChild<QPushButton*>("OKBtn")->click();
        ++run.Step;
        return;
      case 5: {  // the online drive's variables shown, as its Variables command does
        if (!run.Ready("BOX2")) return;
        const int index = commander->DeviceCbo->findText(
            QString::fromStdString(DeviceManager()->GetDevice("Box1")->GetModelCaption()));
        if (commander->CurrentDevice() != DeviceManager()->GetDevice("Box1")) {
          commander->DeviceCbo->setCurrentIndex(index);
          emit commander->DeviceCbo->activated(index);
          return;
        }
        commander->ActionListUpdate();
        commander->Action("ShowVariableService")->trigger();
        ++run.Step;
        return;
      }
      case 6: {
        variables = commander->MainTreeView->currentItem();
        // A device list update that came late (the second drive's services starting on a
        // slow run) selects the device again: the variables are shown anew.
        if (!variables || !variables->text(0).contains("Variables")) {
          run.Step = 5;
          return;
        }
        variables->setExpanded(true);
        QTreeWidgetItem* user = Child(variables, true);
        QTreeWidgetItem* described = Child(variables, false);
        TDirItem* userSection = Section("Box1", UserDefinedSection);
        TDirItem* source = described ? Section("Box1", described->text(0)) : nullptr;
        if (!user || !userSection || !source || source->GetCount() == 0) return;
        const int before = userSection->GetCount();
        const TItemDrag parameter{false, "Box1", UDPPortUPID};
        const TItemDrag variable{true, "Box1", source->GetVarItem(0)->FDeviceUPID};
        // Refused: a section read from the drive's description, the other drive's parameter.
        if (DragOnto(*commander, described, parameter) || DragOnto(*commander, user, {false, "BOX2", UDPPortUPID}))
          run.Finish(60);
        if (userSection->GetCount() != before) run.Finish(61);
        if (!DragOnto(*commander, user, parameter) || !DragOnto(*commander, user, variable)) run.Finish(62);
        if (userSection->GetCount() != before + 2 || userSection->GetVarItem(before)->FDeviceUPID != UDPPortUPID ||
            userSection->GetVarItem(before + 1)->FDeviceUPID != variable.UPID)
          run.Finish(63);
        run.Finish(0);
      }
    }
  });
}

TEST(CommanderDrops, FilesOnTheWindowAndItemsOnTheTree) {
  ExpectChildPasses(DropOnTheCommander);
}

}  // namespace
