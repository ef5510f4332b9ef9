// The main state machine of the hidden main form, the task "MainTask": it opens every
// device (through the login dialog online or offline, the automatic login, a script's
// profile and port, a project's data dictionary, the create-offline procedures), waits
// for its start-up, files it into the project tree and reports the outcome in the login
// information window; and the requests that set its state. GUI thread only.
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>

#include "comm/SharedLinkState.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "comm/ports/SerialPortList.h"
#include "comm/server/TalkServer.h"
#include "config/forms/ConfWizard.h"
#include "devices/DeviceManager.h"
#include "devices/LoginWindows.h"
#include "devices/forms/LoginInfoForm.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/services/ModuleService.h"
#include "parameters/service/MissingUPIDPrompt.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/objects/ProcessGlobal.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "scripting/ScriptTaskManager.h"
#include "shell/ShellLimits.h"
#include "shell/commander/ModuleGroups.h"
#include "shell/devices/DeviceOpening.h"
#include "shell/devices/OfflineCreation.h"
#include "shell/forms/commander/WindowRegistry.h"
#include "shell/forms/projects/OpenProjectDialog.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/projects/ProjectFiles.h"
#include "shell/startup/CommunicationSetup.h"
#include "shell/startup/DataFolderChecks.h"
#include "shell/startup/StartOptions.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// OpenDeviceStep and its helpers, NewOfflineDevice and CreateDeviceOfflineStep pass these names to
// the device manager as they are spelled here; CreateDevice compares them without regard to case.
const char* const OnlineProfile = "VorlixOnline";
const char* const OfflineProfile = "VorlixOffline";
const char* const AutoLoginDevice = "Box1";

// The states the requests of CreateDevice set, by upper-cased profile name.
const struct {
  // Must be in upper case: CreateDevice upper-cases the requested name and compares the whole
  // string. A name that matches no row leaves the machine ready.
  const char* Profile;
  TMainState State;
} OfflineRequests[] = {{"VORLIXOFFLINE", TMainState::stOpenDeviceOffline},
                       {"RODUZAVOVIZADAROV", TMainState::stOpenDeviceOfflineDict},
                       {"VORLIXCREATEOFFLINEOLDREL", TMainState::stCreateDeviceOfflineOldRel},
                       {"VORLIXCREATEOFFLINE", TMainState::stCreateDeviceOffline}};

// The error_code overload keeps a failed query from throwing: a missing file, an unreadable path
// and a directory all give false.
bool FileExists(const AnsiString& Name) {
  std::error_code ec;
  return fs::is_regular_file(ResolvePath(AnsiToWide(Name)), ec);
}

// A missing entry and an entry of another type both give an empty string, because dynamic_cast
// turns either into null. A caller that must tell them apart has to look the entry up itself, as
// AutoOpenDeviceStep does for ComPort.
AnsiString TextEntry(const TSLDictionary& Dict, const char* Name) {
  const auto* text = dynamic_cast<const TSLString*>(Dict.FindObjectAnsi(Name));
  return text ? WideToAnsi(text->StringValue()) : AnsiString();
}

}  // namespace

// ---- Windows ----

void TMainForm::CreateLoginWindows() {
  FDialogsAllowed = true;
  // The callback asks LoginInfo() each time, so the window is made when it is first needed and not
  // here.
  vt::InstallLoginWindows([this] { return LoginInfo(); });
  // Until this is set, OpenProjectOffline logs a warning and opens nothing.
  OpenOffline = [this](TSLDictionary& Container) {
    TOpenprojectconfig* dialog = OpenProjectDialog();
    dialog->SetProject(Container);
    dialog->openoffline();
  };
  InstallWorkspaceLoginPrompt();
}

