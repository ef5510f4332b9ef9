// The boxes and dialogs of the oscilloscope's job and windows that come from odd answers of
// the drive or odd entries, each with the drive or the recording going while it is open (see
// ModalStepSweep.h).
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "ModalStepSweep.h"
#include "RecordingSteps.h"
#include "logs/forms/ProcMonitForm.h"
#include "oscilloscope/ChannelData.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VarAppView.h"

using namespace vt;
using namespace vt::test;

namespace {

// ---- The oscilloscope's job ----

// A drive variable the program's description does not list (drivesim's --variables).
constexpr std::int32_t UnlistedVariable = 0x5F00;

// Drive faults set for one start go off again for the next run's login.
void ScopeFaultsOff() { TModalStepSweep::TheDrive()->Set("scope-zero-increment=0 fail-reads=0x1605:0"); }

// The first recording started for a preview, its channel 0 on the variable of that UPID;
// started by another window, without the graph's questions.
std::function<bool(const char*)> PreviewOf(std::int32_t UPID) {
  return [UPID](const char* Device) {
    if (!StartableGraph(Device)) return false;
    TOsciClient& recording = *Recordings(Device)->GetClient(0);
    TChannelSettings& channel = recording.FGeneralSettings->GetChannelSettings(0);
    channel.FChannelOn = true;
    channel.FVarMasterUPID = UPID;
    recording.FGeneralSettings->FRecordingTime = 20;
    recording.FPreviewActiveCheckBox = true;
    recording.Start();
    return true;
  };
}

// The list's Duplicate of the first recording once recorded, its samples scaled beyond
// what its variables hold.
bool DuplicateOutOfRange(const char* Device) {
  TOsciService* service = Recordings(Device);
  if (!service || service->GetClientsCount() == 0) return false;
  if (!service->GetClient(0)->FValidData) {
    RecordedGraph(Device);
    return false;
  }
  TOsciItemsViewForm* form = RecordingsSelected(Device, 1);
  if (!form) return false;
  for (const auto& channel : service->GetClient(0)->ChannelLst) channel->FVarScale = 1e12;
  return LaterWhenEnabled(form->CopyItemAct);
}

TEST(ModalStepsOscilloscope, DriveAnswers) {
  ExpectChildPasses([] {
    const TempFolder files;
    const std::filesystem::path configuration = files.Path() / "drive.vtc";
    return SweepModalSteps(
        {
            {.Name = "Graph: Start, a set answered with an error status",
             .Open = StartWithFault("scope-error-next=0x85"),
             .Step = NoDialog,
             .Boxes = {"Error: Actor result"}},
            {.Name = "Graph: Start, a get answered with an error status",
             .Open = StartWithFault("scope-get-error-next=0x85"),
             .Remove = RemoveFirstRecording,
             .Step = NoDialog,
             .Boxes = {"Talk error: 133"}},
            {.Name = "Graph: Start, a block of the upload refused",
             .Open = StartWithFault("fail-blocks=0x80000:1"),
             .Remove = RemoveFirstRecording,
             .Step = NoDialog,
             .Boxes = {"TOsciService.BlockReader: Result"}},
            {.Name = "Graph: Start, an increment time of 0",
             .Open = StartWithFault("scope-zero-increment=1"),
             .Remove = RemoveFirstRecording,
             .Step = NoDialog,
             .Use = ScopeFaultsOff,
             .Boxes = {"Invalid response from drive"}},
            // Samples no variable of the copy can hold.
            {.Name = "Recordings: Duplicate, the data out of range",
             .Open = DuplicateOutOfRange,
             .Remove = RemoveFirstRecording,
             .Step = NoDialog,
             .Boxes = {"out of the variable's range"}},
            // Long enough for a preview, on a variable the drive has and the program lacks.
            {.Name = "Recording: Start, a preview variable the program does not list",
             .Open = PreviewOf(UnlistedVariable),
             .Step = NoDialog,
             .Boxes = {"preview leaves this channel out", "OsciPreviewUPID"}},
            // The preview's reads of the drive's sawtooth refused: its value is no number.
            {.Name = "Recording: Start, a preview variable not read",
             .Open =
                 [](const char* Device) {
                   TModalStepSweep::TheDrive()->Set("fail-reads=0x1605:100000");
                   return PreviewOf(0x1605)(Device);
                 },
             .Step = NoDialog,
             .Use = ScopeFaultsOff,
             .Boxes = {"is not a valid floating point value"}},
            // The loaded recording's channel names a variable this drive lacks: fitting
            // its samples leaves it out.
            {.Name = "Recordings: another drive type's, a variable it lacks",
             .Open =
                 [&](const char* Device) {
                   return LoadAsAnotherDrives(Device, configuration, [](TOsciClient& Recording) {
                     TChannelSettings& channel = Recording.FGeneralSettings->GetChannelSettings(0);
                     channel.FChannelOn = true;
                     channel.FVarName = "Lacking";
                   });
                 },
             .Step = NoDialog,
             .Through = {"Should the number of samples"},
             .Boxes = {"Variable with UPID Lacking"}},
        },
        {"--variables=" + std::to_string(UnlistedVariable) + ",1,4"});
  });
}

// ---- The oscilloscope's windows ----

// The edit left as a user leaves it, from the event loop: its box is no part of the tick.
void LeftWith(QLineEdit* Edit, const char* Text) {
  Edit->setText(Text);
  QTimer::singleShot(0, Edit, [Edit] {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(Edit, &out);
  });
}

TEST(ModalStepsOscilloscope, Windows) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Commander: Edit Properties of a recording",
         .Open = [](const char* Device) { return RecordingGraph(Device) && Trigger("ChangeName1", Device); },
         .Remove = RemoveFirstRecording},
        // Asked whether to edit the settings of the changed variables first: yes.
        {.Name = "Graph: Start, the settings of the changed variables",
         .Open = StartWith([](TChannelSettings& Channel) { Channel.FVarCaption = "Renamed elsewhere"; }),
         .Remove = RemoveFirstRecording,
         .Through = {"differ from the variables of the drive"}},
        {.Name = "Graph: a cursor's time refused",
         .Open =
             [](const char* Device) {
               TOsciGraphView* graph = RecordedGraph(Device);
               if (!graph) return false;
               QLineEdit* edit = graph->SetCursor1Pos;
               edit->setText("soon");
               QTimer::singleShot(0, edit, [edit] { emit edit->returnPressed(); });
               return true;
             },
         .Remove = RemoveFirstRecording,
         .Step = NoDialog,
         .Boxes = {"is not a valid floating point value"}},
        {.Name = "Graph: Settings, a recording time refused",
         .Open = InSettings(&TOsciGraphView::SettingAct,
                            [](TOsciSetView& Settings) { LeftWith(Settings.RecTimeEdt, "soon"); }),
         .Remove = RemoveFirstRecording,
         .Step = NoDialog,
         .Boxes = {"is not a valid floating point value"}},
        {.Name = "Graph: Display settings, the time axis' offset refused",
         .Open = InSettings(&TOsciGraphView::DisSetAct,
                            [](TOsciSetView& Settings) { LeftWith(Settings.AxisXOffsetEdt, "soon"); }),
         .Remove = RemoveFirstRecording,
         .Step = NoDialog,
         .Boxes = {"is not a valid floating point value"}},
    });
  });
}

