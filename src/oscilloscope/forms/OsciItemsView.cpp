// The recordings list; see OsciItemsView.h.
#include "oscilloscope/forms/OsciItemsView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "devices/ModelTree.h"
#include "devices/forms/PropertyInspector.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciActions.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "oscilloscope/forms/TimeDifferenceDialog.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int OsciImage = 16;
constexpr int AddImage = 53;
constexpr int RemoveImage = 55;
constexpr int CopyImage = 10;
constexpr int PropertiesImage = 48;
constexpr int CompareImage = 166;
// A comparison puts the second recording into channels 5 to 8.
constexpr int CompareChannels = 8;
constexpr int DoubleClickTime = 500;
constexpr int ItemsViewWidth = 686;
constexpr int ItemsViewHeight = 444;

// A comment in one line of the list: CR and LF each a blank.
QString OneLine(const std::string& Comment) {
  QString text = QString::fromStdString(Comment);
  return text.replace('\r', ' ').replace('\n', ' ');
}

std::u16string KeyText(const char16_t* Key) {
  const WideString text = GetInfoSysText(Key);
  return text.empty() ? std::u16string(Key) : text;
}

}  // namespace

// ---- The factory ----

std::unique_ptr<TApplicationView> TOsciItemsViewFactory::CreateApplicationView(QWidget* ACommander,
                                                                              TFormList& AFormList) {
  std::unique_ptr<TApplicationView> view;
  OsciGuarded("TOsciItemsViewFactory.CreateApplicationView", [&] {
    auto form = std::make_unique<TOsciItemsViewForm>();
    form->LocalImageList = DeviceManager() ? DeviceManager()->ModelManager().ImageList() : nullptr;
    TOsciItemsViewForm* f = form.get();
    view = MakePanelAndStatusView(this, ACommander, AFormList, std::move(form));
    view->OnActionUpdate = [f](QAction* Action, bool& Handled) { f->CommanderAction(Action, false, Handled); };
    view->OnActionExecute = [f](QAction* Action, bool& Handled) { f->CommanderAction(Action, true, Handled); };
  });
  return view;
}

// ---- The form ----

TOsciItemsViewForm::TOsciItemsViewForm() {
  setObjectName("OsciItemsViewForm");
  setWindowTitle("Oscilloscopes");
  resize(ItemsViewWidth, ItemsViewHeight);
  QVBoxLayout* panelLayout = NewLentPanel(this, Panel);
  AddItemAct = NewAction(this, "AddItemAct", "Add Oscilloscope", AddImage);
  AddItemAct->setText("Add Item");
  AddItemAct->setShortcut(QKeySequence(Qt::Key_Insert));
  RemoveItemsAct = NewAction(this, "RemoveItemsAct", "Remove Items", RemoveImage);
  RemoveItemsAct->setText("Remove Item ");
  // Delete is the commander's, which hands it to this list (CommanderAction).
  CopyItemAct = NewAction(this, "CopyItemAct", "Duplicate Item", CopyImage);
  EditPropertiesAct = NewAction(this, "EditPropertiesAct", "Edit Properties", PropertiesImage);
  EditPropertiesAct->setShortcut(QKeySequence(Qt::Key_F2));
  PlotCompare = NewAction(this, "PlotCompare", "PlotCompare", CompareImage);
  SelectAct = NewAction(this, "SelectAct", "Select ", -1);
  for (QAction* action : {AddItemAct, RemoveItemsAct, CopyItemAct, EditPropertiesAct, PlotCompare})
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  ToolBar1 = Named(new QToolBar(Panel), "ToolBar1");
  ToolButton(ToolBar1, "ToolButton1", AddItemAct);
  ToolButton(ToolBar1, "ToolButton2", RemoveItemsAct);
  ToolButton(ToolBar1, "ToolButton3", CopyItemAct);
  ToolButton(ToolBar1, "ToolButton4", EditPropertiesAct);
  ToolButton6 = ToolButton(ToolBar1, "ToolButton6", PlotCompare);
  panelLayout->addWidget(ToolBar1);

  ListView = NewReportList(Panel, "ListView", {"Name", "Sampling Date", "Comment"});
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setColumnWidth(0, 150);
  ListView->setColumnWidth(1, 150);
  ListView->setColumnWidth(2, 1000);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  panelLayout->addWidget(ListView, 1);
  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  PopupMenu1->addActions({AddItemAct, RemoveItemsAct, CopyItemAct, EditPropertiesAct});
  // The panel goes to the commander window: the shortcuts live there.
  Panel->addActions({AddItemAct, RemoveItemsAct, CopyItemAct, EditPropertiesAct, PlotCompare});

  StatusBar = Named(new QStatusBar(this), "StatusBar");
  for (const char* text : {"Oscilloscope", ""}) {
    auto* panel = Named(new QLabel(text, StatusBar), ("StatusPanel" + std::to_string(StatusPanels.size())).c_str());
    panel->setMinimumWidth(150);
    StatusBar->addWidget(panel);
    StatusPanels.push_back(panel);
  }
  StatusPanels[1]->setAlignment(Qt::AlignRight);
  layout()->addWidget(StatusBar);

  DoublClickDetection = Named(new QTimer(this), "DoublClickDetection");
  DoublClickDetection->setInterval(DoubleClickTime);

  const auto guarded = [this](const char* Where, void (TOsciItemsViewForm::*Handler)()) {
    return [this, Where, Handler] { OsciGuarded(Where, [this, Handler] { (this->*Handler)(); }); };
  };
  connect(AddItemAct, &QAction::triggered, this, guarded("AddItemActExecute", &TOsciItemsViewForm::AddItem));
  connect(RemoveItemsAct, &QAction::triggered, this,
          guarded("RemoveItemsActExecute", &TOsciItemsViewForm::RemoveItems));
  connect(CopyItemAct, &QAction::triggered, this, guarded("CopyItemActExecute", &TOsciItemsViewForm::DuplicateItem));
  connect(EditPropertiesAct, &QAction::triggered, this,
          guarded("EditPropertiesActExecute", &TOsciItemsViewForm::EditItemProperties));
  connect(PlotCompare, &QAction::triggered, this, guarded("PlotCompareExecute", &TOsciItemsViewForm::CompareItems));
  connect(SelectAct, &QAction::triggered, this, guarded("SelectActExecute", &TOsciItemsViewForm::SelectActExecute));
  connect(ListView, &QTreeWidget::itemClicked, this, guarded("ListViewClick", &TOsciItemsViewForm::ListViewClick));
  connect(ListView, &QTreeWidget::itemDoubleClicked, this,
          guarded("ListViewDblClick", &TOsciItemsViewForm::ListViewDblClick));
  connect(DoublClickDetection, &QTimer::timeout, this,
          guarded("DoublClickDetectionTimer", &TOsciItemsViewForm::DoublClickDetectionTimer));
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(ListView->viewport()->mapToGlobal(At)); });
  ConnectIdleCheck(this, [this] {
    if (AppView && AppView->Visible()) UpdateActions();
  });
}

