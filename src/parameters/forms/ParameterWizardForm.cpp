// The parameter wizard; see ParameterWizardForm.h.
#include "parameters/forms/ParameterWizardForm.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/ParameterKinds.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Stands in the value line for a parameter that is not valid and for one whose value cannot be
// read.
constexpr char InvalidValueText[] = "***";
constexpr char ScaledMode[] = "SCALED";
constexpr int MemoLines = 3;

QString Q(const AnsiString& Text) { return AnsiToQString(Text); }

// The options of a folder whose value is one of them: the children, the one selected,
// and the display mode their texts are shown in.
struct TOptions {
  std::vector<TParameter*> Children;
  TParameter* Selected = nullptr;
  // The 16- and 8-bit radio folders show each option in the option's own mode.
  bool OwnModes = false;
};

// Tries P as one folder class. A failed cast returns before Options is touched, so FolderOptions
// can go on to the next class with the same Options.
template <class TDir>
bool OptionsOf(TParameter* P, bool OwnModes, TOptions& Options, bool WithSelection) {
  auto* dir = dynamic_cast<TDir*>(P);
  if (!dir) return false;
  dir->GetChildList(Options.Children);
  Options.OwnModes = OwnModes;
  if (WithSelection) Options.Selected = dir->GetSelectedChild();
  return true;
}

// False for a parameter that is no folder of options. WithSelection reads the value.
bool FolderOptions(TParameter* P, TOptions& Options, bool WithSelection) {
  return OptionsOf<TEnumDir8Parameter>(P, false, Options, WithSelection) ||
         OptionsOf<TEnumDir16Parameter>(P, false, Options, WithSelection) ||
         OptionsOf<TEnumDir32Parameter>(P, false, Options, WithSelection) ||
         OptionsOf<TRadioDir32Parameter>(P, false, Options, WithSelection) ||
         OptionsOf<TRadioDirBitParameter>(P, false, Options, WithSelection) ||
         OptionsOf<TRadioDir16Parameter>(P, true, Options, WithSelection) ||
         OptionsOf<TRadioDir8Parameter>(P, true, Options, WithSelection);
}

// The list entry of an option. The selection is shown with the same text, so that the
// list always finds it.
AnsiString OptionText(TParameter* Folder, const TOptions& Options, TParameter* Child) {
  // ApplyChangesClick finds the chosen option again by this text, so the list, the selection and
  // the lookup must all build it here.
  return Child->GetChildValueStr(Options.OwnModes ? Child->GetDisplayModeStr() : Folder->GetDisplayModeStr());
}

// Falls back to metric when the device has no unit service.
TUnitSystem UnitSystemOf(TParameter* P) {
  const auto* units = P->Owner()->Device()->Sibling<TUnitService>("UnitService");
  return units ? units->GetUnitSystem() : usMetric;
}

QLineEdit* ReadOnlyEdit(QWidget* Form, const char* Name) {
  auto* edit = Named(new QLineEdit(Form), Name);
  edit->setReadOnly(true);
  return edit;
}

QPlainTextEdit* Memo(QWidget* Form, const char* Name) {
  auto* memo = Named(new QPlainTextEdit(Form), Name);
  memo->setReadOnly(true);
  memo->setFixedHeight(memo->fontMetrics().lineSpacing() * MemoLines + 12);
  return memo;
}

// The button takes its text and enabled state from the action, so ActionsUpdate only has to set
// the actions.
QToolButton* StepButton(QWidget* Form, const char* Name, QAction* Action) {
  auto* button = Named(new QToolButton(Form), Name);
  button->setDefaultAction(Action);
  button->setMinimumWidth(40);
  return button;
}

}  // namespace

