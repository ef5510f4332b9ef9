// The process monitor window and its task; see ProcMonitForm.h.
#include "logs/forms/ProcMonitForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/BlockTransfer.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "variables/VariableService.h"
#include "variables/forms/SaveAllVariables.h"

namespace vt {

namespace {

// Runs the process monitor window: it loads a curve and the monitoring windows from a drive, shows
// them, and writes edited limits back. A task calls Step, which carries the load from state to
// state; callbacks from the block reader, the variable read and the parameter client set flags or
// the next state and raise ProcMonitSignal to wake it. FormShow creates the data and the task,
// FormHide frees the data and asks the task to end. FGeneration, raised by both, lets late answers
// of an earlier showing be dropped.
constexpr std::int64_t WaitLongest = std::numeric_limits<std::int32_t>::max();
constexpr int RightPanelWidth = 150, WideRightPanelWidth = 300;
// Progress marks of the load sequence.
constexpr int CurveReadProgress = 40, VariableReadProgress = 80;
// Steps of 2 s after which the variable read is asked for again.
constexpr int VariableWaitSteps = 50;

QString Text(std::u16string_view Key) { return QString::fromStdU16String(GetInfoSysText(Key)); }

// Indexed by TEdit, so the order must stay that of the enumeration. The texts serve as captions
// and in the refusal messages.
const char* const EditNames[] = {"Min X", "Max X", "Min Y", "Max Y"};

}  // namespace

// ---- The window ----

TProcMonitForm::TProcMonitForm() {
  setObjectName("ProcMonitForm");
  BuildControls();
  ProcMonitSignal = std::make_unique<TMxSignal>();
  BlockReader = std::make_unique<TBlockReader>();
}

TProcMonitForm::~TProcMonitForm() {
  // The task leaves the scheduler before the signal it waits on goes.
  ProcMonitTask.reset();
  ProcMonitSignal.reset();
}

// Only the name is kept, not the pointer, so a device that is removed later leaves nothing
// dangling here. A null device gives an empty name, for which Device returns null.
void TProcMonitForm::Init(TDevice* Device) { FDeviceName = Device ? Device->Name() : AnsiString(); }

// Looks the device up by name at each call, and gives null without a manager, without a name or
// when the device is gone. Callers test the result each time instead of keeping it across steps.
TDevice* TProcMonitForm::Device() const {
  TDeviceManager* manager = DeviceManager();
  return manager && !FDeviceName.empty() && manager->DeviceExists(FDeviceName) ? manager->GetDevice(FDeviceName)
                                                                              : nullptr;
}

TParameterService* TProcMonitForm::ParameterService() const {
  TDevice* device = Device();
  return device ? device->Sibling<TParameterService>("ParameterService") : nullptr;
}

TVariableService* TProcMonitForm::VariableService() const {
  TDevice* device = Device();
  return device ? device->Sibling<TVariableService>("VariableService") : nullptr;
}

void TProcMonitForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous events come from the window system, such as restoring a minimised window. They
  // must not start the whole load again.
  if (!Event->spontaneous()) FormShow();
}

void TProcMonitForm::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // Minimising also arrives as a spontaneous event and must not throw the loaded curve away.
  if (!Event->spontaneous()) FormHide();
}

void TProcMonitForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Without a running task no step would carry out the repaint, and the buttons it disables would
  // stay disabled.
  if (FTaskRunning) RePaintFunction();
}

// Starts each showing from fresh objects and default controls, then starts the load. The
// generation is raised first, so an answer still on its way from an earlier showing no longer
// matches.
void TProcMonitForm::FormShow() {
  ++FGeneration;
  FParameterClient = std::make_unique<TServiceClient>();
  FParameterClient->OnExecute = [this](TServiceClient*) { ParSrvExecute(); };
  FParameterClient->OnNotify = [this](void*) { ParSrvNotify(); };
  FCurve = std::make_unique<TProcMonCurve>();
  FWindowList = std::make_unique<TProcMonWindowList>();
  FUPIDX = std::make_unique<TUPIDInfo>();
  FUPIDY = std::make_unique<TUPIDInfo>();
  FWindowOpenFlag = true;
  for (QCheckBox* box : WCheckBox) {
    box->setChecked(false);
    box->setEnabled(false);
  }
  {
    // The box's toggled signal asks for a repaint while FTaskRunning is set, which may still be so
    // from an earlier showing. The blocker keeps this reset silent.
    const QSignalBlocker blocker(ShowWNrCheckBox);
    ShowWNrCheckBox->setChecked(true);
  }
  CursorRadio->setChecked(true);
  // Called directly because setChecked sends no signal when the cursor was already the chosen
  // function.
  FunctionChanged();
  FBoxFlag = false;
  FAutoScaleFlag = true;
  FGraphBmp = QImage();
  FOverlay = QImage();
  RePaintFlag = false;
  SetLanguageTexts();
  XValueEdit->clear();
  YValueEdit->clear();
  // The task last: it may run its first step at once.
  FProcMonitState = stStart;
  ProcMonitSignal->SetReady(false);
  ProcMonitTask = std::make_unique<TMxTask>("ProcMonit");
  ProcMonitTask->OnExecute = [this](TMxTask*) { ProcMonitWork(); };
  FTaskRunning = true;
  ProcMonitTask->Start();
}

