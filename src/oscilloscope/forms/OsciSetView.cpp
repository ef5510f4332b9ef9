/*
 * Builds the modal oscilloscope settings dialog and keeps its controls and FSettings in step. The
 * constructor creates the pages once; each show runs FormShow, which loads the controls from
 * FSettings, and the handlers then write the user's choices straight back to it. Edits are checked
 * when they lose focus, through eventFilter, while lists and check boxes report through signals. A
 * choice of section refills the variable list, which in turn sets the variable's data and, for a
 * trigger, its events. Recording time, sample period and number of samples are tied together, so
 * changing one recomputes another and may raise the warning about the drive's buffer.
 */
#include "oscilloscope/forms/OsciSetView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingTiming.h"
#include "parameters/units/UnitManager.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// A list's text this long is also its hint: the list may cut it.
constexpr int kLongTextHint = 27;
// Row 0 is condition A and row 1 is condition B; the page, the settings and the condition list all
// rely on this order.
constexpr int kTriggerRows = 2;
// Characters a section or variable list shows at least.
constexpr int kListWidth = 22;

// The two overloads convert in opposite directions, so the argument's type alone decides which one
// runs.
QString Text(const std::string& S) { return QString::fromStdString(S); }
std::string Text(const QString& S) { return S.toStdString(); }

// The key filter is installed here because eventFilter must see the "1" key on the lists made this
// way. The fixed minimum length keeps a long variable caption from widening the dialog;
// SetLongTextHint makes up for text that is cut.
QComboBox* List(QWidget* Parent, const char* Name, QObject* KeyFilter) {
  auto* list = Named(new QComboBox(Parent), Name);
  list->setEditable(false);
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(kListWidth);
  list->installEventFilter(KeyFilter);
  return list;
}

// Row is the one-based number the user sees, so "Ch", 1 and "VarCbo" give "Ch1VarCbo", while the
// arrays and settings count from 0.
std::string RowName(const char* Prefix, int Row, const char* Suffix) {
  return Prefix + std::to_string(Row) + Suffix;
}

// Enabled inputs in the window's colour, disabled ones in the form's.
void SetInputColour(QWidget* Input, bool On) {
  // The palette is a copy, so it has to be set again to take effect. The colour comes from the
  // application's palette, not from the input's own, which an earlier call may already have
  // changed; that is how switching back on restores the normal colour.
  QPalette palette = Input->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(On ? QPalette::Base : QPalette::Window));
  Input->setPalette(palette);
}

// A text of 27 characters gets a hint and one of 26 does not. The empty string matters: without it
// the hint of an earlier, longer entry would stay on the list.
void SetLongTextHint(QComboBox* List) {
  List->setToolTip(List->currentText().size() >= kLongTextHint ? List->currentText() : QString());
}

// The item an entry of a list carries.
template <class T>
T* EntryOf(const QComboBox* List) {
  // An index of -1 means nothing is chosen and gives null, which callers test. Entries carry bare
  // addresses that the list does not own, so T must be the type that was stored, and DropEntries
  // has to take an entry out before its object goes.
  const int index = List->currentIndex();
  return index < 0 ? nullptr : static_cast<T*>(List->itemData(index).value<void*>());
}

}  // namespace

// The dialog is created on first use and kept. Units counts only for the call that creates it;
// later calls return the existing dialog and ignore the argument.
TOsciSetView& OsciSetView(const TUnitManager* Units) {
  if (!SoleInstance<TOsciSetView>()) SoleInstance<TOsciSetView>() = std::make_unique<TOsciSetView>(Units);
  return *SoleInstance<TOsciSetView>();
}

// References obtained from OsciSetView end here; the next call to it builds a new dialog with new
// settings objects.
void FreeOsciSetView() { SoleInstance<TOsciSetView>().reset(); }

// ---- Creation ----