TParWizardForm::TParWizardForm(QWidget* Parent)
    : QDialog(Parent),
      NameEdit(ReadOnlyEdit(this, "NameEdit")),
      PathMemo(Memo(this, "PathMemo")),
      DescriptionMemo(Memo(this, "DescriptionMemo")),
      ValueEdit(Named(new QLineEdit(this), "ValueEdit")),
      UnitLabel(Named(new QLabel(this), "UnitLabel")),
      ValueComboBox(Named(new QComboBox(this), "ValueComboBox")),
      ApplyChanges(Named(new QPushButton("Apply", this), "ApplyChanges")),
      Button1(Named(new QPushButton("OK", this), "Button1")),
      ForwardAct(Named(new QAction(">", this), "ForwardAct")),
      BackwardAct(Named(new QAction("<", this), "BackwardAct")) {
  setObjectName("ParWizardForm");
  setWindowTitle("ParWizardForm");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  // Made here rather than in the initializer list because the buttons need their actions to exist
  // first.
  Backward = StepButton(this, "Backward", BackwardAct);
  Forward = StepButton(this, "Forward", ForwardAct);
  DescriptionMemo->setFixedHeight(DescriptionMemo->fontMetrics().lineSpacing() * MemoLines * 2 + 12);
  UnitLabel->setMinimumWidth(60);
  ValueComboBox->setMinimumWidth(200);
  connect(ForwardAct, &QAction::triggered, this, [this] { ForwardActExecute(); });
  connect(BackwardAct, &QAction::triggered, this, [this] { BackwardActExecute(); });
  connect(ApplyChanges, &QPushButton::clicked, this, [this] { ApplyChangesClick(); });
  // OK only closes the dialog; a value typed but not applied is not written.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  auto* value = new QHBoxLayout;
  value->addWidget(ValueEdit, 1);
  value->addWidget(UnitLabel);
  value->addWidget(ValueComboBox, 1);
  value->addWidget(ApplyChanges);
  auto* fields = new QFormLayout;
  fields->addRow("Name:", NameEdit);
  fields->addRow("Path:", PathMemo);
  fields->addRow("Description:", DescriptionMemo);
  fields->addRow("Value:", value);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Backward);
  buttons->addWidget(Forward);
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  setMinimumWidth(460);
  ValueComboBox->hide();
  // The sequence is still empty, so both step buttons start disabled.
  ActionsUpdate();
}

// Only stores what the walk needs; the sequence is built in showEvent, so this has to run before
// the form is shown. The form does not own the pointers, and ServiceFreed drops them.
void TParWizardForm::Init(TParameter* StartPar, TParameterService* ParameterService, TParWizardView* ParView,
                          std::uint8_t Permission) {
  FStartPar = StartPar;
  FParameterService = ParameterService;
  FParView = ParView;
  FPermission = Permission;
}

// The steps hold bare parameter pointers, so once the service they came from goes, the sequence is
// emptied along with the pointers before the dialog closes. Other services are ignored.
void TParWizardForm::ServiceFreed(const TDeviceService* Service) {
  if (!FParameterService || Service != FParameterService) return;
  Init(nullptr, nullptr, nullptr, 0);
  FVisitedParList.clear();
  WizardUPIDListIndex = 0;
  ActionsUpdate();
  reject();
}

// Each show starts a new walk: the start parameter becomes step 0 at level 0, and its own wizard
// list is put behind it.
void TParWizardForm::showEvent(QShowEvent* Event) {
  FVisitedParList.clear();
  WizardUPIDListIndex = 0;
  // Without a start parameter there is nothing to walk.
  if (FStartPar && FParameterService) {
    UpdateInfo(FStartPar);
    FVisitedParList.push_back({StepKey(FStartPar), {FStartPar, 0}});
    AddEntryToList(FVisitedParList.front().second);
  }
  ActionsUpdate();
  QDialog::showEvent(Event);
}

// Identifies a parameter within the sequence by device path and parameter path. Needs the
// parameter service, so callers check it or run only while a sequence exists.
AnsiString TParWizardForm::StepKey(TParameter* P) const {
  return "Project:\\\\" + FParameterService->Device()->GetDevicePath() + "\\Parameters\\" + P->GetPath();
}

