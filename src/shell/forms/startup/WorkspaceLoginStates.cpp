// The main state machine's workspace logins: the drives of a workspace file, one after the
// other, each from the profile "VorlixOnline" with the port, address and login its entry
// holds; a drive that fails is shut down and gone before the next one starts, and the
// Abort of the login information window ends the workspace there. GUI thread only.
#include "comm/login/WorkspaceLoginPrompt.h"
#include "devices/Device.h"
#include "devices/forms/LoginInfoForm.h"
#include "runtime/settings/ApplicationState.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/projects/Workspace.h"

namespace vt {

// A workspace entry's own login is kept: the window answers only for a drive that
// brought no user name, while a workspace opened by the commander is logged in to.
void TMainForm::InstallWorkspaceLoginPrompt() {
  SetWorkspaceLoginPrompt([this](TDevice& Device) {
    if (!FPWDialogForm || !FPWDialogForm->WorkspaceFlag || !Device.GetStrVar(u"UserName").empty()) return;
    FPWDialogForm->Device = &Device;
    FPWDialogForm->Start();
  });
}

TPWDialogForm* TMainForm::WorkspaceLoginWindow() {
  return MadeOnFirstUse(FPWDialogForm, [] { return std::make_unique<TPWDialogForm>(); });
}

void TMainForm::EndWorkspacePrompt() {
  if (FPWDialogForm) FPWDialogForm->WorkspaceFlag = false;
}

bool TMainForm::OpenWorkSpace(TSLArray* DevArray) {
  if (MainState != stReady) return false;
  FDevArray = TRef<TSLArray>(DevArray);
  WorkspaceDevIndex = 0;
  MainState = stWorkSpaceOpenDevice;
  MainSignal.SetReady(true);
  return true;
}

void TMainForm::WorkSpaceOpenDeviceStep() {
  FLoginAbortRequest = ApplicationState().LoginAbortRequest = false;
  FWorkspaceEntryFailing = false;
  const auto* entry = CheckedCast<TSLDictionary>(FDevArray->GetObjAtIndex(WorkspaceDevIndex));
  ChooseDeviceName();
  TDevice* device = NewDevice(FDeviceName, "VorlixOnline");
  ApplyWorkspaceEntry(*device, *entry);
  StartDevice(device);
  MainState = stWorkSpaceWaitDevice;
  PostInfoMessage();
}

void TMainForm::WorkSpaceWaitDeviceStep(TMxTask* Task) {
  TDevice* device = CurrentDevice;
  if (!device) return WorkSpaceEntryFailed();
  const bool more = WorkspaceDevIndex + 1 < FDevArray->Count();
  switch (device->State()) {
    case dstStarted:
      if (more) ++WorkspaceDevIndex;
      return FileStartedDevice(device, more ? stWorkSpaceOpenDevice : stReady);
    case dstError:
      if (!FWorkspaceEntryFailing) {
        FWorkspaceEntryFailing = true;
        OpenBrackets();
        ReportFailure();  // its completion destroys the device and wakes the machine
      }
      if (!CurrentDevice) return WorkSpaceEntryFailed();
      return WaitForSignal(Task, MxLongestWait);
    default:
      return WaitForSignal(Task, MxLongestWait);
  }
}

void TMainForm::WorkSpaceEntryFailed() {
  FWorkspaceEntryFailing = false;
  const bool more = WorkspaceDevIndex + 1 < FDevArray->Count();
  if (!more || FLoginAbortRequest) {
    MainState = stReady;
    FDevArray = nullptr;
    return;
  }
  ++WorkspaceDevIndex;
  MainState = stWorkSpaceOpenDevice;
  if (LoginInfoForm) LoginInfoForm->close();
}

}  // namespace vt