// ---- The process monitor ----

// The process monitor once it has read the drive's curve, with Edit's entry refused as the
// window's Set takes it.
std::function<bool(const char*)> LimitRefused(QLineEdit* TProcMonitForm::* Edit) {
  return [Edit](const char* Device) {
    TProcMonitForm* form = ShownWindow<TProcMonitForm>();
    if (!form) {
      Trigger("ProcMonAct", Device);
      return false;
    }
    if (form->ProcMonitState() != TProcMonitForm::stIdle || !form->SetWinBtn->isEnabled()) return false;
    (form->*Edit)->setText("wide");
    (form->*Edit)->setModified(true);
    return LaterWhenEnabled(form->SetWinBtn);
  };
}

// The process monitor's limits set, and at once its changed windows loaded while the drive
// answers late: the load's read of the windows comes while their write still holds the
// window's parameter client, and the window's task says so.
bool LoadedWhileSet(const char* Device) {
  TProcMonitForm* form = ShownWindow<TProcMonitForm>();
  if (!form) {
    Trigger("ProcMonAct", Device);
    return false;
  }
  if (form->ProcMonitState() != TProcMonitForm::stIdle || !form->SetWinBtn->isEnabled()) return false;
  for (auto [edit, text] : {std::pair{form->MinXEdit, "0"}, {form->MaxXEdit, "10"}, {form->MinYEdit, "0"},
                            {form->MaxYEdit, "10"}})
    edit->setText(text);
  DriveLate(true);
  QTimer::singleShot(0, form, [form] {
    form->SetWinBtn->click();
    form->RefreshWinBtn->click();
  });
  return true;
}

