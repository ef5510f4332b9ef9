// Sections and variables deleted in one place while others show them, in the whole
// program, offscreen, on drives of drivesim, in two commander windows: a section of the
// user's own, open and read cyclically in one window, deleted in the other's section
// list, then every section with the drive, logged out in the other window; a variable of
// "User Defined", listed in both windows and handed to the control panel, with a memory
// variable of "Add userdefined variables", removed in one window, and one removed while
// a caption search shows it. Every view is then used as a user goes on using it (clicks,
// keys, its commands, the cyclic passes): none reaches the freed object, and none shows
// it any more. And a section deleted while both trees still show its node, which is used
// before the trees follow.
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "VariableSteps.h"
#include "controlpanel/ControlPanelService.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/forms/ModelTreeWidget.h"
#include "devices/services/MultiValueReader.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/forms/SearchParForm.h"
#include "shell/forms/commander/SearchNextForm.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/InputDialog.h"
#include "variables/forms/UPIDBrowserForm.h"
#include "variables/forms/UserdefvarDialog.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VarDirView.h"
#include "variables/forms/VariableViews.h"

using namespace vt;
using namespace vt::test;

namespace {

// Ticks (20 ms each) the views are used for after the deletion: several cyclic passes.
constexpr int UsingTicks = 60;

TVariableService* VariablesOf(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TVariableService>("VariableService");
}

TTreeAppForm* OtherThan(const TTreeAppForm* Commander) {
  for (TTreeAppForm* other : Commanders())
    if (other != Commander) return other;
  return nullptr;
}

// Steps 1 and 2: once Box1 is up in the one window, First, Variables ▸ Add Section named
// Name; true from step 3 on.
bool AddedSection(TChildProgram& Run, TTreeAppForm*& First, const char* Name) {
  if (Run.Step > 2) return true;
  if (Run.Step == 1) {
    if (!Run.ReadyToSelect("Box1") || Commanders().size() != 1) return false;
    First = Commanders().front();
    if (auto* list = OpenView<TVarDirViewForm>(First, DriveEntry("Box1", "Variables"))) {
      QTimer::singleShot(0, list->AcAddSect, &QAction::trigger);
      ++Run.Step;
    }
  } else if (auto* input = ShownModal<TInputDialog>()) {
    input->EdInpStr->setText(Name);
    input->OKBtn->click();
    ++Run.Step;
  }
  return false;
}

// A user going on with a variable list: a click and a double click into it, Enter, F2, a
// digit and an arrow, and its commands.
void UseTheList(TVarAppViewForm& List) {
  QWidget* rows = List.ListView->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(30, 8));
  QTest::mouseDClick(rows, Qt::LeftButton, {}, QPoint(30, 8));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_F2, Qt::Key_5, Qt::Key_Down}) QTest::keyClick(List.ListView, key);
  for (QAction* command : {List.AcReadVar, List.AcReadAll, List.AcProperties}) command->trigger();
}

