// The rows of the open-project dialog and what they read of a configuration: its source
// labels, its target list, the arrow between them, "Blink" and its selection tree; see
// OpenProjectDialog.h.
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionComboBox>

#include <functional>

#include "devices/DataInterface.h"
#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/SiblingServices.h"
#include "devices/services/StatusService.h"
#include "shell/forms/projects/OpenProjectDialog.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Distances within a row, before the scale factor.
constexpr int RowWidth = 900;
constexpr int ControlTop = 2;
constexpr int ControlHeight = 21;
// Left and Width are unscaled, like the distances above; Place and ColumnEnd apply the dialog's
// scale factor.
struct TBox {
  int Left, Width;
};
// The boxes must not overlap and must end within RowWidth: the arrow spans 460 to 515 before the
// target list at 520, and "Blink" ends at 845 + 50 = 895 of 900.
const TBox PortBox{10, 200}, NameBox{220, 115}, TypeBox{340, 115}, BowBox{460, 55}, DestBox{520, 195},
    DevTypeBox{725, 115}, BlinkBox{845, 50};


// Orange (0x0088FF as blue-green-red): the target is a drive of another type.
const QColor OtherTypeColour(0xFF, 0x88, 0x00);
const QColor AlternateRowColour(0xC0, 0xC0, 0xC0);


// A null Dict, a missing entry and one that is no string all give an empty text, so callers may
// pass the result of a failed lookup straight on.
AnsiString DictText(const TSLDictionary* Dict, const char* Name) {
  const auto* text = Dict ? As<TSLString>(Dict->FindObjectAnsi(Name)) : nullptr;
  return text ? WideToAnsi(text->StringValue()) : AnsiString();
}

// 0 when missing; one that no 32 bits hold raises "<Name>: value out of range.".
std::int32_t DictInt(const TSLDictionary* Dict, const char* Name) {
  const auto* number = Dict ? As<TSLNumber>(Dict->FindObjectAnsi(Name)) : nullptr;
  return number ? CheckedInt<std::int32_t>(number->GetLongintValue(), AnsiToWide(Name)) : 0;
}

TSLDictionary* ItemInfo(TSLArray* Items, int Index) {
  auto* item = As<TSLDictionary>(Items->GetObjAtIndex(Index));
  return item ? As<TSLDictionary>(item->FindObjectAnsi("Info")) : nullptr;
}

// The drive name: the first value of the first item's parameter data.
AnsiString FirstParameterValue(TSLDictionary* AConfig) {
  // Each step passes null on to the next, so a configuration without items, parameter data or
  // records ends as an empty name instead of a failure.
  auto* items = As<TSLArray>(AConfig->FindObjectAnsi("Items"));
  auto* first = items && items->GetCount() > 0 ? As<TSLDictionary>(items->GetObjAtIndex(0)) : nullptr;
  auto* set = first ? As<TSLDictionary>(first->FindObjectAnsi("ParameterTreeData")) : nullptr;
  auto* values = set ? As<TSLArray>(set->FindObjectAnsi("DataArray")) : nullptr;
  auto* record = values && values->GetCount() > 0 ? As<TSLDictionary>(values->GetObjAtIndex(0)) : nullptr;
  return DictText(record, "Data");
}

// The returned node still belongs to Node's ChildList; null when no child has the name.
TDummyTree* ChildNamed(TDummyTree* Node, const WideString& Name) {
  for (auto& [name, child] : Node->ChildList)
    if (name == Name) return child.get();
  return nullptr;
}

// The name is set before the move, because child is empty once Parent has taken it over.
TDummyTree* AddNode(TDummyTree* Parent, const WideString& Name) {
  auto child = std::make_unique<TDummyChild>(Parent);
  child->Name = Name;
  return Parent->AddChild(std::move(child));
}

// A row's background, which takes a click as the choice of the row.
class TRowPanel : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* Event) override {
    QWidget::mousePressEvent(Event);
    // Calling an empty std::function would throw, so a panel without a handler ignores the click.
    if (OnClick) OnClick();
  }
};

