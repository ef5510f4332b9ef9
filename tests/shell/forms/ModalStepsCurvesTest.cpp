// The curve windows' modal steps, each with the drive going while it is open, or only the
// curve it was opened for (see ModalStepSweep.h): the curve list's wizard and questions,
// the value grid's dialogs and questions, the wizard's own file dialog and a
// configuration load's question about the help curves; the boxes of a refused or
// cancelled download, which the curve service shows once its job's step has ended.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "ModalStepSweep.h"
#include "SineCurveWizard.h"
#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "curves/forms/CurveDataView.h"
#include "curves/forms/CurveListView.h"
#include "curves/forms/WizardForm.h"
#include "curves/CurveLimits.h"
#include "devices/services/ModuleService.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Dictionary.h"

using namespace vt;
using namespace vt::test;

namespace {

TCurveService* CurveServiceOf(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TCurveService>("CurveService");
}

// The drive's curve list, shown once it lists the drive's two curves and takes requests.
TCurveListViewForm* CurveList(const char* Device) {
  auto* form = EntryPage<TCurveListViewForm>(Device, "Curves");
  return form && form->DownloadCurveView->topLevelItemCount() == 2 && form->Idle() ? form : nullptr;
}

// The list with Rows selected and the focus; true once the action is enabled for them.
bool Selected(TCurveListViewForm& Form, QTreeWidget* List, std::initializer_list<int> Rows, QAction* Action) {
  TheCommander()->activateWindow();
  List->setFocus();
  List->clearSelection();
  for (int row : Rows) List->topLevelItem(row)->setSelected(true);
  Form.UpdateActions();
  return Action->isEnabled();
}

// Count copies of the drive's curve in Row in the help list; true once they are there.
bool HelpCopies(TCurveListViewForm& Form, int Row, int Count) {
  if (Form.HelpCurveView->topLevelItemCount() >= Count) return true;
  if (Selected(Form, Form.DownloadCurveView, {Row}, Form.MoveSelUp)) Form.MoveSelUp->trigger();
  return false;
}

// A sine curve made with the wizard in the help list; true once it is there.
bool HelpSine(TCurveListViewForm& Form) {
  if (Form.HelpCurveView->topLevelItemCount() > 0) return true;
  if (ShownModal<TWizardForm>() || !LaterWhenEnabled(Form.CreateCurveAct)) return false;
  WhenShown<TWizardForm>([](TWizardForm& Wizard) { FinishASineCurve(Wizard); });
  return false;
}

// Triggers Action of the curve list on the help list's Rows, Count copies of the drive's
// curve in Row made first.
std::function<bool(const char*)> OnHelpCurves(QAction* TCurveListViewForm::*Action, int Row, int Count,
                                              std::initializer_list<int> Rows) {
  return [=](const char* Device) {
    TCurveListViewForm* form = CurveList(Device);
    if (!form || !HelpCopies(*form, Row, Count) || !Selected(*form, form->HelpCurveView, Rows, form->*Action))
      return false;
    Later(form->*Action);
    return true;
  };
}

// Triggers Action of the curve list once it is enabled.
std::function<bool(const char*)> OnList(QAction* TCurveListViewForm::*Action) {
  return [=](const char* Device) {
    TCurveListViewForm* form = CurveList(Device);
    return form && LaterWhenEnabled(form->*Action);
  };
}

// The first help curve deleted, as the curve list of another commander window does.
void RemoveHelpCurve(const char* Device) {
  TCurveService* service = CurveServiceOf(Device);
  service->Provider().BeginUpdate();
  service->RemoveEdit(service->GetHelpCurveAtIndex(0));
  service->Provider().EndOfUpdate();
}

// The wizard of a new curve on its settings page, the setpoint wizard Type chosen.
void ChooseWizard(TWizardForm& Wizard, const char* Type) {
  Wizard.NextBtn->click();
  const int index = Wizard.WizardTypeCbo->findText(Type);
  Wizard.WizardTypeCbo->setCurrentIndex(index);
  emit Wizard.WizardTypeCbo->activated(index);
}

// The wizard shown, brought to its last page (a new curve: a sine); none until then.
QDialog* WizardOnItsLastPage() {
  auto* wizard = ShownModal<TWizardForm>();
  if (!wizard) return nullptr;
  if (wizard->PageControl->currentWidget() == wizard->CurveTypeTbs)
    ASineCurveOnItsLastPage(*wizard);
  else
    for (int page = 0; page < 3 && wizard->NextBtn->text() == "Next >"; ++page) wizard->NextBtn->click();
  return wizard->NextBtn->text() == "Finish" ? wizard : nullptr;
}

// The wizard of a new curve on its settings page, the value file wizard chosen and its
// file dialog opened.
bool OnWizardFile(const char* Device) {
  if (!OnList(&TCurveListViewForm::CreateCurveAct)(Device)) return false;
  WhenShown<TWizardForm>([](TWizardForm& Wizard) {
    ChooseWizard(Wizard, "FromFile...");
    Wizard.Button1->click();
  });
  return true;
}

// The wizard of a new sine curve, its first value no number: Next refuses it.
bool OnRefusedWizardValue(const char* Device) {
  if (!OnList(&TCurveListViewForm::CreateCurveAct)(Device)) return false;
  WhenShown<TWizardForm>([](TWizardForm& Wizard) {
    ChooseWizard(Wizard, "Sine");
    Wizard.FParEditList[0]->setText("far away");
    Wizard.NextBtn->click();
  });
  return true;
}

// The value grid of the first help curve (a copy of the drive's first curve, or a sine
// curve of the wizard), shown; with Action, that action then triggered in it.
std::function<bool(const char*)> OnGrid(QAction* TCurveDataViewForm::*Action, bool Sine = false) {
  return [=](const char* Device) {
    TCurveListViewForm* form = CurveList(Device);
    if (!form || !(Sine ? HelpSine(*form) : HelpCopies(*form, 0, 1)) ||
        !Selected(*form, form->HelpCurveView, {0}, form->EditCurveValues))
      return false;
    Later(form->EditCurveValues);
    if (Action) WhenShown<TCurveDataViewForm>([Action](TCurveDataViewForm& Grid) { (Grid.*Action)->trigger(); });
    return true;
  };
}

// A step of the value grid: the count dialog is one, the questions and file dialogs too.
TModalStepCase GridStep(const char* Name, QAction* TCurveDataViewForm::*Action, bool Sine = false) {
  return {.Name = Name, .Open = OnGrid(Action, Sine), .Remove = RemoveHelpCurve, .Step = [] {
            return static_cast<QDialog*>(ShownModal<TBtnRightDlg>());
          }};
}

// The value grid's count dialog given more points than a curve holds, and its OK pressed.
bool OnTooManyPoints(const char* Device) {
  if (!OnGrid(&TCurveDataViewForm::AddPointsAct)(Device)) return false;
  WhenShown<TBtnRightDlg>([](TBtnRightDlg& Count) {
    Count.ValueSpe->setValue(std::numeric_limits<int>::max());
    Count.findChild<QAbstractButton*>("OKBtn")->click();
  });
  return true;
}

// The download of the drive's curves, the second curve given the first's ID: refused.
bool OnSharedID(const char* Device) {
  TCurveListViewForm* form = CurveList(Device);
  if (!form || !form->Download->isEnabled()) return false;
  TCurveService* service = CurveServiceOf(Device);
  service->GetDownloadCurveAtIndex(1)->SetID(service->GetDownloadCurveAtIndex(0)->GetID());
  Later(form->Download);
  return true;
}

// The download of the drive's curves, cancelled with the list's button once it runs: the
// drive answers late meanwhile, so that it runs long enough.
bool OnCancelledDownload(const char* Device) {
  if (!OnList(&TCurveListViewForm::Download)(Device)) return false;
  DriveLate(true);
  ClickOnceShown(CurveList(Device)->DownloadProgress->CancelButton);
  return true;
}

// An upload that finds the offset of the drive's curve of ID 3 erased (FFFFFFFFh), a curve
// it cannot read; the offset is cleared again after the run.
TModalStepCase SkippedCurve() {
  auto offset = std::make_shared<std::string>();
  const auto open = [offset](const char* Device) {
    TCurveListViewForm* form = CurveList(Device);
    if (!form || !form->Upload->isEnabled()) return false;
    *offset = std::to_string(ModuleServiceOf(Device)->CurveInfo()->GetIntWithName(u"CurveBlockStartAddr") + 8);
    TModalStepSweep::TheDrive()->Set("poke=" + *offset + ":FFFFFFFF");
    Later(form->Upload);
    return true;
  };
  return {.Name = "Upload, a curve skipped, its box",
          .Open = open,
          .Use = [offset] { TModalStepSweep::TheDrive()->Set("poke=" + *offset + ":00000000"); },
          .Through = {"The curves of the drive will replace"},
          .Boxes = {"does not lie inside the curve block"}};
}

// The help list's pop-up menu on its first curve (a copy of the drive's first curve).
bool OnPopup(const char* Device) {
  TCurveListViewForm* form = CurveList(Device);
  if (!form || !HelpCopies(*form, 0, 1) || !Selected(*form, form->HelpCurveView, {0}, form->EditProperties))
    return false;
  QTimer::singleShot(0, form->HelpCurveView, [list = form->HelpCurveView] {
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
  });
  return true;
}

// The pop-up menu's New submenu, opened once the menu shows; none until then.
QMenu* NewSubmenu() {
  QMenu* shown = ShownPopup();
  if (!shown || shown->objectName() == "NewMenu") return shown;
  if (auto* create = shown->findChild<QMenu*>("NewMenu")) create->popup(shown->pos());
  return nullptr;
}

// A configuration of the drive saved with a help curve, then loaded: the load asks
// whether the help curves go first.
bool WithAHelpCurve(const char* Device) {
  TCurveListViewForm* form = CurveList(Device);
  return form && HelpCopies(*form, 0, 1);
}

constexpr const char* CurveDownloadQuestion = "The curves of the Download Window will replace";

TEST(ModalStepsCurves, NothingReachesTheCurvesThatWentWhileAStepWasOpen) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "New Curve", .Open = OnList(&TCurveListViewForm::CreateCurveAct), .Step = WizardOnItsLastPage},
        {.Name = "Edit Properties",
         .Open = OnHelpCurves(&TCurveListViewForm::EditProperties, 0, 1, {0}),
         .Remove = RemoveHelpCurve,
         .Step = WizardOnItsLastPage},
        {.Name = "Join Curves, offset question",
         .Open = OnHelpCurves(&TCurveListViewForm::JoinCurves, 0, 2, {0, 1}),
         .Remove = RemoveHelpCurve},
        {.Name = "Join Curves, wizard",
         .Open = OnHelpCurves(&TCurveListViewForm::JoinCurves, 0, 2, {0, 1}),
         .Remove = RemoveHelpCurve,
         .Step = WizardOnItsLastPage,
         .Through = {"End point of"}},
        {.Name = "Curve wizard: value file", .Open = OnWizardFile, .Step = NoDialog},
        {.Name = "Auto-numerate", .Open = OnList(&TCurveListViewForm::AutoNumerate)},
        {.Name = "Curve list pop-up menu",
         .Open = OnPopup,
         .Remove = RemoveHelpCurve,
         .Menu = ShownPopup},
        {.Name = "Delete", .Open = OnHelpCurves(&TCurveListViewForm::Delete, 0, 1, {0}), .Remove = RemoveHelpCurve},
        {.Name = "Upload", .Open = OnList(&TCurveListViewForm::Upload)},
        {.Name = "Download", .Open = OnList(&TCurveListViewForm::Download)},
        {.Name = "Edit Curve Values", .Open = OnGrid(nullptr), .Remove = RemoveHelpCurve},
        GridStep("Curve values: Import", &TCurveDataViewForm::Import),
        GridStep("Curve values: Export", &TCurveDataViewForm::ExportAct),
        GridStep("Curve values: Add Points", &TCurveDataViewForm::AddPointsAct),
        GridStep("Curve values: a wizard's curve", &TCurveDataViewForm::AddPointsAct, true),
        {.Name = "Configuration load, help curves question", .Open = ConfigurationLoaded(WithAHelpCurve)},
        {.Name = "Curve list pop-up menu, New", .Open = OnPopup, .Remove = RemoveHelpCurve, .Menu = NewSubmenu},
        {.Name = "Curve wizard: a value refused", .Open = OnRefusedWizardValue, .Step = NoDialog},
        {.Name = "Curve values: too many points",
         .Open = OnTooManyPoints,
         .Remove = RemoveHelpCurve,
         .Step = NoDialog,
         .Boxes = {"Value is too large"}},
        {.Name = "Download refused, its box",
         .Open = OnSharedID,
         .Through = {CurveDownloadQuestion},
         .Boxes = {"more than one curve has the ID"}},
        SkippedCurve(),
        {.Name = "Download cancelled, its box",
         .Open = OnCancelledDownload,
         .Use = [] { DriveLate(false); },
         .Through = {CurveDownloadQuestion},
         .Boxes = {"the download of the curves was cancelled"}},
    });
  });
}