int DeleteASectionShownInTheOtherWindow() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TTreeAppForm* first = nullptr;
  TTreeAppForm* second = nullptr;
  TVarAppViewForm* section = nullptr;  // the first window's list of the section
  TVarDirViewForm* sections = nullptr;  // the second window's section list
  int ticks = 0;
  run.Drive([&] {
    if (!AddedSection(run, first, "Tmp2")) return;
    switch (run.Step) {
      case 3:  // open it; "UPID" 0263h puts a drive variable into it
        if (!(section = OpenView<TVarAppViewForm>(first, DriveEntry("Box1", "Variables\\Tmp2")))) return;
        QTimer::singleShot(0, section->AcNewWithUPID, &QAction::trigger);
        ++run.Step;
        return;
      case 4:
        if (ChooseInBrowser("0263h", false)) ++run.Step;
        return;
      case 5:  // read all, then cyclically: the multi-value reader queues the section
        if (section->ListView->topLevelItemCount() != 1) return;
        section->AcReadAll->trigger();
        section->CycReadBtn->click();
        ++run.Step;
        return;
      case 6: {
        TReadMultValue* reader = VariablesOf("Box1")->ReadMultValue();
        if (!reader->ExistinCyclicList(VariablesOf("Box1")->FindDirWithCaption("Tmp2"))) return;
        if (section->ListView->topLevelItem(0)->text(TVarAppViewForm::colValue) == "---") return;
        QTimer::singleShot(0, first->Action("NewCommanderAct"), &QAction::trigger);
        ++run.Step;
        return;
      }
      case 7: {  // Ctrl+N: the second window deletes the section
        second = OtherThan(first);
        if (!second || !(sections = OpenView<TVarDirViewForm>(second, DriveEntry("Box1", "Variables")))) return;
        QTreeWidgetItem* row = Row(sections->ListView, "Tmp2");
        if (!row) return;
        sections->ListView->setCurrentItem(row);
        sections->AcDelSect->trigger();
        ++run.Step;
        return;
      }
      case 8:  // freed once the service lists it no more
        if (!VariablesOf("Box1")->FindDirWithCaption("Tmp2")) ++run.Step;
        return;
      case 9:  // both windows go on being used while the reader and the list read cyclically
        if (++ticks < UsingTicks) {
          UseTheList(*section);
          if (ticks % 10 == 0) section->CycReadBtn->click();
          QTest::mouseClick(sections->ListView->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
          for (TTreeAppForm* commander : {first, second}) commander->ActionListUpdate();
          return;
        }
        ++run.Step;
        // Nothing shows the section any more; the first window's tree let go of its entry.
        if (section->ListView->topLevelItemCount() != 0 || Row(sections->ListView, "Tmp2") ||
            first->EntryManager()->GetPathStr() == DriveEntry("Box1", "Variables\\Tmp2"))
          run.Finish(run.Step);
        return;
      case 10:  // the first window reads a section of the drive cyclically; the second logs it out
        if (!(section = OpenView<TVarAppViewForm>(first, DriveEntry("Box1", "Variables\\Drive state")))) return;
        if (!section->CycReadBtn->isChecked()) section->CycReadBtn->click();
        QTimer::singleShot(0, second->Action("LogoutAct"), &QAction::trigger);
        ticks = 0;
        ++run.Step;
        return;
      case 11:  // every section went with the drive: both windows go on being used
        if (DeviceManager()->DeviceExists("Box1")) return;
        if (++ticks < UsingTicks) {
          UseTheList(*section);
          QTest::mouseClick(sections->ListView->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
          for (TTreeAppForm* commander : {first, second}) commander->ActionListUpdate();
          return;
        }
        run.Finish(section->ListView->topLevelItemCount() + sections->ListView->topLevelItemCount() > 0 ? run.Step : 0);
    }
  });
}

// A parameter of the drive, which a drop on a section of the user's own makes a variable of.
constexpr std::int32_t DroppedParameterUPID = 0x2001;

// The node captioned Caption anywhere in the window's tree, none while it shows none.
QTreeWidgetItem* TreeNode(const TTreeAppForm& Commander, const char* Caption) {
  const QList<QTreeWidgetItem*> nodes =
      Commander.MainTreeView->findItems(Caption, Qt::MatchExactly | Qt::MatchRecursive);
  return nodes.isEmpty() ? nullptr : nodes.front();
}

// What a user does with a node of the tree: the mouse rests on it (a hint), a parameter of
// the drive is dragged onto it and dropped, a click selects it, the arrows move on and
// back, and the window checks its commands. Whether the tree took the drop.
bool UseTheNode(TTreeAppForm& Commander, QTreeWidgetItem* Node) {
  QWidget* rows = Commander.MainTreeView->viewport();
  Commander.MainTreeView->scrollToItem(Node);
  const QPoint at = Commander.MainTreeView->visualItemRect(Node).center();
  QHelpEvent hint(QEvent::ToolTip, at, rows->mapToGlobal(at));
  QApplication::sendEvent(rows, &hint);
  const std::unique_ptr<QMimeData> data(NewItemDragData({false, "Box1", DroppedParameterUPID}, "dragged"));
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  if (enter.isAccepted()) QApplication::sendEvent(rows, &drop);
  QTest::mouseClick(rows, Qt::LeftButton, {}, at);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(Commander.MainTreeView, key);
  Commander.ActionListUpdate();
  return enter.isAccepted();
}

// A section deleted while both windows' trees show its node, one of them its list: the
// trees are held from following the model (as a log-out holds them), and each node is used
// as a user would before they follow, the caption search started from the section shown.
// Neither touches the freed section; once the trees follow, the nodes are gone.
int UseTheTreeOfADeletedSection() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TTreeAppForm* first = nullptr;
  TTreeAppForm* second = nullptr;
  TVarDirViewForm* sections = nullptr;  // the second window's section list
  TModelManager* model = nullptr;
  run.Drive([&] {
    if (!AddedSection(run, first, "Tmp3")) return;
    switch (run.Step) {
      case 3:  // the first window shows the section, Ctrl+N opens the second
        if (!OpenView<TVarAppViewForm>(first, DriveEntry("Box1", "Variables\\Tmp3"))) return;
        QTimer::singleShot(0, first->Action("NewCommanderAct"), &QAction::trigger);
        ++run.Step;
        return;
      case 4:  // the second goes through the section to the section list
        second = OtherThan(first);
        if (!second || !OpenView<TVarAppViewForm>(second, DriveEntry("Box1", "Variables\\Tmp3"))) return;
        ++run.Step;
        return;
      case 5: {  // the trees held, the section list deletes it
        if (!(sections = OpenView<TVarDirViewForm>(second, DriveEntry("Box1", "Variables")))) return;
        QTreeWidgetItem* row = Row(sections->ListView, "Tmp3");
        if (!row || !TreeNode(*first, "Tmp3") || !TreeNode(*second, "Tmp3")) return;
        model = &DeviceManager()->ModelManager();
        model->BeginUpdate();
        sections->ListView->setCurrentItem(row);
        sections->AcDelSect->trigger();
        ++run.Step;
        return;
      }
      case 6:  // freed: both nodes are used, and the first window searches from its section
        if (VariablesOf("Box1")->FindDirWithCaption("Tmp3")) return;
        for (TTreeAppForm* commander : {first, second})
          if (UseTheNode(*commander, TreeNode(*commander, "Tmp3"))) run.Finish(60);
        first->ActionListUpdate();
        if (!first->Action("FindCapAct")->isEnabled()) run.Finish(61);
        QTimer::singleShot(0, first->Action("FindCapAct"), &QAction::trigger);
        ++run.Step;
        return;
      case 7:
        if (auto* search = ShownModal<TSearchParForm>()) {
          search->UPIDEdit->setText("no such caption");
          search->Button1->click();
          ++run.Step;
        }
        return;
      case 8:  // nothing found; the trees follow and show the section no more
        if (run.Errors.empty() || run.Errors.back().find("no such caption not found") == std::string::npos) return;
        model->EndOfUpdate();
        ++run.Step;
        return;
      case 9:
        if (TreeNode(*first, "Tmp3") || TreeNode(*second, "Tmp3")) return;
        run.Finish(0);
    }
  });
}

