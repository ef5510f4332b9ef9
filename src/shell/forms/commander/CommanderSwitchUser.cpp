// "Switch User": the selected device works on under another user level without a new
// login on the drive. The password is checked against the drive's own level password
// parameters (the developer's against the program's digest); on success what the new
// level may see is refreshed. No telegram goes to the drive. See CommanderWindow.h.
#include <QLabel>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceService.h"
#include "devices/MasterUPIDs.h"
#include "devices/ModelTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "devices/services/ModuleService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/objects/LookAgain.h"
#include "shell/ShellLimits.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/devices/PasswordDialog.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The value a level's password parameter shows, in its display mode and the device's
// unit system; none when the drive has no such parameter or did not give its value (an
// empty password would let anybody in).
std::optional<AnsiString> ShownValue(const TParameterService& Service, std::int32_t UPID) {
  TParameter* parameter = Service.FindParameter(UPID);
  if (!parameter || !parameter->GetValid()) return std::nullopt;
  const auto* units = Service.Device()->Sibling<TUnitService>("UnitService");
  TValueRec value;
  parameter->GetScaledValue(value, units ? units->GetUnitSystem() : usMetric, parameter->GetDisplayModeStr());
  return value.ValueStr.str();
}

// The user name to store when Password lets Name in (compared without case); empty
// when it does not.
AnsiString CheckedUser(const TParameterService& Service, const AnsiString& Name, const AnsiString& Password) {
  const AnsiString user = UpperCaseAnsi(Name);
  const auto matches = [&](std::int32_t UPID) { return ShownValue(Service, UPID) == Password; };
  if (user == "GUEST") return user;
  if (user == "USER" && matches(UserPasswordUPID)) return user;
  if (user == "SERVICE" && matches(ServicePasswordUPID)) return user;
  if (user == "DEVELOPER" && CompareMD5(MD5Value(Password), pswDeveloper)) return user;
  return {};
}

// Shows each section, at any depth, exactly when the service's read mask and the
// section's permission share a bit.
void ShowSections(const TVariableService& Service, TDirItem& Section) {
  Section.Model()->SetVisible((Service.GetPermissionRead() & Section.FPermission) != 0);
  for (int i = 0; i < Section.GetDirCount(); ++i) ShowSections(Service, *Section.GetDirItem(i));
}

// The device's service entries and variable sections as the device's user level may see them.
void ShowServiceEntries(TDevice& Device) {
  const auto* modules = Device.Sibling<TModuleService>("ModuleService");
  for (int i = 0; i < Device.GetServiceCount(); ++i) {
    TDeviceService* service = Device.GetServiceWithIndex(i);
    if (!service->Model()) continue;
    service->Model()->SetVisible(service->ServiceStatus() == dsStarted &&
                                 (!modules || modules->IsServiceActive(service->ServiceName(), true)) &&
                                 (service->GetHasReadPermission() || service->GetHasWritePermission()));
  }
  auto* variables = Device.Sibling<TVariableService>("VariableService");
  if (!variables || !variables->Model() || !variables->Model()->GetVisible()) return;
  for (int i = 0; i < variables->DirCount(); ++i) ShowSections(*variables, *variables->GetDirItem(i));
}

}  // namespace

void TTreeAppForm::SwitchUserExecute() {
  TDevice* device = MainTreeView->Selected() ? CurrentDevice() : nullptr;
  auto* parameters = device ? device->Sibling<TParameterService>("ParameterService") : nullptr;
  if (!parameters) return;
  const WideString previous = device->GetStrVar(u"UserName");
  TPasswordDlg dialog(this);
  dialog.SetCRCEditVisibility(false);
  dialog.SetUserStringLength(0);
  dialog.SetPassStringLength(0);
  dialog.setWindowTitle("Switch User");
  dialog.InfoMsg->setText("Please give user name and password to switch!");
  dialog.SetUserName(previous);
  AnsiString user;
  const TLookAgain opened(device, parameters);
  for (;;) {
    if (opened.Run([&] { return dialog.exec(); }) != QDialog::Accepted) return;
    user = CheckedUser(*parameters, WideToAnsi(dialog.GetUserName()), WideToAnsi(dialog.GetPassword()));
    if (!user.empty()) break;
    ShowMessage(u"Wrong user name or password!");
    // The dialog opens again only for a drive that is still there.
    if (!opened.Held()) return;
  }
  device->SetStrVar(u"UserName", AnsiToWide(user));
  device->SetStrVar(u"Password", user == "GUEST" ? WideString() : dialog.GetPassword());
  if (AnsiToWide(user) == previous) return;
  parameters->UpdateVisibility();
  TModelUpdate bracket(device->Model()->Owner());
  // A drive without its name parameter keeps the caption it has.
  if (const AnsiString caption = TextValueOrEmpty(parameters, DriveNameUPID); !caption.empty())
    DeviceManager()->SetDeviceCaption(device->Name(), caption);
  ShowServiceEntries(*device);
  UpdateDisplayModeMenus();
  ActionListUpdate();
}

}  // namespace vt
