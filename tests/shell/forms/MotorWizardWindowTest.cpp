// The whole program in a child process of the test, offscreen, on the simulated drive of
// the run command: Drive ▸ Motor Wizard opens the wizard on the sample actuator's file;
// the user walks its pages, an entry beyond the range is refused and one within is
// taken; Finish shows the finish check, a No to stopping the running drive writes
// nothing, a Yes writes; a second run changes the actuator to the linear part of the
// composite one and is cancelled.
// On the linear fixture a slider chosen on the actuator selection page sets the strokes,
// the force constant and the motor name, which Finish writes. The drive logged out while
// the wizard is open closes it.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "ChildProgram.h"
#include "DriveValues.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/FinishCheckForm.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/WizardDialogs.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/settings/Translations.h"
#include "variables/forms/UPIDBrowserForm.h"

using namespace vt;
using namespace vt::test;

namespace {

constexpr std::uint16_t AdditionalMassUPID = 6174;  // the sample file's "Additional_Mass"
constexpr std::uint16_t ForceConstantUPID = 6144;

bool ShowsStep(const TMotorWizardDialog& Dialog, const char* Sheet, const char* Step) {
  return Dialog.PageControl->currentWidget()->objectName() == Sheet && Dialog.PageNameCaption->text().startsWith(Step);
}

// The program in the child on the simulated drive of the run command (with Extra options
// of it), every message shown kept in the run's errors.
struct TWizardRun {
  explicit TWizardRun(const std::vector<std::string>& Extra = {}) : Sim(SimArgs(Extra)), Run(Home, Dir, Program) {
    Run.KeepShownMessages();
  }
  std::vector<std::string> SimArgs(const std::vector<std::string>& Extra) const {
    std::vector<std::string> args{DrivePty(Dir)};
    args.insert(args.end(), Extra.begin(), Extra.end());
    args.push_back("--user-password=");
    return args;
  }