void Place(QWidget* Control, const TOpenprojectconfig& Dialog, int Left, int Width) {
  Control->setGeometry(Dialog.Scaled(Left), Dialog.Scaled(ControlTop), Dialog.Scaled(Width),
                       Dialog.Scaled(ControlHeight));
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const AnsiString& Text) {
  auto* label = Named(new QLabel(AnsiToQString(Text), Parent), Name);
  // The tool tip keeps the whole text; TextWidth and ElideTexts read it back after the visible
  // text has been shortened.
  label->setToolTip(label->text());
  return label;
}

void SetBackground(QWidget* Panel, const QColor& Colour) {
  QPalette palette = Panel->palette();
  palette.setColor(QPalette::Window, Colour);
  Panel->setPalette(palette);
}

// The device the entry names while it is one of the targets, none once it went.
TDevice* EntryDevice(const QComboBox* Box, int AIndex) {
  // Rejects -1 (no current entry) and the fixed entries "not used" and "open offline", which carry
  // no device name.
  if (AIndex <= TargetOffline || AIndex >= Box->count()) return nullptr;
  // The entry holds a name, not a pointer, so the device is looked up anew on each call; one found
  // but not in dstStarted counts as gone.
  TDevice* device = TOpenprojectconfig::FindDevice(QStringToAnsi(Box->itemData(AIndex).toString()));
  return device && device->State() == dstStarted ? device : nullptr;
}

QVariant EntryData(const TDevice* ADevice) { return AnsiToQString(ADevice->Name()); }

}  // namespace

namespace {

// The order is the column number used by ColumnEnd, ColumnWidth and ColumnNeeds; the label table
// in ColumnNeeds must keep the same order. The arrow and "Blink" are not fitted.
const TBox FittedBoxes[TOpenConfig::FittedColumns] = {PortBox, NameBox, TypeBox, DestBox, DevTypeBox};

// A label's whole text is its tool tip: the label itself may show it elided.
int TextWidth(const QLabel* Label) { return Label->fontMetrics().horizontalAdvance(Label->toolTip()); }

// The width a combo box needs to show its longest item whole.
int WholeItemsWidth(const QComboBox* Box) {
  int widest = 0;
  for (int i = 0; i < Box->count(); ++i)
    widest = std::max(widest, Box->fontMetrics().horizontalAdvance(Box->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(Box);
  // The style adds its frame and drop-down arrow to the widest text, so the result is larger than
  // the text alone.
  return Box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, Box->height()), Box).width();
}

}  // namespace

// The right edge of a fitted column, scaled as one sum: column 3 (the target list) gives
// Scaled(520 + 195) = Scaled(715).
int TOpenConfig::ColumnEnd(const TOpenprojectconfig& Dialog, int Column) {
  const TBox& box = FittedBoxes[Column];
  return Dialog.Scaled(box.Left + box.Width);
}

int TOpenConfig::ColumnWidth(const TOpenprojectconfig& Dialog, int Column) {
  return Dialog.Scaled(FittedBoxes[Column].Width);
}

int TOpenConfig::ColumnNeeds(int Column) const {
  // The null stands at the place of DestBox, column 3, and sends that column to the combo box
  // measurement.
  const QLabel* labels[] = {ConfigPortLabel, ConfigNameLabel, ConfigTypeLabel, nullptr, DeviceTypeLabel};
  return labels[Column] ? TextWidth(labels[Column]) : WholeItemsWidth(DestComboBox);
}

// Starts from the tool tip rather than the shown text, so it can run again after a width change
// and bring back letters cut earlier.
void TOpenConfig::ElideTexts() {
  for (QLabel* label : {ConfigPortLabel, ConfigNameLabel, ConfigTypeLabel, DeviceTypeLabel})
    label->setText(label->fontMetrics().elidedText(label->toolTip(), Qt::ElideMiddle, label->width()));
}

