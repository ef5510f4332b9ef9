// The curve creation wizard window and the value-entry dialog; see WizardForm.h.
#include "curves/forms/WizardForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveWizard.h"
#include "devices/services/ModuleService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Exceptions.h"
#include "platform/OpenDialog.h"
#include "platform/PathResolver.h"
#include "runtime/coding/Rounding.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/objects/SoleInstance.h"
#include "sl/values/CheckedInt.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int WizardWidth = 369, WizardHeight = 337;
constexpr std::int32_t MasterSourceUPID = 5930;
// Curve types over master increments need a master source: a choice 1 to 5 of 5930.
constexpr std::int32_t MasterIncrementsUUID = 27;
constexpr std::int64_t FirstMasterSource = 1, LastMasterSource = 5;
// Stands in when ProposalLimit finds no module service, no curve info or no "ProposalCurveLength"
// entry.
constexpr std::int32_t DefaultProposalLimit = 501;
constexpr int CurveNameLength = 21;
// The caption is also state: EnabledButtons writes it and NextBtnClick compares the button's text
// with it to decide between turning the page and finishing.
constexpr const char* NextCaption = "Next >";
constexpr const char* FinishCaption = "Finish";
constexpr const char16_t* CurvePicture = u"Images\\224_curve_picture_180.svg";

// The drive offers a master source: parameter 5930, a radio choice, has one of 1 to 5.
bool HasMasterSource(const TParameterService* Parameters) {
  // No parameter service and no such parameter both count as "no master source", not as an error.
  TParameter* source = Parameters ? Parameters->FindParameter(MasterSourceUPID) : nullptr;
  if (!source) return false;
  // A parameter that exists but is no radio choice is an error and throws. Null has been ruled out
  // above, so a failed cast here can only mean another type.
  if (!dynamic_cast<TRadioDir8Parameter*>(source) && !dynamic_cast<TRadioDir16Parameter*>(source) &&
      !dynamic_cast<TRadioDir32Parameter*>(source) && !dynamic_cast<TRadioDirBitParameter*>(source))
    throw EInvalidCast();
  // One matching choice is enough. A child with the value 0 or 6 does not count, nor does one that
  // is not marked as a child.
  for (TParameter* child = source->Child(); child; child = child->Next())
    if (child->IsChild() && child->GetChildValue() >= FirstMasterSource && child->GetChildValue() <= LastMasterSource)
      return true;
  return false;
}

// A number the window shows, "." the decimal separator; none for another text.
std::optional<double> ShownNumber(const QLineEdit* Edit) {
  bool ok = false;
  const double value = Edit->text().trimmed().toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// The label starts hidden, because how many rows are needed is known only once a wizard is
// selected; the update methods then show the used rows.
QLabel* RowLabel(QWidget* Parent, const QString& Name) {
  auto* label = Named(new QLabel(Parent), Name);
  label->hide();
  return label;
}

}  // namespace

// ---- The wizard window ----