TEST(ModalStepsOscilloscope, ProcessMonitor) {
  ExpectChildPasses([] {
    return SweepModalSteps(
        {
            {.Name = "Process monitor: a limit refused",
             .Open = LimitRefused(&TProcMonitForm::MinXEdit),
             .Step = NoDialog,
             .Boxes = {"should be an integer number"}},
            {.Name = "Process monitor: a scaled limit refused",
             .Open = LimitRefused(&TProcMonitForm::MinXScaledEdit),
             .Step = NoDialog,
             .Boxes = {"Scaled is not allowed"}},
            {.Name = "Process monitor: changed windows loaded while they are set",
             .Open = LoadedWhileSet,
             .Step = NoDialog,
             .Use = [] { DriveLate(false); },
             .Boxes = {"already connected"}},
        },
        {"--firmware=procmon", "--protocol=0xA0", "--command-set=3"});
  });
}

// ---- The global trigger ----

// The time stamp factor left unread by the parameter view's update (its reads refused
// from then on), then the high half of the drive's time stamp read on its own (a list read
// gives no trigger time): the time stamp gives the global trigger time.
bool ClockReadWithoutFactor(const char* Device) {
  auto* parameters = DeviceManager()->GetDevice(Device)->Sibling<TParameterService>("ParameterService");
  TParameter* factor = parameters ? parameters->FindParameterWithDeviceUPID(0x80E) : nullptr;
  if (!factor) return false;
  if (factor->GetValid()) {
    auto* page = EntryPage<TParAppViewForm>(Device, "Parameters\\System\\Scaling");
    if (!page || !page->ActUpdate->isEnabled()) return false;
    TModalStepSweep::TheDrive()->Set("fail-reads=0x80E:1000");
    page->ActUpdate->trigger();
    return false;
  }
  auto* list = EntryPage<TVarAppViewForm>(Device, "Variables\\Drive clock");
  const QList<QTreeWidgetItem*> rows =
      list ? list->ListView->findItems("Time stamp high", Qt::MatchExactly) : QList<QTreeWidgetItem*>();
  if (rows.isEmpty()) return false;
  list->ListView->setCurrentItem(rows.front());
  return LaterWhenEnabled(list->AcReadVar);
}

TEST(ModalStepsOscilloscope, GlobalTrigger) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Variables: the time stamp read, its factor unread",
         .Open = ClockReadWithoutFactor,
         .Step = NoDialog,
         .Use = [] { TModalStepSweep::TheDrive()->Set("fail-reads=0x80E:0"); },
         .Boxes = {"Error code 566172537276"}},
    });
  });
}

}  // namespace