TOsciItemsViewForm::~TOsciItemsViewForm() = default;

void TOsciItemsViewForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate:
      OsciGuarded("vaCreate", [this] {
        FServiceClient = std::make_unique<TServiceClient>();
        FServiceClient->OnUpdate = [this](TServiceClient*) {
          OsciGuarded("ServiceClientUpdate", [this] { ServiceClientUpdate(); });
        };
        FServiceClient->OnExecute = [this](TServiceClient*) {
          OsciGuarded("ServiceClientExecute", [this] { ServiceClientExecute(); });
        };
      });
      break;
    case vaShow: OsciGuarded("vaShow", [this] { Show(); }); break;
    case vaHide: OsciGuarded("vaHide", [this] { Hide(); }); break;
    default: break;
  }
}

void TOsciItemsViewForm::Show() {
  for (QAction* action : {AddItemAct, RemoveItemsAct, CopyItemAct, EditPropertiesAct, PlotCompare})
    SetImage(action, LocalImageList, action->property("ImageIndex").toInt());
  TModelItem* model = AppView->Model();
  FOsciService = dynamic_cast<TOsciService*>(model ? model->Data().As<TDeviceService>() : nullptr);
  FServicePropertyList = FOsciService ? &FOsciService->PropertyList() : nullptr;
  if (FOsciService) {
    if (TPropertyInspector* inspector = PropertyInspector())
      inspector->EditObjectProperties(FOsciService, &FOsciService->PropertyList());
    FServiceClient->Connect(&FOsciService->Provider());
    BuildListView();
  }
  AddInspectorToPopup();
  OldSelected.clear();
  UpdateActions();
}

// The commander's own action, known once the view has its commander.
void TOsciItemsViewForm::AddInspectorToPopup() {
  QAction* inspector =
      AppView->CommanderParent ? AppView->CommanderParent->findChild<QAction*>("ObjectInspectorAct") : nullptr;
  if (!inspector || PopupMenu1->actions().contains(inspector)) return;
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(inspector);
}

