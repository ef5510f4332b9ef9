// The modal steps of the drive's views (recordings and their graphs, logs, variables,
// tuning), each with the drive or the object going while it is open (see ModalStepSweep.h).
#include <QAction>
#include <QColorDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "ModalStepSweep.h"
#include "RecordingSteps.h"
#include "SweptSection.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "logs/forms/EventLogView.h"
#include "logs/forms/ProcMonitForm.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/ParameterView.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"
#include "tuning/forms/CorrectionWindows.h"
#include "tuning/forms/MotorReadForm.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/UPIDBrowserForm.h"
#include "variables/forms/VarDirView.h"

using namespace vt;
using namespace vt::test;

namespace {

// ---- The recordings ----

// Opens the list's command on its first Count recordings.
std::function<bool(const char*)> RecordingsCommand(QAction* TOsciItemsViewForm::* Command, int Count) {
  return [Command, Count](const char* Device) {
    TOsciItemsViewForm* form = RecordingsSelected(Device, Count);
    return form && LaterWhenEnabled(form->*Command);
  };
}

// The first recording records for a minute, started by another window: the list's
// removal of it is refused with a box of the list's turn.
bool RemoveWhileItRecords(const char* Device) {
  TOsciItemsViewForm* form = RecordingsSelected(Device, 1);
  if (!form) return false;
  TOsciClient* recording = Recordings(Device)->GetClient(0);
  if (recording->ClientState != csReady) return LaterWhenEnabled(form->RemoveItemsAct);
  recording->FGeneralSettings->FRecordingTime = 60;
  recording->Start();
  return false;
}

TEST(ModalStepsViews, Recordings) {
  ExpectChildPasses([] {
    const TempFolder files;
    const std::filesystem::path configuration = files.Path() / "drive.vtc";
    return SweepModalSteps({
        {.Name = "Recordings: Add", .Open = RecordingsCommand(&TOsciItemsViewForm::AddItemAct, 1)},
        {.Name = "Recordings: Properties",
         .Open = RecordingsCommand(&TOsciItemsViewForm::EditPropertiesAct, 1),
         .Remove = RemoveFirstRecording},
        {.Name = "Recordings: Compare",
         .Open = RecordingsCommand(&TOsciItemsViewForm::PlotCompare, 2),
         .Remove = RemoveFirstRecording},
        {.Name = "Recordings: Remove while it records",
         .Open = RemoveWhileItRecords,
         .Step = NoDialog,
         .Boxes = {"cannot be removed", "Msg_OsciDeleteNotPossible"}},
        // Asked in the load's job before.
        {.Name = "Recordings: another drive type's, fit the samples?",
         .Open = [&](const char* Device) { return LoadAsAnotherDrives(Device, configuration); }},
    });
  });
}

TEST(ModalStepsViews, RecordingGraph) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Graph: Properties",
         .Open = GraphCommand(&TOsciGraphView::EditProperties),
         .Remove = RemoveFirstRecording},
        {.Name = "Graph: Settings", .Open = GraphCommand(&TOsciGraphView::SettingAct), .Remove = RemoveFirstRecording},
        {.Name = "Graph: Display settings",
         .Open = GraphCommand(&TOsciGraphView::DisSetAct),
         .Remove = RemoveFirstRecording},
        // The question, then the save dialog of its first answer.
        {.Name = "Graph: Export", .Open = GraphCommand(&TOsciGraphView::ExportAct), .Remove = RemoveFirstRecording},
        {.Name = "Graph: Import", .Open = GraphCommand(&TOsciGraphView::ImportAct), .Remove = RemoveFirstRecording},
        // The display settings' Add of a print item opens the UPID browser inside them.
        {.Name = "Graph: Display settings, print item",
         .Open = InSettings(&TOsciGraphView::DisSetAct, [](TOsciSetView& Settings) {
           Settings.AdvancedUserClick();
           Settings.AddButton->click();
         }),
         .Remove = RemoveFirstRecording,
         .Step = [] { return static_cast<QDialog*>(ShownModal<TUPIDBrowserForm>()); }},
        {.Name = "Graph: Display settings, the time axis' colour",
         .Open = InSettings(&TOsciGraphView::DisSetAct,
                            [](TOsciSetView& Settings) {
                              Settings.findChild<QPushButton*>("SetAxisXColorBtn")->click();
                            }),
         .Remove = RemoveFirstRecording,
         .Step = [] { return static_cast<QDialog*>(ShownModal<QColorDialog>()); }},
        {.Name = "Graph: Print",
         .Open = [](const char* Device) { return RecordingGraph(Device) && Trigger("FilePrint", Device); },
         .Remove = RemoveFirstRecording},
        {.Name = "Graph: Start, the variables changed",
         .Open = StartWith([](TChannelSettings& Channel) { Channel.FVarCaption = "Renamed elsewhere"; }),
         .Remove = RemoveFirstRecording},
        // No window removes a recording while it records.
        {.Name = "Graph: Start, refused by the drive",
         .Open = StartWithFault("fault-at=1,refuse"),
         .Step = NoDialog,
         .Boxes = {"Error: Actor result"}},
        // The drive stands from here on: its motion software runs no more.
        {.Name = "Graph: Start, a motion variable of a software that stands",
         .Open =
             [](const char* Device) {
               return Stands(Device) && StartWith([](TChannelSettings& Channel) {
                        Channel.FChannelOn = true;
                        Channel.FVarMasterUPID = 0x1100;
                      })(Device);
             },
         .Remove = RemoveFirstRecording},
    });
  });
}

