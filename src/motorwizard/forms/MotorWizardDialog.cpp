// The motor wizard window: creation, showing, page navigation, the finish and the
// dialogs the engine asks for; the value display and entries are in
// MotorWizardValues.cpp.
#include "motorwizard/forms/MotorWizardDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/services/StatusService.h"
#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/forms/FinishCheckForm.h"
#include "motorwizard/forms/FinishProgressForm.h"
#include "motorwizard/forms/PictureLists.h"
#include "motorwizard/forms/SheetRows.h"
#include "motorwizard/forms/WizardControls.h"
#include "motorwizard/forms/WizardDialogs.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ChoiceParameters.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/OpenDialog.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Compatibility.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr std::int32_t UnitDisplayValueRotary = 4;
// FormShow calls ReadVar for this pair only when the drive's variable service knows both of them.
constexpr std::int32_t DriveVariable1 = 1700, DriveVariable2 = 1702;

// The help keyword by page id.
const char* HelpKeywordOf(int PageID) {
  // The argument is the catalog id of a page, not its position in the current walk. Several ids
  // share one keyword, and an id without a case here falls back to the wizard's general keyword.
  switch (PageID) {
    case 0: case 9: case 14: case 17: case 18: case 23: return "Actuator Selection";
    case 2: case 10: return "Extension Cable Setup";
    case 3: return "External Sensor";
    case 4: case 15: return "Feed Forward";
    case 5: return "PID Position Controller";
    case 6: case 16: return "Homing 1";
    case 7: case 13: return "Homing 2";
    case 8: return "Homing 3";
    case 19: return "Drive Settings";
    case 30: return "Force_Torque_Sensor";
    case 31: return "Moment Of Inertia";
    default: return "MotorWizard";
  }
}

// Stays null until MotorWizardDialog() is first called, and is null again once the application is
// about to quit.
TMotorWizardDialog* TheDialog = nullptr;

}  // namespace

// Cuts a name at its first "_2" when more than Tail characters follow the underscore; otherwise
// the name comes back whole. For "Motor_20240131" the underscore is at 5 and the size is 14: with
// Tail 7, 5 + 1 + 7 = 13 is below 14 and the result is "Motor"; with Tail 8 the sum is 14 and
// nothing is cut.
AnsiString UndatedName(const AnsiString& Name, std::size_t Tail) {
  const std::size_t at = Name.find("_2");
  return at != AnsiString::npos && at + 1 + Tail < Name.size() ? Name.substr(0, at) : Name;
}

// The order matters: the sheets must exist before CreateBoundControls adds rows to them, and
// BindPages looks the sheets up by name and stores handlers in the manager's catalog pages, so it
// follows both the sheets and InitPages.
TMotorWizardDialog::TMotorWizardDialog(TMotWizManager& Manager, QWidget* Parent)
    : QDialog(Parent),
      FManager(Manager),
      FFinishChkForm(std::make_unique<TFinishChkForm>(this)),
      FFinishProgressForm(std::make_unique<TFinishProgressForm>(this, Manager)) {
  setObjectName("MotorWizardDialog");
  setWindowTitle("Motor Wizard");
  setMinimumWidth(680);
  setMaximumWidth(800);
  resize(760, 640);
  CreateSheets();
  CreateBoundControls();
  CreateButtons();
  CreateActuatorSelectionSheet();
  CreateSeriesASheet();
  CreateLinRotAndSeriesBSheets();
  CreateThermalAndGearSheets();
  CreateDriveSettingsSheets();
  CreateLoadSheets();
  CreateHomingSheets();
  CreateMotorAndModuleSheets();
  CreateFeedbackSheets();
  CreateExtendedParameterSheet();
  CreateForceAndTorqueSheet();
  InitHomingModeLists();
  FManager.InitPages();
  BindPages();
  ListView1->setHeaderLabels({KeyText(u"Derived_Settings"), KeyText(u"Value"), KeyText(u"Comment")});
  LoadPictureLists();
}

TMotorWizardDialog::~TMotorWizardDialog() {
  // The manager may have been given another view in the meantime; only a pointer to this window is
  // cleared, so that it does not dangle.
  if (FManager.View() == this) FManager.SetView(nullptr);
}

