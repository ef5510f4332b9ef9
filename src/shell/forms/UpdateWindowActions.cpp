// The update windows' commands; see UpdateWindowActions.h.
#include "shell/forms/UpdateWindowActions.h"

#include <QTimer>
#include <QWidget>

#include <exception>

#include "platform/Dialogs.h"
#include "runtime/DebugLog.h"

#include "shell/UpdateChecks.h"
#include "shell/forms/MainForm.h"
#include "shell/forms/UpdateWindowsSetup.h"
#include "ui/forms/NamedControl.h"
#include "update/forms/HandlerGuard.h"
#include "update/forms/NewsForm.h"
#include "update/forms/OldReleaseWindow.h"
#include "update/forms/UpdateDialogs.h"
#include "update/forms/UpdateMotorForm.h"

namespace vt {

namespace {

// Looks for a window of this type among the commander's children and makes one only when there is
// none. The commander is its Qt parent and deletes it, so callers must not.
template <class TWindow>
TWindow* WindowOf(QWidget* Commander) {
  auto* window = ChildOf<TWindow>(Commander);
  return window ? window : new TWindow(Commander);
}

// A failure of the window is shown by its code.
void UserCheckServerForMotorUpdates(QWidget* Commander) {
  // The try also covers the window's construction. The log gets the exception's text, the user
  // only the code, and nothing escapes into Qt's event handling.
  try {
    WindowOf<TUpdateMotorForm>(Commander)->exec();
  } catch (const std::exception& e) {
    LogWarning(std::string("Motor update window: ") + e.what());
    ShowMessage(u"Error code 4D41494E");
  }
}

// Reads the matrix, then shows the window without waiting for it.
void ShowOlderReleases(QWidget* Commander) {
  TOldReleaseWindow* window = WindowOf<TOldReleaseWindow>(Commander);
  // When preparing fails, the window is not shown at all.
  if (!Guarded(OldReleasesErrorCode, [window] { window->prepareShow(); })) return;
  // The window is the timer's context object: if the commander closes and deletes it within the
  // 100 ms, Qt drops the call instead of using a dead pointer.
  QTimer::singleShot(100, window, [window] {
    window->show();
    window->raise();
  });
}

}  // namespace

// The commands keep the bare Commander pointer, so they must not be run after it is gone. MainForm
// is read when a command runs, not while wiring.
void WireUpdateWindowActions(QWidget* Commander, const TWireAction& On, const std::function<void()>& CheckUpdateOption) {
  On("CheckMotorUpdateAct", [Commander] { UserCheckServerForMotorUpdates(Commander); });
  On("UpdateOldReleasesAct", [Commander] { ShowOlderReleases(Commander); });
  On("LocalOpt", [Commander, CheckUpdateOption] {
    // exec returns only after the dialog is closed; the option is then checked again whatever the
    // answer was, since the local setting may have changed.
    WindowOf<TAskPathWindow>(Commander)->exec();
    CheckUpdateOption();
  });
  On("CheckForUpdates", [] { MainForm->FUpdateChecks->UserCheckServerForSoftwareUpdates(); });
  On("CheckForNewsUpdatesAct", [Commander] {
    MainForm->FUpdateChecks->UserCheckServerForNewsUpdates();
    // At the commander's top right, where the news window shows once its pictures came.
    TNewsFormV2& news = NewsFormV2();
    // The right edges are 3 pixels apart: a frame at left 100, 800 wide, with news 300 wide gives
    // 100 + 800 - 300 - 3 = 597. A frame top of 50 gives 127.
    const QRect frame = Commander->frameGeometry();
    news.move(frame.left() + frame.width() - news.width() - 3, frame.top() + 77);
  });
  On("CheckForNewsUpdatesatProgramStartup", [] {
    TViewSettings& settings = MainForm->Settings;
    // Toggles the setting: 0 becomes 1, and any other value becomes 0.
    settings.AutoCheckForNewsUpdates = settings.AutoCheckForNewsUpdates == 0 ? 1 : 0;
  });
  On("ServerIdInfoAct", [Commander] { WindowOf<TServerIdInfoForm>(Commander)->exec(); });
}

}  // namespace vt
