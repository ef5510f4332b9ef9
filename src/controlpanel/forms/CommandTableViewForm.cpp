// The command table window's frame: the list, the actions and the status bar; see
// CommandTableViewForm.h. The entry panel is in CommandTableEditPanel.cpp.
#include "controlpanel/forms/CommandTableViewForm.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "controlpanel/CommandTableService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "curves/forms/CurveListView.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "parameters/values/ParameterManager.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "ui/ImageList.h"
#include "ui/forms/ColumnsFitTexts.h"
#include "ui/forms/NamedControl.h"
#include "variables/forms/VariableViewParts.h"

namespace vt {

namespace {

constexpr int UploadImage = 106, DownloadImage = 105, DeleteAllImage = 131, TableWarningImage = 115;
constexpr int Columns = 12;
const char* const ColumnCaptions[Columns] = {"ID",    "Name",  "Type",  "Par 1", "Par 2", "Par 3",
                                             "Par 4", "Par 5", "Par 6", "Par 7", "Par 8", "Sequenced Entry"};
// Zero-based: columns 0 to 2 hold the number, the name and the type, 3 to 10 the eight parameters,
// so the sequenced entry lands in 11. FillRow relies on this layout when it writes parameter i to
// column 3 + i; a column added in front moves both.
constexpr int SequencedColumn = 11;

QString Text(std::u16string_view Key) { return ToQString(GetInfoSysText(Key)); }

QAction* NewAction(QWidget* Owner, const char* Name, const char* Caption, const char* Hint = nullptr) {
  auto* action = Named(new QAction(Caption, Owner), Name);
  // Without a hint of its own the action shows its caption as the tooltip.
  action->setToolTip(Hint ? Hint : Caption);
  return action;
}

// The question's Yes while Table is still there: a log-out frees it while the question is open.
template <class TQuestion>
bool Agreed(const TCommandTableService* Table, TQuestion&& Question) {
  // The watch on Table spans the modal question, during which events still run. Callers may use
  // their own copy of the pointer only after this returned true.
  return TLookAgain(Table).Run(std::forward<TQuestion>(Question)) == mrYes;
}

TModalResult Ask(std::u16string_view Key, TMsgDlgType Type, TMsgDlgBtn Other) {
  return MessageDlg(GetInfoSysText(Key), Type, MsgDlgButton(mbYes) | MsgDlgButton(Other));
}

// Upper-case hexadecimal of at least Digits digits.
QString Hex(std::int32_t Value, int Digits) {
  // The cast to unsigned keeps a minus sign out of the text: -1 gives FFFFFFFF. Padding only fills
  // up and cuts nothing: 5 with two digits gives 05, while 0x123 with two digits stays 123.
  return QString::number(static_cast<std::uint32_t>(Value), 16).toUpper().rightJustified(Digits, '0');
}

}  // namespace

// "Unknown Command: " for a custom entry, else the command and its header.
QString EntryTypeText(const TCommandTableEntry& Entry, const TMotionCmd* Custom, const TMotionCmdCatalogue* Catalogue) {
  // An entry without a command is treated like a custom one, which also makes the dereferences
  // below valid. With master ID 31 and sub ID 10 the text is "Unknown Command: 1FAxh": two digits,
  // one digit, then the fixed "xh".
  if (!Entry.FMotionCmd || Entry.FMotionCmd == Custom)
    return "Unknown Command: " + Hex(Entry.FCustomMotionCmdMasterID, 2) + Hex(Entry.FCustomMotionCmdSubID, 1) + "xh";
  const AnsiString header = Catalogue ? Catalogue->GetHeaderValStr(*Entry.FMotionCmd) : AnsiString();
  return AnsiToQString(Entry.FMotionCmd->FCaption + " (" + header + ")");
}

// The sequenced entry's text; Warning when it names an entry that is not defined.
QString SequencedText(const TCommandTable& Table, std::int32_t Next, bool& Warning) {
  // Entry numbers start at 1, so zero, a negative number or one beyond the table's size all read
  // as "None" and never reach the lookup. Warning is only ever set here, not cleared; the caller
  // has to start it at false. An undefined entry 12 gives "12 (Not existing)" and the warning.
  if (Next <= 0 || Next > Table.GetMaxNumOfEntries()) return "None";
  const TCommandTableEntry& next = Table.GetCommandTableEntry(Next);
  if (next.FCmdExistingOnPC) return QString::number(Next) + " (" + AnsiToQString(next.FCmdName) + ")";
  Warning = true;
  return QString::number(Next) + " (Not existing)";
}

// ---- Factory ----

std::unique_ptr<TApplicationView> TCommandTableViewFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                                  TFormList& FFormList) {
  // The form goes to FFormList and the view to the caller, while the view's callback keeps the
  // bare pointer f. Moving the unique_ptr does not move the form, so f stays right, but the form
  // has to stay in the list for as long as the view can still call it.
  auto form = std::make_unique<TCommandTableViewForm>();
  TCommandTableViewForm* f = form.get();
  if (TDeviceManager* devices = DeviceManager()) f->LocalImageList = devices->ModelManager().ImageList();
  auto view = std::make_unique<TApplicationView>(this);
  view->SetPanel(f->CommandTablePanel);
  view->SetStatusBar(f->StatusBar);
  view->OnExecute = [f](TAppViewAction Action) { f->ApplicationExecute(Action); };
  OfferCommanderActions(*view, f);
  view->CommanderParent = A_CommanderParent;
  f->AppView = view.get();
  FFormList.push_back(std::move(form));
  return view;
}

