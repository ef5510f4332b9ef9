// The update windows' commands; see UpdateWindowActions.h.
#include "shell/forms/updates/UpdateWindowActions.h"

#include <QWidget>

#include <exception>

#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"

#include "shell/forms/startup/MainForm.h"
#include "shell/forms/updates/UpdateWindowsSetup.h"
#include "shell/updates/UpdateChecks.h"
#include "ui/forms/NamedControl.h"
#include "update/forms/HandlerGuard.h"
#include "update/forms/NewsForm.h"
#include "update/forms/OldReleaseWindow.h"
#include "update/forms/UpdateDialogs.h"
#include "update/forms/UpdateMotorForm.h"

namespace vt {

namespace {

template <class TWindow>
TWindow* WindowOf(QWidget* Commander) {
  auto* window = ChildOf<TWindow>(Commander);
  return window ? window : new TWindow(Commander);
}

// The windows whose handlers wait for downloads live as long as the program: a commander
// that closes meanwhile does not take them along.
template <class TWindow>
TWindow& ProgramWindow() {
  static auto* window = new TWindow();
  return *window;
}

// A failure of the window is shown by its code.
void UserCheckServerForMotorUpdates() {
  try {
    ProgramWindow<TUpdateMotorForm>().exec();
  } catch (const std::exception& e) {
    LogWarning(std::string("Motor update window: ") + e.what());
    ShowMessage(u"Error code 4D41494E");
  }
}

// Shows the window without waiting for it; it reads the matrix while shown, so that its
// progress shows and its "Cancel" can end the download.
void ShowOlderReleases() {
  TOldReleaseWindow& window = ProgramWindow<TOldReleaseWindow>();
  if (window.isVisible()) return window.raise();
  window.show();
  window.raise();
  Guarded(OldReleasesErrorCode, [&window] { window.prepareShow(); });
}

}  // namespace

void WireUpdateWindowActions(QWidget* Commander, const TWireAction& On,
                             const std::function<void()>& CheckUpdateOption) {
  On("CheckMotorUpdateAct", [] { UserCheckServerForMotorUpdates(); });
  On("UpdateOldReleasesAct", [] { ShowOlderReleases(); });
  On("LocalOpt", [Commander, CheckUpdateOption] {
    WindowOf<TAskPathWindow>(Commander)->exec();
    CheckUpdateOption();
  });
  On("CheckForUpdates", [] { MainForm->FUpdateChecks->UserCheckServerForSoftwareUpdates(); });
  On("CheckForNewsUpdatesAct", [Commander] {
    MainForm->FUpdateChecks->UserCheckServerForNewsUpdates();
    // At the commander's top right, where the news window shows once its pictures came.
    TNewsFormV2& news = NewsFormV2();
    const QRect frame = Commander->frameGeometry();
    news.move(frame.left() + frame.width() - news.width() - 3, frame.top() + 77);
  });
  On("CheckForNewsUpdatesatProgramStartup", [] {
    TViewSettings& settings = MainForm->Settings;
    settings.AutoCheckForNewsUpdates = settings.AutoCheckForNewsUpdates == 0 ? 1 : 0;
  });
  On("ServerIdInfoAct", [Commander] { WindowOf<TServerIdInfoForm>(Commander)->exec(); });
}

}  // namespace vt