  TempFolder Home, Dir;
  const fs::path Program = ProgramFolder(Dir.Path());
  drivesim::TDriveSim Sim;
  TChildProgram Run;
};

// Change Actuator pressed on the wizard shown, its file dialog answered with File of the
// motor data folder; false while no wizard shows.
bool ChangeActuatorTo(TMotorWizardDialog* Wizard, const char16_t* File) {
  if (!Wizard) return false;
  SetOpenDialogHandler([File](const std::u16string&, const std::u16string&) {
    return MotWizardManager->CurrentFolders().MotorData + File;
  });
  Later(Wizard->NewMotBtn);
  return true;
}

// The question for the actuator files' folder, asked only while there is a choice of
// folders, answered with the program's own; false while it is not asked.
bool AnsweredFolderQuestion() {
  auto* folder = ShownModal<TADFSourceDir>();
  if (!folder) return false;
  folder->NativeADFRadio->setChecked(true);
  Later(folder->findChild<QPushButton*>("OKBtn"));
  return true;
}

bool Opened(TChildProgram& Run) {
  return TheCommander() && Run.Ready("Box1") && Trigger("MotorWizardAct", "Box1");
}

int WalkEnterAndFinish() {
  TWizardRun child;
  drivesim::TDriveSim& sim = child.Sim;
  TChildProgram& run = child.Run;
  TModalResult stopAnswer = mrNo;
  int stopQuestions = 0;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    run.Errors.push_back(WideToUtf8(Text));
    if (WideToUtf8(Text).rfind("The drive is running.", 0) != 0) return mrOk;
    ++stopQuestions;
    return stopAnswer;
  });
  std::string driveMass;
  run.Drive([&] {
    auto* wizard = ShownModal<TMotorWizardDialog>();
    switch (run.Step) {
      case 1:
        if (Opened(run)) ++run.Step;
        return;
      case 2:
        if (!wizard) return;
        ++run.Step;
        if (!ShowsStep(*wizard, "tsActuatorSettings", "Step 1/2: ") || wizard->BtBack->isEnabled())
          run.Finish(run.Step);
        KeepScreenshot(wizard, "MotorWizard_ActuatorSettings");
        wizard->BtNext->click();
        ++run.Step;
        return;
      case 4: {
        if (!wizard) return;
        ++run.Step;
        if (!ShowsStep(*wizard, "tsFFSetup", "Step 2/2: ")) run.Finish(run.Step);
        auto* edit = wizard->Control<QLineEdit>("AddLoadEdit");
        if (edit->text() != "2" || !edit->isEnabled()) run.Finish(100 + run.Step);
        const std::size_t boxes = run.Errors.size();
        edit->setText("600");
        emit edit->editingFinished();
        ++run.Step;
        if (run.Errors.size() != boxes + 1 ||
            run.Errors.back() != "Value out of range! Value must be between 0 g and 500 g" || edit->text() != "2")
          run.Finish(run.Step);
        edit->setText("12.5");
        emit edit->editingFinished();
        ++run.Step;
        if (edit->text() != "12.5" || run.Errors.size() != boxes + 1) run.Finish(run.Step);
        KeepScreenshot(wizard, "MotorWizard_FeedForwardEntered");
        // The last page: no Next; Back and Next again.
        ++run.Step;
        if (wizard->BtNext->isEnabled()) run.Finish(run.Step);
        wizard->BtBack->click();
        ++run.Step;
        if (!ShowsStep(*wizard, "tsActuatorSettings", "Step 1/2: ")) run.Finish(run.Step);
        wizard->BtNext->click();
        driveMass = DriveValue(sim, AdditionalMassUPID);
        Later(wizard->BtFinish);
        run.Step = 20;
        return;
      }
      case 20: {
        auto* check = ShownModal<TFinishChkForm>();
        if (!check) return;
        ++run.Step;
        if (check->ListView1->topLevelItemCount() == 0) run.Finish(run.Step);
        KeepScreenshot(check, "MotorWizard_FinishCheckOfTheSample");
        Later(check->Button3);
        ++run.Step;
        return;
      }
      // The drive was not stopped: nothing written, the window open. Its rows took the
      // wizard's values, so the next Finish has nothing left to check.
      case 22:
        if (!wizard || ShownModal<TFinishChkForm>() || stopQuestions != 1) return;
        if (DriveValue(sim, AdditionalMassUPID) != driveMass || MotWizardManager->FFinishFlag) run.Finish(run.Step);
        stopAnswer = mrYes;
        Later(wizard->BtFinish);
        ++run.Step;
        return;
      case 23:
        if (ShownModal<TFinishChkForm>()) run.Finish(run.Step);
        if (wizard || MotWizardManager->FFinishFlag || stopQuestions != 2) return;
        ++run.Step;
        // 12.5 g in mg.
        if (DriveValue(sim, AdditionalMassUPID) != "D4 30 00 00") run.Finish(run.Step);
        run.Step = 30;
        return;
      // A second run changes the actuator to the composite one's linear part.
      case 30:
        if (Opened(run)) ++run.Step;
        return;
      case 31:
        if (ChangeActuatorTo(wizard, u"VX-LR.adf")) ++run.Step;
        return;
      case 32:
        if (AnsweredFolderQuestion()) return;
        if (auto* parts = ShownModal<TSelPartForm>()) {
          ++run.Step;
          if (parts->ComboBox1->count() != 2 || parts->ComboBox1->currentText() != "Linear part") run.Finish(run.Step);
          KeepScreenshot(parts, "MotorWizard_SelectPart");
          Later(parts->findChild<QPushButton*>("OKBtn"));
          ++run.Step;
        }
        return;
      case 34:
        if (!wizard || !ShowsStep(*wizard, "tsLinRotLinearPartSettings", "Step 1/1: ")) return;
        ++run.Step;
        if (MotWizardManager->FADFName != "VX-LR-Lin") run.Finish(run.Step);
        KeepScreenshot(wizard, "MotorWizard_LinearPart");
        wizard->BtCancel->click();
        ++run.Step;
        return;
      case 36:
        // Cancelled: the name the drive holds again.
        if (!wizard) run.Finish(MotWizardManager->FADFName == "VX-LM2040" ? 0 : run.Step);
    }
  });
}

