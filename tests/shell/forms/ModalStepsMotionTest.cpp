// The modal steps of the command table window (with the boxes of a failed or cancelled
// transfer, which its service shows once its job's step has ended), the control panel and
// the motor wizard, each with the drive going while it is open (see ModalStepSweep.h).
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "ControlPanelPage.h"
#include "ModalStepSweep.h"
#include "controlpanel/CommandTableService.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "controlpanel/forms/MotionCmdPanel.h"
#include "devices/MasterUPIDs.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/forms/FinishCheckForm.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/WizardDialogs.h"
#include "parameters/forms/DefaultsWaitForm.h"
#include "parameters/service/ParameterService.h"
#include "runtime/files/ProgramFolders.h"

using namespace vt;
using namespace vt::test;

namespace {

// The command table window on the drive's table once the table is in and no transfer
// runs; until then the window is asked for.
TCommandTableViewForm* TableWindow(const char* Device) {
  const auto* table = DeviceManager()->GetDevice(Device)->Sibling<TCommandTableService>("CommandTableService");
  auto* window = ShownIn<TCommandTableViewForm>(TheCommander());
  if (!window || window->Service() != table) {
    Trigger("ShowCommandTableService", Device);
    return nullptr;
  }
  window->UpdateActions();
  return table->GetReady() && window->ListView->topLevelItemCount() > 0 ? window : nullptr;
}

// The window's action once it is enabled.
std::function<bool(const char*)> TableAction(QAction* TCommandTableViewForm::*Action) {
  return [Action](const char* Device) {
    TCommandTableViewForm* window = TableWindow(Device);
    return window && LaterWhenEnabled(window->*Action);
  };
}

// Entry N (1 to 255) selected in the window; false while it is not shown.
TCommandTableViewForm* EntrySelected(const char* Device, int N) {
  TCommandTableViewForm* window = TableWindow(Device);
  if (!window) return nullptr;
  window->ListView->clearSelection();
  window->ListView->topLevelItem(N - 1)->setSelected(true);
  return window;
}

// The sample table's entry 20, executed in sequence, with a next entry past the table's end
// applied.
bool RefusedNextEntry(const char* Device) {
  TCommandTableViewForm* window = TableWindow(Device);
  if (!window) return false;
  if (!window->ListView->topLevelItem(19)->isSelected()) return EntrySelected(Device, 20) && false;
  QLineEdit* next = window->NextSeqCmdIDEdt;
  if (!next->isVisible()) {
    if (window->AutoExeSeqCmdChkBox->isEnabled()) window->AutoExeSeqCmdChkBox->click();
    return false;
  }
  next->setText("100000");
  next->setModified(true);
  Later(window->ApplyBtn);
  return true;
}

// The sample table's entry 20, a move, with a target that is no number applied.
bool RefusedTarget(const char* Device) {
  TCommandTableViewForm* window = EntrySelected(Device, 20);
  if (!window || !window->ParEdtArray[0]->isVisible()) return false;
  window->ParEdtArray[0]->setText("far away");
  window->ParEdtArray[0]->setModified(true);
  Later(window->ApplyBtn);
  return true;
}

// A new entry 1 that writes a parameter's RAM value, its UPID chosen in the browser.
bool BrowsedUPID(const char* Device) {
  TCommandTableViewForm* window = EntrySelected(Device, 1);
  if (!window) return false;
  window->CreateEntry->trigger();
  const int category = window->CommandCategoryCbo->findText("Parameters", Qt::MatchContains);
  if (category < 0) return false;
  window->CommandCategoryCbo->setCurrentIndex(category);
  const int command = window->CommandTypeCbo->findText("Write RAM Value", Qt::MatchContains);
  if (command < 0) return false;
  window->CommandTypeCbo->setCurrentIndex(command);
  if (!window->UPIDBrowserBtn->isVisible()) return false;
  Later(window->UPIDBrowserBtn);
  return true;
}

// The control panel page of the drive with its manual override on; false until then.
bool OverrideOn(const char* Device) {
  if (!PageControl("SendCmdBtn")) {
    Trigger("ShowCtrlPnl", Device);
    return false;
  }
  return !ClickWhenShown("PCCmdIntfUnChecked") && Visible("PCCmdIntfChecked");
}

// The control panel's manual override on, then a command sent without automatic counting
// (off by default) whose count the drive has taken already: the warning that nothing was
// sent comes once the sequence read the drive's last header.
bool SentWithTheSameCount(const char* Device) {
  if (!OverrideOn(Device) || !Visible("SendCmdBtn")) return false;
  Later(static_cast<QPushButton*>(PageControl("SendCmdBtn")));
  return true;
}

// The last two entries copied, then pasted one further on, past the table's end.
bool PastedPastTheEnd(const char* Device) {
  TCommandTableViewForm* window = TableWindow(Device);
  if (!window) return false;
  const int count = window->ListView->topLevelItemCount();
  window->ListView->clearSelection();
  for (int n : {count - 1, count}) window->ListView->topLevelItem(n - 1)->setSelected(true);
  window->CopySelection->trigger();
  if (!EntrySelected(Device, count)) return false;
  Later(window->PasteSelection);
  return true;
}

constexpr const char* TableUploadQuestion = "The command table on the PC is replaced";
constexpr const char* TableDownloadQuestion = "The drive's command table is replaced";

// An upload whose first read of the table fails on the drive.
bool FailedUpload(const char* Device) {
  TCommandTableViewForm* window = TableWindow(Device);
  if (!window || !window->Upload->isEnabled()) return false;
  const std::int32_t entries = ModuleServiceOf(Device)->StartAddrOfCmdTabEntries();
  TModalStepSweep::TheDrive()->Set("fail-blocks=" + std::to_string(entries) + ":1");
  Later(window->Upload);
  return true;
}

// A configuration of the drive loaded with its first entry defined of another version
// (a record's fields: defined, version, ...), which the table refuses.
void EntryOfAnotherVersion(std::string& Text) {
  const std::string defined = "[A #1 42753 ";
  const std::size_t at = Text.find(defined);
  if (at != std::string::npos) Text.replace(at, defined.size(), "[A #1 1 ");
}

// A download cancelled with the window's button once it runs: the drive answers late
// meanwhile, so that it runs long enough.
bool CancelledDownload(const char* Device) {
  if (!TableAction(&TCommandTableViewForm::Download)(Device)) return false;
  DriveLate(true);
  ClickOnceShown(TableWindow(Device)->DownloadProgress->CancelButton);
  return true;
}

TEST(ModalStepsMotion, TheCommandTableWindowActsOnNothingOfTheDriveThatWent) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Command Table Upload", .Open = TableAction(&TCommandTableViewForm::Upload)},
        {.Name = "Command Table Download", .Open = TableAction(&TCommandTableViewForm::Download)},
        {.Name = "Command Table Delete All", .Open = TableAction(&TCommandTableViewForm::DeleteTable)},
        {.Name = "Command Table Delete All on the drive too",
         .Open = TableAction(&TCommandTableViewForm::DeleteTable),
         .Through = {"Delete all entries of the command table on the PC?"}},
        {.Name = "Command Table entry refused", .Open = RefusedTarget},
        {.Name = "Command Table next entry refused", .Open = RefusedNextEntry},
        {.Name = "Command Table UPID browser", .Open = BrowsedUPID},
        {.Name = "Command Table print",
         .Open = [](const char* Device) { return TableWindow(Device) && Trigger("FilePrint", Device); }},
        {.Name = "Command Table paste refused", .Open = PastedPastTheEnd},
        {.Name = "Command Table upload failed, its box",
         .Open = FailedUpload,
         .Through = {TableUploadQuestion},
         .Boxes = {"Script aborted!"}},
        {.Name = "Command Table configuration load, an entry refused",
         .Open = ConfigurationLoaded([](const char* Device) { return TableWindow(Device) != nullptr; },
                                     EntryOfAnotherVersion)},
        {.Name = "Command Table download cancelled, its box",
         .Open = CancelledDownload,
         .Use = [] { DriveLate(false); },
         .Through = {TableDownloadQuestion},
         .Boxes = {"Download cancelled"}},
    });
  });
}