// The sole instance owns the factory and the manager is handed a bare pointer to it, which is why
// RemoveCommandTableView has to take that pointer back before the factory is freed.
void InstallCommandTableView() {
  SoleInstance<TCommandTableViewFactory>() = std::make_unique<TCommandTableViewFactory>();
  if (CommandTableManager) CommandTableManager->RegisterViewFactory(SoleInstance<TCommandTableViewFactory>().get());
}

void RemoveCommandTableView() {
  // Unregisters only when the manager still points to this factory, so a different one registered
  // in the meantime stays. The reset comes last; done first, it would leave the manager with a
  // pointer to a freed object.
  if (CommandTableManager && CommandTableManager->ModelView() == SoleInstance<TCommandTableViewFactory>().get())
    CommandTableManager->RegisterViewFactory(nullptr);
  SoleInstance<TCommandTableViewFactory>().reset();
}

// ---- The form ----

TCommandTableViewForm::TCommandTableViewForm() {
  setObjectName("CommandTableViewForm");
  CommandTablePanel = Named(new QWidget(this), "CommandTablePanel");
  auto* layout = new QVBoxLayout(CommandTablePanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The actions come first because BuildListPanel puts them on the buttons, the list and the popup
  // menu. The order in which the panels are built does not set their place on screen; the
  // addWidget calls below do that.
  BuildActions();
  BuildEditPanel();
  BuildListPanel();
  layout->addWidget(EditPanel);
  layout->addWidget(Panel1);
  layout->addWidget(ListView, 1);
  StatusBar = Named(new QStatusBar(this), "StatusBar");
  // Panel 0 holds the window's title, 1 the list's selection, 2 the hint on entries marked for
  // pasting and 3 the parameter reading hint. The last is added as a permanent widget, which Qt
  // keeps at the right end and does not cover with temporary messages.
  constexpr int widths[4] = {120, 100, 850, 150};
  for (int i = 0; i < 4; ++i) {
    StatusPanels[i] = Named(new QLabel(StatusBar), QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(widths[i]);
    if (i < 3)
      StatusBar->addWidget(StatusPanels[i]);
    else
      StatusBar->addPermanentWidget(StatusPanels[i]);
  }
  StatusPanels[0]->setText("Command Table");
  StatusPanels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Needs both StatusBar and Panel1, so it is made after them. The cancel callback asks
  // Connected() first, because the service may be gone by the time the button is pressed.
  DownloadProgress = std::make_unique<TTransferProgress>(*StatusBar, *Panel1, [this] {
    if (Connected()) FCommandTableService->CancelDownload();
  });
  auto* buttons = static_cast<QHBoxLayout*>(Panel1->layout());
  buttons->insertWidget(buttons->indexOf(ChangeWarnBtn), DownloadProgress->CancelButton);
  // The bar follows the download as the events come, not only at the commander's updates.
  ConnectIdleCheck(this, [this] { ShowDownload(); });
  // Has to follow the creation of DownloadProgress, which UpdateActions uses through ShowDownload.
  // No service is bound yet, so this first pass disables the window's actions.
  UpdateActions();
}

TCommandTableViewForm::~TCommandTableViewForm() {
  // The client's OnUpdate calls into this form, so the connection is cut while the form's members
  // still exist.
  if (Connected()) FServiceClient->Disconnect();
}

void TCommandTableViewForm::BuildActions() {
  Upload = NewAction(this, "Upload", "Upload from Controller", "Upload Command Table from Controller");
  Download = NewAction(this, "Download", "Download to Controller", "Download Command Table to Controller");
  DeleteTable = NewAction(this, "DeleteTable", "Delete All", "Delete all Entries of the Command Table");
  CreateEntry = NewAction(this, "CreateEntry", "Create Entry");
  DeleteSelection = NewAction(this, "DeleteSelection", "Delete");
  CopySelection = NewAction(this, "CopySelection", "Copy");
  CutSelection = NewAction(this, "CutSelection", "Cut");
  PasteSelection = NewAction(this, "PasteSelection", "Paste");
  DeleteSelection->setShortcut(QKeySequence::Delete);
  CopySelection->setShortcut(QKeySequence("Ctrl+C"));
  CutSelection->setShortcut(QKeySequence("Ctrl+X"));
  PasteSelection->setShortcut(QKeySequence("Ctrl+V"));
  // A log-out frees the service while a shortcut or the popup may still trigger.
  const auto on = [this](QAction* Action, std::function<void()> Execute) {
    // Each action goes through this one check, so the Execute functions may use
    // FCommandTableService without asking again at their start. UpdateActions runs in either case
    // and brings the enabled states up to date after the operation, or after a log-out.
    QObject::connect(Action, &QAction::triggered, this, [this, Execute = std::move(Execute)] {
      if (Connected()) Execute();
      UpdateActions();
    });
  };
  on(Upload, [this] { UploadExecute(); });
  on(Download, [this] { DownloadExecute(); });
  on(DeleteTable, [this] { DeleteTableExecute(); });
  on(CreateEntry, [this] { CreateEntryExecute(); });
  // Delete, copy and cut share one pattern: InitSelectionList begins a multi selection in the
  // service and adds the selected rows, and the End call then says what it is for. The two calls
  // belong together and in this order.
  on(DeleteSelection, [this] {
    InitSelectionList();
    FCommandTableService->EndMultiSelectionForDeletion();
  });
  on(CopySelection, [this] {
    InitSelectionList();
    FCommandTableService->EndMultiSelectionForCopy();
  });
  on(CutSelection, [this] {
    InitSelectionList();
    FCommandTableService->EndMultiSelectionForCut();
  });
  // Turns the zero-based row into an entry number: with row 4 selected, pasting starts at entry 5.
  // UpdateActions enables Paste only with exactly one row selected, so CurrentRow() does not give
  // -1 here.
  on(PasteSelection, [this] { FCommandTableService->PasteMultiSelection(CurrentRow() + 1); });
}

void TCommandTableViewForm::BuildListPanel() {
  Panel1 = Named(new QWidget(CommandTablePanel), "Panel1");
  Panel1->setFixedHeight(32);
  auto* bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(2, 2, 2, 2);
  const auto button = [this](const char* Name, int Width, QAction* Action) {
    auto* b = Named(new QToolButton(Panel1), Name);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // With a default action the button takes over its text, icon, tooltip and enabled state, so
    // UpdateActions and Bind need to change only the action. ChangeWarnBtn has none and is set
    // directly.
    if (Action) b->setDefaultAction(Action);
    // The design width, wider when the caption needs it (a minimum set replaces the
    // button's own, which would keep its caption whole).
    b->setMinimumWidth(std::max(Width, b->sizeHint().width()));
    return b;
  };
  SpeedButton1 = button("SpeedButton1", 150, Download);
  SpeedButton2 = button("SpeedButton2", 150, Upload);
  ChangeWarnBtn = button("ChangeWarnBtn", 350, nullptr);
  ChangeWarnBtn->setAutoRaise(true);
  ChangeWarnBtn->hide();
  bar->addWidget(SpeedButton1);
  bar->addWidget(SpeedButton2);
  bar->addWidget(ChangeWarnBtn);
  bar->addStretch();
  ListView = Named(new QTreeWidget(CommandTablePanel), "ListView");
  ListView->setColumnCount(Columns);
  ListView->setHeaderLabels([] {
    QStringList labels;
    for (const char* caption : ColumnCaptions) labels << caption;
    return labels;
  }());
  // Each column starts as wide as its caption and grows to its cells; the last one takes
  // the room left, so that all of them show beside each other at once.
  for (int i = 0; i < Columns; ++i) ListView->setColumnWidth(i, ListView->header()->sectionSizeHint(i));
  ListView->header()->setStretchLastSection(true);
  KeepColumnsFittingTexts(ListView);
  ListView->setRootIsDecorated(false);
  ListView->setUniformRowHeights(true);
  ListView->setAllColumnsShowFocus(true);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Grid lines; the selection keeps its colours also while the list has no focus.
  ListView->setStyleSheet(
      "QTreeWidget::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
      "QTreeWidget::item:selected { background: #3874d8; color: white; }");
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  for (QAction* action : {DeleteSelection, CopySelection, CutSelection, PasteSelection, CreateEntry}) {
    // The shortcut works only while the list itself has the focus. With a wider context, Ctrl+C or
    // Delete typed in a field of the entry panel could act on table entries instead of text.
    action->setShortcutContext(Qt::WidgetShortcut);
    ListView->addAction(action);
  }
  PopupMenu1 = Named(new QMenu(ListView), "PopupMenu1");
  PopupMenu1->addActions({DeleteSelection, CopySelection, CutSelection, PasteSelection, CreateEntry, DeleteTable});
  OfferObjectInspector(PopupMenu1, AppView);
  QObject::connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // Brings the enabled states up to date before the menu is seen. popup() returns at once, so
    // events go on while the menu is open, and the check in BuildActions still has to hold when an
    // item is picked.
    UpdateActions();
    PopupShown()(*PopupMenu1);
    PopupMenu1->popup(ListView->viewport()->mapToGlobal(At));
  });
  QObject::connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { SelectTableEntry(); });
  QObject::connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
  // Sends the list's key and focus events through eventFilter below; without it Enter and Escape
  // would not reach ListViewKey.
  ListView->installEventFilter(this);
}

