// The scripts' modal steps, each with the drive going while it is open (see
// ModalStepSweep.h): a script's Form.Execute and FileDialog.Execute, and the script task
// manager's question before it aborts a script.
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ModalStepSweep.h"
#include "scripting/ScriptTaskManager.h"
#include "scripting/forms/ScriptTaskManagerWindow.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"

using namespace vt;
using namespace vt::test;

namespace {

// Starts a script of Code (a block's contents) as the program starts one, freed when it ends.
void StartSweptScript(const std::string& Code) {
  const fs::path file = fs::temp_directory_path() / ("vt-modal-steps-" + std::to_string(getpid()) + ".sct");
  std::ofstream(file, std::ios::binary) << "[B " << Code << " ]";
  TScriptTaskInterface* task = TheStorageManager().CreateScriptTask();
  task->SetAutoFree(true);
  task->LoadScript(file.string());
  fs::remove(file);
  task->Start();
}

// A case that starts a script whose first modal step is the step swept.
std::function<bool(const char*)> ScriptStep(std::string Code) {
  return [Code](const char*) {
    StartSweptScript(Code);
    return true;
  };
}

// Every script still running is aborted, so that the next run starts alone.
void AbortEveryScript() {
  TScriptTaskManager& manager = TheScriptTaskManager();
  for (int i = 0; i < manager.GetCount(); ++i) manager.GetTask(i)->Abort();
}

// The removal pass: the script ends while its step is open.
void EndEveryScript(const char*) { AbortEveryScript(); }

// The script task manager, opened once, with a looping script selected and its Abort
// button clicked from the event loop.
bool AbortFromTheTaskManager() {
  static std::unique_ptr<TScrTaManForm> window;
  if (!window) window = std::make_unique<TScrTaManForm>();
  if (TheScriptTaskManager().GetCountRunning() == 0) StartSweptScript("-1 [B 100 wait] repeat");
  window->show();
  auto* list = window->findChild<QTreeWidget*>("ScriptTaskList");
  if (list->topLevelItemCount() != 1) return false;
  list->setCurrentItem(list->topLevelItem(0));
  Later(window->findChild<QPushButton*>("AbortBitBtn"));
  return true;
}

TEST(ModalStepsScripts, NothingReachesTheDriveThatWentWhileAScriptsStepWasOpen) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Form.Execute",
         .Open = ScriptStep("/f 'Sweep' 300 200 Form def 'Ok' '' 'OK' 1 10 10 f.AddButton "
                        "'Cancel' '' 'Cancel' 2 100 10 f.AddButton f.Execute pop 'x' 'E' '' 'typed' 10 50 f.AddEdit"),
         .Remove = EndEveryScript,
         .Use = AbortEveryScript},
        {.Name = "FileDialog.Execute",
         .Open = ScriptStep("/d 1 FileDialog def '*.txt' 'Text files' d.AddFilter d.Execute [B d.GetFileName pop] if"),
         .Remove = EndEveryScript,
         .Use = AbortEveryScript},
        {.Name = "MsgDlg",
         .Open = ScriptStep("/d Device def 'BOX2' d.AssignDevice 'Sweep' 'C' 'YNC' MsgDlg pop d.GetServiceCount pop"),
         .Remove = EndEveryScript,
         .Use = AbortEveryScript,
         .Allowed = {"Device not assigned"}},
        {.Name = "PrintService.CreateDoc",
         .Open = ScriptStep("/p PrintService def p.CreateDoc [B p.BeginPrint 'x' p.AddText p.FinishPrint] if"),
         .Remove = EndEveryScript,
         .Use = AbortEveryScript},
        // The box is shown once the script's step has ended: the script goes on meanwhile.
        {.Name = "InstallRelease of an unsupported ROS",
         .Open = ScriptStep("/d Device def 'BOX2' d.AssignDevice 'ROS_11A1' InstallRelease pop 500 wait "
                            "d.GetServiceCount pop"),
         .Remove = EndEveryScript,
         .Step = NoDialog,
         .Use = AbortEveryScript,
         .Allowed = {"Device not assigned"},
         .Boxes = {"Vorlix-Talk does not support this version"}},
        {.Name = "Script task manager, Abort", .Open = [](const char*) { return AbortFromTheTaskManager(); },
         .Use = AbortEveryScript},
    });
  });
}

}  // namespace