TEST(MotorWizardWindow, WalksThePagesChecksAnEntryAndWritesOnFinish) {
  ExpectChildPasses(WalkEnterAndFinish);
}

// A second actuator's file lists the thermal, unit, drive settings, controller, load,
// inertia and gearbox pages: Change Actuator loads it and Next walks each of them.
int WalkThePageKinds() {
  TWizardRun child;
  TChildProgram& run = child.Run;
  run.AnswerMessages(mrNo);
  const char* const sheets[] = {"tsThermalParameters", "tsUnits", "tsControllerSettings", "tsControlParameter",
                                "tsFFSetup", "tsFFRotSetup"};
  std::size_t next = 0;
  run.Drive([&] {
    auto* wizard = ShownModal<TMotorWizardDialog>();
    switch (run.Step) {
      case 1:
        if (Opened(run)) ++run.Step;
        return;
      case 2:
        if (ChangeActuatorTo(wizard, u"VX-SS1020.adf")) ++run.Step;
        return;
      case 3: {
        if (AnsweredFolderQuestion()) return;
        if (!wizard || MotWizardManager->FADFName != "VX-SS1020") return;
        // Next past the actuator pages to each page kind in the file's order.
        for (int i = 0; i < 12 && next < std::size(sheets); ++i) {
          const QString shown = wizard->PageControl->currentWidget()->objectName();
          if (shown == sheets[next]) KeepScreenshot(wizard, ("MotorWizard_Walk_" + shown).toStdString());
          if (shown == sheets[next]) ++next;
          if (!wizard->BtNext->isEnabled()) break;
          wizard->BtNext->click();
        }
        ++run.Step;
        if (next != std::size(sheets)) run.Finish(100 + static_cast<int>(next));
        wizard->BtCancel->click();
        return;
      }
      case 4:
        if (!wizard) run.Finish(MotWizardManager->FADFName == "VX-LM2040" ? 0 : run.Step);
    }
  });
}

TEST(MotorWizardWindow, ChangeActuatorWalksThePageKindsOfTheOtherFile) {
  ExpectChildPasses(WalkThePageKinds);
}

// The linear fixture's second slider, chosen on the actuator selection page: the slider's
// values computed anew and written on Finish.
int ChooseASliderAndFinish() {
  TWizardRun child;
  drivesim::TDriveSim& sim = child.Sim;
  TChildProgram& run = child.Run;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    run.Errors.push_back(WideToUtf8(Text));
    return WideToUtf8(Text).rfind("The drive is running.", 0) == 0 ? mrYes : mrOk;
  });
  const auto number = [](const char* Name) {
    return dynamic_cast<const TWizParDouble&>(*MotWizardManager->GetWizParWithName(Name)).FRuleValue;
  };
  const auto motorName = [] {
    return dynamic_cast<const TWizValString&>(*MotWizardManager->GetWizValWithName("Motor_Name")).FValue;
  };
  run.Drive([&] {
    auto* wizard = ShownModal<TMotorWizardDialog>();
    switch (run.Step) {
      case 1:
        if (Opened(run)) ++run.Step;
        return;
      case 2:
        if (ChangeActuatorTo(wizard, u"VX-SS1020.adf")) ++run.Step;
        return;
      case 3: {
        if (AnsweredFolderQuestion()) return;
        // The pages are filled anew once the file has loaded.
        if (!wizard || MotWizardManager->FADFName != "VX-SS1020" ||
            wizard->Control<QComboBox>("SliderCbo")->count() == 0)
          return;
        ++run.Step;
        wizard->BtNext->click();
        if (!ShowsStep(*wizard, "tsActuatorSettings", "Step 2/")) run.Finish(run.Step);
        auto* slider = wizard->Control<QComboBox>("SliderCbo");
        // The file's first slider: 90 mm of 140 mm at 250 N/A.
        ++run.Step;
        if (slider->currentText() != "SL20x300" || motorName() != "VX-SS90x140-S" ||
            number("Force_Constant") != 250)
          run.Finish(run.Step);
        const int longer = slider->findText("SL25x400");
        slider->setCurrentIndex(longer);
        emit slider->activated(longer);
        ++run.Step;
        if (motorName() != "VX-SS190x225-S" || number("Force_Constant") != 200 ||
            std::abs(number("Shortened_Stroke") - 0.19) > 1e-12 || std::abs(number("Maximal_Stroke") - 0.225) > 1e-12 ||
            !wizard->BtNext->isEnabled())
          run.Finish(run.Step);
        KeepScreenshot(wizard, "MotorWizard_SliderChosen");
        // Finish waits for the last page.
        for (int i = 0; i < 20 && wizard->BtNext->isEnabled(); ++i) wizard->BtNext->click();
        Later(wizard->BtFinish);
        run.Step = 10;
        return;
      }
      // The wizard's values are the drive's again: nothing for the finish check to ask.
      case 10:
        if (ShownModal<TFinishChkForm>()) run.Finish(run.Step);
        if (QApplication::activeModalWidget() || MotWizardManager->FFinishFlag) return;
        ++run.Step;
        // Raw values little-endian (the strokes in 0.1 µm); the slider identity 2 + 1 * 65536.
        if (DriveValue(sim, 6254) != "02 00 01 00" || DriveValue(sim, 0x1800) != "40 0D 03 00" ||
            DriveValue(sim, 0x1801) != "E0 FD 1C 00" || DriveValue(sim, 0x1802) != "10 55 22 00" ||
            DriveValue(sim, 0x1803) != "40 77 1B 00")
          run.Finish(run.Step);
        run.Finish(0);
    }
  });
}

