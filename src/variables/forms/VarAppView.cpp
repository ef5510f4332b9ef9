// The variable list's form, its requests, cyclic task, value entry, details and CSV; see
// VarAppView.h. The rows and cells are in VarListCells.cpp.
#include "variables/forms/VarAppView.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

#include "devices/Device.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/services/MultiValueReader.h"
#include "parameters/forms/ParameterView.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/ColumnsFitTexts.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableLimits.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VariableViewParts.h"

namespace vt {

namespace {

// The cycle's pause after a pass of single reads, and its look while it cannot read or
// another request of the view is pending.
constexpr std::int64_t CyclePauseMs = 500;
constexpr std::int64_t CycleCheckMs = 333;
// The editor is hidden for a row whose top lies this close below the list's top.
constexpr int EditorTopMargin = 16;
constexpr const char* CsvFilter = "Variable values(*.csv)|*.csv";

// Show copies the two masks into FPermissionRead and FPermissionWrite when a section is opened.
struct TUserMasks {
  const char* Name;
  std::uint8_t Read, Write;
};
// The names must stay in upper case, because MasksOf compares them with the upper-cased user name.
// Each mask contains the bits of the user below it: 0x05 holds 0x01, and 0x15 holds 0x05.
constexpr TUserMasks UserMasks[] = {{"DEVELOPER", 0x15, 0x2A}, {"SERVICE", 0x05, 0x0A}, {"USER", 0x01, 0x02}};
// For a user name missing from the table, the empty one included: the read bits of "USER" and no
// write bits.
constexpr TUserMasks OtherUser = {"", 0x01, 0x00};

const TUserMasks& MasksOf(const AnsiString& UserName) {
  const AnsiString upper = UpperCaseAnsi(UserName);
  for (const TUserMasks& masks : UserMasks)
    if (upper == masks.Name) return masks;
  return OtherUser;
}

// The keys that start a value entry straight from the list: the minus sign, the decimal digits and
// the hexadecimal letters in either case. Other characters stay with the list.
bool IsEntryKey(QChar Key) {
  const char16_t c = Key.unicode();
  return c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The keys the list acts on itself: the variable commands, and Del for Remove.
bool IsListCommandKey(const QKeyEvent& Event) {
  // Each command has a letter and an arrow key: R or Left reads, W or Right writes, C or Down
  // copies. A key added here needs its branch in TVarListView::keyPressEvent too, or it is taken
  // from the commander and does nothing.
  static constexpr int CtrlKeys[] = {Qt::Key_R, Qt::Key_Left, Qt::Key_W, Qt::Key_Right, Qt::Key_C, Qt::Key_Down};
  if (Event.modifiers() == Qt::NoModifier) return Event.key() == Qt::Key_Delete;
  // The modifiers must be exactly Ctrl, so Ctrl+Shift+R is still left to the commander's
  // shortcuts.
  return Event.modifiers() == Qt::ControlModifier && std::ranges::find(CtrlKeys, Event.key()) != std::end(CtrlKeys);
}

// The list: keys, presses, double clicks and focus go to the form.
class TVarListView : public TExpListView {
 public:
  TVarListView(TVarAppViewForm* Form, QWidget* Parent) : TExpListView(Parent), FForm(Form) {}

 protected:
  bool event(QEvent* Event) override {
    // The list's own keys come before the commander's shortcuts of the same keys (Ctrl+R
    // would export raw data, Ctrl+W open the motor wizard).
    if (Event->type() == QEvent::ShortcutOverride && IsListCommandKey(*static_cast<QKeyEvent*>(Event))) {
      // Accepting the override makes Qt deliver the key to keyPressEvent as an ordinary press
      // instead of firing a shortcut.
      Event->accept();
      return true;
    }
    return TExpListView::event(Event);
  }
  void keyPressEvent(QKeyEvent* Event) override {
    const bool ctrl = Event->modifiers() == Qt::ControlModifier;
    const int key = Event->key();
    // The keys trigger the actions instead of calling Request directly. A disabled action ignores
    // the trigger, so the conditions set in UpdateActions hold for the keyboard as well.
    if (key == Qt::Key_Delete && Event->modifiers() == Qt::NoModifier) return FForm->AcRemoveVar->trigger();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier)
      return FForm->ShowVarProperties(FForm->SelectedVar());
    if (key == Qt::Key_F2) {
      // The editor is hidden when the selected variable cannot be written, so F2 has an effect
      // only where a value may be entered.
      if (FForm->ValueEditor->isVisible()) FForm->ValueEditor->setFocus();
      return;
    }
    if (ctrl && (key == Qt::Key_R || key == Qt::Key_Left)) return FForm->AcReadVar->trigger();
    if (ctrl && (key == Qt::Key_W || key == Qt::Key_Right)) return FForm->AcWriteVar->trigger();
    if (ctrl && (key == Qt::Key_C || key == Qt::Key_Down)) return FForm->AcCopyVar->trigger();
    const QString text = Event->text();
    // Only a key that yields exactly one character can start an entry. When the form declines it,
    // the base class still gets the key for its own navigation.
    if (text.size() == 1 && FForm->ListViewKeyPress(text.front())) return;
    TExpListView::keyPressEvent(Event);
  }
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    TExpListView::mouseDoubleClickEvent(Event);
    FForm->ShowVarProperties(FForm->SelectedVar());
  }
  void mousePressEvent(QMouseEvent* Event) override {
    QTreeWidgetItem* item = itemAt(Event->position().toPoint());
    // Read before the base class handles the press, because that changes the selection. A drag can
    // therefore start only on a row that was already selected; the first press on another row just
    // selects it.
    FForm->BeginDrag = Event->button() == Qt::LeftButton && item && item->isSelected();
    FPressAt = Event->position().toPoint();
    TExpListView::mousePressEvent(Event);
  }
  void mouseMoveEvent(QMouseEvent* Event) override {
    // Small movements of a click stay below Qt's drag distance and go to the base class as usual.
    if (FForm->BeginDrag &&
        (Event->position().toPoint() - FPressAt).manhattanLength() >= QApplication::startDragDistance())
      return FForm->StartVariableDrag();
    TExpListView::mouseMoveEvent(Event);
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    FForm->BeginDrag = false;
    TExpListView::mouseReleaseEvent(Event);
  }
  void focusInEvent(QFocusEvent* Event) override {
    TExpListView::focusInEvent(Event);
    // The inspector was emptied when the list lost the focus, so the selected variable has to be
    // shown in it again.
    if (FForm->SelectedVar()) FForm->ShowVarProperties(FForm->SelectedVar());
    FForm->MoveValueEditor();
  }
  void focusOutEvent(QFocusEvent* Event) override {
    TExpListView::focusOutEvent(Event);
    if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
    // The focus may be moving into the editor itself. MoveValueEditor then keeps the text that is
    // being typed.
    FForm->MoveValueEditor();
  }