// A value of the motion command panel's list that is no number, and the edit left (an
// offscreen window has no focus to lose).
bool RefusedValue(const char* Device) {
  auto* list = dynamic_cast<QTreeWidget*>(PageControl("CmdListView"));
  auto* edit = dynamic_cast<TValEdit*>(PageControl("ScaledValEdt"));
  if (!OverrideOn(Device) || !list || !edit || list->topLevelItemCount() < 2 || !list->isEnabled()) return false;
  list->setCurrentItem(list->topLevelItem(1));
  list->topLevelItem(1)->setSelected(true);
  if (!edit->isVisible()) return false;
  edit->setText("far away");
  QTimer::singleShot(0, edit, [edit] { edit->OnExit(); });
  return true;
}

// The I/O panel's Add Variable, which opens the UPID browser.
bool AddedVariable(const char* Device) {
  if (!OverrideOn(Device) || !Visible("AddVarCP")) return false;
  Later(static_cast<QPushButton*>(PageControl("AddVarCP")));
  return true;
}

TEST(ModalStepsMotion, TheControlPanelServiceTellsNothingInsideItsSequence) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Control panel send command, count taken already", .Open = SentWithTheSameCount},
        {.Name = "Control panel value refused", .Open = RefusedValue},
        {.Name = "Control panel add variable", .Open = AddedVariable},
    });
  });
}