void TMotorWizardDialog::CreateSheets() {
  TopPanel = Named(new QWidget(this), "TopPanel");
  PageNameCaption = Named(new QLabel(TopPanel), "PageNameCaption");
  QFont font = PageNameCaption->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  PageNameCaption->setFont(font);
  (new QHBoxLayout(TopPanel))->addWidget(PageNameCaption);

  Bevel1 = Named(new QWidget(this), "Bevel1");
  ScrollBox1 = Named(new QScrollArea(Bevel1), "ScrollBox1");
  // The page stack is sized by ScrollBox1Resize alone, which gives it the viewport's width and the
  // current sheet's height.
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Two filters for two events: eventFilter takes the wheel from the viewport and the resize from
  // the scroll area itself.
  ScrollBox1->viewport()->installEventFilter(this);
  ScrollBox1->installEventFilter(this);
  (new QVBoxLayout(Bevel1))->addWidget(ScrollBox1);
  PageControl = Named(new QStackedWidget, "PageControl");
  ScrollBox1->setWidget(PageControl);
  for (const TWizardPageKind& kind : WizardPageKinds()) {
    // Several page kinds may name the same sheet; it is created once and they share it.
    if (Sheet(kind.Sheet)) continue;
    auto* sheet = Named(new QWidget, kind.Sheet);
    auto* form = new QFormLayout(sheet);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    PageControl->addWidget(sheet);
    FSheets.emplace_back(kind.Sheet, sheet);
  }
  // Connected after the loop: the first sheet added to an empty stack becomes the current one, and
  // that change must not run the handler during construction.
  connect(PageControl, &QStackedWidget::currentChanged, this, [this] {
    Guarded([this] {
      if (PageControl->currentWidget() == Sheet("tsRotMotTypeBPosFeedBack")) tsRotMotTypeBPosFeedBackShow();
    });
  });
}

// Finds a sheet by the name it has in the page table. Null means that no page kind has such a
// sheet, so callers that take names from elsewhere test the result.
QWidget* TMotorWizardDialog::Sheet(const AnsiString& Name) const {
  for (const auto& [name, sheet] : FSheets)
    if (name == Name) return sheet;
  return nullptr;
}

// Builds one row for each entry of the control table and files the control under its wizard name
// in the list for its kind. InitPageControls later walks these lists to fill the controls, so a
// control that is missing there is not filled by it.
void TMotorWizardDialog::CreateBoundControls() {
  UnitChangeFlag = false;
  for (const TWizardControl& control : WizardControls()) {
    QWidget* sheet = Sheet(control.Sheet);
    // Relies on CreateSheets, which gives each sheet a QFormLayout. An entry of the control table
    // must therefore name a sheet from the page table.
    auto* form = static_cast<QFormLayout*>(sheet->layout());
    auto* label = Named(new QLabel(control.WizardName, sheet), QString(control.Control) + "Label");
    // The text set above is only a placeholder. CaptionBoundLabels finds the label again by this
    // property and replaces the text with the item's caption.
    label->setProperty("WizardName", control.WizardName);
    QWidget* field = nullptr;
    if (control.Kind == wckEdit) {
      auto* edit = Named(new QLineEdit(sheet), control.Control);
      // The unit label is named after its entry plus "Unit", with this one exception.
      // InitPageControls looks the label up by the same rule, so the two places must change
      // together.
      const QString unitName = QString(control.Control) == "LinRotHomePosEdt" ? "LinRotHomePosUnitLabel"
                                                                                : QString(control.Control) + "Unit";
      auto* unit = Named(new QLabel(sheet), unitName);
      unit->setMinimumWidth(60);
      field = new QWidget(sheet);
      auto* row = new QHBoxLayout(field);
      row->setContentsMargins(0, 0, 0, 0);
      row->addWidget(edit, 1);
      row->addWidget(unit);
      EditBoxList.emplace_back(control.WizardName, edit);
      // Sent when Return is pressed or the entry loses the focus, so a half-typed number is not
      // processed.
      connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Guarded([&] { EditExit(edit); }); });
    } else if (control.Kind == wckCombo) {
      auto* box = Named(new QComboBox(sheet), control.Control);
      field = box;
      ComboBoxList.emplace_back(control.WizardName, box);
      // activated comes only from a choice by the user, unlike currentIndexChanged, so filling the
      // box from code does not look like an entry. The clicked signal of the check boxes below is
      // used to the same effect.
      connect(box, &QComboBox::activated, this, [this, box] { Guarded([&] { ComboBoxChange(box); }); });
    } else {
      auto* box = Named(new QCheckBox(sheet), control.Control);
      field = box;
      CheckBoxList.emplace_back(control.WizardName, box);
      connect(box, &QCheckBox::clicked, this, [this, box] { Guarded([&] { CheckBoxClick(box); }); });
    }
    form->addRow(label, field);
  }
  UnitComboBox = Control<QComboBox>("UnitComboBox");
  // The position controller's noise filter and gain presets.
  QWidget* controller = Sheet("tsControlParameter");
  auto* form = static_cast<QFormLayout*>(controller->layout());
  NoiseFilterChkBox = Named(new QCheckBox("Noise filter", controller), "NoiseFilterChkBox");
  connect(NoiseFilterChkBox, &QCheckBox::clicked, this, [this] { Guarded([this] { NoiseFilterChkBoxClick(); }); });
  form->addRow(NoiseFilterChkBox);
  auto* presets = new QWidget(controller);
  auto* row = new QHBoxLayout(presets);
  row->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, void (TMotorWizardDialog::*)()> buttons[] = {
      {"SoftBtn", &TMotorWizardDialog::SoftBtnClick},
      {"DefaultBtn", &TMotorWizardDialog::DefaultBtnClick},
      {"StiffBtn", &TMotorWizardDialog::StiffBtnClick}};
  for (const auto& [name, click] : buttons) {
    // The caption is the object name without its last three letters: "SoftBtn" gives "Soft". A new
    // entry must end in "Btn" to fit.
    auto* button = Named(new QPushButton(QString(name).chopped(3), presets), name);
    // The member pointer is copied into the lambda, because the array it comes from is gone when
    // this method returns.
    connect(button, &QPushButton::clicked, this, [this, click = click] { Guarded([&] { (this->*click)(); }); });
    row->addWidget(button);
  }
  form->addRow(presets);
}