TWizardForm::TWizardForm() {
  setObjectName("WizardForm");
  setModal(true);
  resize(WizardWidth, WizardHeight);
  auto* layout = new QVBoxLayout(this);
  PageControl = Named(new QStackedWidget(this), "PageControl");
  layout->addWidget(PageControl, 1);

  // The curve type.
  CurveTypeTbs = Named(new QWidget, "CurveTypeTbs");
  auto* typeLayout = new QVBoxLayout(CurveTypeTbs);
  typeLayout->addWidget(new QLabel("Select Curve Type:", CurveTypeTbs));
  CurveTypeCbo = Named(new QComboBox(CurveTypeTbs), "CurveTypeCbo");
  typeLayout->addWidget(CurveTypeCbo);
  auto* picture = Named(new QFrame(CurveTypeTbs), "PicturePnl");
  picture->setFrameShape(QFrame::StyledPanel);
  picture->setStyleSheet("QFrame#PicturePnl { background: white; }");
  auto* pictureLayout = new QGridLayout(picture);
  YDimLbl = Named(new QLabel(picture), "YDimLbl");
  XDimLbl = Named(new QLabel(picture), "XDimLbl");
  VirtualImage1 = Named(new QLabel(picture), "VirtualImage1");
  VirtualImage1->setAlignment(Qt::AlignCenter);
  pictureLayout->addWidget(YDimLbl, 0, 0, Qt::AlignTop | Qt::AlignLeft);
  pictureLayout->addWidget(VirtualImage1, 1, 0, 1, 2);
  pictureLayout->addWidget(XDimLbl, 2, 1, Qt::AlignBottom | Qt::AlignRight);
  typeLayout->addWidget(picture, 1);
  // The page was created without a parent. Adding it to the stack makes the stack its owner, so it
  // is freed with the window, as are the other pages.
  PageControl->addWidget(CurveTypeTbs);

  // The curve's settings.
  WizardDataTbs = Named(new QWidget, "WizardDataTbs");
  auto* data = new QGridLayout(WizardDataTbs);
  Label10 = Named(new QLabel("Curve ID (1..100):", WizardDataTbs), "Label10");
  CurveIDEdt = Named(new QSpinBox(WizardDataTbs), "CurveIDEdt");
  // Only the starting range; SetCurveIDRange can replace the maximum later.
  CurveIDEdt->setRange(1, DefaultMaxCurveID);
  CurveNameEdt = Named(new QLineEdit(WizardDataTbs), "CurveNameEdt");
  CurveNameEdt->setMaxLength(CurveNameLength);
  WizardTypeCbo = Named(new QComboBox(WizardDataTbs), "WizardTypeCbo");
  data->addWidget(Label10, 0, 0);
  data->addWidget(CurveIDEdt, 0, 1, 1, 2);
  data->addWidget(new QLabel("Curve Name:", WizardDataTbs), 1, 0);
  data->addWidget(CurveNameEdt, 1, 1, 1, 2);
  data->addWidget(new QLabel("Setpoint Calculation Wizard:", WizardDataTbs), 2, 0);
  data->addWidget(WizardTypeCbo, 2, 1, 1, 2);
  // All parameter rows are built once, hidden, and reused for each wizard. They take the grid rows
  // from 3 on, so the file row below has to start at 3 + MaxWizardPars.
  for (int i = 0; i < MaxWizardPars; ++i) {
    const QString row = QString("WizardPar%1").arg(i + 1);
    FParLabelList[i] = RowLabel(WizardDataTbs, row + "Lbl");
    FParEditList[i] = Named(new QLineEdit(WizardDataTbs), row + "Edt");
    FParEditList[i]->hide();
    FParUnitLabelList[i] = RowLabel(WizardDataTbs, row + "UnitLbl");
    data->addWidget(FParLabelList[i], 3 + i, 0);
    data->addWidget(FParEditList[i], 3 + i, 1);
    data->addWidget(FParUnitLabelList[i], 3 + i, 2);
  }
  Label1 = Named(new QLabel("File Name:", WizardDataTbs), "Label1");
  Edit1 = Named(new QLineEdit(WizardDataTbs), "Edit1");
  Edit1->setReadOnly(true);
  Button1 = Named(new QPushButton("Browse...", WizardDataTbs), "Button1");
  data->addWidget(Label1, 3 + MaxWizardPars, 0);
  data->addWidget(Edit1, 3 + MaxWizardPars, 1);
  data->addWidget(Button1, 3 + MaxWizardPars, 2);
  data->setRowStretch(4 + MaxWizardPars, 1);
  PageControl->addWidget(WizardDataTbs);

  // What the wizard computed.
  WizardInfoTbs = Named(new QWidget, "WizardInfoTbs");
  auto* info = new QGridLayout(WizardInfoTbs);
  CurveInfoLbl = Named(new QLabel(WizardInfoTbs), "CurveInfoLbl");
  CurveInfoLbl->setWordWrap(true);
  info->addWidget(CurveInfoLbl, 0, 0, 1, 3);
  for (int i = 0; i < MaxWizardPars; ++i) {
    const QString row = QString("InfoValue%1").arg(i + 1);
    FInfoValueLabelList[i] = RowLabel(WizardInfoTbs, row + "Lbl");
    FInfoValueEditList[i] = Named(new QLineEdit(WizardInfoTbs), row + "Edt");
    FInfoValueEditList[i]->setReadOnly(true);
    FInfoValueEditList[i]->hide();
    FInfoValueUnitLabelList[i] = RowLabel(WizardInfoTbs, row + "UnitLbl");
    info->addWidget(FInfoValueLabelList[i], 1 + i, 0);
    info->addWidget(FInfoValueEditList[i], 1 + i, 1);
    info->addWidget(FInfoValueUnitLabelList[i], 1 + i, 2);
  }
  info->setRowStretch(1 + MaxWizardPars, 1);
  PageControl->addWidget(WizardInfoTbs);

  // The number of setpoints.
  NoOfSetPointsTbs = Named(new QWidget, "NoOfSetPointsTbs");
  auto* points = new QGridLayout(NoOfSetPointsTbs);
  NoOfSetPointsProposalLbl = Named(new QLabel(NoOfSetPointsTbs), "NoOfSetPointsProposalLbl");
  NoOfSetPointsProposalLbl->setWordWrap(true);
  NoOfSetPointsEdt = Named(new QSpinBox(NoOfSetPointsTbs), "NoOfSetPointsEdt");
  // The spin box clamps to this range, so a proposal or a stored curve's count outside it is
  // silently moved to the nearest limit by setValue.
  NoOfSetPointsEdt->setRange(MinSetPointsProposal, MaxSetPoints);
  SetPointWarning = Named(new QLabel("There should be in maximum one setpoint per ms", NoOfSetPointsTbs),
                          "SetPointWarning");
  SetPointWarning->setStyleSheet("QLabel { color: #b00000; }");
  SetPointWarning->hide();
  points->addWidget(NoOfSetPointsProposalLbl, 0, 0, 1, 2);
  points->addWidget(new QLabel("Number of setpoints:", NoOfSetPointsTbs), 1, 0);
  points->addWidget(NoOfSetPointsEdt, 1, 1);
  points->addWidget(SetPointWarning, 2, 0, 1, 2);
  points->setRowStretch(3, 1);
  PageControl->addWidget(NoOfSetPointsTbs);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BackBtn = Named(new QPushButton("< Back", this), "BackBtn");
  BackBtn->setEnabled(false);
  NextBtn = Named(new QPushButton(NextCaption, this), "NextBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  for (QPushButton* button : {BackBtn, NextBtn, CancelBtn}) {
    // Qt makes push buttons in a dialog auto-default, which would let Enter press them. Turned
    // off, Enter is left to keyPressEvent, which moves the focus on.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // "activated" fires for a choice by the user, not for setCurrentIndex. Code that selects an
  // entry itself must therefore call the matching Change method, as InitWithCurve does.
  connect(CurveTypeCbo, &QComboBox::activated, this, [this] { CurveTypeCboChange(); });
  connect(WizardTypeCbo, &QComboBox::activated, this, [this] { WizardTypeCboChange(); });
  connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(BackBtn, &QPushButton::clicked, this, [this] { GoToBackPage(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Unlike "activated", valueChanged also fires when code changes the number, so the proposal set
  // in UpdateInfoValues refreshes the warning too.
  connect(NoOfSetPointsEdt, &QSpinBox::valueChanged, this, [this] { UpdateSetPointWarning(); });
  // The first parameter can be the duration that UpdateSetPointWarning reads, so leaving this
  // field has to recheck the warning.
  FParEditList[0]->installEventFilter(this);
}

TWizardForm::~TWizardForm() = default;

// Lowering the maximum below the number currently shown also pulls that number down to the new
// maximum.
void TWizardForm::SetCurveIDRange(std::int32_t Max, const AnsiString& Label) {
  CurveIDEdt->setMaximum(Max);
  Label10->setText(AnsiToQString(Label));
}

// Fills the window for a new curve (ACurve null) or from an existing one. The services are stored
// first, because the Change methods called below use them to set factors and format values.
// FIsNewCurve and FIsJoinCurve are read on the way but not set here.
void TWizardForm::InitWithCurve(TCurve* ACurve, TUnitService* UniSrv, TModuleService* ModuleSrv,
                                TParameterService* ParameterSrv) {
  FUnitService = UniSrv;
  FModuleSrv = ModuleSrv;
  FParameterSrv = ParameterSrv;
  const TCurveManager& manager = TheCurveManager();
  const bool masterSource = HasMasterSource(ParameterSrv);
  CurveTypeCbo->clear();
  // Other methods hand the combo box index straight to the manager as its curve type index. The
  // two agree as long as a type that is left out comes after the listed ones.
  for (int i = 0; i < manager.GetCurveTypeCount(); ++i)
    if (masterSource || manager.GetCurveXDimUUIDAtIndex(i) != MasterIncrementsUUID)
      CurveTypeCbo->addItem(AnsiToQString(manager.GetCurveTypeCaptionAtIndex(i)));
  FListedTypes = CurveTypeCbo->count();
  if (!ACurve) {
    CurveTypeCbo->setCurrentIndex(0);
    CurveTypeCboChange();
    CurveIDEdt->setValue(1);
    PageControl->setCurrentWidget(CurveTypeTbs);
    EnabledButtons();
    return;
  }
  // An unknown type gives a negative index; a type left out at the end gives one past the list.
  // With five types and the fifth left out, FListedTypes is 4 and index 4 is refused.
  const int type = manager.GetIndexOfCurveType(ACurve->GetCurveType());
  if (type < 0 || type >= FListedTypes) throw Exception("Curve type not supported by this drive!");
  CurveTypeCbo->setCurrentIndex(type);
  // Must run before the search below: it fills WizardTypeCbo with the wizards valid for this curve
  // type.
  CurveTypeCboChange();
  const AnsiString caption = ACurve->GetWizardCaption();
  int wizard = -1;
  // Type and caption must both match, and the loop stops at the first hit. Without a hit the
  // stored parameters could not be assigned to any fields, so the curve is refused.
  for (int i = 0; i < WizardTypeCbo->count() && wizard < 0; ++i) {
    const auto* candidate = static_cast<const TCurveWizard*>(WizardTypeCbo->itemData(i).value<void*>());
    if (candidate->FWizardType == ACurve->GetWizardType() && candidate->FWizardCaption == caption) wizard = i;
  }
  if (wizard < 0) throw Exception("Properties missing! The curve was not created by Vorlix-Talk!");
  WizardTypeCbo->setCurrentIndex(wizard);
  // This writes the wizard's default values into the fields, and the earlier type change wrote a
  // default name. The curve's own ID, name, parameters and count are therefore filled in only
  // afterwards.
  WizardTypeCboChange();
  CurveIDEdt->setValue(ACurve->GetID());
  CurveNameEdt->setText(AnsiToQString(ACurve->GetCurveName()));
  // Cannot be null here, since the wizard was just found in the list and selected.
  const TCurveWizard& actual = *GetActualWizard();
  for (int i = 0; i < actual.GetNoOfWizardPars() && i < MaxWizardPars; ++i)
    FParEditList[i]->setText(Shown(ACurve->GetWizardParSIValue(i), actual.GetParUUID(i)));
  NoOfSetPointsEdt->setValue(static_cast<int>(ACurve->GetNoOfSetPoints()));
  PageControl->setCurrentWidget(WizardDataTbs);
  // A joined curve skips UpdateInfoValues in GoToNextPage, which otherwise writes this text, so
  // the curve's own number of setpoints is put in here.
  if (FIsJoinCurve)
    NoOfSetPointsProposalLbl->setText(
        QString("The proposed number of setpoints is %1.").arg(ACurve->GetNoOfSetPoints()));
  EnabledButtons();
}

// A new curve starts on the type page; otherwise the page chosen by InitWithCurve stays. The
// buttons are refreshed again because they depend on the page and on the flags.
TModalResult TWizardForm::ShowModal() {
  if (FIsNewCurve) PageControl->setCurrentWidget(CurveTypeTbs);
  EnabledButtons();
  const std::filesystem::path picture = ResolvePath(WorkDir + CurvePicture);
  // With the error code argument a missing picture yields false instead of an exception, and the
  // window opens without it.
  std::error_code missing;
  if (std::filesystem::is_regular_file(picture, missing))
    VirtualImage1->setPixmap(QIcon(QString::fromStdString(picture.string())).pixmap(160, 110));
  NextBtn->setFocus();
  // Any result other than mrOk, such as closing the window by its frame, is reported as cancelled.
  return exec() == mrOk ? mrOk : mrCancel;
}

AnsiString TWizardForm::GetCurveName() const { return QStringToAnsi(CurveNameEdt->text()); }

// The entry's data holds a plain pointer to a wizard the manager handed out; the window does not
// own it. An empty list has no data and gives null, which callers have to expect.
TCurveWizard* TWizardForm::GetActualWizard() const {
  return static_cast<TCurveWizard*>(WizardTypeCbo->currentData().value<void*>());
}

std::int32_t TWizardForm::GetNoOfSetPoints() const { return NoOfSetPointsEdt->value(); }
std::int32_t TWizardForm::GetXYDimCode() const {
  return TheCurveManager().GetCurveXYDimCodeAtIndex(CurveTypeCbo->currentIndex());
}
std::int32_t TWizardForm::GetXDimUUID() const {
  return TheCurveManager().GetCurveXDimUUIDAtIndex(CurveTypeCbo->currentIndex());
}
std::int32_t TWizardForm::GetYDimUUID() const {
  return TheCurveManager().GetCurveYDimUUIDAtIndex(CurveTypeCbo->currentIndex());
}
std::int32_t TWizardForm::GetCurveID() const { return CurveIDEdt->value(); }

// Choosing a curve type resets everything below it: the name goes back to the type's default, the
// wizard list is rebuilt, and the last call resets the parameters. Earlier input in those fields
// is lost.
void TWizardForm::CurveTypeCboChange() {
  const TCurveManager& manager = TheCurveManager();
  const int type = CurveTypeCbo->currentIndex();
  if (type < 0) return;
  YDimLbl->setText(AnsiToQString(manager.GetCurveYDimCaptionAtIndex(type)));
  XDimLbl->setText(AnsiToQString(manager.GetCurveXDimCaptionAtIndex(type)));
  CurveNameEdt->setText(AnsiToQString(manager.GetCurveDefaultNameAtIndex(type)));
  WizardTypeCbo->clear();
  for (int i = 0; i < manager.GetWizardCount(); ++i) {
    // The pointer is stored as void* and has to be cast back to exactly TCurveWizard, as
    // GetActualWizard does.
    TCurveWizard* wizard = manager.GetWizard(i);
    if (manager.WizardValidForCurve(wizard->FWizardName, type))
      WizardTypeCbo->addItem(AnsiToQString(wizard->FWizardCaption), QVariant::fromValue(static_cast<void*>(wizard)));
  }
  // With no valid wizard the list is empty and the index stays -1; the call below then returns
  // without touching the rows.
  WizardTypeCbo->setCurrentIndex(0);
  WizardTypeCboChange();
}

void TWizardForm::WizardTypeCboChange() {
  TCurveWizard* wizard = GetActualWizard();
  if (!wizard) return;
  // Has to come before Shown, which asks the wizard for the factor of each unit.
  wizard->SetUPIDFactors(FParameterSrv);
  for (int i = 0; i < MaxWizardPars; ++i) {
    // With two parameters, rows 0 and 1 are filled and shown and the rest are hidden. Hidden
    // fields keep their old text, so their content means nothing for this wizard.
    const bool used = i < wizard->GetNoOfWizardPars();
    if (used) {
      FParLabelList[i]->setText(AnsiToQString(wizard->GetParCaption(i)) + ":");
      FParUnitLabelList[i]->setText(UnitCaption(wizard->GetParUUID(i)));
      FParEditList[i]->setText(Shown(wizard->GetParDefaultValue(i), wizard->GetParUUID(i)));
    }
    for (QWidget* control : {static_cast<QWidget*>(FParLabelList[i]), static_cast<QWidget*>(FParEditList[i]),
                             static_cast<QWidget*>(FParUnitLabelList[i])})
      control->setVisible(used);
  }
  // The file row is tied to the wizard's caption, not to its type number; NextBtnClick makes the
  // same comparison before it asks for a file.
  const bool file = wizard->FWizardCaption == FromFileCaption;
  for (QWidget* control : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Button1)})
    control->setVisible(file);
  EnabledButtons();
}

// True when the selected wizard is the manual one of the selected curve type. The settings page
// then becomes the last one, without calculated values or a setpoint page. A joined curve is
// excluded because it still has to reach the setpoint page.
bool TWizardForm::IsManualWizardPage() const {
  const TCurveWizard* wizard = GetActualWizard();
  return wizard && !FIsJoinCurve && CurveTypeCbo->currentIndex() >= 0 &&
         wizard->FWizardType == TheCurveManager().GetManualWizardTypeOfCurveAtIndex(CurveTypeCbo->currentIndex());
}

// Derives the buttons and the title from the current page alone, so it must be called after each
// page or wizard change. The Next caption it sets also steers NextBtnClick.
void TWizardForm::EnabledButtons() {
  QWidget* page = PageControl->currentWidget();
  bool back = true;
  QString next = NextCaption, caption;
  // The setpoint wizard can be chosen only for a new curve.
  WizardTypeCbo->setEnabled(FIsNewCurve);
  if (page == CurveTypeTbs) {
    back = false;
    caption = "Curve Type Selection";
  } else if (page == WizardDataTbs) {
    // An existing curve keeps its type, so there is no way back to the type page.
    back = FIsNewCurve;
    if (IsManualWizardPage()) next = FinishCaption;
    caption = "Curve Settings";
  } else if (page == WizardInfoTbs) {
    caption = "Calculated Curve Data";
  } else {
    next = FinishCaption;
    caption = "Number of Setpoints";
  }
  BackBtn->setEnabled(back);
  NextBtn->setText(next);
  setWindowTitle(caption);
}

void TWizardForm::NextBtnClick() {
  if (NextBtn->text() == NextCaption) return GoToNextPage();
  // On the setpoint page Finish simply accepts, because the settings were checked when the
  // settings page was left. Finish on the settings page has not passed that check yet and goes
  // through the steps below.
  if (PageControl->currentWidget() != WizardDataTbs) return done(mrOk);
  TCurveWizard* wizard = GetActualWizard();
  if (!wizard) return;
  wizard->SetUPIDFactors(FParameterSrv);
  // AFileName is set by Button1Click; while it is empty the test fails too, and the window stays
  // open with the message.
  if (wizard->FWizardCaption == FromFileCaption && !std::filesystem::exists(std::filesystem::path(AFileName))) {
    ShowMessage(u"Choose an existing file or change the wizard type!");
    return;
  }
  UpdateSetPointWarning();
  if (!CheckWizardData()) return;
  // Although the information page is not shown on this path, the call is needed: for a new curve
  // it puts the proposed count into the field that GetNoOfSetPoints reads.
  UpdateInfoValues();
  done(mrOk);
}

// The usual path is type, settings, calculated data, setpoints. A joined curve goes from settings
// directly to setpoints. The settings page can be left forwards only when its data pass the check.
void TWizardForm::GoToNextPage() {
  QWidget* page = PageControl->currentWidget();
  if (page == CurveTypeTbs) {
    PageControl->setCurrentWidget(WizardDataTbs);
  } else if (page == WizardDataTbs) {
    if (!CheckWizardData()) return;
    if (!FIsJoinCurve) UpdateInfoValues();
    PageControl->setCurrentWidget(FIsJoinCurve ? NoOfSetPointsTbs : WizardInfoTbs);
  } else if (page == WizardInfoTbs) {
    PageControl->setCurrentWidget(NoOfSetPointsTbs);
  }
  EnabledButtons();
}

// Takes the path of GoToNextPage in reverse, including the skipped information page for a joined
// curve. Nothing is checked or reset, so the input is still there on return.
void TWizardForm::GoToBackPage() {
  QWidget* page = PageControl->currentWidget();
  if (page == WizardDataTbs)
    PageControl->setCurrentWidget(CurveTypeTbs);
  else if (page == WizardInfoTbs)
    PageControl->setCurrentWidget(WizardDataTbs);
  else if (page == NoOfSetPointsTbs)
    PageControl->setCurrentWidget(FIsJoinCurve ? WizardDataTbs : WizardInfoTbs);
  NextBtn->setFocus();
  EnabledButtons();
}

bool TWizardForm::CheckWizardData() {
  TCurveWizard* wizard = GetActualWizard();
  // Without a wizard or a unit service nothing can be checked; the answer is false, which keeps
  // the user on the settings page.
  if (!wizard || !FUnitService) return false;
  wizard->SetUPIDFactors(FParameterSrv);
  std::vector<AnsiString> texts;
  // The texts go over in row order, MaxWizardPars of them, so the position in the list is the
  // parameter's index. Hidden rows are included.
  for (const QLineEdit* edit : FParEditList) texts.push_back(QStringToAnsi(edit->text()));
  return wizard->DataCheck(texts, *FUnitService, ProposalLimit());
}

std::int32_t TWizardForm::ProposalLimit() const {
  const TSLDictionary* info = FModuleSrv ? FModuleSrv->CurveInfo() : nullptr;
  return info && info->NameExists(u"ProposalCurveLength")
             ? CheckedIntWithName<std::int32_t>(*info, u"ProposalCurveLength")
             : DefaultProposalLimit;
}

// Shows the results held by the selected wizard; it does not check the parameters itself. Callers
// therefore run CheckWizardData first, which also sets the factors that Shown needs.
void TWizardForm::UpdateInfoValues() {
  const TCurveWizard* wizard = GetActualWizard();
  if (!wizard) return;
  for (int i = 0; i < MaxWizardPars; ++i) {
    const bool used = i < wizard->GetNoOfInfoValues();
    if (used) {
      FInfoValueLabelList[i]->setText(AnsiToQString(wizard->GetInfoValueCaption(i)) + ":");
      FInfoValueUnitLabelList[i]->setText(UnitCaption(wizard->GetInfoValueUUID(i)));
      FInfoValueEditList[i]->setText(Shown(wizard->GetInfoSIValue(i), wizard->GetInfoValueUUID(i)));
    }
    for (QWidget* control : {static_cast<QWidget*>(FInfoValueLabelList[i]),
                             static_cast<QWidget*>(FInfoValueEditList[i]),
                             static_cast<QWidget*>(FInfoValueUnitLabelList[i])})
      control->setVisible(used);
  }
  CurveInfoLbl->setText("Based on the Curve Settings Data the wizard has calculated additional curve information:");
  NoOfSetPointsProposalLbl->setText(
      QString("The proposed number of setpoints is %1.").arg(wizard->FNoOfSetPointsProposal));
  // An existing curve keeps its own count. For a new one the change can trigger
  // UpdateSetPointWarning, so the information fields it reads are filled before this line.
  if (FIsNewCurve) NoOfSetPointsEdt->setValue(wizard->FNoOfSetPointsProposal);
}

// Finds the duration among the texts on display, then compares the setpoint count with it. Where
// the duration stands depends on the positions in both combo boxes, so reordering curve types or
// wizards changes which field is read.
void TWizardForm::UpdateSetPointWarning() {
  const int item = WizardTypeCbo->currentIndex();
  std::optional<double> duration;
  if (CurveTypeCbo->currentIndex() == 0) {
    // For the first curve type, the wizards at positions 1 and 3 have the duration as their first
    // calculated value; for the others it is the first parameter.
    if (item == 1 || item == 3) {
      duration = ShownNumber(FInfoValueEditList[0]);
    } else {
      bool whole = false;
      // Only a whole number is taken here: "250" counts, while "12.5" leaves the duration empty
      // and the warning as it was.
      const int value = FParEditList[0]->text().trimmed().toInt(&whole);
      if (whole) duration = value;
    }
  } else {
    // For the other curve types, wizards from position 3 on have it as the second calculated
    // value, the earlier ones as the first.
    duration = ShownNumber(FInfoValueEditList[item > 2 ? 1 : 0]);
  }
  if (!duration) return;
  const auto shown = static_cast<double>(RoundToInteger(*duration));
  // One more point than milliseconds is allowed, because both ends count: 101 points one
  // millisecond apart span 100 ms. With a duration of 100 the warning appears from 102 points on.
  SetPointWarning->setVisible(NoOfSetPointsEdt->value() > shown + 1);
}

void TWizardForm::Button1Click() {
  const WideString file = ExecuteOpenDialog(u"Curve Values (*.csv)|*.csv");
  // Cancelling the file dialog keeps the file chosen before.
  if (file.empty()) return;
  AFileName = WideToAnsi(file);
  Edit1->setText(ToQString(file));
}

// Turns an SI value into the unit's integer form and that into text in the current unit system,
// scaled by the selected wizard's factor. Without a unit service or a wizard the bare number is
// shown. The wizard's factors must have been set beforehand.
QString TWizardForm::Shown(double Value, std::int32_t UUID) const {
  const TCurveWizard* wizard = GetActualWizard();
  if (!FUnitService || !wizard) return QString::number(Value);
  const TDeviceUnit& unit = FUnitService->GetUnitWithUUID(UUID);
  const TUnitSystem system = FUnitService->GetUnitSystem();
  const double factor = wizard->GetUPIDFactor(unit.GetUnitInfo(system), UUID);
  return AnsiToQString(unit.IntToValStr(unit.ValToInt(Value, usSI), system, factor, true, {}));
}

QString TWizardForm::UnitCaption(std::int32_t UUID) const {
  if (!FUnitService) return {};
  return ToQString(FUnitService->GetUnitWithUUID(UUID).GetUnitCaption(FUnitService->GetUnitSystem()));
}

// Enter moves to the next control instead of accepting the window, so confirming a typed value
// cannot finish the wizard by accident. Escape cancels from any page.
void TWizardForm::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Escape:
      done(mrCancel);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      focusNextChild();
      return;
    default:
      QDialog::keyPressEvent(Event);
  }
}

