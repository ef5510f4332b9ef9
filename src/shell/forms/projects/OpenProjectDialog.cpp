// The open-project dialog's window, its selection tree and its state machine; the rows
// are in OpenProjectRows.cpp. See OpenProjectDialog.h.
#include "shell/forms/projects/OpenProjectDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/ProjectFileName.h"
#include "devices/services/ModuleService.h"
#include "parameters/service/ParameterTextWrite.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/ExecuteControls.h"
#include "sl/values/Arrays.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// The designed window, before the scale factor.
constexpr int ClientWidth = 1192;
constexpr int ClientHeight = 471;
constexpr int TopHeight = 50;
constexpr int RowsWidth = 915;
constexpr int ScrollWidth = 17;
// The scroll bar ends at 915 + 17 = 932, which leaves 8 pixels before the tree.
constexpr int TreeLeft = 940;
// Rows, scroll bar and tree end 6 pixels above the buttons, which makes them 436 - 50 - 6 = 380
// high.
constexpr int ButtonTop = 436;
constexpr int ButtonHeight = 26;
constexpr int HelpHeight = 120;
constexpr int RowPixels = 25;
constexpr int ArrowWidth = 48, ArrowHeight = 20;
constexpr int StateImageSize = 18;

// Indexed by TTargetImage: the order must follow that enumeration, and a new value there needs an
// entry here.
const char* const ArrowImageNames[] = {"204_start_180", "217_Green_tirangle_180", "216_OpenProject_X_180",
                                       "115_yellow_err_triangle_180"};
// Indexed by the two state constants below.
const char* const StateImageNames[] = {"209_unchecked_box_with_spacing_180", "208_checked_box_with_spacing_180",
                                       "210_unchecked_box_with_spacing_180"};
constexpr int StateChecked = 1;
constexpr int StateUnchecked = 2;

// The image files lie in the data folder's "Images"; a missing one shows nothing.
QPixmap LoadImage(const char* Name, int Width, int Height) {
  const std::filesystem::path file = ResolvePath(WorkDir + u"Images\\" + AnsiToWide(Name) + u".svg");
  QImageReader reader(QString::fromStdString(file.string()));
  // Set before reading, so that the SVG is drawn at the wanted size instead of being scaled as a
  // bitmap.
  reader.setScaledSize(QSize(Width, Height));
  return QPixmap::fromImage(reader.read());
}

// A keyword without a text gives Default; Translate passes the present caption, which then stays.
QString Caption(const char16_t* Keyword, const QString& Default) {
  const WideString text = GetInfoSysText(Keyword);
  return text.empty() ? Default : ToQString(text);
}

QLabel* NewCaption(QWidget* Parent, const char* Name, const char* Text, QRect Place) {
  auto* label = Named(new QLabel(Text, Parent), Name);
  label->setGeometry(Place);
  return label;
}

// The item must hold exactly a TDummyTree pointer, as ShowTree stores it, because the way back
// through void* checks nothing. The nodes belong to the rows, so an item must not be read after
// its row is gone.
TDummyTree* ProjectNodeOf(const QTreeWidgetItem* Item) {
  return static_cast<TDummyTree*>(Item->data(0, Qt::UserRole).value<void*>());
}

// The root is no TDummyChild and gives nil, which ends a climb through the ancestors.
TDummyTree* ParentOf(TDummyTree* Node) {
  auto* child = dynamic_cast<TDummyChild*>(Node);
  return child ? child->Parent : nullptr;
}

void SelectAll(TDummyTree* Node, bool Selected) {
  Node->Selected = Selected;
  for (auto& entry : Node->ChildList) SelectAll(entry.second.get(), Selected);
}

// Direct children are enough: ticking a node ticks its ancestors too, so a tick deeper down shows
// in the child above it.
bool AnyChildSelected(const TDummyTree* Node) {
  return std::any_of(Node->ChildList.begin(), Node->ChildList.end(),
                     [](const auto& Entry) { return Entry.second->Selected; });
}

// The ticks of the leaves below Node by the configuration item each stands for.
void CollectLeaves(const TDummyTree* Node, std::vector<std::pair<int, bool>>& Flags) {
  if (const auto* leaf = dynamic_cast<const TConfigItemLeaf*>(Node))
    Flags.emplace_back(leaf->ItemIndex, leaf->Selected);
  for (const auto& entry : Node->ChildList) CollectLeaves(entry.second.get(), Flags);
}

std::vector<TDevice*> AllDevices() {
  std::vector<TDevice*> devices;
  TDeviceManager* manager = DeviceManager();
  for (int i = 0; manager && i < manager->GetDeviceCount(); ++i) devices.push_back(manager->GetDeviceAtIndex(i));
  return devices;
}