void TOsciItemsViewForm::Hide() {
  TPropertyInspector* inspector = PropertyInspector();
  if (inspector && inspector->IsAssignedTo(FServicePropertyList)) inspector->Clear();
  DoublClickDetection->stop();
  EditFlag = false;
  if (FServiceClient && FServiceClient->GetConnected()) FServiceClient->Disconnect();
  ActionRequest = arNone;
}

void TOsciItemsViewForm::BuildListView() {
  ListView->setUpdatesEnabled(false);
  ListView->clear();
  const QImage image = LocalImageList ? LocalImageList->Image(OsciImage) : QImage();
  for (int i = 0; FOsciService && i < FOsciService->GetClientsCount(); ++i) {
    const TOsciClient* client = FOsciService->GetClient(i);
    auto* item =
        new QTreeWidgetItem(ListView, {QString::fromStdString(client->FName),
                                       QString::fromStdString(client->FSamplingDate), OneLine(client->FComment)});
    if (!image.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(image)));
  }
  ListView->setUpdatesEnabled(true);
}

TOsciService* TOsciItemsViewForm::Service() const {
  return FServiceClient && FServiceClient->GetConnected() ? FOsciService.get() : nullptr;
}

bool TOsciItemsViewForm::Ready() const {
  const TOsciService* service = Service();
  return service && service->ServiceStatus() == dsStarted && ActionRequest == arNone;
}

void TOsciItemsViewForm::UpdateActions() {
  const TOsciService* service = Service();
  if (!service) return;
  const bool ready = Ready();
  const int selected = static_cast<int>(ListView->selectedItems().size());
  AddItemAct->setEnabled(ready);
  RemoveItemsAct->setEnabled(ready && selected > 0);
  CopyItemAct->setEnabled(ready && selected == 1);
  EditPropertiesAct->setEnabled(ready && selected == 1);
  PlotCompare->setEnabled(ready && selected == 2 && service->GetNumOfChan() == CompareChannels);
  // Looked up again only when the language changed, not at each idle check.
  if (FCaptions.Changed()) {
    SetActionCaption(AddItemAct, u"ActCap_OsciAdd");
    SetActionCaption(RemoveItemsAct, u"ActCap_OsciRemove");
    SetActionCaption(CopyItemAct, u"ActCap_OsciCopy");
    SetActionCaption(EditPropertiesAct, u"ActCap_OsciEditProperties");
    SetActionCaption(PlotCompare, u"ActCap_OsciCompare");
  }
  const auto* parameters = service->ParameterService();
  StatusPanels[1]->setText(parameters && parameters->ReadFlag
                               ? "Please Wait! The parameters on the drive are being read."
                               : "");
}

std::vector<TOsciClient*> TOsciItemsViewForm::SelectedClients() const {
  // By name: a recording another window removed since the list was built is left out.
  std::vector<TOsciClient*> clients;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = ListView->topLevelItem(i);
    if (!row->isSelected()) continue;
    if (TOsciClient* client = FOsciService->GetClient(FOsciService->GetClientIndex(row->text(0).toStdString())))
      clients.push_back(client);
  }
  return clients;
}

// Asked before the service's turn is: nothing of it is held while the dialog is open.
bool TOsciItemsViewForm::AskProperties(const TOsciClient* Client) {
  const TLookAgain service(FOsciService.get());
  std::optional<TRecordingProperties> properties = AskRecordingProperties(Client, false);
  if (!properties || !service.Held() || !Ready()) return false;
  Properties = std::move(*properties);
  return true;
}

void TOsciItemsViewForm::Ask(TActionRequest Request) {
  ActionRequest = Request;
  FServiceClient->Request();
}

void TOsciItemsViewForm::AddItem() {
  if (!Ready() || !AskProperties(nullptr)) return;
  ItemsCount = FOsciService->GetClientsCount();
  Ask(arAdd);
}

void TOsciItemsViewForm::RemoveItems() {
  if (!Ready()) return;
  ItemsList.clear();
  for (const TOsciClient* client : SelectedClients()) ItemsList.push_back(client->FName);
  if (!ItemsList.empty()) Ask(arRemove);
}

void TOsciItemsViewForm::DuplicateItem() {
  const std::vector<TOsciClient*> selected = Ready() ? SelectedClients() : std::vector<TOsciClient*>();
  if (selected.size() != 1) return;
  ItemsList = {selected.front()->FName};
  Ask(arDuplicate);
}

void TOsciItemsViewForm::EditItemProperties() {
  const std::vector<TOsciClient*> selected = Ready() ? SelectedClients() : std::vector<TOsciClient*>();
  if (selected.size() != 1 || !AskProperties(selected.front())) return;
  Item = selected.front()->FName;
  Ask(arProperties);
}