// Puts the parameters of the entry's wizard list directly behind the current step, one level
// deeper, which makes the walk depth first. If A (level 0) lists B and C, the sequence is A0 B1
// C1. Stepping to B, which lists D, gives A0 B1 D2 C1. Entering B a second time first removes D2,
// as its level is above 1, and stops at C1, so old follow-ups do not pile up.
void TParWizardForm::AddEntryToList(const TWizardParameter& Entry) {
  // A copy: Entry may be a step of the sequence, which the insertions move.
  const TWizardParameter E = Entry;
  // Computed anew at each use, since every insertion or removal invalidates earlier iterators.
  const auto next = [this] { return FVisitedParList.begin() + WizardUPIDListIndex + 1; };
  while (next() != FVisitedParList.end() && next()->second.Level > E.Level) FVisitedParList.erase(next());
  // Runs backwards because each insertion lands right behind the current step: C goes in first,
  // then B in front of it, which keeps the list's order.
  for (std::int32_t i = E.Parameter->GetWizardUPIDCount() - 1; i >= 0; --i) {
    TParameter* p = FParameterService->FindParameter(E.Parameter->GetWizardUPID(i));
    // A UPID that is not found, or one the user may not write, gets no step, so its own wizard
    // list is not followed from here either.
    if (!p || !p->CanWrite(FPermission)) continue;
    const AnsiString key = StepKey(p);
    // Only the steps still ahead are searched. A parameter waiting there moves up to this place
    // and takes the new level; one already passed stays, so that going back still finds it.
    for (auto it = next(); it != FVisitedParList.end(); ++it)
      if (it->first == key) {
        FVisitedParList.erase(it);
        break;
      }
    FVisitedParList.insert(next(), {key, {p, E.Level + 1}});
  }
}

// Shows P in the combo box when it is a folder of options, otherwise in the edit line with its
// unit. It changes neither the sequence nor the index.
void TParWizardForm::UpdateInfo(TParameter* P) {
  NameEdit->setText(Q(P->Caption()));
  PathMemo->setPlainText(Q(P->GetPath()));
  DescriptionMemo->setPlainText(Q(P->PropList().GetInfoStr(WideToAnsi(InfoSysLang()))));
  ValueComboBox->clear();
  TOptions options;
  // Asks for the options without the selection, because the value must not be read before the
  // validity check below.
  const bool folder = FolderOptions(P, options, false);
  ValueComboBox->setVisible(folder);
  ValueEdit->setVisible(!folder);
  UnitLabel->setVisible(!folder);
  // Placed at once: a control shown while the form itself is being shown is not.
  layout()->invalidate();
  layout()->activate();
  if (!P->GetValid()) {
    ValueEdit->setText(InvalidValueText);
    UnitLabel->clear();
    return;
  }
  TValueRec value;
  try {
    if (IsRadioChild(P)) {
      // The parent's display mode decides how a radio option reads: On or Off when it is scaled,
      // otherwise the value in that mode.
      const AnsiString mode = P->Parent()->GetDisplayModeStr();
      const bool scaled = mode == ScaledMode;
      ValueComboBox->addItems(scaled ? QStringList{"On", "Off"} : QStringList{"1", "0"});
      if (scaled)
        value.ValueStr = P->GetBoolValue() ? "On" : "Off";
      else
        P->GetScaledValue(value, UnitSystemOf(P), mode);
    } else if (folder) {
      // The selection is read now that P is known to be valid, and inside the try, so that a
      // failing read ends in the placeholder text.
      FolderOptions(P, options, true);
      for (TParameter* child : options.Children) ValueComboBox->addItem(Q(OptionText(P, options, child)));
      // When no option is selected, the raw decimal number is used instead.
      value.ValueStr = options.Selected ? OptionText(P, options, options.Selected) : P->GetRawDataStr("DEC");
    } else {
      P->GetScaledValue(value, UnitSystemOf(P), P->GetDisplayModeStr());
    }
  } catch (const std::exception& Error) {
    // A node without a value of its own (a plain folder) shows none.
    LogError(Format("TParWizardForm.UpdateInfo: %s", Error.what()));
    value = {InvalidValueText, {}};
  }
  if (folder) {
    // A text that is not in the list gives index -1, which leaves the combo box without a
    // selection.
    ValueComboBox->setCurrentIndex(ValueComboBox->findText(Q(value.ValueStr)));
  } else {
    ValueEdit->setText(Q(value.ValueStr));
    UnitLabel->setText(Q(value.UnitStr));
  }
}