// No device gives an empty name, which WaitUntilLoadStep takes as "not known yet".
AnsiString NameOf(const TDevice* ADevice) { return ADevice ? ADevice->Name() : AnsiString(); }

}  // namespace

// ---- The window ----

TOpenprojectconfig::TOpenprojectconfig(TOfflineDeviceOpener* AOpener, QWidget* AParent)
    : QDialog(AParent), FOpener(AOpener) {
  setObjectName("Openprojectconfig");
  setWindowTitle("Open Project Configuration");
  setProperty("HelpKeyword", "ImportConfig");
  CreateControls();
  // The machine waits for this dialog until "Continue".
  OpenExecuteControl = std::make_unique<TExecuteControl>(this);
  // Each call handles one state and returns. A state that has to wait returns unchanged and is
  // looked at again in the next call.
  OpenExecuteControl->SetOnIdle([this](TExecuteControl*) { OpenConfigStateMachine(); });
}

TOpenprojectconfig::~TOpenprojectconfig() {
  // FormClose takes back the load callback, which holds this window's address, and needs the
  // controls, which are still alive here.
  FormClose();
  OpenExecuteControl.reset();
}

// A scale factor of 0 or less counts as 1.
int TOpenprojectconfig::Scaled(int Pixels) const {
  const double scale = ApplicationState().ScaleFactor > 0 ? ApplicationState().ScaleFactor : 1.0;
  return ScaleUp(Pixels, scale);
}

int TOpenprojectconfig::RowHeight() const { return Scaled(RowPixels); }

QColor TOpenprojectconfig::SelectionColour() const { return palette().color(QPalette::Highlight).lighter(175); }

QPixmap TOpenprojectconfig::StateImage(int AState) const {
  return LoadImage(StateImageNames[AState], Scaled(StateImageSize), Scaled(StateImageSize));
}

QPixmap TOpenprojectconfig::ArrowImage(TTargetImage AImage) const {
  return LoadImage(ArrowImageNames[AImage], Scaled(ArrowWidth), Scaled(ArrowHeight));
}

