// The parameter view's form, its client's turns and its list; see ParameterView.h. The
// cells of a row are in ParameterListCells.cpp, the entry line in ParameterValueEntry.cpp.
#include "parameters/forms/ParameterView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/forms/ParameterHelp.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/IntegerParameters.h"
#include "parameters/values/ParameterKinds.h"
#include "parameters/values/ParameterManager.h"
#include "parameters/values/UPIDTexts.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/ColumnsFitTexts.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Until continued: the provider calls the client again only after the service's end.
constexpr std::int64_t WaitForever = 2147483647;


// The order is that of the column indexes: the constructor hands the captions over as one list,
// and everything from colRawData on counts as a detail column that is narrowed to zero when
// details are hidden.
const char* const ColumnCaptions[ParameterColumns] = {"Name", "Value", "Raw Data", "Value (RAM)", "UPID", "Type",
                                                     "Scale", "Offset", "Min", "Max", "Default", "Attr."};

// Gives an empty text when there is no language manager; the callers test for empty and then keep
// or choose a fixed English caption.
WideString LanguageText(std::u16string_view KeyWord) {
  return LanguageManager ? LanguageManager->Get(KeyWord, AnsiToWide(ApplicationState().InfoSysLang)) : WideString();
}

// The static inside the function is made at first use, so a choice can be installed at any time.
// Until then it is empty and UPIDBrowserExecute returns without asking.
TParameterUPIDChoice& UPIDChoice() {
  static TParameterUPIDChoice choice;
  return choice;
}

// The report list: key presses, double clicks and presses go to the form.
class TParListView : public QTreeWidget {
 public:
  TParListView(TParAppViewForm* Form, QWidget* Parent) : QTreeWidget(Parent), FForm(Form) {}

 protected:
  // Enter opens the entry of the selected value. Any other key that yields exactly one character
  // is offered to the form first, and a true result keeps it from the tree, whose own keyboard
  // search would otherwise jump to another row. Keys without text, such as the arrows, go on to
  // the tree.
  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
      FForm->EditSelectedParameterValue();
      return;
    }
    const QString text = Event->text();
    if (text.size() == 1 && FForm->ListViewKeyPress(text.front())) return;
    QTreeWidget::keyPressEvent(Event);
  }
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    QTreeWidget::mouseDoubleClickEvent(Event);
    FForm->ListViewDblClick();
  }
  // The tree handles the press first, so the row under the mouse is already selected when
  // ListViewMouseDown asks isSelected(). One press can therefore both select a row and arm its
  // drag.
  void mousePressEvent(QMouseEvent* Event) override {
    QTreeWidget::mousePressEvent(Event);
    FPressAt = Event->position().toPoint();
    FForm->ListViewMouseDown(itemAt(FPressAt), Event->button() == Qt::LeftButton);
  }
  // BeginDrag alone does not start a drag; the mouse must also leave the press point by the
  // platform's distance, measured as |dx| + |dy|. With a distance of 10, a move from (20, 20) to
  // (26, 25) gives 11 and starts it, while a small jitter during a click does not.
  void mouseMoveEvent(QMouseEvent* Event) override {
    if (FForm->BeginDrag &&
        (Event->position().toPoint() - FPressAt).manhattanLength() >= QApplication::startDragDistance()) {
      FForm->StartParameterDrag();
      return;
    }
    QTreeWidget::mouseMoveEvent(Event);
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    FForm->BeginDrag = false;
    QTreeWidget::mouseReleaseEvent(Event);
  }
  // The inspector follows the focus: gaining it shows the selected parameter, losing it clears the
  // inspector. With nothing selected the inspector is left as it stands, so what Show put there
  // for the directory or service stays.
  void focusInEvent(QFocusEvent* Event) override {
    QTreeWidget::focusInEvent(Event);
    if (FForm->SelectedItem()) FForm->ControlPropertyInspector();
  }
  void focusOutEvent(QFocusEvent* Event) override {
    QTreeWidget::focusOutEvent(Event);
    if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
  }

 private:
  TParAppViewForm* FForm;
  QPoint FPressAt;
};

// A double click copies the path panel.
class TParStatusBar : public QStatusBar {
 public:
  TParStatusBar(TParAppViewForm* Form, QWidget* Parent) : QStatusBar(Parent), FForm(Form) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { FForm->StatusBarDblClick(); }

 private:
  TParAppViewForm* FForm;
};

// The entry line: Enter runs ActEnter, Escape ActCancel.
class TValueEdit : public QLineEdit {
 public:
  TValueEdit(TParAppViewForm* Form, QWidget* Parent) : QLineEdit(Parent), FForm(Form) {}

 protected:
  // Both keys end here and do not reach QLineEdit. They trigger the same actions as the two
  // buttons, so keyboard and mouse share one path.
  void keyPressEvent(QKeyEvent* Event) override {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) return FForm->ActEnter->trigger();
    if (Event->key() == Qt::Key_Escape) return FForm->ActCancel->trigger();
    QLineEdit::keyPressEvent(Event);
  }

 private:
  TParAppViewForm* FForm;
};

// The owner is the action's parent, so Qt frees the action with it. An empty hint leaves Qt's
// default tool tip, which is made from the caption.
QAction* NewAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint) {
  auto* action = Named(new QAction(Caption, Owner), Name);
  if (!Hint.isEmpty()) action->setToolTip(Hint);
  return action;
}

// A tool button of the bar for the action; the result is the bar's entry, which hides
// and shows the button.
QAction* ToolButton(QToolBar* Bar, const char* Name, QAction* Action, QStyle::StandardPixmap Icon) {
  auto* button = Named(new QToolButton(Bar), Name);
  if (Action->icon().isNull()) Action->setIcon(Bar->style()->standardIcon(Icon));
  button->setDefaultAction(Action);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setFixedSize(34, 27);
  // A tool bar governs an added widget through the entry returned here. Calling setVisible on the
  // button itself would not hold, so a caller that wants to hide the button keeps this entry.
  return Bar->addWidget(button);
}

}  // namespace