void TMotorWizardDialog::CreateButtons() {
  ListView1 = Named(new QTreeWidget, "ListView1");
  ListView1->setColumnCount(3);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setColumnWidth(0, 260);
  ListView1->setColumnWidth(1, 160);

  NewMotAct = Named(new QAction("Change Actuator", this), "NewMotAct");
  connect(NewMotAct, &QAction::triggered, this, [this] { Guarded([this] { NewMotActExecute(); }); });
  const auto button = [this](const char* Name, const QString& Caption) {
    return Named(new QPushButton(Caption, this), Name);
  };
  NewMotBtn = button("NewMotBtn", NewMotAct->text());
  // The button triggers the action rather than the handler, so both ways run the same guarded
  // code.
  connect(NewMotBtn, &QPushButton::clicked, NewMotAct, &QAction::trigger);
  BtHelp = button("BtHelp", "Help");
  BtHelp->setEnabled(false);
  BtBack = button("BtBack", "< Back");
  BtNext = button("BtNext", "Next >");
  BtFinish = button("BtFinish", "Finish");
  BtCancel = button("BtCancel", "Cancel");
  BtCreateMDF = button("BtCreateMDF", "Create MDF");
  // Push buttons in a QDialog are auto-default, so Return in an entry would also press one of
  // them. Switched off, Return only ends the entry.
  for (QPushButton* b : {BtHelp, BtBack, BtNext, BtFinish, BtCancel, BtCreateMDF, NewMotBtn}) b->setAutoDefault(false);
  connect(BtHelp, &QPushButton::clicked, this, [this] { Guarded([this] { BtHelpClick(); }); });
  connect(BtBack, &QPushButton::clicked, this, [this] { Guarded([this] { BtBackClick(); }); });
  connect(BtNext, &QPushButton::clicked, this, [this] { Guarded([this] { BtNextClick(); }); });
  connect(BtFinish, &QPushButton::clicked, this, [this] { Guarded([this] { BtFinishClick(); }); });
  // Cancel ends in done() with a result other than Accepted, which is what puts the unit system
  // back.
  connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtCreateMDF, &QPushButton::clicked, this, [this] { Guarded([this] { BtCreateMDFClick(); }); });

  auto* bottom = Named(new QWidget, "BottomPanel");
  auto* bar = new QHBoxLayout;
  bar->addWidget(NewMotBtn);
  bar->addWidget(BtHelp);
  bar->addStretch();
  for (QPushButton* b : {BtBack, BtNext, BtFinish, BtCancel, BtCreateMDF}) bar->addWidget(b);
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->addWidget(ListView1, 1);
  bottomLayout->addLayout(bar);

  // Two splitter handles: under the header and above the bottom area.
  auto* splitter = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
  splitter->addWidget(TopPanel);
  splitter->addWidget(Bevel1);
  splitter->addWidget(bottom);
  // Only the page area takes up extra height; the header and the bottom area keep theirs when the
  // window grows for a tall page.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({40, 420, 180});
  (new QVBoxLayout(this))->addWidget(splitter);
}

void TMotorWizardDialog::LoadPictureLists() {
  for (const TPictureListFile& file : PictureListFiles) {
    TImageList list;
    const auto path = ResolvePath(WorkDir + u"PackInst\\ImageLists\\" + AnsiToWide(file.Name) + u".dat");
    if (!LoadPictureList(list, path, file.Width, file.Height))
      LogInfo(std::string("There is a problem by loading \"") + file.Name + ".dat\". Therefore some images in the "
              "Motorwizard will be missing.");
    // The list is kept even when its file could not be loaded, so PictureList still finds the name
    // and the pages go without the images instead of failing.
    FPictureLists.emplace_back(file.Name, std::move(list));
  }
}

const TImageList& TMotorWizardDialog::PictureList(const char* Name) const {
  for (const auto& [name, list] : FPictureLists)
    if (std::string_view(name) == Name) return list;
  // Reached only for a name that is not in PictureListFiles; a file that failed to load does not
  // lead here.
  throw Exception(std::string("no picture list ") + Name);
}

