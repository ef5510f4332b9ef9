// The list windows' shared part; see EventLogView.h.
#include "logs/forms/EventLogView.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "devices/forms/PropertyInspector.h"
#include "logs/EventLogService.h"
#include "logs/LogManagers.h"
#include "logs/forms/ErrViewForm.h"
#include "logs/forms/MsgViewForm.h"
#include "logs/forms/ProcMonitForm.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "ui/forms/NamedControl.h"
#include "variables/forms/VariableViewParts.h"

namespace vt {

namespace {

// Builds and runs the list window that the message and error views share. Show takes the service
// from the view's model; online it connects a client and asks for a read, and the client's updates
// come back through UpdateView, while offline UpdateView fills the list at once. Rows carry bare
// pointers to the property lists of the service's entries, so Hide empties the list and DropRow
// removes a row whose entry is freed. Derived forms supply the rows, file lines and printout, and
// are asked only while FService is set.
constexpr int ToolBarHeight = 34;
constexpr int StatusPanelWidths[] = {120, 300, 150};
constexpr int EntryRole = Qt::UserRole;

// Compares the texts of the sorted column without regard to letter case.
class TLogItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // The comparison is by text, so a code "10" sorts before "9". An item outside a tree compares by
  // column 0.
  bool operator<(const QTreeWidgetItem& Other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(Other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// Reads back the pointer that AddItem stored in column 0; the cast is right only for items made
// there.
TPropertyList* EntryOf(const QTreeWidgetItem* Item) {
  return static_cast<TPropertyList*>(Item->data(0, EntryRole).value<void*>());
}

}  // namespace

void InstallLogViews() {
  SoleInstance<TMsgViewFactory>() = std::make_unique<TMsgViewFactory>();
  SoleInstance<TErrViewFactory>() = std::make_unique<TErrViewFactory>();
  if (MessagesManager) MessagesManager->RegisterViewFactory(SoleInstance<TMsgViewFactory>().get());
  if (ErrorsManager) ErrorsManager->RegisterViewFactory(SoleInstance<TErrViewFactory>().get());
}

// The managers hold bare pointers to the factories, so they are told to forget them before the
// factories are freed.
void RemoveLogViews() {
  if (MessagesManager) MessagesManager->RegisterViewFactory(nullptr);
  if (ErrorsManager) ErrorsManager->RegisterViewFactory(nullptr);
  SoleInstance<TMsgViewFactory>().reset();
  SoleInstance<TErrViewFactory>().reset();
  FreeProcMonitForm();
}

TEventLogViewForm::TEventLogViewForm(const TKind& AKind) : FKind(AKind) {
  setObjectName(FKind.FormName);
  setWhatsThis(FKind.HelpKeyword);
  resize(FKind.Width, FKind.Height);
  QVBoxLayout* panelLayout = NewLentPanel(this, Panel);

  ReadAct = NewViewAction(this, FKind.ReadAct, FKind.ReadHint, FKind.ReadHint);
  ClearAct = NewViewAction(this, FKind.ClearAct, "ClearMsgAct", FKind.ClearHint);
  SaveAct = NewViewAction(this, FKind.SaveAct, FKind.SaveAct, FKind.SaveHint);
  StandardTlb = Named(new QToolBar(Panel), "StandardTlb");
  StandardTlb->setFixedHeight(ToolBarHeight);
  AddToolButton(StandardTlb, FKind.ReadButton, ReadAct, QStyle::SP_BrowserReload);
  // The clear action exists and is connected, but its button stays hidden.
  AddToolButton(StandardTlb, "ToolButton2", ClearAct, QStyle::SP_DialogResetButton)->setVisible(false);
  AddToolButton(StandardTlb, "ToolButton5", SaveAct, QStyle::SP_DialogSaveButton);
  panelLayout->addWidget(StandardTlb);

  ListView1 = NewReportList(Panel, "ListView1", FKind.Columns);
  ListView1->setWhatsThis(FKind.HelpKeyword);
  ListView1->setFrameShape(QFrame::NoFrame);
  ListView1->header()->setStretchLastSection(false);
  ListView1->header()->setSectionsClickable(true);
  ListView1->header()->setSortIndicatorShown(true);
  for (int i = 0; i < static_cast<int>(FKind.ColumnWidths.size()); ++i)
    ListView1->setColumnWidth(i, FKind.ColumnWidths[i]);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  panelLayout->addWidget(ListView1, 1);

  StatusBar = Named(new QStatusBar(Panel), "StatusBar");
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = Named(new QLabel(StatusBar), ("StatusPanel" + std::to_string(i)).c_str());
    StatusPanels[i]->setMinimumWidth(StatusPanelWidths[i]);
    // Only the last panel stretches, so it takes whatever width the first two leave.
    StatusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
  }
  StatusPanels[0]->setText(FKind.HelpKeyword);
  StatusPanels[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The drive's time, new every second while the view is open, fits its panel: of a fixed
  // size, the panel does not lay out the whole window again at each tick.
  StatusPanels[1]->setFixedSize(StatusPanelWidths[1], StatusPanels[1]->sizeHint().height());
  // It fills its own background, so a tick repaints only the panel, not the windows below it.
  StatusPanels[1]->setAutoFillBackground(true);
  panelLayout->addWidget(StatusBar);

  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  OfferObjectInspector(PopupMenu1, AppView);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(At)); });
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int Column) { ListViewColumnClick(Column); });
  // Qt can report a selection change while the current item is not selected, after a deselection
  // for instance; the inspector is left alone then.
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (ListView1->currentItem() && ListView1->currentItem()->isSelected()) ControlPropertyInspector();
  });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [] {
    if (TPropertyInspector* inspector = PropertyInspector()) {
      inspector->show();
      inspector->raise();
    }
  });
  ListView1->installEventFilter(this);

  connect(ReadAct, &QAction::triggered, this, [this] {
    if (Connected()) FService->ReadLog();
  });
  connect(ClearAct, &QAction::triggered, this, [this] {
    if (Connected()) FService->ClearLog();
  });
  connect(SaveAct, &QAction::triggered, this, [this] { SaveExecute(); });
  ConnectIdleCheck(this, [this] { UpdateActions(); });
  // FService is still null here, so UpdateActions stops at its null tests and calls none of the
  // pure virtual methods, which a constructor must not reach.
  UpdateActions();
}

