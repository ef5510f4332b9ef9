// The correction-table wizard's task "Linearization" and its clients: the settings'
// download, the wait for the restarted drive, the measurement move and the table reads.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/MoveVariables.h"
#include "tuning/TableReader.h"
#include "tuning/TuningLimits.h"
#include "tuning/forms/CorrectionPlot.h"
#include "tuning/forms/PlotCanvas.h"
#include "tuning/forms/RelFrictWizardForm.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Runs the wizard as a state machine: each pass of the task takes one short step chosen by
// FLinearizationState and then waits on LinearizationSignal. Parameter writes and move transfers
// end in client callbacks, which enable the next button or store the next state and set the
// signal. The normal order is stop and write, restart, move, then two table reads through the one
// FReader, with FTableCounter telling which table is due. An exception in a step ends in Failed,
// which puts the machine into stError.
constexpr std::int64_t WaitLongest = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t PollWait = 1000, StopFwDelay = 500, MoveWait = 1000;
constexpr char NotConnectedText[] =
    "The connection to the drive is lost: no setting was written. Write the settings again.";

QString TaskText(std::u16string_view Key) { return QString::fromStdU16String(GetInfoSysText(Key)); }

}  // namespace

void TRelFrictWizardForm::Wait(std::int64_t Timeout) {
  if (LinearizationTask) LinearizationTask->WaitFor(LinearizationSignal.get(), Timeout);
}

void TRelFrictWizardForm::LinearizationWork() {
  try {
    Step();
  } catch (const std::exception& e) {
    Failed(e.what());
  }
}

// Reached from the task and from the variable client's callbacks. Setting the signal makes a task
// that sits in a long wait run again, now in stError. The message comes last, so the wizard is
// already in its error state while the text is shown.
void TRelFrictWizardForm::Failed(const std::string& Message) {
  // The window stays usable: the error state waits for Cancel.
  LogError("TRelFrictWizardForm: " + Message);
  if (FReader) FReader->Cancel();
  FLinearizationState = stError;
  FWaitCursor.Show(false);
  ShowIndicator(FirmwareIndicator, false);
  ShowIndicator(MoveIndicator, false);
  if (LinearizationSignal) LinearizationSignal->SetReady(true);
  ShowMessage(Utf8ToWide(Message));
}

void TRelFrictWizardForm::Step() {
  switch (FLinearizationState) {
    case stEnable:
    case stLinearStart:
    case stReadControlWord:
    case stSetControlWordMask:
    case stWaitForFinishMove:
    case stReadControlMask:
    case stIsHomed:
    case stHome:
    case stSetBack:
    case stStop: {
      // Cleared before the transfer is requested: a callback that answers early sets the signal
      // again, and that wake-up must not be wiped out.
      LinearizationSignal->SetReady(false);
      if (!FVariableClient || !FVariableClient->GetConnected()) throw Exception("The drive has no variable service");
      if (!FVariables)
        FVariables = std::make_unique<TServiceMoveVariables>(*Service<TVariableService>("VariableService"));
      // Begin tells whether this state needs a transfer. Its answer comes through VarExecute and
      // VarUpdate, and VarUpdate ends the long wait below once there is a next state.
      if (FMove.Begin(FLinearizationState)) RequestMove();
      Wait(WaitLongest);
      return;
    }
    case stMoveNotFinished:
      // Polls the move: when MoveWait runs out, the next pass asks for the drive's state again. A
      // button that sets another state during the wait takes precedence.
      FLinearizationState = stWaitForFinishMove;
      LinearizationSignal->SetReady(false);
      Wait(MoveWait);
      return;
    case stMoveFinished:
      MoveFinished();
      LinearizationSignal->SetReady(false);
      Wait(WaitLongest);
      return;
    case stCancel:
      LinearizationSignal->SetReady(false);
      close();
      return;
    case stStartReadTables:
      LinearizationSignal->SetReady(false);
      Wait(StartReadTable());
      return;
    case stWait:
      // stWait stands for two situations. TableComplete cancels the reader after the second table,
      // so an idle reader means there is nothing left to do; otherwise a read is still waiting for
      // its answer and goes on with the reader's step below.
      if (FReader->Phase() == rpIdle) {
        // Both tables shown.
        LinearizationSignal->SetReady(false);
        Wait(TableAnswerWait);
        return;
      }
      [[fallthrough]];
    case stReadHeader:
    case stRead:
    case stRec:
    case stReadData:
    case stSetData: {
      // The reader owns the real progress; its phase is copied into FLinearizationState so that
      // the next pass comes back to this branch. A finished table returns early because
      // TableComplete arranges its own signal and wait.
      const std::int64_t wait = FReader->Step();
      switch (FReader->Phase()) {
        case rpHeader: FLinearizationState = stReadHeader; break;
        case rpRead: FLinearizationState = stRead; break;
        case rpWait: FLinearizationState = stWait; break;
        case rpRec: FLinearizationState = stRec; break;
        case rpSetData: FLinearizationState = stSetData; break;
        case rpData: FLinearizationState = stReadData; break;
        case rpDone: TableComplete(); return;
        default: FLinearizationState = stError; break;
      }
      TableWait(*LinearizationTask, *LinearizationSignal, wait);
      return;
    }
    case stError:
      LinearizationSignal->SetReady(false);
      FWaitCursor.Show(false);
      Wait(TableErrorWait);
      return;
    case stStopFw: DownloadParameters(); return;
    case stStartFw: WaitForRestart(); return;
    default:
      // Idle: until a button wakes the task.
      LinearizationSignal->SetReady(false);
      Wait(WaitLongest);
      return;
  }
}