TEST(MotorWizardWindow, ASliderChosenSetsStrokesForceConstantAndMotorName) {
  ExpectChildPasses(ChooseASliderAndFinish);
}

// The file that lists every page kind: Change Actuator loads it, Next walks the pages in
// the file's order to the last, and Finish writes its values to the drive.
int WalkEveryPageKindAndFinish() {
  TWizardRun child;
  drivesim::TDriveSim& sim = child.Sim;
  TChildProgram& run = child.Run;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    run.Errors.push_back(WideToUtf8(Text));
    // Stop the running drive for the download; keep its parameters at the new actuator.
    return Text == GetInfoSysText(u"Default_Before_ChangeActuator") ? mrNo : mrYes;
  });
  std::set<int> kinds;
  std::map<std::uint16_t, std::pair<std::string, std::string>> before;
  bool checked = false;
  run.Drive([&] {
    auto* wizard = ShownModal<TMotorWizardDialog>();
    switch (run.Step) {
      case 1:
        if (Opened(run)) ++run.Step;
        return;
      case 2:
        if (ChangeActuatorTo(wizard, u"VX-AP3200.adf")) ++run.Step;
        return;
      case 3: {
        if (AnsweredFolderQuestion()) return;
        if (!wizard || MotWizardManager->FADFName != "VX-AP3200") return;
        ++run.Step;
        const int pages = MotWizardManager->GetPageCount();
        if (pages != WizardPageCount) run.Finish(run.Step);
        for (int index = 0; index < pages; ++index) {
          const int id = MotWizardManager->GetPageID(MotWizardManager->FPageIndex);
          const QString shown = wizard->PageControl->currentWidget()->objectName();
          const QString step = QString("Step %1/%2: ").arg(index + 1).arg(pages);
          if (id < 0 || shown != WizardPageKinds()[id].Sheet || !wizard->PageNameCaption->text().startsWith(step))
            run.Finish(1000 + index);
          kinds.insert(id);
          KeepScreenshot(wizard, "MotorWizard_Page" + std::to_string(id) + "_" + shown.toStdString());
          if (index + 1 < pages) {
            if (!wizard->BtNext->isEnabled()) run.Finish(2000 + id);
            wizard->BtNext->click();
          }
        }
        ++run.Step;
        if (kinds.size() != WizardPageCount || wizard->BtNext->isEnabled() || !wizard->BtFinish->isEnabled())
          run.Finish(run.Step);
        // Every page's drawing found its pictures, and the pages drew them.
        for (const std::string& error : run.Errors)
          if (error.rfind("Missing ", 0) == 0) run.Finish(3000);
        for (const char* box :
             {"ActSelPaintBox", "FFSetupPaintBox", "HomePosPaintBox", "HPRefSysPaintBox", "GearPaintBox"})
          if (wizard->Control<QLabel>(box)->pixmap().isNull()) run.Finish(3001);
        before = DriveValues(sim);
        Later(wizard->BtFinish);
        ++run.Step;
        return;
      }
      case 6:
        if (auto* check = ShownModal<TFinishChkForm>(); check && !checked) {
          checked = true;
          Later(check->Button3);
        }
        if (wizard || MotWizardManager->FFinishFlag) return;
        ++run.Step;
        const auto after = DriveValues(sim);
        // The file's choices of BEMF unit and temperature sensor in their own parameters,
        // the drive's time offset untouched, the run mark, and the motor model the
        // calculators made.
        const std::pair<std::uint16_t, const char*> written[] = {
            {6158, "02 00"}, {6159, "03 00"}, {2060, "00 00 00 00"}, {2061, "00 00 00 00"}, {6253, "01 00"}};
        for (const auto& [upid, bytes] : written)
          if (after.at(upid).first != bytes) run.Finish(upid);
        if (after.at(ForceConstantUPID).first == before.at(ForceConstantUPID).first) run.Finish(ForceConstantUPID);
        run.Finish(0);
        run.Finish(0);
    }
  });
}