 private:
  TVarAppViewForm* FForm;
  QPoint FPressAt;
};

// The line edit laid over the value cell of the selected row. Return and Escape finish the entry
// in the form, which puts the focus back on the list; other keys edit the text as usual.
class TValueEditor : public QLineEdit {
 public:
  TValueEditor(TVarAppViewForm* Form, QWidget* Parent) : QLineEdit(Parent), FForm(Form) {}

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier)
      return FForm->ValueEditorEnter();
    if (Event->key() == Qt::Key_Escape) return FForm->ValueEditorEscape();
    QLineEdit::keyPressEvent(Event);
  }
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    // The base class goes first because it selects the word under the mouse; the form's handler
    // removes that selection after toggling the value.
    QLineEdit::mouseDoubleClickEvent(Event);
    FForm->ValueEditorDblClick();
  }

 private:
  TVarAppViewForm* FForm;
};

}  // namespace

// ---- The factory ----

std::unique_ptr<TApplicationView> TVarAppViewFactory::CreateApplicationView(QWidget* ACommander,
                                                                            TFormList& AFormList) {
  // Filled in by MakeVariableView, so the lines that use it must stay after that call.
  TVarAppViewForm* f = nullptr;
  auto view = MakeVariableView(this, ACommander, AFormList, f);
  OfferCommanderActions(*view, f);
  f->TreeAppParent = ACommander;
  return view;
}

// ---- The form ----

