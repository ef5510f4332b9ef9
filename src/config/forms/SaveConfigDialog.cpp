// The save-configuration selection dialog; see SaveConfigDialog.h.
#include "config/forms/SaveConfigDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/forms/MainImage.h"
#include "runtime/forms/Captions.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "variables/forms/SaveAllVariables.h"

namespace vt {

namespace {

// Line geometry at 100 % monitor scaling.
constexpr int LineWidth = 699, LineHeight100 = 26;
// These offsets are 100 % values: each line passes them through Scaled, while the dialog's title
// row uses the same Left values as they stand.
constexpr int CheckLeft = 5, CheckTop = 3, CheckHeight = 20;
constexpr int ImageLeft = 35, ImageTop = 3, ImageSize = 20;
constexpr int NameLeft = 105, NameTop = 5, NameWidth = 250, NameHeight = 23;
constexpr int PortLeft = 280, PortTop = 5, PortWidth = 195, PortHeight = 23;
// The sizes from here on are plain pixels, used without Scaled. The scroll bar counts in pixels
// too, so a page step moves the lines by 10 pixels, not by 10 lines.
constexpr int ScrollBarWidth = 17;
constexpr int DrivePanelWidth = 500, DrivePanelHeight = 260;
constexpr int ScrollPageSize = 10;

// The state images of the tree: ticked and unticked box.
constexpr int ImageChecked = 208, ImageUnchecked = 209;
// The device symbols of the lines.
constexpr int ImageRunning = 119, ImageStopped = 120, ImageErrorState = 121;
constexpr int ImageOffline = 87, ImageConnectionLost = 88;

// Rounds up, so that scaling never cuts off part of a pixel: 26 at 125 % gives (3250 + 99) / 100 =
// 33, and at 100 % it stays 26.
int Scaled(int Pixels, int Percent) { return (Pixels * Percent + 99) / 100; }

// An empty translation counts as a missing one and gives way to the built-in text, so a control
// does not end up blank.
QString Text(const char16_t* Keyword, const char* Default) {
  const WideString text = GetInfoSysText(Keyword);
  return text.empty() ? QString::fromLatin1(Default) : ToQString(text);
}

// An online device shows the running symbol in each state other than stopped and error. The -1 for
// the remaining types means "no symbol"; DataUpdate turns it into an empty pixmap.
int DeviceImage(TDeviceType Type, TDeviceState State) {
  switch (Type) {
    case dtOnline:
      return State == dstStopped ? ImageStopped : State == dstError ? ImageErrorState : ImageRunning;
    case dtOffline:
      return ImageOffline;
    case dtConnectionLost:
      return ImageConnectionLost;
    default:
      return -1;
  }
}

// The item holds a bare pointer into the selection tree of a line. It is good only while that line
// and its tree stand, so the tree view has to be emptied before nodes are rebuilt or lines dropped
// and an item is used again.
TDummyTree* TreeNodeOf(const QTreeWidgetItem* Item) {
  return static_cast<TDummyTree*>(Item->data(0, Qt::UserRole).value<void*>());
}

// Sets two roles because a plain widget fills itself with Window, while the tree's viewport paints
// with Base. Without autoFillBackground a line would go on showing its parent's colour.
void SetBackground(QWidget* Widget, const QColor& Colour) {
  QPalette palette = Widget->palette();
  palette.setColor(QPalette::Window, Colour);
  palette.setColor(QPalette::Base, Colour);
  Widget->setPalette(palette);
  Widget->setAutoFillBackground(true);
}

}  // namespace

// ---- A drive's line ----

TDeviceLine::TDeviceLine(QWidget* Parent, int Scale) : QFrame(Parent), FScale(Scale) {
  setFrameShape(QFrame::NoFrame);
  const auto place = [this](QWidget* W, int Left, int Top, int Width, int Height) {
    W->setGeometry(Scaled(Left, FScale), Scaled(Top, FScale), Scaled(Width, FScale), Scaled(Height, FScale));
  };
  DevCheckBox = Named(new QCheckBox(this), "DevCheckBox");
  place(DevCheckBox, CheckLeft, CheckTop, CheckHeight, CheckHeight);
  DevLineStateImage = Named(new QLabel(this), "DevLineStateImage");
  place(DevLineStateImage, ImageLeft, ImageTop, ImageSize, ImageSize);
  DevLineStateImage->setScaledContents(true);
  NameLabel = Named(new QLabel(this), "NameLabel");
  place(NameLabel, NameLeft, NameTop, NameWidth, NameHeight);
  PortLabel = Named(new QLabel(this), "PortLabel");
  place(PortLabel, PortLeft, PortTop, PortWidth, PortHeight);
  // The height set here is the row pitch that DataUpdate and PlaceLines multiply by the index. The
  // width is provisional: UpdateScrollbar fits it to the panel.
  resize(Scaled(LineWidth, FScale), Scaled(LineHeight100, FScale));
}

// Takes a snapshot of the device: caption, port, type and state are read once and do not follow
// later changes. The line starts ticked, and its selection tree is built last, from the same
// device.
void TDeviceLine::DataUpdate(int Index, TDevice* ADevice, TIntNameList& FIntNameList) {
  Device = ADevice;
  setObjectName(QString("DeviceLine%1").arg(Index));
  move(0, Index * height());
  DevName = ADevice->Caption();
  DevPort = ADevice->GetPortText();
  if (DevPort.empty()) DevPort = "offline";
  NameLabel->setText(AnsiToQString(DevName));
  PortLabel->setText(AnsiToQString(DevPort));
  DeviceIndex = Index;
  DevCheckBox->setChecked(true);
  DevState = ADevice->State();
  DevType = ADevice->DeviceType();
  const int image = DeviceImage(DevType, DevState);
  DevLineStateImage->setPixmap(image < 0 ? QPixmap() : MainImage(image));
  CreateTree(FIntNameList);
}

// Also runs again after variables were read. Device is dereferenced, so callers must make sure
// that it has not been cleared by DeviceFreed.
void TDeviceLine::CreateTree(TIntNameList& FIntNameList) {
  // The curve service that groups the "Curves" items is not part of the program yet.
  CreateSelectionTree(TRootNode, Device->GetDeviceLabel(), Device->DeviceType(), FIntNameList, TCurveCounts{});
}

// Labels pass a mouse press on to their parent, so a click on the name, port or symbol selects the
// line as well. A press that the check box takes itself only changes the tick.
void TDeviceLine::mousePressEvent(QMouseEvent* Event) {
  QFrame::mousePressEvent(Event);
  if (OnClick) OnClick(*this);
}

// ---- The dialog ----

TSaveConfDlgForm::TSaveConfDlgForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SaveConfDlgForm");
  setWindowTitle("SaveConfDlgForm");
  setProperty("HelpKeyword", QStringLiteral("Export Configuration"));
  InfoLabel = Named(new QLabel(this), "InfoLabel");
  InfoLabel->setWordWrap(true);
  SelectAllChkBox = Named(new QCheckBox("Select All", this), "SelectAllChkBox");
  NameLbl = Named(new QLabel("Name", this), "NameLbl");
  PortLbl = Named(new QLabel("Port", this), "PortLbl");
  auto* titles = new QWidget(this);
  titles->setFixedSize(DrivePanelWidth, 24);
  // The titles move into a fixed-size widget of their own, outside any layout, so that they can be
  // set by hand at the column offsets the lines use.
  SelectAllChkBox->setParent(titles);
  SelectAllChkBox->setGeometry(CheckLeft, 2, NameLeft - CheckLeft, 20);
  NameLbl->setParent(titles);
  NameLbl->setGeometry(NameLeft, 4, PortLeft - NameLeft, 18);
  PortLbl->setParent(titles);
  PortLbl->setGeometry(PortLeft, 4, PortWidth, 18);
  DrivePanel = Named(new QWidget(this), "DrivePanel");
  DrivePanel->setFixedWidth(DrivePanelWidth);
  DrivePanel->setMinimumHeight(DrivePanelHeight);
  // The lines and the scroll bar are not in a layout, so nothing would rearrange them when the
  // panel changes size; eventFilter does it through UpdateScrollbar.
  DrivePanel->installEventFilter(this);
  DriveScrollBar = Named(new QScrollBar(Qt::Vertical, DrivePanel), "DriveScrollBar");
  DriveScrollBar->hide();
  TreeView = Named(new QTreeWidget(this), "TreeView");
  TreeView->setHeaderHidden(true);
  // The tree never collapses: every choice stays in sight.
  TreeView->setItemsExpandable(false);
  TreeView->setRootIsDecorated(false);
  TreeView->setMinimumWidth(280);
  AdvancedOptionChkBox = Named(new QCheckBox("Advanced option", this), "AdvancedOptionChkBox");
  ReadVarBtn = Named(new QPushButton("Read all Variables", this), "ReadVarBtn");
  ReadVarBtn->setToolTip("Read the empty (not read) variables");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  NextBtn = Named(new QPushButton("Next", this), "NextBtn");
  NextBtn->setDefault(true);

