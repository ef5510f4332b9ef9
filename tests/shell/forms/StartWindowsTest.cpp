// The start in window mode, in a child process of the test on the staged data, offscreen:
// the feature managers exist, devices logging in show the login windows and the
// connection-lost dialog, oscilloscope defaults the user changed are saved at exit, and
// the settings' icon file becomes the program's icon.
// Without windows the non-interactive handlers stay.
#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QIcon>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "FileText.h"
#include "InChild.h"
#include "OffscreenApp.h"
#include "TempFolder.h"
#include "curves/CurveManager.h"
#include "curves/ObjectLoaderManager.h"
#include "devices/ConnectionLostDialog.h"
#include "devices/LoginWindows.h"
#include "motorwizard/MotorWizardManager.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "platform/PathResolver.h"
#include "platform/TextConversion.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/diagnostics/DebugLog.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"
#include "sl/values/Arrays.h"

using namespace vt;
using vt::test::ExpectChildPasses;
using vt::test::RunPolled;
namespace fs = std::filesystem;

namespace {

QWidget* TopLevel(const char* Name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == Name) return w;
  return nullptr;
}

// Runs in the child; 0 when all holds, else the number of the first check that failed.
int StartWithWindows(const fs::path& Home) {
  const TOffscreenApp app(Home);
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto"});
  form.FormCreate();
  // A DEVELOPER login is checked against the digest the program keeps.
  if (!CompareMD5(pswDeveloper, DeveloperPasswordDigest())) return 8;
  if (!OsciManager || !ObjLoaderManager || !ObjLoaderManager->GetObjLdrInfo() || !MotWizardManager) return 2;
  if (!CurveManager || CurveManager->GetWizardCount() != 14 || !CurveManager->GetCurveTypeArray()) return 3;
  // Debug channel 2 is on, and its writer is the main form's.
  if (!form.DebugHandler) return 10;
  form.DebugHandler(0x0200, "main form on channel 2");
  bool onChannel2 = false;
  for (int id = 1; id <= 3; ++id)
    for (const AnsiString& line : DebugManager()->DebugInfoList(id))
      onChannel2 = onChannel2 || line == "main form on channel 2";
  if (!onChannel2) return 11;

  AddLoginInfoLine(u"Tree VXOS_VX2_V4S1_0 found");
  QWidget* info = TopLevel("LoginInfoForm");
  if (!info || !info->isVisible()) return 4;
  if (!info->findChild<QPlainTextEdit*>("Memo1")->toPlainText().contains("VXOS_VX2_V4S1_0")) return 5;

  QString shown;
  QTimer::singleShot(0, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog->objectName() == "ConnectionLostDlg") {
      shown = dialog->objectName();
      dialog->findChild<QPushButton*>("RetryBtn")->click();
    }
  });
  if (ShowConnectionLostDialog(u"Drive BOX1 does not answer.") != mrRetry || shown.isEmpty()) return 6;

  OsciManager->FActiveSettings = MakeRef<TSLDictionary>();
  OsciManager->FActiveSettings->SetStrWithName(u"Comment", u"user defaults");
  OsciManager->FDefaultSettingsModifiedByUser = true;
  form.FormClose();
  const std::string saved = FileText(Home / "Vorlix/Vorlix-Talk/ViewConfig.ini");
  const auto defaults = saved.find("/DefaultSettings");
  if (defaults == std::string::npos || saved.find("'user defaults'", defaults) == std::string::npos) return 7;
  form.FormDestroy();
  return 0;
}

int StartWithoutWindows(const fs::path& Home) {
  ::setenv("XDG_DATA_HOME", Home.c_str(), 1);
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoForm", "-NoAuto"});
  form.FormCreate();
  // Nobody can click: the default answers at once.
  return ShowConnectionLostDialog(u"Drive BOX1 does not answer.") == mrNone ? 0 : 2;
}