TVarAppViewForm::TVarAppViewForm() {
  // The constructor only builds the widgets and connects them. The service client and the task
  // come with Create, and the section with Show, so handlers that can run earlier or after Hide
  // test for these first.
  setObjectName("VarAppViewForm");
  setWindowTitle("Variables");
  QVBoxLayout* panelLayout = NewViewPanels(this, MainPanel, ToolPanel, ToolBar1, "ToolBar1");

  const auto action = [this](const char* Name, const char* Caption, const char* Hint = "") {
    return NewViewAction(MainPanel, Name, Caption, Hint);
  };
  ActShowDetails = action("ActShowDetails", "Show Details");
  AcProperties = action("AcProperties", "Edit &Properties");
  AcReadVar = action("AcReadVar", "Read Variable");
  AcWriteVar = action("AcWriteVar", "Write Variable");
  AcReadAll = action("AcReadAll", "Read All");
  AcReadAllCyc = action("AcReadAllCyc", "Read All Variables Cycled", "Read All Variables Cycled");
  AcReadAllCyc->setCheckable(true);
  AcRemoveVar = action("AcRemoveVar", "&Remove");
  AcRemoveVar->setShortcut(Qt::Key_Delete);
  // The shortcut works only while the focus is inside the panel, and the panel must own the
  // action, as done below, for Qt to consider it at all.
  AcRemoveVar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  MainPanel->addAction(AcRemoveVar);
  AcCopyVar = action("AcCopyVar", "Copy Var");
  AcNewWithUPID = action("AcNewWithUPID", "UPID");
  AcNewBoolVar = action("AcNewBoolVar", "New Bool16 Variable");
  AcNewStrVar = action("AcNewStrVar", "New String Variable");
  V_to_Osci = action("V_to_Osci", "Variable to Oscilloscope");
  AddToolButton(ToolBar1, "ToolButton1", ActShowDetails, QStyle::SP_FileDialogDetailedView);
  ToolBar1->addSeparator();
  // Entries collected in FUserButtons are the ones UpdateButtonVisibility shows or hides together;
  // the others stay visible for each section.
  FUserButtons.push_back(AddToolButton(ToolBar1, "ToolButton3", AcProperties, QStyle::SP_FileDialogInfoView));
  // The drop-down buttons of the new-variable commands: the button runs the last one used.
  const auto dropDown = [this](const char* Name, QStyle::StandardPixmap Icon) {
    // The button gets an action of its own, named after it: "BtNewVar" owns "BtNewVarAct".
    QAction* own = NewViewAction(MainPanel, (std::string(Name) + "Act").c_str(), "");
    QAction* entry = AddToolButton(ToolBar1, Name, own, Icon);
    auto* button = static_cast<QToolButton*>(ToolBar1->widgetForAction(entry));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setMenu(new QMenu(button));
    FUserButtons.push_back(entry);
    return button;
  };
  BtNewVar = dropDown("BtNewVar", QStyle::SP_FileIcon);
  FUserButtons.push_back(ToolBar1->addSeparator());
  FUserButtons.push_back(AddToolButton(ToolBar1, "ToolButton12", AcNewBoolVar, QStyle::SP_DialogYesButton));
  FUserButtons.push_back(AddToolButton(ToolBar1, "ToolButton13", AcNewStrVar, QStyle::SP_FileDialogContentsView));
  ToolButton15 = dropDown("ToolButton15", QStyle::SP_FileLinkIcon);
  FUserButtons.push_back(AddToolButton(ToolBar1, "ToolButton16", AcNewWithUPID, QStyle::SP_DirLinkIcon));
  FUserButtons.push_back(ToolBar1->addSeparator());
  AddToolButton(ToolBar1, "ToolButton5", AcReadVar, QStyle::SP_ArrowDown);
  AddToolButton(ToolBar1, "ToolButton6", AcWriteVar, QStyle::SP_ArrowUp);
  AddToolButton(ToolBar1, "ToolButton7", AcReadAll, QStyle::SP_BrowserReload);
  // Kept as a button because WorkShown reads its checked state to decide whether the cycle runs.
  CycReadBtn = static_cast<QToolButton*>(
      ToolBar1->widgetForAction(AddToolButton(ToolBar1, "CycReadBtn", AcReadAllCyc, QStyle::SP_MediaPlay)));
  ToolBar1->addSeparator();
  FUserButtons.push_back(AddToolButton(ToolBar1, "ToolButton9", AcRemoveVar, QStyle::SP_TrashIcon));

  ListView = Named<TExpListView>(new TVarListView(this, MainPanel), "ListView");
  SetUpValueList(ListView, "Variables", {"Name", "Value", "RawData", "UPID2", "Type", "Scale", "Offset", "Attr"});
  panelLayout->addWidget(ListView);

  // A child of the list and not of its viewport, so MoveValueEditor has to convert the row's
  // position into the list's coordinates.
  ValueEditor = Named<QLineEdit>(new TValueEditor(this, ListView), "ValueEditor");
  ValueEditor->hide();

  StatusBar = NewVariableStatusBar(this, StatusPanels);
  layout()->addWidget(StatusBar);

  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  PopupMenu1->addAction(AcRemoveVar);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(ActShowDetails);
  OfferObjectInspector(PopupMenu1, AppView);
  PopupMenu1->addAction(V_to_Osci);
  CreateListCommands();
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(ListView->viewport()->mapToGlobal(At)); });

  // The actions only file a request. The work happens later in ServiceClientExecute, and the rows
  // are refreshed in ServiceClientUpdate.
  connect(AcReadVar, &QAction::triggered, this, [this] { Request(stReadVar); });
  connect(AcWriteVar, &QAction::triggered, this, [this] { Request(stWriteVar); });
  connect(AcReadAll, &QAction::triggered, this, [this] {
    // Read All with Ctrl held asks for a file first and saves the values as CSV once they are
    // read.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) return ReadAllAndSave();
    Request(stReadAll);
  });
  connect(AcRemoveVar, &QAction::triggered, this, [this] { Request(stRemoveVar); });
  // The cycle sleeps while the button is up: pressing it is what starts the reading.
  connect(AcReadAllCyc, &QAction::toggled, this, [this] { WorkSignal.SetReady(true); });
  connect(AcProperties, &QAction::triggered, this, [this] { ShowVarProperties(SelectedVar()); });
  connect(ActShowDetails, &QAction::triggered, this, [this] { ActShowDetailsExecute(); });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Without a section there are no variables to act on, so a selection change is ignored.
    if (!FVariableDirItem) return;
    if (TVarItem* var = SelectedVar()) ShowVarProperties(var);
    UpdateActions();
    MoveValueEditor();
  });
  // The editor is a separate widget over the list and does not follow the cells by itself; each
  // change of a column width or of the scroll position has to move it.
  ListView->OnColumnResize = [this](TExpListView*, std::int32_t, std::int32_t) { MoveValueEditor(); };
  ListView->OnEndColumnResize = [this](TExpListView*, std::int32_t, std::int32_t) { MoveValueEditor(); };
  connect(ListView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MoveValueEditor(); });
  // The idle check keeps the actions in step with a device that goes online or offline without any
  // event reaching this form.
  ConnectIdleCheck(this, [this] {
    if (FVariableDirItem) UpdateActions();
  });
}

