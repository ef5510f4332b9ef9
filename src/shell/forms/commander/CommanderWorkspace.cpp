// The commander's workspace files: "Save Login..." writes how to log in to every online
// drive again, "Open Login..." reads such a file and hands its drives to the main state
// machine, which logs in to them one after the other. GUI thread only.
#include <QCheckBox>

#include <exception>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/projects/Workspace.h"

namespace vt {

namespace {

const char16_t* const WorkspaceFilter = u"Vorlix Workspace (*.vws)|*.vws";

void ShowError(const std::exception& Error) {
  LogError(Error.what());
  MessageDlg(Utf8ToWide(Error.what()), mtError, MsgDlgButton(mbOK));
}

}  // namespace

void TTreeAppForm::SaveWorkSpaceExecute() {
  const WideString name = ExecuteSaveDialog(WorkspaceFilter, u".vws", OpenSaveWorkspaceDir);
  if (name.empty()) return;
  try {
    SaveLogin(name);
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TTreeAppForm::SaveLogin(const WideString& FileName) {
  std::vector<TDevice*> devices;
  TDeviceManager& manager = *DeviceManager();
  for (int i = 0; i < manager.GetDeviceCount(); ++i) devices.push_back(manager.GetDeviceAtIndex(i));
  WriteWorkspace(FileName, devices);
}

void TTreeAppForm::SaveDeviceLogin(const WideString& FileName, TDevice* Device) {
  WriteWorkspace(FileName, Device ? std::vector<TDevice*>{Device} : std::vector<TDevice*>{});
}

void TTreeAppForm::OpenWorkSpaceExecute() {
  if (TPWDialogForm* window = MainForm->WorkspaceLoginWindow()) {
    window->UseforallChBox->setChecked(true);
    window->WorkspaceFlag = true;
    window->firstFlag = true;
  }
  const WideString name = MainForm->ExecuteOpenDialog(OpenSaveWorkspaceDir, WorkspaceFilter, u"vws");
  if (!name.empty()) OpenLogin(name);
}

void TTreeAppForm::OpenLogin(const WideString& FileName) {
  TRef<TSLArray> devices;
  try {
    devices = ReadWorkspaceDevices(FileName);
  } catch (const std::exception& e) {
    return ShowError(e);
  }
  if (devices->Count() == 0) return;
  // A login under way would be lost.
  if (!MainForm->OpenWorkSpace(devices.get()))
    MessageDlg(u"A login is in progress. Open the workspace again when it has ended.", mtWarning, MsgDlgButton(mbOK));
}

}  // namespace vt
