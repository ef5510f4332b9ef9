// The configuration item selection; see ModCheckForm.h.
#include "devices/forms/ModCheckForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "devices/ConfigurationWindows.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/SiblingServices.h"
#include "devices/forms/MainImage.h"
#include "platform/TextConversion.h"
#include "ui/forms/ResultButton.h"

namespace vt {

namespace {

// Item roles: what a node stands for, its state index, an import node's item index.
constexpr int KindRole = Qt::UserRole;
constexpr int StateRole = Qt::UserRole + 1;
constexpr int ItemRole = Qt::UserRole + 2;

// Neither state is 0, because a node that never got a state reads as 0 from StateRole, and that is
// how separators are recognised.
constexpr int Ticked = 1;
constexpr int Unticked = 2;

// Images of the application's set.
constexpr int DeviceImage = 14;
constexpr int SeparatorImage = 65;

// A click passes its new state this many levels down.
constexpr int PropagationDepth = 4;

constexpr char SeparatorText[] = "-------------------------------------------";
constexpr char HelpCurveText[] = "Help Curve";
constexpr char DownloadCurveText[] = "Download Curve";

// The state is stored twice: StateRole is what the code reads back through StateOf, the check box
// is what the user sees. Both must change together, or the box would show something other than
// what OK writes back.
void SetState(QTreeWidgetItem* Node, int State) {
  Node->setData(0, StateRole, State);
  Node->setCheckState(0, State == Ticked ? Qt::Checked : Qt::Unchecked);
}

// Depth counts the levels still to be written. From the root with 4, the calls write devices at 4,
// interfaces at 3, curve groups at 2 and data objects at 1; the call with 0 ends the descent. A
// deeper tree would need a larger PropagationDepth.
void SetDescendants(QTreeWidgetItem* Node, int State, int Depth) {
  if (Depth == 0) return;
  for (int i = 0; i < Node->childCount(); ++i) {
    QTreeWidgetItem* child = Node->child(i);
    // A separator must keep state 0: writing a state would give it a check box and let it be
    // clicked.
    if (TModCheckForm::StateOf(child) == 0) continue;
    SetState(child, State);
    SetDescendants(child, State, Depth - 1);
  }
}

bool AnyChildTicked(const QTreeWidgetItem* Node) {
  for (int i = 0; i < Node->childCount(); ++i)
    if (TModCheckForm::StateOf(Node->child(i)) == Ticked) return true;
  return false;
}

AnsiString TextOf(const QTreeWidgetItem* Node) { return QStringToAnsi(Node->text(0)); }

// The data nodes below an interface or type node in tree order: the curve groups'
// children stand for their group.
std::vector<QTreeWidgetItem*> DataNodesOf(QTreeWidgetItem* Node, int DataKind, int GroupKind) {
  // Positions in the result matter: FormCloseExport uses them as indexes into the interface's
  // import/export list. Nodes are therefore taken strictly in tree order, a group's children at
  // the place where the group stands.
  std::vector<QTreeWidgetItem*> nodes;
  for (int i = 0; i < Node->childCount(); ++i) {
    QTreeWidgetItem* child = Node->child(i);
    const int kind = child->data(0, KindRole).toInt();
    if (kind == DataKind) nodes.push_back(child);
    if (kind == GroupKind)
      for (int j = 0; j < child->childCount(); ++j) nodes.push_back(child->child(j));
  }
  return nodes;
}

}  // namespace

TModCheckForm::TModCheckForm(QWidget* Parent) : QDialog(Parent), FTreeView(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("ModCheckForm"));
  resize(420, 480);
  FTreeView->setObjectName(QStringLiteral("TreeView"));
  FTreeView->setHeaderHidden(true);
  FTreeView->setRootIsDecorated(false);
  // Collapsing is refused: every node stays in view.
  FTreeView->setItemsExpandable(false);
  FTreeView->setExpandsOnDoubleClick(false);
  connect(FTreeView, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* Node) { TreeViewMouseDown(Node); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = ResultButton(this, "OkBtn", "Ok", mrOk);
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(ResultButton(this, "CancelBtn", "Cancel", mrCancel));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FTreeView);
  layout->addLayout(buttons);
}

int TModCheckForm::StateOf(const QTreeWidgetItem* Node) { return Node->data(0, StateRole).toInt(); }

QTreeWidgetItem* TModCheckForm::AddNode(QTreeWidgetItem* Parent, const QString& Text, TNodeKind Kind, int Image) {
  auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTreeView);
  node->setText(0, Text);
  node->setData(0, KindRole, Kind);
  node->setIcon(0, QIcon(MainImage(Image)));
  // Without Qt::ItemIsUserCheckable, Qt draws the box but does not toggle it. The change is left
  // to TreeViewMouseDown, which also adjusts the parents and children.
  node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (Kind != nkSeparator) SetState(node, Ticked);
  return node;
}

