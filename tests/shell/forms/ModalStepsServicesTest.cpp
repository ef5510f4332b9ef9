// The modal steps of the parameter, device and configuration windows and of the services
// behind them, each with the drive going while it is open (see ModalStepSweep.h). A
// question a service's job asks (the stop before a write or a load, the save of a changed
// command table) must not hold the log-out.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ModalStepSweep.h"
#include "RawDataImportSteps.h"
#include "config/SafetyService.h"
#include "config/forms/ConfigAppView.h"
#include "config/forms/ChangePasswordDialog.h"
#include "config/forms/ConfigPageDialogs.h"
#include "config/forms/SafetyView.h"
#include "controlpanel/CommandTableService.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/forms/SelectListDialog.h"
#include "parameters/service/ParameterService.h"
#include "shell/forms/devices/PasswordDialog.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The position window: the drive takes it only while it stands.
constexpr std::int32_t PositionWindowUPID = 0x1234;

// The limits' view writes Value into the parameter.
std::function<bool(const char*)> WrittenTo(std::int32_t UPID, const char* Value) {
  return [UPID, Value](const char* Device) {
    auto* form = EntryPage<TParAppViewForm>(Device, "Parameters\\Motion\\Limits");
    auto* parameters = StartedService<TParameterService>(Device, "ParameterService");
    if (!form || !parameters || !parameters->IsReady()) return false;
    form->ModifyParameterValue(parameters->FindParameter(UPID), Value);
    return true;
  };
}

bool WritePositionWindow(const char* Device) { return Running(Device) && WrittenTo(PositionWindowUPID, "1")(Device); }

// A configuration of the drive saved once into File, then loaded from it.
bool LoadConfiguration(const char* Device, const fs::path& File) {
  TModuleService* module = IdleModule(Device);
  if (!module || !Running(Device) || !SavedOnce(*module, File)) return false;
  module->SetFileName(File.string());
  module->Load();
  return true;
}

// The export of the drive's configuration while its command table holds changes not
// downloaded.
bool ExportWithChangedTable(const char* Device, const fs::path& File) {
  TModuleService* module = IdleModule(Device);
  auto* table = StartedService<TCommandTableService>(Device, "CommandTableService");
  if (!module || !table) return false;
  table->SetModified(true);
  module->SaveAllWithFeedback(File.string(), nullptr);
  return true;
}

// The advanced save of the drive's configuration, as the commander starts it once its
// file is chosen: the items to export are asked.
bool AdvancedSave(const char* Device, const fs::path& File) {
  TModuleService* module = IdleModule(Device);
  if (!module) return false;
  module->SetAdvSaveFlag(true);
  module->SetFileName(File.string());
  module->Save();
  return true;
}

// Another drive answers in its place (another serial number): over Ethernet its third
// answer asks, in the status service's job, whether to go offline.
bool SwapTheDrive(const char* Device) {
  if (!StartedService<TStatusService>(Device, "StatusService")) return false;
  static int swaps = 0;
  TModalStepSweep::TheDrive()->Set("serial=" + std::to_string(0x20000 + ++swaps));
  return true;
}

// The configuration protected by a password of USER that is neither the drive's nor the
// login's: its load asks USER for it.
void ProtectedForUser(std::string& Text) {
  Text = std::regex_replace(Text, std::regex("/L1PW '[^']*'"), "/L1PW 'secret'");
}

bool ModuleThere(const char* Device) { return StartedService<TModuleService>(Device, "ModuleService") != nullptr; }

