// The commander's commands on the current drive: stop, reboot (whose button blinks while
// the drive passes plug and play), start, blink, the firmware and configuration download,
// log-out, going offline, default parameters, advanced save, the range-check switch,
// "Save All", the drive image, the firmware install by script and the portable copy;
// see CommanderWindow.h. The scheduler runs on while a command's dialog is open, so a
// log-out may free the drive meanwhile: a command names the device or service it asks
// about when the dialog opens, and does nothing when it went.
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/forms/ParameterDialogs.h"
#include "platform/Dialogs.h"
#include "platform/FileOperations.h"
#include "platform/PathResolver.h"
#include "platform/forms/QtDialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/Translations.h"
#include "shell/ShellLimits.h"
#include "shell/commander/HelpDocuments.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/devices/StartAddrSizeDialog.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/forms/startup/PortAppDlgForm.h"
#include "shell/projects/Workspace.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"
#include "variables/forms/SaveAllVariables.h"

namespace vt {

namespace {

constexpr char16_t FirmwareFilter[] =
    u"H86 file (*.h86)|*.h86|E86 file (*.e86)|*.e86|HX2 file (*.hx2)|*.hx2|HX3 file (*.hx3)|*.hx3|GR2 file "
    u"(*.gr2)|*.gr2|GR3 file (*.gr3)|*.gr3";
constexpr char16_t ConfigurationFilter[] = u"GR3 file (*.GR3)|*.GR3";
constexpr char16_t ProjectFilter[] = u"Configuration (*.vxc2)|*.vxc2";
constexpr char16_t ScriptFilter[] = u"Script (*.sct)|*.sct";
constexpr char ImageScript[] = "archive://Archives\\BackupRestore\\ExportFlashSectorToFile.sct";

bool ShiftHeld() { return QApplication::keyboardModifiers() & Qt::ShiftModifier; }
bool CtrlHeld() { return QApplication::keyboardModifiers() & Qt::ControlModifier; }


// A folder of the program's as the file dialogs take it.
WideString DialogFolder(const WideString& Folder) { return PathToWide(ResolvePath(Folder)); }

// The device's services are freed and the device goes; the tree follows once the bracket
// its log-out opened is closed.
void FreeLoggedOutDevice(TDevice* Device) {
  TDeviceManager& manager = *DeviceManager();
  Device->FreeServices();
  manager.DestroyDevice(Device);
  manager.ModelManager().EndOfUpdate();
}

// The values a finished install script left in its first dictionary become the install
// settings; a change marks them to be written at exit. A script that broke off is no
// reason to fail here.
void TakeBackInstallValues(TScriptTaskInterface* Task) {
  try {
    TSLContext* context = Task->GetContext();
    const auto* first = context ? dynamic_cast<TSLDictionary*>(context->DictStack()->GetObjAtIndex(0)) : nullptr;
    if (first && TakeInstallValues(*first, InstallSection())) MainForm->FInstallConfigChangedByScript = true;
  } catch (const std::exception& e) {
    LogWarning(std::string("TTreeAppForm.ScriptTaskFinish: ") + e.what());
  }
}

}  // namespace

TStatusService* TTreeAppForm::SelectedStatusService() const {
  TDevice* device = CurrentDevice();
  if (!device || !FStatusClient.GetConnected()) return nullptr;
  return device->Sibling<TStatusService>("StatusService");
}

TStatusService* TTreeAppForm::AskedStatusService(const char* Key) const {
  TStatusService* status = SelectedStatusService();
  if (!status) return nullptr;
  // The drive selected once the question closed may be another one.
  const TLookAgain asked(status);
  TModalResult answer = mrNone;
  AskAlone([&] {
    answer = MessageDlg(GetInfoSysText(Utf8ToWide(Key)), mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbCancel));
  });
  return answer == mrYes && asked.Held() ? status : nullptr;
}