// ---- The logs ----

// Opens the save dialog of the drive's log of that entry once it lists an entry.
std::function<bool(const char*)> SaveLog(const char* Entry) {
  return [Entry](const char* Device) {
    auto* form = EntryPage<TEventLogViewForm>(Device, Entry);
    return form && LaterWhenEnabled(form->SaveAct);
  };
}

// The process monitor with both ranges refused: two boxes in turn.
bool RefusedRanges(const char* Device) {
  TProcMonitForm* form = ShownWindow<TProcMonitForm>();
  if (!form) {
    Trigger("ProcMonAct", Device);
    return false;
  }
  if (form->ProcMonitState() != TProcMonitForm::stIdle) return false;
  for (auto [edit, text] : {std::pair{form->MinXEdit, "10"}, {form->MaxXEdit, "5"}, {form->MinYEdit, "10"},
                            {form->MaxYEdit, "5"}})
    edit->setText(text);
  return LaterWhenEnabled(form->SetWinBtn);
}

TEST(ModalStepsViews, Logs) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Errors: Save", .Open = SaveLog("Errors")},
        {.Name = "Messages: Save", .Open = SaveLog("Messages")},
        {.Name = "Errors: Print",
         .Open = [](const char* Device) {
           return EntryPage<TEventLogViewForm>(Device, "Errors") && Trigger("FilePrint", Device);
         }},
        {.Name = "Process monitor: ranges refused", .Open = RefusedRanges},
    }, {"--msg=0x0201,0x10,3:0", "--err=0x0201,0x10,3:0", "--firmware=procmon", "--protocol=0xA0", "--command-set=3"});
  });
}

// ---- The variables ----

// The list of the user's section made for the sweep.
TVarAppViewForm* SweptSectionList(const char* Device) {
  if (!SweptSectionOf(Device)) return nullptr;
  return EntryPage<TVarAppViewForm>(Device, std::string("Variables\\") + SweptSection);
}

TEST(ModalStepsViews, Variables) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Variables: Add Section",
         .Open = [](const char* Device) {
           auto* sections = EntryPage<TVarDirViewForm>(Device, "Variables");
           return sections && LaterWhenEnabled(sections->AcAddSect);
         }},
        {.Name = "Variable list: New with UPID",
         .Open = [](const char* Device) {
           TVarAppViewForm* list = SweptSectionList(Device);
           return list && LaterWhenEnabled(list->AcNewWithUPID);
         },
         .Remove = RemoveSweptSection},
        {.Name = "Variable list: Print",
         .Open = [](const char* Device) { return SweptSectionList(Device) && Trigger("FilePrint", Device); },
         .Remove = RemoveSweptSection},
        // Ctrl with Read All.
        {.Name = "Variable list: read and save",
         .Open = [](const char* Device) {
           TVarAppViewForm* list = SweptSectionList(Device);
           if (!list || !list->AcReadAll->isEnabled()) return false;
           QTimer::singleShot(0, list, [list] { list->ReadAllAndSave(); });
           return true;
         },
         .Remove = RemoveSweptSection},
    });
  });
}

// ---- The parameters ----

// The view of the drive's monitor with its UPID parameter selected; its UPID Browser
// triggered once it offers it.
bool BrowsedMonitoredUPID(const char* Device) {
  auto* form = EntryPage<TParAppViewForm>(Device, "Parameters\\Motion\\Monitor");
  if (!form) return false;
  const QList<QTreeWidgetItem*> rows = form->ListView->findItems("Monitored UPID", Qt::MatchExactly);
  if (rows.isEmpty()) return false;
  form->ListView->setCurrentItem(rows.front());
  form->UpdateValueEdit();
  return form->UPIDBrowserAct->isVisible() && LaterWhenEnabled(form->UPIDBrowserAct);
}

// The program folder's archives lose the parameter service's: the default procedure's
// script cannot start.
void WithoutTheDefaultScript() { fs::remove(OwnProgramFolder("Archives") / "ParameterService.sla"); }

// The instances to default taken as chosen; no step of its own.
QDialog* InstancesChosen() {
  if (auto* form = ShownModal<TDefParsForm>())
    QTimer::singleShot(0, form, [form] {
      if (form->isVisible()) form->accept();
    });
  return nullptr;
}