void TOpenprojectconfig::CreateControls() {
  // This scaled width is the base from which FitColumns measures how far the window has grown.
  setFixedSize(Scaled(ClientWidth), Scaled(ClientHeight));
  const auto box = [this](int Left, int Top, int Width, int Height) {
    return QRect(Scaled(Left), Scaled(Top), Scaled(Width), Scaled(Height));
  };
  TopPanel = Named(new QWidget(this), "TopPanel");
  TopPanel->setGeometry(box(0, 0, ClientWidth, TopHeight));
  NewCaption(TopPanel, "SourceLbl", "Source Configuration(s)", box(20, 4, 400, 20));
  NewCaption(TopPanel, "TargetLbl", "Target Drive", box(530, 4, 380, 20));
  NewCaption(TopPanel, "PortLbl", "Port:", box(20, 26, 200, 20));
  NewCaption(TopPanel, "NameLbl", "Name:", box(230, 26, 110, 20));
  NewCaption(TopPanel, "DriveTypeLbl", "Drive Type:", box(350, 26, 110, 20));
  NewCaption(TopPanel, "DestPortLbl", "Destination Port:", box(530, 26, 195, 20));
  NewCaption(TopPanel, "DestTypeLbl", "Destination Drive Type:", box(735, 26, 180, 20));

  RowsPanel = Named(new QWidget(this), "RowsPanel");
  RowsPanel->setGeometry(box(0, TopHeight, RowsWidth, ButtonTop - TopHeight - 6));
  // RowsHost holds all rows and may be higher than RowsPanel, which clips it; scrolling moves it
  // inside the panel.
  RowsHost = Named(new QWidget(RowsPanel), "RowsHost");
  ScrollBar1 = Named(new QScrollBar(Qt::Vertical, this), "ScrollBar1");
  ScrollBar1->setGeometry(box(RowsWidth, TopHeight, ScrollWidth, ButtonTop - TopHeight - 6));
  // Nothing scrolls until FormShow knows the number of rows.
  ScrollBar1->setMaximum(0);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int Position) { ScrollBar1Scroll(Position); });

  OpenTreeView = Named(new QTreeWidget(this), "OpenTreeView");
  OpenTreeView->setGeometry(box(TreeLeft, TopHeight, ClientWidth - TreeLeft - 10, ButtonTop - TopHeight - 6));
  OpenTreeView->setHeaderHidden(true);
  // A name deeper in the tree than the column is wide scrolls rather than being cut.
  OpenTreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  OpenTreeView->header()->setStretchLastSection(false);
  OpenTreeView->setItemsExpandable(false);
  // Nothing to fold: no branch signs.
  OpenTreeView->setRootIsDecorated(false);
  OpenTreeView->setIconSize(QSize(Scaled(StateImageSize), Scaled(StateImageSize)));
  connect(OpenTreeView, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* Item) { OpenTreeViewMouseDown(Item); });
  // The tree never collapses.
  connect(OpenTreeView, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* Item) { Item->setExpanded(true); });

  HelpPanel = Named(new QWidget(this), "HelpPanel");
  // The panel covers the lowest 120 pixels of the row area, from 310 to 430, and needs a filled
  // background so that the rows do not show through.
  HelpPanel->setGeometry(box(0, ButtonTop - HelpHeight - 6, RowsWidth, HelpHeight));
  HelpPanel->setAutoFillBackground(true);
  const struct {
    TTargetImage Image;
    const char* Name;
    const char* Text;
  } help[] = {
      {tiNotUsed, "HelpNotUsed", "not used: Do nothing with this configuration"},
      {tiOffline, "HelpOffline", "offline: Open this configuration offline"},
      {tiSameType, "HelpSameType", "online: Import this configuration into the drive connected to the choosen port"},
      {tiOtherType, "HelpNotSameType",
       "online: Drive type connected to the choosen port is not the same as in the configuration! Not all parts of "
       "this configuration can be imported (e.g. only oscilloscopes, CT or curves)"},
  };
  // The lines start at 4, 30, 56 and 82; the last is 36 high and ends at 118, inside the panel's
  // 120.
  for (int i = 0; i < 4; ++i) {
    auto* image = new QLabel(HelpPanel);
    image->setPixmap(ArrowImage(help[i].Image));
    image->setGeometry(box(10, 4 + i * 26, ArrowWidth + 4, 24));
    // The last text takes two lines.
    auto* text =
        NewCaption(HelpPanel, help[i].Name, help[i].Text, box(70, 4 + i * 26, RowsWidth - 80, i == 3 ? 36 : 24));
    text->setWordWrap(true);
  }
  HelpPanel->hide();

  const auto button = [&](const char* Name, const char* Text, int Left, int Width,
                          void (TOpenprojectconfig::*Click)()) {
    auto* b = Named(new QPushButton(Text, this), Name);
    b->setGeometry(box(Left, ButtonTop, Width, ButtonHeight));
    connect(b, &QPushButton::clicked, this, [this, Click] { (this->*Click)(); });
    return b;
  };
  HelpBtn = button("HelpBtn", "Show Help", 10, 110, &TOpenprojectconfig::HelpBtnClick);
  AllNotUsedBtn = button("AllNotUsed", "Set all not used", 130, 130, &TOpenprojectconfig::AllNotUsedClick);
  AllOfflineBtn = button("AllOffline", "Set all offline", 270, 130, &TOpenprojectconfig::AllOfflineClick);
  CancelBtn = button("CancelProject", "Cancel", 960, 100, &TOpenprojectconfig::CancelProjectClick);
  OpenProjectBtn = button("OpenProject", "Continue", 1075, 100, &TOpenprojectconfig::OpenProjectClick);
  OpenProjectBtn->setDefault(true);
}

void TOpenprojectconfig::Translate() {
  const struct {
    QWidget* Control;
    const char16_t* Keyword;
  } captions[] = {
      {findChild<QLabel*>("SourceLbl"), u"LblCap_OpenCfgSourceLbl"},
      {findChild<QLabel*>("TargetLbl"), u"LblCap_OpenCfgTargetLbl"},
      {findChild<QLabel*>("HelpNotUsed"), u"LblCap_OpenCfgnotused"},
      {findChild<QLabel*>("HelpOffline"), u"LblCap_OpenCfgoffline"},
      {findChild<QLabel*>("HelpSameType"), u"LblCap_OpenCfgSameType"},
      {findChild<QLabel*>("HelpNotSameType"), u"LblCap_OpenCfgnotSameType"},
      {HelpBtn, u"BtnCap_OpenCfgShowHelp"},
      {AllNotUsedBtn, u"BtnCap_OpenCfgSetnotused"},
      {AllOfflineBtn, u"BtnCap_OpenCfgSetoffline"},
      {CancelBtn, u"BtnCap_OpenCfgCancel"},
      {OpenProjectBtn, u"BtnCap_OpenCfgContinue"},
  };
  // A label not found is nil, fails both casts and is passed over.
  for (const auto& caption : captions) {
    if (auto* label = qobject_cast<QLabel*>(caption.Control)) label->setText(Caption(caption.Keyword, label->text()));
    if (auto* b = qobject_cast<QPushButton*>(caption.Control)) b->setText(Caption(caption.Keyword, b->text()));
  }
}