void TModCheckForm::BeginTree(const char* Caption, const char* RootText) {
  // Clicks stay off until the Init method has filled the tree. done() tests the same flag, so an
  // OK before that writes nothing back.
  EnabledClick = false;
  setWindowTitle(QString::fromLatin1(Caption));
  FTreeView->clear();
  AddNode(nullptr, QString::fromLatin1(RootText), nkRoot, DeviceImage);
}

// ---- Export ----

void TModCheckForm::InitExport(TIntNameList& AList, const std::vector<TDevice*>& DeviceList) {
  ExportFlag = true;
  FItemsArray = nullptr;
  BeginTree("Select the data to be exported.", "Export All");
  FIntNameList = &AList;
  FDevices.emplace().Add(DeviceList);
  for (std::size_t i = 0; i < DeviceList.size(); ++i) AddDevice(DeviceList[i], i == 0);
  FTreeView->expandAll();
  FTreeView->scrollToItem(FTreeView->topLevelItem(0));
  EnabledClick = true;
}

void TModCheckForm::AddDevice(TDevice* Device, bool First) {
  QTreeWidgetItem* root = FTreeView->topLevelItem(0);
  const AnsiString label = Device->GetDeviceLabel();
  if (!First) AddNode(root, QString::fromLatin1(SeparatorText), nkSeparator, SeparatorImage);
  QTreeWidgetItem* deviceNode = AddNode(root, AnsiToQString(label), nkDevice, DeviceImage);
  // A lost connection is judged by the online permission. For a device type that sets neither
  // flag, the erase below removes nothing.
  const bool online = Device->DeviceType() == dtOnline || Device->DeviceType() == dtConnectionLost;
  const bool offline = Device->DeviceType() == dtOffline;
  // Only this device's entries: another device's may be of another kind.
  std::erase_if(*FIntNameList, [&](const TIntNameEntry& Entry) {
    const TDataInterfacePermission allowed = Entry.Interface->ExportPermission();
    return Entry.Name == label + Entry.Interface->Caption() &&
           ((online && !HasPermission(allowed, ipOnline)) || (offline && !HasPermission(allowed, ipOffline)));
  });
  for (const TIntNameEntry& entry : *FIntNameList) {
    // An entry's name is label plus caption, so cutting at the caption leaves the label:
    // "Drive1Curves" with caption "Curves" gives at = 6 and "Drive1". If the caption is not found,
    // at is npos and the whole name is compared.
    const std::size_t at = entry.Name.find(entry.Interface->Caption());
    if (entry.Name.substr(0, at) == label) AddInterface(deviceNode, Device, entry.Interface);
  }
}

void TModCheckForm::AddInterface(QTreeWidgetItem* DeviceNode, TDevice* Device, TDataInterface* Interface) {
  QTreeWidgetItem* node =
      AddNode(DeviceNode, AnsiToQString(Interface->Caption()), nkInterface, Interface->ImageIndex());
  // The loop below adds one entry per data object, so the list must start empty for entry i to
  // belong to data object i.
  Interface->ClearImpExpList();
  QTreeWidgetItem* help = nullptr;
  QTreeWidgetItem* download = nullptr;
  int helpCount = 0;
  if (Interface->Caption() == "Curves") {
    if (const auto* curves = Device->Sibling<TCurveConfiguration>("CurveService")) {
      helpCount = curves->GetHelpCurveCount();
      // The help group has to be created before the download group and before any data node: help
      // curves have the lowest data indexes, and tree order must equal index order when the choice
      // is written back.
      if (helpCount > 0) help = AddNode(node, QString::fromLatin1(HelpCurveText), nkGroup, -1);
      if (curves->GetDownloadCurveCount() > 0)
        download = AddNode(node, QString::fromLatin1(DownloadCurveText), nkGroup, -1);
    }
  }
  for (int i = 0; i < Interface->GetDataCount(); ++i) {
    TDataItem scratch;
    scratch.CreateDataDict();
    Interface->GetDataInfo(i, &scratch);
    // With helpCount = 2 and a download group, objects 0 and 1 go below help and 2 onwards below
    // download. Without a download group the rest hang directly on the interface node. help is set
    // whenever i < helpCount can hold.
    QTreeWidgetItem* parent = i < helpCount ? help : (download ? download : node);
    AddNode(parent, ToQString(scratch.GetDataName()), nkData, -1);
    Interface->AddToImpExpList("TRUE");
  }
}

// ---- Import ----