// Frees the data at once but only asks the task to end: the state is set to stTerminate and the
// signal raised, and the task's next step stops it. The raised generation makes outstanding
// answers for this showing stale.
void TProcMonitForm::FormHide() {
  ++FGeneration;
  FProcMonitState = stTerminate;
  FWaitCursor.Show(false);
  FParameterClient.reset();
  FCurve.reset();
  FWindowList.reset();
  FUPIDX.reset();
  FUPIDY.reset();
  FGraphBmp = QImage();
  FOverlay = QImage();
  ProcMonitSignal->SetReady(true);  // the task ends at its next step
}

void TProcMonitForm::SetLanguageTexts() {
  setWindowTitle(Text(u"ProcMon_FormTitle"));
  ShowWinLabel->setText(Text(u"ProcMon_ShowWin"));
  ShowWNrCheckBox->setText(Text(u"ProcMon_ShowWNr"));
  FunctionLabel->setText(Text(u"ProcMon_Function"));
  NewWinRadio->setText(Text(u"ProcMon_NewWinRadio"));
  WinNrLabel->setText(Text(u"ProcMon_WinNr"));
  EntryLabel->setText(Text(u"ProcMon_Entry"));
  ExitLabel->setText(Text(u"ProcMon_Exit"));
  const char16_t* sides[] = {u"ProcMon_Left", u"ProcMon_Right", u"ProcMon_Bottom", u"ProcMon_Top"};
  for (int side = 0; side < 4; ++side) {
    EntryCheckBox[side]->setText(Text(sides[side]));
    ExitCheckBox[side]->setText(Text(sides[side]));
  }
  SetWinBtn->setText(Text(u"ProcMon_SetWin"));
  SetWinBtn->setToolTip(Text(u"ProcMon_SetWinHint"));
  XValueLabel->setText(Text(u"ProcMon_XValue"));
  YValueLabel->setText(Text(u"ProcMon_YValue"));
  AutoScaleBtn->setText(Text(u"ProcMon_AutoZoom"));
  RefreshWinBtn->setText(Text(u"ProcMon_RefreshWin"));
  RefreshWinBtn->setToolTip(Text(u"ProcMon_RefreshWinHInt"));
  CloseBtn->setText(Text(u"CloseObjectInspector"));
  for (int n = 1; n <= ProcMonWindows; ++n)
    WCheckBox[n - 1]->setText(Text(u"ProcMon_Window") + " " + QString::number(n));
}

// ---- The task ----

void TProcMonitForm::Wait(std::int64_t Timeout, bool ClearSignal) {
  if (ClearSignal) ProcMonitSignal->SetReady(false);
  ProcMonitTask->WaitFor(ProcMonitSignal.get(), Timeout);
}

void TProcMonitForm::ProcMonitWork() {
  try {
    Step();
  } catch (const std::exception& e) {
    // A step that fails leaves the window usable: the buttons come back, idle.
    LogError(std::string("TProcMonitForm.ProcMonitWork: ") + e.what());
    ShowMessage(Utf8ToWide(e.what()));
    // A hidden window keeps stTerminate; any other state here would let the task go on with data
    // that FormHide has freed.
    if (FProcMonitState != stTerminate) FProcMonitState = stEnableBtns;
  }
}