// Runs a modal dialog for one existing file. An empty result means cancelled, and the steps that
// call it then go back to stReady.
WideString TMainForm::ExecuteOpenDialog(const WideString& InitialDir, const WideString& Filter,
                                        const WideString& DefaultExt) {
  // "Caption|mask|Caption|mask" becomes Qt's "Caption (mask);;Caption (mask)"; the
  // captions hold their masks already.
  QStringList parts = ToQString(Filter).split('|');
  QStringList filters;
  // Steps by two to keep the captions and skip the masks: "Storage object (*.stx)|*.stx" splits
  // into two parts, and part 0 alone becomes the filter.
  for (int i = 0; i < parts.size(); i += 2) filters << parts[i];
  QFileDialog dialog(nullptr, QString(), ToQString(InitialDir), filters.join(";;"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(ToQString(DefaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return FromQString(dialog.selectedFiles().front());
}

// Queued because exec() blocks until the window closes: the calling step returns first, and the
// machine's later turns can then report into the open window. The window is also the call's
// context object, so Qt drops the call if the window is destroyed before it runs.
void TMainForm::PostInfoMessage() {
  if (TLoginInfoForm* info = LoginInfo())
    QMetaObject::invokeMethod(info, [this] { WM_ShowInfoForm(); }, Qt::QueuedConnection);
}

void TMainForm::WM_ShowInfoForm() {
  // A login that ended before this queued call came has shown its outcome already (the
  // lines show the window); a window opened now would wait for nothing.
  TLoginInfoForm* info = LoginInfo();
  // The visible flag keeps a second queued call from nesting another exec() on the same window.
  if (!info || LoginInfoFormVisible || !CurrentDevice) return;
  LoginInfoFormVisible = true;
  info->Clear();
  // Stays disabled until ReportSuccess or ReportFailure enables it, so the button cannot close the
  // window while the login is still running.
  info->CloseBtn->setEnabled(false);
  info->AddString(GetInfoSysText(u"WaitLogin"));
  info->AddString(u" ");
  // Blocks in a nested event loop until the window closes. ReportSuccess closes it itself; after a
  // failure it stays open for the user.
  info->exec();
  LoginInfoFormVisible = false;
}

void TMainForm::AddInfoLine(const AnsiString& Line) { AddLoginInfoLine(AnsiToWide(Line)); }

// ---- The login and open-project dialogs ----

// Set up only when it is made: a dialog that failed to read the choices is not kept.
TDeviceLoginDialog* TMainForm::LoginDialog() {
  return MadeOnFirstUse(FDeviceLoginDialog, [this] {
    auto dialog = std::make_unique<TDeviceLoginDialog>(*TalkServer(), *this);
    auto* login = dynamic_cast<TSLNamedCollection*>(ProgramRegistry->RegData()->FindObjectAnsi("Login"));
    auto* config = dynamic_cast<TSLNamedCollection*>(ViewConfigRegistry->RegData()->FindObjectAnsi("LoginConfig"));
    // The "Login" collection is required, while config may be null and is passed on as such.
    if (!login) throw Exception("Invalid class typecast");
    dialog->Initialize(*login, config);
    // ChooseDeviceName updates the caption of an existing dialog only, so a dialog made later has
    // to fetch the chosen name here.
    dialog->FDeviceCaption = AnsiToWide(FDeviceName);
    return dialog;
  });
}

TOpenprojectconfig* TMainForm::OpenProjectDialog() {
  return MadeOnFirstUse(FOpenprojectconfig, [this] { return std::make_unique<TOpenprojectconfig>(this); });
}

TLoginInfoForm* TMainForm::LoginInfo() {
  return MadeOnFirstUse(LoginInfoForm, [this] {
    auto window = std::make_unique<TLoginInfoForm>();
    // The drive's services look at the application's request between two reads of a login.
    window->OnAbort = [this] { FLoginAbortRequest = ApplicationState().LoginAbortRequest = true; };
    return window;
  });
}

// This and the next three readers supply a default when there is no dialog, so that the opening
// steps can also run without windows.
WideString TMainForm::CommanderName() {
  TDeviceLoginDialog* dialog = LoginDialog();
  return dialog ? dialog->FCommander : WideString();
}

WideString TMainForm::DialogDeviceCaption() {
  TDeviceLoginDialog* dialog = LoginDialog();
  return dialog ? dialog->FDeviceCaption : AnsiToWide(FDeviceName);
}

// The typed name is upper-cased, so "Service" is handed to the device and to the offline login
// check as "SERVICE".
AnsiString TMainForm::DialogUserName() {
  TDeviceLoginDialog* dialog = LoginDialog();
  return dialog ? UpperCaseAnsi(QStringToAnsi(dialog->UserEdt->text())) : "USER";
}

WideString TMainForm::DialogPassword() {
  TDeviceLoginDialog* dialog = LoginDialog();
  return dialog ? FromQString(dialog->PasswordEdt->text()) : WideString();
}

// Undoes PrepareLoginDialogForFile. The dialog is kept between logins, so without this a login
// after a file login would still be locked to the offline choice.
void TMainForm::FreeLoginDialogControls() {
  TDeviceLoginDialog* dialog = LoginDialog();
  if (!dialog) return;
  dialog->OfflineEdit->setReadOnly(false);
  for (QWidget* w : std::initializer_list<QWidget*>{dialog->RS232Radio, dialog->OfflineBtn, dialog->ETHRadio})
    w->setEnabled(true);
}

// Fixes the dialog to one file: offline is chosen, the other interfaces and the browse button are
// disabled, and the path can be read but not edited. User name and password stay open to input.
void TMainForm::PrepareLoginDialogForFile(const WideString& FileName) {
  TDeviceLoginDialog* dialog = LoginDialog();
  if (!dialog) return;
  TDeviceLoginDialog& d = *dialog;
  d.OfflineEdit->setReadOnly(true);
  d.OfflineRadio->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{d.RS232Radio, d.OfflineBtn, d.ETHRadio}) w->setEnabled(false);
  d.OfflineEdit->setText(ToQString(FileName));
}

// ---- Requests ----

void TMainForm::CreateDevice(QWidget* Sender, const AnsiString& ProfileName) {
  FreeLoginDialogControls();
  // A request that comes while the machine is busy is dropped, not queued.
  if (MainState != stReady) return;
  ChooseDeviceName();
  FProfileName = ProfileName;
  const AnsiString profile = UpperCaseAnsi(ProfileName);
  if (profile == UpperCaseAnsi(OnlineProfile)) {
    TDeviceLoginDialog* dialog = LoginDialog();
    // The dialog runs here, before the state changes. If it is cancelled the state stays stReady;
    // if accepted, OpenDeviceStep reads the choices from the same dialog object.
    if (dialog && dialog->exec() == QDialog::Accepted) MainState = stOpenDevice;
  } else {
    for (const auto& request : OfflineRequests)
      if (profile == request.Profile) MainState = request.State;
  }
  // Ends the wait of ReadyStep so that the new state is run at once. After a cancelled dialog this
  // costs one idle turn.
  MainSignal.SetReady(true);
}

void TMainForm::CreateDeviceDragAndDrop(const WideString& FileName) {
  FFileNameDragAndDrop = FileName;
  // Also kept for OpenDeviceOfflineDictStep, which passes it to the module service as the test
  // file name.
  FTempFileName = WideToAnsi(FileName);
  PrepareLoginDialogForFile(FileName);
  if (MainState != stReady) return;
  try {
    // A project container goes to the open-project dialog and needs no login. A plain
    // configuration falls through to the login dialog below.
    if (IsNewFile(FTempFileName)) return OpenProjectOffline();
  } catch (const std::exception& e) {
    // This runs outside the machine's step, where MainStep's handler cannot catch a read error, so
    // it is shown here.
    MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
    return;
  }
  ChooseDeviceName();
  TDeviceLoginDialog* dialog = LoginDialog();
  if (dialog && dialog->exec() == QDialog::Accepted) {
    FProfileName = "VORLIXOFFLINE";
    MainState = stOpenDeviceOfflineDragAndDrop;
    MainSignal.SetReady(true);
  } else {
    MainState = stReady;
  }
}

// Opens without a dialog: the port and the profile come from the caller, and OpenDeviceWithParStep
// makes the device on the next turn.
void TMainForm::CreateDeviceWithPar(QWidget* Sender, const AnsiString& ProfileName, const AnsiString& PortName) {
  FPortName = PortName;
  FProfileName = ProfileName;
  if (MainState != stReady) return;
  ChooseDeviceName();
  MainState = stOpenDeviceWithPar;
  MainSignal.SetReady(true);
}

// Hands the machine a device that it does not create or start itself; WaitDeviceStep then watches
// its state and files it. On false nothing was taken over, and the caller still has to deal with
// the device.
bool TMainForm::SetMainStatestWait(TDevice* Device) {
  if (MainState != stReady) return false;
  CurrentDevice = Device;
  MainState = stWaitDevice;
  MainSignal.SetReady(true);
  return true;
}

void TMainForm::StartETHScanning() {
  if (MainState == stReady) {
    MainState = stETHScanForDevices;
    MainSignal.SetReady(true);
  } else if (MainState == stGetComBaudrate) {
    // The serial driver is about to be closed in this state, so the scan is remembered; MainStep
    // starts it once that is done. In other busy states the request is dropped.
    ScanningRequest = true;
  }
}

void TMainForm::SendBaudRate() {
  // The states that follow, stSendComBaudrate and stGetComBaudrate, each last one turn, and the
  // last one closes the dialog's driver and returns to stReady.
  if (MainState == stReady) MainState = stprepSendComBaudrate;
}

void TMainForm::ResetSendBaudrate() {
  // Skips the sending state but still passes through stGetComBaudrate, so the driver is closed
  // here too.
  if (MainState == stprepSendComBaudrate) MainState = stGetComBaudrate;
}

void TMainForm::DeviceResponse(TDevice* Device) {
  // Answers from a device that the machine is not waiting for must not wake it. The signal carries
  // no result: the woken step reads the device's State() itself.
  if (Device != CurrentDevice) return;
  MainSignal.SetReady(true);
  if (Device->GetStrVar(u"UserName") == u"DEVELOPER") LogInfo("DeviceResponse");
}

// Drops every pointer this form holds to a device that is going away. If it was the awaited one,
// the wake-up lets WaitDeviceStep find null and return to stReady.
void TMainForm::DeviceFreed(const TDevice* Device) {
  if (FMadeDevice == Device) FMadeDevice = nullptr;
  if (FGeneratedDevice == Device) FGeneratedDevice = nullptr;
  if (CurrentDevice != Device) return;
  CurrentDevice = nullptr;
  MainSignal.SetReady(true);
}

void TMainForm::DeviceResponseShutDown(TDevice* Device) {
  TDeviceManager& manager = *DeviceManager();
  bool listed = false;
  // Compares addresses without touching the device, because it may already be destroyed when this
  // answer arrives. Only a device still in the manager's list is used below.
  for (int i = 0; i < manager.GetDeviceCount(); ++i) listed = listed || manager.GetDeviceAtIndex(i) == Device;
  if (!listed) return;
  if (Device->GetStrVar(u"UserName") == u"DEVELOPER") LogInfo("DeviceResponseShutDown");
  // The machine may have gone on to another device meanwhile: only a wait for this one ends.
  const bool waited = CurrentDevice == Device;
  // Cleared before the device is destroyed so that no step can reach a dead pointer; the checks
  // below use the saved answer instead.
  if (waited) CurrentDevice = nullptr;
  manager.DestroyDevice(Device);
  // Ends the updates that WaitDeviceStep began through OpenBrackets before it asked for the
  // shutdown, so the tree changes of the removal fall inside them.
  manager.ModelManager().EndOfUpdate();
  manager.DevManProvider().EndOfUpdate();
  // Reached with stWaitDevice during a relogin, where WaitDeviceStep keeps the state after a
  // failure and leaves the return to stReady to this answer.
  if (waited && MainState == stWaitDevice) MainState = stReady;
  // The workspace goes on with its next entry only now that the failed one is gone.
  if (waited && MainState == stWorkSpaceWaitDevice) MainSignal.SetReady(true);
}

// Needs FProjDataDict to be filled: callers run IsNewFile first and come here when it returns
// true.
void TMainForm::OpenProjectOffline() {
  if (OpenOffline) return OpenOffline(*FProjDataDict);
  LogWarning("MainExecute: the open-project dialog needs windows; the project is not opened");
}

bool TMainForm::IsNewFile(const AnsiString& FileName) {
  // Replaces the dictionary even when the answer is false. OpenOfflineFromDialog relies on this
  // and reads "Info" from it for a plain configuration. Read errors pass to the caller.
  FProjDataDict = ReadProjectFile(FileName);
  if (!IsProjectContainer(*FProjDataDict)) return false;
  ApplicationState().ProjectFileName = FileName;
  return true;
}

bool TMainForm::OpenDeviceOffline(TSLDictionary* AConfig) {
  if (MainState != stReady) return false;
  // Stored before the request, because OpenDeviceOfflineDictStep hands MainDataDict to the module
  // service on a later turn.
  MainDataDict.Assign(AConfig);
  CreateDevice(nullptr, "RODUZAVOVIZADAROV");
  // True means the request was accepted, not that the device is open; that is known only after
  // WaitDeviceStep.
  return MainState == stOpenDeviceOfflineDict;
}

void TMainForm::ModulCheck(TDevice* Device) {
  vt::ModulCheck(*Device, DeviceManager()->ModelManager(), Settings.ModulFunctionFlag == 1);
}

// ---- The machine ----

void TMainForm::MainExecute(TMxTask* Task) {
  // Each call runs one step for the current state, and the steps move on by setting MainState.
  // While a window asked for by AskFromEventLoop is open, no step may run; the end of that call
  // sets the signal again.
  if (FWindowOpen) return WaitForSignal(Task, MxLongestWait);
  MainStep(Task);
  // The callback is taken out before it is called, so it runs once and may itself store a new one.
  if (MainState == stReady && FScriptDeviceFiled) std::exchange(FScriptDeviceFiled, nullptr)();
}

void TMainForm::MainStep(TMxTask* Task) {
  // Steps change MainState as they go, but the failure handling must know in which state the step
  // began.
  const TMainState state = MainState;
  try {
    switch (state) {
      case stStartup: return StartupStep();
      case stReady: return ReadyStep(Task);
      // The configuration named at start asks the login dialog first.
      case stOpenDevice: return VXC_Name.empty() ? OpenDeviceStep() : AskFromEventLoop([this] { OpenDeviceStep(); });
      // States that open a modal window go through AskFromEventLoop, so the window's event loop
      // does not run inside the machine's step.
      case stOpenDeviceOffline: return AskFromEventLoop([this] { OpenDeviceOfflineStep(); });
      case stOpenDeviceOfflineDragAndDrop: return OpenDroppedFileStep();
      case stAutoOpenDevice: return AutoOpenDeviceStep();
      case stWaitDevice: return WaitDeviceStep(Task);
      case stOpenDeviceWithPar: return OpenDeviceWithParStep();
      case stOpenDeviceOfflineDict: return OpenDeviceOfflineDictStep();
      case stCreateDeviceOfflineOldRel: return AskFromEventLoop([this] { CreateDeviceOfflineStep(true); });
      case stCreateDeviceOffline: return AskFromEventLoop([this] { CreateDeviceOfflineStep(false); });
      case stprepSendComBaudrate:
        MainState = stSendComBaudrate;
        return;
      case stSendComBaudrate:
        MainState = stGetComBaudrate;
        return;
      case stGetComBaudrate:
        // Tests the member and not LoginDialog(), which would make a dialog just to close a driver
        // it has not opened.
        if (FDeviceLoginDialog) FDeviceLoginDialog->CloseCommDriver();
        MainState = stReady;
        // The state is already stReady here, so StartETHScanning takes its first branch and does
        // not set the request again.
        if (ScanningRequest) {
          ScanningRequest = false;
          StartETHScanning();
        }
        return;
      case stETHScanForDevices: return AskFromEventLoop([this] { ETHScanForDevicesStep(); });
      case stSendBroadcast: return SendBroadcastStep(Task);
      case stWaitETHScanDevice: return WaitETHScanDeviceStep();
      case stETHScanLogin: return ETHScanLoginStep(Task);
      case stBlinking: return BlinkingStep(Task);
      case stETHScanOpenDevice: return ETHScanOpenDeviceStep();
      case stETHScanWaitDevice: return ETHScanWaitDeviceStep(Task);
      case stInstall: return InstallStep();
      case stWorkSpaceOpenDevice: return WorkSpaceOpenDeviceStep();
      case stWorkSpaceWaitDevice: return WorkSpaceWaitDeviceStep(Task);
      default:
        return;
    }
  } catch (const std::exception& e) {
    OpeningFailed(state, e);
  }
}

// Runs Ask outside the machine's step and holds the machine still until it ends. Ask sets the next
// state itself, just as a step would.
void TMainForm::AskFromEventLoop(std::function<void()> Ask) {
  FWindowOpen = true;
  // The state is captured now, so that the handler and the check after Ask compare with the state
  // that asked for the window.
  const auto asked = [this, state = MainState, Ask = std::move(Ask)] {
    try {
      Ask();
    } catch (const std::exception& e) {
      // Ask runs after MainStep has returned, out of reach of its handler, so failures are passed
      // on from here.
      OpeningFailed(state, e);
    }
    FWindowOpen = false;
    // If Ask left the state as it was, the next turn would open the same window again, without
    // end.
    if (MainState == state) MainState = stReady;
    MainSignal.SetReady(true);
    return true;
  };
  AskOutsideStep(static_cast<TDevice*>(nullptr), asked, [](bool) {});
}

void TMainForm::OpeningFailed(TMainState State, const std::exception& E) {
  // The opening states that the user started by hand show why they failed, once the
  // machine's step has ended.
  if (State == stOpenDevice || State == stCreateDeviceOffline || State == stCreateDeviceOfflineOldRel ||
      State == stSendBroadcast || State == stETHScanWaitDevice || State == stWorkSpaceOpenDevice ||
      State == stWorkSpaceWaitDevice) {
    // The text is copied into the callback because the exception no longer exists when the message
    // box opens.
    OutsideThisStep([text = Utf8ToWide(E.what())] { MessageDlg(text, mtError, MsgDlgButton(mbOK)); });
  }
  LogError(Format("%s.MainExecute: %s", ClassName(), E.what()));
  // A name left behind would make the next opening ask for this file again, even when the user
  // chose an online login.
  if (State == stOpenDevice) VXC_Name.clear();
  AbandonOpening();
}

// A develop start goes straight to stReady and ignores the automatic login settings.
void TMainForm::StartupStep() {
  if (TalkProgramType == tptDevelop) {
    LogInfo("Started as DEVELOP");
    MainState = stReady;
    return;
  }
  MainState = AutoLoginOn() ? stAutoOpenDevice : stReady;
}

bool TMainForm::AutoLoginOn() const {
  TSLObject* entry = AutoLogin->FindObject(u"Auto");
  if (!entry) return false;
  // Only a real boolean switches the automatic login on. Any other type is logged and counts as
  // off, and so does a missing entry, without a log line.
  if (const auto* on = As<TSLBoolean>(entry)) return on->BooleanValue();
  LogWarning(Format("%s: the value of AUTOLOGIN\\Auto has the wrong type (#0 or #1 is due); no automatic login",
                    AnsiToUtf8(FSettingsFileName)));
  return false;
}

bool TMainForm::NothingLeftToRun() const {
  // Before the start tasks are done, no script or window may exist yet, and the program would end
  // right after its start.
  if (!FStartTasksDone || TheScriptTaskManager().GetCountRunning() > 0) return false;
  // Without forms the program lasts until all expected scripts have been started and none is
  // running; with forms, until no commander window is left as well.
  if (FNoForm) return ScriptsStarted >= ScriptsExpectedToStart();
  return WindowList->CommanderCount() == 0;
}

void TMainForm::ReadyStep(TMxTask* Task) {
  // The order matters: an exit goes before a configuration named at start, and that goes before a
  // login after a destroyed device.
  if (MainFormExitRequest || NothingLeftToRun()) {
    MxRequestExit();
    return;
  }
  if (FOpenConfigPending) {
    FOpenConfigPending = false;
    // VXC_Name is set in this case, so MainStep asks the login dialog first. The flag is cleared
    // above so that this happens once.
    MainState = stOpenDevice;
    return;
  }
  TDeviceManager& manager = *DeviceManager();
  if (manager.FDestroyedFlag) {
    // The signal is normally still ready from the failed login: each count is one turn.
    if (manager.FDestroyedFlagCounter < ReloginTurns) {
      ++manager.FDestroyedFlagCounter;
      Task->WaitFor(&MainSignal, ReloginTurnPauseMs);
      return;
    }
    // The machine is in stReady here, so the request is accepted, and CreateDevice shows the login
    // dialog itself.
    CreateDevice(nullptr, OnlineProfile);
    manager.FDestroyedFlag = false;
    return;
  }
  WaitForSignal(Task, MxLongestWait);
}

void TMainForm::OpenDeviceStep() {
  // Both copies are reset, so an Abort pressed during an earlier login does not stop this one.
  FLoginAbortRequest = ApplicationState().LoginAbortRequest = false;
  FreeLoginDialogControls();
  TDeviceLoginDialog* dialog = LoginDialog();
  if (!dialog) {  // without windows nobody can choose
    VXC_Name.clear();
    MainState = stReady;
    return;
  }
  // Nobody has been asked about a file named at start, so the dialog is shown now, locked to that
  // file. With an empty name, CreateDevice has already had the dialog accepted.
  if (!VXC_Name.empty()) {
    ChooseDeviceName();
    PrepareLoginDialogForFile(AnsiToWide(VXC_Name));
    if (dialog->exec() != QDialog::Accepted) {
      VXC_Name.clear();
      MainState = stReady;
      return;
    }
  }
  if (dialog->GetInterfaceType() == ifOffline)
    OpenOfflineFromDialog(*dialog);
  else
    OpenOnlineFromDialog(*dialog);
}

void TMainForm::OpenOfflineFromDialog(const TDeviceLoginDialog& Dialog) {
  // The device is made before the checks. If one of them throws, AbandonOpening destroys it
  // through FMadeDevice, so nothing has to be undone here.
  TDevice* device = NewDevice(FDeviceName, OfflineProfile);
  const AnsiString boxFile = QStringToAnsi(Dialog.OfflineEdit->text());
  device->SetStrVar(u"DefaultCommander", Dialog.FCommander);
  device->SetStrVar(u"ConfigFile", AnsiToWide(VXC_Name.empty() ? boxFile : VXC_Name));
  device->SetStrVar(u"UserName", AnsiToWide(DialogUserName()));
  device->SetStrVar(u"Password", DialogPassword());
  if (VXC_Name.empty()) {
    // Only a path from the dialog is tested. It then goes into VXC_Name, so the steps below use
    // one name for both cases.
    if (!FileExists(boxFile)) throw Exception(WideToUtf8(GetInfoSysTextFmt(u"Login_File_Not_Found", {boxFile})));
    VXC_Name = boxFile;
  }
  // Makes OpenDeviceOfflineDictStep use the user name from this dialog instead of "User".
  OpenOfflineFlag = true;
  if (IsNewFile(VXC_Name)) {
    DeviceManager()->DestroyDevice(device);
    FMadeDevice = CurrentDevice = nullptr;
    // The device is not needed, since the project brings its own. With no current device,
    // WaitDeviceStep's next turn returns this state to stReady.
    MainState = stWaitDevice;
    VXC_Name.clear();
    OpenProjectOffline();
    return;
  }
  const auto* info = CheckedCast<TSLDictionary>(FProjDataDict->FindObjectAnsi("Info"));
  CheckConfigurationVersion(*info, GetProductInfoStr("ProgramName"), GetCompanyInfoStr("HomePage"));
  // Version and login are checked before the services start, while a refusal can still drop an
  // unstarted device.
  CheckOfflineLogin(*info, WideToAnsi(device->GetStrVar(u"UserName")), WideToAnsi(device->GetStrVar(u"Password")));
  VXC_Name.clear();
  StartAndWait(device, true);
}

void TMainForm::OpenOnlineFromDialog(const TDeviceLoginDialog& Dialog) {
  TDevice* device = NewDevice(FDeviceName, OnlineProfile);
  const AnsiString port = Dialog.GetPortName();
  device->SetStrVar(u"PortName", AnsiToWide(port));
  device->SetStrVar(u"DeviceType", Dialog.FDeviceType);
  device->SetStrVar(u"DefaultCommander", Dialog.FCommander);
  device->SetStrVar(u"UserName", AnsiToWide(DialogUserName()));
  device->SetStrVar(u"Password", DialogPassword());
  device->InterfaceType = Dialog.GetInterfaceType();
  device->DeviceMACID = Dialog.GetDeviceMACID();
  // The address field matters to an IPv4 login only (the dialog refuses one left empty);
  // a serial or IPv6 login after the field was emptied opens as any other.
  const bool ipv4 = Dialog.GetInterfaceType() == ifEthernet && Dialog.GetEthVersion() == 4;
  device->DeviceIP = ipv4 ? static_cast<std::int32_t>(Dialog.GetIPAddress()) : 0;
  device->DeviceIPv6 = Dialog.GetIPv6Address();
  device->EthVersion = static_cast<std::uint32_t>(Dialog.GetEthVersion());
  device->DevicePort = static_cast<std::uint32_t>(Dialog.GetUdpPort());
  LostList().Remove(port);
  StartAndWait(device, true);
}

void TMainForm::OpenDeviceOfflineStep() {
  // Cancelling gives an empty name and ends the request. No login dialog is shown for this
  // profile, so the user name is fixed to "USER".
  const WideString file = ExecuteOpenDialog({}, u"Configuration file (*.vxc2)|*.vxc2", u"vxc");
  if (file.empty()) {
    MainState = stReady;
    return;
  }
  StartAndWait(NewOfflineDevice("USER", file), true);
}

// User name and password come from the dialog that CreateDeviceDragAndDrop had accepted before it
// set this state.
void TMainForm::OpenDroppedFileStep() {
  TDevice* device = NewOfflineDevice(DialogUserName(), FFileNameDragAndDrop);
  device->SetStrVar(u"Password", DialogPassword());
  StartAndWait(device, true);
}

void TMainForm::AutoOpenDeviceStep() {
  TDevice* device = NewDevice(AutoLoginDevice, TextEntry(*AutoLogin, "Profile"));
  // A port the settings name as a relative path lies below the program's folder, as
  // the settings' serial port list has it.
  const AnsiString port = TextEntry(*AutoLogin, "ComPort");
  // Set only when the settings have the entry, so a profile without a port leaves PortName alone.
  if (AutoLogin->FindObjectAnsi("ComPort")) device->SetStrVar(u"PortName", SerialPortPath(AnsiToWide(port)));
  device->SetStrVar(u"UserName", u"USER");
  // With the ComPort text "COM3" the caption is "Box1 on COM3"; with none it is "Box1 offline".
  device->Model()->SetCaption(std::string(AutoLoginDevice) + (port.empty() ? " offline" : " on " + port));
  StartAndWait(device, false);
}

void TMainForm::OpenDeviceWithParStep() {
  TDevice* device = NewDevice(FDeviceName, FProfileName);
  device->SetStrVar(u"PortName", AnsiToWide(FPortName));
  device->SetStrVar(u"UserName", u"USER");
  StartAndWait(device, false);
}

void TMainForm::OpenDeviceOfflineDictStep() {
  AnsiString user = "User";
  // The flag holds for one opening: it is used and cleared here, and the next dictionary opens as
  // "User" again.
  if (OpenOfflineFlag) {
    user = DialogUserName();
    OpenOfflineFlag = false;
  }
  // "DataDict" is a marker, not a file name: LoadStartedOffline sees it and calls LoadDict instead
  // of Load.
  TDevice* device = NewOfflineDevice(user, u"DataDict");
  TDeviceLoginDialog* dialog = LoginDialog();
  device->SetStrVar(u"Password", dialog ? dialog->FPassword : WideString());
  StartDevice(device);
  FGeneratedDevice = device;
  // Comes after StartDevice, which creates the services. The values themselves are loaded from the
  // dictionary once the device has started.
  if (auto* module = device->Sibling<TModuleService>("ModuleService")) {
    module->SetDataDict(MainDataDict.get());
    module->SetTestFileName(FTempFileName);
  }
  MainState = stWaitDevice;
  PostInfoMessage();
}

void TMainForm::CreateDeviceOfflineStep(bool OldRelease) {
  AnsiString file;
  if (OldRelease) {
    file = WideToAnsi(ExecuteOpenDialog(WorkDir + u"Firmware", u"Storage object (*.stx)|*.stx", {}));
    if (file.empty()) {
      MainState = stReady;
      return;
    }
  } else {
    file = InstalledFirmwareScript();
    if (file.empty()) throw Exception("Firmware script file missing!");
  }
  const TRef<TSLDictionary> script = StorageManager->ReadDictionary(file);
  // An old-release file chosen by the user and the installed script are checked against different
  // version limits.
  const std::int64_t newest = OldRelease ? OldReleaseScriptVersion : FirmwareScriptVersion;
  // The check returns the script's initial part by reference; a part that is not a block turns
  // into null here and is refused.
  auto* init = As<TSLBlock>(&CheckFirmwareScript(*script, newest));
  if (!init) throw Exception("Wrong file type!");
  TConfWizard* wizard = MadeOnFirstUse(ConfWizard, [] { return std::make_unique<TConfWizard>(); });
  if (!wizard) {
    LogWarning("MainExecute: the offline-configuration dialog needs windows");
    MainState = stReady;
    return;
  }
  wizard->ClearList();
  const auto version = CheckedCast<TSLLongint>(script->FindObjectAnsi("FirmwareScriptVer"))->GetLongintValue();
  wizard->Initialize(init, static_cast<std::int32_t>(version));
  if (wizard->ShowModal() != mrOk) {
    MainState = stReady;
    return;
  }
  SetOfflineTreeChoice(wizard);
  TDevice* device = NewDevice(FDeviceName, OfflineProfile);
  device->SetStrVar(u"DefaultCommander", WideString());
  device->SetStrVar(u"UserName", u"USER");
  device->Model()->SetCaption(" offline");
  // Another marker: LoadStartedOffline then applies the wizard's parameters and loads no file.
  device->SetStrVar(u"ConfigFile", u"CREATEOFFLINE");
  // Both paths show the login information window.
  StartAndWait(device, true);
}

void TMainForm::WaitDeviceStep(TMxTask* Task) {
  TDevice* device = CurrentDevice;
  // The device was freed during the wait, or a project was opened in its place; there is nothing
  // left to report.
  if (!device) {
    MainState = stReady;
    return;
  }
  const bool relogin = DeviceManager()->FReloginFlag;
  switch (device->State()) {
    case dstStarted: return FileStartedDevice(device, stReady);
    case dstError:
      // Begins the updates before the shutdown; DeviceResponseShutDown ends them when the device
      // has been removed.
      OpenBrackets();
      ReportFailure();
      if (relogin)
        Task->WaitFor(&MainSignal, ReloginPollMs);
      else
        MainState = stReady;
      return;
    default:
      if (relogin)
        Task->WaitFor(&MainSignal, ReloginPollMs);
      else
        WaitForSignal(Task, MxLongestWait);
  }
}

void TMainForm::FileStartedDevice(TDevice* Device, TMainState Next) {
  OpenBrackets();
  // Values are loaded before the device is filed, and both happen within one update of the tree
  // and the provider.
  if (Device->DeviceType() == dtOffline) LoadStartedOffline(Device);
  MainState = Next;
  FinishStartedDevice();
  ReportSuccess();
}

void TMainForm::LoadStartedOffline(TDevice* Device) {
  // The module service took only the configuration's trees while it started; its values
  // come with the load, which runs on the module service's own control.
  const WideString source = Device->GetStrVar(u"ConfigFile");
  if (source == u"CREATEOFFLINE") {
    SetParameterForCreateOffline();
    return;
  }
  auto* module = Device->Sibling<TModuleService>("ModuleService");
  if (!module) return;
  if (source == u"DataDict")
    module->LoadDict();
  else
    module->Load();
}

void TMainForm::SetParameterForCreateOffline() {
  if (!CurrentDevice || !ConfWizard) return;
  // The device has started: a parameter it cannot take is logged, and the device is
  // filed all the same.
  try {
    vt::SetParameterForCreateOffline(*CurrentDevice, *ConfWizard);
  } catch (const std::exception& e) {
    LogError(Format("%s.SetParameterForCreateOffline: %s", ClassName(), e.what()));
  }
}

// ---- Shared steps ----

void TMainForm::ChooseDeviceName() {
  // Chosen at each request, so the name is free among the devices that exist at that moment.
  FDeviceName = FirstFreeDeviceName(*DeviceManager());
  if (FDeviceLoginDialog) FDeviceLoginDialog->FDeviceCaption = AnsiToWide(FDeviceName);
}

TDevice* TMainForm::NewDevice(const AnsiString& Name, const AnsiString& Profile) {
  // "Ignore all missing UPIDs" holds for one device.
  MissingUPIDPrompt().ClearIgnoreAll();
  // FMadeDevice marks a device that is made but not yet started. Until StartDevice clears it, a
  // failure in any step leads AbandonOpening to destroy the device.
  FMadeDevice = DeviceManager()->CreateDevice(Name, Profile);
  return FMadeDevice;
}

void TMainForm::StartDevice(TDevice* Device) {
  Device->CreateServices();
  // A response that comes during this call is ignored, because CurrentDevice is set afterwards.
  // Nothing is lost: the wait steps read State() before they wait.
  Device->StartUpServices([this](TDevice* Sender) { DeviceResponse(Sender); });
  CurrentDevice = Device;
  // Cleared last, so that an exception from the services still leaves the device to
  // AbandonOpening.
  FMadeDevice = nullptr;
}

void TMainForm::StartAndWait(TDevice* Device, bool ShowInfo) {
  StartDevice(Device);
  MainState = stWaitDevice;
  // Must follow StartDevice, because the window does not open without a current device.
  if (ShowInfo) PostInfoMessage();
}

TDevice* TMainForm::NewOfflineDevice(const AnsiString& UserName, const WideString& ConfigFile) {
  TDevice* device = NewDevice(FDeviceName, OfflineProfile);
  device->SetStrVar(u"DefaultCommander", CommanderName());
  device->SetStrVar(u"UserName", AnsiToWide(UserName));
  device->Model()->SetCaption(WideToAnsi(DialogDeviceCaption()) + " offline");
  device->SetStrVar(u"ConfigFile", ConfigFile);
  return device;
}

void TMainForm::AbandonOpening() {
  // Covers devices that are made but not started. One whose start-up call has returned is no
  // longer in FMadeDevice and is not destroyed here.
  if (FMadeDevice) {
    if (CurrentDevice == FMadeDevice) CurrentDevice = nullptr;
    DeviceManager()->DestroyDevice(FMadeDevice);
    FMadeDevice = nullptr;
  }
  MainState = stReady;
}

// Each call needs its EndOfUpdate on both objects: FinishStartedDevice does it after a success,
// DeviceResponseShutDown after a failure.
void TMainForm::OpenBrackets() {
  DeviceManager()->ModelManager().BeginUpdate();
  DeviceManager()->DevManProvider().BeginUpdate();
}

void TMainForm::FinishStartedDevice() {
  TDeviceManager& manager = *DeviceManager();
  // Kept locally because the name is still needed while the machine's own pointer is given up
  // below.
  TDevice* device = CurrentDevice;
  ModulCheck(device);
  manager.UpdateRequest = true;
  const TModelItem* parent = device->Model()->Parent();
  LogInfo(Format("%s started, filed under \"%s\"", device->Name(), parent ? parent->Caption() : AnsiString()));
  CurrentDevice = nullptr;
  manager.ModelManager().EndOfUpdate();
  manager.DevManProvider().EndOfUpdate();
}

// The services' part of the login has ended: an Abort pressed for it asks nothing of a later
// start of a drive (a reboot), only of the workspace's next entries.
void TMainForm::ReportSuccess() {
  ApplicationState().LoginAbortRequest = false;
  AddInfoLine(" ");
  AddInfoLine("Login process successfull completed!");
  // Tests the member, so an automatic login that showed no window does not create one here.
  // Closing it also ends the exec() in WM_ShowInfoForm.
  if (LoginInfoForm) {
    LoginInfoForm->CloseBtn->setEnabled(true);
    LoginInfoForm->close();
  }
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector || inspector->isVisible()) return;
  if (TDeviceLoginDialog* dialog = LoginDialog(); dialog && dialog->GetShowObjInsp()) inspector->show();
}

void TMainForm::ReportFailure() {
  ApplicationState().LoginAbortRequest = false;
  // Needs a current device. The pointer stays set, so that DeviceResponseShutDown can tell that
  // the machine was waiting for this one.
  CurrentDevice->ShutDownServices([this](TDevice* Sender) { DeviceResponseShutDown(Sender); });
  AddInfoLine(" ");
  AddInfoLine("An error has occurred during the login process!");
  // Unlike after a success, the window stays open so that the user can read the lines; only its
  // button is released.
  if (LoginInfoForm) LoginInfoForm->CloseBtn->setEnabled(true);
}

void TMainForm::WaitForSignal(TMxTask* Task, std::int64_t Timeout) {
  // A signal still ready from an earlier event would end the wait at once. Callers look at the
  // state first and wait afterwards, so clearing it here discards old news only.
  MainSignal.SetReady(false);
  Task->WaitFor(&MainSignal, Timeout);
}

}  // namespace vt
