// "Show / Switch Interface": the choice of another interface and application of the
// drive's release, then the switch as a task of the main scheduler: the drive's login
// kept in a temporary workspace, log-out, the release's install script, the login again
// from the workspace, which goes on every way out. Its pauses are the task's own waits,
// so the program goes on meanwhile. See CommanderWindow.h.
#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <filesystem>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Tasks.h"
#include "shell/ShellLimits.h"
#include "shell/devices/SwitchInterface.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/devices/ShowSwitchIntfForm.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"

namespace vt {

// Offers the interfaces and applications that the drive's release can be switched to, then carries
// out the choice step by step in a scheduler task. The command fills one run object and sets its
// signal; the task works through the states in the order listed, each step setting the next state
// and then returning, sleeping or waiting on that signal. Callbacks from the log-out and the
// install script set the signal again. Between switches the run and its task are kept, parked in
// the idle state, which is also what allows a new switch to start.
enum class TSwitchIntfState { stIdleSw, stSaveLogin, stLogOut, stInstall, stLogin, stFinishSw };

// Owned through a shared_ptr by the window; the log-out and script callbacks hold only a weak_ptr,
// so one that comes after the run has gone does nothing to it.
struct TSwitchIntfRun {
  TSwitchIntfState SwitchIntfState = TSwitchIntfState::stIdleSw;
  TSwitchHandOver HandOver;
  // The name, not a pointer: the device object may go between two steps, so each step that needs
  // it looks it up again.
  AnsiString DeviceName;
  WideString Workspace;
  // Set from the log-out request until its callback clears it. Still set when the install step
  // begins, it means that the wait timed out.
  bool WaitForLogoutSwitchInterface = false;
  bool WaitTaskFinishSwitchInterface = false;
  bool Paused = false;  // the pause before the step's work is over
  TMxSignal Signal;     // continues the machine
  std::unique_ptr<TMxTask> Task;