  auto* left = new QVBoxLayout;
  left->addWidget(titles);
  left->addWidget(DrivePanel, 1);
  auto* middle = new QHBoxLayout;
  middle->addLayout(left);
  middle->addWidget(TreeView, 1);
  // Takes the room of the hidden tree, so that the lines stay at the left.
  middle->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(AdvancedOptionChkBox);
  bottom->addWidget(ReadVarBtn);
  bottom->addStretch();
  bottom->addWidget(CancelBtn);
  bottom->addWidget(NextBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(InfoLabel);
  layout->addLayout(middle, 1);
  layout->addLayout(bottom);
  resize(820, 380);

  // clicked fires for the user's clicks only, not for setChecked. That is why showEvent calls the
  // two check box handlers itself after setting the boxes.
  connect(SelectAllChkBox, &QCheckBox::clicked, this, &TSaveConfDlgForm::SelectAllClick);
  connect(AdvancedOptionChkBox, &QCheckBox::clicked, this, &TSaveConfDlgForm::AdvancedOptionClick);
  connect(ReadVarBtn, &QPushButton::clicked, this, &TSaveConfDlgForm::ReadVarBtnClick);
  connect(NextBtn, &QPushButton::clicked, this, &TSaveConfDlgForm::NextBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(TreeView, &QTreeWidget::itemPressed, this, &TSaveConfDlgForm::TreeNodeClick);
  connect(DriveScrollBar, &QScrollBar::valueChanged, this, [this](int Position) {
    ScrollPositionOld = Position;
    PlaceLines();
  });
}

TSaveConfDlgForm::~TSaveConfDlgForm() = default;

// Uses the same rounding as the lines' own height, so that line count times this value matches the
// space the lines really take.
int TSaveConfDlgForm::LineHeight() const { return Scaled(LineHeight100, GetMonitorScalingPercentage(this)); }

// Must run before each showing, since done() drops the lines. The name list is kept by pointer and
// has to live until the dialog closes. The lines come from the device manager; the list of devices
// passed in is not used.
void TSaveConfDlgForm::Init(TDevice* GlobalDevice, TIntNameList& FIntNameList, const std::vector<TDevice*>&) {
  FSelectedDevice = GlobalDevice;
  FDeviceGone = false;
  IntNameList = &FIntNameList;
  DeviceLineList.clear();
  DeviceIndex = -1;
  TreeView->clear();
  TDeviceManager* devices = DeviceManager();
  const int scale = GetMonitorScalingPercentage(this);
  for (int i = 0; devices && i < devices->GetDeviceCount(); ++i) {
    TDevice* device = devices->GetDeviceAtIndex(i);
    // Skipped devices leave no gap, because the index counts lines and not the manager's devices:
    // if the second of three has no such service, the lines get 0 and 1.
    if (!device->ServiceExists("ModuleService")) continue;
    auto line = std::make_unique<TDeviceLine>(DrivePanel, scale);
    line->OnClick = [this](TDeviceLine& Clicked) { PanelClick(Clicked); };
    DeviceIndex = static_cast<std::int32_t>(DeviceLineList.size());
    line->DataUpdate(DeviceIndex, device, FIntNameList);
    // A child made under a parent that is already visible stays hidden until it is shown
    // explicitly.
    line->show();
    DeviceLineList.push_back(std::move(line));
  }
  // The lines are younger siblings of the scroll bar and would otherwise cover it.
  DriveScrollBar->raise();
}

// The one dialog is shown again and again, so each showing fetches the texts anew and returns to
// the starting state: scrolled to the top, all drives ticked, tree hidden.
void TSaveConfDlgForm::showEvent(QShowEvent* Event) {
  setWindowTitle(Text(u"SaveDlgFormCaption", "Export Configuration"));
  InfoLabel->setText(Text(u"SaveDlgInfo", "Select the drives whose configuration is saved."));
  NextBtn->setText(Text(u"SaveDlgNext", "Next"));
  CancelBtn->setText(Text(u"SaveDlgCancel", "Cancel"));
  SelectAllChkBox->setText(Text(u"SaveDlgSelAll", "Select All"));
  NameLbl->setText(Text(u"SaveDlgName", "Name"));
  PortLbl->setText(Text(u"SaveDlgPort", "Port"));
  ReadVarBtn->setText(Text(u"SaveDlgReadVar", "Read all Variables"));
  ReadVarBtn->setToolTip(Text(u"SaveDlgReadVarHint", "Read the empty (not read) variables"));
  AdvancedOptionChkBox->setText(Text(u"ChkBox_AdvancedOption", "Advanced option"));
  ScrollPositionOld = 0;
  DriveScrollBar->setValue(0);
  SelectAllChkBox->setChecked(true);
  SelectAllClick(true);
  AdvancedOptionChkBox->setChecked(false);
  AdvancedOptionClick(false);
  QDialog::showEvent(Event);
  UpdateScrollbar();
}

bool TSaveConfDlgForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == DrivePanel && Event->type() == QEvent::Resize) UpdateScrollbar();
  return QDialog::eventFilter(Watched, Event);
}