void TTreeAppForm::ConnectDeviceCommands() {
  Wire("AcStop", [this] {
    const TStatusService* status = SelectedStatusService();
    if (!status) return;
    // A drive that stands is started: the button shows the start image then, and nothing
    // else on the menus or tool bar starts it again.
    if (!status->GetRunning()) return StartSelected();
    if (TStatusService* asked = AskedStatusService("Wrn_GeneralStopFirmware")) asked->StopDevice();
  });
  Wire("ResetAct", [this] {
    if (TStatusService* status = AskedStatusService("Wrn_GeneralReboot")) status->ResetDevice();
  });
  Wire("AcStart", [this] { StartSelected(); });
  Wire("BlinkDeviceAct", [this] {
    TStatusService* status = SelectedStatusService();
    if (status && status->GetOnline()) status->BlinkDevice();
  });
  Wire("SetupAct", [this] { SetupExecute(true); });
  Wire("LoadMotDefAct", [this] { SetupExecute(false); });
  Wire("LogoutAct", [this] { LogoutActExecute(); });
  Wire("AcGoOffline", [this] {
    if (TStatusService* status = AskedStatusService("Wrn_GeneralGoOffline")) status->GoOffline();
  });
  Wire("Default", [this] { DefaultExecute(); });
  Wire("AdvancedSave", [this] { AdvancedSaveExecute(); });
  Wire("SuppressParRangeCheckAct", [this] {
    if (CurrentState().Level == LevelDeveloper)
      SetRangeCheckSuppressed(CurrentDevice(), !RangeCheckSuppressed(CurrentDevice()));
  });
  Wire("SaveAllV", [this] { SaveAllVExecute(); });
  Wire("AcRunScript", [this] { AcRunScriptExecute(); });
  Wire("Backup", [this] { BackupExecute(); });
  Wire("ShowSwitchIntf", [this] { ShowSwitchIntfExecute(); });
  Wire("GetDataToPrgmAct", [this] {
    TPortAppDlgForm dialog(this);
    dialog.exec();
  });
  FRebootTimer = new QTimer(this);
  FRebootTimer->setObjectName("RebootBlinkTimer");
  FRebootTimer->setInterval(RebootBlinkUpdateMs);
  connect(FRebootTimer, &QTimer::timeout, this, [this] {
    const TStatusService* status = SelectedStatusService();
    const bool pnp = status && status->GetPnPRunning();
    QAction* reboot = Action("ResetAct");
    reboot->setProperty("ImageIndex", NextRebootImage(pnp, UpdateCounter, reboot->property("ImageIndex").toInt()));
    if (!pnp) FRebootTimer->stop();
  });
}

void TTreeAppForm::StartSelected() {
  TStatusService* status = SelectedStatusService();
  if (status && status->GetOnline() && !status->GetRunning()) status->StartDevice();
}

void TTreeAppForm::UpdateDeviceCommands(const TCommanderState& State) {
  Action("AcStop")->setProperty("ImageIndex", StopImage(State.Running));
  if (State.PnPRunning && !FRebootTimer->isActive()) FRebootTimer->start();
  if (!State.PnPRunning) Action("ResetAct")->setProperty("ImageIndex", RebootImage);
  // The range check can be switched off by developers only: anyone else has it on.
  if (State.Level != LevelDeveloper) SetRangeCheckSuppressed(CurrentDevice(), false);
  Action("SuppressParRangeCheckAct")->setChecked(RangeCheckSuppressed(CurrentDevice()));
}

void TTreeAppForm::SetupExecute(bool Firmware) {
  const bool debug = ShiftHeld();
  TStatusService* status = SelectedStatusService();
  if (!status) return;
  const WideString file =
      TLookAgain(status)
          .Run([&] {
            return Firmware ? MainForm->ExecuteOpenDialog(WideString(), FirmwareFilter, u"h86")
                            : MainForm->ExecuteOpenDialog(DialogFolder(WorkDir + u"Configurations\\GR3"),
                                                          ConfigurationFilter, u"GR3");
          })
          .value_or(WideString());
  if (!file.empty()) status->SetupDevice(WideToAnsi(file), debug);
}

// ---- Log-out ----

void TTreeAppForm::LogoutActExecute() {
  TDevice* device = CurrentDevice();
  if (!device || !FStatusClient.GetConnected()) {
    if (device && device->GetUserPermission() == LevelDeveloper) LogInfo("Status Client is not connected!");
    return;
  }
  // A log-out asked again while the first one runs is part of it.
  if (device->State() == dstStarted) LogOutDevice(device, nullptr);
}

void TTreeAppForm::LogOutDevice(TDevice* Device, std::function<void()> LoggedOut) {
  Device->ModifiedValues(nullptr);
  DeviceManager()->ModelManager().BeginUpdate();
  // The window may close before the device has stopped: the device goes all the same.
  Device->ShutDownServices([LoggedOut = std::move(LoggedOut)](TDevice* Sender) {
    FreeLoggedOutDevice(Sender);
    if (LoggedOut) LoggedOut();
  });
}

// ---- Parameters and configuration ----

void TTreeAppForm::DefaultExecute() {
  const bool debug = CtrlHeld();
  TDevice* device = CurrentDevice();
  if (!device || !FStatusClient.GetConnected()) return;
  ExecuteDefaultParameters(device, SafetyDefaultOffered(SafetyDefaultValue(device)), debug);
}

void TTreeAppForm::AdvancedSaveExecute() {
  TDevice* device = CurrentDevice();
  auto* module = device && FStatusClient.GetConnected() ? device->Sibling<TModuleService>("ModuleService") : nullptr;
  if (!module) return;
  const WideString file = TLookAgain(module)
                              .Run([&] { return ExecuteSaveDialog(ProjectFilter, u"vxc2", OpenSaveConfigDir); })
                              .value_or(WideString());
  if (file.empty()) return;
  FFileName = WideToAnsi(file);
  module->SetAdvSaveFlag(true);
  module->SetFileName(FFileName);
  module->Save();
  OpenSaveConfigDir = FolderOfFile(file);
}