TOsciSetView::TOsciSetView(const TUnitManager* Units, QWidget* Parent)
    : QDialog(Parent),
      FSettings(std::make_unique<TGeneralSettings>()),
      FDisplaySettings(std::make_unique<TDisplaySettings>()),
      FPrintSettings(std::make_unique<TPrintSettings>(nullptr, nullptr, nullptr)),
      FUnits(Units) {
  // The pages are only built here. No unit, section or variable is listed until FormShow runs,
  // since what they offer depends on the service at that time.
  setObjectName("OsciSetView");
  setWindowTitle("Oscilloscope Settings");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  PageControl = Named(new QTabWidget(this), "PageControl");
  layout->addWidget(PageControl);
  CreateGeneralPage();
  CreateTriggerPage();
  CreateAdvancedPage();
  CreateDisplayPage();
  CreatePrintPage();
  auto* bottom = new QHBoxLayout;
  AlertNrofSamples = Named(new QLabel("Number of Samples is too big", this), "AlertNrofSamples");
  AlertNrofSamples->setStyleSheet("color: red;");
  AlertNrofSamples->setVisible(false);
  bottom->addWidget(AlertNrofSamples, 1);
  OkBtn = Named(new QPushButton("Ok", this), "OkBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  // An auto-default button would answer Enter inside a QDialog. Here Enter leaves an edit or
  // toggles a check box, so no button may claim it.
  for (QPushButton* button : {OkBtn, CancelBtn}) {
    button->setAutoDefault(false);
    bottom->addWidget(button);
  }
  layout->addLayout(bottom);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  PageControl->setCurrentWidget(General);
}

TOsciSetView::~TOsciSetView() = default;

void TOsciSetView::CreateGeneralPage() {
  General = Named(new QWidget(this), "General");
  PageControl->addTab(General, "General");
  auto* layout = new QVBoxLayout(General);
  auto* timing = new QFormLayout;
  AcqModeCbo = List(General, "AcqModeCbo", this);
  AcqModeCbo->addItems({"Single Shot", "Continuous"});
  timing->addRow("Acquisition Mode: ", AcqModeCbo);
  auto* recTime = new QHBoxLayout;
  RecTimeEdt = Named(new QLineEdit(General), "RecTimeEdt");
  RecTimeUnitCbo = List(General, "RecTimeUnitCbo", this);
  recTime->addWidget(RecTimeEdt);
  recTime->addWidget(RecTimeUnitCbo);
  timing->addRow("Recording Time:", recTime);
  layout->addLayout(timing);
  auto* rows = new QGridLayout;
  // The boxes fill a grid of two columns: channel 1 (i = 0) goes to row 0, column 0, and channel 4
  // (i = 3) to row 1, column 1. The handlers capture i by value, because each row's index must
  // outlive the loop.
  for (int i = 0; i < kDefaultChannelCount; ++i) {
    const int k = i + 1;
    TChanSetView& row = ChanViewLst[static_cast<std::size_t>(i)];
    row.GenGbo = Named(new QGroupBox(General), RowName("Ch", k, "GenGbo").c_str());
    auto* box = new QGridLayout(row.GenGbo);
    row.Chk = Named(new QCheckBox(QString("Channel %1").arg(k), row.GenGbo), RowName("Ch", k, "Chk").c_str());
    row.Chk->installEventFilter(this);
    row.DirCbo = List(row.GenGbo, RowName("Ch", k, "DirCbo").c_str(), this);
    row.VarCbo = List(row.GenGbo, RowName("Ch", k, "VarCbo").c_str(), this);
    box->addWidget(row.Chk, 0, 0, 1, 2);
    row.GroupLbl = Named(new QLabel("Group", row.GenGbo), RowName("Ch", k, "GroupLbl").c_str());
    row.VarLbl = Named(new QLabel("Variable", row.GenGbo), RowName("Ch", k, "VarLbl").c_str());
    box->addWidget(row.GroupLbl, 1, 0);
    box->addWidget(row.DirCbo, 1, 1, 1, 2);
    box->addWidget(row.VarLbl, 2, 0);
    box->addWidget(row.VarCbo, 2, 1, 1, 2);
    box->setColumnStretch(1, 1);
    CreateMathControls(i, box);
    rows->addWidget(row.GenGbo, i / 2, i % 2);
    // toggled also fires when code changes the check mark, whereas activated on the lists fires
    // only for the user. Code that fills a list therefore calls its change handler itself.
    connect(row.Chk, &QCheckBox::toggled, this, [this, i] { OsciGuarded("ChChkClick", [this, i] { ChChkClick(i); }); });
    connect(row.DirCbo, &QComboBox::activated, this,
            [this, i] { OsciGuarded("ChanDirCboChange", [this, i] { ChanDirCboChange(i); }); });
    connect(row.VarCbo, &QComboBox::activated, this,
            [this, i] { OsciGuarded("ChanVarCboChange", [this, i] { ChanVarCboChange(i); }); });
  }
  layout->addLayout(rows);
  LongVarLbl = Named(new QLabel(General), "LongVarLbl");
  LongVarLbl->setVisible(false);
  layout->addWidget(LongVarLbl);
  layout->addStretch();
  // Each edit needs the filter installed, because the dialog has no other hook for the moment it
  // loses focus; without it an entry would never reach FSettings.
  RecTimeEdt->installEventFilter(this);
  connect(AcqModeCbo, &QComboBox::activated, this,
          [this] { OsciGuarded("AcqModeCboChange", [this] { AcqModeCboChange(); }); });
  connect(RecTimeUnitCbo, &QComboBox::activated, this,
          [this] { OsciGuarded("RecTimeUnitCboChange", [this] { RecTimeUnitCboChange(); }); });
}

void TOsciSetView::CreateTriggerPage() {
  Trigger = Named(new QWidget(this), "Trigger");
  PageControl->addTab(Trigger, "Trigger");
  auto* layout = new QVBoxLayout(Trigger);
  auto* condition = new QFormLayout;
  TrigCondCbo = List(Trigger, "TrigCondCbo", this);
  condition->addRow("Trigger Condition:", TrigCondCbo);
  layout->addLayout(condition);
  // Both conditions get the same controls and differ only in their letter, so row 1 yields
  // "CondBGbo", "TrBVarCbo" and "TrigBSampleLbl".
  for (int row = 0; row < kTriggerRows; ++row) {
    const char* letter = row == 0 ? "A" : "B";
    const std::string prefix = std::string("Tr") + letter;
    TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(row)];
    view.Gbo =
        Named(new QGroupBox(QString("Condition ") + letter, Trigger), ("Cond" + std::string(letter) + "Gbo").c_str());
    auto* box = new QGridLayout(view.Gbo);
    view.DirCbo = List(view.Gbo, (prefix + "DirCbo").c_str(), this);
    view.VarCbo = List(view.Gbo, (prefix + "VarCbo").c_str(), this);
    view.EventCbo = List(view.Gbo, (prefix + "EventCbo").c_str(), this);
    view.ValEdt = Named(new QLineEdit("0", view.Gbo), (prefix + "ValEdt").c_str());
    view.ValEdt->installEventFilter(this);
    view.ValUnitLbl = Named(new QLabel(view.Gbo), (prefix + "ValUnitLbl").c_str());
    view.SampleLbl = Named(new QLabel(view.Gbo), ("Trig" + std::string(letter) + "SampleLbl").c_str());
    // Shown only for events that compare a difference; TrEventCboChange decides this and fills in
    // the text.
    view.SampleLbl->setVisible(false);
    box->addWidget(new QLabel("Group", view.Gbo), 0, 0);
    box->addWidget(view.DirCbo, 0, 1, 1, 2);
    box->addWidget(new QLabel("Variable", view.Gbo), 1, 0);
    box->addWidget(view.VarCbo, 1, 1, 1, 2);
    box->addWidget(new QLabel("Event", view.Gbo), 2, 0);
    box->addWidget(view.EventCbo, 2, 1, 1, 2);
    box->addWidget(view.ValUnitLbl, 3, 0);
    box->addWidget(view.ValEdt, 3, 1);
    box->addWidget(view.SampleLbl, 3, 2);
    layout->addWidget(view.Gbo);
    connect(view.DirCbo, &QComboBox::activated, this,
            [this, row] { OsciGuarded("TrigDirCboChange", [this, row] { TrigDirCboChange(row); }); });
    connect(view.VarCbo, &QComboBox::activated, this,
            [this, row] { OsciGuarded("TrigVarCboChange", [this, row] { TrigVarCboChange(row); }); });
    connect(view.EventCbo, &QComboBox::activated, this,
            [this, row] { OsciGuarded("TrEventCboChange", [this, row] { TrEventCboChange(row); }); });
  }
  TrigLongVarLbl = Named(new QLabel(Trigger), "TrigLongVarLbl");
  TrigLongVarLbl->setVisible(false);
  layout->addWidget(TrigLongVarLbl);
  layout->addStretch();
  connect(TrigCondCbo, &QComboBox::activated, this,
          [this] { OsciGuarded("TrigCondCboChange", [this] { TrigCondCboChange(true); }); });
}