TEST(ModalStepsServices, NoJobOfAServiceHoldsTheLogOutWithItsQuestion) {
  ExpectChildPasses([] {
    const TempFolder files;
    const fs::path config = files.Path() / "drive.vtc", exported = files.Path() / "exported.vtc";
    return SweepModalSteps({
        {.Name = "Parameter write: stop the drive first?", .Open = WritePositionWindow},
        {.Name = "Import Configuration: stop the drive first?",
         .Open = [&](const char* Device) { return LoadConfiguration(Device, config); }},
        {.Name = "Export Configuration: save the changed command table anyway?",
         .Open = [&](const char* Device) { return ExportWithChangedTable(Device, exported); }},
        {.Name = "Advanced Save: the items to export",
         .Open = [&](const char* Device) { return AdvancedSave(Device, exported); }},
        {.Name = "Status: Connection Lost, another drive answers", .Open = SwapTheDrive},
        {.Name = "Import Configuration: the configuration's password",
         .Open = ConfigurationLoaded(ModuleThere, ProtectedForUser),
         .User = "USER",
         .Password = "user"},
    });
  });
}

// Selects the position window's row; false while the view does not list it.
bool SelectPositionWindow(TParAppViewForm* Form) {
  const QList<QTreeWidgetItem*> rows = Form->ListView->findItems("Position window", Qt::MatchExactly);
  if (rows.isEmpty()) return false;
  Form->ListView->setCurrentItem(rows.front());
  return true;
}

// The parameter view of the drive's limits, once it shows with the position window's row
// selected.
TParAppViewForm* LimitsView(const char* Device) {
  auto* form = EntryPage<TParAppViewForm>(Device, "Parameters\\Motion\\Limits");
  if (!form || !StartedService<TParameterService>(Device, "ParameterService") || !SelectPositionWindow(form))
    return nullptr;
  return form;
}

// The list of classes to save, answered with its first class once it shows (Chosen
// called first): the save dialog after it is the step.
void ChooseFirstClass(std::function<void()> Chosen = nullptr) {
  WhenShown<TSelectListDlg>([Chosen](TSelectListDlg& Dialog) {
    if (Chosen) Chosen();
    Dialog.findChild<QListWidget*>("ListBox")->setCurrentRow(0);
    Dialog.findChild<QPushButton*>("OKBtn")->click();
  });
}

TEST(ModalStepsServices, TheParameterView) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Parameter view: Open Parameter Class",
         .Open = [](const char* Device) { return LimitsView(Device) && Trigger("FileOpen", Device); }},
        {.Name = "Parameter view: Save Parameter Class, the class",
         .Open = [](const char* Device) { return LimitsView(Device) && Trigger("FileSave", Device); }},
        {.Name = "Parameter view: Save Parameter Class, the file",
         .Open =
             [](const char* Device) {
               if (!LimitsView(Device) || !Trigger("FileSave", Device)) return false;
               ChooseFirstClass();
               return true;
             },
         .Step = NoDialog},
        {.Name = "Parameter view: Parameter Wizard",
         .Open =
             [](const char* Device) {
               TParAppViewForm* form = LimitsView(Device);
               if (!form) return false;
               // From the event loop, the row chosen there: the list may be drawn anew before.
               QTimer::singleShot(0, form, [form] {
                 SelectPositionWindow(form);
                 form->StartWizardUpdate();
                 form->StartWizard->trigger();
               });
               return true;
             }},
        {.Name = "Parameter view: Default Parameters",
         .Open =
             [](const char* Device) {
               TParAppViewForm* form = LimitsView(Device);
               if (!form) return false;
               form->DefParsActUpdate();
               return LaterWhenEnabled(form->DefParsAct);
             }},
        {.Name = "Default Parameters", .Open = [](const char* Device) { return Trigger("Default", Device); }},
        // The drive refuses the motion controller's defaults: the script fails part-way, and
        // what the drive holds is read back once the failure was told.
        {.Name = "Default Parameters, the script failed",
         .Open =
             [](const char* Device) {
               if (!Trigger("Default", Device)) return false;
               TModalStepSweep::TheDrive()->Set("fail-defaults=1:1");
               WhenShown<TDefParsForm>(
                   [](TDefParsForm& Dialog) { Dialog.findChild<QPushButton*>("Button2")->click(); });
               return true;
             },
         .Step = NoDialog,
         .Use = [] { TModalStepSweep::TheDrive()->Set("fail-defaults=1:0"); }},
    },
    // A tree the drive's parameters can be defaulted in.
    {"--parameter=1377,2,4,128"});
  });
}