// The window goes to the control panel (F3's page) of the DEVELOPER's drive; the page's
// control of that name once it shows.
template <class T>
T* PanelControl(TTreeAppForm* Commander, const char* Name) {
  const AnsiString entry = DriveEntry("BOX2", "Control Panel");
  if (Commander->EntryManager()->GetPathStr() != entry) Commander->EntryManager()->SetPathStr(entry);
  auto* page = dynamic_cast<TMainScrollBox*>(ChildOf<TDashboardForm>(Commander));
  auto* control = page && Commander->EntryManager()->GetPathStr() == entry ? page->findChild<T*>(Name) : nullptr;
  return control && control->isVisible() ? control : nullptr;
}

int RemoveAVariableTheControlPanelReads() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4"});
  TChildProgram run(home, dir, program);
  TTreeAppForm* first = nullptr;
  TVarAppViewForm* mine = nullptr;   // "User Defined" in the second window
  QTreeWidget* added = nullptr;      // the first window's control panel list of added variables
  std::int64_t passes = 0;
  int ticks = 0;
  const auto userDefined = [] { return DriveEntry("BOX2", "Variables\\User Defined"); };
  const auto panel = [] {
    return DeviceManager()->GetDevice("BOX2")->Sibling<TControlPanelService>("ControlPanelService");
  };
  run.Drive([&] {
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) return;
    switch (run.Step) {
      case 3: {  // User Defined ▸ "UPID" 0263h
        if (!run.ReadyToSelect("BOX2") || Commanders().size() != 1) return;
        first = Commanders().front();
        auto* list = OpenView<TVarAppViewForm>(first, userDefined());
        if (!list) return;
        QTimer::singleShot(0, list->AcNewWithUPID, &QAction::trigger);
        ++run.Step;
        return;
      }
      case 4:
        if (ChooseInBrowser("0263h", false)) ++run.Step;
        return;
      case 5:  // Ctrl+N: the second window shows "User Defined" too
        if (ShownIn<TVarAppViewForm>(first)->ListView->topLevelItemCount() != 1) return;
        QTimer::singleShot(0, first->Action("NewCommanderAct"), &QAction::trigger);
        ++run.Step;
        return;
      case 6: {  // the first window's control panel ▸ Add Variable ▸ 0263h
        TTreeAppForm* second = OtherThan(first);
        if (!second || !(mine = OpenView<TVarAppViewForm>(second, userDefined()))) return;
        auto* add = PanelControl<QPushButton>(first, "AddVarCP");
        if (!add) return;
        added = PanelControl<QTreeWidget>(first, "AddVarListView");
        QTimer::singleShot(0, add, &QPushButton::click);
        ++run.Step;
        return;
      }
      case 7:
        if (ChooseInBrowser("0263h", true)) ++run.Step;
        return;
      case 8:  // Shift+Add Variable: a memory variable of the developer's
        if (added->topLevelItemCount() != 1) return;
        QTest::mouseClick(PanelControl<QPushButton>(first, "AddVarCP"), Qt::LeftButton, Qt::ShiftModifier);
        ++run.Step;
        return;
      case 9: {
        TUserdefvarDialog& dialog = UserdefvarDialog();
        if (!dialog.isVisible()) return;
        dialog.VarNameEdt->setText("Probe");
        dialog.VarAddrEdt->setText("00001000");
        dialog.OkButton->click();
        ++run.Step;
        return;
      }
      case 10:  // both listed everywhere; the second window removes them, one after the other
        if (added->topLevelItemCount() != 2 || mine->ListView->topLevelItemCount() != 2) return;
        ++run.Step;
        return;
      case 11:
        if (mine->ListView->topLevelItemCount() > 0) {
          mine->ListView->setCurrentItem(mine->ListView->topLevelItem(0));
          mine->AcRemoveVar->trigger();
          return;
        }
        passes = panel()->PassCount();
        ++run.Step;
        return;
      case 12:  // the first window goes on with the control panel and "User Defined"
        if (++ticks < UsingTicks || panel()->PassCount() < passes + 2) {
          // In turn "User Defined" and the control panel, whose list the user clicks into.
          if (ticks / 10 % 2 == 0) {
            if (auto* list = OpenView<TVarAppViewForm>(first, userDefined())) UseTheList(*list);
          } else if (auto* list = PanelControl<QTreeWidget>(first, "AddVarListView")) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
            if (auto* del = PanelControl<QPushButton>(first, "DeletAddVars")) del->click();
          }
          UseTheList(*mine);
          first->ActionListUpdate();
          return;
        }
        ++run.Step;
        added = PanelControl<QTreeWidget>(first, "AddVarListView");
        run.Finish(added && added->topLevelItemCount() == 0 && panel()->AddVarList().empty() ? 0 : run.Step);
    }
  });
}

