// The commander window's layout, tree mirror, device selector, information strip and
// closing; see CommanderWindow.h. Its actions and menus are in CommanderActions.cpp.
#include "shell/forms/commander/CommanderWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "devices/services/StatusService.h"
#include "platform/Exceptions.h"
#include "platform/forms/QtDialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/settings/ApplicationState.h"
#include "shell/ShellLimits.h"
#include "shell/forms/commander/CloseDialog.h"
#include "shell/forms/projects/RawDataImportRun.h"
#include "shell/forms/startup/MainForm.h"
#include "sl/values/Scalars.h"
#include "ui/ScaleResult.h"

namespace vt {

namespace {

// Every path DevManUpdate selects starts with this root. The escapes stand for two backslashes
// after the colon, so a selector path "A" becomes Project:\\A.
constexpr char TreeRoot[] = "Project:\\\\";
// The image of an information line, and how often the current device's info list is
// brought up to date while it has something to count or show.
constexpr int InfoLineImage = 116;
constexpr int InfoListUpdateMs = 200;
// The information list's columns: type, source, message. Lines are matched by message.
constexpr int MessageColumn = 2;

QWidget* NamedPanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(Name);
  return panel;
}

// The whole path of the serial port of the device an entry shows, which its caption
// shortens; none for any other entry.
AnsiString PortPathOf(const TEntryItem* Entry) {
  // An entry is matched to its device by their common model, and only a device on a serial
  // interface counts. Without a device manager the loop does not run and the hint is empty.
  TDeviceManager* manager = DeviceManager();
  for (int i = 0; manager && i < manager->GetDeviceCount(); ++i) {
    const TDevice* device = manager->GetDeviceAtIndex(i);
    if (device->Model() != Entry->Model() || device->InterfaceType != ifRS232) continue;
    // A port name that is already its own short form gives no hint, since the caption then
    // shortens nothing.
    const AnsiString port = WideToAnsi(device->GetStrVar(u"PortName"));
    return port == device->ShortPortName() ? AnsiString() : port;
  }
  return {};
}

// The scale the process started with: drop-down widths are measured against it.
double OriginalScale() {
  // The static is set at the first call and keeps that value for the rest of the process, however
  // ScaleResult changes later.
  static const double scale = ScaleResult();
  return scale;
}

}  // namespace

// The order of the steps matters: the layout makes the controls that the later steps fill, connect
// and size, and the actions exist before the menus and the tool bar. MainForm and the device
// manager must exist already, as both are used here unchecked.
TTreeAppForm::TTreeAppForm(QWidget* Parent) : QMainWindow(Parent), AppVarDict(MakeRef<TSLDictionary>()) {
  setObjectName("TreeAppForm");
  // Qt deletes the window once a close is accepted, so FormClose must have let go of views,
  // clients and timers by then.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumWidth(CommanderMinimumWidth);
  resize(CommanderNormalWidth, CommanderNormalHeight);  // its size when not maximised
  setWindowState(Qt::WindowMaximized);
  // The actions and the menus lay out no text: made first, while the fonts may still be
  // loading for the controls.
  CreateActions();
  CreateMenus();
  BuildLayout();
  CaptionTreeButton();
  CreateToolBar();
  CreateTreePopup();
  ConnectCommands();
  ConnectHelpMenus();
  ConnectDocumentCommands();
  ConnectErrorDocuments();
  ConnectProjectCommands();
  ConnectFindCommands();
  ConnectDeviceCommands();
  ConnectSizing();
  SizeImages();
  ApplyTreeWidth();
  if (DebugManager()) DebugManager()->SetDebugSaveDataBool(MainForm->Settings.DebugSaveData == 1);
  // The handler is set before the client connects, so no update can arrive without one.
  FDevManClient.OnUpdate = [this](TServiceClient*) { DevManUpdate(); };
  FDevManClient.Connect(&DeviceManager()->DevManProvider());
  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setObjectName("InfoUpdateTimer");
  // The timer is not started here. CheckFacts starts it through PlanInfoListUpdate, which gives
  // each wait its own length.
  FUpdateTimer->setInterval(InfoListUpdateMs);
  connect(FUpdateTimer, &QTimer::timeout, this, [this] { UpdateInfoList(); });
  // Whatever changes the facts the actions and the strip follow comes as an event: they
  // are checked once the events are served, and touched only when they changed.
  FIdleCheck = ConnectIdleCheck(this, [this] { CheckFacts(); });
}