// Both accept and reject end here. The tree goes before the lines because its items point into
// them. The choices must have been handed over by now, which NextBtnClick does before it accepts.
void TSaveConfDlgForm::done(int Result) {
  QDialog::done(Result);
  TreeView->clear();
  DeviceLineList.clear();
  IntNameList = nullptr;
}

void TSaveConfDlgForm::UpdateScrollbar() {
  const int total = LineCount() * LineHeight();
  const int panel = DrivePanel->height();
  // Lines that just fit need no bar: ten lines of 26 fill a panel of 260 exactly, while twelve
  // take 312 and leave 52 hidden.
  const bool scrolls = total > panel;
  const int width = scrolls ? DrivePanel->width() - ScrollBarWidth : DrivePanel->width();
  for (auto& line : DeviceLineList) line->resize(width, line->height());
  if (scrolls) {
    const int hidden = total - panel;
    DriveScrollBar->setGeometry(width, 0, ScrollBarWidth, panel);
    DriveScrollBar->setRange(0, std::max(hidden, panel));
    DriveScrollBar->setPageStep(ScrollPageSize);
    if (DriveScrollBar->value() > hidden) DriveScrollBar->setValue(hidden);
    DriveScrollBar->show();
  } else {
    DriveScrollBar->setValue(0);
    DriveScrollBar->hide();
  }
  // Done directly as well, because setValue signals only a changed value and the lines need
  // placing even when the position stayed the same.
  ScrollPositionOld = DriveScrollBar->value();
  PlaceLines();
}