void TOsciSetView::CreateAdvancedPage() {
  Advanced = Named(new QWidget(this), "Advanced");
  PageControl->addTab(Advanced, "Advanced");
  auto* layout = new QVBoxLayout(Advanced);
  auto* pretrigger = new QHBoxLayout;
  PretChk = Named(new QCheckBox("Pretrigger", Advanced), "PretChk");
  PretEdt = Named(new QLineEdit(Advanced), "PretEdt");
  pretrigger->addWidget(PretChk);
  pretrigger->addWidget(PretEdt);
  pretrigger->addWidget(new QLabel("%", Advanced));
  layout->addLayout(pretrigger);
  auto* delay = new QHBoxLayout;
  DelChk = Named(new QCheckBox("Delay", Advanced), "DelChk");
  DelEdt = Named(new QLineEdit(Advanced), "DelEdt");
  DelTimeUnitCbo = List(Advanced, "DelTimeUnitCbo", this);
  delay->addWidget(DelChk);
  delay->addWidget(DelEdt);
  delay->addWidget(DelTimeUnitCbo);
  layout->addLayout(delay);
  ShowResChk = Named(new QCheckBox("Show always result in countinuous mode", Advanced), "ShowResChk");
  ShowResChk->setVisible(false);
  layout->addWidget(ShowResChk);
  auto* group = Named(new QGroupBox("Set Recording Time  ", Advanced), "RecTimeGbo");
  auto* form = new QGridLayout(group);
  SampPrdEdt = Named(new QLineEdit(group), "SampPrdEdt");
  SampPrdUnitCbo = List(group, "SampPrdUnitCbo", this);
  NrOfSampEdt = Named(new QLineEdit(group), "NrOfSampEdt");
  MaxNumberValueLbl = Named(new QLabel(group), "MaxNumberValueLbl");
  MaxSamplesBtn = Named(new QPushButton("Set Max. Samples", group), "MaxSamplesBtn");
  SetMinPeriodBtn = Named(new QPushButton("Set Min. Period", group), "SetMinPeriodBtn");
  form->addWidget(new QLabel("Sample Period:", group), 0, 0);
  form->addWidget(SampPrdEdt, 0, 1);
  form->addWidget(SampPrdUnitCbo, 0, 2);
  form->addWidget(SetMinPeriodBtn, 0, 3);
  form->addWidget(new QLabel("Number of Samples:", group), 1, 0);
  form->addWidget(NrOfSampEdt, 1, 1);
  form->addWidget(MaxSamplesBtn, 1, 3);
  form->addWidget(new QLabel("The maximal Number of Samples:", group), 2, 0);
  form->addWidget(MaxNumberValueLbl, 2, 1);
  layout->addWidget(group);
  PreviewCheckBox = Named(new QCheckBox("Previewfunction active", Advanced), "PreviewCheckBox");
  layout->addWidget(PreviewCheckBox);
  layout->addStretch();
  // These edits share the focus-out check with those of the other pages; eventFilter tells them
  // apart by address, so an edit added here also needs its branch there.
  for (QLineEdit* edit : {PretEdt, DelEdt, SampPrdEdt, NrOfSampEdt}) edit->installEventFilter(this);
  for (QPushButton* button : {MaxSamplesBtn, SetMinPeriodBtn}) button->setAutoDefault(false);
  // PretChkClick and DelChkClick run on any change of the mark, including one made by
  // EnableComponents, and that is how such a change reaches FSettings.
  connect(PretChk, &QCheckBox::toggled, this, [this] { OsciGuarded("PretChkClick", [this] { PretChkClick(); }); });
  connect(DelChk, &QCheckBox::toggled, this, [this] { OsciGuarded("DelChkClick", [this] { DelChkClick(); }); });
  connect(ShowResChk, &QCheckBox::toggled, this, [this] { FSettings->FShowResult = ShowResChk->isChecked(); });
  connect(PreviewCheckBox, &QCheckBox::toggled, this,
          [this] { OsciGuarded("PreviewCheckBoxClick", [this] { PreviewCheckBoxClick(); }); });
  connect(DelTimeUnitCbo, &QComboBox::activated, this,
          [this] { OsciGuarded("DelTimeUnitCboChange", [this] { DelTimeUnitCboChange(); }); });
  connect(SampPrdUnitCbo, &QComboBox::activated, this,
          [this] { OsciGuarded("SampPrdUnitCboChange", [this] { SampPrdUnitCboChange(); }); });
  connect(MaxSamplesBtn, &QPushButton::clicked, this,
          [this] { OsciGuarded("MaxSamplesBtnClick", [this] { MaxSamplesBtnClick(); }); });
  connect(SetMinPeriodBtn, &QPushButton::clicked, this,
          [this] { OsciGuarded("SetMinPeriodBtnClick", [this] { SetMinPeriodBtnClick(); }); });
}

// The same dialog serves the recording settings and the display settings, each with its own set of
// tabs. Hidden pages stay in PageControl, so their controls exist and FormShow can fill them
// regardless.
void TOsciSetView::ShowPages(bool OsciSet, bool DispSet) {
  for (QWidget* page : {General, Trigger, Advanced}) PageControl->setTabVisible(PageControl->indexOf(page), OsciSet);
  for (QWidget* page : {Display, Print}) PageControl->setTabVisible(PageControl->indexOf(page), DispSet);
  // The page chosen must be a visible one, so Display is used when the recording pages are hidden.
  PageControl->setCurrentWidget(OsciSet ? General : Display);
  // expandedTo only enlarges: a window the user has made bigger keeps its size when other pages
  // are shown.
  resize(size().expandedTo(minimumSizeHint()));
}

// ---- Events ----