// ---- The boxes of the parameters' work ----

// Save Parameter Class of the first class, the drive's own, whose article number and
// device type are taken as never read once it is chosen.
bool SaveUnreadClass(const char* Device) {
  if (!LimitsView(Device) || !Trigger("FileSave", Device)) return false;
  ChooseFirstClass([] {
    auto* parameters = StartedService<TParameterService>(TModalStepSweep::Drive, "ParameterService");
    for (const std::int32_t upid : {1010, 1020}) parameters->FindParameter(upid)->ClrAttrFlag(AttrValid);
  });
  return true;
}

TEST(ModalStepsServices, TheBoxesOfTheParametersWork) {
  ExpectChildPasses([] {
    const TempFolder files;
    // The import ended before the drive went: its end is told while it goes.
    const std::vector<std::string> ended{"finish with import RawData"};
    return SweepModalSteps(
        {
            {.Name = "Raw data import: a line no parameter takes",
             .Open = ImportRawData,
             .Step = RawDataImportOf(files.Path(), "unknown.pvl", {"0000h, 00000001h, none,"}),
             .Allowed = ended,
             .Boxes = {"coud not be written"}},
            // The drive's name holds 16 characters.
            {.Name = "Raw data import: a text cut to its parameter",
             .Open = ImportRawData,
             .Step = RawDataImportOf(files.Path(), "long.pvl",
                                     {"03E8h, 00000000h, Drive name,", "03E9h, 64636261h, ,", "03EAh, 68676665h, ,",
                                      "03EBh, 6C6B6A69h, ,", "03ECh, 706F6E6Dh, ,", "03EDh, 74737271h, ,"}),
             .Allowed = ended,
             .Boxes = {"String size too big"}},
            {.Name = "Parameter view: Save Parameter Class, a parameter not read",
             .Open = SaveUnreadClass,
             .Step = NoDialog,
             .Through = {"save dialog"},
             .Boxes = {"is invalid"}},
            // The gear's motor side takes 1 to 1000.
            {.Name = "Parameter view: a value out of its range",
             .Open = WrittenTo(2057, "2000"),
             .Step = NoDialog,
             .Boxes = {"Value is too big"}},
            {.Name = "Parameter view: a value its type cannot hold",
             .Open = WrittenTo(PositionWindowUPID, "70000"),
             .Step = NoDialog,
             .Boxes = {"Value out of range of UInt16 type"}},
        },
        // A standing drive: it takes a write at once.
        {"--running=0"});
  });
}

// The safety module's view once the module is idle, its actions updated.
TSafetyViewForm* SafetyView(const char* Device) {
  auto* form = EntryPage<TSafetyViewForm>(Device, "Safety Module");
  auto* safety = StartedService<TSafetyService>(Device, "SafetyService");
  if (!form || !safety || safety->WorkState() != TSafetyService::wsReady) return nullptr;
  form->UpdateActions();
  return form;
}

// The safety view's action of that name, triggered from the event loop once it is enabled
// in the view Shown gives.
std::function<bool(const char*)> SafetyAction(QAction* TSafetyViewForm::*Action,
                                              TSafetyViewForm* (*Shown)(const char*) = SafetyView) {
  return [Action, Shown](const char* Device) {
    TSafetyViewForm* form = Shown(Device);
    return form && LaterWhenEnabled(form->*Action);
  };
}

constexpr const char* StopQuestion = "Before the validation starts the Firmware will be stopped!";

// The module's login, once it is asked, with its user and password.
void LogInToTheModule() {
  WhenShown<TPasswordDlg>([](TPasswordDlg& Dialog) {
    Dialog.UserEdt->setText("admin");
    Dialog.PasswordEdt->setText("safety");
    Dialog.OKBtn->click();
  });
}