// Makes room at Edge among the direct children. With Edge 210 and Delta 30, a control at 220 moves
// to 250, a panel from 10 with width 900 grows to 930, and a label from 10 with width 200 ends
// exactly at the edge and stays.
void ShiftRightOf(QWidget* Parent, int Edge, int Delta) {
  for (QWidget* child : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A child that is a window of its own has screen coordinates, which Edge does not refer to.
    if (child->isWindow()) continue;
    if (child->x() >= Edge) child->move(child->x() + Delta, child->y());
    else if (child->x() + child->width() > Edge) child->resize(child->width() + Delta, child->height());
  }
}

// ---- The configuration ----

TConfigObject::TConfigObject(TSLDictionary* AConfig) : DataDict(AConfig) {
  // Without "Info" the texts stay empty and both numbers become 0; a number too large for 32 bits
  // raises out of this constructor.
  const auto* info = As<TSLDictionary>(AConfig->FindObjectAnsi("Info"));
  DeviceType = DictText(info, "DeviceType");
  DeviceName = FirstParameterValue(AConfig);
  PortName = DictText(info, "Port");
  ArtNr = DictInt(info, "ControllerType");
  Version = DictInt(info, "ControllerVersion");
}

// ---- A row ----

TOpenConfig::TOpenConfig(TOpenprojectconfig* AOwner, QWidget* AParent, int AIndex, const TConfigObject& AConfig)
    : ConfigVersion(AConfig.Version), ConfigCtrType(AConfig.ArtNr), Index(AIndex), FOwner(AOwner) {
  auto* panel = new TRowPanel(AParent);
  // The handler captures this, which holds because the destructor deletes the panel together with
  // the row.
  panel->OnClick = [this] { OpenPanelClick(); };
  Panel = Named<QWidget>(panel, ("ConfigRow" + std::to_string(AIndex)).c_str());
  Panel->setAutoFillBackground(true);
  Panel->setGeometry(AOwner->Scaled(10), AIndex * AOwner->RowHeight(), AOwner->Scaled(RowWidth), AOwner->RowHeight());
  ConfigPortLabel = NewLabel(Panel, "ConfigPortLabel", AConfig.PortName);
  ConfigNameLabel = NewLabel(Panel, "ConfigNameLabel", AConfig.DeviceName);
  ConfigTypeLabel = NewLabel(Panel, "ConfigTypeLabel", AConfig.DeviceType);
  Bow = Named(new QLabel(Panel), "Bow");
  Bow->setAlignment(Qt::AlignCenter);
  DestComboBox = Named(new QComboBox(Panel), "DestComboBox");
  // The two fixed entries come first and in this order, since the code compares entry indexes with
  // TargetNotUsed and TargetOffline.
  DestComboBox->addItem("not used");
  DestComboBox->addItem("open offline");
  // Devices already chosen as a target are left out; LockSelectedDevice adds them once they are
  // released.
  for (TDevice* device : TOpenprojectconfig::TargetDevices())
    if (!device->DevSelected)
      DestComboBox->addItem(AnsiToQString(TOpenprojectconfig::GetPort(device)), EntryData(device));
  DeviceTypeLabel = NewLabel(Panel, "DeviceTypeLabel", {});
  Blink = Named(new QPushButton("Blink", Panel), "Blink");
  Place(ConfigPortLabel, *AOwner, PortBox.Left, PortBox.Width);
  Place(ConfigNameLabel, *AOwner, NameBox.Left, NameBox.Width);
  Place(ConfigTypeLabel, *AOwner, TypeBox.Left, TypeBox.Width);
  Place(Bow, *AOwner, BowBox.Left, BowBox.Width);
  Place(DestComboBox, *AOwner, DestBox.Left, DestBox.Width);
  Place(DeviceTypeLabel, *AOwner, DevTypeBox.Left, DevTypeBox.Width);
  Place(Blink, *AOwner, BlinkBox.Left, BlinkBox.Width);
  Deselect(AIndex);
  ClearTarget(tiNotUsed);
  // The activated signal comes only from the user's choice, not from setCurrentIndex, so
  // ShowTarget does not lead back here. Panel as context ends both connections when it is deleted.
  QObject::connect(DestComboBox, &QComboBox::activated, Panel, [this] { NewSelecteItem(); });
  QObject::connect(Blink, &QPushButton::clicked, Panel, [this] { Blinkfunction(); });
  Panel->show();
}