// The value gets one blank and is cut to 65 characters, then the unit follows and the whole is cut
// to 96. "12.5" with "mm" gives "12.5 mm". A value of 70 characters loses its last five and the
// blank, so the unit follows directly, and at most 31 characters of the unit remain.
AnsiString ValueCell(const TValueRec& Value) {
  AnsiString cell = (Value.ValueStr.str() + " ").substr(0, 65) + Value.UnitStr.str();
  return cell.substr(0, 96);
}

// ---- The factory ----

void InstallParameterView() {
  if (!ParameterManager()) return;
  SoleInstance<TParAppViewFactory>() = std::make_unique<TParAppViewFactory>();
  // The manager gets a plain pointer while SoleInstance keeps the ownership, so the factory must
  // stay until it is unregistered.
  ParameterManager()->RegisterViewFactory(SoleInstance<TParAppViewFactory>().get());
}

// Unregistering comes first: freeing the factory before it would leave the manager with a dangling
// pointer.
void RemoveParameterView() {
  if (ParameterManager()) ParameterManager()->RegisterViewFactory(nullptr);
  SoleInstance<TParAppViewFactory>().reset();
}

std::unique_ptr<TApplicationView> TParAppViewFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                           TFormList& FFormList) {
  auto form = std::make_unique<TParAppViewForm>();
  // The pointer is taken before the move empties the unique_ptr. The form itself does not change
  // its address, so it can still be used for the commander's actions.
  TParAppViewForm* f = form.get();
  auto view = MakePanelAndStatusView(this, A_CommanderParent, FFormList, std::move(form));
  OfferCommanderActions(*view, f);
  return view;
}

// ---- The form ----

TParAppViewForm::TParAppViewForm() {
  setObjectName("ParAppViewForm");
  setWindowTitle("Parameters");
  auto* layout = new QVBoxLayout(this);
  Panel = Named(new QWidget(this), "Panel");
  layout->addWidget(Panel);
  auto* panelLayout = new QVBoxLayout(Panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);

  // The actions are made before the tool bar and the entry line, because the tool buttons take
  // caption, hint and state from them and the entry line triggers ActEnter and ActCancel.
  ActShowParDet = NewAction(this, "ActShowParDet", "Show Details", "Show Details");
  ActEnter = NewAction(this, "ActEnter", "Ok", "Ok");
  ActCancel = NewAction(this, "ActCancel", "Cancel", "Cancel");
  ActUpdate = NewAction(this, "ActUpdate", "Update", "Test");
  UPIDBrowserAct = NewAction(this, "UPIDBrowserAct", "UPID Browser...", "Show UPID Browser");
  UPIDBrowserAct->setVisible(false);
  StartWizard = NewAction(this, "StartWizard", "Parameter Wizard", "");
  StartWizard->setVisible(false);
  DefParsAct = NewAction(this, "DefParsAct", "Default Parameters", "");
  ValidateSafParsAct = NewAction(this, "ValidateSafParsAct", "Validate Safety Parameters", "");
  ValidateSafParsAct->setEnabled(false);

  ToolBar1 = Named(new QToolBar(Panel), "ToolBar1");
  ToolBar1->setFixedHeight(33);
  ToolButton(ToolBar1, "ToolButton1", ActShowParDet, QStyle::SP_FileDialogDetailedView);
  EdValue = Named(new TValueEdit(this, ToolBar1), "EdValue");
  EdValue->setFixedWidth(337);
  QFont font(QString::fromStdString(ApplicationState().MainFont));
  font.setPixelSize(15);
  EdValue->setFont(font);
  ToolBar1->addWidget(EdValue);
  UPIDBrowserButton = ToolButton(ToolBar1, "ToolButton4", UPIDBrowserAct, QStyle::SP_FileDialogContentsView);
  ToolButton(ToolBar1, "BtnEnter", ActEnter, QStyle::SP_DialogApplyButton);
  ToolButton(ToolBar1, "BtnCancel", ActCancel, QStyle::SP_DialogCancelButton);
  ToolButton(ToolBar1, "ToolButton2", ActUpdate, QStyle::SP_BrowserReload);
  ToolBar1->addSeparator()->setVisible(false);
  WizardButton = ToolButton(ToolBar1, "StartParWizard", StartWizard, QStyle::SP_ArrowForward);
  ToolBar1->addSeparator();
  ToolButton(ToolBar1, "ToolButton6", DefParsAct, QStyle::SP_DialogResetButton)->setVisible(false);
  // Both entries are kept because separator and button appear and vanish together, as
  // ValidateSafParsActUpdate finds the safety service started or not.
  ValidateSeparator = ToolBar1->addSeparator();
  ValidateButton = ToolButton(ToolBar1, "ValParBtn", ValidateSafParsAct, QStyle::SP_DialogYesButton);
  ValidateSeparator->setVisible(false);
  ValidateButton->setVisible(false);
  // An invisible action hides its button too.
  for (QAction* action : {UPIDBrowserAct, StartWizard})
    connect(action, &QAction::changed, this, [this] {
      UPIDBrowserButton->setVisible(UPIDBrowserAct->isVisible());
      WizardButton->setVisible(StartWizard->isVisible());
    });
  // The two actions were made invisible before the handler above was connected, so that change
  // reached nobody; the bar's entries are hidden here by hand to match.
  UPIDBrowserButton->setVisible(false);
  WizardButton->setVisible(false);
  panelLayout->addWidget(ToolBar1);

  auto* list = new TParListView(this, Panel);
  ListView = Named<QTreeWidget>(list, "ListView");
  QStringList captions;
  for (const char* caption : ColumnCaptions) captions << caption;
  SetUpValueList(ListView, "Parameters", captions);
  ListView->setColumnWidth(colRAMValue, 100);
  panelLayout->addWidget(ListView);

  StatusBar = Named<QStatusBar>(new TParStatusBar(this, this), "StatusBar");
  // These are minimum widths in pixels. Only the middle panel has a stretch factor, so it takes
  // the spare width; it is also the one whose text a double click copies.
  const int widths[3] = {100, 400, 150};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = Named(new QLabel(StatusBar), i == 0 ? "StatusPanel0" : i == 1 ? "StatusPanel1" : "StatusPanel2");
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusBar->addWidget(StatusPanels[i], i == 1 ? 1 : 0);
  }
  StatusPanels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusPanels[0]->setText("Parameters");
  layout->addWidget(StatusBar);

  ParViewPopup = Named(new QMenu(this), "ParViewPopup");
  // The pop-up has an action of its own that only forwards to ActShowParDet. Caption changes do
  // not carry over by themselves, which is why ActShowParDefUpdate sets both texts.
  ShowDetails1 = Named(ParViewPopup->addAction(ActShowParDet->text()), "ShowDetails1");
  connect(ShowDetails1, &QAction::triggered, ActShowParDet, &QAction::trigger);
  ParViewPopup->addAction(UPIDBrowserAct);
  ParViewPopup->addSeparator()->setObjectName("N2");
  Named(ParViewPopup->addMenu("Copy to User Defined"), "CopytoUserDefined1");
  connect(ParViewPopup, &QMenu::aboutToShow, this, [this] { ParViewPopupPopup(); });
  // An item view reports this position in viewport coordinates. Mapping it through the list
  // instead would shift the menu by the height of the header.
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ParViewPopup->popup(ListView->viewport()->mapToGlobal(At)); });

  connect(ActShowParDet, &QAction::triggered, this, [this] { ActShowParDefExecute(); });
  connect(ActEnter, &QAction::triggered, this, [this] { ActEnterExecute(); });
  connect(ActCancel, &QAction::triggered, this, [this] { ActCancelExecute(); });
  // The click only announces the update; the reading starts when the client gets its turn in
  // ServiceClientExecute.
  connect(ActUpdate, &QAction::triggered, this, [this] { AnnounceRequest(pvrUpdate); });
  connect(UPIDBrowserAct, &QAction::triggered, this, [this] { UPIDBrowserExecute(); });
  connect(StartWizard, &QAction::triggered, this, [this] { StartWizardExecute(); });
  connect(DefParsAct, &QAction::triggered, this, [this] { DefParsActExecute(); });
  connect(ValidateSafParsAct, &QAction::triggered, this, [this] { ValidateSafParsActExecute(); });
  // Selection changes count only while the view is visible. Those caused by a rebuild do not
  // arrive here, since BuildListView blocks the list's signals.
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!AppView || !AppView->Visible()) return;
    UpdateValueEdit();
    if (SelectedItem()) ControlPropertyInspector();
  });

  // Whatever changes the facts the actions follow comes as an event: they are checked
  // once the events are served, while the view is shown. A log-out frees the service, and
  // the device and parameters the facts come from, before the view hides: none then.
  ConnectIdleCheck(this, [this] {
    // Show empties FFactsShown, and an empty optional differs from any facts, so the first check
    // after a show updates the actions even if nothing has changed since the last time.
    if (FShown && FParameterService && ActionFacts() != FFactsShown) UpdateActions();
  });
}