TEventLogViewForm::~TEventLogViewForm() = default;

TEventLogService* TEventLogViewForm::Service() const { return FService; }

bool TEventLogViewForm::Connected() const { return FServiceClient && FServiceClient->GetConnected(); }

bool TEventLogViewForm::Online() const { return FDevice && FDevice->DeviceType() == dtOnline; }

void TEventLogViewForm::ApplicationExecute(TAppViewAction Action) {
  if (Action == vaShow) Show();
  if (Action == vaHide) Hide();
}

// Binds to the service behind the view's model. A model without an event log service leaves
// FService null, and the window then stays as it is. The client is made at the first successful
// call and used again for later ones.
void TEventLogViewForm::Show() {
  const TModelItem* model = AppView ? AppView->Model() : nullptr;
  FService = dynamic_cast<TEventLogService*>(model ? model->Data().As<TDeviceService>() : nullptr);
  FServicePropertyList = FService ? &FService->PropertyList() : nullptr;
  if (!FService) return;
  if (TPropertyInspector* inspector = PropertyInspector())
    inspector->EditObjectProperties(FService, &FService->PropertyList());
  FDevice = FService->Device();
  if (!FServiceClient) {
    FServiceClient = std::make_unique<TServiceClient>();
    FServiceClient->OnUpdate = [this](TServiceClient*) { UpdateView(); };
  }
  // An offline device has nothing to connect to: the list is filled directly from what the service
  // already holds. Online, the list waits for the client's update.
  if (!Online()) return UpdateView();
  FServiceClient->Connect(&FService->Provider());
  ReadOnShow();
  UpdateActions();
}

// Nothing of the service stays: its rows point into its log, which goes with it.
void TEventLogViewForm::Hide() {
  if (Connected()) FServiceClient->Disconnect();
  ListView1->clear();
  FService = nullptr;
  FDevice = nullptr;
  TPropertyInspector* inspector = PropertyInspector();
  // FService is already let go, so only the remembered address is passed. An inspector that
  // meanwhile shows something else keeps its contents.
  if (inspector && inspector->IsAssignedTo(FServicePropertyList)) inspector->Clear();
}

// Refills the list only when the service asks for it or the device is offline. Other updates touch
// just the status bar and the actions, so the rows and the selection survive them.
void TEventLogViewForm::UpdateView() {
  if (!FService) return;
  if ((FService->UpdateRequest() & urListView) || !Online()) {
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    FillList();
    // The refill is in the service's order, so the user's chosen column and direction are applied
    // again.
    SortList();
    ListView1->setUpdatesEnabled(true);
    ListView1->hide();
    ListView1->show();
  }
  SetStatusText();
  UpdateActions();
}

// The tree owns the new item through its parent argument. The property list stays the entry's own;
// only its address is kept in the row.
QTreeWidgetItem* TEventLogViewForm::AddItem(const std::vector<AnsiString>& Texts, TPropertyList* Properties) {
  auto* item = new TLogItem(ListView1);
  for (int i = 0; i < static_cast<int>(Texts.size()); ++i) item->setText(i, AnsiToQString(Texts[i]));
  item->setData(0, EntryRole, QVariant::fromValue(static_cast<void*>(Properties)));
  return item;
}