// Takes the labels, the combo box and the button with it, as they are the panel's children.
TOpenConfig::~TOpenConfig() { delete Panel; }

int TOpenConfig::Target() const { return DestComboBox->currentIndex(); }

TDevice* TOpenConfig::TargetDevice(int AIndex) const { return EntryDevice(DestComboBox, AIndex); }

void TOpenConfig::SetImage(TTargetImage AImage) {
  FImage = AImage;
  Bow->setPixmap(FOwner->ArrowImage(AImage));
}

// Resets only the display. The device's DevSelected is left alone, so whoever gives up a device
// must clear it, as NewSelecteItem does.
void TOpenConfig::ClearTarget(TTargetImage AImage) {
  DeviceTypeLabel->clear();
  DeviceTypeLabel->setToolTip({});
  Blink->hide();
  DestComboBox->setToolTip({});
  SetImage(AImage);
}

// Type and version must both match. Existence is checked before either value is read, and a device
// without the service or one of the parameters counts as another type.
bool TOpenConfig::SameType(TDevice* ADevice) const {
  const auto* values = ADevice->Sibling<TParameterValues>("ParameterService");
  return values && values->ParameterExists(ControllerVersionUPID) && values->ParameterExists(ControllerTypeUPID) &&
         values->GetIntValue(ControllerVersionUPID) == ConfigVersion &&
         values->GetIntValue(ControllerTypeUPID) == ConfigCtrType;
}

void TOpenConfig::ShowDevice(TDevice* ADevice) {
  // Marks the device as taken, which makes LockSelectedDevice drop it from the list of a row that
  // does not hold it.
  ADevice->DevSelected = true;
  const auto* values = ADevice->Sibling<TParameterValues>("ParameterService");
  DeviceTypeLabel->setText(values && values->ParameterExists(DeviceTypeUPID)
                               ? AnsiToQString(values->GetTextValue(DeviceTypeUPID))
                               : QString());
  DeviceTypeLabel->setToolTip(DeviceTypeLabel->text());
  const bool same = SameType(ADevice);
  QPalette palette = DeviceTypeLabel->palette();
  // The normal colour is copied from the neighbouring label, so the orange of a previously shown
  // device does not remain.
  palette.setColor(QPalette::WindowText,
                   same ? ConfigTypeLabel->palette().color(QPalette::WindowText) : OtherTypeColour);
  DeviceTypeLabel->setPalette(palette);
  Blink->setVisible(ADevice->DeviceType() == dtOnline);
  DestComboBox->setToolTip(ToQString(ADevice->DeviceIPv6));
  SetImage(same ? tiSameType : tiOtherType);
}

// Shows the entry and claims its device, but does not release the one shown before; the caller has
// to do that first.
void TOpenConfig::ShowTarget(int AIndex) {
  {
    const QSignalBlocker quiet(DestComboBox);
    DestComboBox->setCurrentIndex(AIndex);
  }
  LastSelected = AIndex;
  if (TDevice* device = TargetDevice(AIndex))
    ShowDevice(device);
  else
    ClearTarget(AIndex == TargetOffline ? tiOffline : tiNotUsed);
}

// The combo box already stands on the new entry here, so the device being left is found through
// LastSelected. Releasing it before ShowTarget lets a second choice of the same device end as
// selected.
void TOpenConfig::NewSelecteItem() {
  if (TDevice* previous = TargetDevice(LastSelected)) previous->DevSelected = false;
  ShowTarget(DestComboBox->currentIndex());
  FOwner->LockSelectedDevice();
  Select();
}