// Runs after served events, so it must stay cheap: it compares the current facts with those last
// shown and does the costly updates only on a difference.
void TTreeAppForm::CheckFacts() {
  TDevice* device = CurrentDevice();
  // The optional tells "nothing shown yet" from "no device shown". The first check therefore
  // refreshes the strip even when the device is null, and later checks do so only when the device
  // changes.
  if (std::exchange(FInfoDevice, device) != std::optional(device)) InfoWindowUpdate();
  if (CurrentState() != FStateShown || FCurrentView != FViewShown) ActionListUpdate();
  // A timer still running for a device that went is left alone here. Its next tick finds no
  // device, and PlanInfoListUpdate stops it.
  if (!device || FClosing) return;
  // An idle timer gets a new plan. A running one is cut short only if its wait skips updates and
  // the device now asks for none to be skipped; otherwise a new notice would show only when the
  // long wait ends.
  if (!FUpdateTimer->isActive())
    PlanInfoListUpdate(device);
  else if (FInfoUpdatesLeftOut > 0 && device->InfoListIdleUpdates() == 0)
    UpdateInfoList();  // a notice came during the wait
}

// The wait is one interval plus one for each update that can be skipped: 0 skipped gives 200 ms, 4
// skipped give 5 * 200 = 1000 ms. FInfoWait starts with the timer so that UpdateInfoList can tell
// how much of the wait has really passed.
void TTreeAppForm::PlanInfoListUpdate(TDevice* Device) {
  if (!Device || FClosing || !Device->InfoListUpdateDue()) return FUpdateTimer->stop();
  FInfoUpdatesLeftOut = Device->InfoListIdleUpdates();
  FInfoWait.start();
  FUpdateTimer->start((FInfoUpdatesLeftOut + 1) * InfoListUpdateMs);
}

void TTreeAppForm::UpdateInfoList() {
  // Which refreshes every commander's strip when the list changed.
  TDevice* device = CurrentDevice();
  // The device is told how many skipped updates the wait covered. With 4 left out, a wait cut
  // short after 500 ms gives 500 / 200 = 2, while the full 1000 ms gives 5, capped to the 4 that
  // were left out.
  const auto passed = static_cast<int>(std::min<qint64>(FInfoUpdatesLeftOut, FInfoWait.elapsed() / InfoListUpdateMs));
  // Cleared before the device is called, so the wait just used up is not counted twice. If the
  // plan below stops the timer, it stays 0.
  FInfoUpdatesLeftOut = 0;
  if (device) device->UpdateInfoListWindow(passed);
  // Planned again after every update, because the update may change whether and when the next one
  // is due. This also ends the repeating timer once nothing is due or the device is gone.
  PlanInfoListUpdate(device);
}

// After a normal close both steps find nothing left to do. They matter for a window destroyed
// without its close event, whose lent menus would otherwise not be taken back.
TTreeAppForm::~TTreeAppForm() {
  LendMenus(false);
  FEntryManager.reset();  // before the tree view it drives
}