bool TOsciSetView::eventFilter(QObject* Watched, QEvent* Event) {
  auto* edit = qobject_cast<QLineEdit*>(Watched);
  // A check may show a message box or put the focus back, and both can send further focus-out
  // events. FValidating makes those pass without a second check, which would otherwise nest
  // messages inside one another.
  if (Event->type() == QEvent::FocusOut && edit && !FValidating) {
    FValidating = true;
    if (edit == RecTimeEdt) OsciGuarded("RecTimeEdtExit", [this] { RecTimeEdtExit(); });
    else if (edit == SampPrdEdt) OsciGuarded("SampPrdEdtExit", [this] { SampPrdEdtExit(); });
    else if (edit == NrOfSampEdt) OsciGuarded("NrOfSampEdtExit", [this] { NrOfSampEdtExit(); });
    else if (edit == PretEdt) OsciGuarded("PretEdtExit", [this] { PretEdtExit(); });
    else if (edit == DelEdt) OsciGuarded("DelEdtExit", [this] { DelEdtExit(); });
    for (int row = 0; row < kTriggerRows; ++row)
      if (edit == TrigViewLst[static_cast<std::size_t>(row)].ValEdt)
        OsciGuarded("TrValEdtExit", [this, row] { TrValEdtExit(row); });
    // The display and print pages check their own edits. It is called for any edit that loses
    // focus, and with FValidating still set, so the same protection covers those checks.
    DisplayPageFocusOut(edit);
    FValidating = false;
  }
  if (Event->type() == QEvent::FocusIn && Watched == GraphThicknessEdit) GraphThicknessEditEnter();
  if (Event->type() != QEvent::KeyPress) return QDialog::eventFilter(Watched, Event);
  const int key = static_cast<QKeyEvent*>(Event)->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // Enter leaves an edit, so that its entry is checked, and toggles a check box.
  if (enter && edit) {
    // Moving the focus produces the focus-out event that runs the check above. Returning true
    // stops the key there, so it goes no further than the edit.
    focusNextChild();
    return true;
  }
  if (auto* box = qobject_cast<QCheckBox*>(Watched); enter && box) {
    // toggle fires toggled, so the key has the same effect as a click.
    box->toggle();
    return true;
  }
  // "1" on a list shows its whole entry.
  if (auto* list = qobject_cast<QComboBox*>(Watched); list && key == Qt::Key_1) {
    // Each of the two pages has its own label for the full text; a list that is not on the trigger
    // page uses the one on the general page. The key is consumed, so the list does not also search
    // for an entry starting with "1".
    QLabel* label = Trigger->isAncestorOf(list) ? TrigLongVarLbl : LongVarLbl;
    label->setText(list->currentText().trimmed());
    label->setVisible(true);
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

void TOsciSetView::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  OsciGuarded("FormShow", [this] { FormShow(); });
}

// During a focus-out event Qt already reports the widget that receives the focus. The checks ask
// this first, so that a wrong entry cannot raise a message and pull the focus back while the user
// is cancelling. The button is recognised by its caption, so changing that text would break the
// test.
bool TOsciSetView::LeavingForCancel() {
  const auto* button = qobject_cast<const QPushButton*>(QApplication::focusWidget());
  return button && button->text() == "Cancel";
}

// Selecting the whole text lets the user type over the refused entry at once. This runs inside the
// focus-out event of the same edit, which is why FValidating must be set there.
void TOsciSetView::Refocus(QLineEdit* Edit, bool Select) {
  Edit->setFocus();
  if (Select) Edit->selectAll();
}

// ---- Showing ----

void TOsciSetView::FormShow() {
  // The order below matters. Units come first, because SelectUnit and SetTimeText look them up in
  // the lists, and each unit is selected before its value is written, because the text depends on
  // it.
  TimeBaseUnit = FUnits ? FUnits->GetBaseUnitWithName(u"Time") : nullptr;
  FillTimeUnits();
  SelectUnit(RecTimeUnitCbo, FSettings->FRecTimeDispUnit);
  SetTimeText(FSettings->FRecordingTime, RecTimeEdt, RecTimeUnitCbo);
  // The stored time goes through the same check as a typed one, so a time too short or too long
  // for the present increment and sample count is reported and corrected on show.
  RecTimeEdtExit();
  AcqModeCbo->setCurrentIndex(FSettings->FAcqMode == amContinuous ? 1 : 0);
  AcqModeCboChange();
  PretChk->setChecked(FSettings->FPretrigger);
  PretEdt->setText(QString::number(FSettings->FPretValue));
  // Called by hand because toggled stays silent when the stored state equals the one already
  // shown, and the edit would then keep its old enabled state.
  PretChkClick();
  SelectUnit(DelTimeUnitCbo, FSettings->FDelTimeDispUnit);
  DelChk->setChecked(FSettings->FDelay);
  SetTimeText(FSettings->FDelValue, DelEdt, DelTimeUnitCbo);
  DelChkClick();
  SelectUnit(SampPrdUnitCbo, FSettings->FAdvRecTimeUnit);
  // This must be filled before FillChannelRows: that reaches MaxSampleOk through ChChkClick, which
  // reads the sample count from this edit and not from FSettings.
  NrOfSampEdt->setText(QString::number(FSettings->FNrOfSamples));
  ShowSamplePeriod();
  ShowResChk->setChecked(FSettings->FShowResult);
  FillTriggerRows();
  UpdateDisInfo();
  SetList(0);
  FillChannelRows();
  FillMathChannelCbo();
  if (FClient) PreviewCheckBox->setChecked(FClient->FPreviewActiveCheckBox);
  PreviewCheckBox->setVisible(FOsciService && FOsciService->FPermitPreviewFlag);
  RefreshSampleAlert();
}

// Without a service the version counts as 0; the timing limits, the variable filter and the
// trigger events are then those for version 0.
std::int32_t TOsciSetView::ProtVersion() const { return FOsciService ? FOsciService->OsciProtVersion() : 0; }

// ---- Units ----

void TOsciSetView::FillTimeUnits() {
  // Filling afresh loses the selection, so FormShow selects the stored units afterwards. Units
  // without a name are skipped, which means a list index is not a unit index; that is why UnitOf
  // searches by name.
  for (QComboBox* list : {RecTimeUnitCbo, SampPrdUnitCbo, DelTimeUnitCbo, AxisXDisUnitCbo}) {
    list->clear();
    // Without a base unit the lists stay empty, and times are shown and read unconverted.
    if (!TimeBaseUnit) continue;
    for (int i = 0; i < TimeBaseUnit->GetCount(); ++i) {
      const std::u16string& name = TimeBaseUnit->GetUnitAtIndex(i).Name();
      if (!name.empty()) list->addItem(QString::fromStdU16String(name));
    }
  }
}

// An unknown name gives -1 from findText, which leaves the list without a selection;
// ShowSamplePeriod tests for that case.
void TOsciSetView::SelectUnit(QComboBox* List, const std::string& Name) {
  List->setCurrentIndex(List->findText(Text(Name)));
}

// Null means no conversion is possible, and the callers then use the number as it stands.
const TDisplayUnit* TOsciSetView::UnitOf(const QComboBox* List) const {
  return TimeBaseUnit ? TimeBaseUnit->GetUnitWithName(List->currentText().toStdU16String()) : nullptr;
}

// Settings hold times in the base unit, here seconds, and only the text is converted: 0.25 reads
// 250 when ms is selected. A change of unit therefore never alters the setting.
void TOsciSetView::SetTimeText(double Value, QLineEdit* Edit, const QComboBox* List) const {
  const TDisplayUnit* unit = UnitOf(List);
  Edit->setText(Text(FormatSettingNumber(unit ? unit->BaseToSelf(Value) : Value)));
}

// The reverse of SetTimeText: 250 with ms selected gives 0.25. A conversion error is not caught
// here; each caller reports it and restores its edit in its own way.
double TOsciSetView::EnteredTime(const QLineEdit* Edit, const QComboBox* List) const {
  const double value = StrToFloat(Text(Edit->text()));
  const TDisplayUnit* unit = UnitOf(List);
  return unit ? unit->SelfToBase(value) : value;
}

void TOsciSetView::ShowRecordingTime() { SetTimeText(FSettings->FRecordingTime, RecTimeEdt, RecTimeUnitCbo); }

void TOsciSetView::ShowSamplePeriod() {
  if (SampPrdUnitCbo->currentIndex() < 0) return;
  // N samples span N - 1 periods, so 1 s with 1001 samples gives 0.001 s. FNrOfSamples must be at
  // least 2 for the division, which NrOfSampEdtExit enforces for typed counts.
  SetTimeText(FSettings->FRecordingTime / (FSettings->FNrOfSamples - 1), SampPrdEdt, SampPrdUnitCbo);
}

// ---- Timing ----

void TOsciSetView::AcqModeCboChange() {
  // Index 1 is "Continuous", matching the order in which CreateGeneralPage adds the entries; the
  // mode also decides whether ShowResChk is enabled.
  FSettings->FAcqMode = AcqModeCbo->currentIndex() == 1 ? amContinuous : amSingleShot;
  EnableComponents();
}

void TOsciSetView::RecTimeEdtExit() {
  if (LeavingForCancel()) return;
  // The number of samples is held fixed here, so a new recording time changes the sample period.
  const double incr = FSettings->FIncrTime;
  const std::int32_t samples = FSettings->FNrOfSamples;
  const TDisplayUnit* unit = UnitOf(RecTimeUnitCbo);
  const auto inUnit = [unit](double Seconds) { return unit ? unit->BaseToSelf(Seconds) : Seconds; };
  double entered = 0;
  try {
    entered = EnteredTime(RecTimeEdt, RecTimeUnitCbo);
  } catch (const EConvertError& e) {
    ShowMessage(Utf8ToWide(e.what()));
    ShowRecordingTime();
    return Refocus(RecTimeEdt);
  }
  // The shortest time takes one increment per sample period: with an increment of 0.0001 s and
  // 1001 samples it is 0.0001 * 1000 = 0.1 s.
  const double shortest = incr * (samples - 1);
  const std::optional<TTimingResult> time =
      RecordingTimeFor(entered, incr, samples, MaxIncrementsPerSample(ProtVersion()));
  if (!time) {
    // The exception object only supplies the message text and is not thrown.
    const ERecTimeTooLow low("Recording time must be greater than " + FloatToStrGeneral(inUnit(shortest), 8) + " " +
                             Text(RecTimeUnitCbo->currentText()));
    ShowMessage(Utf8ToWide(low.what()));
    // Only the text is set to the shortest time. FRecordingTime keeps its earlier value until the
    // edit is left again and the new text passes the check.
    RecTimeEdt->setText(Text(FormatSettingNumber(inUnit(shortest))));
    return Refocus(RecTimeEdt);
  }
  // Capped means the entry exceeded what the drive's protocol version allows per sample. The user
  // is told the value used instead, and that value is stored.
  if (time->Capped)
    ShowMessage(GetInfoSysText(u"OsciRecTimeWarning") + Utf8ToWide(FormatSettingNumber(inUnit(time->Value))));
  // The setting has to be stored before the two calls below, as both derive their text from it;
  // the edit then shows the accepted value and not what was typed.
  FSettings->FRecordingTime = time->Value;
  ShowRecordingTime();
  ShowSamplePeriod();
}

void TOsciSetView::RecTimeUnitCboChange() {
  const std::string unit = Text(RecTimeUnitCbo->currentText());
  // activated also fires when the entry already selected is picked again, and then there is
  // nothing to convert.
  if (unit == FSettings->FRecTimeDispUnit) return;
  FSettings->FRecTimeDispUnit = unit;
  ShowRecordingTime();
}

void TOsciSetView::SampPrdEdtExit() {
  if (LeavingForCancel()) return;
  const double incr = FSettings->FIncrTime;
  const TDisplayUnit* unit = UnitOf(SampPrdUnitCbo);
  const auto inUnit = [unit](double Seconds) { return unit ? unit->BaseToSelf(Seconds) : Seconds; };
  // An empty period stands for both failures, an entry that is too short and one that is not a
  // number; the message tells them apart.
  std::optional<TTimingResult> period;
  std::u16string message;
  try {
    period = SamplePeriodFor(EnteredTime(SampPrdEdt, SampPrdUnitCbo), incr, MaxIncrementsPerSample(ProtVersion()));
    if (!period) message = u"The minimal sample period is " + Utf8ToWide(FormatSettingNumber(inUnit(incr)));
  } catch (const EConvertError& e) {
    message = Utf8ToWide(e.what());
  }
  if (!period) {
    // The smallest period, one increment, is offered as text only. The recording time follows when
    // the edit is next left.
    SetTimeText(incr, SampPrdEdt, SampPrdUnitCbo);
    Refocus(SampPrdEdt);
    return ShowMessage(message);
  }
  if (period->Capped)
    ShowMessage(GetInfoSysText(u"OsciSamplePeriodWarning") + Utf8ToWide(FormatSettingNumber(inUnit(period->Value))));
  SetTimeText(period->Value, SampPrdEdt, SampPrdUnitCbo);
  // The sample count stays and the recording time follows the period: 0.002 s with 1001 samples
  // gives 0.002 * 1000 = 2 s.
  FSettings->FRecordingTime = period->Value * (FSettings->FNrOfSamples - 1);
  ShowRecordingTime();
}

void TOsciSetView::SampPrdUnitCboChange() {
  const std::string unit = Text(SampPrdUnitCbo->currentText());
  // The period itself does not change with its unit; only its text is computed again.
  if (unit == FSettings->FAdvRecTimeUnit) return;
  FSettings->FAdvRecTimeUnit = unit;
  ShowSamplePeriod();
}

void TOsciSetView::NrOfSampEdtExit() {
  if (LeavingForCancel()) return;
  std::u16string message;
  try {
    const std::int64_t count = StrToInt64(Text(NrOfSampEdt->text()));
    // Leaving the edit with the count unchanged must not recompute the recording time, which could
    // drift by rounding.
    if (count != FSettings->FNrOfSamples) {
      // One sample would span no period, and the period is the time divided by count - 1, so 2 is
      // the least accepted.
      if (count < 2 || count > INT32_MAX) {
        message = u"The minimal number of samples is 2.";
      } else {
        // The sample period is kept and the time scaled: 1 s with 1001 samples has a period of
        // 0.001 s, so 2001 samples take 2 s. The old count is needed here, so FNrOfSamples may
        // only be replaced afterwards.
        FSettings->FRecordingTime = FSettings->FRecordingTime / (FSettings->FNrOfSamples - 1) * (count - 1);
        FSettings->FNrOfSamples = static_cast<std::int32_t>(count);
        ShowRecordingTime();
      }
    }
  } catch (const EConvertError& e) {
    message = Utf8ToWide(e.what());
  }
  if (!message.empty()) {
    // The text becomes 2, but FNrOfSamples and the recording time stay as they were until the edit
    // is left again.
    NrOfSampEdt->setText("2");
    Refocus(NrOfSampEdt);
    ShowMessage(message);
  }
  // Runs after a refusal too, because the alert is judged by the text now in the edit.
  RefreshSampleAlert();
}

// Works out how many samples fit the drive's buffer for the channels now checked, and compares
// that with the count in the edit. It also updates FMaxNumberofSamples, which MaxSamplesBtnClick
// uses, and the label showing it. A failure is logged, reported and answered with false, so the
// alert appears.
bool TOsciSetView::MaxSampleOk() {
  try {
    std::vector<std::int32_t> sizes;
    const TOsciClient* active = FOsciService ? FOsciService->FActiveClient : nullptr;
    // Without an active client no channel is counted, and the number of rows limits the loop so
    // that ChanViewLst is not read past its end.
    const int channels = active ? std::min(active->FActGeneralSettings->GetChanSetCount(), kDefaultChannelCount) : 0;
    for (int k = 0; k < channels; ++k)
      // A math channel is computed afterwards: the drive records nothing for it.
      if (ChanViewLst[static_cast<std::size_t>(k)].Chk->isChecked() &&
          !ChanViewLst[static_cast<std::size_t>(k)].MathChk->isChecked())
        sizes.push_back(FSettings->GetChannelSettings(k).FVarSize);
    const std::int32_t asked = static_cast<std::int32_t>(StrToInt64(Text(NrOfSampEdt->text())));
    FMaxNumberofSamples = MaxNumberOfSamples(FOsciService ? FOsciService->GetTotBufSize() : 0, asked, sizes);
    MaxNumberValueLbl->setText(QString::number(FMaxNumberofSamples));
    // A count equal to the maximum still fits. The alert text is changed only when it does not,
    // and RefreshSampleAlert decides whether the label shows.
    if (FMaxNumberofSamples >= asked) return true;
    AlertNrofSamples->setText(QString("Number of Samples is greater than %1").arg(FMaxNumberofSamples));
    return false;
  } catch (const std::exception& e) {
    LogError(std::string("TOsciSetView.MaxSampleOk: ") + e.what());
    ShowMessage(OsciErrorText);
    return false;
  }
}

void TOsciSetView::RefreshSampleAlert() { AlertNrofSamples->setVisible(!MaxSampleOk()); }

void TOsciSetView::MaxSamplesBtnClick() {
  // Setting the text fires no focus-out, so the check is called directly and rescales the
  // recording time as for a typed count. A maximum below 2, such as 0, is refused there like any
  // other entry.
  NrOfSampEdt->setText(QString::number(FMaxNumberofSamples));
  NrOfSampEdtExit();
}

void TOsciSetView::SetMinPeriodBtnClick() {
  // One increment is the least period SamplePeriodFor is asked to accept. Going through
  // SampPrdEdtExit brings the recording time along: 0.0001 s with 1001 samples makes it 0.1 s.
  SetTimeText(FSettings->FIncrTime, SampPrdEdt, SampPrdUnitCbo);
  SampPrdEdtExit();
}

void TOsciSetView::PretChkClick() {
  FSettings->FPretrigger = PretChk->isChecked();
  PretEdt->setEnabled(FSettings->FPretrigger);
}

void TOsciSetView::PretEdtExit() {
  if (LeavingForCancel()) return;
  // The range message is the default and a conversion error replaces it; an accepted value returns
  // before either is shown. The limits are included, so 0 and 100 pass while -1 and 101 are
  // refused.
  std::u16string message = u"Pretrigger value must be between 0 and 100 %";
  try {
    const std::int64_t value = StrToInt64(Text(PretEdt->text()));
    if (value >= 0 && value <= 100) {
      FSettings->FPretValue = static_cast<std::int32_t>(value);
      return;
    }
  } catch (const EConvertError& e) {
    message = Utf8ToWide(e.what());
  }
  ShowMessage(message);
  // The last accepted percentage comes back, so the text agrees with FSettings again even if the
  // user does not correct it.
  PretEdt->setText(QString::number(FSettings->FPretValue));
  Refocus(PretEdt, false);
}

void TOsciSetView::DelChkClick() {
  FSettings->FDelay = DelChk->isChecked();
  DelEdt->setEnabled(FSettings->FDelay);
  DelTimeUnitCbo->setEnabled(FSettings->FDelay);
}

void TOsciSetView::DelEdtExit() {
  if (LeavingForCancel()) return;
  const double incr = FSettings->FIncrTime;
  std::u16string message;
  try {
    const double delay = EnteredTime(DelEdt, DelTimeUnitCbo);
    const std::int64_t limit = MaxDelayIncrements(ProtVersion());
    const double increments = DelayIncrementsFor(delay, incr);
    // The sign is tested first, since a negative delay gives no increment count above the limit
    // and would pass the second test.
    if (delay < 0) {
      message = u"Delay must be positiv!";
    } else if (increments > static_cast<double>(limit)) {
      const TDisplayUnit* unit = UnitOf(DelTimeUnitCbo);
      // The limit counts increments, so it is turned back into a time for the message: 10000
      // increments of 0.0001 s would read as 1 s, or 1000 with ms selected.
      const double most = incr * static_cast<double>(limit);
      message = u"Delay value to big! Maximal value: " +
                Utf8ToWide(FormatSettingNumber(unit ? unit->BaseToSelf(most) : most)) + u" " +
                DelTimeUnitCbo->currentText().toStdU16String();
    } else {
      // The delay is stored as a number of increments times the increment, and this is the value
      // shown below, not the text as typed.
      FSettings->FDelValue = increments * incr;
    }
  } catch (const EConvertError& e) {
    message = Utf8ToWide(e.what());
  }
  // Done in all cases: an accepted delay appears as stored, and a refused one gives way to the
  // previous delay.
  SetTimeText(FSettings->FDelValue, DelEdt, DelTimeUnitCbo);
  if (message.empty()) return;
  ShowMessage(message);
  Refocus(DelEdt);
}

// The chosen delay unit is kept, as the recording time's is.
void TOsciSetView::DelTimeUnitCboChange() {
  FSettings->FDelTimeDispUnit = Text(DelTimeUnitCbo->currentText());
  SetTimeText(FSettings->FDelValue, DelEdt, DelTimeUnitCbo);
}

void TOsciSetView::PreviewCheckBoxClick() {
  // The preview flag belongs to the active client and is written there directly, not to FSettings.
  if (FOsciService && FOsciService->FActiveClient)
    FOsciService->FActiveClient->FPreviewActiveCheckBox = PreviewCheckBox->isChecked();
}

void TOsciSetView::EnableComponents() {
  SetInputColour(TrigCondCbo, true);
  // A pretrigger needs a trigger condition to refer to, so this depends on FTrigCond and must run
  // after TrigCondCboChange has settled it.
  PretChk->setEnabled(FSettings->FTrigCond != tcNone);
  // Clearing a checked box fires toggled, whose handler clears FPretrigger, so the next line then
  // reads false.
  if (!PretChk->isEnabled()) PretChk->setChecked(false);
  PretChk->setChecked(FSettings->FPretrigger);
  PretChkClick();
  DelChk->setEnabled(true);
  DelChk->setChecked(FSettings->FDelay);
  DelChkClick();
  ShowResChk->setEnabled(FSettings->FAcqMode == amContinuous);
}

// ---- Sections and variables ----

void TOsciSetView::HideLongNames() {
  // The labels show the entry the user asked for with "1"; once another choice is made that text
  // no longer fits, so the change handlers hide them.
  LongVarLbl->setVisible(false);
  TrigLongVarLbl->setVisible(false);
}

void TOsciSetView::FillSections(QComboBox* List, const std::string& DirName) {
  List->clear();
  if (!FVariableService) return;
  // -1 means not found yet, so the first section of that name wins even when it is entry 0. If
  // none matches, the first entry is selected, and an empty list has no selection.
  int selected = -1;
  for (const TSectionEntry& entry : SectionEntries(*FVariableService)) {
    if (selected < 0 && entry.Dir->FName == DirName) selected = List->count();
    List->addItem(Text(entry.Text), QVariant::fromValue<void*>(entry.Dir));
  }
  List->setCurrentIndex(List->count() > 0 ? std::max(selected, 0) : -1);
}

void TOsciSetView::FillVariables(QComboBox* List, const QComboBox* Sections,
                                 bool (*Allowed)(std::int32_t, std::int32_t), const std::string& VarName) {
  List->clear();
  // With no section chosen the list stays empty, and the variable handlers then leave the stored
  // variable as it is.
  const TDirItem* dir = EntryOf<TDirItem>(Sections);
  if (!dir || !FVariableService) return;
  // If VarName is not among the allowed variables, the first one stays selected. That is the usual
  // outcome after a change of section, and the caller's next step stores it in the settings.
  int selected = 0;
  for (TVarItem* var : VariableEntries(*dir, FVariableService->GetPermissionRead(), Allowed, ProtVersion())) {
    if (selected == 0 && var->GetVarName() == VarName) selected = List->count();
    // The entry keeps the variable's address, which EntryOf reads back; the caption is only for
    // display, while the match above uses the name.
    List->addItem(Text(var->FCaption), QVariant::fromValue<void*>(var));
  }
  List->setCurrentIndex(List->count() > 0 ? selected : -1);
}

void TOsciSetView::DropEntries(const void* Object) {
  // Object is only compared as an address and never followed, so its type does not matter and one
  // routine serves sections and variables.
  const auto drop = [Object](QComboBox* List) {
    const QSignalBlocker blocker(List);
    // Running backwards keeps the indexes still to be visited valid when an entry is removed.
    for (int i = List->count() - 1; i >= 0; --i) {
      if (List->itemData(i).value<void*>() != Object) continue;
      if (List->currentIndex() == i) List->setCurrentIndex(-1);  // nothing chosen, not a neighbour
      List->removeItem(i);
    }
  };
  for (const TChanSetView& row : ChanViewLst) {
    drop(row.DirCbo);
    drop(row.VarCbo);
  }
  for (const TTrigSetView& row : TrigViewLst) {
    drop(row.DirCbo);
    drop(row.VarCbo);
  }
}

// ---- Channels ----

void TOsciSetView::FillChannelRows() {
  // The drive may offer fewer channels than the dialog has rows; the surplus rows are cleared and
  // disabled. Without a service this applies to all of them.
  const int channels = FOsciService ? std::min(FOsciService->GetNumOfChan(), kDefaultChannelCount) : 0;
  for (int i = 0; i < kDefaultChannelCount; ++i) {
    TChanSetView& row = ChanViewLst[static_cast<std::size_t>(i)];
    const bool exists = i < channels;
    row.GenGbo->setEnabled(exists);
    row.DirCbo->setEnabled(exists);
    row.VarCbo->setEnabled(exists);
    if (!exists) {
      row.Chk->setChecked(false);
      row.Chk->setEnabled(false);
      row.DirCbo->clear();
      row.VarCbo->clear();
      continue;
    }
    const TChannelSettings& channel = FSettings->GetChannelSettings(i);
    row.Chk->setChecked(channel.FChannelOn);
    row.Chk->setEnabled(channel.FEnabled);
    // Setting the mark fires toggled only if it changes, so the handler is called here to colour
    // the lists in the other case as well.
    ChChkClick(i);
    FillSections(row.DirCbo, channel.FDirName);
    // Completes the row: it fills the variable list for the section just selected and, through
    // ChanVarCboChange, refreshes the variable's data.
    ChanDirCboChange(i);
  }
}

void TOsciSetView::ChChkClick(int Row) {
  const TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  // An unchecked channel keeps its section and variable. Its lists only take the form's colour and
  // stay usable, so a variable can be chosen before the channel is switched on.
  FSettings->GetChannelSettings(Row).FChannelOn = row.Chk->isChecked();
  SetInputColour(row.DirCbo, row.Chk->isChecked());
  SetInputColour(row.VarCbo, row.Chk->isChecked());
  // A channel switched on or off changes how many channels share the buffer, and so the maximum
  // number of samples.
  RefreshSampleAlert();
}

void TOsciSetView::ChanDirCboChange(int Row) {
  const TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  TChannelSettings& channel = FSettings->GetChannelSettings(Row);
  SetLongTextHint(row.DirCbo);
  // With no section selected the stored names are left alone, so an empty list does not wipe them.
  if (const TDirItem* dir = EntryOf<TDirItem>(row.DirCbo)) {
    channel.FDirName = dir->FName;
    channel.FDirCaption = dir->FCaption;
  }
  // FillVariables wants a filter with two arguments, while ChannelTypeAllowed takes the type
  // alone. The lambda drops the second argument; it must capture nothing, or it would not convert
  // to a function pointer.
  FillVariables(row.VarCbo, row.DirCbo, [](std::int32_t Type, std::int32_t) { return ChannelTypeAllowed(Type); },
                channel.FVarName);
  ChanVarCboChange(Row);
  HideLongNames();
}

void TOsciSetView::ChanVarCboChange(int Row) {
  const TChanSetView& row = ChanViewLst[static_cast<std::size_t>(Row)];
  SetLongTextHint(row.VarCbo);
  // The settings take copies of the variable's data, so they remain usable after the entry has
  // been dropped from the list.
  if (const TVarItem* var = EntryOf<TVarItem>(row.VarCbo)) {
    TChannelSettings& channel = FSettings->GetChannelSettings(Row);
    const TVarScaling scaling = ScalingOf(*var);
    channel.FVarSourceType = var->FVarSourceType;
    channel.FVarUPID = var->FDeviceUPID;
    channel.FVarMasterUPID = var->FMasterUPID;
    if (var->FVarSourceType == vstMemory) channel.FVarRamAddr = var->FAddress;
    channel.FVarName = var->GetVarName();
    channel.FVarCaption = var->FCaption;
    channel.FVarScale = scaling.Scale;
    channel.FVarOffset = scaling.Offset;
    channel.FVarUnit = scaling.Unit;
    channel.FBitValue = var->FBitAddr;
    channel.FVarType = var->GetVarType();
    channel.FVarSize = static_cast<std::uint8_t>(var->GetDataSize());
    channel.FVarDisplayModeStr = var->FDisplayMode;
  }
  // The size of the variable just stored enters the buffer calculation, so this must come after
  // the assignments.
  RefreshSampleAlert();
  HideLongNames();
}

// ---- Triggers ----

void TOsciSetView::FillTriggerRows() {
  TrigCondCbo->clear();
  // The number of triggers decides which conditions are offered; other counts than 1 and 2 leave
  // the list empty, which ends as no condition.
  const int triggers = FOsciService ? FOsciService->GetNumOfTrigChan() : 0;
  if (triggers == 1) TrigCondCbo->addItems({"None", "A"});
  if (triggers == 2) TrigCondCbo->addItems({"None", "A", "B", "A and B", "A or B"});
  for (int row = 0; row < kTriggerRows; ++row) {
    // The level is stored unscaled and shown scaled: 500 with a scale of 0.1 reads 50. A scale of
    // 0 means none is known, and 1 is used.
    const TTriggerSettings& trigger = TriggerOf(row);
    TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(row)];
    view.ValEdt->setText(
        Text(FormatSettingNumber(trigger.FVarValue * (trigger.FVarScale != 0 ? trigger.FVarScale : 1))));
    FillSections(view.DirCbo, trigger.FDirName);
    TrigDirCboChange(row);
  }
  // A condition the drive's triggers cannot make shows no selection.
  const std::int32_t condition = FSettings->FTrigCond;
  const bool stored = condition >= tcTrigA && condition <= tcTrigAOrB;
  // The condition's value is also its index in the list. With one trigger the list has 2 entries,
  // so a stored "A and B" (3) gives -1, and the call below then leaves the condition at tcNone.
  TrigCondCbo->setCurrentIndex(stored ? (condition < TrigCondCbo->count() ? condition : -1)
                                      : (TrigCondCbo->count() > 0 ? 0 : -1));
  TrigCondCboChange(false);
}