// Does one piece of the load per call and returns. The normal path is stStart, curve, variables,
// window parameters, axis data, stShowData, stEnableBtns and then stIdle; cases that return
// without a wait leave the next state to the following call.
void TProcMonitForm::Step() {
  switch (FProcMonitState) {
    case stIdle:
      // A repaint asked for during a load was only noted in RePaintFlag; it is taken up here, and
      // the raised signal makes the wait below end at once.
      if (RePaintFlag) {
        FProcMonitState = stShowData;
        ProcMonitSignal->SetReady(true);
        RePaintFlag = false;
      } else {
        ProcMonitSignal->SetReady(false);
      }
      // The box is drawn in the task's step from the last stored end point, and both flags are
      // cleared so that one request draws once.
      if (FFirstFlag && FDrawMouseBoxFlag) {
        DrawMouseBox(FEndBoxX, FEndBoxY);
        FFirstFlag = FDrawMouseBoxFlag = false;
      }
      Wait(1000, false);
      return;
    case stStart:
      SetProgress(0);
      FWaitCursor.Show(true);
      EnableButtons(false);
      FProcMonitState = stGetCurve;
      Wait(1000);
      return;
    case stGetCurve:
      // One reader serves every showing, so a transfer still running from an earlier one has to
      // finish before the next can start.
      if (BlockReader->IsBusy()) {
        Wait(100);
        return;
      }
      StartCurveRead();
      return;
    case stWaitforCurve:
      // This case does not move on by itself: ProcMonitBlkReaderResp sets the next state. The bar
      // creeps up by 1 a step and holds at 40, so a slow drive still shows progress.
      SetProgress(std::min(FProgress + 1, CurveReadProgress));
      Wait(2000);
      return;
    case stCurveResult:
      SetProgress(CurveReadProgress);
      // The axis data has to come first, because the raw bytes in DataStr are decoded by the
      // variable types it puts into FUPIDX and FUPIDY.
      GetAxisData(*FUPIDX, *FUPIDY, ParameterService(), VariableService());
      FCurve->FillCurveData(DataStr, FUPIDX->VarType, FUPIDY->VarType);
      FProcMonitState = stReadVars;
      return;
    case stReadVars: {
      FVarReadFlag = false;
      TVariableService* variables = VariableService();
      // Without a variable service the load cannot be completed, so the task ends instead of
      // asking again.
      if (!variables) {
        FProcMonitState = stTerminate;
        return;
      }
      // While another update of the variables runs, the state stays as it is and the question is
      // repeated after a second.
      if (!variables->UpdateRunning()) {
        const std::uint64_t generation = FGeneration;
        // The generation is captured by value, so that an answer arriving after the window was
        // hidden or shown again can be told apart.
        SaveAllV1().FeedbackFunction = [this, generation] { ProcMonitVarReadResp(generation); };
        SaveAllV1().FReadAllVar(Device());
        FWaitVarCounter = 0;
        FProcMonitState = stWaitforVars;
        ProcMonitSignal->SetReady(false);
      }
      Wait(1000, false);
      return;
    }
    case stWaitforVars:
      if (FVarReadFlag) {
        FVarReadFlag = false;
        FCurveLength = GetcurveLength(VariableService());
        FProcMonitState = stGetWindowData1;
      }
      // The counter is raised before the test: steps 1 to 50 keep waiting, and the 51st without an
      // answer goes back to stReadVars, which resets it to 0 when it asks again.
      if (++FWaitVarCounter > VariableWaitSteps) FProcMonitState = stReadVars;
      SetProgress(std::min(FProgress + 1, VariableReadProgress));
      Wait(2000);
      return;
    case stGetWindowData1:
      // Only starts the parameter read. ParSrvNotify raises the signal when the transaction ends,
      // so the long wait below is an upper limit rather than the usual delay.
      ReadWindowDataParFunction();
      SetProgress(60);
      FProcMonitState = stGetWindowData2;
      Wait(20000);
      return;
    case stGetWindowData2:
      GetWindowDataFunction();
      SetProgress(85);
      FProcMonitState = stGetAxisData;
      return;
    case stGetAxisData:
      // Done a second time because the variables have been read since the first call, which ran
      // before stReadVars.
      GetAxisData(*FUPIDX, *FUPIDY, ParameterService(), VariableService());
      FProcMonitState = stShowData;
      return;
    case stShowData:
      ShowData();
      SetProgress(95);
      // The buttons come back through stEnableBtns after each drawing, which also undoes the
      // disabling done by RePaintFunction and LoadChangedWindows.
      FProcMonitState = stEnableBtns;
      Wait(1000);
      return;
    case stEnableBtns:
      EnableButtons(true);
      SetProgress(100);
      FWaitCursor.Show(false);
      FProcMonitState = stIdle;
      Wait(10);
      return;
    case stTerminate:
      FWaitCursor.Show(false);  // also when a drive without variables ends the task
      // Cleared before the task ends, so later resizes no longer ask for a repaint that nobody
      // would do.
      FTaskRunning = false;
      ProcMonitTask->Terminate();
      return;
  }
}

void TProcMonitForm::SetProgress(int Value) {
  FProgress = Value;
  LoadDataProgBar->setValue(Value);
}

void TProcMonitForm::EnableButtons(bool Enable) {
  AutoScaleBtn->setEnabled(Enable);
  RefreshWinBtn->setEnabled(Enable);
}

// Picks the curve's block by the drive's protocol version and starts its transfer. A missing talk
// service or a refused read ends in CurveReadFailed; otherwise the answer comes through
// ProcMonitBlkReaderResp.
void TProcMonitForm::StartCurveRead() {
  TDevice* device = Device();
  auto* talk = device ? device->Sibling<TBasicTalkService>("TalkService") : nullptr;
  if (!talk) {
    CurveReadFailed();
    return;
  }
  const TProcMonBlock block = CurveBlockOf(talk->ProtocolVersion());
  const std::uint64_t generation = FGeneration;
  BlockReader->OnResponse = [this, generation](TBlockTransfer*) { ProcMonitBlkReaderResp(generation); };
  try {
    BlockReader->Clear();
    BlockReader->Put(talk, block.Address, block.Size);
    BlockReader->Execute();
  } catch (const std::exception& e) {
    // A drive gone offline refuses the read: said once, then the window waits idle.
    LogError(std::string("TProcMonitForm.stGetCurve: ") + e.what());
    CurveReadFailed();
    return;
  }
  FProcMonitState = stWaitforCurve;
}

// The common end of a failed curve read. The state, buttons and cursor are put right before the
// message, so the window is already usable while the message is shown.
void TProcMonitForm::CurveReadFailed() {
  // Idle with the buttons and the cursor back, so that the window can be used and closed.
  FProcMonitState = stIdle;
  EnableButtons(true);
  FWaitCursor.Show(false);
  MessageDlg(u"Error by reading Curvedata", mtError, MsgDlgButton(mbOK));
}

