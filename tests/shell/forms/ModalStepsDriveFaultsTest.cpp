// The boxes a drive's odd answers or a damaged file bring up inside a login or a load, and
// the steps of the device windows after them, each with the drive going while it is open
// (see ModalStepSweep.h).
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "ModalStepSweep.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/forms/ImportLogDialog.h"
#include "shell/forms/devices/CompareParametersForm.h"
#include "shell/forms/devices/TimeoutSettingsForm.h"
#include "tuning/forms/CorrectionWindows.h"
#include "tuning/forms/RelFrictWizardForm.h"
#include "update/forms/ImportWarningsForm.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

// Named apart: helpers of the same name live in the other sweep files.
namespace drive_faults {

constexpr const char* DamagedTree = "VXDAMAGED_VX2_V1S0_0";

// A description of that tree in the user's firmware folder that holds no dictionary.
void DamagedDescription() {
  const fs::path folder = fs::path(WideToUtf8(AppDataDir)) / "Firmware";
  fs::create_directories(folder);
  std::ofstream(folder / (std::string(DamagedTree) + ".IN2")) << "[A ]\r\n";
}

// The offline login of a configuration file of that text, as the commander's "Create
// Offline" makes it.
std::function<bool(const char*)> OfflineOf(const fs::path& File, const char* Text) {
  return [File, Text](const char*) {
    std::ofstream(File) << Text;
    QTimer::singleShot(0, [] { MainForm->CreateDevice(TheCommander(), "VorlixOffline"); });
    return true;
  };
}

// The file chosen in the open dialog once it shows; the box after it is the step.
std::function<QDialog*()> FileChosen(const fs::path& File) {
  return [File]() -> QDialog* {
    ChooseFile(File);
    return nullptr;
  };
}

TEST(ModalStepsDriveFaults, TheLoginsBoxesHoldNoLogOut) {
  ExpectChildPasses([] {
    drivesim::TDriveSim clock({"--udp4", "--rtc-version=2"});
    drivesim::TDriveSim twice({"--udp4", "--node=5,3,140,VXOS_VX2_V4S1_0"});
    drivesim::TDriveSim damaged({"--udp4", "--node=5,3,140," + std::string(DamagedTree)});
    const TempFolder files;
    const fs::path newer = files.Path() / "newer.vxc2", noInfo = files.Path() / "noinfo.vxc2";
    return SweepModalSteps({
        {.Name = "Login: an unknown clock version",
         .Open = LoginOf(clock),
         .Step = NoDialog,
         .Use = EndTheSecondDrive,
         .Boxes = {"Unknown RTC Version."}},
        {.Name = "Login: a tree named twice",
         .Open = LoginOf(twice),
         .Step = NoDialog,
         .Use = EndTheSecondDrive,
         .Boxes = {"already exists in the module list"}},
        {.Name = "Login: a damaged tree description",
         .Open =
             [&](const char* Device) {
               DamagedDescription();
               return LoginOf(damaged)(Device);
             },
         .Step = NoDialog,
         .Use = EndTheSecondDrive,
         .Boxes = {"is damaged"}},
        {.Name = "Offline configuration file of a newer format",
         .Open = OfflineOf(newer, "[D /Info [D /Type 'Vorlix configuration' /Version 4 ] /Items [A ] ]\r\n"),
         .Step = FileChosen(newer),
         .Use = EndTheSecondDrive,
         .Boxes = {"Unknown configuration format version!"}},
        {.Name = "Offline configuration file without its information",
         .Open = OfflineOf(noInfo, "[D /Items [A ] ]\r\n"),
         .Step = FileChosen(noInfo),
         .Use = EndTheSecondDrive,
         .Boxes = {"no object named Info"}},
    });
  });
}

// Clicks the button once it is shown and enabled, once in each run (a window may outlive
// the run).
void ClickOnce(QAbstractButton* Button) {
  const auto run = reinterpret_cast<quintptr>(ThisRun());
  if (!Button->isVisible() || !Button->isEnabled() || Button->property("SweepClicked").value<quintptr>() == run) return;
  Button->setProperty("SweepClicked", QVariant::fromValue(run));
  Later(Button);
}

// The timeout window shown with a custom value too small: the box that refuses it is the step.
bool TooSmallTimeout(const char* Device) {
  if (!Trigger("SetLoginTimeout1", Device)) return false;
  QTimer::singleShot(0, ThisRun(), [] {
    auto* window = ShownWindow<TTimeout_Settings>();
    window->TimeoutCustom->click();
    window->TimeoutEdit->setText("12");
    emit window->TimeoutEdit->editingFinished();
  });
  return true;
}

// Compare Parameters' result once compared: its Save's file dialog is the step.
std::function<QDialog*()> ComparedAndSaved() {
  return []() -> QDialog* {
    if (auto* compare = ShownModal<TCompPar1>()) {
      ClickOnce(compare->Compare);
      ClickOnce(compare->Save);
    }
    return nullptr;
  };
}

// The configuration's parameters of a type this program does not know: its load ends with
// warnings, whose log window's Save Warnings is the step.
void UnknownParameters(std::string& Text) {
  Text = std::regex_replace(Text, std::regex("/Type 'Parameters'"), "/Type 'Gadgets'");
}

QDialog* WarningsSaved() {
  if (auto* box = ShownModal<TShowWarnForm>()) ClickOnce(box->ShowBtn());
  if (auto* log = ShownModal<TImpWarnForm>()) ClickOnce(log->SaveWarningsBtn);
  return nullptr;
}

TEST(ModalStepsDriveFaults, TheDeviceWindows) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Login Timeout: a value too small",
         .Open = TooSmallTimeout,
         .Step = NoDialog,
         .Use = [] { ShownWindow<TTimeout_Settings>()->OKBtn->click(); },
         .Boxes = {"The value shout be a number greater or equal than 2000"}},
        {.Name = "Compare Parameters: Save",
         .Open = [](const char* Device) { return Trigger("Compare_Parameter1", Device); },
         .Step = ComparedAndSaved()},
        {.Name = "Parameter Import Log: Save Warnings",
         .Open = ConfigurationLoaded([](const char* Device) { return IdleModule(Device) != nullptr; },
                                     UnknownParameters),
         .Step = WarningsSaved},
    });
  });
}

