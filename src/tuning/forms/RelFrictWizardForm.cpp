// The correction-table wizard's window, pages and buttons; its task and clients are in
// RelFrictWizardTask.cpp. See RelFrictWizardForm.h.
#include "tuning/forms/RelFrictWizardForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>


#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/MoveVariables.h"
#include "tuning/TableReader.h"
#include "tuning/forms/PlotCanvas.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The page index ties several places together: both arrays below, the order of the blocks in
// BuildPages, the cases of PageShown and the last-page test in NextBtnClick. A page added or moved
// has to change in all of them.
constexpr int PageCount = 7;
constexpr int RelFrictWidth = 760, RelFrictHeight = 560;
const char* const PageNames[PageCount] = {"MainPage", "MoveDef", "RelTableUseDef", "FrictTableUseDef",
                                          "TablesafeDef", "ParameterWrite", "ResultShow"};
const char* const HelpKeywords[PageCount] = {"RelFrictWiz_InfoPage", "RelFricWiz_SetMeasurement_Movement",
                                             "RelFrictWiz_Reluctance_Table", "RelFrictWiz_Friction_Table",
                                             "RelFrictWiz_General", "RelFrictWiz_Execute", "RelFrictWiz_Result"};

// The form keeps its texts as keys; this turns the UTF-16 text found for a key into the QString
// the widgets take.
QString Text(std::u16string_view Key) { return QString::fromStdU16String(GetInfoSysText(Key)); }

// Labels are created without text. SetLangugageText fills them later by object name, so Name is
// the only link between a label and its translation.
QLabel* NewLabel(QWidget* Parent, const char* Name, bool Wrap = false) {
  auto* label = Named(new QLabel(Parent), Name);
  label->setWordWrap(Wrap);
  return label;
}

QRadioButton* NewRadio(QWidget* Parent, const char* Name, const char* Caption) {
  return Named(new QRadioButton(Caption, Parent), Name);
}

// A titled group of radio buttons under a label, exclusive among themselves.
QWidget* RadioGroup(QWidget* Parent, QLabel* Title, std::initializer_list<QRadioButton*> Buttons) {
  // The buttons arrive as children of the page; adding them to the layout of the box moves them
  // under it. The QButtonGroup belongs to the box too and is exclusive by default, so checking one
  // button clears the others, and setChecked(false) on the checked one is ignored.
  auto* box = new QWidget(Parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Title);
  auto* group = new QButtonGroup(box);
  for (QRadioButton* b : Buttons) {
    group->addButton(b);
    layout->addWidget(b);
  }
  return box;
}

}  // namespace