TParAppViewForm::~TParAppViewForm() = default;

// Create must come before Show and Hide, since both use the service client without testing for it.
// Show connects that client, Hide disconnects it but keeps it with its column widths, and Destroy
// frees it.
void TParAppViewForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate: Create(); break;
    case vaShow: Show(); break;
    case vaHide: Hide(); break;
    case vaDestroy: Destroy(); break;
    case vaInit:
    case vaDone: break;
  }
}

void TParAppViewForm::Create() {
  BeginDrag = false;
  if (TDeviceManager* devices = DeviceManager()) LocalImageList = devices->ModelManager().ImageList();
  // The form owns the client and the three callbacks capture the form, so neither may be used
  // after Destroy has reset the client.
  FServiceClient = std::make_unique<TParameterClient>();
  FServiceClient->OnUpdate = [this](TServiceClient*) { ServiceClientUpdate(); };
  FServiceClient->OnExecute = [this](TServiceClient*) { ServiceClientExecute(); };
  FServiceClient->OnNotify = [this](void*) { ServiceClientNotify(); };
  if (TParameterManager* manager = ParameterManager())
    FServiceClient->TakeDisplayInfo(manager->ShowDetails(), manager->ColsWidth, ApplicationState().ScaleFactor);
}

void TParAppViewForm::Destroy() {
  FShown = false;
  FServiceClient.reset();
}