TVarAppViewForm::~TVarAppViewForm() = default;

void TVarAppViewForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate: Create(); break;
    case vaShow: Show(); break;
    case vaHide: Hide(); break;
    case vaDestroy:
      // The task goes before the client, because its Work still uses the client.
      WorkTask.reset();
      FServiceClient.reset();
      break;
    case vaInit:
    case vaDone: break;
  }
}

void TVarAppViewForm::Create() {
  IsButtonVisibilityChanged = true;
  FServiceClient = std::make_unique<TVariableClient>();
  // The callbacks are set here, ahead of the Connect in Show, so no notification can arrive
  // without a receiver.
  FServiceClient->OnUpdate = [this](TServiceClient*) { ServiceClientUpdate(); };
  FServiceClient->OnExecute = [this](TServiceClient*) { ServiceClientExecute(); };
  if (const TVariableManager* manager = VariableManager())
    FServiceClient->TakeDisplayInfo(manager->ShowDetails(), std::span(manager->ColsWidth).first(VarDefaultWidthColumns),
                                    ApplicationState().ScaleFactor);
  // Comes after the stored widths are taken over, so the Attr column starts at width 0 whatever
  // they contain.
  FServiceClient->SetColWidth(colAttr, 0);
  WorkTask = std::make_unique<TMxTask>("VarViewer");
  WorkTask->OnExecute = [this](TMxTask* Task) { Work(Task); };
  // Set before the task starts: its first pass then just waits until Show raises the signal.
  WorkState = wsReady;
  WorkTask->Start();
}

TDevice* TVarAppViewForm::Device() const { return FVariableService ? FVariableService->Device() : nullptr; }

// Only dtOnline counts. A device whose connection is lost keeps its rows, but reading and writing
// are disabled.
bool TVarAppViewForm::Online() const {
  const TDevice* device = Device();
  return device && device->DeviceType() == dtOnline;
}

void TVarAppViewForm::Show() {
  // The single reads of the cycle start again at the first row of the new section.
  CycUpdateIndex = 0;
  const TModelItem* model = AppView->Model();
  FVariableDirItem = model ? model->Data().As<TDirItem>() : nullptr;
  FVariableService = FVariableDirItem ? FVariableDirItem->Service() : nullptr;
  const TDevice* device = Device();
  // Without a device the user name is empty, which gives the masks of OtherUser. The masks must be
  // set before the rows and the editor are built.
  const TUserMasks& masks = MasksOf(device ? WideToAnsi(device->GetStrVar(u"UserName")) : AnsiString());
  FPermissionRead = masks.Read;
  FPermissionWrite = masks.Write;
  // The modes the rows are built with are remembered, so that UpdateActions can notice a later
  // change and rebuild them.
  FUPIDDispMode = ApplicationState().UPIDDispMode;
  FRawDataDispMode = ApplicationState().RawDataDispMode;
  if (TPropertyInspector* inspector = PropertyInspector()) {
    if (FVariableDirItem && FVariableDirItem->PropList().GetCount() > 0)
      inspector->EditObjectProperties(FVariableDirItem, &FVariableDirItem->PropList());
    else
      inspector->Clear();
  }
  if (FVariableDirItem && FVariableDirItem->PropList().GetCount() > 0) ListView->headerItem()->setText(colUPID, "UPID");
  // A request left over from an earlier section would otherwise make Request refuse each new one.
  FStatus = stReady;
  if (FVariableService) FServiceClient->Connect(&FVariableService->Provider());
  UpdateListView();
  ListView->clearSelection();
  ListView->hide();
  ListView->show();
  MoveValueEditor();
  ApplyDetailColumns();
  UpdateActions();
  ReadAndSaveFlag = false;
  // The state changes before the signal is raised: a task woken while still in wsReady would only
  // go back to waiting.
  WorkState = wsShow;
  WorkSignal.SetReady(true);
}

void TVarAppViewForm::Hide() {
  // Widths are kept only while the details are shown. With hidden details those columns measure 0,
  // and storing that would lose the user's widths.
  if (FServiceClient->FShowDetails)
    for (int i = 0; i < ColumnCount; ++i) FServiceClient->SetColWidth(i, ListView->columnWidth(i));
  // A log-out frees the service before its view hides; the service's end disconnects our client.
  TReadMultValue* reader =
      FServiceClient->GetConnected() && FVariableService ? FVariableService->ReadMultValue() : nullptr;
  if (reader && reader->GetMultValuesEnabled(FVariableDirItem)) reader->DelCyclicList(FVariableDirItem);
  // Stops the cycle before the section and the service are let go; the task's next pass finds
  // wsReady and sleeps.
  WorkState = wsReady;
  if (reader) reader->SetIdle();
  if (FServiceClient->GetConnected()) FServiceClient->Disconnect();
  // From here on the handlers that test the section do nothing, and no row may outlive it, so the
  // rows are cleared below.
  FVariableDirItem = nullptr;
  FVariableService = nullptr;
  SelVarItem = nullptr;
  ClearRows();
  if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
}