// The module logged in for a validation, the firmware stopped first (no question); true
// once it is.
bool LoggedInForValidation(const char* Device, TSafetyViewForm& Form) {
  if (Running(Device)) {
    StartedService<TStatusService>(Device, "StatusService")->StopDevice();
    return false;
  }
  if (StartedService<TSafetyService>(Device, "SafetyService")->ReadyForVerification()) return true;
  LogInToTheModule();
  Form.StartValidation->trigger();
  return false;
}

// The safety view once each group is verified, the module's report not read yet.
TSafetyViewForm* GroupsVerified(const char* Device) {
  TSafetyViewForm* form = SafetyView(Device);
  if (!form || !LoggedInForValidation(Device, *form)) return nullptr;
  if (form->RequestASCIIReportAct->isEnabled()) return form;
  if (form->VerifyParametersAct->isEnabled()) form->VerifyParametersAct->trigger();
  return nullptr;
}

// The safety view once a validation has read the module's report, its tab shown.
TSafetyViewForm* ReportRead(const char* Device) {
  TSafetyViewForm* form = SafetyView(Device);
  if (form && form->ValidateAct->isEnabled()) {
    form->GroupPageCtrl->setCurrentIndex(form->GroupPageCtrl->count() - 1);
    form->UpdateActions();
    return form;
  }
  if ((form = GroupsVerified(Device))) form->RequestASCIIReportAct->trigger();
  return nullptr;
}

// The password changed to the one it is: the module's box that it changed is the step.
bool PasswordChanged(const char* Device) {
  if (!SafetyAction(&TSafetyViewForm::ChangePasswordAct)(Device)) return false;
  WhenShown<TChangePasswordDlg>([](TChangePasswordDlg& Dialog) {
    for (QLineEdit* edit : {Dialog.CurrentPasswordEdt, Dialog.NewPasswordEdt, Dialog.ConfirmNewPasswordEdt})
      edit->setText("safety");
    Dialog.OKBtn->click();
  });
  return true;
}

// The parameter view's "Validate Safety Parameters": the safety view, modal.
bool ModalSafetyView(const char* Device) {
  auto* form = EntryPage<TParAppViewForm>(Device, "Parameters");
  if (!form || !StartedService<TSafetyService>(Device, "SafetyService")) return false;
  form->ValidateSafParsActUpdate();
  return LaterWhenEnabled(form->ValidateSafParsAct);
}

// The config page's Send Move, once the motor is on: control taken and the motor switched
// on first, unless the drive holds them from the run before.
bool MoveSent(const char* Device) {
  auto* page = EntryPage<TConfigAppViewForm>(Device, "Config");
  if (!page) return false;
  for (QCheckBox* box : {page->TakeControlChkBox, page->SwitchOnChkBox})
    if (!box->isChecked()) {
      if (box->isEnabled()) box->click();
      return false;
    }
  if (!page->SendMoveBtn->isEnabled()) return false;
  Later(page->SendMoveBtn);
  return true;
}