TEST(ModalStepsViews, Parameters) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Parameter view: UPID Browser", .Open = BrowsedMonitoredUPID},
        {.Name = "Default Parameters, the script cannot start",
         .Open =
             [](const char* Device) {
               WithoutTheDefaultScript();
               return Trigger("Default", Device);
             },
         .Step = InstancesChosen},
    },
    // A tree the drive's parameters can be defaulted in.
    {"--parameter=1377,2,4,128"});
  });
}

// ---- Tuning ----

// The motor memory window shown on the drive, once idle.
TMotorReadForm* MotorMemoryIdle(const char* Device) {
  TMotorReadForm& form = MotorReadForm();
  if (!form.isVisible()) {
    Trigger("ReadMotorAct", Device);
    return nullptr;
  }
  return form.ReadMotorState() == TMotorReadForm::stIdle && form.InfoDataBlBtn->isEnabled() ? &form : nullptr;
}

// The motor memory window on the drive with its info and configuration blocks and its
// table read.
TMotorReadForm* MotorMemoryRead(const char* Device) {
  if (!MotorMemoryIdle(Device)) return nullptr;
  TMotorReadForm& form = MotorReadForm();
  if (!form.InfoBlockGrid->item(31, 0)) {
    form.InfoDataBlBtn->click();
    return nullptr;
  }
  if (!form.DeviceGrid->item(7, 0)) {
    form.ConfigDataBlBtn->click();
    return nullptr;
  }
  if (!form.GraphBtn->isEnabled()) {
    form.PosAngTableBtn->click();
    return nullptr;
  }
  return &form;
}

// Clicks the motor memory window's button once its blocks are read.
std::function<bool(const char*)> MotorMemoryCommand(QPushButton* TMotorReadForm::* Button) {
  return [Button](const char* Device) {
    TMotorReadForm* form = MotorMemoryRead(Device);
    return form && LaterWhenEnabled(form->*Button);
  };
}

// The motor's first info entry, read at this address, refused by the drive: the window's
// task tells so.
bool InfoReadRefused(const char* Device) {
  TMotorReadForm* form = MotorMemoryIdle(Device);
  if (!form) return false;
  TModalStepSweep::TheDrive()->Set("fail-blocks=0xA600E000:1");
  Later(form->InfoDataBlBtn);
  return true;
}

// The write-back, the drive answering late, and the window closed while it writes: the
// box that it stopped is the step.
std::function<QDialog*()> ClosedWhileWriting() {
  return []() -> QDialog* {
    TMotorReadForm& form = MotorReadForm();
    if (form.isVisible() && form.ReadMotorState() != TMotorReadForm::stIdle && form.ProgBar->value() > 0) {
      DriveLate(false);
      Later(form.CloseMotorReadBtn);
    }
    return nullptr;
  };
}

// The window's task has ended the read its drive went under, and what it told has shown.
void ReadEnded() {
  DriveLate(false);
  const QDeadlineTimer deadline(std::chrono::seconds(TChildProgram::DeadlineSeconds / 8));
  while (MotorReadForm().ReadMotorState() != TMotorReadForm::stIdle && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  const QDeadlineTimer shown(std::chrono::milliseconds(60));
  while (!shown.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

TEST(ModalStepsViews, Tuning) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Motor memory: save blocks", .Open = MotorMemoryCommand(&TMotorReadForm::SaveDataBlockBtn)},
        {.Name = "Motor memory: import blocks", .Open = MotorMemoryCommand(&TMotorReadForm::ImportDataBlockBtn)},
        {.Name = "Motor memory: save table", .Open = MotorMemoryCommand(&TMotorReadForm::SaveTableBtn)},
        {.Name = "Motor memory: write back", .Open = MotorMemoryCommand(&TMotorReadForm::WriteDataBlockBtn)},
        {.Name = "Motor memory: a read refused",
         .Open = InfoReadRefused,
         .Step = NoDialog,
         .Boxes = {"A read command was not correct"}},
        // The drive goes while the window's task reads, the drive answering late, in another
        // window's step.
        {.Name = "Motor memory: a read going on",
         .Open =
             [](const char* Device) {
               TMotorReadForm& form = MotorReadForm();
               if (form.isVisible() && form.ReadMotorState() != TMotorReadForm::stIdle)
                 return form.ProgBar->value() > 0 && Trigger("Compare_Parameter1", Device);
               if (!MotorMemoryIdle(Device)) return false;
               TModalStepSweep::TheDrive()->Set("delay=200");
               form.InfoDataBlBtn->click();
               return false;
             },
         .Use = ReadEnded},
        {.Name = "Motor memory: the write-back stopped",
         .Open =
             [](const char* Device) {
               if (!MotorMemoryCommand(&TMotorReadForm::WriteDataBlockBtn)(Device)) return false;
               DriveLate(true);
               return true;
             },
         .Step = ClosedWhileWriting(),
         .Through = {"Are you sure, that you will download the parameters to the motor"},
         .Boxes = {"The write-back was stopped."}},
    }, {"--running=0", "--motor-memory=" + std::string(VT_SOURCE_DATA) + "/MotorMemory/SampleMotor.txt"});
  });
}

}  // namespace