void TVarAppViewForm::ClearRows() {
  // Emptying the list changes the selection; with the signals blocked its handler does not run
  // halfway through. The editor is therefore hidden by hand.
  const QSignalBlocker blocker(ListView);
  ListView->clear();
  ValueEditor->hide();
}

// From the section's destructor: nothing here may reach into the variable service, which
// may be freeing it right now. The reader has let go of it already (the service's watch).
void TVarAppViewForm::SectionFreed(const TDirItem* Dir) {
  // The notice comes for other sections as well, so only the one on display is acted on.
  if (Dir != FVariableDirItem) return;
  FVariableDirItem = nullptr;
  FVariableService = nullptr;
  SelVarItem = nullptr;
  WorkState = wsReady;
  ClearRows();
  UpdateActions();
}

void TVarAppViewForm::VariableFreed(const TVarItem* Var) {
  // The pointer is only compared, never followed, since the variable is on its way out.
  if (SelVarItem == Var) SelVarItem = nullptr;
  const QSignalBlocker blocker(ListView);
  // Runs from the last row to the first because taking a row out shifts the ones after it. The
  // taken item belongs to the caller, hence the delete.
  for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i)
    if (RowVar(ListView->topLevelItem(i)) == Var) delete ListView->takeTopLevelItem(i);
  // With the signals blocked the selection handler did not run, so an editor left without a row is
  // hidden here.
  if (!SelectedItem()) ValueEditor->hide();
}

// ---- Actions ----

// The commander's print prints the list.
void TVarAppViewForm::ActionUpdate(QAction* Action, bool& Handled) {
  // Only the print action is claimed; leaving Handled untouched lets the others be answered
  // elsewhere.
  if (ActionTag(Action) == PrintActionTag) {
    Action->setEnabled(Device() && FVariableService);  // what the printout's head needs
    Handled = true;
  }
  StatusBarUpdate();
}

void TVarAppViewForm::ActionExecute(QAction* Action, bool& Handled) {
  if (ActionTag(Action) != PrintActionTag) return;
  ActionExecuteFilePrint();
  Handled = true;
}

void TVarAppViewForm::StatusBarUpdate() { ShowParameterReading(StatusPanels[1], Device()); }

void TVarAppViewForm::UpdateActions() {
  const TApplicationState& state = ApplicationState();
  // The new modes are stored before the rows are rebuilt, so the list is rebuilt once per change
  // and not at each idle check.
  if (FVariableDirItem && (state.UPIDDispMode != FUPIDDispMode || state.RawDataDispMode != FRawDataDispMode)) {
    FUPIDDispMode = state.UPIDDispMode;
    FRawDataDispMode = state.RawDataDispMode;
    UpdateListView();
  }
  const TVarItem* var = SelectedVar();
  const bool online = Online();
  const bool memory = var && var->FVarSourceType == vstMemory;
  AcReadVar->setEnabled(online && var);
  AcWriteVar->setEnabled(online && var && Writable(*var));
  AcReadAll->setEnabled(online);
  AcReadAllCyc->setEnabled(online);
  // The section needs no test: a selected variable implies a row, and the rows are cleared
  // whenever the section goes. In a user-defined section any variable can be removed, elsewhere
  // only memory variables.
  AcRemoveVar->setEnabled(memory || (var && FVariableDirItem->FUserDefined));
  AcProperties->setEnabled(memory);
  AcNewVarUpdate();
  StatusBarUpdate();
}

void TVarAppViewForm::ApplyDetailColumns() {
  // Despite its name, HideDetails is true while the details are shown: it selects the caption
  // "Hide Details" for what the action would do next. The columns up to Value keep their width
  // either way.
  HideDetails = FServiceClient->FShowDetails;
  for (int i = 0; i < ColumnCount; ++i)
    ListView->setColumnWidth(i, HideDetails || i <= colValue ? FServiceClient->GetColWidth(i) : 0);
  Caption(ActShowDetails, HideDetails ? u"ActCap_ParaHideDetails" : u"ActCap_ParaShowDetails",
          HideDetails ? "Hide Details" : "Show Details");
  Caption(AcReadVar, u"ActCap_VarRead", "Read Variable");
  Caption(AcWriteVar, u"ActCap_VarWrite", "Write Variable");
  Caption(AcReadAll, u"ActCap_VarReadAll", "Read All");
  Caption(AcReadAllCyc, u"ActCap_VarReadAllCyclic", "Read All Variables Cycled");
  Caption(AcRemoveVar, u"ActCap_VarRemove", "&Remove");
  Caption(AcProperties, u"ActCap_VarProperties", "Edit &Properties");
}

