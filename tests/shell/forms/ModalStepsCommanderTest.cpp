// The commander's own modal steps, each with the drive going while it is open (see
// ModalStepSweep.h).
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QPushButton>

#include "ModalStepSweep.h"
#include "SaveAllSteps.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SaveConfigDialog.h"
#include "parameters/forms/SearchParForm.h"
#include "shell/forms/devices/StartAddrSizeDialog.h"

using namespace vt;
using namespace vt::test;

namespace {

// The commander's command of that name on the drive, once it is enabled.
std::function<bool(const char*)> Command(const char* Name) {
  return [Name](const char* Device) { return Trigger(Name, Device); };
}

// The step that follows a dialog of class T, which is filled by Fill and left with its
// button of that name (none: accepted) first: none while T is shown (a question or a file
// dialog is found through its handler).
template <class T>
std::function<QDialog*()> After(const char* Button, std::function<void(T&)> Fill = nullptr) {
  return [Button, Fill]() -> QDialog* {
    T* first = ShownModal<T>();
    if (!first) return qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!first->property("SweepLeaving").toBool()) {
      if (Fill) Fill(*first);
      first->setProperty("SweepLeaving", true);
      QTimer::singleShot(0, first, [first, Button] {
        first->setProperty("SweepLeaving", false);
        if (Button)
          first->template findChild<QPushButton*>(Button)->click();
        else
          first->accept();
      });
    }
    return nullptr;
  };
}

// The search dialog given Text.
std::function<QDialog*()> AfterSearchFor(const char* Text) {
  return After<TSearchParForm>("Button1", [Text](TSearchParForm& Dialog) { Dialog.UPIDEdit->setText(Text); });
}

// "Save All" as the close question's Save offers it: the variables as they were read, then
// the file.
QDialog* SaveAllFile() {
  if (AnswerCloseWithSave()) return nullptr;
  return After<TSaveAllV1>("OK", [](TSaveAllV1& Dialog) { Dialog.nSave->setChecked(true); })();
}

TEST(ModalStepsCommander, NothingReachesTheDriveThatWentWhileAStepWasOpen) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Switch User", .Open = Command("SwitchUser")},
        {.Name = "Import Configuration", .Open = Command("AcOpen2")},
        {.Name = "Save Image", .Open = Command("Backup")},
        {.Name = "Stop", .Open = Command("AcStop")},
        {.Name = "Reboot", .Open = Command("ResetAct")},
        {.Name = "Go Offline", .Open = Command("AcGoOffline")},
        {.Name = "Install Firmware", .Open = Command("SetupAct")},
        {.Name = "Load Configuration", .Open = Command("LoadMotDefAct")},
        {.Name = "Advanced Save", .Open = Command("AdvancedSave")},
        {.Name = "Save All Variables, file", .Open = Command("ExitAct"), .Step = SaveAllFile},
        {.Name = "Export Configuration", .Open = Command("AcSave2")},
        {.Name = "Export Configuration, file", .Open = Command("AcSave2"), .Step = After<TSaveConfDlgForm>("NextBtn")},
        {.Name = "Export Raw Data", .Open = Command("ExportRawDataAct")},
        {.Name = "Export Raw Data, file", .Open = Command("ExportRawDataAct"), .Step = After<TRawDataCheckForm>("OkBtn")},
        {.Name = "Import Raw Data", .Open = Command("ImportRawData_Act"), .Allowed = {"Wrong Password"}},
        {.Name = "Import Raw Data, file", .Open = Command("ImportRawData_Act"), .Step = After<QInputDialog>(nullptr, [](QInputDialog& Dialog) { Dialog.setTextValue("KwQ"); })},
        {.Name = "All Parameters", .Open = Command("SaveParameterAct")},
        {.Name = "Changed Parameters", .Open = Command("SaveParameterChangesAct")},
        {.Name = "Find UPID", .Open = Command("FindAct")},
        {.Name = "Find Caption", .Open = Command("FindCapAct")},
        {.Name = "Find Caption, match", .Open = Command("FindCapAct"), .Step = AfterSearchFor("position")},
        {.Name = "Find Caption, none", .Open = Command("FindCapAct"), .Step = AfterSearchFor("no such caption")},
    });
  });
}

}  // namespace