void TOpenConfig::LockSelectedDevice() {
  // First adds devices that have become free, compared by port text to avoid duplicates; the loop
  // below then removes those that are taken or gone.
  for (TDevice* device : TOpenprojectconfig::TargetDevices()) {
    const QString port = AnsiToQString(TOpenprojectconfig::GetPort(device));
    if (!device->DevSelected && DestComboBox->findText(port) < 0)
      DestComboBox->addItem(port, EntryData(device));
  }
  const QSignalBlocker quiet(DestComboBox);
  const int own = DestComboBox->currentIndex();
  const TDevice* ownDevice = EntryDevice(DestComboBox, own);
  bool ownGone = false;
  // Runs backwards so that a removal shifts only entries already visited: with own at 3, removing
  // 4 leaves own at 3 for its comparison.
  for (int i = DestComboBox->count() - 1; i > TargetOffline; --i) {
    // A device the manager let go since it was listed is no target any more.
    TDevice* device = EntryDevice(DestComboBox, i);
    // The row's own device has DevSelected set too and must stay listed, hence the comparison with
    // ownDevice.
    if (!device || (device != ownDevice && device->DevSelected)) {
      ownGone = ownGone || i == own;
      DestComboBox->removeItem(i);
    }
  }
  if (ownGone) {
    // Qt would otherwise leave a neighbouring entry current, and the row would show a target
    // nobody chose.
    DestComboBox->setCurrentIndex(TargetNotUsed);
    ClearTarget(tiNotUsed);
  }
  // Removals may have moved the current entry: with own at 4 and entry 2 removed it is now 3, and
  // NewSelecteItem would release the wrong device by the old index.
  LastSelected = DestComboBox->currentIndex();
}

void TOpenConfig::OpenPanelClick() { Select(); }

void TOpenConfig::Blinkfunction() {
  TDevice* device = TargetDevice(Target());
  if (auto* status = device ? device->Sibling<TStatusService>("StatusService") : nullptr) status->BlinkDevice();
}

void TOpenConfig::Select() {
  // The dialog's Select runs before this row is marked and coloured, so the row ends up selected
  // whatever that call does to row backgrounds.
  FOwner->Select(this);
  Selected = true;
  SetBackground(Panel, FOwner->SelectionColour());
  FOwner->ShowTree(this);
}

void TOpenConfig::Deselect(int AIndex) {
  Selected = false;
  // Odd rows are grey. Even rows use the Button colour, which SetBackground never changes, as it
  // writes only the Window role.
  SetBackground(Panel, AIndex % 2 ? AlternateRowColour : Panel->palette().color(QPalette::Button));
}

// Builds type nodes, curve groups and leaves below TRootNode, adding to what is there; null Items
// adds nothing.
void TOpenConfig::CreateTree(TSLArray* Items) {
  TDummyTree* typeNode = nullptr;
  for (int i = 0; Items && i < Items->GetCount(); ++i) {
    const TSLDictionary* info = ItemInfo(Items, i);
    const WideString type = AnsiToWide(DictText(info, "Type"));
    // Only the latest type node is compared, so items group by runs: types A, A, B, A give three
    // nodes, A, B and A.
    if (!typeNode || typeNode->Name != type) typeNode = AddNode(&TRootNode, type);
    TDummyTree* parent = typeNode;
    if (type == u"Curves") {
      // The item is a dictionary here, since the type "Curves" was read from its "Info".
      const bool downloaded = TDataItem(As<TSLDictionary>(Items->GetObjAtIndex(i))).IsDownloadedCurve();
      const WideString group = downloaded ? u"Downloaded" : u"Help Curve";
      // Searched by name because both kinds of curve may alternate: downloaded, help, downloaded
      // still gives two groups.
      parent = ChildNamed(typeNode, group);
      if (!parent) parent = AddNode(typeNode, group);
    }
    // The leaf keeps i, its item's index in Items, so the tree is tied to that array's order.
    auto leaf = std::make_unique<TConfigItemLeaf>(parent, i);
    leaf->Name = AnsiToWide(DictText(info, "Name"));
    parent->AddChild(std::move(leaf));
  }
}

}  // namespace vt