  // The task goes first, so that no step can run while the workspace is removed. A run that is not
  // idle was cut off midway and may still have its file.
  ~TSwitchIntfRun() {
    Task.reset();
    if (SwitchIntfState != TSwitchIntfState::stIdleSw) RemoveWorkspace();
  }
  // The error_code overload does not throw when the file cannot be removed, which matters in the
  // destructor and on the error paths.
  void RemoveWorkspace() const {
    std::error_code ec;
    std::filesystem::remove(ResolvePath(Workspace), ec);
  }
  // Waits for Continue, at most Timeout.
  void Wait(TMxTask* On, std::int64_t Timeout) { On->WaitFor(&Signal, Timeout); }
  void Continue() { Signal.SetReady(true); }
  // True once the step's pause is over; else the pause starts.
  bool Pause(TMxTask* On, std::int64_t Ms) {
    // The exchange returns the old value and flips the flag. First call: Paused is false, becomes
    // true, the task sleeps and the result is false. Second call: Paused is true, becomes false
    // and the result is true, so the next step's pause starts afresh.
    if (std::exchange(Paused, !Paused)) return true;
    On->Sleep(Ms);
    return false;
  }
  TDevice* Device() const {
    TDeviceManager& manager = *DeviceManager();
    return manager.DeviceExists(DeviceName) ? manager.GetDevice(DeviceName) : nullptr;
  }
};

namespace {


TRef<TSLDictionary> ReadDictionary(const WideString& File) {
  return TheStorageManager().ReadDictionary(WideToAnsi(File), true);
}

// The captions in the box, the installed one chosen and shown; when none is installed none
// is shown, and the first is offered.
void FillChoice(QComboBox* Box, QLabel* Installed, const std::vector<TSwitchEntry>& Entries, int InstalledIndex) {
  // Items are added in the order of Entries, so the box's index is also the index into the offer.
  // InstalledIndex is negative when none is installed: -1 selects item 0 and leaves the label
  // empty.
  Box->clear();
  for (const TSwitchEntry& entry : Entries) Box->addItem(AnsiToQString(entry.Caption));
  Box->setCurrentIndex(std::max(InstalledIndex, 0));
  Installed->setText(InstalledIndex < 0 ? QString() : AnsiToQString(Entries[InstalledIndex].Caption));
}

// Takes the password from the drive's own parameter, or the one stored with the login when the
// service or the parameter is not there.
AnsiString ServicePassword(TDevice& Device) {
  auto* parameters = Device.Sibling<TParameterService>("ParameterService");
  TParameter* password = parameters ? parameters->FindParameterWithDeviceUPID(ServicePasswordUPID) : nullptr;
  return password ? password->GetStrValue() : WideToAnsi(Device.GetStrVar(u"Password"));
}

}  // namespace

bool TTreeAppForm::SwitchIntfRunning() const {
  return FSwitchIntf && FSwitchIntf->SwitchIntfState != TSwitchIntfState::stIdleSw;
}

void TTreeAppForm::ShowSwitchIntfExecute() {
  TDevice* device = CurrentDevice();
  if (!device || !FStatusClient.GetConnected() || SwitchIntfRunning()) return;
  try {
    const TDriveSoftware drive = DriveSoftware(*device);
    if (!FileExists(ReleaseListFile())) return ShowMessage(u"ReleaseInfoList.stx does not exist!");
    const std::optional<TReleaseFiles> release = FindRelease(*ReadDictionary(ReleaseListFile()), drive.Release);
    if (!release) return ShowMessage(GetInfoSysText(u"Msg_MISwitchFuntionNotSupported"));
    if (!FileExists(release->Script) || !FileExists(release->Description))
      return ShowMessage(GetInfoSysText(u"Msg_MISwitchDownload1") + u" " + AnsiToWide(release->Name) + u" " +
                         GetInfoSysText(u"Msg_MISwitchDownload2"));
    const std::optional<TSwitchOffer> offer = ReadSwitchOffer(
        *ReadDictionary(release->Description), drive, device->GetUserPermission() == LevelDeveloper);
    // Ends without a message. It also ensures that entry 0 exists in both lists when the boxes are
    // filled.
    if (!offer || offer->Interfaces.empty() || offer->Applications.empty()) return;
    TShowSwitchIntfForm form(this);
    FillChoice(form.InterfaceCbo, form.ActInstalledIntfValue, offer->Interfaces, offer->InstalledIntf);
    FillChoice(form.ApplicationCbo, form.ActInstalledApplValue, offer->Applications, offer->InstalledAppl);
    // The drive may go while the window or the question is open.
    const TLookAgain opened(device);
    // A lost drive gives an empty optional, which compares unequal to ContinueResult, so it ends
    // the command just as a cancelled form does.
    if (opened.Run([&] { return form.exec(); }) != TShowSwitchIntfForm::ContinueResult) return;
    // Checked again because the form ran its own event loop, in which the connection may have
    // dropped or another switch begun.
    if (!FStatusClient.GetConnected() || SwitchIntfRunning()) return;
    const int intfIndex = form.InterfaceCbo->currentIndex(), applIndex = form.ApplicationCbo->currentIndex();
    // An empty box reports -1, which the cast to size_t below would turn into a huge index.
    if (intfIndex < 0 || applIndex < 0) return;
    const TSwitchEntry& intf = offer->Interfaces[static_cast<std::size_t>(intfIndex)];
    const TSwitchEntry& appl = offer->Applications[static_cast<std::size_t>(applIndex)];
    if (SwitchChangesNothing(intf, appl, drive)) return ShowMessage(u"No changes are detected! Procedure terminated!");
    // The question comes only when the chosen interface leads to another MCTree than the drive has
    // now; with equal ones the && skips it. Any answer but Yes, or a lost drive, ends the command.
    if (ExpectedMCTree(*offer, intf) != drive.MCTree && opened.Run([] {
          return MessageDlg(GetInfoSysText(u"LblCap_MISwitchIntfMCTreeDefaulted"), mtConfirmation,
                            MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
        }) != mrYes)
      return;
    if (SwitchIntfRunning()) return;
    // Made at the first switch and used again for later ones.
    if (!FSwitchIntf) {
      FSwitchIntf = std::make_shared<TSwitchIntfRun>();
      FSwitchIntf->Task = std::make_unique<TMxTask>("SwitchIntfTask");
      FSwitchIntf->Task->OnExecute = [this](TMxTask* Task) { SwitchIntfStateMachine(Task); };
      FSwitchIntf->Task->Start();
    }
    TSwitchIntfRun& run = *FSwitchIntf;
    const AnsiString port = WideToAnsi(device->GetStrVar(u"PortName"));
    const AnsiString user = WideToAnsi(device->GetStrVar(u"UserName"));
    // Read now, while the drive is still logged in: the script needs these values after the
    // log-out. They are given by position, so their order must stay that of TSwitchHandOver's
    // fields.
    run.HandOver = {port,
                    WideToAnsi(device->GetStrVar(u"PortType")),
                    user,
                    device->GetUserPermission() == LevelService ? ServicePassword(*device)
                                                                : WideToAnsi(device->GetStrVar(u"Password")),
                    WideToAnsi(device->GetStrVar(u"BaudRate")),
                    release->Name,
                    intf.Name,
                    appl.Name,
                    release->Script,
                    release->Description};
    run.DeviceName = device->Name();
    run.Workspace = SwitchWorkspaceFile(port);
    run.SwitchIntfState = TSwitchIntfState::stSaveLogin;
    run.Paused = false;
    // Comes last, so that the task wakes to a complete job and a state other than idle.
    run.Continue();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TTreeAppForm::SwitchIntfStateMachine(TMxTask* Task) {
  TSwitchIntfRun& run = *FSwitchIntf;
  try {
    switch (run.SwitchIntfState) {
      case TSwitchIntfState::stIdleSw:
        // Cleared before the wait: a signal still set from the last start could end it at once and
        // keep the idle step turning.
        run.Signal.SetReady(false);
        return run.Wait(Task, MxNoTimeout);
      case TSwitchIntfState::stSaveLogin: {
        run.WaitForLogoutSwitchInterface = run.WaitTaskFinishSwitchInterface = false;
        TDevice* device = run.Device();
        if (!device) return SwitchIntfEnd();
        std::filesystem::create_directories(ResolvePath(AppDataDirLocal + u"Temp"));
        // The user's workspace folder stays the one the file dialogs remember.
        const WideString remembered = OpenSaveWorkspaceDir;
        SaveDeviceLogin(run.Workspace, device);
        OpenSaveWorkspaceDir = remembered;
        run.SwitchIntfState = TSwitchIntfState::stLogOut;
        return;
      }
      case TSwitchIntfState::stLogOut: return SwitchIntfLogOutStep(Task);
      case TSwitchIntfState::stInstall: return SwitchIntfInstallStep(Task);
      case TSwitchIntfState::stLogin: return SwitchIntfLoginStep(Task);
      case TSwitchIntfState::stFinishSw: return SwitchIntfEnd();
    }
  } catch (const std::exception& e) {
    LogError(std::string("TTreeAppForm.SwitchIntfStateMachine: ") + e.what());
    // Ends the switch before the message is shown, so the workspace is gone and the state idle
    // while the box is open.
    SwitchIntfEnd();
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TTreeAppForm::SwitchIntfLogOutStep(TMxTask* Task) {
  TSwitchIntfRun& run = *FSwitchIntf;
  TDevice* device = run.Device();
  TStatusService* status = device ? device->Sibling<TStatusService>("StatusService") : nullptr;
  if (!status) {
    if (device && device->GetUserPermission() == LevelDeveloper) LogInfo("Status Client is not connected!");
    return SwitchIntfEnd();
  }
  // The drive logs out once it has started and is not reading its parameters.
  auto* parameters = device->Sibling<TParameterService>("ParameterService");
  // The state stays stLogOut, so the whole step runs again after the sleep, with the drive looked
  // up anew. There is no limit on the number of polls.
  if (device->State() != dstStarted || (parameters && parameters->ReadFlag)) return Task->Sleep(SwitchIntfLogoutPollMs);
  // Signal, flag and next state are set before the log-out is requested. Were the signal cleared
  // afterwards, a callback that came at once would be lost and the wait would run to its timeout.
  run.Signal.SetReady(false);
  run.WaitForLogoutSwitchInterface = true;
  run.SwitchIntfState = TSwitchIntfState::stInstall;
  LogOutDevice(device, [weak = std::weak_ptr<TSwitchIntfRun>(FSwitchIntf)] {
    // The exchange lets only a callback that is still awaited set the signal; one that comes after
    // the timeout finds the flag cleared.
    if (auto alive = weak.lock(); alive && std::exchange(alive->WaitForLogoutSwitchInterface, false))
      alive->Continue();
  });
  run.Wait(Task, SwitchIntfLogoutTimeoutMs);
}

void TTreeAppForm::SwitchIntfInstallStep(TMxTask* Task) {
  TSwitchIntfRun& run = *FSwitchIntf;
  if (run.WaitForLogoutSwitchInterface) {
    run.WaitForLogoutSwitchInterface = false;
    SwitchIntfEnd();
    return ShowMessage(u"Switch Interface: the drive did not log out.");
  }
  // The step is entered twice: the first time it only starts the pause, the second time it goes on
  // to the script.
  if (!run.Pause(Task, SwitchIntfInstallPauseMs)) return;
  run.Signal.SetReady(false);
  run.WaitTaskFinishSwitchInterface = true;
  try {
    StartInstallScript(run.HandOver.SCTFileName, false, SwitchScriptParameters(run.HandOver).get(), {},
                       [weak = std::weak_ptr<TSwitchIntfRun>(FSwitchIntf)](TScriptTaskInterface* Sender) {
                         if (auto alive = weak.lock();
                             alive && std::exchange(alive->WaitTaskFinishSwitchInterface, false))
                           alive->Continue();
                         // The drive logs in again all the same: it is more use online.
                         if (Sender->Result != 0) ShowMessage(AnsiToWide("Switch Interface: " + Sender->GetErrorMsg()));
                       });
  } catch (const std::exception& e) {
    // The drive stays logged out: the user installs by hand.
    run.WaitTaskFinishSwitchInterface = false;
    SwitchIntfEnd();
    return ShowMessage(Utf8ToWide(e.what()));
  }
  // Set only once the script has started, since a failed start has already ended the switch above.
  // The wait has no timeout, so the script may take as long as it needs; its end callback wakes
  // the task.
  run.SwitchIntfState = TSwitchIntfState::stLogin;
  run.Wait(Task, MxNoTimeout);
}

void TTreeAppForm::SwitchIntfLoginStep(TMxTask* Task) {
  TSwitchIntfRun& run = *FSwitchIntf;
  if (!run.Pause(Task, SwitchIntfLoginPauseMs)) return;
  // The clean-up is left to the task's next turn, so the workspace file is still there while
  // OpenLogin reads it.
  run.SwitchIntfState = TSwitchIntfState::stFinishSw;
  // The workspace is read at once; the login itself is the main state machine's.
  OpenLogin(run.Workspace);
}

void TTreeAppForm::SwitchIntfEnd() {
  TSwitchIntfRun& run = *FSwitchIntf;
  run.RemoveWorkspace();
  run.SwitchIntfState = TSwitchIntfState::stIdleSw;
  // A flag left set would make the next switch skip its first pause.
  run.Paused = false;
}

}  // namespace vt