// A caption search from "User Defined" (which starts after the section's first variable)
// shows its second variable; while its match is shown, the variable is removed; Find Next
// then ends the search instead of going on from the freed variable.
int RemoveTheVariableASearchShows() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4"});
  TChildProgram run(home, dir, program);
  run.AnswerMessages(mrNo);
  TVarAppViewForm* list = nullptr;
  AnsiString caption;
  const auto userDefined = [] { return DriveEntry("BOX2", "Variables\\User Defined"); };
  run.Drive([&] {
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) return;
    switch (run.Step) {
      case 3:  // User Defined ▸ "UPID" 0263h, then 0262h
      case 5:
        if (!(run.Step == 3 ? run.ReadyToSelect("BOX2") : run.Ready("BOX2")) || Commanders().size() != 1) return;
        if (!(list = OpenView<TVarAppViewForm>(Commanders().front(), userDefined()))) return;
        if (list->ListView->topLevelItemCount() != (run.Step - 3) / 2) return;
        QTimer::singleShot(0, list->AcNewWithUPID, &QAction::trigger);
        ++run.Step;
        return;
      case 4:
      case 6:
        if (ChooseInBrowser(run.Step == 4 ? "0263h" : "0262h", false)) ++run.Step;
        return;
      case 7: {  // Find Caption from the section, for its second variable's caption
        const TDirItem* section = VariablesOf("BOX2")->FindDirWithCaption("User Defined");
        if (!section || section->GetCount() != 2 || list->ListView->topLevelItemCount() != 2) return;
        caption = section->GetVarItem(1)->FCaption;
        QTimer::singleShot(0, Commanders().front()->Action("FindCapAct"), &QAction::trigger);
        ++run.Step;
        return;
      }
      case 8: {
        TSearchParForm* dialog = ShownModal<TSearchParForm>();
        if (!dialog) return;
        dialog->UPIDEdit->setText(QString::fromStdString(caption));
        dialog->Button1->click();
        ++run.Step;
        return;
      }
      case 9: {  // the match: the variable goes
        TSearchNextForm* match = ShownModal<TSearchNextForm>();
        if (!match) return;
        list->ListView->setCurrentItem(list->ListView->topLevelItem(1));
        list->AcRemoveVar->trigger();
        ++run.Step;
        return;
      }
      case 10:  // once it went, Find Next
        if (VariablesOf("BOX2")->FindDirWithCaption("User Defined")->GetCount() != 1) return;
        ShownModal<TSearchNextForm>()->FindNextBtn->click();
        ++run.Step;
        return;
      case 11:  // the search has ended, without a question
        if (QApplication::activeModalWidget() || !run.Settled()) return;
        run.Finish(run.Errors.empty() && list->ListView->topLevelItemCount() == 1 ? 0 : run.Step);
    }
  });
}

}  // namespace

TEST(DeletedSection, EveryViewOfBothWindowsLetsGoOfASectionDeletedInTheOther) {
  ExpectChildPasses(DeleteASectionShownInTheOtherWindow);
}

TEST(DeletedSection, TheTreesLetGoOfItsNodeBeforeTheyFollow) {
  ExpectChildPasses(UseTheTreeOfADeletedSection);
}

TEST(RemovedVariable, ASearchShowingItEnds) {
  ExpectChildPasses(RemoveTheVariableASearchShows);
}

TEST(RemovedVariable, TheListsAndTheControlPanelLetGoOfAVariableRemovedInTheOtherWindow) {
  ExpectChildPasses(RemoveAVariableTheControlPanelReads);
}