// Takes the finished transfer's bytes into DataStr and moves the task on to stCurveResult. The
// bytes are not decoded here, since their types are known only after that state has fetched the
// axis data.
void TProcMonitForm::ProcMonitBlkReaderResp(std::uint64_t Generation) {
  if (Generation != FGeneration || FProcMonitState != stWaitforCurve) return;  // a hidden window's read
  try {
    if (BlockReader->GetResult() != 0) {
      CurveReadFailed();
      return;
    }
    BlockReader->Reset();
    DataStr = BlockReader->GetData(BlockReader->GetSize());
  } catch (const std::exception& e) {
    LogError(std::string("TProcMonitForm.ProcMonitBlkReaderResp: ") + e.what());
    CurveReadFailed();
    return;
  }
  FProcMonitState = stCurveResult;
  ProcMonitSignal->SetReady(true);
}

// Only sets a flag and wakes the task; the change of state is left to stWaitforVars.
void TProcMonitForm::ProcMonitVarReadResp(std::uint64_t Generation) {
  if (Generation != FGeneration) return;
  FVarReadFlag = true;
  SetProgress(VariableReadProgress);
  ProcMonitSignal->SetReady(true);
}

// ---- The parameter client ----

void TProcMonitForm::RequestParameterClient() {
  TParameterService* parameters = ParameterService();
  if (!parameters || !FParameterClient) return;
  FTransactionOpen = false;
  FParameterClient->Connect(&parameters->Provider());
  FParameterClient->Request();
  // A click while the window's parameters are read or written would be lost: the button
  // waits for the transaction's end.
  SetWinBtn->setEnabled(false);
}

void TProcMonitForm::ReadWindowDataParFunction() {
  if (!ParameterService()) return;
  // Also tells ParSrvNotify that the task is waiting for this transaction and has to be woken.
  FReadParFlag = true;
  RequestParameterClient();
}