void TParAppViewForm::Show() {
  // Each step hangs on the one before: model, directory, service, device, user name, permission.
  // If the model is no parameter directory, all pointers that follow are null and the view is
  // shown without a connection or a rebuild.
  FDirectoryParameter = AppView->Model() ? AppView->Model()->Data().As<TGenericDirParameter>() : nullptr;
  FParameterService = FDirectoryParameter ? FDirectoryParameter->Owner() : nullptr;
  FDevice = FParameterService ? FParameterService->Device() : nullptr;
  FUserName = FDevice ? WideToAnsi(FDevice->GetStrVar(u"UserName")) : AnsiString();
  // This mask decides which rows BuildListView lists (CanRead) and which values
  // ModifyParameterValue accepts (CanWrite).
  FPermission = UserLevelMask(AnsiToWide(FUserName));
  if (TPropertyInspector* inspector = PropertyInspector()) {
    if (FDirectoryParameter && FDirectoryParameter->PropList().GetCount() > 0)
      InspectParameter(*inspector, FDirectoryParameter);
    else if (FParameterService)
      inspector->EditObjectProperties(FParameterService, &FParameterService->PropertyList());
  }
  DoubleClick = false;
  if (FParameterService) {
    // Connecting comes first because AnnounceRequest asks the client for a turn only when it is
    // connected. The other way round, the rebuild would just sit in FRequests until some later
    // announcement.
    FServiceClient->Connect(&FParameterService->Provider());
    AnnounceRequest(pvrRebuild);
  }
  ListView->hide();
  ListView->show();
  if (FServiceClient->FShowDetails) {
    ActShowParDet->setToolTip("Hide Details");
    SetColumnWidths(0);
  } else {
    ActShowParDet->setToolTip("Show Details");
    // All columns get their stored widths, then the detail columns are set to zero in the list
    // only. The client keeps their widths for when details are shown again.
    SetColumnWidths(0);
    for (int i = colRawData; i < ParameterColumns; ++i) ListView->setColumnWidth(i, 0);
  }
  UpdateValueEdit();
  FFactsShown.reset();
  // Set last, so that the idle check does not compare facts or touch the actions before device,
  // service and client are in place.
  FShown = true;
}

void TParAppViewForm::Hide() {
  FShown = false;
  // Hidden detail columns are zero wide in the list; storing them would wipe the widths remembered
  // by ActShowParDefExecute. So widths are stored only while details are shown.
  if (FServiceClient->FShowDetails)
    for (int i = 0; i < ParameterColumns; ++i) FServiceClient->SetColWidth(i, ListView->columnWidth(i));
  // Requests still open and a write not yet carried out are dropped here, so they cannot run
  // against the next directory shown.
  FRequests = 0;
  FModifyParameter = nullptr;
  FModifyValue.clear();
  if (FServiceClient->GetConnected()) FServiceClient->Disconnect();
  // Without this, a view hidden in the middle of a job would take its first turn after the next
  // Show in the finishing branch of ServiceClientExecute instead of rebuilding.
  FState = stIdle;
  FParameterService = nullptr;
  FDirectoryParameter = nullptr;
  ListView->clear();
  if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
}

// A First of 0 restores all columns, colRawData restores only the details and leaves the columns
// before them as the user has them.
void TParAppViewForm::SetColumnWidths(int First) {
  for (int i = First; i < ParameterColumns; ++i) ListView->setColumnWidth(i, FServiceClient->GetColWidth(i));
}

TUnitService* TParAppViewForm::UnitService() const {
  // A service kept lives, and so does its device: the same address is the same device.
  if (FUnitService && FUnitServiceDevice == FDevice.get()) return FUnitService;
  // A failed search is not remembered: with FUnitService null the test above fails again, so a
  // service that appears later is still found.
  FUnitServiceDevice = FDevice.get();
  FUnitService = FDevice ? FDevice->Sibling<TUnitService>("UnitService") : nullptr;
  return FUnitService;
}

TUnitSystem TParAppViewForm::UnitSystem() const {
  const TUnitService* units = UnitService();
  return units ? units->GetUnitSystem() : usMetric;
}

// For a tag it does not know, the form returns with Handled untouched, so the caller can tell that
// nothing was done.
void TParAppViewForm::ActionExecute(QAction* Action, bool& Handled) {
  switch (ActionTag(Action)) {
    case OpenActionTag: ActionExecuteFileOpen(); break;
    case SaveActionTag: ActionExecuteFileSave(); break;
    case PrintActionTag: ActionExecuteFilePrint(); break;
    default: return;
  }
  Handled = true;
}

void TParAppViewForm::ActionUpdate(QAction* Action, bool& Handled) {
  const int tag = ActionTag(Action);
  if (tag == OpenActionTag || tag == SaveActionTag || tag == PrintActionTag) {
    Action->setEnabled(FDirectoryParameter != nullptr);
    Action->setVisible(true);
    Handled = true;
  }
  // Shown only here, where they write a class into the drive or save one: the entries say
  // so rather than the commander's "Open project...".
  if (tag == OpenActionTag) Action->setText("&Open Parameter Class...");
  if (tag == SaveActionTag) Action->setText("&Save Parameter Class...");
  // Runs for every action asked about, also those not handled above, so the reading text in the
  // status bar is kept up to date by these calls too.
  StatusBarParameterPart();
}

// Gathers what the update methods below depend on into one comparable value. The idle check sees
// only differences in these fields, so a fact newly read by an update method has to be added here,
// or the action will not follow it.
TParAppViewForm::TActionFacts TParAppViewForm::ActionFacts() const {
  TActionFacts facts;
  facts.Selected = SelectedParameter();
  facts.Reading = FParameterService && FParameterService->ReadFlag;
  facts.DeviceType = FDevice ? static_cast<int>(FDevice->DeviceType()) : -1;
  facts.RequestPending = FServiceClient && FServiceClient->RequestPending();
  facts.TreeID = FParameterService ? FParameterService->FindParameter(MCTreeIDUPID) : nullptr;
  facts.TreeIDValid = facts.TreeID && facts.TreeID->GetValid();
  // The value is read only when it is valid and is 0 otherwise, so a leftover number does not look
  // like a change.
  facts.TreeIDValue = facts.TreeIDValid ? facts.TreeID->GetIntValue() : 0;
  facts.ShowDetails = FServiceClient && FServiceClient->FShowDetails;
  const TApplicationState& state = ApplicationState();
  facts.UPIDDispMode = state.UPIDDispMode;
  facts.RawDataDispMode = state.RawDataDispMode;
  facts.Language = state.LanguageName;
  // The row count alone would miss a rebuild that gives the same number of rows with other
  // parameters; this counter grows with each one.
  facts.RowsBuilt = FRowsBuilt;
  facts.Rows = ListView->topLevelItemCount();
  const TDeviceService* safety = SafetyService();
  facts.SafetyStarted = safety && safety->ServiceStatus() == dsStarted;
  return facts;
}