void TMotorWizardDialog::BindPages() {
  for (int id = 0; id < WizardPageCount; ++id) {
    TWizardPage& page = *FManager.GetCatalogPage(id);
    QWidget* sheet = Sheet(page.FSheetName);
    // The default for each catalog page: fill the bound controls on its sheet. The binders called
    // after the loop come later on purpose, since a BindPage for the same id replaces this
    // handler.
    page.InitPage = [this, sheet] { InitPageControls(sheet); };
  }
  BindPageKinds();
  BindHomingPages();
  BindMotorAndModulePages();
  BindFeedbackPages();
  BindExtendedAndSensorPages();
}

// Init is required, as it is wrapped and called without a test. Update and Check may be null, and
// the page then keeps what it had for them.
void TMotorWizardDialog::BindPage(int PageID, TPageHandler Init, TPageHandler Update, TPageCheck Check) {
  TWizardPage& page = *FManager.GetCatalogPage(PageID);
  page.InitPage = [this, Init] { (this->*Init)(); };
  if (Update) page.UpdateVisibility = [this, Update] { (this->*Update)(); };
  if (Check) page.FinishCheck = [this, Check] { return (this->*Check)(); };
}

// Entries with rules of their own are told apart by object name; the others take the common way
// through EditBoxExit. Renaming one of these controls in the table would silently send it down the
// common way.
void TMotorWizardDialog::EditExit(QLineEdit* Edit) {
  const QString name = Edit->objectName();
  if (name == "FullTurnLengthEdt") return FullTurnLengthEdtExit();
  if (name == "SensorResolution2Edt" || name == "GM_ABZ_X13_RevEdt") return SignCheckedExit(Edit);
  if (name == "GM_Res_Edt") return GM_Res_EdtExit();
  if (name == "GM_Ind_Edt") return GM_Ind_EdtExit();
  if (name == "GM_BEMF_Edt") return GM_BEMF_EdtExit();
  EditBoxExit(Edit);
}

void TMotorWizardDialog::InitPageControls(QWidget* Sheet) {
  // Also the controls the page gathered into panels of its own.
  const auto onSheet = [Sheet](const QObject* Control) {
    // Tests for any ancestor rather than the direct parent, because an entry sits in a row widget
    // together with its unit label.
    return Sheet->isAncestorOf(static_cast<const QWidget*>(Control));
  };
  for (const auto& [name, control] : EditBoxList) {
    if (!onSheet(control)) continue;
    auto* edit = static_cast<QLineEdit*>(control);
    auto* unit = Sheet->findChild<QLabel*>(edit->objectName() == "LinRotHomePosEdt" ? "LinRotHomePosUnitLabel"
                                                                                     : edit->objectName() + "Unit");
    // A name is looked up as a wizard parameter first and as a wizard value second. If the manager
    // knows neither, the entry is disabled, as nothing stands behind it.
    if (FManager.GetWizParExists(name))
      UpdateEditBox(edit, unit, name);
    else if (FManager.GetWizValExists(name))
      UpdateValueBox(edit, unit, name);
    else
      edit->setEnabled(false);
  }
  for (const auto& [name, control] : ComboBoxList)
    if (onSheet(control)) UpdateComboBox(static_cast<QComboBox*>(control), name);
  for (const auto& [name, control] : CheckBoxList)
    if (onSheet(control)) UpdateCheckBox(static_cast<QCheckBox*>(control), name);
  CaptionBoundLabels(Sheet);
}

void TMotorWizardDialog::CaptionBoundLabels(QWidget* Sheet) {
  // The captions of the wizard's own items name the rows.
  for (auto* label : Sheet->findChildren<QLabel*>()) {
    const AnsiString name = QStringToAnsi(label->property("WizardName").toString());
    // Unit labels and other labels without the property give an empty name and keep their text.
    if (name.empty()) continue;
    label->setText(ItemCaption(name));
  }
}

// The caption comes from the wizard parameter if there is one, else from the wizard value. A
// parameter without a caption of its own borrows that of the drive parameter it is tied to, if the
// drive has it; otherwise the result is empty.
QString TMotorWizardDialog::ItemCaption(const AnsiString& Name) const {
  const TWizardParameter* par = FManager.GetWizParWithName(Name);
  const TWizardValue* value = FManager.GetWizValWithName(Name);
  AnsiString caption = par ? par->GetCaption() : value ? value->GetCaption() : AnsiString();
  const TParameterService* service = FManager.ParameterService();
  if (caption.empty() && par && par->FTreeUPID != 0 && service)
    if (const TParameter* node = service->FindParameter(par->FTreeUPID)) caption = node->Caption();
  return AnsiToQString(caption);
}