void TOpenprojectconfig::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Showing a hidden window again without closing it must not rebuild the rows and lose the
  // choices. FormClose resets FShown for the next opening.
  if (!FShown) FormShow();
}

void TOpenprojectconfig::done(int Result) {
  // While the machine runs the rows stay: it closes the window itself at its end.
  if (OpenState != stIdle) return;
  // accept() and reject() come through here as well, so each way of closing clears the rows.
  // ConfigList stays.
  FormClose();
  QDialog::done(Result);
}

void TOpenprojectconfig::SetProject(TSLDictionary& Container) {
  // A damaged list or element is refused whole: passed over, it would import fewer drives
  // than the project holds, or an earlier project's, and call that a success.
  auto* items = As<TSLArray>(Container.FindObjectAnsi("Items"));
  if (!items) throw Exception("File corrupted!");
  // Read aside: a configuration that fails leaves the list as it was.
  decltype(ConfigList) configs;
  for (int i = 0; i < items->GetCount(); ++i) {
    auto* config = As<TSLDictionary>(items->GetObjAtIndex(i));
    if (!config || !As<TSLDictionary>(config->FindObjectAnsi("Info"))) throw Exception("File corrupted!");
    configs.push_back(std::make_unique<TConfigObject>(config));
  }
  // Rows already shown do not follow: FormShow and openoffline make them from ConfigList, so the
  // project has to be set before either.
  ConfigList = std::move(configs);
}

// Takes effect in DefaultComboBoxes, and only for a project with a single configuration.
void TOpenprojectconfig::SetSelDevice(TDevice* ADevice) { SelectedDevice = ADevice; }

// ---- Rows ----

TDevice* TOpenprojectconfig::FindDevice(const AnsiString& Name) {
  // An empty or unknown name gives nil; GetDevice is asked only for a name the manager has
  // confirmed.
  TDeviceManager* manager = DeviceManager();
  return manager && !Name.empty() && manager->DeviceExists(Name) ? manager->GetDevice(Name) : nullptr;
}

// Only started devices can take an import.
std::vector<TDevice*> TOpenprojectconfig::TargetDevices() {
  std::vector<TDevice*> devices = AllDevices();
  std::erase_if(devices, [](const TDevice* Device) { return Device->State() != dstStarted; });
  return devices;
}

// DefaultComboBoxes searches the target list for this text, so the list's entries have to be
// worded the same way for a drive to be found.
AnsiString TOpenprojectconfig::GetPort(TDevice* ADevice) {
  const AnsiString port = ADevice->GetPortText();
  return port.empty() ? ADevice->GetModelCaption() : port;
}

// Rows are added in the order of ConfigList, so that ItemList[i] belongs to ConfigList[i].
// SaveTreeSelections and TempDeviceStep rely on that.
void TOpenprojectconfig::AddConfig(int AIndex) {
  const TConfigObject& config = *ConfigList.at(static_cast<std::size_t>(AIndex));
  auto row = std::make_unique<TOpenConfig>(this, RowsHost, AIndex, config);
  row->CreateTree(As<TSLArray>(config.DataDict->FindObjectAnsi("Items")));
  ItemList.push_back(std::move(row));
}

// Rows and tree go together, because the tree's items hold bare pointers to the rows' nodes. The
// devices outlive the dialog, so their selection marks are taken back as well.
void TOpenprojectconfig::ClearRows() {
  ItemList.clear();
  OpenTreeView->clear();
  for (TDevice* device : AllDevices()) device->DevSelected = false;
}

void TOpenprojectconfig::FormShow() {
  FShown = true;
  ClearRows();
  Translate();
  InstallLoadFinished();
  for (int i = 0; i < static_cast<int>(ConfigList.size()); ++i) AddConfig(i);
  // New rows have the designed column widths, while headings and window may still be widened from
  // an earlier opening. That is why FWidened is kept and only the rows' record starts at zero.
  FRowsWidened = {};
  FitColumns();
  LastScrollPos = 0;
  if (!ItemList.empty()) ItemList.front()->Select();
  DefaultComboBoxes();
  // The range counts steps of Sensitivity pixels, the unit in which ScrollBar1Scroll moves the
  // rows.
  ScrollBar1->setMaximum(static_cast<int>(ItemList.size()) * RowHeight() / Sensitivity);
}

// Runs from done, from the destructor and from Finish for a window never shown, so each step here
// must bear being repeated.
void TOpenprojectconfig::FormClose() {
  FShown = false;
  EnableChoice(true);
  ClearRows();
  // The callback holds this window's address and must not outlast the use of the dialog.
  ApplicationState().OnConfigLoadFinished = nullptr;
}