bool TWizardForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The event is only observed and then passed on; the field must still handle its own loss of
  // focus.
  if (Watched == FParEditList[0] && Event->type() == QEvent::FocusOut) UpdateSetPointWarning();
  return QDialog::eventFilter(Watched, Event);
}

// ---- The value-entry dialog ----

TBtnRightDlg::TBtnRightDlg() {
  setObjectName("BtnRightDlg");
  setModal(true);
  auto* layout = new QHBoxLayout(this);
  auto* bevel = Named(new QFrame(this), "Bevel1");
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Sunken);
  auto* bevelLayout = new QVBoxLayout(bevel);
  LabelText = Named(new QLabel(bevel), "LabelText");
  ValueSpe = Named(new QSpinBox(bevel), "ValueSpe");
  // The range is checked when the field is left, with a message, not by the field.
  ValueSpe->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // Lets eventFilter check the range when the field loses focus and hold back Enter.
  ValueSpe->installEventFilter(this);
  bevelLayout->addWidget(LabelText);
  bevelLayout->addWidget(ValueSpe);
  bevelLayout->addStretch(1);
  layout->addWidget(bevel, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (CheckRange()) done(mrOk);
  });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
}

// The maximum comes before the minimum in the arguments. The limits are only stored here; the
// starting value itself is not checked until the field is left or OK is pressed.
void TBtnRightDlg::Init(std::int32_t Values, std::int32_t AMaxValue, std::int32_t AMinValue, const QString& CaptionStr,
                        const QString& LabelStr) {
  setWindowTitle(CaptionStr);
  LabelText->setText(LabelStr);
  FMax = AMaxValue;
  FMin = AMinValue;
  ValueSpe->setValue(Values);
  // The size has to be settled before the move, since the centring uses half of the window's own
  // rectangle.
  adjustSize();
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

std::int32_t TBtnRightDlg::GetValue() const { return ValueSpe->value(); }

bool TBtnRightDlg::CheckRange() {
  // Takes over text that is still being typed, so the check sees what the field shows and not the
  // last committed number.
  ValueSpe->interpretText();
  const int value = ValueSpe->value();
  // Both limits are allowed values. With 1 to 100, an entry of 150 brings up the message, sets the
  // field to 100 and returns false, so OK does not close the dialog on that attempt.
  if (value <= FMax && value >= FMin) return true;
  const bool large = value > FMax;
  ShowMessage(AnsiToWide(large ? "Value is too large. Max value is " + std::to_string(FMax)
                               : "Value is too small. Min value is " + std::to_string(FMin)));
  ValueSpe->setValue(large ? FMax : FMin);
  // Back once the focus change that left the field is over.
  QTimer::singleShot(0, ValueSpe, [spin = ValueSpe] { spin->setFocus(); });
  return false;
}

bool TBtnRightDlg::eventFilter(QObject* Watched, QEvent* Event) {
  // The visibility test keeps the focus loss that comes with hiding the dialog from bringing up a
  // message after it has closed.
  if (Watched == ValueSpe && Event->type() == QEvent::FocusOut && isVisible()) CheckRange();
  if (Watched == ValueSpe && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    // Swallows Enter in the field; passed on, it would reach the dialog and press its default
    // button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

// ---- The one window ----

void InstallWizardForm() {
  // The source calls WizardForm on each request, so the window is not built here. WizardForm only
  // tests that a source is set and does not call it, so the two do not recurse.
  CurveWizardWindowSource() = [] { return static_cast<TCurveWizardWindow*>(WizardForm()); };
}

void RemoveWizardForm() {
  // Cleared before the window is freed, so that a later WizardForm call returns null instead of
  // making a new one.
  CurveWizardWindowSource() = nullptr;
  SoleInstance<TWizardForm>().reset();
}

// Made on first use, once installed: most sessions never build a curve.
TWizardForm* WizardForm() {
  if (CurveWizardWindowSource()) MadeSoleInstance<TWizardForm>();
  return SoleInstance<TWizardForm>().get();
}

}  // namespace vt