// ---- The motor wizard ----

constexpr const char* WizardEnded = "The drive was logged out: the motor wizard has ended";

bool WizardOpened(const char* Device) { return Trigger("MotorWizardAct", Device); }

// The step opened from inside the wizard: Button pressed once the wizard shows with
// nothing over it, then Inner once it shows (none for a step a handler shows).
template <class T>
std::function<QDialog*()> InWizard(T* TMotorWizardDialog::*Button,
                                   std::function<QDialog*()> Inner = [] { return nullptr; }) {
  auto sincePressed = std::make_shared<int>(0);
  return [=]() -> QDialog* {
    if (QDialog* inner = Inner()) return inner;
    if (auto* wizard = ShownModal<TMotorWizardDialog>(); wizard && NowAndThen(*sincePressed)) Later(wizard->*Button);
    return nullptr;
  };
}

// The modal dialog shown over the wizard; none while the wizard is on top.
QDialog* OverTheWizard() {
  auto* dialog = ShownModal<QDialog>();
  return dynamic_cast<TMotorWizardDialog*>(dialog) ? nullptr : dialog;
}

// The wizard opened on the folders Change makes of the program's; they are the
// program's again after the run.
std::function<bool(const char*)> WizardIn(void (*Change)(TWizardFolders&)) {
  return [Change](const char* Device) {
    TWizardFolders folders = MotWizardManager->CurrentFolders();
    Change(folders);
    MotWizardManager->Folders = folders;
    return WizardOpened(Device);
  };
}

void ProgramFolders() { MotWizardManager->Folders.reset(); }

// The motor data folder lacks the drive's actuator file.
void WithoutItsFile(TWizardFolders& Folders) { Folders.MotorData += u"Missing/"; }

// The user definition folder holds a module file: Change Actuator asks first from which
// folder the file comes.
void WithModuleFiles(TWizardFolders& Folders) { Folders.UserDefinitions = Folders.Program + u"Motors/"; }

// The drive's actuator file in a folder Folder of the program's folder, which becomes the
// motor data folder.
fs::path ActuatorFileIn(TWizardFolders& Folders, const char16_t* Folder) {
  Folders.MotorData = WorkDir + Folder;
  const fs::path folder = WideToPath(Folders.MotorData);
  fs::create_directories(folder);
  const auto* parameters = DeviceManager()->GetDevice(TModalStepSweep::Drive)->Sibling<TParameterService>(
      "ParameterService");
  return folder / (parameters->GetTextValue(ActuatorFileUPID) + ".adf");
}

