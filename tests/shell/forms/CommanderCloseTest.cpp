// The whole program in child processes of the test, offscreen: closing the last commander
// ends the message loop and writes the per-user settings, which the next start reads
// back: a view setting, the login time-out and the login dialog's choices.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "OffscreenApp.h"
#include "TempFolder.h"
#include "comm/SharedLinkState.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "platform/TextConversion.h"
#include "shell/forms/CommanderWindow.h"
#include "shell/forms/MainForm.h"
#include "ui/forms/IpAddressEdit.h"

using namespace vt;

namespace {

// Runs in the child: the program until its commander shows, then AtCommander, then the
// close. 0 when the program ended by the close and AtCommander agreed, else the step
// that failed.
int CloseTheCommander(const std::filesystem::path& Home, const std::function<bool(TMainForm&)>& AtCommander) {
  const TOffscreenApp app(Home);
  TMainForm form(Utf8ToWide(VT_PROGRAM), {});
  form.FormCreate();
  QString title;
  bool agreed = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      // Once the main task has read the login settings into the dialog.
      if (auto* commander = dynamic_cast<TTreeAppForm*>(w);
          commander && commander->isVisible() && form.MainState != stStartup) {
        title = commander->windowTitle();
        watch.stop();
        agreed = AtCommander(form);
        commander->close();
      }
  });
  watch.start(10);
  form.Run();
  form.FormClose();
  if (title != "Vorlix-Talk") return 2;
  return agreed ? 0 : 3;
}

// The per-user folder of both runs. A death test's child runs the test anew from its
// start: it takes the parent's folder from the environment instead of making its own.
std::filesystem::path SharedHome(std::optional<TempFolder>& Own) {
  if (const char* home = std::getenv("VT_CLOSE_TEST_HOME")) return home;
  Own.emplace();
  ::setenv("VT_CLOSE_TEST_HOME", Own->Path().c_str(), 1);
  return Own->Path();
}

TEST(CommanderClose, ClosingTheLastCommanderSavesTheSettingsForTheNextStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<TempFolder> own;
  const std::filesystem::path home = SharedHome(own);
  // The first run changes what the user can change.
  EXPECT_EXIT(std::_Exit(CloseTheCommander(home,
                                           [](TMainForm& Form) {
                                             Form.Settings.UPIDDispMode = "DEC";
                                             ApplyLoginTimeout(2000);
                                             TDeviceLoginDialog& dialog = *Form.DeviceLoginDialog;
                                             dialog.IP4Edit->SetIPValue(0x0A000105);
                                             dialog.FUserName = u"SERVICE";
                                             dialog.ShowObjInspChk->setChecked(false);
                                             dialog.IPv6CmbBox->clear();
                                             dialog.IPv6CmbBox->addItem("fe80::21f:5aff:fe00:1");
                                             return true;
                                           })),
              ::testing::ExitedWithCode(0), "");
  // The second finds it all again.
  EXPECT_EXIT(std::_Exit(CloseTheCommander(home,
                                           [](TMainForm& Form) {
                                             const TDeviceLoginDialog& dialog = *Form.DeviceLoginDialog;
                                             return Form.Settings.UPIDDispMode == "DEC" && loginTimeout == 2000 &&
                                                    dialog.GetIPAddress() == 0x0A000105 &&
                                                    dialog.FUserName == u"SERVICE" && !dialog.GetShowObjInsp() &&
                                                    dialog.IPv6CmbBox->count() == 1 &&
                                                    dialog.IPv6CmbBox->itemText(0) == "fe80::21f:5aff:fe00:1";
                                           })),
              ::testing::ExitedWithCode(0), "");
  ::unsetenv("VT_CLOSE_TEST_HOME");
}

}  // namespace