// The scroll bar and the help button are left out and stay usable while the rows are being
// handled.
void TOpenprojectconfig::EnableChoice(bool Enabled) {
  for (QWidget* control : {RowsPanel, static_cast<QWidget*>(OpenTreeView), static_cast<QWidget*>(AllNotUsedBtn),
                           static_cast<QWidget*>(AllOfflineBtn), static_cast<QWidget*>(CancelBtn),
                           static_cast<QWidget*>(OpenProjectBtn)})
    control->setEnabled(Enabled);
}

void TOpenprojectconfig::InstallLoadFinished() {
  ApplicationState().OnConfigLoadFinished = [this] { SetLoadFinished(); };
}

void TOpenprojectconfig::DefaultComboBoxes() {
  // With several configurations it is open which one the selected device should take, so none is
  // preselected.
  const bool preselect = ConfigList.size() == 1 && SelectedDevice;
  for (auto& row : ItemList) {
    row->Blink->hide();
    const int entry = preselect ? row->DestComboBox->findText(AnsiToQString(GetPort(SelectedDevice.get()))) : -1;
    // Entries above TargetOffline are drives. A port that is not found gives -1, and the row
    // starts as not used.
    row->ShowTarget(entry > TargetOffline ? entry : TargetNotUsed);
  }
  LockSelectedDevice();
}

// Both ways of setting all targets, DefaultComboBoxes and AllDevicesSelect, end here, after each
// row has its target.
void TOpenprojectconfig::LockSelectedDevice() {
  for (auto& row : ItemList) row->LockSelectedDevice();
  FitColumns();
}

void TOpenprojectconfig::FitColumns() {
  // What lies right of a column moves as far as it widens, what covers its last pixel
  // widens: in each row, and in the headings, which lie as the rows do but for the rows'
  // left margin.
  const int rowsLeft = Scaled(10);
  const std::array<int, TOpenConfig::FittedColumns> extras = ColumnExtras();
  int moved = 0;
  for (int column = 0; column < TOpenConfig::FittedColumns; ++column) {
    // This is the total widening against the design, and only its difference to the last call is
    // moved: 30 after 30 moves nothing, 10 after 30 moves back by 20.
    const int extra = extras[column];
    const int end = TOpenConfig::ColumnEnd(*this, column) - 1;
    ShiftRightOf(TopPanel, rowsLeft + end + moved, extra - FWidened[column]);
    for (const auto& row : ItemList) {
      ShiftRightOf(row->Panel, end + moved, extra - FRowsWidened[column]);
      row->Panel->resize(row->Panel->width() + extra - FRowsWidened[column], row->Panel->height());
    }
    // The columns to the left have been widened already, so the next column's designed end is
    // looked for this much further right.
    moved += extra;
    FWidened[column] = FRowsWidened[column] = extra;
  }
  // The window grows by as much: its controls right of the rows move, the rows' panels widen.
  const int grown = moved - (width() - Scaled(ClientWidth));
  // If the columns take 40 extra pixels and the window is already 25 wider than designed, it grows
  // by 15. Moving the controls first also gives RowsPanel its new width, which RowsHost takes over
  // below.
  ShiftRightOf(this, Scaled(RowsWidth) - 1, grown);
  setFixedSize(width() + grown, height());
  RowsHost->setGeometry(RowsHost->x(), RowsHost->y(), RowsPanel->width(),
                        static_cast<int>(ItemList.size()) * RowHeight());
  // Comes last, because how much of a text fits depends on the final widths.
  for (const auto& row : ItemList) row->ElideTexts();
}

// The extras start at 0 and only rise, so a column never gets narrower than designed.
std::array<int, TOpenConfig::FittedColumns> TOpenprojectconfig::ColumnExtras() const {
  std::array<int, TOpenConfig::FittedColumns> extras{};
  for (int column = 0; column < TOpenConfig::FittedColumns; ++column)
    for (const auto& row : ItemList)
      extras[column] = std::max(extras[column], row->ColumnNeeds(column) - TOpenConfig::ColumnWidth(*this, column));
  // The window grows no wider than the screen leaves: past that each column gets its
  // share of the room, and its texts elide.
  const QScreen* screen = this->screen();
  if (!screen) return extras;
  const int frame = frameGeometry().width() - width();
  // A screen 1400 wide with 16 pixels of window frame leaves 1400 - 16 - 1192 = 192 at scale 1.
  const int room = std::max(0, screen->availableGeometry().width() - frame - Scaled(ClientWidth));
  const int wanted = std::accumulate(extras.begin(), extras.end(), 0);
  // With 192 pixels of room, wishes of 200 and 100 become 200 * 192 / 300 = 128 and 100 * 192 /
  // 300 = 64. Rounding down keeps the sum within the room, and the product is formed in 64 bits so
  // that it cannot overflow.
  if (wanted > room)
    for (int& extra : extras) extra = static_cast<int>(static_cast<long long>(extra) * room / wanted);
  return extras;
}