// Both rows are switched off first and only those named by the chosen text are switched on again,
// so no row stays active from the previous condition. UserMade is false while FormShow is loading.
void TOsciSetView::TrigCondCboChange(bool UserMade) {
  for (int row = 0; row < kTriggerRows; ++row) {
    EnableTrig(row, false);
    TriggerOf(row).FTriggerOn = false;
  }
  FSettings->FTrigCond = tcNone;
  const QString chosen = TrigCondCbo->currentText();
  const bool a = chosen == "A" || chosen == "A and B" || chosen == "A or B";
  const bool b = chosen == "B" || chosen == "A and B" || chosen == "A or B";
  if (a || b) {
    // The index is the stored value, which ties the order of the entries in FillTriggerRows to the
    // condition numbers: "A or B" is entry 4.
    FSettings->FTrigCond = static_cast<std::int32_t>(TrigCondCbo->currentIndex());
    for (int row = 0; row < kTriggerRows; ++row) {
      if (!(row == 0 ? a : b)) continue;
      // The order counts. EnableTrig opens all the row's inputs, and TrigDirCboChange, which ends
      // in TrigVarCboChange, then closes the level again for a bit variable; that step also reads
      // FTriggerOn, so it must already be set.
      EnableTrig(row, true);
      TriggerOf(row).FTriggerOn = true;
      TrigDirCboChange(row);
    }
  }
  // The pretrigger box depends on whether a condition exists, so it is brought into line after the
  // user's change.
  if (UserMade) EnableComponents();
}