// Each widget is made with a parent, which owns it, so the plain pointers kept in the form need no
// deleting. The object names are set along with the widgets.
void TTreeAppForm::BuildLayout() {
  menuBar()->setObjectName("MainMenu1");
  auto* central = NamedPanel(this, "ClientPanel");
  setCentralWidget(central);
  TopPanel = NamedPanel(central, "TopPanel");
  TopPanel->setFixedHeight(CommanderToolBarHeight);
  ToolBar1 = new QToolBar(TopPanel);
  ToolBar1->setObjectName("ToolBar1");
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(ToolBar1);
  DeviceCbo = new QComboBox(TopPanel);
  DeviceCbo->setObjectName("DeviceCbo");
  // As wide as its longest device name, at least the design width.
  DeviceCbo->setMinimumWidth(DeviceSelectorWidth);
  DeviceCbo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Only the user's choice moves the tree; a rebuilt list does not.
  connect(DeviceCbo, &QComboBox::activated, this, [this] { DeviceCboChange(); });

  MainPanel = NamedPanel(central, "MainPanel");
  Splitter = new QSplitter(Qt::Horizontal, MainPanel);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  LeftPanel = NamedPanel(Splitter, "LeftPanel");
  LeftPanel->setMinimumWidth(CommanderSplitterMinimum);
  MainTreeView = new TModelTreeWidget(LeftPanel);
  MainTreeView->setObjectName("MainTreeView");
  MainTreeView->setHeaderHidden(true);
  MainTreeView->setRootIsDecorated(false);
  MainTreeView->setIndentation(19);
  MainTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The hint is worked out anew from the device list at each request, so no device pointer is kept
  // in the tree.
  MainTreeView->OnHint = [](TEntryItem* Entry) { return PortPathOf(Entry); };
  auto* left = new QVBoxLayout(LeftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(MainTreeView);
  RightPanel = NamedPanel(Splitter, "RightPanel");
  RightPanel->setAutoFillBackground(true);
  QPalette white = RightPanel->palette();
  white.setColor(QPalette::Window, Qt::white);
  RightPanel->setPalette(white);
  // ShowView hands this panel to the view and hides it when the entry has no context at the chosen
  // index.
  Panel = NamedPanel(RightPanel, "Panel");
  // The shown view's panels fill it.
  auto* viewArea = new QVBoxLayout(Panel);
  viewArea->setContentsMargins(0, 0, 0, 0);
  viewArea->setSpacing(0);
  HelpWindow = NamedPanel(RightPanel, "HelpWindow");
  HelpWindow->setFixedHeight(CommanderInfoHeight);
  InfoTitle = new QLabel("Information Window", HelpWindow);
  InfoTitle->setObjectName("InfoTitle");
  InfoListView = new QTreeWidget(HelpWindow);
  InfoListView->setObjectName("InfoListView");
  InfoListView->setColumnCount(3);
  InfoListView->setHeaderHidden(true);
  InfoListView->setRootIsDecorated(false);
  for (const auto& [column, width] : {std::pair{0, 100}, {1, 100}, {2, 700}})
    InfoListView->setColumnWidth(column, width);
  auto* help = new QVBoxLayout(HelpWindow);
  help->setContentsMargins(0, 0, 0, 0);
  help->setSpacing(0);
  help->addWidget(InfoTitle);
  help->addWidget(InfoListView);
  auto* right = new QVBoxLayout(RightPanel);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(Panel, 1);
  right->addWidget(HelpWindow);
  // The strip starts hidden. InfoWindowUpdate shows it once there is a device with lines to show.
  HelpWindow->hide();
  // The order fixes the indexes: 0 is the tree, 1 the view's side. The stretch factor below and
  // the sizes in ApplyTreeWidth count on it.
  Splitter->addWidget(LeftPanel);
  Splitter->addWidget(RightPanel);
  // Only the right side stretches, so resizing the window leaves the tree as wide as the user made
  // it.
  Splitter->setStretchFactor(1, 1);
  auto* main = new QHBoxLayout(MainPanel);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(Splitter);

  BottomPanel = NamedPanel(central, "BottomPanel");
  BottomPanel->setFixedHeight(CommanderBottomHeight);
  StatusBar1 = new QStatusBar(BottomPanel);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->hide();
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  // The status bar does not stay in this layout for good: ShowView takes it out for a view with a
  // status bar of its own, and HideCurrentView puts it back.
  bottom->addWidget(StatusBar1);

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TopPanel);
  layout->addWidget(MainPanel, 1);
  layout->addWidget(BottomPanel);
}

void TTreeAppForm::ApplyTreeWidth() {
  TViewSettings& settings = MainForm->Settings;
  if (MainForm->NumberOfCommander == 0) settings.MinTreeViewWidth = CommanderTreeWidth;
  // The stored width is raised to the design width if it is smaller and written back, so the
  // setting and the splitter agree from here on.
  const int width = std::max(CommanderTreeWidth, settings.TreeViewWidth);
  settings.TreeViewWidth = width;
  // The view's side gets the rest, but at least 1: a 300 wide tree in a 250 wide window would
  // otherwise ask for -50.
  Splitter->setSizes({width, std::max(1, this->width() - width)});
}