bool TCommandTableViewForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ListView && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      ListViewKey(key);
      // True swallows the key, so the tree widget does not act on it as well. The focus event
      // below is only observed and goes on to the list.
      return true;
    }
  }
  if (Watched == ListView && Event->type() == QEvent::FocusIn) SetObjPropEditorForService();
  return QWidget::eventFilter(Watched, Event);
}

// ---- View actions ----

void TCommandTableViewForm::ApplicationExecute(TAppViewAction Action) {
  // Remembers the display modes in force at creation. UpdateActions compares against them and
  // rebuilds the texts only after a change.
  if (Action == vaCreate) {
    FUPIDDispMode = ApplicationState().UPIDDispMode;
    FRawDataDispMode = ApplicationState().RawDataDispMode;
  } else if (Action == vaShow) {
    // A missing view, model or service ends in a null pointer, and so does a service of another
    // type through the dynamic_cast. Bind then treats showing the view like hiding it.
    TDeviceService* service = AppView && AppView->Model() ? AppView->Model()->Data().As<TDeviceService>() : nullptr;
    Bind(dynamic_cast<TCommandTableService*>(service));
  } else if (Action == vaHide) {
    Bind(nullptr);
  }
}

void TCommandTableViewForm::Bind(TCommandTableService* AService) {
  // The old connection goes before anything else changes. From here until Connect below,
  // Connected() is false, so selection signals raised by clearing the list return at once instead
  // of using a service that may be freed.
  if (Connected()) FServiceClient->Disconnect();
  // The inspector shows nothing of a service that goes, even one a log-out already freed:
  // only the address its list had is compared.
  if (TPropertyInspector* inspector = PropertyInspector(); inspector && inspector->IsAssignedTo(FServicePropertyList))
    inspector->Clear();
  FCommandTableService = AService;
  FServicePropertyList = AService ? &AService->PropertyList() : nullptr;
  const QIcon warning = Image(TableWarningImage);
  SpeedButton1->setIcon(Image(DownloadImage));
  SpeedButton2->setIcon(Image(UploadImage));
  Download->setIcon(Image(DownloadImage));
  Upload->setIcon(Image(UploadImage));
  DeleteTable->setIcon(Image(DeleteAllImage));
  ChangeWarnBtn->setIcon(warning);
  if (!AService) {
    ListView->clear();
    UpdateActions();
    return;
  }
  // The working copy may still point to a command from the service bound before. It is reset to
  // the new service's default before the combo boxes are filled.
  FMotionCmd = nullptr;
  AService->InitDefaultMotionCmd(FMotionCmd, FMotionCmdParValueList);
  FCustomMotionCmdMasterID = FCustomMotionCmdSubID = 0;
  InitMotionCmdIDCbos();
  InitCommandCategoryCbo();
  InitCommandTypeCboForNewCategory();
  // The client is made at the first bind and reused for later ones, so its callback is set once.
  if (!FServiceClient) {
    FServiceClient = std::make_unique<TServiceClient>();
    FServiceClient->OnUpdate = [this](TServiceClient*) { ServiceClientUpdate(); };
  }
  FServiceClient->Connect(&AService->Provider());
  // The permission mask comes from the device's user name and goes into every parameter text
  // FillRow asks for. It therefore has to be set before the ServiceClientUpdate that ends this
  // method, which in turn needs the connection made above, since UpdateListView does nothing
  // without one.
  FPermission = UserLevelMask(AService->Device()->GetStrVar(u"UserName"));
  FMultiSelected = false;
  ServiceClientUpdate();
}