void TProcMonitForm::ParSrvExecute() {
  TParameterService* parameters = ParameterService();
  // The provider may run the client again while its transaction is out: one is enough.
  if (!parameters || FTransactionOpen) return;
  FTransactionOpen = true;
  try {
    FReadParFlag ? ReadWindowParameters(*parameters) : WriteWindowParameters(*parameters);
  } catch (const std::exception& e) {
    LogError(std::string("TProcMonitForm.ParSrvExecute: ") + e.what());
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TProcMonitForm::ReadWindowParameters(TParameterService& Parameters) {
  // Each parameter is queued between the prepare and execute calls, so all windows are read in one
  // transaction. A parameter that the drive's list does not contain is skipped.
  Parameters.PrepareUpdate(FParameterClient.get());
  for (int n = 1; n <= ProcMonWindows; ++n)
    for (int k = 0; k < ProcMonWindowParameters; ++k)
      if (TParameter* p = Parameters.FindParameterWithDeviceUPID(WindowParameterUPID(n, k))) {
        p->Invalidate(FParameterClient.get());
        p->Update(FParameterClient.get());
      }
  FParameterClient->Wait(WaitLongest);
  Parameters.ExecuteUpdate(FParameterClient.get());
}

void TProcMonitForm::WriteWindowParameters(TParameterService& Parameters) {
  Parameters.PrepareModify(FParameterClient.get());
  // The combo box counts from 0, the drive's windows from 1: the first entry gives window 1.
  const int n = FWriteIndex + 1;
  const auto write = [&](int K, const AnsiString& Value) {
    TParameter* p = Parameters.FindParameterWithDeviceUPID(WindowParameterUPID(n, K));
    if (!p) return;
    // The same "1" or "0" has to reach the parameter in the form its type takes: as a truth value
    // for a boolean one, as a decimal number otherwise.
    if (p->IsBoolean())
      p->SetBoolValue(Value == "1");
    else
      p->SetScaledValue(Value, usSI, "DEC");
    p->Modify(FParameterClient.get());
  };
  // The index K is 0 for the active mark, 2 to 5 for the entry sides, 6 to 9 for the exit sides
  // and 10 to 13 for the limits. Sides count left, right, bottom, top, so the bottom side is
  // written at 4 for entry and 8 for exit. WindowSelected reads with the same numbers.
  write(0, ActiveCheckBox->isChecked() ? "1" : "0");
  for (int side = 0; side < 4; ++side) {
    write(2 + side, EntryCheckBox[side]->isChecked() ? "1" : "0");
    write(6 + side, ExitCheckBox[side]->isChecked() ? "1" : "0");
  }
  const QLineEdit* limits[] = {MinXEdit, MaxXEdit, MinYEdit, MaxYEdit};
  for (int k = 0; k < 4; ++k) write(10 + k, limits[k]->text().trimmed().toStdString());
  FParameterClient->Wait(WaitLongest);
  Parameters.ExecuteModify(FParameterClient.get());
}

// Ends a transaction of either kind. Disconnecting matters beyond tidiness: SetToWin refuses to
// write while the client is still connected. Only a read wakes the task, since no step waits for a
// write.
void TProcMonitForm::ParSrvNotify() {
  FTransactionOpen = false;
  // FormHide may have freed the client already; there is nothing left to release then.
  if (!FParameterClient) return;
  FParameterClient->Release();
  FParameterClient->Disconnect();
  SetWinBtn->setEnabled(true);
  if (FReadParFlag) {
    FReadParFlag = false;
    ProcMonitSignal->SetReady(true);
  }
}

void TProcMonitForm::GetWindowDataFunction() {
  const TParameterService* parameters = ParameterService();
  const TVariableService* variables = VariableService();
  for (int n = 1; n <= ProcMonWindows; ++n) GetWindowXData(*FWindowList, n, parameters, variables);
}

// ---- Buttons ----

void TProcMonitForm::RePaintFunction() {
  if (FProcMonitState != stIdle)
    RePaintFlag = true;
  else
    FProcMonitState = stShowData;
  EnableButtons(false);
}

void TProcMonitForm::LoadChangedWindows() {
  // Enters the sequence at the window parameters, so the curve and the variables are not read
  // again. A request during a running load is not queued.
  if (FProcMonitState == stIdle) {
    FProcMonitState = stGetWindowData1;
    ProcMonitSignal->SetReady(true);
  }
  EnableButtons(false);
}

void TProcMonitForm::AutoScale() {
  FAutoScaleFlag = true;
  RePaintFunction();
}

// ---- The window editor ----

void TProcMonitForm::FunctionChanged() {
  UpdateEditorVisibility();
  // Choosing the editor fills it at once with the selected window's values from the drive.
  if (NewWinRadio->isChecked()) WindowSelected(WinNrComboBox->currentIndex());
}

// Shows the editor's controls only for the new window function, and the scaled edits, equal signs
// and units only when scaled values are asked for as well. The panel is fitted last, when the
// visible controls are settled.
void TProcMonitForm::UpdateEditorVisibility() {
  const bool editor = NewWinRadio->isChecked();
  const bool scaled = editor && ShowScaledCheckBox->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{WinNrLabel, WinNrComboBox, SetWinBtn, MinXEdit, MaxXEdit, MinYEdit,
                                                    MaxYEdit, MinXLabel, MaxXLabel, MinYLabel, MaxYLabel,
                                                    WindowActivLabel, ActiveCheckBox, EntryLabel, ExitLabel,
                                                    ShowScaledLabel, ShowScaledCheckBox})
    w->setVisible(editor);
  for (int side = 0; side < 4; ++side) {
    EntryCheckBox[side]->setVisible(editor);
    ExitCheckBox[side]->setVisible(editor);
  }
  for (QWidget* w : {MinXScaledEdit, MaxXScaledEdit, MinYScaledEdit, MaxYScaledEdit}) w->setVisible(scaled);
  for (int i = 0; i < 4; ++i) {
    EqualLabel[i]->setVisible(scaled);
    UnitLabel[i]->setVisible(scaled);
  }
  FitRightPanel();
}

void TProcMonitForm::ShowScaledChanged() { UpdateEditorVisibility(); }

// The panel keeps its design width, wider where its captions need more.
void TProcMonitForm::FitRightPanel() {
  // With scaled values off and captions that need 170 pixels, the panel is 170 wide instead of
  // 150; with 120 needed it stays at 150.
  const int design = ShowScaledCheckBox->isChecked() ? WideRightPanelWidth : RightPanelWidth;
  RightPanel->setFixedWidth(std::max(design, RightPanel->layout()->minimumSize().width()));
}

// Fills the editor from the parameters' values as last read, without asking the drive. It does
// nothing without a parameter service, a selection or the axis data, which exists only while the
// window is open.
void TProcMonitForm::WindowSelected(int Index) {
  TParameterService* parameters = ParameterService();
  if (!parameters || Index < 0 || !FUPIDX) return;
  const int n = Index + 1;
  // A parameter that is missing or not read gives the defaults of the window's table.
  const auto integer = [&](int K, std::int64_t Missing) -> std::int64_t {
    TParameter* p = parameters->FindParameterWithDeviceUPID(WindowParameterUPID(n, K));
    try {
      return p ? p->GetRAMIntValue() : Missing;
    } catch (const std::exception&) {
      return Missing;
    }
  };
  const auto boolean = [&](int K) {
    TParameter* p = parameters->FindParameterWithDeviceUPID(WindowParameterUPID(n, K));
    try {
      return p && p->GetRAMBoolValue();
    } catch (const std::exception&) {
      return false;
    }
  };
  ActiveCheckBox->setChecked(integer(0, 0) != 0);
  for (int side = 0; side < 4; ++side) {
    EntryCheckBox[side]->setChecked(boolean(2 + side));
    ExitCheckBox[side]->setChecked(boolean(6 + side));
  }
  // For unread limits the minimum is 2147483647 and the maximum -1. Such a pair is the wrong way
  // round on purpose of the check in SetToWin, which refuses it until real limits are entered.
  FillEdits(static_cast<std::int32_t>(integer(10, std::numeric_limits<std::int32_t>::max())),
            static_cast<std::int32_t>(integer(11, -1)),
            static_cast<std::int32_t>(integer(12, std::numeric_limits<std::int32_t>::max())),
            static_cast<std::int32_t>(integer(13, -1)));
  ClearOverlay();
}

QLineEdit* TProcMonitForm::RawEdit(TEdit Edit) const {
  QLineEdit* const edits[] = {MinXEdit, MaxXEdit, MinYEdit, MaxYEdit};
  return edits[Edit];
}

QLineEdit* TProcMonitForm::ScaledEdit(TEdit Edit) const {
  QLineEdit* const edits[] = {MinXScaledEdit, MaxXScaledEdit, MinYScaledEdit, MaxYScaledEdit};
  return edits[Edit];
}

// Needs the window open, as the axis data is freed on hiding; the edit handlers test FUPIDX before
// they come here.
const TUPIDInfo& TProcMonitForm::AxisOf(TEdit Edit) const {
  return Edit == edMinX || Edit == edMaxX ? *FUPIDX : *FUPIDY;
}

// Shows each limit raw and in user units, which are raw times the axis scale: 1000 with a scale of
// 0.5 shows 500. Setting the text also clears an edit's modified mark, so TakeTypedLimits does not
// take these values for typed ones.
void TProcMonitForm::FillEdits(std::int32_t MinX, std::int32_t MaxX, std::int32_t MinY, std::int32_t MaxY) {
  const std::int32_t values[] = {MinX, MaxX, MinY, MaxY};
  for (int i = 0; i < 4; ++i) {
    const auto edit = static_cast<TEdit>(i);
    RawEdit(edit)->setText(QString::number(values[i]));
    ScaledEdit(edit)->setText(QString::fromStdString(FloatToStr(values[i] * AxisOf(edit).Scale)));
    UnitLabel[i]->setText(QString::fromStdString(AxisOf(edit).UnitStr));
  }
}

bool TProcMonitForm::RawEditDone(TEdit Edit) {
  if (!FUPIDX) return true;
  std::int32_t raw = 0;
  const std::string text = RawEdit(Edit)->text().trimmed().toStdString();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), raw);
  // The whole text has to be one 32-bit integer: "12a" and "1.5" leave characters unread, and
  // "3000000000" is out of range, so all three are refused.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    ShowMessage(Utf8ToWide(std::string("The value in ") + EditNames[Edit] +
                           " is not allowed, it should be an integer number."));
    RawEdit(Edit)->setText("0");
    if (Edit != edMaxY) ScaledEdit(Edit)->setText("0");
    return false;
  }
  ScaledEdit(Edit)->setText(QString::fromStdString(FloatToStr(raw * AxisOf(Edit).Scale)));
  // Keeps the box in the graph in step with the typed limit.
  MoveBoxCorner(Edit, raw);
  return true;
}

