// The view the commander windows show for the project's root, the safety view, the
// control panel, the command table, the configuration page, the curve lists, the message
// and error lists and the check-list dialog: made once at start, with the windows.
#include "config/forms/ConfigAppView.h"
#include "config/forms/SafetyView.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "curves/forms/CurveListView.h"
#include "devices/DeviceManager.h"
#include "logs/forms/EventLogView.h"
#include "shell/forms/commander/ProjectInfoForm.h"
#include "shell/forms/startup/MainForm.h"

namespace vt {

void TMainForm::InstallApplicationViews() {
  FProjectInfoView = std::make_unique<TProjectInfoFormFactory>();
  DeviceManager()->ModelManager().Root()->View = FProjectInfoView.get();
  InstallSafetyView();
  InstallCurveListView();
  InstallLogViews();
  InstallControlPanelView();
  InstallConfigView();
  InstallCommandTableView();
}

// The root must not keep the factory that goes with this form.
void TMainForm::UninstallApplicationViews() {
  TDeviceManager* manager = DeviceManager();
  if (!manager || !FProjectInfoView) return;
  if (manager->ModelManager().Root()->View == FProjectInfoView.get()) manager->ModelManager().Root()->View = nullptr;
}

}  // namespace vt