// The full refresh, run at binding and at each update of the service. The list comes first, as the
// selection below needs its rows; then the panel is loaded anew from the entry the service has
// selected, which replaces what its working copy held.
void TCommandTableViewForm::ServiceClientUpdate() {
  UpdateListView();
  FEditTableEntryIndex = FCommandTableService->FSelectedTableEntry;
  if (QTreeWidgetItem* item = ListView->topLevelItem(FEditTableEntryIndex - 1)) {
    // Without the blocker the selection change would run SelectTableEntry, which writes the
    // selected entry back to the service and loads the panel a second time.
    const QSignalBlocker quiet(ListView);
    // The flag moves the current row without selecting or deselecting anything, so rows FillRow
    // selected for a multi selection stay selected. Only when none is selected does the current
    // row become the selection.
    ListView->setCurrentItem(item, 0, QItemSelectionModel::Current);
    if (ListView->selectedItems().isEmpty()) item->setSelected(true);
  }
  InitEditValuesForNewEntry();
  UpdateEditView();
  UpdateStatusBar();
  UpdateStatusBarParameterPart();
  UpdateActions();
}

void TCommandTableViewForm::UpdateStatusBarParameterPart() {
  if (!Connected()) return;
  const TParameterService* parameters = FCommandTableService->Drive().Parameters;
  StatusPanels[3]->setText(parameters && parameters->ReadFlag ? ParametersBeingReadText : "");
}