void TOpenprojectconfig::AllDevicesSelect(int AEntry) {
  // The marks from the earlier choice are dropped before the rows get their new target. A row
  // whose list has no entry AEntry keeps the target it had.
  for (TDevice* device : AllDevices()) device->DevSelected = false;
  for (auto& row : ItemList)
    if (row->DestComboBox->count() > AEntry) row->ShowTarget(AEntry);
  LockSelectedDevice();
}

// Only takes the selection from the other rows; ARow itself is not touched.
void TOpenprojectconfig::Select(TOpenConfig* ARow) {
  for (auto& row : ItemList)
    if (row.get() != ARow) row->Deselect(row->Index);
}

void TOpenprojectconfig::ScrollBar1Scroll(int NewPosition) {
  // The move is relative: from position 2 to 5 the rows go up by 3 * Sensitivity. LastScrollPos
  // must therefore match where RowsHost really is.
  RowsHost->move(RowsHost->x(), RowsHost->y() + (LastScrollPos - NewPosition) * Sensitivity);
  LastScrollPos = NewPosition;
}

void TOpenprojectconfig::HelpBtnClick() {
  // isHidden tells the panel's own state even while the window itself is not on the screen.
  const bool show = HelpPanel->isHidden();
  HelpPanel->setVisible(show);
  HelpPanel->raise();
  HelpBtn->setText(show ? Caption(u"BtnCap_OpenCfgHideHelp", "Hide Help")
                        : Caption(u"BtnCap_OpenCfgShowHelp", "Show Help"));
}

// Goes through done, which ignores it unless the machine is idle.
void TOpenprojectconfig::CancelProjectClick() { reject(); }

// ---- The selection tree ----

void TOpenprojectconfig::ShowTree(TOpenConfig* Row) {
  OpenTreeView->clear();
  // Nothing folds, so no branch signs.
  OpenTreeView->setStyleSheet(
      QString("QTreeView { background: %1; } QTreeView::branch { image: none; }").arg(SelectionColour().name()));
  // Loaded once for the whole tree, since StateImage reads the image file at each call.
  const QIcon checked(StateImage(StateChecked)), unchecked(StateImage(StateUnchecked));
  const std::function<void(TDummyTree*, QTreeWidgetItem*)> add = [&](TDummyTree* Node, QTreeWidgetItem* Item) {
    // Node and item point at each other: the node knows its line, and a click on the line finds
    // the node through the item's data.
    Node->Node = Item;
    Item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Node)));
    Item->setIcon(0, Node->Selected ? checked : unchecked);
    for (auto& [name, child] : Node->ChildList) add(child.get(), new QTreeWidgetItem(Item, {ToQString(name)}));
  };
  add(&Row->TRootNode, new QTreeWidgetItem(OpenTreeView, {"Import All"}));
  OpenTreeView->expandAll();
}

void TOpenprojectconfig::OpenTreeViewMouseDown(QTreeWidgetItem* Item) {
  TDummyTree* node = Item ? ProjectNodeOf(Item) : nullptr;
  if (!node) return;
  const bool check = !node->Selected;
  // The new state goes down to everything below the node, then up. Ticking a leaf ticks all its
  // ancestors, so a ticked parent means that something below it is imported. Unticking the last
  // ticked child unticks the parent and goes on to the one above.
  SelectAll(node, check);
  for (TDummyTree* parent = ParentOf(node); parent; parent = ParentOf(parent)) {
    // Unticking stops at the first ancestor that keeps a ticked child.
    if (!check && AnyChildSelected(parent)) break;
    parent->Selected = check;
  }
  const QIcon checked(StateImage(StateChecked)), unchecked(StateImage(StateUnchecked));
  // The click may have changed nodes above and below, so all icons are set again.
  for (QTreeWidgetItemIterator it(OpenTreeView); *it; ++it)
    (*it)->setIcon(0, ProjectNodeOf(*it)->Selected ? checked : unchecked);
}