void TOsciSetView::EnableTrig(int Row, bool On) {
  const TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(Row)];
  view.Gbo->setEnabled(On);
  // The inputs are handled one by one besides their box, because the level edit has an enabled
  // state of its own and each needs its colour set.
  for (QWidget* input : std::initializer_list<QWidget*>{view.DirCbo, view.VarCbo, view.EventCbo, view.ValEdt}) {
    input->setEnabled(On);
    SetInputColour(input, On);
  }
}

void TOsciSetView::TrigDirCboChange(int Row) {
  const TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(Row)];
  TTriggerSettings& trigger = TriggerOf(Row);
  SetLongTextHint(view.DirCbo);
  if (const TDirItem* dir = EntryOf<TDirItem>(view.DirCbo)) {
    trigger.FDirName = dir->FName;
    trigger.FDirCaption = dir->FCaption;
  }
  // TriggerTypeAllowed takes both arguments and so fits without a wrapper; the filter for triggers
  // is separate from that for channels.
  FillVariables(view.VarCbo, view.DirCbo, TriggerTypeAllowed, trigger.FVarName);
  TrigVarCboChange(Row);
  HideLongNames();
}

void TOsciSetView::TrigVarCboChange(int Row) {
  const TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(Row)];
  TTriggerSettings& trigger = TriggerOf(Row);
  SetLongTextHint(view.VarCbo);
  // Taken before the list is cleared, so that an event of the same caption can be found again for
  // the new variable.
  const QString before = view.EventCbo->currentText();
  view.EventCbo->clear();
  view.ValUnitLbl->clear();
  if (const TVarItem* var = EntryOf<TVarItem>(view.VarCbo)) {
    const TVarScaling scaling = ScalingOf(*var);
    trigger.FVarSourceType = var->FVarSourceType;
    trigger.FVarName = var->GetVarName();
    trigger.FVarCaption = var->FCaption;
    trigger.FVarAddress = var->FAddress;
    trigger.FVarScale = scaling.Scale;
    trigger.FVarOffset = scaling.Offset;
    trigger.FVarUnit = scaling.Unit;
    trigger.FVarType = var->GetVarType();
    trigger.FVarSize = var->GetDataSize();
    trigger.FVarUPID = var->FDeviceUPID;
    trigger.FVarMasterUPID = var->FMasterUPID;
    trigger.FUnitFactor = scaling.Factor;
    const std::int32_t type = var->GetVarType();
    // A bit has no level to enter, so the edit is closed even when the trigger is on.
    if (IsBitType(type)) {
      trigger.FBitValue = var->FBitAddr;
      view.ValEdt->setEnabled(false);
      SetInputColour(view.ValEdt, false);
    } else if (!TriggerEventsFor(type, ProtVersion()).empty()) {
      // The level follows FTriggerOn here, because this also runs for rows whose trigger is off,
      // for instance while FormShow loads them.
      view.ValEdt->setEnabled(trigger.FTriggerOn);
      SetInputColour(view.ValEdt, trigger.FTriggerOn);
      view.ValUnitLbl->setText(Text("Value " + (scaling.Unit.empty() ? std::string() : "[" + scaling.Unit + "]")));
    }
    for (const TTrigEvent& event : TriggerEventsFor(type, ProtVersion()))
      view.EventCbo->addItem(event.Caption, event.Value);
  }
  // The stored event is tried first, then the caption shown before, then the first entry. With an
  // empty list the selection remains -1.
  int selected = view.EventCbo->findData(trigger.FTrigEvent);
  if (selected < 0) selected = view.EventCbo->findText(before);
  if (selected < 0 && view.EventCbo->count() > 0) selected = 0;
  view.EventCbo->setCurrentIndex(selected);
  // Setting the index fires no activated, so the choice is stored by this call.
  TrEventCboChange(Row);
  HideLongNames();
}