// A file of Count values for the value grid's Import, in the program's folder.
std::function<std::u16string()> ValueFile(int Count) {
  return [Count] {
    const std::u16string file = WorkDir + u"values" + AnsiToWide(std::to_string(Count)) + u".txt";
    std::ofstream out(WideToPath(file));
    for (int i = 0; i < Count; ++i) out << i << "\n";
    return file;
  };
}

// The value grid's Import of a file of Count values; its file dialog answered on the way.
TModalStepCase GridImport(const char* Name, int Count, bool Sine = false) {
  return {.Name = Name,
          .Open = OnGrid(&TCurveDataViewForm::Import, Sine),
          .Remove = RemoveHelpCurve,
          .Step = NoDialog,
          .File = ValueFile(Count),
          .Through = {"open dialog"}};
}

// Join Curves on copies of the drive's two curves, which are of two types.
bool OnCurvesOfTwoTypes(const char* Device) {
  TCurveListViewForm* form = CurveList(Device);
  if (!form || !HelpCopies(*form, 0, 1) || !HelpCopies(*form, 1, 2) ||
      !Selected(*form, form->HelpCurveView, {0, 1}, form->JoinCurves))
    return false;
  Later(form->JoinCurves);
  return true;
}

// Auto-numerate with more curves in the download list than the drive has IDs: copies of
// the drive's first curve are added to it first.
bool OnTooManyToNumber(const char* Device) {
  auto* form = EntryPage<TCurveListViewForm>(Device, "Curves");
  if (!form || !form->Idle() || form->DownloadCurveView->topLevelItemCount() < 2 || !HelpCopies(*form, 0, 1))
    return false;
  if (form->DownloadCurveView->topLevelItemCount() <= CurveServiceOf(Device)->MaxCurveID()) {
    if (Selected(*form, form->HelpCurveView, {0}, form->MoveSelDown)) form->MoveSelDown->trigger();
    return false;
  }
  return LaterWhenEnabled(form->AutoNumerate);
}

// The boxes that only tell of a refusal from the curve windows, and the import's question.
TEST(ModalStepsCurves, TheCurveWindowsRefuseWithoutReachingWhatWent) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        GridImport("Curve values: import into a wizard's curve", 3, true),
        GridImport("Curve values: import of too few values", 1),
        GridImport("Curve values: import of too many values", MaxSetPoints + 1),
        {.Name = "Join Curves of two types",
         .Open = OnCurvesOfTwoTypes,
         .Remove = RemoveHelpCurve,
         .Step = NoDialog},
        {.Name = "Auto-numerate, too many curves", .Open = OnTooManyToNumber, .Step = NoDialog},
    });
  });
}

}  // namespace