// The motor data folder's file Source as the drive's actuator file in Folder, each of
// Changes (a text, the one in its place) made to it.
void EditedActuatorFile(TWizardFolders& Folders, const char16_t* Source, const char16_t* Folder,
                        std::initializer_list<std::pair<std::string, std::string>> Changes) {
  std::ifstream in(WideToPath(Folders.MotorData + Source));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [from, to] : Changes)
    if (const std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  std::ofstream(ActuatorFileIn(Folders, Folder)) << text;
}

// The motor data folder holds the drive's actuator file as one whose actuator page
// offers no slider on this drive: the wizard refuses to start.
void WithARefusedFile(TWizardFolders& Folders) {
  std::ofstream(ActuatorFileIn(Folders, u"Refused/"))
      << "[D /Type 'Actuator Definition File' /Version 33 /MinMCSubVersionR4 0 /MinMCSubVersionR6 7"
         " /WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 1]]"
         " /MCParameters [A [D /Name 'StatorSubType' /TreeUPID 6252 /Type 'ENUM' /DefValue 1"
         " /ENumDef [A [D /Value 1 /Caption 'S1' /OnSelect [A]]]]"
         " [D /Name 'Slider' /TreeUPID 65148 /Type 'ENUM' /DefValueIfNotInTree 3]]"
         " /WizardPages [A [D /PageID 0 /PageInfo [A]] [D /PageID 4 /PageInfo [A]]]]";
}

// The program folder holds no actuator files: a module file the drive names and does not
// find there is not replaced by the actuator file either.
void WithoutProgramFiles(TWizardFolders& Folders) { Folders.Program += u"Missing/"; }

// The wait for the defaults while their script runs: the reread after it holds the log-out,
// as it holds the commander's. The drive answers late once the wizard shows, so that the
// script runs a while.
QDialog* WaitForTheDefaults() {
  auto* wait = ShownModal<TParDefBlockerForm>();
  if (!wait) {
    if (ShownModal<TMotorWizardDialog>()) TModalStepSweep::TheDrive()->Set("delay=100");
    return nullptr;
  }
  TTreeAppForm* commander = TheCommander();
  commander->ActionListUpdate();
  return commander->Action("LogoutAct")->isEnabled() ? wait : nullptr;
}

// The finish check's rows taken as they are; no step of its own.
QDialog* CheckPassed() {
  if (auto* check = ShownModal<TFinishChkForm>())
    QTimer::singleShot(0, check, [check] {
      if (check->isVisible()) check->Button3->click();
    });
  return nullptr;
}

// A file of the motor data folder, for the wizard's open dialog.
std::function<std::u16string()> MotorFile(const char16_t* Name) {
  return [Name] { return MotWizardManager->CurrentFolders().MotorData + Name; };
}