TEST(MotorWizardWindow, WalksEveryPageKindToTheEndAndFinishWrites) {
  ExpectChildPasses(WalkEveryPageKindAndFinish);
}

// A drive logged in over UDP: its wizard, on the file that lists every page, adds a drive
// parameter by UPID through the browser on the extended-parameter page, gives it a value,
// and Finish writes it to the drive.
int AddAnExtendedParameterAndFinish() {
  TWizardRun child({"--udp4"});
  drivesim::TDriveSim& sim = child.Sim;
  TChildProgram& run = child.Run;
  int defaultQuestions = 0;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    run.Errors.push_back(WideToUtf8(Text));
    if (Text == GetInfoSysText(u"Default_Before_ChangeActuator")) {
      ++defaultQuestions;
      return mrNo;
    }
    return mrYes;  // stop the running drive for the download
  });
  constexpr std::uint16_t Added = 4132;
  run.Drive([&] {
    auto* wizard = ShownModal<TMotorWizardDialog>();
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "USER")) return;
    switch (run.Step) {
      case 3:
        if (run.Ready("BOX2") && Trigger("MotorWizardAct", "BOX2")) ++run.Step;
        return;
      case 4:
        if (ChangeActuatorTo(wizard, u"VX-AP3200.adf")) ++run.Step;
        return;
      case 5: {
        if (AnsweredFolderQuestion()) return;
        if (!wizard || MotWizardManager->FADFName != "VX-AP3200") return;
        ++run.Step;
        for (int i = 0; i < WizardPageCount && wizard->PageControl->currentWidget()->objectName() != "tsUserMCPar"; ++i)
          wizard->BtNext->click();
        if (wizard->PageControl->currentWidget()->objectName() != "tsUserMCPar" ||
            wizard->RemoveParameterAct->isEnabled())
          run.Finish(run.Step);
        QTimer::singleShot(0, wizard->AddParameterAct, &QAction::trigger);
        ++run.Step;
        return;
      }
      case 7: {
        auto* browser = ShownModal<TUPIDBrowserForm>();
        if (!browser || !browser->findChild<QWidget*>("MainPanel")->isVisible()) return;
        auto* edit = browser->findChild<QLineEdit*>("UPIDEdt");
        edit->setText("1024h");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        auto* rows = browser->findChild<QTreeWidget*>("ListView");
        ++run.Step;
        if (rows->selectedItems().isEmpty()) run.Finish(run.Step);
        emit rows->itemDoubleClicked(rows->selectedItems().front(), 0);
        Later(browser->findChild<QPushButton*>("OkBtn"));
        ++run.Step;
        return;
      }
      case 9: {
        if (!wizard) return;
        auto* list = wizard->Control<QTreeWidget>("ExtMCParListView");
        // The row comes once the parameter's value was read from the drive.
        if (list->topLevelItemCount() == 0) return;
        ++run.Step;
        if (list->topLevelItemCount() != 1 || list->topLevelItem(0)->text(1) != "0x1024") run.Finish(run.Step);
        auto* value = wizard->Control<QLineEdit>("ExtPar_ValueEdt");
        value->setText("15");
        emit value->editingFinished();
        ++run.Step;
        if (!list->topLevelItem(0)->text(2).startsWith("15")) run.Finish(run.Step);
        KeepScreenshot(wizard, "MotorWizard_ExtendedParameterAdded");
        for (int i = 0; i < WizardPageCount && wizard->BtNext->isEnabled(); ++i) wizard->BtNext->click();
        Later(wizard->BtFinish);
        ++run.Step;
        return;
      }
      case 12:
        if (auto* check = ShownModal<TFinishChkForm>()) return Later(check->Button3);
        if (wizard || QApplication::activeModalWidget() || MotWizardManager->FFinishFlag) return;
        ++run.Step;
        if (defaultQuestions > 1) run.Finish(run.Step);
        ++run.Step;
        if (DriveValue(sim, Added) != "0F 00") run.Finish(run.Step);
        run.Finish(0);
    }
  });
}