void TVarAppViewForm::ActShowDetailsExecute() {
  const bool shown = FServiceClient->FShowDetails;
  for (int i = colRawData; i < ColumnCount; ++i) {
    // The width is saved before the column is collapsed. A RawData column dragged to 90 pixels is
    // stored as 90 and set to 0, and the next click brings back 90.
    if (shown) FServiceClient->SetColWidth(i, ListView->columnWidth(i));
    ListView->setColumnWidth(i, shown ? 0 : FServiceClient->GetColWidth(i));
  }
  // Switched only after the loop, which works from the old state.
  FServiceClient->FShowDetails = !shown;
  HideDetails = !shown;
  Caption(ActShowDetails, HideDetails ? u"ActCap_ParaHideDetails" : u"ActCap_ParaShowDetails",
          HideDetails ? "Hide Details" : "Show Details");
  MoveValueEditor();
}

void TVarAppViewForm::UpdateButtonVisibility(bool UserDefined) {
  for (QAction* entry : FUserButtons) entry->setVisible(UserDefined);
}

// ---- Requests ----

void TVarAppViewForm::Request(TStatus Status) {
  // One request at a time: while another is waiting, or without a connection, the new one is
  // dropped and not queued. FStatus goes back to stReady in ServiceClientExecute.
  if (FStatus != stReady || !FServiceClient || !FServiceClient->GetConnected()) return;
  FStatus = Status;
  FServiceClient->Request();
}

void TVarAppViewForm::ServiceClientExecute() {
  // Taken when the request is carried out, not when it was filed, so it is the row selected now.
  TVarItem* var = SelectedVar();
  // A request of a section freed since has nothing left to ask.
  if (!FVariableDirItem) FStatus = stReady;
  switch (FStatus) {
    case stReady:
    // Nothing to ask for, so the service is given back at once.
    case stGlobalRead: FServiceClient->Release(); return;
    case stReadVar:
    case stWriteVar:
      // The variables note their wishes between PrepareValueRequest and ExecuteValueRequest; the
      // latter runs even when no variable is selected or the write is not permitted.
      FVariableService->PrepareValueRequest();
      if (var) {
        SelVarItem = var;
        if (FStatus == stReadVar)
          var->RequestRead();
        else if (Writable(*var))
          var->RequestWrite();
      }
      FVariableService->ExecuteValueRequest();
      break;
    case stReadAll:
    case stReadAllAndSave:
      ExecuteReadAll();
      // Assigned on each Read All, so a plain one also cancels a save still outstanding.
      // ServiceClientUpdate looks at the flag when the values arrive.
      ReadAndSaveFlag = FStatus == stReadAllAndSave;
      break;
    case stRemoveVar: RemoveSelected(); break;
    case stCycledUpdate: ExecuteCycledUpdate(); break;
  }
  // Ready for the next request as soon as this one is handed over; the values themselves may
  // arrive later.
  FStatus = stReady;
}

void TVarAppViewForm::ExecuteReadAll() {
  FVariableService->PrepareValueRequest();
  TReadMultValue* reader = FVariableService->ReadMultValue();
  // If the multi-value reader can handle this section, it takes the whole section for a single
  // pass; otherwise each row asks for its own value.
  if (reader && reader->GetMultValuesEnabled(FVariableDirItem)) {
    reader->AddOneWayList(FVariableDirItem);
  } else {
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) RowVar(ListView->topLevelItem(i))->RequestRead();
  }
  FVariableService->ExecuteValueRequest();
}

void TVarAppViewForm::ExecuteCycledUpdate() {
  TReadMultValue* reader = FVariableService->ReadMultValue();
  if (reader && reader->GetMultValuesEnabled(FVariableDirItem)) {
    // The section is entered only once, since the cycle may come through here repeatedly.
    if (!reader->ExistinCyclicList(FVariableDirItem)) reader->AddCyclicList(FVariableDirItem);
    return;
  }
  const int rows = ListView->topLevelItemCount();
  // Without the reader, each request reads one row. With three rows, three requests read rows 0, 1
  // and 2; the third also sets WaitFlag, so the cycle pauses before row 0 comes again.
  if (CycUpdateIndex < rows) {
    FVariableService->PrepareValueRequest();
    RowVar(ListView->topLevelItem(CycUpdateIndex))->RequestRead();
    FVariableService->ExecuteValueRequest();
  } else {
    // No read, so no notification will wake the cycle: it goes on to its pause now.
    WorkSignal.SetReady(true);
  }
  // Using >= also covers a list that has shrunk or is empty: an index of 4 with two rows left
  // reads nothing and starts over at 0.
  if (++CycUpdateIndex >= rows) {
    WaitFlag = true;
    CycUpdateIndex = 0;
  }
}