// Needs a bound service. The label is set only when its text differs, which saves a repaint for
// updates that leave the counter as it was.
void TEventLogViewForm::SetStatusText() {
  const AnsiString& counter = FService->OperatingHourCounterStr();
  const QString text = counter.empty() ? QString() : FKind.CounterLabel + AnsiToQString(counter);
  if (StatusPanels[1]->text() != text) StatusPanels[1]->setText(text);
  ShowParameterReading(StatusPanels[2], FDevice);
}

void TEventLogViewForm::ListViewColumnClick(int Column) {
  // Must run before ColumnToSort is overwritten. From the start values (column 0, descending), a
  // click on column 2 sorts it ascending, a second click there descending, and a click on column 0
  // ascending again.
  Ascending = Column != ColumnToSort || !Ascending;
  ColumnToSort = Column;
  SortList();
}

void TEventLogViewForm::SortList() {
  ListView1->sortItems(ColumnToSort, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TEventLogViewForm::UpdateActions() {
  // The captions follow the language table and the information language: looked up again
  // only when either changed, not at each of the many idle checks a second.
  if (FCaptionSource.Changed()) {
    Caption(ReadAct, FKind.ReadKey, FKind.ReadHint);
    Caption(SaveAct, FKind.SaveKey, FKind.SaveAct);
  }
  // The null test comes first because ReadEnabled and ListEmpty may use the service without
  // testing it.
  ReadAct->setEnabled(FService && ReadEnabled());
  SaveAct->setEnabled(FService && !ListEmpty());
}

// ---- The property inspector ----

TPropertyList* TEventLogViewForm::SelectedProperties() const {
  const QTreeWidgetItem* item = ListView1->currentItem();
  return item && item->isSelected() ? EntryOf(item) : nullptr;
}

void TEventLogViewForm::DropRow(const TPropertyList* Properties) {
  // Removing a selected row would signal a selection change, and the handler could then reach for
  // an entry's properties while one is being freed.
  const QSignalBlocker quiet(ListView1);
  // Runs from the last row to the first, so taking a row out does not shift the ones still to be
  // looked at.
  for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i)
    if (EntryOf(ListView1->topLevelItem(i)) == Properties) delete ListView1->takeTopLevelItem(i);
}

// Shows the selected entry in the inspector; with no selection, or an entry without properties,
// the inspector is emptied instead of keeping the former entry.
void TEventLogViewForm::ControlPropertyInspector() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector) return;
  TPropertyList* properties = SelectedProperties();
  if (properties && properties->GetCount() > 0)
    inspector->EditObjectProperties(properties, properties);
  else
    inspector->Clear();
}

// Ties the inspector to the list's focus while a row is selected: gaining focus shows the entry,
// losing it empties the inspector. Returning false lets the list handle the event as well.
bool TEventLogViewForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != ListView1 || !SelectedProperties()) return QWidget::eventFilter(Watched, Event);
  if (Event->type() == QEvent::FocusIn) ControlPropertyInspector();
  if (Event->type() == QEvent::FocusOut)
    if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
  return false;
}

// ---- Save and print ----

void TEventLogViewForm::SaveExecute() {
  if (!FService) return;
  const std::optional<WideString> file =
      TLookAgain(FService.get()).Run([&] { return ExecuteSaveDialog(FKind.FileFilter, u".txt", u""); });
  // FileLines reads the service, so nothing goes on without a result from the guarded dialog; an
  // empty name ends here too.
  if (!file || file->empty()) return;
  try {
    WriteTextLines(*file, FileLines());
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

// Answers for the print action only. Handled stays untouched for other tags, so the caller can
// still deal with those actions itself.
void TEventLogViewForm::ActionUpdate(QAction* Action, bool& Handled) {
  if (ActionTag(Action) != PrintActionTag) return;
  Action->setEnabled(true);
  Handled = true;
}

void TEventLogViewForm::ActionExecute(QAction* Action, bool& Handled) {
  if (ActionTag(Action) != PrintActionTag) return;
  ActionExecuteFilePrint();
  Handled = true;
}

void TEventLogViewForm::ActionExecuteFilePrint() {
  if (!FService) return;
  QPrinter printer(QPrinter::HighResolution);
  // The comparison with true stops on a refused dialog as well as on a run that gave no answer.
  if (TLookAgain(FService.get()).Run([&] { return ExecutePrintDialog(printer); }) != true) return;
  PrintListReport(printer, Report(CurrentDateTime()));
}

}  // namespace vt