// Builds the controls once for the life of the window. Values, texts, the task and the clients are
// made anew by FormShow at each showing. BuildPages has to run before the connections, since it
// assigns StopFWBtn, MoveBtn and the radio buttons they use.
TRelFrictWizardForm::TRelFrictWizardForm() {
  setObjectName("RelFrictWizardForm");
  resize(RelFrictWidth, RelFrictHeight);
  auto* layout = new QVBoxLayout(this);
  PageControl = Named(new QStackedWidget(this), "PageControl");
  layout->addWidget(PageControl, 1);
  BuildPages();
  auto* bottom = new QHBoxLayout();
  PageLbl = NewLabel(this, "PageLbl");
  BackBtn = Named(new QPushButton("Previous", this), "BackBtn");
  NextBtn = Named(new QPushButton("Next", this), "NextBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  FinishBtn = Named(new QPushButton("Finish", this), "FinishBtn");
  bottom->addWidget(PageLbl);
  bottom->addStretch(1);
  for (QPushButton* b : {BackBtn, NextBtn, CancelBtn, FinishBtn}) bottom->addWidget(b);
  layout->addLayout(bottom);

  connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(BackBtn, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  // Cancel releases nothing here; it only hands the task the state stCancel, as the other task
  // buttons hand over theirs.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Wake(stCancel); });
  connect(FinishBtn, &QPushButton::clicked, this, [this] {
    // The flag stays with the device and makes the next FormShow for it take GetLastSettings
    // instead of SetDefaultSettings. If the device is gone, the flag is skipped and the wizard
    // still ends the same way as by Cancel.
    if (TDevice* device = Device()) device->FRelWizFlag = true;
    Wake(stCancel);
  });
  connect(StopFWBtn, &QPushButton::clicked, this, [this] { StopFWBtnClick(); });
  connect(StartFwBtn, &QPushButton::clicked, this, [this] { StartFwBtnClick(); });
  connect(MoveBtn, &QPushButton::clicked, this, [this] { MoveBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { Wake(stStop); });
  // The signal clicked comes from the user's action and not from setChecked, so SetRamRomSave can
  // set all four buttons without calling itself again through these connections.
  for (QRadioButton* b : {RamRelRdBtn, SaveRAMRBtn})
    connect(b, &QRadioButton::clicked, this, [this] { SetRamRomSave(RAMValue); });
  for (QRadioButton* b : {RomRelRdBtn, SaveROMRBtn})
    connect(b, &QRadioButton::clicked, this, [this] { SetRamRomSave(ROMValue); });
  // Connected last on purpose of order: adding the first page to the stack already emits
  // currentChanged, and PageShown(0) uses BackBtn and NextBtn, which do not exist while BuildPages
  // runs.
  connect(PageControl, &QStackedWidget::currentChanged, this, [this](int Index) { PageShown(Index); });
}

// Covers a window destroyed without a close event. After a normal close FormClose finds its
// pointers empty and has nothing left to free.
TRelFrictWizardForm::~TRelFrictWizardForm() { FormClose(); }

void TRelFrictWizardForm::BuildPages() {
  // The stack numbers pages in the order they are added, and Index here only picks the object
  // name. The calls therefore have to run from 0 to 6 in sequence, or names and help keywords
  // would belong to other pages than the stack shows.
  const auto page = [this](int Index) {
    auto* w = Named(new QWidget(PageControl), PageNames[Index]);
    PageControl->addWidget(w);
    auto* l = new QVBoxLayout(w);
    return std::pair{w, l};
  };
  {  // 0: what the wizard does
    auto [w, l] = page(0);
    l->addWidget(NewLabel(w, "MainTitleLbl"));
    l->addWidget(NewLabel(w, "MainExpLbl", true));
    auto* warn = new QHBoxLayout();
    auto* image = NewLabel(w, "WarnImage");
    // The sign is set here because WarnImage has no entry in the table of SetLangugageText.
    image->setText(QString::fromUtf8("\u26A0"));
    image->setStyleSheet("font-size: 32px; color: #d08000;");
    warn->addWidget(image);
    warn->addWidget(NewLabel(w, "MainWarnLbl", true), 1);
    l->addLayout(warn);
    l->addStretch(1);
  }
  {  // 1: the measurement move
    auto [w, l] = page(1);
    l->addWidget(NewLabel(w, "MoveSetTitleLbl"));
    auto* grid = new QGridLayout();
    grid->addWidget(NewLabel(w, "LimitLbl"), 0, 0);
    grid->addWidget(NewLabel(w, "DynamicLbl"), 0, 3);
    // Puts label, edit field and unit into three neighbouring grid columns: Column 0 fills 0 to 2
    // with the limits, Column 3 fills 3 to 5 with the dynamics. Edit and Unit are references, so
    // the call assigns the form's members. The capture w = w copies the structured binding, which
    // lambdas could not capture directly before C++20.
    const auto row = [&, w = w](int Row, int Column, const char* Label, QLineEdit*& Edit, const char* EditName,
                                QLabel*& Unit, const char* UnitName) {
      grid->addWidget(NewLabel(w, Label), Row, Column);
      Edit = Named(new QLineEdit(w), EditName);
      grid->addWidget(Edit, Row, Column + 1);
      Unit = NewLabel(w, UnitName);
      grid->addWidget(Unit, Row, Column + 2);
    };
    row(1, 0, "MinPosLbl", MinPosEdt, "MinPosEdt", MinPosUnitLbl, "MinPosUnitLbl");
    row(2, 0, "MaxPosLbl", MaxPosEdt, "MaxPosEdt", MaxPosUnitLbl, "MaxPosUnitLbl");
    row(1, 3, "MaxVelLbl", MaxVelEdt, "MaxVelEdt", MaxVelUnitLbl, "MaxVelUnitLbl");
    row(2, 3, "AccLbl", AccEdt, "AccEdt", AccUnitLbl, "AccUnitLbl");
    l->addLayout(grid);
    LinModeNoneRBtn = NewRadio(w, "LinModeNoneRBtn", "None");
    LinModeMotorRBtn = NewRadio(w, "LinModeMotorRBtn", "Motor Hall offset and amplitude correction");
    LinModeSystemRBtn = NewRadio(w, "LinModeSystemRBtn", "System compensation");
    l->addWidget(RadioGroup(w, NewLabel(w, "LinModeLbl"), {LinModeNoneRBtn, LinModeMotorRBtn, LinModeSystemRBtn}));
    l->addWidget(NewLabel(w, "MainInfo1Lbl", true));
    l->addStretch(1);
  }
  {  // 2: the reluctance table
    auto [w, l] = page(2);
    l->addWidget(NewLabel(w, "MainInfo2Lbl", true));
    l->addWidget(NewLabel(w, "RelTabLbl"));
    EnRelChkBox = Named(new QCheckBox(w), "EnRelChkBox");
    l->addWidget(EnRelChkBox);
    auto* measure = new QHBoxLayout();
    // The check box stays without text and the label beside it carries the wording, because a
    // QCheckBox does not wrap long text and a QLabel does.
    SafeDefRelChkBox = Named(new QCheckBox(w), "SafeDefRelChkBox");
    measure->addWidget(SafeDefRelChkBox);
    measure->addWidget(NewLabel(w, "SafeDefRelLbl", true), 1);
    l->addLayout(measure);
    l->addWidget(NewLabel(w, "RelSafeTblLbl", true));
    LoadRelClearTRBtn = NewRadio(w, "LoadRelClearTRBtn", "Clear table");
    LoadRelKeepTRBtn = NewRadio(w, "LoadRelKeepTRBtn", "Keep table");
    LoadRelMotClearRBtn = NewRadio(w, "LoadRelMotClearRBtn", "Load from motor, clear if not found");
    LoadRelMotKeepRBtn = NewRadio(w, "LoadRelMotKeepRBtn", "Load from motor, keep if not found");
    l->addWidget(RadioGroup(w, NewLabel(w, "LoadRelLbl"),
                            {LoadRelClearTRBtn, LoadRelKeepTRBtn, LoadRelMotClearRBtn, LoadRelMotKeepRBtn}));
    // This pair and SaveRAMRBtn / SaveROMRBtn on the friction page show one common setting. A
    // click on either pair goes through SetRamRomSave, which keeps both alike.
    RamRelRdBtn = NewRadio(w, "RamRelRdBtn", "RAM");
    RomRelRdBtn = NewRadio(w, "RomRelRdBtn", "ROM");
    l->addWidget(RadioGroup(w, NewLabel(w, "RelSafeRamRomLbl"), {RamRelRdBtn, RomRelRdBtn}));
    l->addStretch(1);
  }
  {  // 3: the friction table
    auto [w, l] = page(3);
    l->addWidget(NewLabel(w, "FrictTopLbl", true));
    l->addWidget(NewLabel(w, "FrictTableLbl"));
    ENFrictChkBox = Named(new QCheckBox(w), "ENFrictChkBox");
    l->addWidget(ENFrictChkBox);
    auto* columns = new QHBoxLayout();
    FrictModeOffRBtn = NewRadio(w, "FrictModeOffRBtn", "Off");
    FrictModeFiltVRBtn = NewRadio(w, "FrictModeFiltVRBtn", "Faded in with filtered actual velocity");
    FrictModeDemVRBtn = NewRadio(w, "FrictModeDemVRBtn", "Demand velocity");
    FrictModePosRBtn = NewRadio(w, "FrictModePosRBtn", "Active in positive direction");
    FrictModeNegRBtn = NewRadio(w, "FrictModeNegRBtn", "Active in negative direction");
    // The two direction modes are hidden from the user but still take part: ShowSettings checks
    // them when the settings hold fmPositive or fmNegative, and ReadControls returns that code
    // again. The mode thus survives a pass through the wizard unless the user picks a visible one.
    FrictModePosRBtn->hide();
    FrictModeNegRBtn->hide();
    columns->addWidget(RadioGroup(w, NewLabel(w, "FricModeLbl"), {FrictModeOffRBtn, FrictModeFiltVRBtn,
                                                                  FrictModeDemVRBtn, FrictModePosRBtn,
                                                                  FrictModeNegRBtn}));
    FrictDecModeOffRBtn = NewRadio(w, "FrictDecModeOffRBtn", "Off");
    FrictDecModeOnRBtn = NewRadio(w, "FrictDecModeOnRBtn", "On");
    columns->addWidget(RadioGroup(w, NewLabel(w, "FricDecModeLbl"), {FrictDecModeOffRBtn, FrictDecModeOnRBtn}));
    l->addLayout(columns);
    auto* measure = new QHBoxLayout();
    SafeDefFrictChkBox = Named(new QCheckBox(w), "SafeDefFrictChkBox");
    measure->addWidget(SafeDefFrictChkBox);
    measure->addWidget(NewLabel(w, "SafeDefFrictLbl", true), 1);
    l->addLayout(measure);
    l->addWidget(NewLabel(w, "SafeFrictTblLbl", true));
    auto* lower = new QHBoxLayout();
    LoadFrictClearTRBtn = NewRadio(w, "LoadFrictClearTRBtn", "Clear table");
    LoadFrictKeepTRBtn = NewRadio(w, "LoadFrictKeepTRBtn", "Keep table");
    LoadFrictMotClearTRBtn = NewRadio(w, "LoadFrictMotClearTRBtn", "Load from motor, clear if not found");
    LoadFrictMotKeepTRBtn = NewRadio(w, "LoadFrictMotKeepTRBtn", "Load from motor, keep if not found");
    lower->addWidget(RadioGroup(w, NewLabel(w, "LoadFrictLbl"), {LoadFrictClearTRBtn, LoadFrictKeepTRBtn,
                                                                 LoadFrictMotClearTRBtn, LoadFrictMotKeepTRBtn}));
    SaveRAMRBtn = NewRadio(w, "SaveRAMRBtn", "RAM");
    SaveROMRBtn = NewRadio(w, "SaveROMRBtn", "ROM");
    lower->addWidget(RadioGroup(w, NewLabel(w, "SafeLbl"), {SaveRAMRBtn, SaveROMRBtn}));
    l->addLayout(lower);
    l->addStretch(1);
  }
  {  // 4: compensation type and control parameter set
    auto [w, l] = page(4);
    l->addWidget(NewLabel(w, "SafeMainLbl", true));
    CompLinRBtn = NewRadio(w, "CompLinRBtn", "Linear");
    CompRotRBtn = NewRadio(w, "CompRotRBtn", "Rotative");
    l->addWidget(RadioGroup(w, NewLabel(w, "CompTypeLbl"), {CompLinRBtn, CompRotRBtn}));
    CtrlSetARBtn = NewRadio(w, "CtrlSetARBtn", "A");
    CtrlSetBRBtn = NewRadio(w, "CtrlSetBRBtn", "B");
    l->addWidget(RadioGroup(w, NewLabel(w, "CtrlParSelectionLbl"), {CtrlSetARBtn, CtrlSetBRBtn}));
    l->addStretch(1);
  }
  {  // 5: firmware and measurement move
    auto [w, l] = page(5);
    l->addWidget(NewLabel(w, "RefMoveExeTitleLbl"));
    // Builds one row of two buttons, a busy bar and a status label, once for the firmware and once
    // for the move. The pointer parameters are references through which the form's members are
    // assigned.
    const auto group = [&, w = w, l = l](const char* Title, QPushButton*& First, const char* FirstName,
                                         const char* FirstCaption, QPushButton*& Second, const char* SecondName,
                                         const char* SecondCaption, QProgressBar*& Indicator,
                                         const char* IndicatorName, QLabel*& Status, const char* StatusName) {
      l->addWidget(NewLabel(w, Title));
      auto* row = new QHBoxLayout();
      First = Named(new QPushButton(FirstCaption, w), FirstName);
      Second = Named(new QPushButton(SecondCaption, w), SecondName);
      Indicator = Named(new QProgressBar(w), IndicatorName);
      Indicator->setRange(0, 0);  // busy: no end known
      Indicator->setTextVisible(false);
      Indicator->setFixedWidth(120);
      Status = NewLabel(w, StatusName);
      row->addWidget(First);
      row->addWidget(Second);
      row->addWidget(Indicator);
      row->addWidget(Status, 1);
      l->addLayout(row);
    };
    group("FirmwareTitleLbl", StopFWBtn, "StopFWBtn", "Stop Firmware", StartFwBtn, "StartFwBtn", "Start Firmware",
          FirmwareIndicator, "FirmwareIndicator", FirmwareStatusLbl, "FirmwareStatusLbl");
    group("RefMoveTitleLbl", MoveBtn, "MoveBtn", "Make Measurement Move", StopBtn, "StopBtn", "Stop", MoveIndicator,
          "MoveIndicator", MeasurmentStatusLbl, "MeasurmentStatusLbl");
    l->addWidget(NewLabel(w, "InfoLbl"));
    WriteParLbl = NewLabel(w, "WriteParLbl", true);
    l->addWidget(WriteParLbl);
    l->addStretch(1);
  }
  {  // 6: the tables
    auto [w, l] = page(6);
    l->addWidget(NewLabel(w, "ResultLbl", true));
    RelResultLbl = NewLabel(w, "RelResultLbl");
    // Both plots have stretch factor 1, so they share the height left by the labels equally.
    RelPaintBox = Named(new TPlotBox(w), "RelPaintBox");
    FrictResultLbl = NewLabel(w, "FrictResultLbl");
    FrictPaintBox = Named(new TPlotBox(w), "FrictPaintBox");
    l->addWidget(RelResultLbl);
    l->addWidget(RelPaintBox, 1);
    l->addWidget(FrictResultLbl);
    l->addWidget(FrictPaintBox, 1);
  }
}

// Runs at each showing, so a changed language takes effect when the window is next opened. The
// search goes by object name, first among labels, then among buttons of all kinds; a name that
// matches no control is passed over silently, so renaming a control means changing the table too.
void TRelFrictWizardForm::SetLangugageText() {
  const auto set = [this](const char* Name, std::u16string_view Key) {
    if (auto* label = findChild<QLabel*>(Name)) label->setText(Text(Key));
    else if (auto* button = findChild<QAbstractButton*>(Name)) button->setText(Text(Key));
  };
  setWindowTitle(Text(u"RelFrictWizardFormName"));
  const std::pair<const char*, const char16_t*> texts[] = {
      {"MainTitleLbl", u"RelFrictWizardFormName"}, {"BackBtn", u"PreviousBtn"}, {"NextBtn", u"Next"},
      {"FinishBtn", u"Finish"}, {"CancelBtn", u"Cancel"}, {"MainExpLbl", u"RelFrictWizMainExp"},
      {"MainWarnLbl", u"RelFrictWizMainWarn"}, {"MoveSetTitleLbl", u"RelFrictWizSetMoveTitle"},
      {"MainInfo1Lbl", u"RelFrictWizMainInfo1"}, {"MinPosLbl", u"RelFrictWizMinPos"},
      {"MaxPosLbl", u"RelFrictWizMaxPos"}, {"MaxVelLbl", u"RelFrictWizMaxVel"}, {"AccLbl", u"RelFrictWizAcc"},
      {"LimitLbl", u"RelFrictWizLimit"}, {"DynamicLbl", u"RelFrictWizDynamics"},
      {"MainInfo2Lbl", u"RelFrictWizMainInfo2"}, {"RelTabLbl", u"RelFrictWizRelTable"},
      {"EnRelChkBox", u"RelFrictWizEnabRel"}, {"ENFrictChkBox", u"RelFrictWizEnabFrict"},
      {"FrictTopLbl", u"RelFrictWizFrictTopInfo"}, {"FrictTableLbl", u"RelFrictWizFrictTable"},
      {"FricModeLbl", u"RelFrictWizCompMode"}, {"FrictModeOffRBtn", u"RelFrictWizOff"},
      {"FrictModeFiltVRBtn", u"RelFrictWizActulVel"}, {"FrictModeDemVRBtn", u"RelFrictWizDemVel"},
      {"FrictModePosRBtn", u"RelFrictWizActivePosDir"}, {"FrictModeNegRBtn", u"RelFrictWizActiveNegDir"},
      {"FricDecModeLbl", u"RelFrictWizDecMode"}, {"FrictDecModeOffRBtn", u"RelFrictWizOff"},
      {"FrictDecModeOnRBtn", u"RelFrictWizOn"}, {"SafeMainLbl", u"RelFrictWizMainInfo3"},
      {"CompTypeLbl", u"RelFrictWizCompType"}, {"CompLinRBtn", u"RelFrictWizLinear"},
      {"CompRotRBtn", u"RelFrictWizRot"}, {"CtrlParSelectionLbl", u"RelFrictWizContSet"},
      {"SafeLbl", u"RelFrictWizTblSafeIn"}, {"RelSafeRamRomLbl", u"RelFrictWizTblSafeIn"},
      {"SaveRAMRBtn", u"RelFrictWizRAM"}, {"RamRelRdBtn", u"RelFrictWizRAM"}, {"SaveROMRBtn", u"RelFrictWizROM"},
      {"RomRelRdBtn", u"RelFrictWizROM"}, {"LinModeLbl", u"RelFrictWizLinMode"},
      {"LinModeNoneRBtn", u"RelFrictWizNone"}, {"LinModeMotorRBtn", u"RelFrictWizMotorHallCor"},
      {"LinModeSystemRBtn", u"RelFrictWizSysComp"}, {"SafeDefRelLbl", u"RelFrictWizRelMesSave"},
      {"RelSafeTblLbl", u"RelFrictWizEnabMeasureRel"}, {"LoadRelLbl", u"RelFrictWizLoadRelCor"},
      {"LoadRelClearTRBtn", u"RelFrictWizClearTbl"}, {"LoadRelKeepTRBtn", u"RelFrictWizKeepTbl"},
      {"LoadRelMotClearRBtn", u"RelFrictWizLMotClear"}, {"LoadRelMotKeepRBtn", u"RelFrictWizLMotKeep"},
      {"SafeDefFrictLbl", u"RelFrictWizFrictMesSave"}, {"SafeFrictTblLbl", u"RelFrictWizEnabMeasureFrict"},
      {"LoadFrictLbl", u"RelFrictWizLoadFrictCor"}, {"LoadFrictClearTRBtn", u"RelFrictWizClearTbl"},
      {"LoadFrictKeepTRBtn", u"RelFrictWizKeepTbl"}, {"LoadFrictMotClearTRBtn", u"RelFrictWizLMotClear"},
      {"LoadFrictMotKeepTRBtn", u"RelFrictWizLMotKeep"}, {"RefMoveExeTitleLbl", u"RelFrictWizRefMoveTitle"},
      {"FirmwareTitleLbl", u"RelFrictWizFirmware"}, {"RefMoveTitleLbl", u"RelFrictWizMovement"},
      {"InfoLbl", u"RelFrictWizInformation"}, {"WriteParLbl", u"RelFrictWizStopFirmw"},
      {"StopFWBtn", u"RelFrictWizBtnStopFirmware"}, {"MoveBtn", u"RelFrictWizMeasMove"},
      {"ResultLbl", u"RelFrictWizMainInfo5"}, {"RelResultLbl", u"RelFrictWizRelTable"},
      {"FrictResultLbl", u"RelFrictWizFrictTable"}};
  // Controls not in the table keep the caption from BuildPages, such as A and B of the control
  // parameter set. The texts of StopFWBtn and WriteParLbl are replaced again by ParameterWriteShow
  // according to the firmware's state.
  for (const auto& [name, key] : texts) set(name, key);
  SafeDefRelChkBox->setText("");
  SafeDefFrictChkBox->setText("");
}

// Keeps the name rather than the pointer, so that a device removed in the meantime is noticed by
// Device() instead of leaving a dangling pointer. A null device clears the name.
void TRelFrictWizardForm::SetDevice(TDevice* Device) {
  FDeviceName = Device ? Device->Name() : AnsiString();
}

// Looks the device up afresh at each call. The result is null without a manager, without a name or
// when no device has that name any more, so callers have to test it.
TDevice* TRelFrictWizardForm::Device() const {
  TDeviceManager* manager = DeviceManager();
  return manager && !FDeviceName.empty() && manager->DeviceExists(FDeviceName) ? manager->GetDevice(FDeviceName)
                                                                              : nullptr;
}

void TRelFrictWizardForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // A spontaneous show event comes from the window system, for instance when a minimized window is
  // restored. Running FormShow then would tear down the running task and throw the user back to
  // the first page.
  if (Event->spontaneous()) return;
  // Qt does not support exceptions leaving an event handler, so they end here. The settings are
  // loaded last in FormShow; when one of them throws, the task, the clients and the reader already
  // exist and the window stays open.
  try {
    FormShow();
  } catch (const std::exception& e) {
    // A setting the drive holds in a form the page cannot take.
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// Sets up one showing: old state away, first page, signal, task, clients, reader, texts,
// addresses, and the settings at the end. FormClose is the counterpart that undoes it.
void TRelFrictWizardForm::FormShow() {
  FormClose();  // a showing whose close did not run
  // Has to follow the FormClose above, which sets the flag to true.
  FClosing = false;
  FMoveDone = false;
  FinishBtn->setEnabled(false);
  // Zeroed first so that addresses of an earlier device do not remain when the module service is
  // absent below.
  FStartAddrOfRel = FStartAddrOfRelRom = FStartAddrOfFrict = FStartAddrOfFrictRom = 0;
  ShowPage(0);
  NextBtn->setEnabled(true);
  // The signal comes before the task and the reader because both are used with it: Wake raises it
  // for the task, and the reader's constructor is given it.
  LinearizationSignal = std::make_unique<TMxSignal>();
  // The state is put back before Start, so the new task does not begin with what the last showing
  // left behind, such as stCancel.
  FLinearizationState = stIdle;
  LinearizationTask = std::make_unique<TMxTask>("Linearization");
  LinearizationTask->OnExecute = [this](TMxTask*) { LinearizationWork(); };
  LinearizationTask->Start();
  FServiceClient = std::make_unique<TServiceClient>();
  FVariableClient = std::make_unique<TServiceClient>();
  if (auto* variables = Service<TVariableService>("VariableService")) {
    // The handlers are in place before Connect, so nothing the connection reports can meet an
    // unset one. Without the variable service the client exists but stays unconnected.
    FVariableClient->OnUpdate = [this](TServiceClient*) { VarUpdate(); };
    FVariableClient->OnExecute = [this](TServiceClient*) { VarExecute(); };
    FVariableClient->Connect(&variables->Provider());
  }
  FReader = std::make_unique<TCorrectionTableReader>(*LinearizationSignal);
  DefineMeasurment();
  SetLangugageText();
  if (const auto* modules = Service<TModuleService>("ModuleService")) {
    FStartAddrOfRel = modules->StartAddrOfRelTable();
    FStartAddrOfRelRom = modules->StartAddrOfRelTableRom();
    FStartAddrOfFrict = modules->StartAddrOfFrictTable();
    FStartAddrOfFrictRom = modules->StartAddrOfFrictTableRom();
  }
  const auto* parameters = Service<TParameterService>("ParameterService");
  const auto* units = Service<TUnitService>("UnitService");
  const TDevice* device = Device();
  // Both services are needed as arguments of either loader. If one is absent, the controls keep
  // what they last held. A missing device counts as one without the flag and leads to the default
  // settings.
  if (parameters && units)
    ShowSettings(device && device->FRelWizFlag ? GetLastSettings(*parameters, *units)
                                               : SetDefaultSettings(*parameters, *units));
}

void TRelFrictWizardForm::closeEvent(QCloseEvent* Event) {
  FormClose();
  Event->accept();
}

// Ends a showing and can be called repeatedly: by the close event, by the destructor and at the
// start of FormShow. Each pointer is either tested or reset without harm when empty.
void TRelFrictWizardForm::FormClose() {
  // Raised before anything is released, so that code reached during the teardown can tell that the
  // form is closing.
  FClosing = true;
  // The reader goes before the signal it was constructed with, which is released near the end.
  FReader.reset();
  FVariables.reset();
  if (FVariableClient) FVariableClient->Disconnect();
  FVariableClient.reset();
  if (FServiceClient) FServiceClient->Disconnect();
  FServiceClient.reset();
  // A task closing its own window is freed once its step has returned.
  if (LinearizationTask) MxFreeTask(std::move(LinearizationTask));
  // From here on the signal is null until the next showing, which is why Wake tests it.
  LinearizationSignal.reset();
  // Takes the wait cursor away whatever step the closing interrupted; otherwise it could outlast
  // the window.
  FWaitCursor.Show(false);
}

// The resize in the constructor happens while the window is hidden. Qt delivers its event only
// when the window is shown, so the labels that DefineMeasurment looks up exist by then.
void TRelFrictWizardForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  DefineMeasurment();
}

// Fits the two wrapping texts of the first page to the window. At 760 pixels they get 660 and 560;
// the warning is narrower because the sign stands beside it. The floor of 100 applies to small
// windows: at 250 they get 150 and 100.
void TRelFrictWizardForm::DefineMeasurment() {
  findChild<QLabel*>("MainExpLbl")->setFixedWidth(std::max(width() - 100, 100));
  findChild<QLabel*>("MainWarnLbl")->setFixedWidth(std::max(width() - 200, 100));
}

void TRelFrictWizardForm::ShowPage(int Index) {
  PageControl->setCurrentIndex(Index);
  // Called directly because currentChanged is not emitted when Index is already current, as for
  // page 0 at the first showing. On a real change PageShown runs twice, by the signal and by this
  // call, so what it does has to bear repetition.
  PageShown(Index);
  // The index counts from 0 and the display from 1: index 2 reads "3 / 7".
  PageLbl->setText(QString("%1 / %2").arg(Index + 1).arg(PageCount));
}

void TRelFrictWizardForm::PageShown(int Index) {
  // QStackedWidget reports -1 when it has no current page; the test keeps that from indexing
  // HelpKeywords.
  if (Index < 0 || Index >= PageCount) return;
  setWhatsThis(HelpKeywords[Index]);
  // Pages 3 and 6 have no case and leave the buttons as they are. Page 3 is entered from 2 or 4,
  // which both enable Back and Next; on page 6 NextBtnClick disables Next itself.
  switch (Index) {
    case 0:
      BackBtn->setEnabled(false);
      NextBtn->setEnabled(true);
      break;
    case 1:
    case 2:
    case 4:
      BackBtn->setEnabled(true);
      NextBtn->setEnabled(true);
      break;
    case 5: ParameterWriteShow(); break;
    default: break;
  }
}

// Puts the page into its starting state on each entry, also when coming back from the results:
// StopFWBtn is the first step and enabled, the other three buttons are off and both busy bars
// hidden.
void TRelFrictWizardForm::ParameterWriteShow() {
  // Back from the results after a finished move, Next reads the tables again.
  NextBtn->setEnabled(FMoveDone);
  StopFWBtn->setEnabled(true);
  for (QPushButton* b : {StartFwBtn, MoveBtn, StopBtn}) b->setEnabled(false);
  ShowIndicator(FirmwareIndicator, false);
  ShowIndicator(MoveIndicator, false);
  const auto* status = Service<TStatusService>("StatusService");
  // Without the status service the firmware's state is unknown, so the three texts below keep
  // their former wording.
  if (!status) return;
  const bool running = status->GetRunning();
  FirmwareStatusLbl->setText(Text(running ? u"RelFrictWizFirmwareRun" : u"RelFrictWizFirmwareStopped"));
  // One button serves both cases. With the firmware running it offers to stop it, otherwise to
  // write the parameters; StopFWBtnClick makes the same distinction by stopping only a running
  // device.
  StopFWBtn->setText(Text(running ? u"RelFrictWizBtnStopFirmware" : u"RelFrictWizBtnWritePara"));
  WriteParLbl->setText(Text(running ? u"RelFrictWizInformation1" : u"RelFrictWizInformation2"));
}

// The bars have no range to count through, so visibility alone tells whether something is in
// progress.
void TRelFrictWizardForm::ShowIndicator(QProgressBar* Indicator, bool Shown) { Indicator->setVisible(Shown); }

// Sets both RAM/ROM pairs to the same choice. Unchecking the checked button of an exclusive group
// has no effect, but checking its partner clears it, so each pair ends up right whichever call
// comes first.
void TRelFrictWizardForm::SetRamRomSave(tSaveState State) {
  const bool rom = State == ROMValue;
  RomRelRdBtn->setChecked(rom);
  SaveROMRBtn->setChecked(rom);
  RamRelRdBtn->setChecked(!rom);
  SaveRAMRBtn->setChecked(!rom);
}

// Fills the controls from S; ReadControls is the way back. Codes without a button of their own
// fall to a fixed choice: LinMode to none, CompType to linear, CtrlSet other than 1 to A, Storage
// other than ROMValue to RAM.
void TRelFrictWizardForm::ShowSettings(const TRelFrictSettings& S) {
  FShown = S;
  // Value and unit are stored as ANSI text, so they pass through wide characters and UTF-8 to
  // become a QString. ReadControls takes the same steps backwards.
  const auto edit = [](QLineEdit* Edit, QLabel* Unit, const TValueText& V) {
    Edit->setText(QString::fromStdString(WideToUtf8(AnsiToWide(V.Value))));
    Unit->setText(QString::fromStdString(WideToUtf8(AnsiToWide(V.Unit))));
  };
  edit(MinPosEdt, MinPosUnitLbl, S.MinPos);
  edit(MaxPosEdt, MaxPosUnitLbl, S.MaxPos);
  edit(MaxVelEdt, MaxVelUnitLbl, S.MaxVel);
  edit(AccEdt, AccUnitLbl, S.Acc);
  (S.LinMode == lmMotorHall ? LinModeMotorRBtn : S.LinMode == lmSystem ? LinModeSystemRBtn : LinModeNoneRBtn)
      ->setChecked(true);
  (S.CompType == ctRotative ? CompRotRBtn : CompLinRBtn)->setChecked(true);
  (S.CtrlSet == 1 ? CtrlSetBRBtn : CtrlSetARBtn)->setChecked(true);
  SetRamRomSave(S.Storage == ROMValue ? ROMValue : RAMValue);
  SafeDefFrictChkBox->setChecked(S.MeasFrict);
  SafeDefRelChkBox->setChecked(S.MeasRel);
  // Maps a load code to one of four buttons; a code that is none of clear, motor-clear and
  // motor-keep selects Keep, which leaves the table alone.
  const auto load = [](std::int32_t Code, QRadioButton* Clear, QRadioButton* Keep, QRadioButton* MotClear,
                       QRadioButton* MotKeep) {
    (Code == tlClear ? Clear : Code == tlMotorClear ? MotClear : Code == tlMotorKeep ? MotKeep : Keep)
        ->setChecked(true);
  };
  load(S.RelLoad, LoadRelClearTRBtn, LoadRelKeepTRBtn, LoadRelMotClearRBtn, LoadRelMotKeepRBtn);
  load(S.FrictLoad, LoadFrictClearTRBtn, LoadFrictKeepTRBtn, LoadFrictMotClearTRBtn, LoadFrictMotKeepTRBtn);
  EnRelChkBox->setChecked(S.EnRel);
  ENFrictChkBox->setChecked(S.EnFrict);
  // The two arrays are parallel: the code at position i belongs to the button at position i, so
  // both have to change together.
  QRadioButton* modes[] = {FrictModeOffRBtn, FrictModeFiltVRBtn, FrictModeDemVRBtn, FrictModePosRBtn,
                           FrictModeNegRBtn};
  const std::int32_t codes[] = {fmOff, fmFiltered, fmDemand, fmPositive, fmNegative};
  // Only a matching code checks a button. With any other code the group keeps its earlier choice,
  // or none at a first showing, which ReadControls then reports as fmOff.
  for (int i = 0; i < 5; ++i)
    if (codes[i] == S.FrictMode) modes[i]->setChecked(true);
  (S.FrictDec == fdOn ? FrictDecModeOnRBtn : FrictDecModeOffRBtn)->setChecked(true);
}

// Collects the settings from the controls without changing anything. Numbers stay as typed, as
// text with their unit; nothing is parsed or range-checked here. Where no button of a group is
// checked, the last alternative of each chain applies, for example lmNone, ctLinear or tlKeep.
TRelFrictSettings TRelFrictWizardForm::ReadControls() const {
  const auto text = [](const QLineEdit* Edit, const QLabel* Unit) {
    return TValueText{WideToAnsi(Utf8ToWide(Edit->text().toStdString())),
                      WideToAnsi(Utf8ToWide(Unit->text().toStdString()))};
  };
  TRelFrictSettings s;
  s.MinPos = text(MinPosEdt, MinPosUnitLbl);
  s.MaxPos = text(MaxPosEdt, MaxPosUnitLbl);
  s.MaxVel = text(MaxVelEdt, MaxVelUnitLbl);
  s.Acc = text(AccEdt, AccUnitLbl);
  s.LinMode = LinModeMotorRBtn->isChecked() ? lmMotorHall : LinModeSystemRBtn->isChecked() ? lmSystem : lmNone;
  s.CompType = CompRotRBtn->isChecked() ? ctRotative : ctLinear;
  s.CtrlSet = CtrlSetBRBtn->isChecked() ? 1 : 0;
  // Reading one pair is enough, since SetRamRomSave keeps the pair on the reluctance page equal to
  // this one.
  s.Storage = SaveROMRBtn->isChecked() ? ROMValue : RAMValue;
  // The Keep button is not passed in: tlKeep is what remains when none of the other three is
  // checked.
  const auto load = [](const QRadioButton* Clear, const QRadioButton* MotClear, const QRadioButton* MotKeep) {
    return Clear->isChecked() ? tlClear : MotClear->isChecked() ? tlMotorClear : MotKeep->isChecked() ? tlMotorKeep
                                                                                                      : tlKeep;
  };
  s.RelLoad = load(LoadRelClearTRBtn, LoadRelMotClearRBtn, LoadRelMotKeepRBtn);
  s.FrictLoad = load(LoadFrictClearTRBtn, LoadFrictMotClearTRBtn, LoadFrictMotKeepTRBtn);
  s.EnRel = EnRelChkBox->isChecked();
  s.EnFrict = ENFrictChkBox->isChecked();
  s.FrictMode = FrictModeFiltVRBtn->isChecked() ? fmFiltered
                : FrictModeDemVRBtn->isChecked() ? fmDemand
                : FrictModePosRBtn->isChecked()  ? fmPositive
                : FrictModeNegRBtn->isChecked()  ? fmNegative
                                                 : fmOff;
  s.FrictDec = FrictDecModeOnRBtn->isChecked() ? fdOn : fdOff;
  s.MeasRel = SafeDefRelChkBox->isChecked();
  s.MeasFrict = SafeDefFrictChkBox->isChecked();
  return s;
}

// ---- Buttons ----

void TRelFrictWizardForm::Wake(TLinearizationState State) {
  // The state is written before the signal is raised, so the woken task finds the new one. There
  // is no queue: a second call before the task has run replaces the first state. Before the first
  // showing and after closing, only the state changes, and FormShow sets it back to stIdle.
  FLinearizationState = State;
  if (LinearizationSignal) LinearizationSignal->SetReady(true);
}

// Moves one page on and starts reading the tables when that leads to the last page. From index 5
// it shows page 6 and wakes the task; from index 2 it shows page 3 and is done.
void TRelFrictWizardForm::NextBtnClick() {
  const int index = PageControl->currentIndex();
  if (index < PageCount - 1) ShowPage(index + 1);
  // Asks for the index again, since ShowPage has changed it.
  if (PageControl->currentIndex() == PageCount - 1) {
    NextBtn->setEnabled(false);
    // Counter and grids are cleared before the task is woken, so a new reading starts from nothing
    // and cannot mix with the tables of an earlier one.
    FTableCounter = 0;
    FRelGrid = TTableGrid{};
    FFrictGrid = TTableGrid{};
    Wake(stStartReadTables);
  }
}

void TRelFrictWizardForm::BackBtnClick() {
  const int index = PageControl->currentIndex();
  // Page 0 has no predecessor; PageShown also disables Back there.
  if (index == 0) return;
  ShowPage(index - 1);
  // Going back leaves the results, so Finish is withdrawn, as it is at the start of a showing.
  FinishBtn->setEnabled(false);
}

void TRelFrictWizardForm::StopFWBtnClick() {
  // The device is told to stop only if it is running. The task is woken in either case, because
  // with stopped firmware the same button stands for writing the parameters.
  if (auto* status = Service<TStatusService>("StatusService"); status && status->GetRunning()) status->StopDevice();
  // The task gives the drive half a second before it looks at the program.
  FMoveDone = false;
  // Set before Wake so that the flag is already there when the task takes up stStopFw.
  FStopFwDelay = true;
  Wake(stStopFw);
}

// Only requests the start; the label and the busy bar say that it is under way, not that it
// succeeded. The task is woken even when there is no status service to pass the request on.
void TRelFrictWizardForm::StartFwBtnClick() {
  if (auto* status = Service<TStatusService>("StatusService")) status->StartDevice();
  // Cleared before Wake, so the task does not meet the flag of an earlier start.
  FreadOnceFlag = false;
  Wake(stStartFw);
  FirmwareStatusLbl->setText(Text(u"RelFrictWizFirmwareStart"));
  ShowIndicator(FirmwareIndicator, true);
}

void TRelFrictWizardForm::MoveBtnClick() {
  // An earlier move no longer counts once a new one is requested. While this is false,
  // ParameterWriteShow keeps Next disabled on entry to the page.
  FMoveDone = false;
  // The button does not move the drive itself: it gives the task stReadControlWord as its next
  // state and then only updates the display.
  Wake(stReadControlWord);
  MeasurmentStatusLbl->setText(Text(u"RelFrictWizMeasMoveRunning"));
  ShowIndicator(FirmwareIndicator, false);
  StopBtn->setFocus();
  ShowIndicator(MoveIndicator, true);
}

}  // namespace vt