QString TMotorWizardDialog::LabelCaption(const AnsiString& Name) const {
  const QString caption = ItemCaption(Name);
  // An empty caption stays empty, so that no lone colon is shown.
  return caption.isEmpty() ? caption : caption + ":";
}

// The signal handlers and deferred calls here go through this wrapper. Once the drive is gone they
// do nothing, so they cannot reach its freed services, and an exception is reported here instead
// of escaping into Qt's event loop.
void TMotorWizardDialog::Guarded(const std::function<void()>& Handler) {
  if (FDriveGone) return;
  try {
    Handler();
  } catch (...) {
    HandleCurrentException();
  }
}

// ---- Showing ----

void TMotorWizardDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. They must not run the setup again and overwrite what was entered.
  if (Event->spontaneous()) return;
  // Tells RunDeviceFreed not to close the window while the setup is still running.
  FShowing = true;
  Guarded([this] { FormShow(); });
  FShowing = false;
  // The drive went while the window was shown (a box of its pages' drawings was open): it
  // closes from its own loop, which runs only now.
  if (FDriveGone) QTimer::singleShot(0, this, &TMotorWizardDialog::reject);
}

void TMotorWizardDialog::FormShow() {
  BtHelp->setText(KeyText(u"Help"));
  BtBack->setText("< &" + KeyText(u"Back"));
  BtNext->setText("&" + KeyText(u"Next") + " >");
  BtFinish->setText("&" + KeyText(u"Finish"));
  BtCancel->setText(KeyText(u"Cancel"));
  BtCreateMDF->setVisible(FManager.IsMDFEnabled());
  EnableComponents(true);
  TParameterService* service = FManager.ParameterService();
  TDevice* device = FManager.Device();
  if (service) {
    if (TParameter* unit = service->FindParameter(UnitSystemUPID)) {
      // Marks that there is a unit setting to put back, which done() does when the run is not
      // accepted.
      UnitChangeFlag = true;
      // The rotary display value gives 1 and any other value 0. With 0 the conversion factor is
      // set to 1.0, so values pass through unscaled.
      NewUnitValue = unit->GetIntValue() == UnitDisplayValueRotary ? 1 : 0;
      if (NewUnitValue == 0) Wizard_FactorValue_1 = 1.0;
    }
    // Remembered before the pages can change NewUnitValue; done() restores this one.
    OldUnitValue = NewUnitValue;
    const auto* variables = device ? device->Sibling<TVariableService>("VariableService") : nullptr;
    if (variables && variables->FindVarWithDeviceUPID(DriveVariable1) &&
        variables->FindVarWithDeviceUPID(DriveVariable2))
      FManager.ReadVar(DriveVariable1, DriveVariable2);
    if (const TUnitService* units = FManager.UnitService()) LocalUnitSystem = units->GetUnitSystem();
  }
  // Set up before the pages are drawn, because drawing may open a box and the drive may go
  // meanwhile. The service is not used again below until Held() has confirmed it.
  const TLookAgain drawn(service);
  UpdateAll();
  // Once the window's layout has placed the page box, whose height the fit starts from.
  QTimer::singleShot(0, this, [this] { Guarded([this] { FitToPages(); }); });
  // StartMotorWizard set this before Init; it is cleared only after the pages have been drawn for
  // the first time.
  FManager.FInitializing = false;
  // A box of the pages' drawings may have been open while the drive went.
  if (!service || !drawn.Held()) return;
  const bool module = FManager.FModuleWizard;
  // The cut names are compared, so a dated tail alone does not count as another file: if the drive
  // has "Motor", a file named "Motor_20240131" does not bring the defaults back.
  const AnsiString name = module ? UndatedName(FManager.FMDFName, 8) : UndatedName(FManager.FADFName, 7);
  if (name != (module ? service->MDFOldName : service->ADFOldName)) DefaultParameter();
}

void TMotorWizardDialog::done(int Result) {
  // The close handler: a run that did not finish leaves the unit system as it found it
  // (known only on a drive with the unit display choice); the controls a finish disabled
  // serve the next run again.
  if (Result != Accepted && UnitChangeFlag) Guarded([this] { SetUnitSystem(OldUnitValue); });
  EnableComponents(true);
  QDialog::done(Result);
}

// ---- Navigation ----

void TMotorWizardDialog::BtNextClick() {
  // A page skipped at either end of the list would be skipped for ever: skip only while
  // the page index moves.
  do {
    // UpdatePageControl sets this again if the page it shows is to be skipped. With the gearbox
    // page at index 5 and no such ratio on the drive, one click goes from 4 to 5, finds the flag
    // set and goes on to 6.
    Repeat_Operation = false;
    const std::int32_t before = FManager.FPageIndex;
    FManager.SelectNextPage();
    UpdatePageControl();
    if (FManager.FPageIndex == before) break;
  } while (Repeat_Operation);
  UpdateInfoView();
  UpdateNavigationBtns();
  ScrollToTop();
}