void TOsciSetView::TrEventCboChange(int Row) {
  const TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(Row)];
  TTriggerSettings& trigger = TriggerOf(Row);
  // With no event selected the stored one is kept, and the label below is judged by it.
  if (view.EventCbo->currentIndex() >= 0) trigger.FTrigEvent = view.EventCbo->currentData().toInt();
  const bool difference = IsDifferenceEvent(trigger.FTrigEvent);
  view.SampleLbl->setVisible(difference);
  if (!difference) return;
  const TDisplayUnit* ms = TimeBaseUnit ? TimeBaseUnit->GetUnitWithName(u"ms") : nullptr;
  const double incr = FSettings->FIncrTime;
  // A difference is taken over one increment, which is shown in ms beside the level: 0.0001 s
  // gives "/ 0.1ms". Without the ms unit the factor 1000 yields the same number from seconds.
  view.SampleLbl->setText(Text("/ " + FormatSettingNumber(ms ? ms->BaseToSelf(incr) : incr * 1000) + "ms"));
}

// A trigger without a variable has no scale yet: its level is taken as it is.
void TOsciSetView::TrValEdtExit(int Row) {
  if (LeavingForCancel()) return;
  const TTrigSetView& view = TrigViewLst[static_cast<std::size_t>(Row)];
  TTriggerSettings& trigger = TriggerOf(Row);
  const double scale = trigger.FVarScale != 0 ? trigger.FVarScale : 1;
  try {
    // Dividing by the scale reverses the display: 50 typed with a scale of 0.1 is stored as 500.
    // If the text is not a number the assignment does not happen, and the handler below shows the
    // previous level again.
    trigger.FVarValue = StrToFloat(Text(view.ValEdt->text())) / scale;
  } catch (const EConvertError& e) {
    ShowMessage(Utf8ToWide(e.what()));
    view.ValEdt->setText(Text(FormatSettingNumber(trigger.FVarValue * scale)));
    Refocus(view.ValEdt);
  }
}

}  // namespace vt