void TTreeAppForm::SizeImages() {
  const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  // A scale without image sizes leaves the icons and the row height as they are.
  const std::optional<TImageSizes> sizes = ImageSizesForScale(ScaleResult());
  if (!sizes) return;
  // Qt scales icons by the device-pixel ratio itself.
  const int list = static_cast<int>(sizes->List / ratio);
  MainTreeView->setIconSize({list, list});
  InfoListView->setIconSize({list, list});
  const int tool = static_cast<int>(sizes->ToolBar / ratio);
  ToolBar1->setIconSize({tool, tool});
  SetTreeViewItemHeight(TreeItemHeight(sizes->List));
}

// The window keeps the model as a plain pointer and does not own it, so the model has to stay
// alive while the window uses it. Both handlers are set before the first node is selected, so the
// selection already finds them in place.
void TTreeAppForm::AddModel(TModelManager* Model) {
  FModelManager = Model;
  FEntryManager = std::make_unique<TEntryManager>(Model, MainTreeView);
  FEntryManager->OnUpdate = [this](TEntryManager*) { EntryManagerUpdate(); };
  FEntryManager->OnGetStrVar = [this](const AnsiString& Name, AnsiString& Value) { GetStrVar(Name, Value); };
  if (TTreeNode* first = MainTreeView->TopNode()) MainTreeView->Select(first);
}

// ---- Selection ----

void TTreeAppForm::EntryManagerUpdate() {
  // The manager is gone once FormClose has run, and a late update then has nothing to show.
  if (!FEntryManager) return;
  // An entry whose node went is freed by its manager: forget it without touching it.
  const auto listed = [this](const TEntryItem* Entry) {
    // The address is looked up first and the entry read only when found, so a freed entry is never
    // dereferenced. An entry whose model is marked released counts as gone too.
    for (int i = 0; i < FEntryManager->GetCount(); ++i)
      if (FEntryManager->GetItem(i) == Entry && !Entry->Model()->GetFlag(mfReleased)) return true;
    return false;
  };
  if (FCurrentEntry && !listed(FCurrentEntry)) {
    // Cleared before hiding, unlike in DeviceFreed: HideCurrentView then deletes the view's
    // context instead of storing it in an entry that no longer exists.
    FCurrentEntry = nullptr;
    HideCurrentEntry();
  }
  TTreeNode* node = MainTreeView->Selected();
  TEntryItem* entry = node ? node->Data() : nullptr;
  // The flag is taken even when nothing is selected. ShowEntry makes the entry the current one, so
  // the next line does not show it a second time.
  if (std::exchange(FDpiChanged, false) && entry) ShowEntry(entry);
  if (entry && entry != FCurrentEntry) ShowEntry(entry);
  // The waiting path is set from the event loop, not inside the model's update. The timer is bound
  // to the window and dies with it.
  if (!FPendingPath.empty() && FModelManager->Updating())
    QTimer::singleShot(0, this, [this] {
      // Taking the path out first makes several queued calls harmless: the first uses it and the
      // others find it empty. It is tried once and not put back if the tree still cannot reach it.
      const AnsiString path = std::exchange(FPendingPath, {});
      if (FEntryManager && !path.empty()) FEntryManager->SetPathStr(path);
    });
}

void TTreeAppForm::ShowEntry(TEntryItem* Entry) {
  // The old entry is still the current one here, so its view's context is stored back in it before
  // the pointer moves on.
  if (FCurrentEntry) HideCurrentEntry();
  FCurrentEntry = Entry;
  ShowView(Entry->Selected);
  const AnsiString name = Entry->Model()->GetStrVar("DeviceName");
  TDeviceManager* manager = DeviceManager();
  // An entry without a living device, such as a folder, still shows its view but leaves the
  // selector empty and GlobalDevice null, as hiding the previous entry left it.
  if (name.empty() || !manager->DeviceExists(name)) {
    DeviceCbo->setCurrentIndex(-1);
    return;
  }
  GlobalDevice = manager->GetDevice(name);
  InfoListView->clear();
  RefList.clear();
  // A caption not in the list gives -1, which clears the choice. Setting the index in code does
  // not emit activated, so DeviceCboChange is not called back.
  DeviceCbo->setCurrentIndex(DeviceCbo->findText(QString::fromStdString(GlobalDevice->GetModelCaption())));
  DeviceCbo->setToolTip(DeviceCbo->currentText());
  // A device without this service leaves the client unconnected. The connection lasts until
  // HideCurrentEntry.
  if (auto* status = GlobalDevice->Sibling<TStatusService>("StatusService")) FStatusClient.Connect(&status->Provider());
}