void TMotorWizardDialog::BtBackClick() {
  // The same walk backwards, so a page skipped on the way forward is skipped on the way back too.
  do {
    Repeat_Operation = false;
    const std::int32_t before = FManager.FPageIndex;
    FManager.SelectPreviousPage();
    UpdateInfoView();
    UpdatePageControl();
    if (FManager.FPageIndex == before) break;
  } while (Repeat_Operation);
  UpdateNavigationBtns();
  ScrollToTop();
}

void TMotorWizardDialog::UpdatePageControl() {
  // Cleared here as well as in the loops, because this method calls itself for a page left out,
  // and that page's wish to be skipped must not pass to the one that takes its place.
  Repeat_Operation = false;
  const int index = FManager.FPageIndex, count = FManager.GetPageCount();
  if (index >= count) return;
  TWizardPage& page = *FManager.GetWizardPage(index);
  if (QWidget* sheet = Sheet(page.FSheetName)) PageControl->setCurrentWidget(sheet);
  ScrollBox1Resize();
  // The index counts from 0 and the heading from 1: index 2 of 9 pages shows step 3/9. Pages left
  // out lower the total.
  PageNameCaption->setText(KeyText(u"Step") + " " + QString::number(index + 1) + "/" + QString::number(count) + ": " +
                           AnsiToQString(page.GetPageCaption()));
  SetHelpKeyword(index);
  TParameterService* service = FManager.ParameterService();
  // The gearbox page is skipped on a drive without its motor-side ratio.
  if (page.FPageCaptionKeyWord == "Gearbox_Config" && !(service && service->FindParameter(GearMotorSideUPID)))
    Repeat_Operation = true;
  BtCancel->setEnabled(page.FCancelEn);
  if (page.UpdateVisibility) page.UpdateVisibility();
  if (QWidget* sheet = PageControl->currentWidget()) {
    // The order counts: the page first sets its visibility, then empty controls are hidden, and
    // only then can OffersInput judge what is left. When a page is left out, the method starts
    // over so that heading, help keyword and Cancel match the page now at this index.
    HideEmptyControls(sheet);
    // A page the file gives nothing to set on is left out of the walk: the next one shows.
    if (!OffersInput(sheet) && FManager.LeaveOutPage(index)) return UpdatePageControl();
  }
  ScheduleGrowToPage();
}

void TMotorWizardDialog::UpdateNavigationBtns() {
  const bool finish = FManager.GetFinishEnable();
  BtFinish->setEnabled(finish);
  BtCreateMDF->setEnabled(finish);
  BtBack->setEnabled(FManager.FPageIndex > 0);
  BtNext->setEnabled(FManager.GetNextEnable());
}

// The index in this run's list is turned into the catalog id, since the keywords go by id.
void TMotorWizardDialog::SetHelpKeyword(int PageIndex) { FHelpKeyword = HelpKeywordOf(FManager.GetPageID(PageIndex)); }

void TMotorWizardDialog::ScrollToTop() {
  ScrollBox1->verticalScrollBar()->setValue(0);
  ScrollBox1->horizontalScrollBar()->setValue(0);
}

void TMotorWizardDialog::FitToPages() {
  // The tallest of the run's pages as they open decides the height, so that no page needs
  // to scroll where the screen has room.
  int tallest = 0;
  for (int i = 0; i < FManager.GetPageCount(); ++i)
    if (const QWidget* sheet = Sheet(FManager.GetWizardPage(i)->FSheetName))
      tallest = std::max(tallest, sheet->sizeHint().height());
  // Only the pages of this run count, not the whole catalog. FitHeight limits the result to the
  // screen.
  FitHeight(tallest);
}

void TMotorWizardDialog::GrowToPage() {
  // A page may show more once its visibility is set than its first look promised; one
  // that shows less no longer scrolls over the room it had.
  const QWidget* sheet = PageControl->currentWidget();
  if (!sheet) return;
  const int needs = sheet->sizeHint().height(), room = ScrollBox1->viewport()->height();
  // A page too tall makes the window grow. If it fits but the stack is still taller than the
  // viewport, the stack is cut back; that schedules this method once more, which then finds both
  // heights in order and stops.
  if (needs > room) FitHeight(needs);
  else if (PageControl->height() > room) ScrollBox1Resize();
}

void TMotorWizardDialog::FitHeight(int PageHeight) {
  const QScreen* screen = this->screen();
  if (!screen) return;
  // The window stays inside the screen's available area.
  const QRect area = screen->availableGeometry();
  // resize() takes the size without title bar and borders, so their height is taken off the room
  // the screen offers.
  const int frame = frameGeometry().height() - height();
  // It only grows: a page shown before keeps its room.
  const int wanted = std::max(height(), height() + PageHeight - ScrollBox1->viewport()->height());
  resize(std::min(width(), area.width()), std::min(wanted, area.height() - frame));
  const QRect placed = frameGeometry();
  // right() is the last pixel inside, hence the + 1: in an area from 0 to 1919 a 760 wide window
  // may start at 1160 at most. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp does not allow.
  move(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1)),
       std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1)));
}