// Turns a limit in user units into a raw one and rewrites both edits. The drive holds whole raw
// values, so the entry snaps to the nearest: 10.3 with a scale of 0.5 is 20.6 raw, becomes 21 and
// is shown as 10.5.
bool TProcMonitForm::ScaledEditDone(TEdit Edit) {
  if (!FUPIDX) return true;
  double number = 0;
  const std::string text = ScaledEdit(Edit)->text().trimmed().toStdString();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  const double scale = AxisOf(Edit).Scale;
  // A scale of 0 cannot be divided by; the NaN fails the finite test below and is refused like any
  // other bad entry.
  const double raw = scale != 0 ? number / scale : std::nan("");
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(raw) ||
      std::fabs(raw) > std::numeric_limits<std::int32_t>::max()) {
    ShowMessage(Utf8ToWide(std::string("The value in ") + EditNames[Edit] +
                           " Scaled is not allowed, it should be a number."));
    RawEdit(Edit)->setText("0");
    ScaledEdit(Edit)->setText("0");
    return false;
  }
  const auto value = static_cast<std::int32_t>(RoundToInteger(raw));
  ScaledEdit(Edit)->setText(QString::fromStdString(FloatToStr(value * scale)));
  RawEdit(Edit)->setText(QString::number(value));
  MoveBoxCorner(Edit, value);
  return true;
}

// A limit typed but not yet left (a click that takes no focus, a shortcut) is written as
// entered: one in user units goes through the scaled edit's conversion to raw first, as
// leaving the edit would; a conversion's rewrite of the edits clears their modified marks.
bool TProcMonitForm::TakeTypedLimits() {
  // The conversion stands before the && in each case, so every typed limit is checked and
  // corrected even after an earlier one was refused.
  bool accepted = true;
  for (const TEdit edit : {edMinX, edMaxX, edMinY, edMaxY}) {
    if (ScaledEdit(edit)->isModified())
      accepted = ScaledEditDone(edit) && accepted;
    else if (RawEdit(edit)->isModified())
      accepted = RawEditDone(edit) && accepted;
  }
  return accepted;
}

// Writes the edited window to the drive after checking the limits. Both axes are checked before
// giving up, so the user hears of X and Y in one go. Nothing is sent while an earlier transaction
// still holds the client.
void TProcMonitForm::SetToWin() {
  if (!TakeTypedLimits()) return;
  const auto value = [](const QLineEdit* Edit) { return Edit->text().trimmed().toLongLong(); };
  // Each refusal is said while the drive is there: it may go while one is shown.
  const TLookAgain drive(Device());
  bool refused = false;
  for (const auto& [min, max, text] : {std::tuple{MinXEdit, MaxXEdit, u"Min X >= Max X this setup is not possible."},
                                       std::tuple{MinYEdit, MaxYEdit, u"Min Y >= Max Y this setup is not possible."}}) {
    // Equal limits are refused too: 100 and 100 fail this test, 100 and 101 pass.
    if (value(min) < value(max)) continue;
    if (!drive.Run([Text = text] { return MessageDlg(Text, mtError, MsgDlgButton(mbOK)); })) return;
    refused = true;
  }
  if (refused || !ParameterService() || !FParameterClient || FParameterClient->GetConnected()) return;
  FReadParFlag = false;
  // The choice is fixed now, because the write runs later in ParSrvExecute and the combo box may
  // have changed by then.
  FWriteIndex = WinNrComboBox->currentIndex();
  RequestParameterClient();
}