const TDeviceService* TParAppViewForm::SafetyService() const {
  if (!FDevice) return nullptr;
  // No two lists of services, of any devices, share a revision.
  if (FSafetyServiceOf != FDevice->ServicesRevision()) {
    FSafetyService = FDevice->Sibling<TDeviceService>("SafetyService");
    FSafetyServiceOf = FDevice->ServicesRevision();
  }
  return FSafetyService;
}

void TParAppViewForm::UpdateActions() {
  // The facts are stored first because ValidateSafParsActUpdate reads them from FFactsShown. It
  // also means that a fact changed by the updates below, such as a rebuild announced for a new
  // display mode, differs at the next idle check and brings another update.
  FFactsShown = ActionFacts();
  ActShowParDefUpdate();
  ActUpdateUpdate();
  StartWizardUpdate();
  DefParsActUpdate();
  ValidateSafParsActUpdate();
  SetActionCaption(ActEnter, u"ActCap_ParaActEnter");
  SetActionCaption(ActCancel, u"ActCap_ParaActCancel");
  StatusBarParameterPart();
}

// ---- The client ----

void TParAppViewForm::AnnounceRequest(TRequestFlag Flag) {
  // Requests are bits, so announcing one twice before it is served leaves one. If the client is
  // not connected or already has a request pending, the bit simply waits in FRequests, where
  // ServiceClientExecute looks at its next idle turn.
  FRequests |= Flag;
  if (FServiceClient && FServiceClient->GetConnected() && !FServiceClient->RequestPending()) FServiceClient->Request();
}

// One job is taken per idle turn, in the order rebuild, update, modify, save. With update and
// modify both set, the first turn starts the update, the next one finishes it and goes back to
// idle, and the one after starts the modify. Rebuild goes first because the update reads the
// parameters of the rows in the list.
void TParAppViewForm::ServiceClientExecute() {
  switch (FState) {
    case stIdle:
      if (FRequests & pvrRebuild) {
        BuildListView();
      } else if (FRequests & pvrUpdate) {
        // The state is set before the work starts, here and for the two jobs below, because
        // ServiceClientNotify lets the client continue only in these states.
        FState = stUpdate;
        UpdateParameters();
      } else if (FRequests & pvrModify) {
        FState = stModify;
        ModifyParameter();
      } else if (FRequests & pvrSave) {
        FState = stSave;
        SaveParameter();
      } else {
        // Nothing is left to do, so the client gives its turn back.
        FServiceClient->Release();
      }
      break;
    case stUpdate:
    case stModify:
    case stSave:
      // This turn comes after the service has ended its work: the display is asked to update and
      // the next turn can take another job.
      FServiceClient->RequestUpdate();
      FState = stIdle;
      break;
    case stRefresh:
    case stRelease:
      break;
  }
}

void TParAppViewForm::ServiceClientNotify() {
  if (FState == stUpdate || FState == stModify || FState == stSave) FServiceClient->Continue();
}

// A changed tree, a parameter searched for or a changed flag needs new rows, which are only
// announced and built in a later turn. Changed data alone refreshes the cells of the present rows
// at once.
void TParAppViewForm::ServiceClientUpdate() {
  if (!FParameterService) return;
  if (FParameterService->TreeChanged() || FParameterService->FSearchedParameter) AnnounceRequest(pvrRebuild);
  if (FParameterService->FlagChanged()) AnnounceRequest(pvrRebuild);
  if (FParameterService->DataChanged()) RefreshListView();
}

void TParAppViewForm::UpdateParameters() {
  // Reading is done in a bracket: prepare, mark each parameter wanted, then execute. Only the rows
  // in the list are marked, not the whole tree of the service.
  FParameterService->PrepareUpdate(FServiceClient.get());
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    TParameter* p = RowParameter(ListView->topLevelItem(i));
    // Safety parameters are not read by this pass; ActUpdateUpdate disables the Update button
    // while one is listed.
    if (!p || p->IsSafetyParameter()) continue;
    // Only UPIDs from 1 to 65535 are asked for directly. A radio child outside that range gets its
    // value by way of its parent, so the parent is invalidated and read instead.
    if (p->UPID() >= 1 && p->UPID() <= 0xFFFF) {
      p->Invalidate(FServiceClient.get());
      p->Update(FServiceClient.get());
    } else if (IsRadioChild(p) && p->Parent()) {
      p->Parent()->Invalidate(FServiceClient.get());
      p->Parent()->Update(FServiceClient.get());
    }
  }
  FServiceClient->Wait(WaitForever);
  FParameterService->ExecuteUpdate(FServiceClient.get());
  FServiceClient->RequestUpdate();
  FRequests &= ~pvrUpdate;
}

