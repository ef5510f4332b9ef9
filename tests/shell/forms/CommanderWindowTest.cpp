// The commander window in the whole program, offscreen, with the automatically logged-in
// drive on a pseudo-terminal and a second one logged in over UDP through Ctrl+L: its
// controls, the tree following the device selector, captions, enabling and keys, a
// second commander, and the exit question. Screenshots go to the build's screenshots folder.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/DeviceLimits.h"
#include "devices/EntryTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "devices/forms/PropertyInspector.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "shell/forms/commander/CloseDialog.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/commander/MenuList.h"
#include "shell/forms/startup/OptionWindow.h"
#include "ui/forms/NamedControl.h"

using namespace vt;
using namespace vt::test;

namespace {

AnsiString PathOf(const TTreeAppForm* Commander) { return Commander->EntryManager()->GetPathStr(); }

AnsiString ParametersOf(const char* Device) {
  return "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetModelCaption() + "\\Parameters";
}

// The selector opens a drive at its control panel; the user goes on to its parameters.
bool AtParameters(TTreeAppForm* Commander, const char* Device) {
  const AnsiString panel = "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetModelCaption() + "\\Control Panel";
  if (PathOf(Commander) == panel) Commander->EntryManager()->SetPathStr(ParametersOf(Device));
  return PathOf(Commander) == ParametersOf(Device);
}

// The controls of the window, each by the name its users know.
bool HasControls(TTreeAppForm* Commander) {
  for (const char* name : {"TopPanel", "MainPanel", "LeftPanel", "RightPanel", "Panel", "HelpWindow", "BottomPanel"})
    if (!Commander->findChild<QWidget*>(name)) return false;
  return Commander->findChild<QToolBar*>("ToolBar1") && Commander->findChild<QComboBox*>("DeviceCbo") &&
         Commander->findChild<TModelTreeWidget*>("MainTreeView") && Commander->findChild<QSplitter*>("Splitter") &&
         Commander->findChild<QTreeWidget*>("InfoListView") && Commander->findChild<QStatusBar*>("StatusBar1") &&
         Commander->findChild<QMenu*>("TreePopup") && Commander->menuBar()->objectName() == "MainMenu1";
}

// A USER logged in to a drive with parameters only: what is offered and what is not.
bool UserActions(TTreeAppForm* Commander) {
  Commander->ActionListUpdate();
  const auto on = [&](const char* Name) { return Commander->Action(Name)->isEnabled(); };
  const auto shown = [&](const char* Name) { return Commander->Action(Name)->isVisible(); };
  return on("ShowParameterService") && on("ShowVariableService") && on("LoginAct") && on("NewCommanderAct") &&
         !shown("ImportRawData_Act") && !shown("AdvancedSave") && !shown("RawDataDispModeASCIIMenuItem") &&
         shown("SwitchUser") && on("ObjectInspectorAct") && on("LogoutAct") && !on("CreateUPIDList") &&
         !on("ShowSafetyParameters") && !on("ProcMonAct");  // the servo application has no process monitor
}

// The variables' entry holds the sections the user (USER) reads, in their order.
bool VariablesShowTheUsersSections(TTreeAppForm* Commander) {
  Commander->Action("ShowVariableService")->trigger();
  TTreeNode* variables = Commander->MainTreeView->Selected();
  if (!variables || variables->Text() != "Variables") return false;
  variables->Expand();
  std::vector<AnsiString> sections;
  for (int i = 0; i < variables->Count(); ++i) sections.push_back(variables->Item(i)->Text());
  // The right panel lists them too, and a section's node shows its variables.
  const auto shownList = [&](const char* FirstCaption) -> QTreeWidget* {
    for (auto* list : Commander->findChildren<QTreeWidget*>("ListView"))
      if (list->isVisible() && list->headerItem()->text(0) == FirstCaption) return list;
    return nullptr;
  };
  const QTreeWidget* sectionList = shownList("Section");
  if (!sectionList || sectionList->topLevelItemCount() != static_cast<int>(sections.size())) return false;
  Commander->EntryManager()->SetPathStr(PathOf(Commander) + "\\Drive state");
  const QTreeWidget* variableList = shownList("Name");
  if (!variableList || variableList->topLevelItemCount() != 5) return false;
  Commander->Action("ShowParameterService")->trigger();
  return sections ==
         std::vector<AnsiString>{"User Defined", "Drive state", "Drive clock", "Configuration", "Motion state",
                                 "Operating time", "Process monitor", "Control panel", "Motion command interface",
                                 "Word bits", "Correction move"};
}

// F3's action shows the drive's control panel page, online, and the commander finds the
// page for its sizing and wheel.
bool ControlPanelShowsTheDrive(TTreeAppForm* Commander) {
  Commander->Action("ShowCtrlPnl")->trigger();
  auto* page = dynamic_cast<TMainScrollBox*>(ChildOf<TDashboardForm>(Commander));
  auto* connection = page ? page->findChild<QLabel*>("ConnectionStatusInfoLbl") : nullptr;
  const bool shown = connection && page->isVisible() && connection->text() == "Online" &&
                     PathOf(Commander).ends_with("\\Control Panel");
  Commander->Action("ShowParameterService")->trigger();
  return shown && Commander->Action("ShowCtrlPnl")->shortcut() == QKeySequence("F3");
}

// The information strip lists the device's messages once each, drops those that went,
// and hides when switched off or empty.
bool InfoWindowFollowsTheDevice(TTreeAppForm* Commander, TMainForm& Form) {
  TDevice* device = DeviceManager()->GetDevice("Box1");
  const auto lines = [&] {
    QStringList texts;
    for (int i = 0; i < Commander->InfoListView->topLevelItemCount(); ++i)
      if (Commander->InfoListView->topLevelItem(i)->text(1) == "Test")  // the device may add its own
        texts << Commander->InfoListView->topLevelItem(i)->text(2);
    return texts;
  };
  const QAction* button = Commander->Action("InfoWindowAct");
  device->AddtoInfoList({"First", "Test", "Info"});
  device->AddtoInfoList({"Second", "Test", "Info"});
  device->UpdateInfoListWindow();
  device->UpdateInfoListWindow();
  const bool listed = lines() == QStringList{"First", "Second"} && !Commander->HelpWindow->isHidden() &&
                      button->property("ImageIndex").toInt() == 116;
  device->DelfromInfoList("First");
  device->UpdateInfoListWindow();
  const bool dropped = lines() == QStringList{"Second"};
  Form.Settings.HelpWindowVisiFlag = false;
  Form.UpdateInfowindows();
  const bool off = Commander->HelpWindow->isHidden() && button->property("ImageIndex").toInt() == 184;
  Form.Settings.HelpWindowVisiFlag = true;
  device->DelfromInfoList("Second");
  device->UpdateInfoListWindow();  // the device's visibility follows its list
  const bool emptied = lines().isEmpty();
  // A notice gone after the device counted its window visible (the oscilloscope's, once
  // its data was read) leaves no empty window taking the page's room.
  device->AddtoInfoList({"Passing", "Test", "Info"});
  device->UpdateInfoListWindow();
  device->DelfromInfoList("Passing");
  Form.UpdateInfowindows();
  const bool noEmptyWindow = device->InfWinVisible() && Commander->HelpWindow->isHidden();
  // Left to the commander once the motor wizard's check is done: a new notice starts the
  // refresh, which stops when nothing is left to count or show. The event loop must
  // block in between, as it does when idle.
  const auto idleUntil = [](const auto& Done) {
    for (int i = 0; i < 500 && !Done(); ++i) Delay(10);
    return Done();
  };
  for (int i = 0; i <= MotorWizardCheckDelay + 1; ++i) device->UpdateInfoListWindow();
  const auto* refresh = Commander->findChild<QTimer*>("InfoUpdateTimer");
  const bool idle = idleUntil([&] { return !refresh->isActive(); });
  device->AddtoInfoList({"Third", "Test", "Info"});
  const bool shown = idleUntil([&] { return lines() == QStringList{"Third"}; });
  const bool stopped = idleUntil([&] { return !refresh->isActive(); });
  device->DelfromInfoList("Third");
  device->UpdateInfoListWindow();
  // Only the motor wizard's check to come: one wait until it, not a refresh five times a second.
  device->SetUpdateWizardInfoFlag();
  const bool waits = idleUntil([&] { return refresh->isActive() && refresh->interval() > 10000; });
  return listed && dropped && off && emptied && noEmptyWindow && idle && shown && stopped && waits;
}

// The root shows the project's view with both drives, a drive's node its device view.
bool ProjectViewListsBothDrives(TTreeAppForm* Commander) {
  Commander->EntryManager()->SetPathStr("Project:\\\\");
  const auto* list = Commander->Panel->findChild<QTreeWidget*>("ListView");
  if (!list || !Commander->Panel->findChild<QWidget*>("MainPanel")->isVisible()) return false;
  QStringList names;
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  Screenshot(Commander, "commander-project.png");
  Commander->EntryManager()->SetPathStr("Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetModelCaption());
  const auto* info = Commander->Panel->findChild<QTreeWidget*>("ListView");
  const bool deviceView = info && info != list && info->isVisible() && info->headerItem()->text(1) == "Value";
  return deviceView &&
         names == QStringList{QString::fromStdString(DeviceManager()->GetDevice("Box1")->GetModelCaption()),
                              QString::fromStdString(DeviceManager()->GetDevice("BOX2")->GetModelCaption())};
}

// The parameter folder shown has its rows in the parameter view (the list of twelve
// columns, lent into the panel with its entry line).
bool ParameterViewShowsRows(TTreeAppForm* Commander) {
  for (const auto* list : Commander->Panel->findChildren<QTreeWidget*>("ListView"))
    if (list->isVisible() && list->columnCount() == 12 && list->topLevelItemCount() > 0 &&
        Commander->Panel->findChild<QLineEdit*>("EdValue")) {
      Screenshot(Commander, "commander-parameters.png");
      return true;
    }
  return false;
}

// Whether the commander's Window, Tools and Language menus hold the main form's lists.
bool HoldsSharedLists(TTreeAppForm* Commander) {
  for (QMenu* menu : {Commander->findChild<QMenu*>("WindowMenuItem"), Commander->findChild<QMenu*>("ToolsMenuItem"),
                      Commander->LanguageMenu()}) {
    const QList<QAction*> actions = menu->actions();
    if (std::none_of(actions.begin(), actions.end(), [](QAction* A) { return dynamic_cast<TMenuListItem*>(A); }))
      return false;
  }
  return true;
}

// Holds back the activation changes of one window while it lives.
class TActivationHold : public QObject {
 public:
  explicit TActivationHold(QWidget* Window) : FWindow(Window) { Window->installEventFilter(this); }
  ~TActivationHold() override { FWindow->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    return Watched == FWindow && Event->type() == QEvent::ActivationChange;
  }

 private:
  QWidget* FWindow;
};

// Makes Next the active window; the two windows hear of the change in the order given.
void Activate(QWidget* Next, QWidget* Last, bool NextFirst) {
  QWidget* later = NextFirst ? Last : Next;
  {
    const TActivationHold hold(later);
    QApplication::setActiveWindow(Next);
  }
  QEvent change(QEvent::ActivationChange);
  QApplication::sendEvent(later, &change);
}

// Clicks the entry of a lent list whose caption, without its accelerator, is Caption.
void TriggerListEntry(QMenu* Menu, const QString& Caption) {
  for (QAction* action : Menu->actions())
    if (auto* entry = dynamic_cast<TMenuListItem*>(action);
        entry && entry->text().remove('&').trimmed().endsWith(Caption)) {
      entry->trigger();
      return;
    }
}

// Whether a debug log file below Home holds Text.
bool DebugLogHolds(const fs::path& Home, const std::string& Text) {
  for (const auto& entry : fs::recursive_directory_iterator(Home)) {
    if (entry.path().filename().string().rfind("DbWinLog_", 0) != 0) continue;
    if (FileText(entry.path()).find(Text) != std::string::npos) return true;
  }
  return false;
}

int DriveTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--udp4", "--user-password="});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  int& step = run.Step;
  TTreeAppForm* first = nullptr;
  AnsiString subPath;
  QLineEdit* edit = nullptr;

  run.Drive([&] {
    switch (step) {
      case 1:  // the automatic login: the selector lists the drive and the tree shows its parameters
        if (!run.ReadyToSelect("Box1") || Commanders().size() != 1) return;
        first = Commanders().front();
        if (!AtParameters(first, "Box1")) return;
        if (!HasControls(first) || first->DeviceCbo->count() != 1 || !first->StatusClientConnected()) run.Finish(step);
        if (first->Action("LoginAct")->shortcut() != QKeySequence("Ctrl+L") ||
            first->Action("LoginAct")->text() != "&Login..." ||
            first->findChild<QMenu*>("FileMenuItem")->title() != "&File")
          run.Finish(101);
        if (!UserActions(first)) run.Finish(102);
        if (!VariablesShowTheUsersSections(first)) run.Finish(110);
        if (!ControlPanelShowsTheDrive(first)) run.Finish(115);
        // The inspector, up since the login, comes back through its action.
        PropertyInspector()->close();
        first->Action("ObjectInspectorAct")->trigger();
        if (!PropertyInspector()->isVisible()) run.Finish(109);
        // Raw data as text is for developers only.
        form.Settings.RawDataDispMode = "ASCII";
        first->ActionListUpdate();
        if (form.Settings.RawDataDispMode != "HEX" || !first->Action("RawDataDispModeHexMenuItem")->isChecked())
          run.Finish(103);
        if (!InfoWindowFollowsTheDevice(first, form)) run.Finish(108);
        Screenshot(first, "commander.png");
        // Ctrl+X in an edit cuts; the window stays.
        edit = new QLineEdit("cut me", first->Panel);
        edit->show();
        first->activateWindow();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        if (!edit->text().isEmpty() || !first->isVisible()) run.Finish(104);
        delete edit;
        ++step;
        QTimer::singleShot(0, [&] {
          first->activateWindow();
          if (!QTest::qWaitForWindowActive(first)) run.Finish(107);
          QTest::keyClick(first->MainTreeView, Qt::Key_L, Qt::ControlModifier);
        });
        return;
      case 2:  // Ctrl+L opened the login dialog
        if (!form.LoginDialog()->isVisible()) return;
        Screenshot(form.LoginDialog(), "login.png");
        run.FillDialog(sim.Udp4Ports().at(0));
        ++step;
        return;
      case 3:  // the new drive is the selector's last item and the tree shows its parameters
        if (!run.ReadyToSelect("BOX2") || !AtParameters(first, "BOX2")) return;
        if (first->DeviceCbo->count() != 2 || first->DeviceCbo->currentIndex() != 1) run.Finish(step);
        {
          // A sub-entry of the parameters stays chosen when the selector goes to the other drive.
          TTreeNode* parameters = first->MainTreeView->Selected();
          parameters->Expand();
          if (parameters->Count() == 0) run.Finish(105);
          subPath = "\\Parameters\\" + parameters->Item(0)->Text();
          first->EntryManager()->SetPathStr(ParametersOf("BOX2") + "\\" + parameters->Item(0)->Text());
        }
        // The user picks the other drive in the selector (here with the arrow key).
        QTest::keyClick(first->DeviceCbo, Qt::Key_Up);
        if (first->DeviceCbo->currentIndex() != 0) run.Finish(step);
        if (PathOf(first) != "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetModelCaption() + subPath)
          run.Finish(106);
        if (!ProjectViewListsBothDrives(first)) run.Finish(109);
        first->EntryManager()->SetPathStr(ParametersOf("BOX2") + subPath.substr(std::string("\\Parameters").size()));
        ++step;
        QTimer::singleShot(0, [&] { first->Action("NewCommanderAct")->trigger(); });
        return;
      case 4: {  // the second commander opened at the first one's entry; it takes the shared menus
        if (Commanders().size() != 2 || !ParameterViewShowsRows(first)) return;
        TTreeAppForm* other = Commanders().front() == first ? Commanders().back() : Commanders().front();
        if (PathOf(other) != PathOf(first) || form.NumberOfCommander != 2) run.Finish(step);
        // The active commander carries the shared lists, whether it hears of its activation
        // before the other hears of its deactivation or after.
        Activate(first, other, false);
        if (!HoldsSharedLists(first) || HoldsSharedLists(other)) run.Finish(110);
        Activate(other, first, true);
        if (!HoldsSharedLists(other) || HoldsSharedLists(first)) run.Finish(111);
        Activate(first, other, true);
        if (!HoldsSharedLists(first) || HoldsSharedLists(other)) run.Finish(114);
        Activate(other, first, false);
        // The language is switched in the second one's menu, and both show it.
        TriggerListEntry(other->LanguageMenu(), "German");
        if (form.Settings.InfoSysLang != "German" || other->findChild<QMenu*>("FileMenuItem")->title() != "&Datei" ||
            first->findChild<QMenu*>("FileMenuItem")->title() != "&Datei")
          run.Finish(112);
        TriggerListEntry(other->LanguageMenu(), "English");
        Screenshot(other, "commander-second.png");
        ++step;
        return;
      }
      case 5: {  // with the second one active, its Window menu brings the first one up
        TTreeAppForm* other = Commanders().front() == first ? Commanders().back() : Commanders().front();
        if (QApplication::activeWindow() != other) return QApplication::setActiveWindow(other);
        TriggerListEntry(other->findChild<QMenu*>("WindowMenuItem"), first->windowTitle());
        ++step;
        return;
      }
      case 6:  // the first one active again; the second closes without a question
        if (QApplication::activeWindow() != first) return;
        for (TTreeAppForm* other : Commanders())
          if (other != first) other->close();
        ++step;
        return;
      case 7:
        if (Commanders().size() != 1 || form.NumberOfCommander != 1) return;
        first->Action("OpenOptionWindowMenu")->trigger();
        if (auto* options = ChildOf<TOptionWindow>(first); options && options->isVisible()) {
          options->close();
        } else {
          run.Finish(step);
        }
        ++step;
        QTimer::singleShot(0, [&] { first->close(); });
        return;
      case 8:  // devices are open: the question; No keeps the window
        if (auto* question = ChildOf<TCloseDlgForm>(first); question && question->isVisible()) {
          // Saving first is offered: "Save All" is there.
          if (question->YesBtn->text() != "&Yes" || question->windowTitle() != "Close Program" ||
              !question->SaveBtn->isEnabled())
            run.Finish(step);
          Screenshot(question, "exit-question.png");
          question->CancelBtn->click();
          ++step;
        }
        return;
      case 9:
        if (!first->isVisible() || ChildOf<TCloseDlgForm>(first)) run.Finish(step);
        ++step;
        QTimer::singleShot(0, [&] { first->close(); });
        return;
      case 10:  // Yes closes the last commander and so ends the program, which saves the debug log
        if (auto* question = ChildOf<TCloseDlgForm>(first); question && question->isVisible()) {
          run.AtEnd = [&] { return DebugLogHolds(home.Path(), "Box1") ? 0 : step; };
          question->YesBtn->click();
          ++step;
        }
        return;
    }
  });
}

TEST(CommanderWindow, SelectorTreeActionsAndTheExitQuestionWithTwoDrives) {
  ExpectChildPasses(DriveTheCommander);
}

}  // namespace