void TSaveConfDlgForm::PlaceLines() {
  for (auto& line : DeviceLineList) line->move(0, line->DeviceIndex * line->height() - ScrollPositionOld);
}

void TSaveConfDlgForm::ColourLines(const QColor& Colour) {
  for (auto& line : DeviceLineList) SetBackground(line.get(), Colour);
}

TDeviceLine* TSaveConfDlgForm::SelectedLine() const {
  for (const auto& line : DeviceLineList)
    if (line->Selected) return line.get();
  return nullptr;
}

// Clears every flag before setting one, so at most one line is selected. The selection is noted
// even without the advanced option; the tree and the line's accent colour appear only with it.
void TSaveConfDlgForm::PanelClick(TDeviceLine& Line) {
  for (auto& line : DeviceLineList) line->Selected = false;
  ColourLines(palette().color(QPalette::Button));
  SetBackground(TreeView, AccentColor);
  Line.Selected = true;
  if (!AdvancedOptionChkBox->isChecked()) return;
  ShowTree(Line);
  SetBackground(&Line, AccentColor);
}

// The lambda gets itself as Self because it cannot call itself by name. Item and node point at
// each other, and both links hold only until the tree view is next cleared.
void TSaveConfDlgForm::ShowTree(TDeviceLine& Line) {
  TreeView->clear();
  const auto add = [this](auto& Self, TDummyTree& Node, const QString& Text, QTreeWidgetItem* Parent) -> void {
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(TreeView);
    item->setText(0, Text);
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(&Node));
    Node.Node = item;
    for (auto& [name, child] : Node.ChildList) Self(Self, *child, ToQString(name), item);
  };
  add(add, Line.TRootNode, "Export All", nullptr);
  // Items start out collapsed and the user cannot open them, so without this only the root would
  // be seen.
  TreeView->expandAll();
  ShowStates();
}

// Goes over the whole tree rather than the pressed item, so that changes ToggleSelection makes to
// other nodes show too.
void TSaveConfDlgForm::ShowStates() {
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
    (*it)->setIcon(0, QIcon(MainImage(TreeNodeOf(*it)->Selected ? ImageChecked : ImageUnchecked)));
}

void TSaveConfDlgForm::TreeNodeClick(QTreeWidgetItem* Item) {
  if (!Item) return;
  ToggleSelection(*TreeNodeOf(Item));
  ShowStates();
}