void TParAppViewForm::ModifyParameter() {
  FServiceClient->Wait(WaitForever);
  FParameterService->PrepareModify(FServiceClient.get());
  TParameter* p = FModifyParameter;
  try {
    if (p) {
      const bool safety = p->IsSafetyParameter();
      // A boolean with an empty text means toggle: true becomes false and the reverse. A boolean
      // that comes with a text is converted like any other value further down.
      if (p->IsBoolean() && FModifyValue.empty()) {
        if (safety)
          p->SetNewBoolValue(!p->GetNewBoolValue());
        else
          p->SetBoolValue(!p->GetBoolValue());
      } else if (safety) {
        // Safety parameters take the entry as their new value and leave the present value alone;
        // the toggle above makes the same distinction.
        p->SetScaledNewValue(FModifyValue, UnitSystem(), p->GetDisplayModeStr());
      } else {
        p->SetScaledValue(FModifyValue, UnitSystem(), p->GetDisplayModeStr());
      }
      p->Modify(FServiceClient.get());
    }
  } catch (const std::exception& e) {
    // A text that cannot be converted ends here with a message and without Modify. The turn still
    // goes on, so the bracket opened by PrepareModify is closed by ExecuteModify.
    ShowMessage(AnsiToWide(e.what()));
  }
  FParameterService->ExecuteModify(FServiceClient.get());
  // Must be cleared also after a failure, because ModifyParameterValue accepts no new value while
  // a parameter is set here.
  FModifyParameter = nullptr;
  FModifyValue.clear();
  FServiceClient->RequestUpdate();
  FRequests &= ~pvrModify;
}

void TParAppViewForm::SaveParameter() {
  FParameterService->PrepareSave(FServiceClient.get());
  FParameterService->ExecuteSave(FServiceClient.get());
  FServiceClient->RequestUpdate();
  FRequests &= ~pvrSave;
  FServiceClient->Wait(WaitForever);
}

void TParAppViewForm::ModifyParameterValue(TParameter* P, const AnsiString& Value) {
  // One write at a time: a second value is dropped while the first waits. The long-text check
  // comes last, so it is asked only for a parameter that may be written. An empty Value is allowed
  // and toggles a boolean.
  if (FModifyParameter || !P || !FDevice || !P->CanWrite(FPermission) || RefuseLongText(P, Value)) return;
  // With the connection lost the user is told at once, and nothing is queued that would be sent
  // later.
  if (FDevice->DeviceType() == dtConnectionLost) {
    ShowMessage(AnsiToWide(WriteFailureText(*P, ParStatusNotSent)));
    return;
  }
  FModifyParameter = P;
  FModifyValue = Value;
  AnnounceRequest(pvrModify);
}

void TParAppViewForm::SetParameterFocus(TParameter* P) {
  if (!FParameterService || !P || !AppView->Entry()) return;
  FParameterService->FSearchedParameter = P;
  // A change of path may hide this view, and Hide sets FParameterService to null; the local copy
  // keeps the service reachable for the two calls at the end.
  TParameterService* service = FParameterService;
  // For a device path A\B and a parameter path C\D this gives Project:\\A\B\Parameters\C\D.
  AppView->Entry()->Owner()->SetPathStr("Project:\\\\" + FDevice->GetDevicePath() + "\\Parameters\\" + P->GetPath());
  // Nothing is changed between the two calls. What matters is the update itself:
  // ServiceClientUpdate then finds FSearchedParameter set and announces the rebuild that selects
  // its row.
  service->Provider().BeginUpdate();
  service->Provider().EndOfUpdate();
}

// ---- The list ----

QTreeWidgetItem* TParAppViewForm::SelectedItem() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

TParameter* TParAppViewForm::SelectedParameter() const { return RowParameter(SelectedItem()); }

void TParAppViewForm::BuildListView() {
  if (!FDirectoryParameter) return;
  // -1 means that no row is to be selected. The parameter searched for wins over the present
  // selection, which must be read before clear() removes it; this is how a rebuild keeps the
  // user's row.
  std::int32_t selectUPID = -1;
  if (FParameterService->FSearchedParameter)
    selectUPID = FParameterService->FSearchedParameter->UPID();
  else if (TParameter* selected = SelectedParameter())
    selectUPID = selected->UPID();
  QTreeWidgetItem* toSelect = nullptr;
  ListView->setUpdatesEnabled(false);
  {
    // Without the blocker, clearing and selecting would run the selection handler, and with it the
    // value entry and the inspector, on a list that is half built.
    const QSignalBlocker blocker(ListView);
    ListView->clear();
    // The rows are filled before they join the list, which then takes them at once: a row
    // in the list tells the list of each cell set.
    QList<QTreeWidgetItem*> rows;
    TRowTexts texts(FUserName);
    qsizetype children = 0;
    // This counts all children, also those skipped below for lack of permission, so the reserved
    // room is an upper bound.
    for (const TParameter* child = FDirectoryParameter->Child(); child; child = child->Next()) ++children;
    rows.reserve(children);
    for (TParameter* child = FDirectoryParameter->Child(); child; child = child->Next()) {
      if (!child->CanRead(FPermission)) continue;
      // A radio directory is not treated as a folder: it stands for a value and gets an ordinary
      // row with filled cells.
      if (auto* dir = dynamic_cast<TGenericDirParameter*>(child); dir && !IsRadioDir(child)) {
        rows.append(NewFolderItem(dir));
        continue;
      }
      QTreeWidgetItem* item = NewListItem(child, texts);
      rows.append(item);
      FillValueCells(child, item);
      if (child->UPID() == selectUPID && !child->IsDirectory()) {
        toSelect = item;
        // The search ends once its row is found. Left set, it would make ServiceClientUpdate
        // announce a rebuild at every update.
        if (FParameterService->FSearchedParameter && FParameterService->FSearchedParameter->UPID() == selectUPID)
          FParameterService->FSearchedParameter = nullptr;
      }
    }
    ListView->addTopLevelItems(rows);
    if (toSelect) {
      ListView->setCurrentItem(toSelect);
      toSelect->setSelected(true);
    }
  }
  ListView->setUpdatesEnabled(true);
  ++FRowsBuilt;
  FRequests &= ~pvrRebuild;
  // New rows get the full number of read attempts again.
  FUpdateRetries = 0;
  // The cells were filled just now, so this pass only marks the rows and announces an update if
  // values are missing.
  RefreshRows(false);
  if (toSelect) ListView->scrollToItem(toSelect);
}