// The test for whether FCommandTableService may be used. That pointer is not cleared when a
// log-out frees the service, so comparing it with null proves nothing; the client is asked
// instead.
bool TCommandTableViewForm::Connected() const { return FServiceClient && FServiceClient->GetConnected(); }

bool TCommandTableViewForm::Online() const { return Connected() && FCommandTableService->Online(); }

QIcon TCommandTableViewForm::Image(int Index) const {
  // Without an image list, or with an index that yields no image, the result is an empty icon, so
  // callers need no check of their own.
  const QImage image = LocalImageList ? LocalImageList->Image(Index) : QImage();
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// ---- The list ----

void TCommandTableViewForm::UpdateListView() {
  if (!Connected()) return;
  // FillRow sets the selection of each row; with signals on, every such change would run
  // SelectTableEntry in the middle of the rebuild.
  const QSignalBlocker quiet(ListView);
  const int size = FCommandTableService->GetMaxNumOfEntries();
  while (ListView->topLevelItemCount() > size) delete ListView->takeTopLevelItem(ListView->topLevelItemCount() - 1);
  // Entry numbers start at 1 and belong to row n - 1. The ascending order matters: FillRow appends
  // a missing row at the end, which is the right place only when all rows before it exist.
  for (int n = 1; n <= size; ++n) FillRow(n);
}

void TCommandTableViewForm::FillRow(int N) {
  QTreeWidgetItem* item = ListView->topLevelItem(N - 1);
  if (!item) item = new QTreeWidgetItem(ListView);
  const TCommandTableEntry& entry = FCommandTableService->GetCommandTableEntry(N);
  // The selection mirrors the entries marked in the service. While no multi selection is valid
  // every row is deselected, and ServiceClientUpdate then selects the current one again.
  item->setSelected(FCommandTableService->MultiSelectionValid() && entry.FSelected);
  item->setText(0, QString::number(N));
  // Rows are reused from one update to the next, so old texts and warning icons have to go first.
  // An entry that is not defined stops after this and shows only its number.
  for (int column = 1; column < Columns; ++column) {
    item->setText(column, {});
    item->setIcon(column, {});
  }
  if (!entry.FCmdExistingOnPC) return;
  item->setText(1, AnsiToQString(entry.FCmdName));
  item->setText(2, EntryTypeText(entry, FCommandTableService->CustomMotionCmd(), FCommandTableService->Catalogue()));
  const QIcon warning = Image(TableWarningImage);
  for (int i = 0; i < ParRows; ++i) {
    AnsiString desc;
    bool warn = false;
    entry.GetCmdParDesc(i, true, FPermission, desc, warn);
    item->setText(3 + i, AnsiToQString(desc));
    if (warn) item->setIcon(3 + i, warning);
  }
  bool warn = false;
  item->setText(SequencedColumn, SequencedText(*FCommandTableService, entry.FNextSeqCmdID, warn));
  if (warn) item->setIcon(SequencedColumn, warning);
}

int TCommandTableViewForm::SelectedCount() const { return static_cast<int>(ListView->selectedItems().size()); }

// The row of the first selected item; -1 without selection.
int TCommandTableViewForm::CurrentRow() const {
  // The selected items are not taken to come in row order, so the smallest row is searched: rows 7
  // and 3 give 3. The -1 stands for "none yet" and is also the result without a selection.
  int first = -1;
  for (QTreeWidgetItem* item : ListView->selectedItems()) {
    const int row = ListView->indexOfTopLevelItem(item);
    if (first < 0 || row < first) first = row;
  }
  return first;
}

void TCommandTableViewForm::SelectTableEntry() {
  // An empty selection is ignored, so the panel and the service keep the entry they had.
  if (!Connected() || SelectedCount() == 0) return;
  FMultiSelected = SelectedCount() > 1;
  QTreeWidgetItem* current = ListView->currentItem();
  // The current row can be unselected, for example after a Ctrl+click that removed it from the
  // selection. With row 2 still selected and row 5 current, the topmost selected row counts, and
  // entry 3 goes to the panel.
  const int row = current && current->isSelected() ? ListView->indexOfTopLevelItem(current) : CurrentRow();
  FCommandTableService->FSelectedTableEntry = row + 1;
  FEditTableEntryIndex = row + 1;
  InitEditValuesForNewEntry();
  UpdateEditView();
  UpdateStatusBar();
  UpdateActions();
}

void TCommandTableViewForm::InitSelectionList() {
  // Begins a multi selection that the caller has to finish with one of the service's
  // EndMultiSelection calls.
  FCommandTableService->BeginMultiSelection();
  for (int row = 0; row < ListView->topLevelItemCount(); ++row)
    if (ListView->topLevelItem(row)->isSelected()) FCommandTableService->AddToMultiSelection(row + 1);
}

void TCommandTableViewForm::UpdateStatusBar() {
  if (!Connected()) return;
  // Two different things are shown: panel 1 tells what is selected in the list, panel 2 what is
  // marked in the service for pasting. They need not agree, and panel 2 is empty while no multi
  // selection is valid.
  const int selected = SelectedCount();
  if (selected >= 2)
    StatusPanels[1]->setText(QString::number(selected) + " selected");
  else
    StatusPanels[1]->setText(selected == 1 ? QString::number(CurrentRow() + 1) + "/255" : QString());
  if (!FCommandTableService->MultiSelectionValid()) return StatusPanels[2]->clear();
  const int count = FCommandTableService->MultiSelectionNoOfEntries();
  const bool one = count < 2;
  StatusPanels[2]->setText(
      QString::number(count) + (one ? "entry ready for " : " entries ready for ") +
      (FCommandTableService->MultiSelectionPurpose() == mspCutSelection ? "cut/paste" : "copy/paste") +
      (one ? ". Please select paste position." : ". Please select beginning of paste range."));
}

void TCommandTableViewForm::ListViewDblClick() {
  // For a defined entry the name field takes the focus; for an undefined one the entry is created,
  // if that is enabled. Enter in the list takes the same path through ListViewKey.
  if (FCmdExistingOnPC && CommandNameEdt->isVisible())
    CommandNameEdt->setFocus();
  else if (CreateEntry->isEnabled())
    CreateEntry->trigger();
}

void TCommandTableViewForm::ListViewKey(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    ListViewDblClick();
  } else if (Key == Qt::Key_Escape && Connected()) {
    FCommandTableService->ClearMultiSelection();
  }
}