// ---- Settings and the drive program ----

void TRelFrictWizardForm::DownloadParameters() {
  LinearizationSignal->SetReady(false);
  // Taken once per stop: with the flag set, the first pass waits 500 and clears it, the second
  // asks for the status, and each further pass waits 1000 while the program still runs. The state
  // stays stStopFw throughout.
  if (std::exchange(FStopFwDelay, false)) {
    Wait(StopFwDelay);
    return;
  }
  auto* status = Service<TStatusService>("StatusService");
  // A drive that does not answer its status poll reads as running: it would be waited
  // for without end.
  if (status && !status->GetOnline()) {
    FLinearizationState = stIdle;
    WriteParLbl->setText(QString::fromUtf8(NotConnectedText));
    return;
  }
  if (status && status->GetRunning()) {
    Wait(PollWait);
    return;
  }
  auto* parameters = Service<TParameterService>("ParameterService");
  if (!parameters || !Service<TUnitService>("UnitService")) throw Exception("The drive has no parameter service");
  StopFWBtn->setEnabled(false);
  FirmwareStatusLbl->setText(TaskText(u"RelFrictWizFirmwareStopped"));
  MeasurmentStatusLbl->setText("");
  FWaitCursor.Show(true);
  // ParameterExecute writes this snapshot, so what the user changes in the controls after this
  // point does not get into the running write.
  FShown = ReadControls();
  // WaitForRestart uses the same client, with an OnUpdate that sets FreadOnceFlag. It is removed
  // here so that the updates of this write do not count as the read-in after the restart.
  FServiceClient->OnUpdate = nullptr;
  FServiceClient->OnExecute = [this](TServiceClient*) { ParameterExecute(); };
  FServiceClient->OnNotify = [this](void*) { DisconnectClient(); };
  FServiceClient->Connect(&parameters->Provider());
  FServiceClient->Request();
  // From here the client's callbacks carry the write on; the task has nothing to do until a button
  // sets a new state.
  FLinearizationState = stIdle;
  MoveBtn->setEnabled(false);
  // Start Firmware comes with the end of the writes (DisconnectClient): a start before
  // them would let the drive run on the old settings.
  StartFwBtn->setEnabled(false);
}