void TMotorWizardDialog::ScrollBox1Resize() {
  // The sheet takes the box's width; the box scrolls over its height.
  const int height = std::max(PageControl->currentWidget() ? PageControl->currentWidget()->sizeHint().height() : 0,
                              ScrollBox1->viewport()->height());
  PageControl->resize(ScrollBox1->viewport()->width(), height);
  ScheduleGrowToPage();
}

void TMotorWizardDialog::ScheduleGrowToPage() {
  // The zero timer lets pending layout changes settle before the heights are read. Before the
  // window is visible nothing is scheduled; FormShow arranges the first fit itself.
  if (isVisible()) QTimer::singleShot(0, this, [this] { Guarded([this] { GrowToPage(); }); });
}

bool TMotorWizardDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ScrollBox1->viewport() && Event->type() == QEvent::Wheel) {
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    // One notch of a common wheel is 120, so it scrolls 20 pixels. Turning up gives a positive
    // delta and must lower the value, hence the minus; the bar keeps the value within its range.
    bar->setValue(bar->value() - static_cast<QWheelEvent*>(Event)->angleDelta().y() / 6);
    // The event ends here, or the scroll area would scroll a second time by its own step.
    return true;
  }
  if (Watched == ScrollBox1 && Event->type() == QEvent::Resize) {
    // A failed fit only leaves the scroll range as it was.
    try {
      ScrollBox1Resize();
    } catch (const std::exception&) {
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// Disabling Bevel1 also disables the pages inside it. NewMotBtn, BtHelp and the list of derived
// settings are not in the set and keep their state.
void TMotorWizardDialog::EnableComponents(bool Enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{PageControl, Bevel1, TopPanel, BtCancel, BtNext, BtFinish, BtBack,
                                                    BtCreateMDF})
    w->setEnabled(Enable);
  if (Enable)
    unsetCursor();
  else
    setCursor(Qt::WaitCursor);
}

std::pair<bool, bool> TMotorWizardDialog::ParPermission(std::int32_t UPID) const {
  TParameterService* service = FManager.ParameterService();
  TParameter* node = service ? service->FindParameter(UPID) : nullptr;
  TDevice* device = FManager.Device();
  // Without the parameter or the drive neither reading nor writing is allowed. The pair holds the
  // read right first and the write right second, both for the user name stored on the device.
  if (!node || !device) return {false, false};
  const auto mask = static_cast<std::uint8_t>(GetPermissionInt(WideToAnsi(device->GetStrVar(u"UserName"))));
  return {node->CanRead(mask), node->CanWrite(mask)};
}

// ---- Buttons ----

void TMotorWizardDialog::BtHelpClick() {
  const std::filesystem::path manual = ResolvePath(WorkDir + u"Doc\\English\\General\\Usermanual_Vorlix-Talk_4.pdf");
  if (!std::filesystem::exists(manual)) return ShowMessage(u"Help File Missing!");
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(manual.string()));
  // The fragment asks the PDF viewer to open the manual at the destination of this name; a viewer
  // that ignores it shows the first page.
  url.setFragment("nameddest=MotorWizard");
  OpenUrl(url.toString().toStdString());
}

void TMotorWizardDialog::NewMotActExecute() {
  // If the drive refuses or Init returns false, the pages are left as they are.
  if (DriveRefused() || !FManager.Init(FManager.Device(), true)) return;
  UpdateAll();
  TParameterService* service = FManager.ParameterService();
  if (!service) return;
  const bool differs = FManager.FModuleWizard ? FManager.FMDFName != service->MDFOldName
                                              : FManager.FADFName != service->ADFOldName;
  if (differs) DefaultParameter();
}

void TMotorWizardDialog::BtCreateMDFClick() { FManager.SaveADFChanges(); }

void TMotorWizardDialog::BtFinishClick() {
  if (DriveRefused()) return;
  // The list must be built before the count below is read, as it decides whether there is anything
  // to confirm.
  FManager.BuildChangesList();
  // Init fills the form and returns how much it has to show, so it must run before exec. Without
  // changes, or with nothing to show, the question is left out and the finish goes on.
  if (FManager.GetChangedWizParCount() > 0 && FinishChkForm().Init(FManager) > 0 &&
      FinishChkForm().exec() != QDialog::Accepted)
    return;
  const TStatusService* status = FManager.StatusService();
  // Asked only when a status service is there and reports the drive as running; any answer but Yes
  // leaves the wizard open with nothing written.
  if (status && status->GetRunning() &&
      MessageDlg(GetInfoSysText(u"StopBeforeDownload"), mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) !=
          mrYes)
    return;
  // The drive may have gone while the questions were open.
  if (DriveRefused()) return;
  // Set before Finish() starts, since from here on MotorWizardIdle() has to answer false.
  FManager.FFinishFlag = true;
  FManager.Finish();
  EnableComponents(false);
  // Accepting makes done() keep the new unit system. The progress form starts after the window has
  // closed.
  accept();
  FinishProgressForm().Start();
}