// ---- Controls ----

void TProcMonitForm::BuildControls() {
  resize(1000, 635);
  auto* header = new QWidget(this);
  auto* headerLayout = new QGridLayout(header);
  ShowWinLabel = new QLabel("Show Window:", header);
  ShowWinLabel->setObjectName("ShowWinLabel");
  headerLayout->addWidget(ShowWinLabel, 0, 0);
  // Window 5 lands in row 1, column 2; column 0 is left to the caption.
  for (int n = 1; n <= ProcMonWindows; ++n) {
    QCheckBox* box = new QCheckBox(QString("Window %1").arg(n), header);
    box->setObjectName(QString("W%1CheckBox").arg(n));
    WCheckBox[n - 1] = box;
    // In columns of three.
    headerLayout->addWidget(box, (n - 1) % 3, 1 + (n - 1) / 3);
    // The clicked signal comes only from the user, so FormShow can reset the boxes without asking
    // for repaints.
    connect(box, &QCheckBox::clicked, this, [this] { RePaintFunction(); });
  }
  ShowWNrCheckBox = new QCheckBox("Show Window Nr.", header);
  ShowWNrCheckBox->setObjectName("ShowWNrCheckBox");
  headerLayout->addWidget(ShowWNrCheckBox, 0, 8);
  connect(ShowWNrCheckBox, &QCheckBox::toggled, this, [this] {
    if (FTaskRunning) RePaintFunction();
  });

  GraphPaintBox = new TProcMonGraphBox(this);
  GraphPaintBox->setObjectName("GraphPaintBox");

  RightPanel = new QWidget(this);
  RightPanel->setObjectName("RightPanel");
  RightPanel->setFixedWidth(RightPanelWidth);
  auto* right = new QGridLayout(RightPanel);
  right->setContentsMargins(4, 4, 4, 4);
  const auto label = [&](const char* Name, const char* Caption) {
    auto* l = new QLabel(Caption, RightPanel);
    l->setObjectName(Name);
    return l;
  };
  const auto check = [&](const QString& Name, const char* Caption) {
    auto* c = new QCheckBox(Caption, RightPanel);
    c->setObjectName(Name);
    return c;
  };
  const auto edit = [&](const char* Name) {
    auto* e = new QLineEdit(RightPanel);
    e->setObjectName(Name);
    return e;
  };
  FunctionLabel = label("FunctionLabel", "Function:");
  CursorRadio = new QRadioButton("Cursor", RightPanel);
  CursorRadio->setObjectName("CursorRadio");
  ZoomBoxRadio = new QRadioButton("Zoom Box", RightPanel);
  ZoomBoxRadio->setObjectName("ZoomBoxRadio");
  NewWinRadio = new QRadioButton("Draw new Window", RightPanel);
  NewWinRadio->setObjectName("NewWinRadio");
  for (QRadioButton* radio : {CursorRadio, ZoomBoxRadio, NewWinRadio})
    connect(radio, &QRadioButton::toggled, this, [this](bool On) {
      if (On) FunctionChanged();
    });
  WinNrLabel = label("WinNrLabel", "Window Nr:");
  WinNrComboBox = new QComboBox(RightPanel);
  WinNrComboBox->setObjectName("WinNrComboBox");
  for (int n = 1; n <= ProcMonWindows; ++n) WinNrComboBox->addItem(QString::number(n));
  // The activated signal is sent for a user's choice only, even when the same entry is chosen
  // again, which reloads its values.
  connect(WinNrComboBox, &QComboBox::activated, this, [this](int Index) { WindowSelected(Index); });
  WindowActivLabel = label("WindowActivLabel", "Window activ:");
  ActiveCheckBox = check("ActiveCheckBox", "active");
  ShowScaledLabel = label("ShowScaledLabel", "Show Scaled values:");
  ShowScaledCheckBox = check("ShowScaledCheckBox", "");
  connect(ShowScaledCheckBox, &QCheckBox::toggled, this, [this] { ShowScaledChanged(); });
  // These arrays are indexed by TEdit like EditNames, so all of them must keep the order Min X,
  // Max X, Min Y, Max Y whatever the layout order below.
  const char* rawNames[] = {"MinXEdit", "MaxXEdit", "MinYEdit", "MaxYEdit"};
  const char* scaledNames[] = {"MinXScaledEdit", "MaxXScaledEdit", "MinYScaledEdit", "MaxYScaledEdit"};
  const char* labelNames[] = {"MinXLabel", "MaxXLabel", "MinYLabel", "MaxYLabel"};
  QLabel** labels[] = {&MinXLabel, &MaxXLabel, &MinYLabel, &MaxYLabel};
  QLineEdit** raws[] = {&MinXEdit, &MaxXEdit, &MinYEdit, &MaxYEdit};
  QLineEdit** scaleds[] = {&MinXScaledEdit, &MaxXScaledEdit, &MinYScaledEdit, &MaxYScaledEdit};
  int row = 0;
  right->addWidget(FunctionLabel, row++, 0, 1, 4);
  right->addWidget(CursorRadio, row++, 0, 1, 4);
  right->addWidget(ZoomBoxRadio, row++, 0, 1, 4);
  right->addWidget(NewWinRadio, row++, 0, 1, 4);
  // Each caption above its control: the narrow panel has no room beside them.
  for (auto [caption, control] : {std::pair<QWidget*, QWidget*>{WinNrLabel, WinNrComboBox},
                                  {WindowActivLabel, ActiveCheckBox}, {ShowScaledLabel, ShowScaledCheckBox}}) {
    right->addWidget(caption, row++, 0, 1, 4);
    right->addWidget(control, row++, 0, 1, 2);
  }
  // Max Y first: the limits are laid out as the window's corners read, top to bottom.
  const TEdit order[] = {edMaxY, edMinX, edMaxX, edMinY};
  for (const TEdit e : order) {
    *labels[e] = label(labelNames[e], EditNames[e]);
    *raws[e] = edit(rawNames[e]);
    *scaleds[e] = edit(scaledNames[e]);
    EqualLabel[e] = label((std::string(labelNames[e]) + "Equal").c_str(), "=");
    UnitLabel[e] = label((std::string(labelNames[e]) + "Unit").c_str(), "");
    right->addWidget(*labels[e], row, 0);
    right->addWidget(*raws[e], row, 1);
    right->addWidget(EqualLabel[e], row, 2);
    right->addWidget(*scaleds[e], row, 3);
    // The row advances here, after the last of its five cells.
    right->addWidget(UnitLabel[e], row++, 4);
    connect(*raws[e], &QLineEdit::editingFinished, this, [this, e] { RawEditDone(e); });
    connect(*scaleds[e], &QLineEdit::editingFinished, this, [this, e] { ScaledEditDone(e); });
  }
  EntryLabel = label("EntryLabel", "Entry:");
  ExitLabel = label("ExitLabel", "Exit:");
  right->addWidget(EntryLabel, row, 0);
  right->addWidget(ExitLabel, row++, 1);
  const char* sides[] = {"Left", "Right", "Bottom", "Top"};
  for (int side = 0; side < 4; ++side) {
    EntryCheckBox[side] = check(QString("Entry%1CheckBox").arg(sides[side]), sides[side]);
    ExitCheckBox[side] = check(QString("Exit%1CheckBox").arg(sides[side]), sides[side]);
    right->addWidget(EntryCheckBox[side], row, 0);
    right->addWidget(ExitCheckBox[side], row++, 1);
  }
  SetWinBtn = new QPushButton("Set to Win", RightPanel);
  SetWinBtn->setObjectName("SetWinBtn");
  connect(SetWinBtn, &QPushButton::clicked, this, [this] { SetToWin(); });
  right->addWidget(SetWinBtn, row++, 0, 1, 2);
  // The empty row after the last control takes the spare height, which keeps the controls together
  // at the top.
  right->setRowStretch(row, 1);

  auto* footer = new QWidget(this);
  auto* footerLayout = new QHBoxLayout(footer);
  LoadDataProgBar = new QProgressBar(footer);
  LoadDataProgBar->setObjectName("LoadDataProgBar");
  LoadDataProgBar->setRange(0, 100);
  XValueLabel = new QLabel("X Value:", footer);
  XValueLabel->setObjectName("XValueLabel");
  XValueEdit = new QLineEdit(footer);
  XValueEdit->setObjectName("XValueEdit");
  XValueEdit->setReadOnly(true);
  YValueLabel = new QLabel("Y Value:", footer);
  YValueLabel->setObjectName("YValueLabel");
  YValueEdit = new QLineEdit(footer);
  YValueEdit->setObjectName("YValueEdit");
  YValueEdit->setReadOnly(true);
  AutoScaleBtn = new QPushButton("Auto Scale", footer);
  AutoScaleBtn->setObjectName("AutoScaleBtn");
  RefreshWinBtn = new QPushButton("Load changed Windows", footer);
  RefreshWinBtn->setObjectName("RefreshWinBtn");
  CloseBtn = new QPushButton("Close", footer);
  CloseBtn->setObjectName("CloseBtn");
  connect(AutoScaleBtn, &QPushButton::clicked, this, [this] { AutoScale(); });
  connect(RefreshWinBtn, &QPushButton::clicked, this, [this] { LoadChangedWindows(); });
  // Closing only hides the window; hideEvent then ends the load, and the window object stays for
  // the next showing.
  connect(CloseBtn, &QPushButton::clicked, this, [this] { hide(); });
  footerLayout->addWidget(LoadDataProgBar, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{XValueLabel, XValueEdit, YValueLabel, YValueEdit, AutoScaleBtn,
                                                    RefreshWinBtn, CloseBtn})
    footerLayout->addWidget(w);

  auto* middle = new QHBoxLayout;
  middle->addWidget(GraphPaintBox, 1);
  middle->addWidget(RightPanel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addLayout(middle, 1);
  layout->addWidget(footer);
  // This sends the toggled signal and so runs FunctionChanged, which touches the editor's controls
  // and the panel's layout. It has to stay after they are all built.
  CursorRadio->setChecked(true);
  UpdateEditorVisibility();
}

// ---- The one window ----

TProcMonitForm& ProcMonitForm() {
  return MadeSoleInstance<TProcMonitForm>();
}

// Destroys the window, whose destructor ends the task before freeing the signal.
void FreeProcMonitForm() { SoleInstance<TProcMonitForm>().reset(); }

}  // namespace vt