TEST(ModalStepsMotion, TheMotorWizardWritesNothingToTheDriveThatWent) {
  using D = TMotorWizardDialog;
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Motor wizard", .Open = WizardOpened, .Allowed = {WizardEnded}},
        {.Name = "Motor wizard Finish, the check",
         .Open = WizardOpened,
         .Step = InWizard(&D::BtFinish, [] { return ShownModal<TFinishChkForm>(); }),
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard Finish, stop the drive",
         .Open = WizardOpened,
         .Step = InWizard(&D::BtFinish, CheckPassed),
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard save the module definition file",
         .Open = WizardOpened,
         .Step = InWizard(&D::BtCreateMDF),
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard Change Actuator, the file",
         .Open = WizardOpened,
         .Step = InWizard(&D::NewMotBtn),
         .File = MotorFile(u"VX-SS1020.adf"),
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard Change Actuator, the part",
         .Open = WizardOpened,
         .Step = InWizard(&D::NewMotBtn, [] { return ShownModal<TSelPartForm>(); }),
         .File = MotorFile(u"VX-LR.adf"),
         .Allowed = {WizardEnded},
         .Through = {"open dialog"}},
        {.Name = "Motor wizard Change Actuator, the defaults",
         .Open = WizardOpened,
         .Step = InWizard(&D::NewMotBtn),
         .File = MotorFile(u"VX-SS1020.adf"),
         .Allowed = {WizardEnded},
         .Through = {"open dialog"}},
        {.Name = "Motor wizard Change Actuator, the folder",
         .Open = WizardIn(WithModuleFiles),
         .Step = InWizard(&D::NewMotBtn, OverTheWizard),
         .Use = ProgramFolders,
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard refused",
         .Open = WizardIn(WithARefusedFile),
         .Use = ProgramFolders,
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard add a parameter",
         .Open = WizardOpened,
         .Step = InWizard(&D::AddParameterAct, OverTheWizard),
         .Allowed = {WizardEnded}},
        {.Name = "Motor wizard without the drive's actuator file",
         .Open = WizardIn(WithoutItsFile),
         .Use = ProgramFolders,
         .Allowed = {WizardEnded}},
        // Last: the drive holds its defaults from here on, and is asked no more.
        {.Name = "Motor wizard Change Actuator, the wait for the defaults",
         .Open = WizardOpened,
         .Step = InWizard(&D::NewMotBtn, WaitForTheDefaults),
         .File = MotorFile(u"VX-SS1020.adf"),
         .Use = [] { TModalStepSweep::TheDrive()->Set("delay=0"); },
         .Allowed = {WizardEnded},
         .Through = {"open dialog", "Another actuator was chosen"}},
    });
  });
}

// The motor data folder holds the drive's actuator file as a rotary motor's whose feedback
// period, on the wizard's first page, computes the resolution anew.
void WithARotaryFile(TWizardFolders& Folders) {
  EditedActuatorFile(
      Folders, u"VX-ECP1604.adf", u"Rotary/",
      {{"[D /Name 'FBOnX3PeriodLength' /Type 'DOUBLE' /Value 0.0]",
        "[D /Name 'FBOnX3PeriodLength' /Type 'DOUBLE' /Value 0.008 /OnChange [A [D /Name 'SetFBOnX3PeriodLength']]]"},
       {"/WizardPages [A", "/WizardPages [A [D /PageID 12 /PageInfo [A]]"}});
}

// A new feedback period entered on the wizard's page, once it shows with nothing over it.
QDialog* NewFeedbackPeriod() {
  static int sinceEntered = 0;
  auto* wizard = ShownModal<TMotorWizardDialog>();
  auto* period = wizard ? wizard->findChild<QLineEdit*>("FBOnX3PeriodLengthEdt") : nullptr;
  if (!period || !period->isVisible() || ++sinceEntered < 50) return nullptr;
  sinceEntered = 0;
  period->setText("0.016");
  QTimer::singleShot(0, period, [period] { emit period->editingFinished(); });
  return nullptr;
}

// A drive the wizard has commissioned before.
TEST(ModalStepsMotion, TheMotorWizardTellsOfANewResolution) {
  ExpectChildPasses([] {
    return SweepModalSteps({{.Name = "Motor wizard feedback period, the resolution notice",
                             .Open = WizardIn(WithARotaryFile),
                             .Step = NewFeedbackPeriod,
                             .Use = ProgramFolders,
                             .Allowed = {WizardEnded}}},
                           {"--parameter=6253,2,15,1"});
  });
}

TEST(ModalStepsMotion, TheMotorWizardLooksForTheDrivesModuleFile) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Motor wizard, neither the module file nor the actuator file",
         .Open = WizardIn(WithoutProgramFiles),
         .Use = ProgramFolders,
         .Allowed = {WizardEnded}},
    }, {"--text-parameter=6255,16,0x0F,NoSuchModule"});
  });
}


// The drive's own actuator file, its newest release.
constexpr const char16_t* DrivesFile = u"VX-LM2040_20210101.adf";