void TRelFrictWizardForm::ParameterExecute() {
  auto* parameters = Service<TParameterService>("ParameterService");
  const auto* units = Service<TUnitService>("UnitService");
  if (!parameters || !units || !FServiceClient) return;
  try {
    // Kept because the outcome is known only when the client is notified; DisconnectClient then
    // looks these parameters up.
    FWritten = SetParameterValues(*parameters, *units, *FServiceClient, FShown);
  } catch (const std::exception& e) {
    // A text a parameter refuses: nothing was written; the user corrects it and writes again.
    ReleaseParameterClient();
    StopFWBtn->setEnabled(true);
    StartFwBtn->setEnabled(false);
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TRelFrictWizardForm::DisconnectClient() {
  ReleaseParameterClient();
  const auto* parameters = Service<TParameterService>("ParameterService");
  const AnsiString failure =
      parameters ? WriteOutcomeText(*parameters, FWritten) : AnsiString("The drive has no parameter service");
  FWritten.clear();
  // An empty text means that every write succeeded. A parameter service that has gone meanwhile
  // counts as a failure too, so Start Firmware stays disabled in that case.
  if (!failure.empty()) {
    // Not every setting reached the drive: they are written again before the program starts.
    StopFWBtn->setEnabled(true);
    WriteParLbl->setText(AnsiToQString(failure));
    return;
  }
  StartFwBtn->setEnabled(true);
  StartFwBtn->setFocus();
  WriteParLbl->setText(TaskText(u"RelFrictWizInformation3"));
}

// Used after a finished and after a refused write. The client must end up disconnected, since
// WaitForRestart installs its own handlers only on a client that is not connected.
void TRelFrictWizardForm::ReleaseParameterClient() {
  if (FServiceClient && FServiceClient->GetConnected()) {
    FServiceClient->Release();
    FServiceClient->Disconnect();
  }
  FWaitCursor.Show(false);
}

void TRelFrictWizardForm::WaitForRestart() {
  LinearizationSignal->SetReady(false);
  auto* status = Service<TStatusService>("StatusService");
  auto* parameters = Service<TParameterService>("ParameterService");
  if (!status || !parameters) throw Exception("The drive has no status or parameter service");
  // A read-in of the few changed parameters can begin and end between two polls below;
  // the service tells its clients once it has ended, and since the writes were done
  // before the start, that is the read-in after the start.
  if (!FServiceClient->GetConnected()) {
    FServiceClient->OnExecute = nullptr;
    FServiceClient->OnNotify = nullptr;
    FServiceClient->OnUpdate = [this](TServiceClient*) { FreadOnceFlag = true; };
    FServiceClient->Connect(&parameters->Provider());
  }
  // All three conditions are needed. Right after the start ReadFlag can still be false because the
  // read-in has not begun; FreadOnceFlag keeps that from passing as finished. Example: one poll
  // sees ReadFlag true and notes it, the next sees it false with the program running, and only
  // then is the move enabled.
  if (status->GetRunning() && FreadOnceFlag && !parameters->ReadFlag) {
    FServiceClient->Disconnect();
    MoveBtn->setEnabled(true);
    MoveBtn->setFocus();
    StopBtn->setEnabled(true);
    FirmwareStatusLbl->setText(TaskText(u"RelFrictWizFirmwareRun"));
    MeasurmentStatusLbl->setText(TaskText(u"RelFrictWizMeasMoveNotStarted"));
    WriteParLbl->setText(TaskText(u"RelFrictWizInformation4"));
    ShowIndicator(FirmwareIndicator, false);
    FLinearizationState = stIdle;
    return;
  }
  if (parameters->ReadFlag) FreadOnceFlag = true;
  Wait(PollWait);
}

// ---- The move ----

void TRelFrictWizardForm::RequestMove() {
  // A request still queued (a poll the provider has not reached when Stop comes) runs
  // the move's newest state when its turn comes.
  if (!FVariableClient->RequestPending()) FVariableClient->Request();
}

void TRelFrictWizardForm::VarExecute() {
  if (!FVariableClient) return;
  try {
    if (FVariables) FMove.Execute(*FVariables);
  } catch (const std::exception& e) {
    Failed(e.what());
  }
  // Also reached after a failed Execute, so that the client does not keep its turn at the
  // provider.
  FVariableClient->Release();
}

void TRelFrictWizardForm::VarUpdate() {
  // Every client hears of every transfer: only the end of the wizard's own counts.
  if (!FVariables || FClosing || !FVariables->Served(FMove.PendingUPID())) return;
  // Taken before Update, which can move the state on: the emergency stop text depends on the
  // transfer that has just ended, not on the one that follows.
  const tVarState before = FMove.VarState();
  try {
    const auto next = FMove.Update(*FVariables);
    // The stop needs another transfer, so the task's state is left alone until that one has ended.
    if (FMove.StopAgain()) {
      RequestMove();
      return;
    }
    if (!next) return;
    if (before == TMeasurementMove::stStop2Update) {
      MeasurmentStatusLbl->setText(TaskText(u"RelFrictWizMeasMoveEmergencyStop"));
      WriteParLbl->setText(TaskText(u"RelFrictWizInformation5"));
      ShowIndicator(MoveIndicator, false);
    }
    FLinearizationState = *next;
    LinearizationSignal->SetReady(true);
  } catch (const std::exception& e) {
    Failed(e.what());
  }
}

void TRelFrictWizardForm::MoveFinished() {
  FMoveDone = true;
  NextBtn->setEnabled(true);
  MeasurmentStatusLbl->setText(TaskText(u"RelFrictWizMeasMoveFinished"));
  WriteParLbl->setText(TaskText(u"RelFrictWizInformation6"));
  ShowIndicator(MoveIndicator, false);
  ShowIndicator(FirmwareIndicator, false);
}

// ---- The tables ----

std::int64_t TRelFrictWizardForm::StartReadTable() {
  const bool rom = SaveROMRBtn->isChecked();
  const bool friction = FTableCounter != 0;
  if (!friction) FWaitCursor.Show(true);
  const std::uint32_t address =
      friction ? TableAddress(rom ? FStartAddrOfFrictRom : FStartAddrOfFrict, rom ? FrictTableRom : FrictTableRam)
               : TableAddress(rom ? FStartAddrOfRelRom : FStartAddrOfRel, rom ? RelTableRom : RelTableRam);
  auto* talk = Service<TBasicTalkService>("TalkService");
  if (!talk) throw Exception("The drive has no talk service");
  const std::int64_t wait = FReader->Begin(talk, address);
  FLinearizationState = stReadHeader;
  return wait;
}

// The first call stores its grid, sets the counter to 1 and wakes the task, which starts the
// friction read with the same reader. The second call plots both grids together. A reading of both
// tables therefore has to begin with the counter at 0.
void TRelFrictWizardForm::TableComplete() {
  const TTableGrid grid = FReader->Fill(TablePositionScale(Device()));
  if (FTableCounter == 0) {
    FRelGrid = grid;
    FTableCounter = 1;
    FLinearizationState = stStartReadTables;
    LinearizationSignal->SetReady(true);
    return;
  }
  FFrictGrid = grid;
  // The grid is taken out first; the idle reader then tells the stWait branch that both tables are
  // done.
  FReader->Cancel();
  FLinearizationState = stWait;
  const auto plot = [](TPlotBox* Box, QLabel* Label, const TTableGrid& Grid, std::u16string_view Key) {
    Box->ResetImage();
    const TGraphData data = DrawGraph(Box->Image(), Grid);
    Box->update();
    // The label's own text first: a second read does not repeat the figures.
    QString text = TaskText(Key);
    // A grid without counted points has no meaningful minimum, maximum or mean, so the label keeps
    // its plain text.
    if (data.FCount > 0)
      text += QString::fromStdString(" Min: " + FloatToStr(data.FMinValue) + " Max: " + FloatToStr(data.FMaxValue) +
                                     " Mean: " + FloatToStr(data.FMeanValue));
    Label->setText(text);
  };
  plot(RelPaintBox, RelResultLbl, FRelGrid, u"RelFrictWizRelTable");
  plot(FrictPaintBox, FrictResultLbl, FFrictGrid, u"RelFrictWizFrictTable");
  FinishBtn->setEnabled(true);
  FWaitCursor.Show(false);
  LinearizationSignal->SetReady(false);
  Wait(TableAnswerWait);
}

}  // namespace vt