void TModCheckForm::InitImport(TSLArray* ItemsArr) {
  ExportFlag = false;
  FIntNameList = nullptr;
  BeginTree("Select the data to be imported.", "Import All");
  FItemsArray = ItemsArr;
  QTreeWidgetItem* root = FTreeView->topLevelItem(0);
  QTreeWidgetItem* typeNode = nullptr;
  QTreeWidgetItem* help = nullptr;
  QTreeWidgetItem* download = nullptr;
  WideString previous;
  for (int i = 0; i < ItemsArr->GetCount(); ++i) {
    TDataItem item(CheckedCast<TSLDictionary>(ItemsArr->GetObjAtIndex(i)));
    const WideString type = item.GetTypeName();
    // Only neighbouring items of one type share a node; a type that returns after another one gets
    // a new node. The null test covers the first item, whatever its type name.
    if (!typeNode || type != previous) typeNode = AddNode(root, ToQString(type), nkType, -1);
    previous = type;
    QTreeWidgetItem* parent = typeNode;
    if (type == u"Curves") {
      const bool downloaded = item.IsDownloadedCurve();
      // A reference to the pointer, so that the group created below is remembered in help or
      // download for the following curves.
      QTreeWidgetItem*& group = downloaded ? download : help;
      if (!group)
        group = AddNode(typeNode, QString::fromLatin1(downloaded ? DownloadCurveText : HelpCurveText), nkGroup, -1);
      parent = group;
    }
    // The item's index in the array is kept on the node, and stays valid only while the array is
    // not changed before OK.
    AddNode(parent, ToQString(item.GetDataName()), nkData, -1)->setData(0, ItemRole, i);
  }
  FTreeView->expandAll();
  FTreeView->scrollToItem(root);
  EnabledClick = true;
}

// ---- Clicks and closing ----

void TModCheckForm::TreeViewMouseDown(QTreeWidgetItem* Node) {
  if (!EnabledClick || !Node || StateOf(Node) == 0 || FTreeView->currentItem() != Node) return;
  if (StateOf(Node) == Ticked) {
    SetState(Node, Unticked);
    // Runs after the node itself is unticked. Unticking the last ticked interface of a device also
    // unticks the device, and then the root if no other device is ticked; the walk stops at the
    // first parent that still has a ticked child.
    for (QTreeWidgetItem* up = Node->parent(); up && !AnyChildTicked(up); up = up->parent()) SetState(up, Unticked);
  } else {
    // Ticking marks the node and all its parents, so a ticked node never sits below an unticked
    // one.
    for (QTreeWidgetItem* up = Node; up; up = up->parent()) SetState(up, Ticked);
  }
  SetDescendants(Node, StateOf(Node), PropagationDepth);
}

void TModCheckForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FTreeView->expandAll();
  if (FTreeView->topLevelItemCount() > 0) FTreeView->scrollToItem(FTreeView->topLevelItem(0));
}

void TModCheckForm::done(int Result) {
  // Cancel and other ways of closing leave the lists untouched. If a device of the export has
  // gone, OK still closes with mrOk but writes nothing, as the list and interfaces may have gone
  // with it.
  if (Result == mrOk && EnabledClick) {
    if (!ExportFlag)
      FormCloseImport();
    else if (!FDevices || FDevices->Held())
      FormCloseExport();
  }
  QDialog::done(Result);
}

void TModCheckForm::FormCloseExport() {
  QTreeWidgetItem* root = FTreeView->topLevelItem(0);
  for (int d = 0; d < root->childCount(); ++d) {
    QTreeWidgetItem* deviceNode = root->child(d);
    if (deviceNode->data(0, KindRole).toInt() != nkDevice) continue;
    for (int n = 0; n < deviceNode->childCount(); ++n) {
      QTreeWidgetItem* interfaceNode = deviceNode->child(n);
      const AnsiString key = TextOf(deviceNode) + TextOf(interfaceNode);
      const auto entry = std::find_if(FIntNameList->begin(), FIntNameList->end(),
                                      [&](const TIntNameEntry& Entry) { return Entry.Name == key; });
      if (entry == FIntNameList->end()) continue;
      // The device's own state need not be tested, because unticking a device has already unticked
      // its interfaces. After the erase the iterator is invalid, so the loop must move on at once.
      if (StateOf(interfaceNode) != Ticked) {
        FIntNameList->erase(entry);
        continue;
      }
      const std::vector<QTreeWidgetItem*> data = DataNodesOf(interfaceNode, nkData, nkGroup);
      for (std::size_t i = 0; i < data.size(); ++i)
        entry->Interface->SetImpExpDataAt(static_cast<int>(i), StateOf(data[i]) == Ticked);
    }
  }
}

void TModCheckForm::FormCloseImport() {
  // Each node knows its item, so curve groups that change the order lose nothing.
  std::vector<int> unticked;
  QTreeWidgetItem* root = FTreeView->topLevelItem(0);
  for (int t = 0; t < root->childCount(); ++t)
    for (QTreeWidgetItem* node : DataNodesOf(root->child(t), nkData, nkGroup))
      if (StateOf(node) != Ticked) unticked.push_back(node->data(0, ItemRole).toInt());
  // Highest index first: removing an item shifts those behind it. For 1 and 3, removing 3 leaves 1
  // in place, whereas removing 1 first would turn 3 into 2.
  std::sort(unticked.rbegin(), unticked.rend());
  for (const int index : unticked) FItemsArray->RemoveObject(index);
}

void InstallItemSelectionDialog() {
  SetItemSelectionHandler([](TIntNameList& IntNameList, const std::vector<TDevice*>& Devices) {
    TModCheckForm form;
    form.InitExport(IntNameList, Devices);
    return static_cast<TModalResult>(form.exec());
  });
}

}  // namespace vt