void TParAppViewForm::RefreshListView() { RefreshRows(true); }

void TParAppViewForm::RefreshRows(bool FillCells) {
  if (!FDirectoryParameter) return;
  bool missing = false;
  // Only the cells whose text changed repaint: an update pass that changed nothing paints nothing.
  std::vector<std::pair<int, std::uint16_t>> changed;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    TParameter* p = RowParameter(item);
    // Plain folders have no value to fill, mark or read; radio directories do.
    if (!p || (p->IsDirectory() && !IsRadioDir(p))) continue;
    if (FillCells)
      if (const std::uint16_t columns = FillValueCells(p, item)) changed.emplace_back(i, columns);
    MarkListItem(p, item);
    if (p->GetValid()) continue;
    // Only flagged and not counted as missing, because UpdateParameters skips safety parameters
    // and a retry would not bring their values.
    if (p->IsSafetyParameter()) {
      p->UpdateFlag = true;
    } else if (!p->UpdateFlag) {
      p->UpdateFlag = true;
      missing = true;
    }
  }
  // The limit keeps parameters that stay invalid from causing one update after another; the count
  // starts again only with the next rebuild. A device that is offline is not asked.
  if (missing && FUpdateRetries < MaxUpdateRetries && FDevice && FDevice->DeviceType() != dtOffline) {
    AnnounceRequest(pvrUpdate);
    ++FUpdateRetries;
  }
  ShowChangedCells(changed);
}

// ---- Details, status bar, inspector ----

void TParAppViewForm::ActShowParDefExecute() {
  if (FServiceClient->FShowDetails) {
    FServiceClient->FShowDetails = false;
    for (int i = colRawData; i < ParameterColumns; ++i) {
      // The width must be stored before the column is set to zero in the next line, or zero would
      // be what showing the details restores.
      FServiceClient->SetColWidth(i, ListView->columnWidth(i));
      ListView->setColumnWidth(i, 0);
    }
  } else {
    FServiceClient->FShowDetails = true;
    SetColumnWidths(colRawData);
  }
  ActShowParDefUpdate();
}

void TParAppViewForm::ActShowParDefUpdate() {
  const TApplicationState& state = ApplicationState();
  // The texts of the rows depend on both display modes, so a change made elsewhere in the program
  // needs new rows. The form's own copies make sure that each change announces one rebuild.
  if (state.UPIDDispMode != FUPIDDispMode || state.RawDataDispMode != FRawDataDispMode) {
    FUPIDDispMode = state.UPIDDispMode;
    FRawDataDispMode = state.RawDataDispMode;
    AnnounceRequest(pvrRebuild);
  }
  // The caption, the pop-up's entry and the button's hint all offer what a click does.
  const bool shown = FServiceClient && FServiceClient->FShowDetails;
  const WideString caption = LanguageText(shown ? u"ActCap_ParaHideDetails" : u"ActCap_ParaShowDetails");
  const QString text = caption.empty() ? (shown ? "Hide Details" : "Show Details") : ToQString(caption);
  ActShowParDet->setText(text);
  // The ampersand marks the shortcut key in a menu text and would show up literally in a hint:
  // "Hide &Details" becomes "Hide Details".
  ActShowParDet->setToolTip(QString(text).remove('&'));
  ShowDetails1->setText(text);
}

void TParAppViewForm::ActUpdateUpdate() {
  // The loop stops at the first safety parameter; one such row is enough to disable the update.
  bool safetyShown = false;
  for (int i = 0; i < ListView->topLevelItemCount() && !safetyShown; ++i)
    if (TParameter* p = RowParameter(ListView->topLevelItem(i))) safetyShown = p->IsSafetyParameter();
  ActUpdate->setEnabled(!ParameterReadFlag && FDevice && FDevice->DeviceType() == dtOnline && FServiceClient &&
                        !FServiceClient->RequestPending() && !safetyShown);
  const WideString caption = LanguageText(u"ActCap_ParaUpdate");
  if (!caption.empty()) ActUpdate->setText(ToQString(caption));
}

void TParAppViewForm::StartWizardUpdate() { StartWizard->setEnabled(CanStartParameterWizard(SelectedParameter())); }

void SetParameterUPIDChoice(TParameterUPIDChoice Choice) { UPIDChoice() = std::move(Choice); }

void TParAppViewForm::UPIDBrowserExecute() {
  auto* integer = dynamic_cast<TGenericIntParameter*>(SelectedParameter());
  if (!integer || !integer->IsUPID() || !FDevice || !UPIDChoice()) return;
  // Only the low 16 bits are the UPID to start from: a value of 0x1000A opens the choice at 10.
  const auto initial = static_cast<std::int32_t>(integer->GetIntValue() & 0xFFFF);
  // TLookAgain is given the device and the service because the choice can stay open for long. An
  // empty result becomes 0, which ends the method below before the parameter is used again.
  const std::int32_t upid = TLookAgain(FDevice.get(), FParameterService.get())
                                .Run([&] { return UPIDChoice()(*FDevice, initial); })
                                .value_or(0);
  if (upid <= 0) return;
  // In the program's UPID mode, which the value entry reads back.
  ModifyParameterValue(integer, IntToUPIDStr(upid));
}

void TParAppViewForm::StartWizardExecute() {
  ExecuteParameterWizard(SelectedParameter(), FParameterService, this, FPermission);
}