void TOpenprojectconfig::SaveTreeSelections() {
  for (std::size_t r = 0; r < ItemList.size() && r < ConfigList.size(); ++r) {
    auto* items = As<TSLArray>(ConfigList[r]->DataDict->FindObjectAnsi("Items"));
    // A configuration without a list has nothing to remove.
    if (!items) continue;
    std::vector<std::pair<int, bool>> flags;
    CollectLeaves(&ItemList[r]->TRootNode, flags);
    std::sort(flags.begin(), flags.end());
    // Deleting runs from the highest index down. With items 1 and 3 unticked, 3 goes first and 1
    // keeps its place; the other way round, old item 3 would have become 2 and the wrong one would
    // go. The project in memory is changed for good, so the rows' indexes fit it no longer.
    for (auto it = flags.rbegin(); it != flags.rend(); ++it)
      if (!it->second && it->first < items->GetCount()) items->DelObjAtIndex(it->first);
  }
}

// ---- The state machine ----

void TOpenprojectconfig::OpenProjectClick() {
  if (OpenState != stIdle) return;
  // Nothing is chosen any more while the rows are handled.
  EnableChoice(false);
  // Must come before the start: the load gets the configuration itself, and the ticks reach it
  // only as removed items.
  SaveTreeSelections();
  // Set before the control continues, because the machine does nothing in stIdle.
  OpenState = stStartOpen;
  OpenExecuteControl->Continue(this);
}

// Runs the same machine without showing the window: every row goes to the offline target, and
// nothing is removed from the configurations because no tree was offered.
void TOpenprojectconfig::openoffline() {
  ClearRows();
  InstallLoadFinished();
  for (int i = 0; i < static_cast<int>(ConfigList.size()); ++i) AddConfig(i);
  // Noted here because TempDeviceStep writes it back to the application state before each row.
  GroupeOpenOfflineFlag = ApplicationState().GroupOpenOffline;
  DefaultComboBoxes();
  AllDevicesSelect(TargetOffline);
  OpenState = stStartOpen;
  OpenExecuteControl->Continue(this);
}

// A row passes from stTempDevice through stWaituntilLoad and stWaituntilParWriten back to
// stTempDevice with the next index. A failed row returns there directly, and behind the last row
// Finish goes to stIdle.
void TOpenprojectconfig::OpenConfigStateMachine() {
  switch (OpenState) {
    case stStartOpen:
      // Success is assumed until a row fails.
      ApplicationState().ImportSuccessFlag = true;
      DeviceIndex = 0;
      OpenState = stTempDevice;
      break;
    case stTempDevice: return TempDeviceStep();
    case stWaituntilLoad: return WaitUntilLoadStep();
    case stWaituntilParWriten:
      // Set by WriteConfigParEnd, or at once by WaitUntilLoadStep if there is no name to write.
      if (!FParWritenFinishedFlag) return;
      NextRow();
      break;
    case stIdle:
      break;
  }
}

void TOpenprojectconfig::TempDeviceStep() {
  if (DeviceIndex >= static_cast<int>(ItemList.size())) return Finish();
  ApplicationState().GroupOpenOffline = GroupeOpenOfflineFlag;
  TOpenConfig& row = *ItemList[static_cast<std::size_t>(DeviceIndex)];
  TSLDictionary* config = ConfigList[static_cast<std::size_t>(DeviceIndex)]->DataDict.get();
  const int target = row.Target();
  if (target == TargetNotUsed) {
    // An unused row is no failure; the state stays, and the next call takes the next row.
    ++DeviceIndex;
    return;
  }
  // State and index stay as they are, so the same row is tried again until the opener is ready.
  if (target == TargetOffline && FOpener && !FOpener->ReadyToOpen()) return;
  // Cleared before the load starts, or the previous row's report would end this row's wait.
  FLoadFinishedFlag = false;
  // The row's own load tells whether it failed: the flag starts afresh and takes the earlier
  // rows' failure back at the load's end.
  FEarlierRowFailed = !ApplicationState().ImportSuccessFlag;
  ApplicationState().ImportSuccessFlag = true;
  if (target == TargetOffline) {
    if (!FOpener || !FOpener->OpenDeviceOffline(config)) return RowFailed();
    // The device may not exist yet; the name is then empty, and WaitUntilLoadStep asks again.
    FDeviceName = NameOf(FOpener->DeviceBeingOpened());
  } else {
    TDevice* device = row.TargetDevice(target);
    if (!device || !StartLoad(device, config)) return RowFailed();
    // The name is kept rather than the pointer, since the device may be destroyed during the load.
    FDeviceName = device->Name();
  }
  OpenState = stWaituntilLoad;
}