// ---- The friction wizard ----

// The friction wizard shown on the drive at the page that writes its settings, Edit
// changing them on the way; none until then.
TRelFrictWizardForm* WizardAtTheWrite(const char* Device, std::function<void(TRelFrictWizardForm&)> Edit = nullptr) {
  TRelFrictWizardForm& wizard = RelFrictWizardForm();
  if (!wizard.isVisible()) {
    Trigger("RelFrictAct", Device);
    return nullptr;
  }
  if (wizard.PageControl->currentIndex() == 0) {
    wizard.NextBtn->click();
    if (Edit) Edit(wizard);
    for (int i = 0; i < 4; ++i) wizard.NextBtn->click();
  }
  return wizard.StopFWBtn->isVisible() ? &wizard : nullptr;
}

// The measurement move started on the written settings, the drive's read of the move's
// control word refused: the wizard's task tells so.
bool MoveRefused(const char* Device) {
  TRelFrictWizardForm* wizard = WizardAtTheWrite(Device);
  if (!wizard) return false;
  if (wizard->MoveBtn->isEnabled()) {
    TModalStepSweep::TheDrive()->Set("fail-reads=7500:1");
    Later(wizard->MoveBtn);
    return true;
  }
  for (QPushButton* button : {wizard->StopFWBtn, wizard->StartFwBtn}) ClickOnce(button);
  return false;
}

void CancelTheWizard() {
  TModalStepSweep::TheDrive()->Set("fail-reads=7500:0");
  if (RelFrictWizardForm().isVisible()) RelFrictWizardForm().CancelBtn->click();
}

TEST(ModalStepsDriveFaults, TheFrictionWizardsFailures) {
  ExpectChildPasses([] {
    return SweepModalSteps(
        {
            {.Name = "Friction wizard: a setting refused",
             .Open =
                 [](const char* Device) {
                   TRelFrictWizardForm* wizard = WizardAtTheWrite(
                       Device, [](TRelFrictWizardForm& Wizard) { Wizard.MaxVelEdt->setText("fast"); });
                   return wizard && LaterWhenEnabled(wizard->StopFWBtn);
                 },
             .Step = NoDialog,
             .Use = CancelTheWizard,
             .Boxes = {"fast"}},
            {.Name = "Friction wizard: the move's variable refused",
             .Open = MoveRefused,
             .Step = NoDialog,
             .Use = CancelTheWizard,
             .Boxes = {"The drive did not take or answer variable 7500"}},
        },
        // A drive that offers the correction tables.
        {"--command-set=3", "--parameter=0x186D,2,0x0F,1"});
  });
}

}  // namespace drive_faults
