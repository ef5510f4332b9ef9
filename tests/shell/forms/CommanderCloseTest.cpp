// The whole program in child processes of the test, offscreen: closing the last commander
// ends the message loop and writes the per-user settings, which the next start reads
// back: a view setting, the login time-out and the login dialog's choices, also from a
// run that never made the dialog or left its address incomplete; and the login dialog of
// settings without their login section.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "InChild.h"
#include "OffscreenApp.h"
#include "TempFolder.h"
#include "comm/SharedLinkState.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "platform/Exceptions.h"
#include "platform/TextConversion.h"
#include "runtime/settings/SettingsTree.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"
#include "sl/values/Dictionary.h"
#include "ui/forms/IpAddressEdit.h"

using namespace vt;
using vt::test::ExpectChildPasses;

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
      // Once the main task is past its start.
      if (auto* commander = dynamic_cast<TTreeAppForm*>(w);
          commander && commander->isVisible() && form.MainState != TMainForm::stStartup) {
        title = commander->windowTitle();
        watch.stop();
        agreed = AtCommander(form);
        commander->close();
      }
  });
  watch.start(10);
  // The automatic login's drive may still be trying its port as the commander closes, and
  // then the close asks first: the user agrees.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog->objectName() == "CloseDlgForm")
      dialog->findChild<QPushButton*>("YesBtn")->click();
  });
  answer.start(10);
  form.Run();
  form.FormClose();
  if (title != "Vorlix-Talk") return 2;
  return agreed ? 0 : 3;
}

// Whether a dialog made on first use has been made: each is a window of its own once it is.
bool DialogsMade() {
  static const QStringList madeOnFirstUse{"DeviceLoginDialog", "Openprojectconfig",     "PWDialogForm",
                                          "AdapterForm",       "ScanForm",              "ETHLoginForm",
                                          "WizardForm",        "ConfigPageCloseWindow", "MoveWarningForm",
                                          "Missing_UPID"};
  for (QWidget* w : QApplication::topLevelWidgets())
    if (madeOnFirstUse.contains(w->objectName())) return true;
  return false;
}

// Whether the dialog holds the first run's choices and the time-out is Timeout.
bool FindsTheChoices(TMainForm& Form, std::int32_t Timeout) {
  const TDeviceLoginDialog& dialog = *Form.LoginDialog();
  return Form.Settings.UPIDDispMode == "DEC" && loginTimeout == Timeout && dialog.GetIPAddress() == 0x0A000105 &&
         dialog.FUserName == u"SERVICE" && !dialog.GetShowObjInsp() && dialog.IPv6CmbBox->count() == 1 &&
         dialog.IPv6CmbBox->itemText(0) == "fe80::21f:5aff:fe00:1";
}

// A test's runs share one per-user folder. A death test's child runs the test anew from
// its start: it takes the parent's folder from the environment instead of making its own.
class CommanderClose : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("VT_CLOSE_TEST_HOME")) {
      FHome = home;
      return;
    }
    FOwn.emplace();
    FHome = FOwn->Path();
    ::setenv("VT_CLOSE_TEST_HOME", FHome.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VT_CLOSE_TEST_HOME"); }

  // One run of the program in a child process: it must end by the close, AtCommander agreeing.
  void ExpectAClose(const std::function<bool(TMainForm&)>& AtCommander) {
    ExpectChildPasses([&] { return CloseTheCommander(FHome, AtCommander); });
  }

 private:
  std::optional<TempFolder> FOwn;
  std::filesystem::path FHome;
};

TEST_F(CommanderClose, ClosingTheLastCommanderSavesTheSettingsForTheNextStart) {
  // The first run changes what the user can change.
  ExpectAClose([](TMainForm& Form) {
    Form.Settings.UPIDDispMode = "DEC";
    ApplyLoginTimeout(2000);
    TDeviceLoginDialog& dialog = *Form.LoginDialog();
    dialog.IP4Edit->SetIPValue(0x0A000105);
    dialog.FUserName = u"SERVICE";
    dialog.ShowObjInspChk->setChecked(false);
    dialog.IPv6CmbBox->clear();
    dialog.IPv6CmbBox->addItem("fe80::21f:5aff:fe00:1");
    return true;
  });
  // The second finds it all again.
  ExpectAClose([](TMainForm& Form) { return FindsTheChoices(Form, 2000); });
  // The third starts without the dialogs made on first use and changes only the
  // time-out: the login dialog, never opened, still carries it to the file with the
  // choices as they were.
  ExpectAClose([](TMainForm&) {
    const bool made = DialogsMade();
    ApplyLoginTimeout(3000);
    return !made;
  });
  ExpectAClose([](TMainForm& Form) { return FindsTheChoices(Form, 3000); });
}

// An address field left empty at exit: the last valid address stays stored, and the
// other choices are saved with it.
TEST_F(CommanderClose, AnAddressLeftIncompleteKeepsTheLastOneAndSavesTheRest) {
  ExpectAClose([](TMainForm& Form) {
    Form.LoginDialog()->IP4Edit->SetIPValue(0x0A000105);
    return true;
  });
  ExpectAClose([](TMainForm& Form) {
    TDeviceLoginDialog& dialog = *Form.LoginDialog();
    dialog.IP4Edit->findChild<QLineEdit*>("Editor2")->clear();
    dialog.FUserName = u"SERVICE";
    return true;
  });
  ExpectAClose([](TMainForm& Form) {
    const TDeviceLoginDialog& dialog = *Form.LoginDialog();
    return dialog.GetIPAddress() == 0x0A000105 && dialog.FUserName == u"SERVICE";
  });
}

// Program settings without their login section: the login dialog cannot be made, and a
// dialog that failed is not kept, so that it is made once the section is back.
TEST_F(CommanderClose, TheLoginDialogNeedsTheLoginSettings) {
  ExpectAClose([](TMainForm& Form) {
    TSLDictionary& settings = *ProgramRegistry->RegData();
    const TRef<TSLObject> login(settings.FindObjectAnsi("Login"));
    settings.RemoveObject(u"Login");
    std::string error;
    try {
      Form.LoginDialog();
    } catch (const Exception& e) {
      error = e.what();
    }
    const bool refused = error == "Invalid class typecast" && !DialogsMade();
    settings.SetObjWithName(u"Login", login.get());
    return refused && Form.LoginDialog() != nullptr;
  });
}

}  // namespace
