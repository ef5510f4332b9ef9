// The raw-data export dialog; see RawDataCheckForm.h.
#include "config/forms/RawDataCheckForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "devices/forms/MainImage.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "runtime/objects/SoleInstance.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/TitleRoom.h"

namespace vt {

namespace {

// The main image collection's state images: no state, box ticked and not, radio on and off.
constexpr int FirstStateImage = 211;

// The pointer was put there by ShowTree and owns nothing; it is valid as long as the tree under
// RootNode that the item was made from.
TRawDataNode* NodeOf(const QTreeWidgetItem* Item) {
  return static_cast<TRawDataNode*>(Item->data(0, Qt::UserRole).value<void*>());
}

}  // namespace

TRawDataCheckForm::TRawDataCheckForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("RawDataCheckForm");
  setWindowTitle("Select the data to be exported.");
  TreeView = Named(new QTreeWidget(this), "TreeView");
  TreeView->setHeaderHidden(true);
  // Nothing collapses: every choice stays in sight.
  TreeView->setItemsExpandable(false);
  TreeView->setRootIsDecorated(false);
  HexRadio = Named(new QRadioButton("Hex", this), "HexRadio");
  DecReadio = Named(new QRadioButton("Dec", this), "DecReadio");
  // Hex is the starting choice. The two radios share a parent, so Qt keeps them exclusive.
  HexRadio->setChecked(true);
  OkBtn = Named(new QPushButton("Ok", this), "OkBtn");
  // Enter confirms the dialog.
  OkBtn->setDefault(true);
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(HexRadio);
  bottom->addWidget(DecReadio);
  bottom->addStretch();
  bottom->addWidget(OkBtn);
  bottom->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TreeView);
  layout->addLayout(bottom);
  KeepTitleRoom(this);
  resize(330, 360);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The boxes and radios are icons, not Qt check states, so Qt does not toggle them: the press
  // itself has to change the node and redraw the icons.
  connect(TreeView, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* Item) { PressNode(Item); });
}

TRawDataCheckForm::~TRawDataCheckForm() = default;

// The items are cleared before RootNode is replaced, because they hold plain pointers into the old
// node tree. The flags are copied one by one, so that the parameters' presence comes from the
// service pointer alone. A second call starts from a newly built tree and drops earlier choices.
void TRawDataCheckForm::InitExportRawData(TParameterService* AParameterService, const TRawDataSources& Curves) {
  setWindowTitle("Select the data to be exported.");
  TreeView->clear();
  TRawDataSources sources;
  sources.Parameters = AParameterService != nullptr;
  sources.Curves = Curves.Curves;
  sources.HelpCurves = Curves.HelpCurves;
  sources.DownloadCurves = Curves.DownloadCurves;
  sources.CommandTable = Curves.CommandTable;
  RootNode = BuildRawDataTree(sources);
  ShowTree();
}

void TRawDataCheckForm::ShowTree() {
  // A lambda cannot name itself, so it is handed in as Self to recurse. It makes the parent's item
  // before its children's, in the order of the nodes.
  const auto add = [this](auto& Self, TRawDataNode& Node, QTreeWidgetItem* Parent) -> void {
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(TreeView);
    item->setText(0, AnsiToQString(Node.Text));
    // Item and node point at each other: NodeOf reads this link to get from a pressed item to its
    // node, and Node.Node is the way back.
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(&Node));
    Node.Node = item;
    for (auto& child : Node.Children) Self(Self, *child, item);
  };
  add(add, *RootNode, nullptr);
  TreeView->expandAll();
  ShowStates();
}

void TRawDataCheckForm::ShowStates() {
  // The icon number is the base plus the node's state, so state 2 shows image 213. Every item is
  // set again, not just the pressed one, so that other nodes changed by the same press show it
  // too.
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
    (*it)->setIcon(0, QIcon(MainImage(FirstStateImage + NodeOf(*it)->State)));
}

// Each showing starts with the whole tree open and scrolled to its root, wherever the last one was
// left.
void TRawDataCheckForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  TreeView->expandAll();
  if (QTreeWidgetItem* first = TreeView->topLevelItem(0)) TreeView->scrollToItem(first);
}

void TRawDataCheckForm::PressNode(QTreeWidgetItem* Item) {
  // Qt moves the current item before it reports the press, so a normal press passes; an item that
  // did not become current is ignored.
  if (!Item || Item != TreeView->currentItem()) return;
  // A false result means the node's state could not be advanced: the user gets the message and the
  // icons are left as they are.
  if (!PressRawDataNode(*NodeOf(Item))) return ShowMessage(u"Unknown state index!");
  ShowStates();
}

// Like the getters below, this answers false until InitExportRawData has built a tree. The nodes
// are looked up by caption, so these texts have to stay equal to those BuildRawDataTree gives.
bool TRawDataCheckForm::GetExportRawData() const {
  return RootNode && RawDataNodeIs(*RootNode, "Export Raw Data", ssChecked);
}
bool TRawDataCheckForm::GetExportParameters() const {
  return RootNode && RawDataNodeIs(*RootNode, "Parameters", ssChecked);
}
// This node is a radio choice, hence ssRadioOn where the boxes are compared with ssChecked.
bool TRawDataCheckForm::GetExportParametersAll() const {
  return RootNode && RawDataNodeIs(*RootNode, "All Parameters", ssRadioOn);
}
bool TRawDataCheckForm::GetExportCurves() const { return RootNode && RawDataNodeIs(*RootNode, "Curves", ssChecked); }
bool TRawDataCheckForm::GetExportCommandTable() const {
  return RootNode && RawDataNodeIs(*RootNode, "Command Table Entries", ssChecked);
}
// The index is the curve's position among the children of its folder, not a curve number of the
// drive.
bool TRawDataCheckForm::GetExportHelpCurveWithIndex(int Index) const {
  return RootNode && RawDataChildTicked(*RootNode, "Help Curves", Index);
}
bool TRawDataCheckForm::GetExportDownloadCurveWithIndex(int Index) const {
  return RootNode && RawDataChildTicked(*RootNode, "Download Curves", Index);
}

TRawDataCheckForm& RawDataCheckForm() {
  return MadeSoleInstance<TRawDataCheckForm>();
}

// This also forgets the number form: with no dialog, RawDataExportInHex answers true again.
void FreeRawDataCheckForm() { SoleInstance<TRawDataCheckForm>().reset(); }

TParameterService* ParameterServiceOf(TDevice* Device) {
  return Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr;
}

// Looks at the instance without making one, so a text export does not create a dialog just to
// learn the number form. It reads the radio as it stands, whether or not the dialog was confirmed.
bool RawDataExportInHex() {
  const auto& form = SoleInstance<TRawDataCheckForm>();
  return !form || form->HexRadio->isChecked();
}

}  // namespace vt