// ---- Actions ----

// A log-out frees the service before the view hides: only a connected client has one.
void TCommandTableViewForm::UpdateActions() {
  const bool service = Connected();
  // Counting zero rows without a service is what protects the conditions below: they test selected
  // == 1 before they touch FCommandTableService, so the pointer is not used after a log-out.
  const int selected = service ? SelectedCount() : 0;
  const bool ready = service && FCommandTableService->GetReady();
  for (QAction* action : {DeleteSelection, CopySelection, CutSelection}) action->setEnabled(selected >= 1);
  PasteSelection->setEnabled(selected == 1 && FCommandTableService->MultiSelectionValid());
  // Only an entry number that is still free can be created, and only with a single row selected.
  CreateEntry->setEnabled(selected == 1 &&
                          !FCommandTableService->GetCommandTableEntry(FEditTableEntryIndex).FCmdExistingOnPC);
  DeleteTable->setEnabled(ready && FCommandTableService->GetCmdsExistingOnPC());
  const bool transfer = Online() && ready;
  Upload->setEnabled(transfer);
  Download->setEnabled(transfer);
  for (const auto& [action, key] : {std::pair{Upload, u"ActCap_CTUpload"}, std::pair{Download, u"ActCap_CTDownload"}}) {
    const QString caption = Text(key);
    // A key without a text keeps the caption set in BuildActions. An unchanged caption is skipped,
    // as this runs at every update of the commander and would otherwise set the same text again
    // and again.
    if (caption.isEmpty() || action->text() == caption) continue;
    action->setText(caption);
    action->setToolTip(caption);
  }
  const bool changed = Online() && FCommandTableService->Modified();
  if (changed) ChangeWarnBtn->setText(Text(u"Msg_CTChanged"));
  ChangeWarnBtn->setVisible(changed);
  ShowDownload();
  const TApplicationState& state = ApplicationState();
  if (service && (state.UPIDDispMode != FUPIDDispMode || state.RawDataDispMode != FRawDataDispMode)) {
    // The new modes are stored before the texts are rebuilt, so the next call finds no difference
    // and does not rebuild again.
    FUPIDDispMode = state.UPIDDispMode;
    FRawDataDispMode = state.RawDataDispMode;
    UpdateListView();
    UpdateEditView();
  }
}