// The entry shown belongs to the device: it goes with it.
void TTreeAppForm::DeviceFreed(const TDevice* Device) {
  // The device is on its way out, so it is only compared by address and not read.
  std::erase_if(DeviceList, [Device](const TDeviceListEntry& Entry) { return Entry.Device == Device; });
  if (FInfoDevice == Device) FInfoDevice.reset();  // a device made later at its address is shown afresh
  if (Device != GlobalDevice) return;
  // Here the entry itself still exists, so hiding comes first and the context finds its way back
  // into it. With the pointer then cleared, the next tree update shows whatever is selected
  // afresh.
  HideCurrentEntry();
  FCurrentEntry = nullptr;
}

void TTreeAppForm::SelectPath(const AnsiString& Path) {
  if (!FEntryManager) return;
  FEntryManager->SetPathStr(Path);
  // Reading the path back tells whether the tree got there. Success also drops an older waiting
  // path, which could otherwise override this newer choice later.
  FPendingPath = FEntryManager->GetPathStr() == Path ? AnsiString() : Path;
}

void TTreeAppForm::DevManUpdate() {
  TDeviceManager* manager = DeviceManager();
  // Index and count are read before the list is cleared, since SelectorIndex needs the old values
  // to choose the new selection.
  const int oldIndex = DeviceCbo->currentIndex();
  const int oldCount = DeviceCbo->count();
  std::vector<TSelectorDevice> devices;
  for (int i = 0; i < manager->GetDeviceCount(); ++i) {
    const TDevice* device = manager->GetDeviceAtIndex(i);
    // The service is asked for its status only after it is known to exist; the flag is true only
    // while it is started.
    const bool panel = device->ServiceExists("ControlPanelService") &&
                       device->GetService("ControlPanelService")->ServiceStatus() == dsStarted;
    // An axis of a module group hangs below the group's entry.
    const AnsiString path = device->GetDevicePath();
    devices.push_back({device->GetModelCaption(), path.empty() ? device->GetModelCaption() : path,
                       device->DeviceType(), panel});
  }
  const TSelectorItems items = SelectorItems(devices);
  {
    // Clearing and refilling would otherwise emit index changes for a half-built list.
    const QSignalBlocker block(DeviceCbo);
    DeviceCbo->clear();
    for (std::size_t i = 0; i < items.Captions.size(); ++i)
      DeviceCbo->addItem(QString::fromStdString(items.Captions[i]), QString::fromStdString(items.Paths[i]));
    DeviceCbo->setCurrentIndex(
        SelectorIndex(manager->DevManProvider().UpdateRequest(), oldIndex, oldCount, DeviceCbo->count()));
  }
  // With nothing selected the selector path is empty, and the tree goes to the root plus the
  // suffix.
  SelectPath(TreeRoot + SelectorPath(DeviceCbo->currentIndex()) + items.Suffix);
  DeviceCbo->setToolTip(DeviceCbo->currentText());
}

AnsiString TTreeAppForm::SelectorPath(int Index) const { return DeviceCbo->itemData(Index).toString().toStdString(); }

// The list holds plain device pointers that it does not own. DeviceFreed removes an entry when its
// device goes, so a pointer found here later still belongs to a living device.
void TTreeAppForm::FillDeviceList() {
  DeviceList.clear();
  const TDeviceManager* manager = DeviceManager();
  for (int i = 0; i < manager->GetDeviceCount(); ++i) {
    TDevice* device = manager->GetDeviceAtIndex(i);
    if (device->ServiceExists("ModuleService")) DeviceList.push_back({device->Name(), device});
  }
}