void TVarAppViewForm::RemoveSelected() {
  QTreeWidgetItem* item = SelectedItem();
  if (!item) return;
  const int index = ListView->indexOfTopLevelItem(item);
  // Chooses the neighbour to go on with before the variable disappears: the row above, or the
  // second row when the first is removed. Removing row 3 leaves row 2 chosen.
  if (index > 0) {
    SelVarItem = RowVar(ListView->topLevelItem(index - 1));
  } else if (ListView->topLevelItemCount() > 1) {
    SelVarItem = RowVar(ListView->topLevelItem(1));
    ShowVarProperties(SelVarItem);
  }
  // Must be last: freeing the variable makes VariableFreed delete its row, so neither the item nor
  // the variable may be used after it.
  RowVar(item)->Delete();
}

void TVarAppViewForm::ServiceClientUpdate() {
  if (!FVariableDirItem) return;
  UpdateListView();
  if (ReadAndSaveFlag) {
    // Cleared before saving, because an error message there lets further updates in, and they must
    // not save again.
    ReadAndSaveFlag = false;
    // The cycle is woken before the save, which can stay in a message box for as long as the user
    // leaves it open.
    WorkSignal.SetReady(true);
    SaveReadValues();
  } else if (FStatus == stReady) {
    WorkSignal.SetReady(true);
  }
}

// ---- Cyclic reading ----

void TVarAppViewForm::WaitWork(std::int64_t Timeout) {
  // Lowered first, so that a signal still raised from earlier does not end this wait at once.
  WorkSignal.SetReady(false);
  WorkTask->WaitFor(&WorkSignal, Timeout);
}

void TVarAppViewForm::Work(TMxTask*) {
  // Each pass does one step and waits inside it, so an idle view costs no processor time.
  switch (WorkState) {
    case wsReady: WaitWork(MxNoTimeout); break;
    case wsShow: WorkShown(); break;
    case wsWait: break;
  }
}

void TVarAppViewForm::WorkShown() {
  const TDevice* device = Device();
  if (!device || device->DeviceType() != dtOnline) {
    // Any state other than online or connection lost ends the cycle until the section is shown
    // again.
    if (!device || device->DeviceType() != dtConnectionLost) WorkState = wsReady;
    // A lost connection is looked at again: the drive may come back.
    WaitWork(CycleCheckMs);
    return;
  }
  // The service can be used without a test, because the device above was obtained through it.
  if (FVariableService->ServiceStatus() != dsStarted || !FServiceClient->GetConnected()) {
    WaitWork(CycleCheckMs);
    return;
  }
  try {
    // A status of stCycledUpdate is the cycle's own request and does not hold it up; a request of
    // the user's does, until it has been carried out.
    if ((FStatus == stReady || FStatus == stCycledUpdate) && CycReadBtn->isChecked()) {
      if (WaitFlag) {
        // Set after the last row of a pass. The flag is used up here, so the following step reads
        // again.
        WaitFlag = false;
        WaitWork(CyclePauseMs);
      } else {
        RequestCycle();
        // No timeout: the update that follows the read raises the signal, and ExecuteCycledUpdate
        // raises it itself when it had no row to read.
        WaitWork(MxNoTimeout);
      }
    } else {
      // With the button up, or while a user's request waits, the section leaves the reader's
      // cyclic list.
      if (TReadMultValue* reader = FVariableService->ReadMultValue()) reader->DelCyclicList(FVariableDirItem);
      // With the button up and no request of the view's own pending, nothing is read until
      // the button is pressed, which sets the signal. A pending request is looked at again:
      // a cycle's last one may still put the section back into the reader's list.
      WaitWork(FStatus == stReady && !CycReadBtn->isChecked() ? MxNoTimeout : CycleCheckMs);
    }
  } catch (const std::exception& e) {
    // An exception is logged and the cycle tries again after the check time, so a single failed
    // step does not end the cyclic reading.
    LogError(std::string("VarViewer: ") + e.what());
    if (device->DeviceType() != dtOnline && device->DeviceType() != dtConnectionLost) WorkState = wsReady;
    WaitWork(CycleCheckMs);
  }
}

void TVarAppViewForm::RequestCycle() {
  FStatus = stCycledUpdate;
  // A request already waiting is not filed twice; it finds the new status when it is carried out.
  if (!FServiceClient->RequestPending()) FServiceClient->Request();
}

// ---- Value entry ----

void TVarAppViewForm::MoveValueEditor() {
  QTreeWidgetItem* item = SelectedItem();
  const TVarItem* var = RowVar(item);
  const QRect rect = item ? ListView->visualItemRect(item) : QRect();
  // The row's rectangle is relative to the viewport, which starts below the header. With a header
  // 24 pixels high, the first visible row lies at about 24 and passes the margin of 16; a row
  // scrolled up behind the header lies at about 0 and does not.
  const int top = ListView->viewport()->mapTo(ListView, rect.topLeft()).y();
  if (!FVariableDirItem || !var || top <= EditorTopMargin || !Writable(*var) || !ListView->isVisible()) {
    ValueEditor->hide();
    return;
  }
  const int left = ListView->viewport()->mapTo(ListView, QPoint(ListView->columnViewportPosition(colValue), 0)).x();
  ValueEditor->setGeometry(left, top, ListView->columnWidth(colValue), rect.height());
  // While the user is typing, only the position follows the row; an update of the list must not
  // overwrite the entry.
  if (!ValueEditor->hasFocus()) ValueEditor->setText(AnsiToQString(var->GetValueStr()));
  ValueEditor->show();
  ValueEditor->raise();
}