TEST(ModalStepsServices, TheSafetyModuleAndConfigPages) {
  ExpectChildPasses([] {
    return SweepModalSteps(
        {
            // The firmware runs: it is to be stopped. The login's case stops it for good.
            {.Name = "Safety Module: Start Validation",
             .Open =
                 [](const char* Device) {
                   return Running(Device) && SafetyAction(&TSafetyViewForm::StartValidation)(Device);
                 }},
            {.Name = "Safety Module: Start Validation, the login",
             .Open = SafetyAction(&TSafetyViewForm::StartValidation),
             .Through = {StopQuestion}},
            {.Name = "Safety Module: Change Password", .Open = SafetyAction(&TSafetyViewForm::ChangePasswordAct)},
            {.Name = "Safety Module: Change Password, the box that it changed",
             .Open = PasswordChanged,
             .Step = NoDialog,
             .Boxes = {"Password successfull changed!"}},
            // Each with the module's report read.
            {.Name = "Safety Module: Save ASCII Report",
             .Open = SafetyAction(&TSafetyViewForm::SaveASCIIReportAct, ReportRead)},
            {.Name = "Safety Module: Print ASCII Report", .Open = SafetyAction(&TSafetyViewForm::PrintAct, ReportRead)},
            {.Name = "Safety Module: Validate Parameters",
             .Open = SafetyAction(&TSafetyViewForm::ValidateAct, ReportRead)},
            {.Name = "Parameter view: Validate Safety Parameters", .Open = ModalSafetyView},
            {.Name = "Safety Module: the parameters' pop-up menu",
             .Open =
                 [](const char* Device) {
                   TSafetyViewForm* form = SafetyView(Device);
                   if (!form || !form->StringGrid1->isVisible()) return false;
                   QTimer::singleShot(0, form->StringGrid1, [form] {
                     emit form->StringGrid1->customContextMenuRequested(QPoint(10, 10));
                   });
                   return true;
                 },
             .Menu = ShownPopup},
            // The module holds its parameters validated from here on.
            {.Name = "Safety Module: Validate Parameters, the box that it validated",
             .Open =
                 [](const char* Device) {
                   if (!SafetyAction(&TSafetyViewForm::ValidateAct, ReportRead)(Device)) return false;
                   LogInToTheModule();
                   return true;
                 },
             .Step = NoDialog,
             .Boxes = {"Safety Parameters Validation successfully."}},
            {.Name = "Config page: leaving it",
             .Open =
                 [](const char* Device) {
                   if (!EntryPage<TConfigAppViewForm>(Device, "Config")) return false;
                   QTimer::singleShot(0, [Device] { EntryPage<TParAppViewForm>(Device, "Parameters"); });
                   return true;
                 }},
            {.Name = "Config page: Send Move's warning", .Open = MoveSent},
        },
        // A safety module, and a motor wizard that has run, which opens the config page.
        {"--command-set=3", "--protocol=0x90", "--parameter=6253,2,15,1"});
  });
}

// The start of a drive that has no firmware to start: the status service's job tells so.
TEST(ModalStepsServices, TheStatusServiceTellsOfNoFirmwareOutsideItsJob) {
  ExpectChildPasses([] {
    return SweepModalSteps({{.Name = "Status: Start without firmware",
                             .Open = [](const char* Device) { return Trigger("AcStart", Device); },
                             .Step = NoDialog,
                             .Boxes = {"There is no executable firmware on the drive!"}}},
                           {"--no-program", "--status-word=0x8000"});
  });
}

// The module's report asked for once each group is verified, the drive's Fault (drivesim's option) set
// on the module's next answers.
std::function<bool(const char*)> ReportWith(std::string Fault) {
  return [Fault](const char* Device) {
    TSafetyViewForm* form = GroupsVerified(Device);
    if (!form) return false;
    TModalStepSweep::TheDrive()->Set(Fault);
    Later(form->RequestASCIIReportAct);
    return true;
  };
}

// The boxes of the module's faults, which its job tells on its way.
TEST(ModalStepsServices, TheSafetyModulesFaults) {
  ExpectChildPasses([] {
    const auto noFault = [] { TModalStepSweep::TheDrive()->Set("safety-fail=-1 safety-bad-check-next=0"); };
    return SweepModalSteps(
        {
            {.Name = "Safety Module: the report's check sum wrong",
             .Open = ReportWith("safety-bad-check-next=1"),
             .Step = NoDialog,
             .Use = noFault,
             .Boxes = {"Wrong check sum!"}},
            {.Name = "Safety Module: the report refused",
             .Open = ReportWith("safety-fail=1"),
             .Step = NoDialog,
             .Use = noFault,
             .Boxes = {"Read ASCII Report failed"}},
        },
        {"--command-set=3", "--protocol=0x90"});
  });
}

}  // namespace