void TOsciItemsViewForm::CompareItems() {
  const std::vector<TOsciClient*> selected = Ready() ? SelectedClients() : std::vector<TOsciClient*>();
  if (selected.size() != 2 || FOsciService->GetNumOfChan() != CompareChannels) return;
  // Asked before the service is called: nothing of it is held while the dialog is open.
  const auto ms = TLookAgain(FOsciService.get(), selected[0], selected[1]).Run(AskTimeDifference);
  if (!ms || !*ms || !Ready()) return;
  ItemsList = {selected[0]->FName, selected[1]->FName};
  TimeDifference = **ms;
  Ask(arCompare);
}

void TOsciItemsViewForm::ServiceClientUpdate() {
  if (FOsciService && (FOsciService->ChangeInfo() & ((1u << osiAdded) | (1u << osiRemoved) | (1u << osiChanged))))
    BuildListView();
}

void TOsciItemsViewForm::ServiceClientExecute() {
  // The request goes, whatever its outcome: the window is ready again and the provider free.
  const TActionRequest request = ActionRequest;
  ActionRequest = arNone;
  const std::vector<std::string> names = std::move(ItemsList);
  ItemsList.clear();
  FServiceClient->Release();
  if (!FOsciService) return;
  TOsciService& service = *FOsciService;
  // The chosen recordings by name: one removed meanwhile is left out.
  const auto client = [&](const std::string& Name) { return service.GetClient(service.GetClientIndex(Name)); };
  switch (request) {
    case arAdd: {
      if (service.GetClientsCount() != ItemsCount) return;
      TUpdateBracket<TServiceProvider> bracket(&service.Provider());
      const TRef<TSLDictionary> settings =
          OsciManager ? OsciManager->ActiveSettingsCopy() : TOsciManager::DefaultSettings();
      if (TOsciClient* added = service.AddClient(Properties.Name, settings.get(), false))
        service.SetClientComment(Properties.Comment, service.GetClientIndex(added->FName));
      break;
    }
    case arRemove: {
      TUpdateBracket<TServiceProvider> bracket(&service.Provider());
      for (const std::string& name : names) {
        const int index = service.GetClientIndex(name);
        const TOsciClient* c = service.GetClient(index);
        if (!c) continue;
        if (c->ClientState != csReady) {
          ShowMessage(KeyText(u"Msg_OsciDeleteNotPossible"));
          continue;
        }
        service.RemoveClientAt(index);
      }
      break;
    }
    case arDuplicate:
      if (TOsciClient* source = names.empty() ? nullptr : client(names.front())) {
        TUpdateBracket<TServiceProvider> bracket(&service.Provider());
        service.DuplicateClient(source);
      }
      break;
    case arProperties:
      if (TOsciClient* c = client(Item)) SetRecordingProperties(*c, Properties);
      break;
    case arCompare: {
      TOsciClient* first = names.size() == 2 ? client(names[0]) : nullptr;
      TOsciClient* second = names.size() == 2 ? client(names[1]) : nullptr;
      if (!first || !second) return;
      TUpdateBracket<TServiceProvider> bracket(&service.Provider());
      service.ComparePlotClient(first, second, TimeDifference);
      break;
    }
    case arNone: break;
  }
}

void TOsciItemsViewForm::CommanderAction(QAction* Action, bool Execute, bool& Handled) {
  if (Action->objectName() != "EditDelete") return;
  Handled = true;
  UpdateActions();
  if (Execute) return RemoveItemsAct->trigger();
  Action->setEnabled(RemoveItemsAct->isEnabled());
}

void TOsciItemsViewForm::ListViewClick() {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  if (selected.isEmpty()) {
    OldSelected.clear();
    return;
  }
  const std::string caption = ListView->currentItem() ? ListView->currentItem()->text(0).toStdString()
                                                      : selected.front()->text(0).toStdString();
  if (caption == OldSelected) {
    EditFlag = true;
    DoublClickDetection->start();
  }
  OldSelected = caption;
}

void TOsciItemsViewForm::ListViewDblClick() {
  EditFlag = false;
  SelectAct->trigger();
}

void TOsciItemsViewForm::DoublClickDetectionTimer() {
  DoublClickDetection->stop();
  if (!EditFlag) return;
  EditFlag = false;
  if (!AppView || !AppView->Visible()) return;
  UpdateActions();
  EditPropertiesAct->trigger();
}

void TOsciItemsViewForm::SelectActExecute() {
  QTreeWidgetItem* item = ListView->currentItem();
  if (!item || !AppView || !AppView->Entry()) return;
  TEntryManager* entries = AppView->Entry()->Owner();
  entries->SetPathStr(entries->GetPathStr() + "\\" + item->text(0).toStdString());
}

}  // namespace vt