TEST(MotorWizardWindow, AddsAParameterByUPIDOverUDPAndFinishWritesIt) {
  ExpectChildPasses(AddAnExtendedParameterAndFinish);
}

// The drive logged out while its wizard is open: the window closes by itself and says why.
// Used meanwhile as a user might (Next, Back, the buttons' states, Finish, Change Actuator)
// it reaches neither the freed drive nor its services and writes nothing, and the
// commander's idle check finds no final write under way.
int LogOutWhileTheWizardIsOpen() {
  TWizardRun child;
  TChildProgram& run = child.Run;
  run.AnswerMessages(mrYes);
  TFreedPtr<TDevice> drive;
  TMotorWizardDialog* window = nullptr;
  run.Drive([&] {
    auto* wizard = ShownModal<TMotorWizardDialog>();
    switch (run.Step) {
      case 1:
        if (Opened(run)) ++run.Step;
        return;
      case 2:
        if (!wizard) return;
        window = wizard;
        drive = DeviceManager()->GetDevice("Box1");
        TheCommander()->Action("LogoutAct")->trigger();
        ++run.Step;
        return;
      case 3:
        if (drive) return;
        // A click already queued when the drive went finds nothing to do: no file is asked for.
        SetSaveDialogHandler([&run](const std::u16string&, const std::u16string&, const std::u16string&) {
          run.Errors.push_back("save dialog");
          return std::u16string();
        });
        window->BtCreateMDF->click();
        window->BtNextClick();
        window->BtBackClick();
        window->UpdateNavigationBtns();
        window->BtFinishClick();
        window->NewMotActExecute();
        ++run.Step;
        if (!MotorWizardIdle() || MotWizardManager->Device() || MotWizardManager->ParameterService() ||
            MotWizardManager->DriveUnavailable().empty())
          run.Finish(run.Step);
        return;
      case 4: {
        if (wizard || window->isVisible()) return;
        ++run.Step;
        const std::string said = "The drive was logged out: the motor wizard has ended without writing its parameters.";
        if (std::count(run.Errors.begin(), run.Errors.end(), said) != 1 ||
            std::count(run.Errors.begin(), run.Errors.end(), "save dialog") != 0 || !MotorWizardIdle())
          run.Finish(run.Step);
        run.Finish(0);
      }
    }
  });
}

TEST(MotorWizardWindow, ALogOutWhileOpenClosesTheWizardWhichLetsGoOfTheDrive) {
  ExpectChildPasses(LogOutWhileTheWizardIsOpen);
}

}  // namespace