void TParAppViewForm::DefParsActUpdate() {
  TParameter* treeID = FParameterService ? FParameterService->FindParameter(MCTreeIDUPID) : nullptr;
  // Only the low byte of the tree ID decides: 0x1290 gives 0x90 and passes, 0x1281 gives 0x81 and
  // does not. An ID that is missing or not yet valid counts as 0, which is none of the three, so
  // the action stays disabled until the value has been read.
  const std::int64_t lowByte = treeID && treeID->GetValid() ? (treeID->GetIntValue() & 0xFF) : 0;
  const bool defaultable = lowByte == 0x80 || lowByte == 0x90 || lowByte == 0x91;
  const bool onOrOffline = FDevice && (FDevice->DeviceType() == dtOnline || FDevice->DeviceType() == dtOffline);
  DefParsAct->setEnabled(defaultable && onOrOffline && FServiceClient && !FServiceClient->RequestPending());
}

void TParAppViewForm::DefParsActExecute() {
  // Holding Ctrl while clicking the action passes the debug flag on.
  const bool debug = QApplication::keyboardModifiers() & Qt::ControlModifier;
  ExecuteDefaultParameters(FDevice, /*OfferSafety*/ true, debug);
}

void TParAppViewForm::ValidateSafParsActUpdate() {
  const bool started = FFactsShown && FFactsShown->SafetyStarted;
  ValidateSafParsAct->setEnabled(started);
  ValidateSeparator->setVisible(started);
  ValidateButton->setVisible(started);
}

void TParAppViewForm::ValidateSafParsActExecute() {
  ShowSafetyView(FDevice, [this](const AnsiString& Path) {
    // View and entry are tested when the path arrives, not when the callback is made, since either
    // may be gone by then.
    if (AppView && AppView->Entry()) AppView->Entry()->Owner()->SetPathStr(Path);
  });
}

void TParAppViewForm::StatusBarParameterPart() {
  // The flag is kept in a member because ActUpdateUpdate uses it to disable the update while
  // parameters are being read.
  ParameterReadFlag = FParameterService && FParameterService->ReadFlag;
  StatusPanels[2]->setText(ParameterReadFlag ? ParametersBeingReadText : "");
}

void TParAppViewForm::StatusBarDblClick() { QApplication::clipboard()->setText(StatusPanels[1]->text()); }

void TParAppViewForm::ControlPropertyInspector() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector) return;
  TParameter* p = SelectedParameter();
  // A parameter without properties clears the inspector, so that it does not go on showing those
  // of the row selected before.
  if (p && p->PropList().GetCount() > 0)
    InspectParameter(*inspector, p);
  else
    inspector->Clear();
}

// ---- Mouse ----

void TParAppViewForm::ListViewDblClick() {
  DoubleClick = true;
  EditSelectedParameterValue();
}

void TParAppViewForm::ListViewMouseDown(QTreeWidgetItem* Item, bool LeftButton) {
  // The exchange reads and resets the flag in one step, so a double click makes exactly one
  // following press pass without arming a drag.
  if (std::exchange(DoubleClick, false)) return;
  TParameter* p = RowParameter(Item);
  // A drag needs the left button on a selected row with a UPID from 1 to 65534. 65535 is left out
  // here, although UpdateParameters does read it.
  BeginDrag = LeftButton && Item && Item->isSelected() && p && p->UPID() >= 1 && p->UPID() <= 0xFFFE;
}

void TParAppViewForm::StartParameterDrag() {
  // Reset before the drag starts: the drag runs its own event loop and can swallow the mouse
  // release that would otherwise disarm it, and the next move would start another.
  BeginDrag = false;
  TParameter* p = SelectedParameter();
  if (!p) return;
  StartItemDrag(ListView, {false, p->Owner()->Device()->Name(), static_cast<std::int32_t>(p->UPID())}, p->Caption());
}

// The data goes out in three forms: the UPID as decimal text, the kind and device joined by a
// colon, and the caption as plain text for other programs. Parameter 100 of a device Drive1 gives
// "100" and "Parameter:Drive1". The caller owns the result; StartItemDrag hands it to the QDrag.
QMimeData* NewItemDragData(const TItemDrag& Item, const AnsiString& Caption) {
  auto* mime = new QMimeData;
  mime->setData(ParameterMimeType, QByteArray::number(Item.UPID));
  mime->setData(DragSourceMimeType, QByteArray(Item.Variable ? "Variable:" : "Parameter:") +
                                        QByteArray::fromStdString(Item.DeviceName));
  mime->setText(AnsiToQString(Caption));
  return mime;
}

void StartItemDrag(QWidget* List, const TItemDrag& Item, const AnsiString& Caption) {
  auto* drag = new QDrag(List);
  drag->setMimeData(NewItemDragData(Item, Caption));
  // Blocks until the item is dropped or the drag is given up. Only copying is offered, so a target
  // cannot ask for the row to be removed.
  drag->exec(Qt::CopyAction);
}

// The reverse of NewItemDragData. Data lacking one of the two formats, a colon, a readable number
// or a known kind gives no item, so drops from elsewhere are ignored.
std::optional<TItemDrag> DraggedListItem(const QMimeData* Data) {
  if (!Data || !Data->hasFormat(ParameterMimeType) || !Data->hasFormat(DragSourceMimeType)) return std::nullopt;
  const QByteArray source = Data->data(DragSourceMimeType);
  const qsizetype colon = source.indexOf(':');
  bool number = false;
  const int upid = Data->data(ParameterMimeType).toInt(&number);
  if (colon < 0 || !number) return std::nullopt;
  const QByteArray kind = source.left(colon);
  if (kind != "Variable" && kind != "Parameter") return std::nullopt;
  // The split is at the first colon, so a device name may contain colons itself: "Parameter:A:B"
  // gives the device "A:B".
  return TItemDrag{kind == "Variable", source.mid(colon + 1).toStdString(), upid};
}

}  // namespace vt