// The drive's actuator file with the slider's change naming a procedure the wizard lacks.
void WithAMissingProcedure(TWizardFolders& Folders) {
  EditedActuatorFile(Folders, DrivesFile, u"Procedure/",
                     {{"[D /Name 'CalculateMotorProperty'] [D /Name 'CalculateStrokeRange']",
                       "[D /Name 'NoSuchProcedure']"}});
}

// The drive's actuator file with a rule of the stator whose case is a text: the rule raises.
void WithARaisingRule(TWizardFolders& Folders) {
  EditedActuatorFile(Folders, DrivesFile, u"Raising/",
                     {{"/OnSelect [A [D /Name 'Stator_Name' /Value 'VX-LM2040']]",
                       "/OnSelect [A [D /Name 'Stator_Name' /Value 'VX-LM2040']]"
                       " /OnSelectCaseInt [A [D /CaseVar 'Motor_Name' /CaseArr [A]]]"}});
}

// The wizard's start on the drive's actuator file as Change makes it, a box of its rules the step.
TModalStepCase RulesBox(const char* Name, void (*Change)(TWizardFolders&), const char* Box) {
  return {.Name = Name,
          .Open = WizardIn(Change),
          .Step = NoDialog,
          .Use = ProgramFolders,
          .Allowed = {WizardEnded},
          .Boxes = {Box}};
}

// The additional mass, on the wizard's second page, given a text that is no number once the wizard
// shows with nothing over it (Next pressed first).
QDialog* AdditionalMassEntered() {
  static int sinceEntered = 0;
  auto* wizard = ShownModal<TMotorWizardDialog>();
  if (!wizard || ++sinceEntered < 50) return nullptr;
  sinceEntered = 0;
  auto* mass = wizard->findChild<QLineEdit*>("AddLoadEdit");
  if (!mass || !mass->isVisible()) {
    Later(wizard->BtNext);
    return nullptr;
  }
  mass->setText("far away");
  QTimer::singleShot(0, mass, [mass] { emit mass->editingFinished(); });
  return nullptr;
}

// The drive's actuator file with a position window wider than the drive's parameter holds:
// the finish cannot write it.
void WithAWindowTooWide(TWizardFolders& Folders) {
  EditedActuatorFile(Folders, DrivesFile, u"Wide/",
                     {{"/TreeUPID 4660 /Type 'DOUBLE' /DefValue 0.0003 /MinValue 0.0 /MaxValue 0.01",
                       "/TreeUPID 4660 /Type 'DOUBLE' /DefValue 5.0 /MinValue 0.0 /MaxValue 10.0"}});
}

// The wizard on a drive that runs, answers the stop and runs on; the wizard waits for it a
// short while.
bool OpenedOnADriveThatRunsOn(const char* Device) {
  if (!WizardOpened(Device)) return false;
  TModalStepSweep::TheDrive()->Set("running=1 ignore-stop=1");
  MotWizardManager->StopTimeout = std::chrono::milliseconds(200);
  return true;
}

void RunsOnNoMore() {
  TModalStepSweep::TheDrive()->Set("ignore-stop=0");
  MotWizardManager->StopTimeout = std::chrono::seconds(10);
}

constexpr const char* StopQuestion = "The drive is running.";

// The wizard's Finish, its check and the stop question passed, its Box the step.
TModalStepCase Finished(const char* Name, std::function<bool(const char*)> Open, std::function<void()> Use,
                        const char* Box) {
  return {.Name = Name,
          .Open = std::move(Open),
          .Step = InWizard(&TMotorWizardDialog::BtFinish, CheckPassed),
          .Use = std::move(Use),
          .Allowed = {WizardEnded},
          .Through = {StopQuestion},
          .Boxes = {Box}};
}

// A definition file of the program's folder, for Change Actuator's open dialog.
std::function<std::u16string()> DefinitionFile(const char16_t* Name, std::string Text) {
  return [Name, Text] {
    const std::u16string file = WorkDir + Name;
    std::ofstream(WideToPath(file)) << Text;
    return file;
  };
}