// Null while the sequence is empty, as before the first show or after ServiceFreed: index 0 is
// then already past the end.
TParameter* TParWizardForm::ActualParameter() const {
  if (WizardUPIDListIndex >= static_cast<int>(FVisitedParList.size())) return nullptr;
  return FVisitedParList[static_cast<std::size_t>(WizardUPIDListIndex)].second.Parameter;
}

void TParWizardForm::ForwardActExecute() {
  if (WizardUPIDListIndex + 1 >= static_cast<int>(FVisitedParList.size())) return;
  // The index moves before AddEntryToList runs, because that inserts behind the index. The actions
  // are updated last, since the step just entered may have added steps and so enabled Forward
  // again.
  ++WizardUPIDListIndex;
  const TWizardParameter step = FVisitedParList[static_cast<std::size_t>(WizardUPIDListIndex)].second;
  UpdateInfo(step.Parameter);
  AddEntryToList(step);
  if (FParView) FParView->SetParameterFocus(step.Parameter);
  ActionsUpdate();
}

// Going back leaves the sequence as it is; the steps ahead are rebuilt only when Forward enters
// one again.
void TParWizardForm::BackwardActExecute() {
  if (WizardUPIDListIndex < 1) return;
  --WizardUPIDListIndex;
  TParameter* p = ActualParameter();
  UpdateInfo(p);
  if (FParView) FParView->SetParameterFocus(p);
  ActionsUpdate();
}

// Has to follow every change of the index or the sequence. With three steps, index 0 allows only
// Forward, index 1 both and index 2 only Backward.
void TParWizardForm::ActionsUpdate() {
  ForwardAct->setEnabled(WizardUPIDListIndex + 1 < static_cast<int>(FVisitedParList.size()));
  BackwardAct->setEnabled(WizardUPIDListIndex >= 1);
}

// Hands the value to the view, which does the writing. A radio option is not written from here,
// and without a view nothing happens.
void TParWizardForm::ApplyChangesClick() {
  TParameter* p = ActualParameter();
  if (!p || !FParView || IsRadioChild(p)) return;
  TOptions options;
  if (!FolderOptions(p, options, false)) {
    FParView->ModifyParameterValue(p, QStringToAnsi(ValueEdit->text()));
    return;
  }
  const AnsiString chosen = QStringToAnsi(ValueComboBox->currentText());
  for (TParameter* child : options.Children)
    if (OptionText(p, options, child) == chosen)
      FParView->ModifyParameterValue(p, Format("%d", child->GetChildValue()));
}

// Tests the parameter the wizard would really start from, so a Boolean option qualifies through
// its folder's wizard list. Without a selection or a parent the answer is false.
bool CanStartParameterWizard(TParameter* Selected) {
  TParameter* start = Selected ? WizardStartParameter(Selected) : nullptr;
  return start && start->HasWizardUPIDList();
}

// A Boolean parameter is replaced by its parent; any other selection, null included, is returned
// unchanged.
TParameter* WizardStartParameter(TParameter* Selected) {
  return dynamic_cast<TGenericBoolParameter*>(Selected) ? Selected->Parent() : Selected;
}

}  // namespace vt