bool TOpenprojectconfig::StartLoad(TDevice* ADevice, TSLDictionary* AConfig) {
  auto* module = ADevice->Sibling<TModuleService>("ModuleService");
  if (!module) return false;
  // Between commands the module's control waits on the module; a load that started has
  // continued it. A service busy with another save or load ignores the request.
  TExecuteControl& control = module->ExecuteControl();
  if (control.WaitingObject() != module) return false;
  module->SetDataDict(AConfig);
  module->LoadDict();
  // No result of LoadDict is used: that the control has stopped waiting on the module is the sign
  // that the load began.
  return control.WaitingObject() != module;
}

void TOpenprojectconfig::WaitUntilLoadStep() {
  if (FDeviceName.empty() && FOpener) FDeviceName = NameOf(FOpener->DeviceBeingOpened());
  // Looked up again: the load asked its questions, and the application may destroy a device
  // that failed.
  TDevice* device = FindDevice(FDeviceName);
  // An empty name means an offline device still to come, which is not a failure. A known name
  // without its device is one.
  if (!FDeviceName.empty() && (!device || device->State() == dstError)) return RowFailed();
  if (!FLoadFinishedFlag || !device) return;
  // Cleared before the write starts, because a write that ends inside StartWriteConfigPar has set
  // it again by the time that returns.
  FParWritenFinishedFlag = false;
  // Read before the earlier failure is put back, which would otherwise count against this row. If
  // row 1 failed and row 2 loads, row 2's drive still gets the project name, but the import as a
  // whole reports failure.
  const bool loaded = ApplicationState().ImportSuccessFlag;
  if (FEarlierRowFailed) ApplicationState().ImportSuccessFlag = false;
  if (device->State() != dstStarted || !loaded) {
    // An offline device that shut down while loading has failed the import already; a drive
    // whose load failed is not named as holding the project.
    FDeviceName.clear();
    if (FOpener) FOpener->ClearDeviceBeingOpened();
    // There is no name to write, so the next state must not wait.
    FParWritenFinishedFlag = true;
  } else {
    StartWriteConfigPar(*device);
  }
  OpenState = stWaituntilParWriten;
}

// One failed row does not stop the import: the others still run, and the closing message tells of
// the failure.
void TOpenprojectconfig::RowFailed() {
  ApplicationState().ImportSuccessFlag = false;
  // Rows count from 1 in the log.
  LogWarning(Format("%s: configuration %d was not loaded", "TOpenprojectconfig", DeviceIndex + 1));
  FDeviceName.clear();
  if (FOpener) FOpener->ClearDeviceBeingOpened();
  NextRow();
}

void TOpenprojectconfig::NextRow() {
  ++DeviceIndex;
  OpenState = stTempDevice;
}

void TOpenprojectconfig::Finish() {
  GroupeOpenOfflineFlag = false;
  OpenExecuteControl->Wait(this);
  // Must be idle before the window closes, since done ignores any call in another state.
  OpenState = stIdle;
  // Once the control's step has ended: a box inside it would hold every other task, a
  // log-out too, until it closed.
  const auto show = [success = ApplicationState().ImportSuccessFlag] {
    // The outcome was copied when the box was requested, so a later change of the flag does not
    // alter the message.
    return MessageDlg(GetInfoSysText(success ? u"ImportSuccessfully" : u"ImportNotSuccessfully"), mtInformation,
                      MsgDlgButton(mbOK));
  };
  // A visible window closes through accept, which leads to FormClose. After openoffline no window
  // is visible, and FormClose is called directly.
  AskOutsideStep(static_cast<TDevice*>(nullptr), show, [this](TModalResult) {
    if (isVisible())
      accept();
    else
      FormClose();
  });
}

// ---- The project's file name in the drive ----

void TOpenprojectconfig::StartWriteConfigPar(TDevice& ADevice) {
  FFileNameOnly = ProjectFileNameOnly(ApplicationState().ProjectFileName);
  const auto written = [this](bool DriveGone) {
    // The drive logged out under the write: its row has failed.
    if (DriveGone) ApplicationState().ImportSuccessFlag = false;
    // Ends the row's wait in both cases; a lost drive changes the outcome but does not stop the
    // rows that follow.
    WriteConfigParEnd();
  };
  if (!FNameWrite.Start(ADevice, ProjectFileUPID, FFileNameOnly, written)) {
    ShowMessage(u"Error: ParameterService not found.");
    // No write was started that could report its end, and without this call the machine would stay
    // in stWaituntilParWriten.
    WriteConfigParEnd();
  }
}

// Forgets the row's device here and in the opener, so that the next row does not start with the
// old one, and lets the machine go on.
void TOpenprojectconfig::WriteConfigParEnd() {
  FDeviceName.clear();
  if (FOpener) FOpener->ClearDeviceBeingOpened();
  FParWritenFinishedFlag = true;
}

}  // namespace vt