bool TVarAppViewForm::ListViewKeyPress(QChar Key) {
  if (!ValueEditor->isVisible() || !IsEntryKey(Key)) return false;
  // The focus moves first: the list's focusOutEvent calls MoveValueEditor, which may write the
  // variable's value into the editor. The typed key is set afterwards and replaces it.
  ValueEditor->setFocus();
  ValueEditor->setText(QString(Key));
  ValueEditor->setCursorPosition(1);
  return true;
}

void TVarAppViewForm::ValueEditorEnter() {
  TVarItem* var = SelectedVar();
  if (!var) return;
  const AnsiString text = FromText(ValueEditor->text());
  // An unchanged text is not set again; the editor is simply left.
  if (text != var->GetValueStr()) {
    try {
      var->SetValueStr(text);
    } catch (const std::exception& e) {
      // The editor keeps the text and the focus for a correction.
      ShowMessage(Utf8ToWide(e.what()));
      return;
    }
  }
  ValueEditor->deselect();
  ListView->setFocus();
  // The new value is shown in the rows only after this rebuild.
  UpdateListView();
}

void TVarAppViewForm::ValueEditorEscape() {
  // Discards the entry by putting the variable's current value back. The focus returns to the list
  // even when no variable is selected any more.
  if (const TVarItem* var = SelectedVar()) ValueEditor->setText(AnsiToQString(var->GetValueStr()));
  ListView->setFocus();
}

void TVarAppViewForm::ValueEditorDblClick() {
  TVarItem* var = SelectedVar();
  // Only Bool16 variables toggle. The comparison ignores the case, so "True" becomes "FALSE"; any
  // other text is left as it is and passed to the variable, which may refuse it with an exception.
  if (!var || var->GetVarType() != VarTypeBool16) return;
  const QString text = ValueEditor->text().toUpper();
  if (text == "TRUE")
    ValueEditor->setText("FALSE");
  else if (text == "FALSE")
    ValueEditor->setText("TRUE");
  try {
    var->SetValueStr(FromText(ValueEditor->text()));
  } catch (const std::exception& e) {
    // The variable may go with its list while the box is open: nothing is left to update.
    if (!TLookAgain(var).Run([&] {
          ShowMessage(Utf8ToWide(e.what()));
          return true;
        }))
      return;
  }
  ValueEditor->deselect();
  UpdateListView();
}

void TVarAppViewForm::ShowVarProperties(TVarItem* Var) {
  if (!Var) return;
  // Remembered even when there is no inspector.
  SelVarItem = Var;
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector) return;
  if (Var->PropList().GetCount() > 0)
    inspector->EditObjectProperties(Var, &Var->PropList());
  else
    inspector->Clear();
}

void TVarAppViewForm::StartVariableDrag() {
  // Cleared before the drag starts, so that later mouse moves do not begin a second one.
  BeginDrag = false;
  const TVarItem* var = SelectedVar();
  if (!var) return;
  // The drag carries the device's name and the variable's UPID, with the caption as its text.
  StartItemDrag(ListView, {true, var->Owner()->Device()->Name(), var->FDeviceUPID}, var->FCaption);
}

// ---- CSV ----

void TVarAppViewForm::SaveCurrentDirToFile(const WideString& FileName) {
  std::string text = "Caption;UPID;Value;RAWData\r\n";
  // Writes the rows in the order of the list, with the raw data in the format currently shown
  // there. A failure to write reaches the caller as an exception.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    const TVarItem* var = RowVar(ListView->topLevelItem(i));
    text += var->FCaption + ";" + IntToStr(var->FDeviceUPID) + ";" + var->GetValueStr() + ";" +
            var->GetRawDataStr(FRawDataDispMode) + "\r\n";
  }
  WriteFileAtomically(WideToPath(FileName), text);
}

void TVarAppViewForm::ReadAllAndSave() {
  // Tested before the dialog opens, since Request would drop the call anyway and the user would
  // have picked a file for nothing.
  if (FStatus != stReady || !FVariableDirItem) return;
  // The section or its service may be freed while the dialog is open. No name comes back then, and
  // an empty one means the user cancelled; both end here.
  const std::optional<WideString> name = TLookAgain(FVariableDirItem, FVariableService.get()).Run([] {
    return ExecuteSaveDialog(AnsiToWide(CsvFilter), u".csv");
  });
  if (!name || name->empty()) return;
  // Kept in a field because the file is written only when the values have arrived, long after this
  // method returned.
  FSaveFile = *name;
  Request(stReadAllAndSave);
}

void TVarAppViewForm::SaveReadValues() {
  try {
    SaveCurrentDirToFile(FSaveFile);
  } catch (const std::exception& e) {
    // Reported here because the caller is the service client's update callback, which should not
    // see the exception.
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