// ---- The engine's dialogs ----

TNoMotorFileChoice TMotorWizardDialog::NoMotorFile(const WideString& FileName) {
  TNoMotorFileForm form(this);
  form.SetFileName(FileName);
  form.FormShow();
  const int result = form.exec();
  // Closing the form in any other way than by these two answers counts as cancel.
  return result == mrOk ? nmfUpdate : result == mrYes ? nmfOpenOther : nmfCancel;
}

TDefinitionFolderChoice TMotorWizardDialog::ChooseDefinitionFolder() {
  TADFSourceDir form(this);
  if (form.exec() != mrOk) return dfcCancel;
  return form.IsUserADFRadioChecked() ? dfcUserFolder : dfcMotorFolder;
}

int TMotorWizardDialog::ChoosePart(const std::vector<WideString>& Captions) {
  TSelPartForm form(this);
  for (const WideString& caption : Captions) form.ComboBox1->addItem(ToQString(caption));
  form.ComboBox1->setCurrentIndex(0);
  // The result is a zero-based index into Captions, or -1 when the form is cancelled.
  return form.exec() == mrOk ? form.ComboBox1->currentIndex() : -1;
}

WideString TMotorWizardDialog::OpenDefinitionFile(const WideString& InitialDir, const WideString& Filter,
                                                  const WideString&) {
  return ExecuteOpenDialog(Filter, InitialDir);
}

void TMotorWizardDialog::ShowLater(const AnsiString& Text) {
  // The box opens from the event loop, after the caller has returned, so the text is captured by
  // value. If this window is destroyed first, the message is dropped with it.
  QTimer::singleShot(0, this, [Text] { ShowMessage(AnsiToWide(Text)); });
}

// ---- The drive ----

bool TMotorWizardDialog::DriveRefused() const {
  // An empty text means that the drive can be written to. Otherwise the caller has to stop,
  // whether or not a message was shown.
  const AnsiString why = FManager.DriveUnavailable();
  if (why.empty()) return false;
  // A window closed for its drive has said so already.
  if (isVisible() && !FDriveGone) ShowMessage(AnsiToWide(why + " The motor wizard cannot write to it."));
  return true;
}

void TMotorWizardDialog::RunDeviceFreed() {
  FRunDevice = nullptr;
  // From now on Guarded drops its handlers, including the one in done() that restores the unit
  // system, so closing the window writes nothing to the drive that has gone.
  FDriveGone = true;
  // Not while the drive's services are being freed: the window's own loop closes it.
  QTimer::singleShot(0, this, [this] {
    // Closed while it is being shown, it would stay hidden in its loop: it closes once shown.
    if (isVisible() && !FShowing) reject();
    // Shown in either case, also when showEvent is left to close the window.
    ShowMessage(u"The drive was logged out: the motor wizard has ended without writing its parameters.");
  });
}

// ---- The one window ----

TMotorWizardDialog& MotorWizardDialog() {
  // Created at the first call and kept between runs. The manager must exist by then, as the window
  // holds a reference to it for its whole life.
  if (!TheDialog) {
    TheDialog = new TMotorWizardDialog(*MotWizardManager);
    // Gone with the application, before the manager.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      delete TheDialog;
      TheDialog = nullptr;
    });
  }
  return *TheDialog;
}

void StartMotorWizard(TDevice& Device) {
  TMotWizManager& manager = *MotWizardManager;
  TMotorWizardDialog& dialog = MotorWizardDialog();
  // Set before Init, so that the engine already has a window for the dialogs it may ask for.
  manager.SetView(&dialog);
  dialog.SetRunDevice(&Device);
  // Clears the run device on each way out: a failed Init, a finished run and a cancelled one.
  const auto runEnded = qScopeGuard([&dialog] { dialog.SetRunDevice(nullptr); });
  manager.FInitializing = true;
  if (!manager.Init(&Device, false)) {
    manager.FInitializing = false;
    return;
  }
  if (dialog.exec() == QDialog::Accepted) return;
  // A run that was not finished puts the motor file name back to the one the drive has, so that a
  // file only looked at is not taken for the current one. A finished run returns above and keeps
  // its choice.
  if (TParameterService* service = manager.ParameterService()) manager.FADFName = service->ADFOldName;
}

// Without a manager no finish can be running, so that counts as idle too.
bool MotorWizardIdle() { return !MotWizardManager || !MotWizardManager->FFinishFlag; }

}  // namespace vt