// Runs the program until its commander shows, then ends the process with Check's result;
// 9 when no commander comes in time.
[[noreturn]] void RunUntilTheCommander(TMainForm& Form, const std::function<int()>& Check) {
  RunPolled(Form, std::chrono::seconds(60), [] { std::_Exit(9); }, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* commander = dynamic_cast<TTreeAppForm*>(w); commander && commander->isVisible()) std::_Exit(Check());
  });
  std::_Exit(9);
}

// The settings offer no language at all: nothing to choose from, so the program runs in
// English, says so in its log, and its commander comes up.
int StartWithoutLanguages(const fs::path& Home) {
  const TOffscreenApp app(Home);
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto"});
  form.FormCreate();
  form.ViewInfo->DefineObject(u"InfoSystemLanguages", MakeRef<TSLArray>().get());
  form.Settings.InfoSysLang = "German";
  RunUntilTheCommander(form, [&] {
    bool logged = false;
    for (int id = 1; id <= 3; ++id)
      for (const AnsiString& line : DebugManager()->DebugInfoList(id))
        logged = logged || line.find("InfoSystemLanguages lists no language") != AnsiString::npos;
    return form.Settings.InfoSysLang != "English" ? 2 : !logged ? 3 : 0;
  });
}

// The settings' "IconFile" becomes the program's icon once the commander is made.
int StartWithAnIcon(const fs::path& Home) {
  const TOffscreenApp app(Home);
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto"});
  form.FormCreate();
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  if (!image.save(QString::fromStdString((Home / "icon.png").string()))) return 2;
  form.ViewInfo->SetStrWithName(u"IconFile", PathToWide(Home / "icon.png"));
  RunUntilTheCommander(form, [] {
    return QApplication::windowIcon().pixmap(16).toImage().pixelColor(8, 8) == QColor(Qt::red) ? 0 : 3;
  });
}

// Two monitors side by side, the commander moved to the second: a dialog without a parent
// opens there too, inside that monitor.
int DialogsOnTheCommandersMonitor(const fs::path& Home) {
  const fs::path screens = Home / "screens.json";
  std::ofstream(screens) << R"({"screens": [)"
                            R"({"name": "left", "x": 0, "y": 0, "width": 1600, "height": 1000},)"
                            R"({"name": "right", "x": 1600, "y": 0, "width": 1280, "height": 800}]})";
  const std::string platform = "offscreen:configfile=" + screens.string();
  const TOffscreenApp app(Home, platform.c_str());
  if (QGuiApplication::screens().size() != 2) return 2;
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto"});
  form.FormCreate();
  RunUntilTheCommander(form, [] {
    TTreeAppForm* commander = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = dynamic_cast<TTreeAppForm*>(w); c && c->isVisible()) commander = c;
    commander->setGeometry(1700, 60, 1000, 600);
    commander->activateWindow();
    QApplication::processEvents();
    if (commander->screen()->name() != "right") return 3;
    QDialog dialog;
    dialog.resize(400, 300);
    dialog.show();
    QApplication::processEvents();
    const QRect right(1600, 0, 1280, 800);
    return dialog.screen()->name() != "right" ? 4 : !right.contains(dialog.frameGeometry()) ? 5 : 0;
  });
}

TEST(StartWindows, AParentlessDialogOpensOnTheCommandersMonitor) {
  TempFolder home;
  ExpectChildPasses([&] { return DialogsOnTheCommandersMonitor(home.Path()); });
}

TEST(StartWindows, WithoutLanguagesTheProgramRunsInEnglish) {
  TempFolder home;
  ExpectChildPasses([&] { return StartWithoutLanguages(home.Path()); });
}

TEST(StartWindows, TheSettingsIconFileIsTheProgramsIcon) {
  TempFolder home;
  ExpectChildPasses([&] { return StartWithAnIcon(home.Path()); });
}

TEST(StartWindows, WindowModeInstallsTheLoginWindows) {
  TempFolder home;
  ExpectChildPasses([&] { return StartWithWindows(home.Path()); });
}

TEST(StartWindows, WithoutFormsTheHandlersStayNonInteractive) {
  TempFolder home;
  ExpectChildPasses([&] { return StartWithoutWindows(home.Path()); });
}

}  // namespace
