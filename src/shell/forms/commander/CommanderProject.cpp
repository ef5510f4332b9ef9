// The commander's project files: "Import..." of a project container (through the
// open-project dialog) or of one drive's configuration, "Export..." of the chosen drives
// into one project file, and the save of every drive that "Save All" starts; see
// CommanderWindow.h, ProjectFiles.h and ProjectSave.h.
#include <QAction>
#include <QPointer>

#include "config/forms/SaveConfigDialog.h"
#include "devices/Device.h"
#include "devices/forms/ModCheckForm.h"
#include "devices/services/ModuleService.h"
#include "platform/Dialogs.h"
#include "platform/FileOperations.h"
#include "platform/Format.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/ApplicationState.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/projects/OpenProjectDialog.h"
#include "shell/forms/startup/MainForm.h"

namespace vt {

namespace {

constexpr char16_t ImportFilter[] = u"Configuration (*.vxc2)|*.vxc2|All files (*.*)|*.*";
constexpr char16_t ExportFilter[] = u"Configuration (*.vxc2)|*.vxc2";
constexpr char16_t ConfigExtension[] = u"vxc2";

std::vector<AnsiString> NamesOf(const std::vector<TTreeAppForm::TDeviceListEntry>& List) {
  std::vector<AnsiString> names;
  for (const TTreeAppForm::TDeviceListEntry& entry : List) names.push_back(entry.Name);
  return names;
}

// The folder of a chosen file, as the next file dialog opens it.

}  // namespace

void TTreeAppForm::ConnectProjectCommands() {
  Wire("AcOpen2", [this] {
    // A file that cannot be read ends the command with its reason.
    try {
      AcOpen2Execute();
    } catch (const std::exception& e) {
      MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
    }
  });
  Wire("AcSave2", [this] { AcSave2Execute(); });
}

TProjectSave& TTreeAppForm::ProjectSave() {
  if (!FProjectSave) FProjectSave = std::make_unique<TProjectSave>(this);
  return *FProjectSave;
}

// ---- Import ----

bool TTreeAppForm::NewFile(const AnsiString& FileName) {
  const bool project = MainForm->IsNewFile(FileName);
  FProjDataDict = MainForm->FProjDataDict;
  return project;
}

void TTreeAppForm::AcOpen2Execute() {
  FProjDataDict = MakeRef<TSLDictionary>();
  ApplicationState().ConfigTooLongString = false;
  if (!FStatusClient.GetConnected()) return;
  TDevice* device = CurrentDevice();
  auto* module = device ? device->Sibling<TModuleService>("ModuleService") : nullptr;
  if (!module) return;
  const WideString file =
      TLookAgain(device, module)
          .Run([&] { return MainForm->ExecuteOpenDialog(OpenSaveConfigDir, ImportFilter, ConfigExtension); })
          .value_or(WideString());
  if (file.empty()) return;
  const AnsiString name = WideToAnsi(file);
  module->SetFileName(name);
  MainForm->FTempFileName = name;
  OpenSaveConfigDir = FolderOfFile(file);
  if (NewFile(name)) {
    TOpenprojectconfig* dialog = MainForm->OpenProjectDialog();
    dialog->SetProject(*FProjDataDict);
    dialog->SetSelDevice(device);
    dialog->show();
    return;
  }
  if (device->GetUserPermission() == 1)
    module->LoadAll();
  else
    module->Load();
  // This commander may be closed before the load ends.
  module->ResponseEvent = [window = QPointer<TTreeAppForm>(this)](void*) {
    if (window) window->ModuleSrvResponse();
  };
}

void TTreeAppForm::ModuleSrvResponse() { activateWindow(); }

// ---- Export ----

int TTreeAppForm::FSave() {
  std::vector<TDevice*> devices;
  for (const TDeviceListEntry& entry : DeviceList) devices.push_back(entry.Device);
  FIntNameList = ProjectInterfaceKeys(devices);
  // Drops the interfaces a drive of its kind may not export and ticks every item.
  TModCheckForm(this).InitExport(FIntNameList, devices);
  if (FSaveAllFlag) return 1;
  TSaveConfDlgForm& dialog = SaveConfDlgForm();
  dialog.Init(CurrentDevice(), FIntNameList, devices);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // The drives are listed again: one may have gone while the dialog was open.
  FillDeviceList();
  std::erase_if(DeviceList, [](const TDeviceListEntry& Entry) { return !Entry.Device->SaveSelected; });
  return DeviceList.empty() ? 0 : 1;
}

bool TTreeAppForm::ExportRunning() {
  if (!ProjectSave().Running()) return false;
  ShowMessage(AnsiToWide(Format("An export is running: '%s' is written first. Export again once it has ended.",
                                ProjectSave().FileName())));
  return true;
}

bool TTreeAppForm::StartProjectSave(std::vector<AnsiString> DeviceNames) {
  return !ExportRunning() && ProjectSave().Start(std::move(DeviceNames), FIntNameList, FFileName);
}

void TTreeAppForm::AcSave2Execute() {
  if (!FStatusClient.GetConnected()) return;
  // A second export would work on the lists of the running one: it waits for its end.
  if (ExportRunning()) return;
  FSaveAllFlag = false;
  FillDeviceList();
  for (const TDeviceListEntry& entry : DeviceList)
    if (auto* module = entry.Device->Sibling<TModuleService>("ModuleService")) module->SetImportAborted(false);
  if (DeviceList.empty() || !FSave()) return;
  // The chosen drives by name: one logged out while the file is chosen stops the save as gone.
  std::vector<AnsiString> chosen = NamesOf(DeviceList);
  const WideString file = ExecuteSaveDialog(ExportFilter, ConfigExtension, OpenSaveConfigDir);
  if (file.empty()) return;
  FFileName = WideToAnsi(file);
  if (!StartProjectSave(std::move(chosen))) return;
  OpenSaveConfigDir = FolderOfFile(file);
  FFileNameOnly = ProjectFileNameOnly(FFileName);
  FNameWrite.Start(NamesOf(DeviceList), FFileNameOnly);
}

bool TTreeAppForm::SaveAll(const AnsiString& FileName) {
  if (ExportRunning()) return false;
  FSaveAllFlag = true;
  FillDeviceList();
  FFileName = FileName;
  FSave();
  return StartProjectSave(NamesOf(DeviceList));
}

}  // namespace vt