void TSaveConfDlgForm::SelectAllClick(bool Checked) {
  for (auto& line : DeviceLineList) line->DevCheckBox->setChecked(Checked);
}

// Switching on starts from the first line, whichever was selected before. Switching off takes away
// the tree and the accent but leaves the line's Selected flag alone.
void TSaveConfDlgForm::AdvancedOptionClick(bool Checked) {
  TreeView->setVisible(Checked);
  ReadVarBtn->setVisible(Checked);
  if (Checked) {
    if (!DeviceLineList.empty()) PanelClick(*DeviceLineList.front());
    return;
  }
  TreeView->clear();
  ColourLines(palette().color(QPalette::Button));
}

void TSaveConfDlgForm::ReadUnreadVariables(TDeviceLine& Line) {
  if (!Line.Device || Line.Device->DeviceType() != dtOnline) return;
  SaveAllV1().ReadNotValid(Line.Device);
  // The device may go away during the read, in which case DeviceFreed has cleared the pointer;
  // hence the second test before the tree is rebuilt.
  if (Line.Device) Line.CreateTree(*IntNameList);
}

// Clears the pointers to a vanishing device and closes the dialog if one of its lines showed it.
// During a read the closing waits: reject() ends in done(), which would destroy the lines while
// the reading loop still walks over them. The loop's caller then acts on FDeviceGone.
void TSaveConfDlgForm::DeviceFreed(const TDevice* Device) {
  if (FSelectedDevice == Device) FSelectedDevice = nullptr;
  bool listed = false;
  for (auto& line : DeviceLineList)
    if (line->Device == Device) {
      line->Device = nullptr;
      listed = true;
    }
  if (!listed) return;
  FDeviceGone = true;
  if (!FReading) reject();
}

void TSaveConfDlgForm::ReadVarBtnClick() {
  // Reading rebuilds the nodes the items point to, so the items go first; the selected line's tree
  // is shown again afterwards.
  TreeView->clear();
  {
    // The guard resets the flag even if a read throws, and the block ends it before the dialog is
    // closed or the tree shown.
    const auto reading = qScopeGuard([this] { FReading = false; });
    FReading = true;
    for (auto& line : DeviceLineList) ReadUnreadVariables(*line);
  }
  if (FDeviceGone) return reject();
  if (TDeviceLine* selected = SelectedLine(); selected && AdvancedOptionChkBox->isChecked()) {
    ShowTree(*selected);
    SetBackground(selected, AccentColor);
  }
}

void TSaveConfDlgForm::NextBtnClick() {
  // The tick is stored in the device because the line does not outlive the dialog.
  for (auto& line : DeviceLineList) line->Device->SaveSelected = line->DevCheckBox->isChecked();
  // Without the advanced option, the ticked online drives have their unread variables read and no
  // tree choices are applied. With it, nothing is read here and the trees of all lines, ticked or
  // not, go into the name list.
  if (!AdvancedOptionChkBox->isChecked()) {
    TreeView->clear();
    const auto reading = qScopeGuard([this] { FReading = false; });
    FReading = true;
    // The device is tested each time, since an earlier read in this loop may have seen it go.
    for (auto& line : DeviceLineList)
      if (line->Device && line->Device->SaveSelected) ReadUnreadVariables(*line);
  } else {
    for (auto& line : DeviceLineList) ApplySelection(line->TRootNode, *IntNameList);
  }
  if (FDeviceGone) return reject();
  accept();
}

namespace {

// Set before the dialog is made: it is made on first use.
std::optional<QColor>& AccentOfDialog() {
  static std::optional<QColor> accent;
  return accent;
}

}  // namespace

// Makes the dialog on the first call and hands out the same one afterwards, until
// FreeSaveConfDlgForm destroys it; references kept beyond that dangle.
TSaveConfDlgForm& SaveConfDlgForm() {
  std::unique_ptr<TSaveConfDlgForm>& form = SoleInstance<TSaveConfDlgForm>();
  if (!form) {
    form = std::make_unique<TSaveConfDlgForm>();
    if (AccentOfDialog()) form->AccentColor = *AccentOfDialog();
  }
  return *form;
}

// Stores the colour for a dialog yet to be made and passes it to an existing one without creating
// any. Backgrounds already painted change only when they are next coloured.
void SetSaveConfDlgAccentColor(const QColor& Color) {
  AccentOfDialog() = Color;
  if (const auto& form = SoleInstance<TSaveConfDlgForm>()) form->AccentColor = Color;
}

void FreeSaveConfDlgForm() { SoleInstance<TSaveConfDlgForm>().reset(); }

}  // namespace vt