void TTreeAppForm::SaveAllVExecute() {
  TDevice* device = CurrentDevice();
  if (!device) return;
  SaveAllV1().ShowSAV(device);
  if (!SaveAllV1().Ok_Clickt) return;
  FSaveAllFlag = true;
  FillDeviceList();
  const WideString file =
      ExecuteSaveDialog(ProjectFilter, u"vxc2", OpenSaveConfigDir + u"Config_on_Close" + AnsiToWide(GetTimeString()));
  if (file.empty()) {
    // The variables were read as DEVELOPER: each drive so switched gets its user back (one
    // that was not keeps its own, which the module service holds no copy of). The drives
    // are listed again: one may have gone while the file was chosen.
    FillDeviceList();
    for (const TDeviceListEntry& entry : DeviceList) {
      auto* module = entry.Device->Sibling<TModuleService>("ModuleService");
      if (!module || !module->SaveAllUserFlag) continue;
      entry.Device->SetStrVar(u"UserName", module->TempUserString);
      module->SaveAllUserFlag = false;
    }
    return;
  }
  SaveAll(WideToAnsi(file));
}

// ---- Drive image ----

void TTreeAppForm::BackupExecute() {
  const bool debug = ShiftHeld();
  TDevice* device = CurrentDevice();
  if (!device || !FStatusClient.GetConnected()) return;
  TStartAddrSizeDialog dialog(this);
  if (TLookAgain(device).Run([&] { return dialog.exec(); }) != QDialog::Accepted) return;
  std::unique_ptr<TScriptTaskInterface> task;
  try {
    const std::int64_t start = dialog.StartAddress(), size = dialog.Size();
    task.reset(TheStorageManager().CreateScriptTask());
    TRef<TSLContextImplementation> context(TheStorageManager().CreateContext(false));
    context->FScriptName = "ExportFlashSectorToFile";
    task->SetContext(context.get());
    task->SetDebug(debug);
    TRef<TSLStorageObject> script(TheStorageManager().GetObject(ImageScript, saRead, true));
    task->SetScript(CheckedCast<TSLBlock>(script->GetData()));
    task->PushParameter(MakeRef<TSLString>(AnsiToWide(device->Name())).get());
    task->PushParameter(MakeRef<TSLLongint>(start).get());
    task->PushParameter(MakeRef<TSLLongint>(size).get());
    task->SetAutoFree(true);
    // An image that could not be read or written must not pass for saved.
    task->OnFinished = [](TScriptTaskInterface* Sender) {
      if (Sender->Result != 0) ShowMessage(AnsiToWide("Save Image: " + Sender->GetErrorMsg()));
    };
    task.release()->Start();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// ---- Firmware install by script ----

void TTreeAppForm::InstallOverScan(int IPVersion, std::uint32_t IPv4, const WideString& IPv6) {
  FInstallOverride = IPVersion == 6 ? TInstallOverride{0, IPv6} : TInstallOverride{IPv4, WideString()};
  AcRunScriptExecute();
}

void TTreeAppForm::AcRunScriptExecute() {
  const bool debug = ShiftHeld();
  // Whatever happens, the scanned address serves this command only.
  const TInstallOverride scanned = std::exchange(FInstallOverride, {});
  MainForm->EndWorkspacePrompt();
  const WideString differing =
      TestFirmwareFolders(MainForm->Settings.FirmwareFolderFlag, WorkDir + u"Firmware", AppDataDirLocal + u"Firmware");
  if (!differing.empty() &&
      MessageDlg(GetInfoSysText(u"Wrn_DifferenceExeAppData") + u"\"" + differing + u"\"", mtConfirmation,
                 MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) != mrYes)
    return;
  const WideString file =
      MainForm->ExecuteOpenDialog(DialogFolder(AppDataDirLocal + u"Firmware"), ScriptFilter, WideString());
  if (file.empty()) return;
  ScriptName = WideToAnsi(file);
  try {
    StartInstallScript(file, debug, nullptr, scanned, nullptr);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TTreeAppForm::StartInstallScript(const WideString& File, bool Debug, TSLDictionary* Parameter,
                                      const TInstallOverride& Override,
                                      std::function<void(TScriptTaskInterface*)> Finished) {
  std::unique_ptr<TScriptTaskInterface> task(TheStorageManager().CreateScriptTask());
  task->SetDebug(Debug);
  task->LoadScript(WideToAnsi(File));
  task->SetAutoFree(true);
  // The window may close while the script runs: the settings are taken back all the same.
  task->OnFinished = [self = QPointer(this), Finished = std::move(Finished)](TScriptTaskInterface* Sender) {
    if (self)
      self->ScriptTaskFinish(Sender);
    else
      TakeBackInstallValues(Sender);
    if (self && Finished) Finished(Sender);
  };
  std::filesystem::current_path(ResolvePath(FolderOfFile(File)));
  if (Parameter) task->PushParameter(Parameter);
  AddInstallValues(*CheckedCast<TSLDictionary>(task->GetContext()->DictStack()->GetObjAtIndex(0)), InstallSection(),
                   Override);
  task.release()->Start();
}

void TTreeAppForm::ScriptTaskFinish(TScriptTaskInterface* Sender) { TakeBackInstallValues(Sender); }

}  // namespace vt