void TTreeAppForm::DeviceCboChange() {
  DeviceCbo->setToolTip(DeviceCbo->currentText());
  if (!FEntryManager) return;
  // PathForDevice gets the current tree path, every device path and the chosen one, and its answer
  // is where the tree goes.
  std::vector<AnsiString> paths;
  for (int i = 0; i < DeviceCbo->count(); ++i) paths.push_back(SelectorPath(i));
  SelectPath(PathForDevice(FEntryManager->GetPathStr(), paths, SelectorPath(DeviceCbo->currentIndex())));
}

// The list's width follows the widest caption in the selector's own font, passed on with the item
// count and the current and first scale.
void TTreeAppForm::DeviceCboDropDown() {
  const QFontMetrics metrics(DeviceCbo->font());
  int widest = 0;
  for (int i = 0; i < DeviceCbo->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(DeviceCbo->itemText(i)));
  DeviceCbo->view()->setMinimumWidth(DropDownWidth(widest, DeviceCbo->count(), ScaleResult(), OriginalScale()));
}

void TTreeAppForm::GetStrVar(const AnsiString& Name, AnsiString& Value) const {
  Value.clear();
  // The window's own variables win over the entry's. A name that is missing or whose object is not
  // a string fails the cast and falls through to the entry.
  if (const auto* text = dynamic_cast<const TSLString*>(AppVarDict->FindObjectAnsi(Name.c_str()))) {
    Value = WideToAnsi(text->StringValue());
    return;
  }
  if (FCurrentEntry) Value = FCurrentEntry->Model()->GetStrVar(Name);
}

// ---- Information window ----

void TTreeAppForm::InfoWindowUpdate() {
  // Three cases: no device hides the strip and disables its action; a strip switched off by the
  // user hides it but leaves the action enabled; otherwise the lines are matched to the device's
  // list.
  QAction* act = Action("InfoWindowAct");
  TDevice* device = CurrentDevice();
  if (!device) {
    HelpWindow->hide();
    act->setEnabled(false);
    return;
  }
  act->setEnabled(true);
  if (!MainForm->Settings.HelpWindowVisiFlag) {
    HelpWindow->hide();
    act->setProperty("ImageIndex", 184);
    return;
  }
  act->setProperty("ImageIndex", InfoLineImage);
  // Lines already there are kept and only new messages added, so an update does not rebuild the
  // list. Messages with equal text but different sources share one line.
  const auto shown = [this](const AnsiString& Text) {
    const QString text = QString::fromStdString(Text);
    for (int i = 0; i < InfoListView->topLevelItemCount(); ++i)
      if (InfoListView->topLevelItem(i)->text(MessageColumn) == text) return true;
    return false;
  };
  for (const TInfoObject& info : device->InfoList()) {
    if (shown(info.InfoText)) continue;
    auto* line = new QTreeWidgetItem(InfoListView, {QString::fromStdString(info.InfoType),
                                                    QString::fromStdString(info.Source),
                                                    QString::fromStdString(info.InfoText)});
    line->setData(0, Qt::UserRole, InfoLineImage);
    RefList.push_back(info.InfoText);
  }
  // A line whose message went is deleted.
  for (int i = InfoListView->topLevelItemCount() - 1; i >= 0; --i) {
    const std::string text = InfoListView->topLevelItem(i)->text(MessageColumn).toStdString();
    const auto& list = device->InfoList();
    if (std::none_of(list.begin(), list.end(), [&](const TInfoObject& info) { return info.InfoText == text; }))
      delete InfoListView->takeTopLevelItem(i);
  }
  // An empty window would only take the page's room.
  HelpWindow->setVisible(device->InfWinVisible() && InfoListView->topLevelItemCount() > 0);
}

// ---- Window events ----

void TTreeAppForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  // Qt sends a show event each time the window is shown again; only the first one sets up the
  // selection.
  if (std::exchange(FShown, true)) return;
  FormShow();
}