// Change Actuator on a file the wizard refuses, its box the step.
TModalStepCase RefusedActuator(const char* Name, const char16_t* File, std::string Text) {
  return {.Name = Name,
          .Open = WizardOpened,
          .Step = InWizard(&TMotorWizardDialog::NewMotBtn),
          .File = DefinitionFile(File, std::move(Text)),
          .Allowed = {WizardEnded},
          .Through = {"open dialog"}};
}

constexpr const char* DefinitionHead = "[D /Type 'Actuator Definition File' /Version 33 ";

TEST(ModalStepsMotion, TheMotorWizardsBoxesHoldNothingOfTheDriveThatWent) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        RulesBox("Motor wizard rules, a procedure missing", WithAMissingProcedure, "does not exist!"),
        RulesBox("Motor wizard rules, a rule that raises", WithARaisingRule,
                 "Error in the rules of the wizard parameter"),
        {.Name = "Motor wizard value refused",
         .Open = WizardOpened,
         .Step = AdditionalMassEntered,
         .Allowed = {WizardEnded},
         .Boxes = {"far away"}},
        Finished("Motor wizard Finish, a parameter not written", WizardIn(WithAWindowTooWide), ProgramFolders,
                 "could not write every parameter"),
        Finished("Motor wizard Finish, the drive does not stop", OpenedOnADriveThatRunsOn, RunsOnNoMore,
                 "The drive did not stop"),
        RefusedActuator("Motor wizard Change Actuator, a file of another kind", u"Other.adf",
                        "[D /Type 'Curve File' /Version 33]"),
        RefusedActuator("Motor wizard Change Actuator, a file without the drive's release", u"NoRelease.adf",
                        std::string(DefinitionHead) + "]"),
        RefusedActuator("Motor wizard Change Actuator, a file for a newer firmware", u"Newer.adf",
                        std::string(DefinitionHead) +
                            "/MinMCSubVersionR3 99 /MinMCSubVersionR4 99 /MinMCSubVersionR5 99 /MinMCSubVersionR6 99]"),
    });
  });
}

// Folder, a link into the staged program, made a folder of links to each of its entries.
void LinksOfItsOwn(const fs::path& Folder) {
  if (!fs::is_symlink(Folder)) return;
  const fs::path staged = fs::read_symlink(Folder);
  fs::remove(Folder);
  fs::create_directory(Folder);
  for (const auto& entry : fs::directory_iterator(staged))
    fs::create_symlink(entry.path(), Folder / entry.path().filename());
}

// The actuator drawings' folder of the program's folder, its own.
fs::path DrawingsFolder() {
  fs::path folder = WideToPath(WorkDir);
  for (const char* sub : {"PackInst", "ImageLists", "Images"}) LinksOfItsOwn(folder /= sub);
  return folder;
}

// The wizard with the slider's drawing of its first page missing from the program's folder.
bool WizardWithoutTheSlidersDrawing(const char* Device) {
  fs::remove(DrawingsFolder() / "Slider_G01.svg");
  return WizardOpened(Device);
}

// The box comes while the wizard is being shown, before its own loop runs.
TEST(ModalStepsMotion, TheMotorWizardTellsOfADrawingMissing) {
  ExpectChildPasses([] {
    return SweepModalSteps({{.Name = "Motor wizard, a drawing missing",
                             .Open = WizardWithoutTheSlidersDrawing,
                             .Step = NoDialog,
                             .Allowed = {WizardEnded},
                             .Boxes = {"Missing "}}});
  });
}

// The wizard of a drive of a firmware release it does not know.
TEST(ModalStepsMotion, TheMotorWizardRefusesAnUnknownRelease) {
  ExpectChildPasses([] {
    return SweepModalSteps({{.Name = "Motor wizard, an unknown firmware release",
                             .Open = WizardOpened,
                             .Allowed = {WizardEnded}}},
                           {"--parameter=1370,2,4,9"});
  });
}

}  // namespace