void TCommandTableViewForm::ShowDownload() {
  const bool downloading = Connected() && FCommandTableService->Downloading();
  DownloadProgress->Show(downloading, downloading ? FCommandTableService->TransferPercent() : 0);
}

void TCommandTableViewForm::UploadExecute() {
  TCommandTableService* table = FCommandTableService;
  // The Ctrl key is read before the question opens, since it may be released by the time the
  // question is answered. DownloadExecute does the same.
  const bool debug = TransferKeyState()() & Qt::ControlModifier;
  if (Agreed(table, [] { return Ask(u"UploadTableWarning", mtWarning, mbCancel); })) table->Upload(debug);
}

void TCommandTableViewForm::DownloadExecute() {
  TCommandTableService* table = FCommandTableService;
  const bool debug = TransferKeyState()() & Qt::ControlModifier;
  if (Agreed(table, [] { return Ask(u"DownloadTableWarning", mtWarning, mbCancel); })) table->Download(debug, nullptr);
}

// The window asks whether the drive's table goes too, not the service: a log-out while
// the question is open frees the service, and nothing may go on with it then.
void TCommandTableViewForm::DeleteTableExecute() {
  TCommandTableService* table = FCommandTableService;
  const std::u16string_view query = table->Online() ? u"DeleteTableQueryOnline" : u"DeleteTableQueryOffline";
  // The order of the conditions counts: table may be used only after Agreed returned true.
  // Online() is asked again after the deletion, as the state may have changed since the query text
  // was chosen; offline, or when DeleteTable reports false, the drive's table is left alone.
  if (!Agreed(table, [query] { return Ask(query, mtConfirmation, mbCancel); }) || !table->DeleteTable() ||
      !table->Online())
    return;
  const auto onDrive = [] {
    return MessageDlg(GetInfoSysText(u"DeleteTableOnVxQuery"), mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo),
                      mbNo);
  };
  // DeleteTable has already run on the table held here, so this download carries that result to
  // the drive. No is the default button of the question before it.
  if (Agreed(table, onDrive)) table->Download(false, nullptr);
}

// ---- The commander's actions ----

void TCommandTableViewForm::ActionUpdate(QAction* Action, bool& Handled) {
  const int tag = ActionTag(Action);
  // Only these three tags are reported as handled; for any other action Handled keeps its value.
  // The refresh below runs for each action asked about, which keeps the window's own actions and
  // hints up to date.
  if (tag == OpenActionTag || tag == SaveActionTag || tag == PrintActionTag) {
    Action->setEnabled(true);
    Handled = true;
  }
  UpdateStatusBarParameterPart();
  UpdateActions();
}

void TCommandTableViewForm::ActionExecute(QAction* Action, bool& Handled) {
  // Saving belongs to the project, not to this window: the commander's Save does nothing here.
  const int tag = ActionTag(Action);
  if (tag == PrintActionTag) ActionExecuteFilePrint();
  // Open is enabled in ActionUpdate but reported here as not handled, while Save counts as handled
  // although nothing is done.
  Handled = tag == SaveActionTag || tag == PrintActionTag;
}

}  // namespace vt