void TTreeAppForm::FormShow() {
  if (TTreeNode* first = MainTreeView->TopNode()) {
    first->Expand();
    MainTreeView->Select(first);
  }
  // Each selection here replaces the one before: first the top node, then the selector's device,
  // and last the entry remembered by the main form, if there is one.
  DevManUpdate();
  if (!MainForm->SelectedEntry.empty()) SelectPath(MainForm->SelectedEntry);
}

void TTreeAppForm::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::WindowStateChange) UpdateDashBoardPanelSize();  // maximised or restored
  // A closing window has already given its menus back and must not borrow them again.
  if (Event->type() == QEvent::ActivationChange && !FClosing) {
    if (isActiveWindow())
      FormActivate();
    else
      FormDeactivate();
  }
  QMainWindow::changeEvent(Event);
}

void TTreeAppForm::FormActivate() {
  LendMenus(true);
  UpdateMenuLanguage();
  UpdateDisplayModeMenus();
  // Stored on each activation, so a commander opened later starts with this tree width.
  MainForm->Settings.TreeViewWidth = LeftPanel->width();
}

void TTreeAppForm::FormDeactivate() { LendMenus(false); }

void TTreeAppForm::LendMenus(bool Request) {
  // Asked again on every activation: another window may have taken the lists meanwhile.
  if (!Request && !FLent) return;
  // Taking back is passed on only while the lists are lent, so deactivation, closing and the
  // destructor may each ask for it without harm.
  FLent = Request;
  for (const auto& [request, placeholder] :
       {std::pair{&OnWindowMenuRequest, FWindowPlaceholder}, std::pair{&OnViewMenuRequest, FViewPlaceholder},
        std::pair{&OnLanguageMenuRequest, FLanguagePlaceholder}})
    if (*request) (*request)(placeholder, Request);
}

bool TTreeAppForm::FormCloseQuery() {
  if (DebugManager() && DebugManager()->DebugSaveDataBool() && MainForm->NumberOfCommander <= 1)
    DebugManager()->SaveDebugLastPart();
  if (!NeedsCloseQuestion(MainForm->NumberOfCommander, DeviceManager()->GetDeviceCount(),
                          MainForm->Settings.ExitProgramWarning))
    return true;
  // Cancel is the answer until the dialog gives another, so the window stays open if no dialog is
  // run.
  int answer = TCloseDlgForm::mrCancel;
  AskAlone([&] {
    TCloseDlgForm dialog(this);
    // Saving the project first needs the save-all command, which is offered once it is there.
    dialog.SaveBtn->setEnabled(FWired.count(Action("SaveAllV")) > 0);
    answer = ExecShown(dialog);
  });
  switch (answer) {
    case TCloseDlgForm::mrYes:
      return true;
    case TCloseDlgForm::mrSave:
      // The whole project is saved; the window stays for the user to close again. The
      // action has no button or entry, so it is not triggered but run.
      SaveAllVExecute();
      return false;
    default:
      return false;
  }
}

void TTreeAppForm::closeEvent(QCloseEvent* Event) {
  // A close requested while a question is up is folded into it, whatever the question.
  if (FClosing || FoldIntoOpenQuestion() || !FormCloseQuery()) {
    Event->ignore();
    return;
  }
  // Everything is released before the event is accepted, because acceptance lets Qt delete the
  // window.
  FormClose();
  Event->accept();
}

void TTreeAppForm::FormClose() {
  // Set first, so that activation changes, new strip waits and a second close request during the
  // steps below are turned away.
  FClosing = true;
  --MainForm->NumberOfCommander;
  // The view is hidden while its entry is still alive to take the context back. Only then are the
  // pools cleared and the entry manager, which frees the entries, let go.
  HideCurrentEntry();
  FCurrentEntry = nullptr;
  ClearViewPools();
  FEntryManager.reset();
  FDevManClient.Disconnect();
  FUpdateTimer->stop();
  disconnect(FIdleCheck);
  LendMenus(false);
  // Called last, when the window has given up everything shared but the object itself is still
  // valid for the receiver.
  if (OnWindowClose) OnWindowClose(this);
}

void TTreeAppForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  // The base class has laid out the window by now, so the dashboard is sized after the top panel
  // has followed the scale.
  FormResize(WindowScale());
  UpdateDashBoardPanelSize();
}

}  // namespace vt
