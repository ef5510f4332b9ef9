// The UPID browser; see UPIDBrowserForm.h.
#include "variables/forms/UPIDBrowserForm.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "parameters/values/UPIDTexts.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "ui/ImageList.h"
#include "ui/forms/ResultButton.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The highest UPID that `SetUPID` and `Button1Click` take, 65535.
constexpr std::int32_t MaxUPID = 0xFFFF;
// A row carries one object pointer in its name column, and the role it is stored under tells the
// row's kind: parameter, variable or model node. The rows own none of these objects, so a row has
// to go before its object does.
constexpr int RowParameterRole = Qt::UserRole + 1;
constexpr int RowVariableRole = Qt::UserRole + 2;
constexpr int RowNodeRole = Qt::UserRole + 3;
// The order must match the header labels set in `BuildForm`.
enum TListColumn : int { colName, colUPID, colType, colAccess };


// A role that was not set gives null, which lets callers probe the roles one after another. T must
// be the very type the pointer had when it was stored, since a cast from void* adjusts nothing.
template <class T>
T* RowObject(const QTreeWidgetItem* Item, int Role) {
  return Item ? static_cast<T*>(Item->data(colName, Role).value<void*>()) : nullptr;
}

// Searches the node and all nodes below it, depth first. Dir is compared by address and never
// read, so this also works while the section is being destroyed.
bool NamesSection(const TModelItem& Node, const TDirItem* Dir) {
  if (Node.Data().As<TDirItem>() == Dir) return true;
  for (int i = 0; i < Node.GetChildCount(); ++i)
    if (NamesSection(*Node.GetChild(i), Dir)) return true;
  return false;
}

// These directories are also values to choose: in `ListViewDblClick` they can be opened and added
// to the list as well.
bool IsRadioDirClass(TParameter* P) {
  return dynamic_cast<TRadioDir16Parameter*>(P) || dynamic_cast<TRadioDir32Parameter*>(P) ||
         dynamic_cast<TRadioDirBitParameter*>(P);
}

// Strings are missing here because `AddListItemsOfGenericDirPar` handles them itself, with a
// longer UPID text.
bool IsListedValueClass(TParameter* P) {
  return P->IsInteger() || dynamic_cast<TBoolParameter*>(P) || dynamic_cast<TEnumDir8Parameter*>(P) ||
         dynamic_cast<TEnumDir16Parameter*>(P);
}

// The read mask of a user level; levels other than the four read as a guest.
std::uint8_t PermissionOfLevel(std::int32_t Level) {
  switch (Level) {
    case 3: return UserMask;
    case 7: return ServiceMask;
    case 15: return DeveloperMask;
    default: return GuestMask;
  }
}

}  // namespace

// Without a list the browser runs in single choice; the result is -1 when it is cancelled.
std::int32_t BrowseParameterUPID(TDevice& Device, std::int32_t Initial) {
  return UPIDBrowserForm().GetUPID(&Device, Initial, ubParametersAndVariables, nullptr);
}

// Takes over the manager, so resetting CurrentModel in `FreeModel` ends the browser's model too.
TBrAppModItem::TBrAppModItem(TModelTreeWidget* ATreeView, std::unique_ptr<TModelManager> AModelManager)
    : TreeView(ATreeView), ModelManager(std::move(AModelManager)) {}

TBrAppModItem::~TBrAppModItem() = default;

// Most widgets start without a parent here; the layouts and the splitter in `BuildForm` adopt
// them, and Qt then deletes them with the form.
TUPIDBrowserForm::TUPIDBrowserForm(QWidget* Parent)
    : QDialog(Parent),
      MainPanel(new QWidget(this)),
      MainTreeView(new TModelTreeWidget),
      ListView(new QTreeWidget),
      UPIDEdt(new QLineEdit),
      PathLbl(new QLabel),
      TxtUpidList(new QLabel(QStringLiteral("List:"))),
      TextUPIDListLabel(new QLabel),
      OkBtn(ResultButton(this, "OkBtn", "Ok", mrOk)),
      Button2(ResultButton(this, "Button2", "Cancel", mrCancel)) {
  setObjectName(QStringLiteral("UPIDBrowserForm"));
  setWindowTitle(QStringLiteral("UPID Browser"));
  BuildForm();
}

// The child widgets are still alive at this point, as the QWidget base deletes them later, so the
// entry manager can go while its tree exists.
TUPIDBrowserForm::~TUPIDBrowserForm() { FreeModel(); }

void TUPIDBrowserForm::BuildForm() {
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  MainTreeView->setObjectName(QStringLiteral("MainTreeView"));
  MainTreeView->setRootIsDecorated(false);
  MainTreeView->setIndentation(19);
  auto* left = new QWidget;
  left->setObjectName(QStringLiteral("LeftPanel"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(MainTreeView);
  ListView->setObjectName(QStringLiteral("ListView"));
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("UPID"), QStringLiteral("Type"),
                             QStringLiteral("Access")});
  ListView->header()->resizeSection(colName, 256);
  auto* right = new QWidget;
  right->setObjectName(QStringLiteral("RightPanel"));
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(ListView);
  auto* splitter = new QSplitter;
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setSizes({220, 560});
  auto* mainLayout = new QVBoxLayout(MainPanel);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->addWidget(splitter);

  auto* bottom = new QWidget;
  bottom->setObjectName(QStringLiteral("BottomPanel"));
  UPIDEdt->setObjectName(QStringLiteral("UPIDEdt"));
  UPIDEdt->setMaximumWidth(120);
  // Enter in the edit has to start a search; the filter catches it before the edit and the dialog
  // handle it.
  UPIDEdt->installEventFilter(this);
  PathLbl->setObjectName(QStringLiteral("PathLbl"));
  PathLbl->setWordWrap(true);
  TxtUpidList->setObjectName(QStringLiteral("TxtUpidList"));
  TextUPIDListLabel->setObjectName(QStringLiteral("TextUPIDListLabel"));
  TextUPIDListLabel->setWordWrap(true);
  // Enter belongs to UPIDEdt: no button takes it.
  OkBtn->setAutoDefault(false);
  Button2->setAutoDefault(false);
  auto* grid = new QGridLayout(bottom);
  grid->addWidget(new QLabel(QStringLiteral("UPID:")), 0, 0);
  grid->addWidget(UPIDEdt, 0, 1);
  grid->addWidget(PathLbl, 0, 2);
  grid->addWidget(OkBtn, 0, 3);
  grid->addWidget(TxtUpidList, 1, 0);
  grid->addWidget(TextUPIDListLabel, 1, 1, 1, 2);
  grid->addWidget(Button2, 1, 3);
  grid->setColumnStretch(2, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MainPanel, 1);
  layout->addWidget(bottom);
  resize(820, 520);

  // Runs for a row selected by the user and by `SelectRow`; code that clears or fills the list
  // blocks the signal, so half-built lists do not change the UPID.
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewChange(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
}

bool TUPIDBrowserForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == UPIDEdt && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Button1Click();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// Runs one modal choice on a private copy of the device's model nodes, which is built before
// `exec` and freed after it. Returns the chosen UPID on Ok, else -1. With AList given, double
// clicks append to the caller's list directly while the dialog is up, and a cancel empties it,
// including what it held before the call.
std::int32_t TUPIDBrowserForm::GetUPID(TDevice* ADevice, std::int32_t AInitUPID, int VarEnable, TUPIDList* AList) {
  FUPID = FInitUPID = AInitUPID;
  FDevice = ADevice;
  FSectionGone = false;
  FMulti = AList != nullptr;
  FUPIDList = AList;
  TxtUpidList->setVisible(FMulti);
  TextUPIDListLabel->setVisible(FMulti);
  // Needs FDevice, and must come before any path or row is made, because both are filtered by
  // FPermission.
  SetPermission();
  setWindowTitle(QStringLiteral("UPID Browser, Device: ") + AnsiToQString(FDevice->Caption()));
  // Stays hidden until `SetInitPath` has moved the tree to its start position.
  MainPanel->setVisible(false);
  // The form is reused between calls: this removes the last call's UPID and disables Ok.
  SetUPID(-1, {});

  TModelManager& deviceModel = DeviceManager()->ModelManager();
  // The copied nodes keep their image indexes, so the new manager gets its own copy of the same
  // image list.
  auto manager = std::make_unique<TModelManager>(std::make_unique<TImageList>(*deviceModel.ImageList()));
  CurrentModel = std::make_unique<TBrAppModItem>(MainTreeView, std::move(manager));
  TModelManager* model = CurrentModel->ModelManager.get();
  TModelItem* root = model->Root();
  // The root is new and not copied from the device model, so its caption, image and read right are
  // set by hand.
  root->SetCaption(FDevice->Caption());
  root->SetImageIndex(DeviceImage);
  root->Permission.Read = AllUsers;
  ParModel = VarModel = nullptr;
  const TModelItem* parSource = nullptr;
  const TModelItem* varSource = nullptr;
  TModelItem* deviceNode = FDevice->Model();
  // The two sources are found by the type of their data, not by position or caption. A device
  // without a model node leaves both null, and the browser then shows the root alone.
  for (int i = 0; deviceNode && i < deviceNode->GetChildCount(); ++i) {
    const TModelItem* child = deviceNode->GetChild(i);
    if (dynamic_cast<TRootDirParameter*>(child->Data().As<TGenericDirParameter>())) parSource = child;
    if (dynamic_cast<TVariableService*>(child->Data().As<TDeviceService>())) varSource = child;
  }
  // Once this is true ParModel is set below, so later code tests fParameterON before it uses
  // ParModel.
  fParameterON = VarEnable != ubVariablesOnly && parSource;
  const bool variablesOn = VarEnable != ubParametersOnly && varSource;
  {
    TModelUpdate bracket(model);
    if (fParameterON) {
      ParModel = model->NewItem();
      ParModel->CopyAttributesAndChildrenFrom(*parSource, model);
      root->AddChild(ParModel);
    }
    if (variablesOn) {
      VarModel = model->NewItem();
      VarModel->CopyAttributesAndChildrenFrom(*varSource, model);
      root->AddChild(VarModel);
    }
  }
  // `SetInitPath` works through EntryManager, which is made just below, so the start position has
  // to wait for this callback.
  model->OnClientUpdateDone = [this](TModelManager* Sender) {
    Sender->OnClientUpdateDone = nullptr;
    SetInitPath();
  };
  EntryManager = std::make_unique<TEntryManager>(model, MainTreeView);
  MainTreeView->Select(MainTreeView->TopNode());
  // With no current entry, the next update lists whatever node is selected.
  CurrentEntry = nullptr;

  const bool ok = exec() == mrOk;
  FreeModel();
  // Must come before FUPIDList is dropped below, which keeps `AddToList` from writing to the
  // caller's list after the call.
  if (!ok && FUPIDList) FUPIDList->clear();
  if (FMulti) TextUPIDListLabel->clear();
  FUPIDList = nullptr;
  return ok ? FUPID : -1;
}

// Goes from the users to the used: rows and entry manager refer to model nodes, so they end before
// CurrentModel. Null in VarModel afterwards makes `SectionFreed` ignore sections while no browser
// runs.
void TUPIDBrowserForm::FreeModel() {
  CurrentEntry = nullptr;
  {
    // Without the blocker, clearing a selected row would call `ListViewChange` and reset FUPID
    // before `GetUPID` returns it.
    const QSignalBlocker blocker(ListView);
    ListView->clear();
  }
  EntryManager.reset();
  CurrentModel.reset();
  ParModel = VarModel = nullptr;
}

void TUPIDBrowserForm::SetPermission() { FPermission = PermissionOfLevel(FDevice->GetUserPermission()); }

// The literal is a colon and two backslashes, so a device "Drive1" with Below "Motor" gives
// `Drive1:\\Motor`. `SetUPID` looks for the double backslash to cut the device off again.
AnsiString TUPIDBrowserForm::DevicePath(const AnsiString& Below) const { return FDevice->Caption() + ":\\\\" + Below; }

// Parameters come first when both trees are shown; with neither, the path names the device alone.
AnsiString TUPIDBrowserForm::DefaultPath() const {
  if (fParameterON) return DevicePath(ParModel->Caption());
  return DevicePath(VarModel ? VarModel->Caption() + "\\" : AnsiString());
}

// Gives the path of the tree node whose list holds the UPID. Exists and the path are separate
// answers: a variable that is found but may not be shown sets Exists and still yields the default
// path. A parameter that is hidden, unreadable or switched off does not count, and the search goes
// on among the variables.
AnsiString TUPIDBrowserForm::InitPathOf(std::int32_t UPID, bool& Exists) const {
  Exists = false;
  auto* parameters = FDevice->Sibling<TParameterService>("ParameterService");
  if (TParameter* p = parameters ? parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
      p && p->GetVisible() && p->CanRead(FPermission) && fParameterON) {
    Exists = true;
    // A directory appears as a row in its parent's list, so the path leads to the parent; one
    // without a parent leads to itself.
    const TParameter* shown = p->IsDirectory() && p->Parent() ? p->Parent() : p;
    return DevicePath(ParModel->Caption() + "\\" + shown->GetPath());
  }
  auto* variables = FDevice->Sibling<TVariableService>("VariableService");
  TVarItem* variable = variables ? variables->FindVarWithDeviceUPID(UPID) : nullptr;
  if (!variable) return DefaultPath();
  Exists = true;
  // 0x15 keeps bits 0, 2 and 4. One bit in common is enough, but variable and section must each
  // have one: with readBits 0x05, a permission of 0x04 passes and 0x02 does not.
  const std::uint8_t readBits = FPermission & 0x15;
  TDirItem* section = variable->Parent();
  if (!VarModel || !section || !(readBits & variable->FPermission) || !(readBits & section->FPermission))
    return DefaultPath();
  AnsiString sections = section->FCaption;
  // Walks up and puts each caption in front: "C" becomes `B\C`, then `A\B\C`.
  for (TDirItem* above = section->FParent; above; above = above->FParent) sections = above->FCaption + "\\" + sections;
  return DevicePath(VarModel->Caption() + "\\" + sections);
}

// The lookup also fills FInitUPIDExist; the panel appears after the move, so the way there is not
// seen.
void TUPIDBrowserForm::SetInitPath() {
  const AnsiString path = InitPathOf(FInitUPID, FInitUPIDExist);
  GoToPath(path);
  MainPanel->setVisible(true);
}

// Moves the tree to Path and lists the node where it stops. FInitRequest is set meanwhile, so a
// row with FInitUPID is selected if that list has one.
void TUPIDBrowserForm::GoToPath(const AnsiString& Path) {
  EntryManager->OnUpdate = [this](TEntryManager*) { EntryManagerUpdate(); };
  FInitRequest = true;
  // The tree passes every node on the way; only where it stops is listed.
  FPositioning = true;
  EntryManager->SetPathStr(Path);
  FPositioning = false;
  // Forces a new listing even when the tree stops at the node already shown, as when a UPID from
  // the same directory is typed.
  CurrentEntry = nullptr;
  EntryManagerUpdate();
  // `ShowEntry` clears the flag too, but it does not run when no node is selected or a section is
  // gone.
  FInitRequest = false;
}

void TUPIDBrowserForm::EntryManagerUpdate() {
  if (FPositioning || !EntryManager) return;
  TTreeNode* node = MainTreeView->Selected();
  TEntryItem* entry = node ? node->Data() : nullptr;
  // Updates that leave the selected node unchanged are dropped; listing it again would lose the
  // user's row.
  if (entry && entry != CurrentEntry) ShowEntry(entry);
}

AnsiString TUPIDBrowserForm::EntryPath() const { return EntryManager ? EntryManager->GetPathStr() : AnsiString(); }

// Ends the browser when a section in its copied tree is freed, since nodes and rows would point to
// dead objects. Once FSectionGone is set, further sections are ignored and `ShowEntry` lists
// nothing.
void TUPIDBrowserForm::SectionFreed(const TDirItem* Dir) {
  if (FSectionGone || !VarModel || !NamesSection(*VarModel, Dir)) return;
  FSectionGone = true;
  {
    const QSignalBlocker blocker(ListView);
    ListView->clear();
  }
  // The blocked clear did not reach `ListViewChange`, so the UPID is reset here.
  SetUPID(-1, {});
  // From the event loop, not from within the section's end.
  QTimer::singleShot(0, this, [this] {
    // Tested again because the next `GetUPID` clears the flag; a late shot then leaves the new
    // dialog open.
    if (FSectionGone) reject();
  });
}

void TUPIDBrowserForm::VariableFreed(const TVarItem* Var) {
  bool removed = false;
  {
    const QSignalBlocker blocker(ListView);
    // Counts down, so that taking a row out does not shift those still to be checked. Var is
    // compared by address and not read.
    for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i) {
      if (RowObject<TVarItem>(ListView->topLevelItem(i), RowVariableRole) != Var) continue;
      // Taking the item out hands its ownership to the caller, so it is deleted here.
      delete ListView->takeTopLevelItem(i);
      removed = true;
    }
  }
  // A choice on another row stays; the UPID is reset when the removal leaves no row selected.
  if (removed && ListView->selectedItems().isEmpty()) SetUPID(-1, {});
}

// Rebuilds the list for one tree node: the children of a parameter directory, the variables of a
// section, or the child nodes of anything else.
void TUPIDBrowserForm::ShowEntry(TEntryItem* AEntry) {
  if (FSectionGone) return;
  CurrentEntry = AEntry;
  ListView->setUpdatesEnabled(false);
  {
    const QSignalBlocker blocker(ListView);
    ListView->clear();
  }
  TModelItem* node = AEntry->Model();
  if (auto* dir = node->Data().As<TGenericDirParameter>()) {
    // The directory's own UPID is the choice until a row is selected. It must be set before the
    // rows are added, because selecting the start row replaces it.
    SetUPID(dir->UPID(), EntryPath());
    AddListItemsOfGenericDirPar(dir);
  } else if (auto* section = node->Data().As<TDirItem>()) {
    AddListItemsOfVarDirItem(section);
  } else {
    SetUPID(-1, {});
    AddChildNodeRows(node);
  }
  // The start row is selected once per `GoToPath`; nodes the user clicks later open without a
  // selection.
  FInitRequest = false;
  for (int column : {colUPID, colType, colAccess}) ListView->resizeColumnToContents(column);
  ListView->setUpdatesEnabled(true);
}

QTreeWidgetItem* TUPIDBrowserForm::AddRow(const AnsiString& Caption, int Image) {
  // Made with ListView as parent, the item is appended at once and belongs to the list.
  auto* item = new QTreeWidgetItem(ListView);
  item->setText(colName, AnsiToQString(Caption));
  if (Image >= 0) item->setIcon(colName, MainTreeView->IconOf(Image));
  return item;
}

// The last row of the UPID looked for is selected, as the user would have chosen it.
static void SelectRow(QTreeWidget* List, QTreeWidgetItem* Row) {
  if (!Row) return;
  // A null row leaves the list without a selection, which is the normal case for nodes opened by
  // hand.
  List->setCurrentItem(Row);
  Row->setSelected(true);
  List->scrollToItem(Row);
}

void TUPIDBrowserForm::AddListItemsOfGenericDirPar(TGenericDirParameter* Dir) {
  QTreeWidgetItem* toSelect = nullptr;
  {
    const QSignalBlocker blocker(ListView);
    for (TParameter* child = Dir->Child(); child; child = child->Next()) {
      // Hidden or unreadable children get no row, the same test `InitPathOf` makes before it leads
      // to a parameter.
      if (!child->GetVisible() || !child->CanRead(FPermission)) continue;
      AnsiString upidText = IntToUPIDStr(child->UPID());
      int image = -1;
      if (auto* dir = dynamic_cast<TGenericDirParameter*>(child)) {
        image = dir->Model() ? dir->Model()->ImageIndex() : -1;
      } else if (!IsListedValueClass(child)) {
        auto* text = dynamic_cast<TStringParameter*>(child);
        // Children that are no directory, listed value or string are left out of the list.
        if (!text) continue;
        // A string also covers the UPIDs after its own, one for each four units of its size,
        // rounded up. With UPID 100 and size 10, (10 + 3) / 4 is 3, so the range is 101 to 103.
        upidText += " (Stringlets " + IntToUPIDStr(child->UPID() + 1) + ".." +
                    IntToUPIDStr(child->UPID() + (text->GetSize() + 3) / 4) + ")";
      }
      QTreeWidgetItem* item = AddRow(child->Caption(), image);
      // Stored as TParameter*, the type `ListViewChange` and `ListViewDblClick` read back.
      item->setData(colName, RowParameterRole, QVariant::fromValue(static_cast<void*>(child)));
      item->setText(colUPID, AnsiToQString(upidText));
      item->setText(colType, AnsiToQString(child->TypeStr()));
      item->setText(colAccess, AnsiToQString(IntToAccessStr(child->AddrUsage())));
      if (FInitRequest && child->UPID() == FInitUPID) toSelect = item;
    }
  }
  // Outside the blocker on purpose: the selection has to reach `ListViewChange`, which sets the
  // UPID and path.
  SelectRow(ListView, toSelect);
}

void TUPIDBrowserForm::AddListItemsOfVarDirItem(TDirItem* Dir) {
  QTreeWidgetItem* toSelect = nullptr;
  {
    const QSignalBlocker blocker(ListView);
    for (int i = 0; i < Dir->GetCount(); ++i) {
      TVarItem* variable = Dir->GetVarItem(i);
      // Variable and user need one of bits 0, 2 and 4 in common: 0x06 & 0x05 & 0x15 is 0x04 and is
      // listed, while 0x02 & 0x05 & 0x15 is 0 and is skipped.
      if (!(variable->FPermission & FPermission & 0x15)) continue;
      QTreeWidgetItem* item = AddRow(variable->FCaption, -1);
      item->setData(colName, RowVariableRole, QVariant::fromValue(static_cast<void*>(variable)));
      item->setText(colUPID, AnsiToQString(IntToUPIDStr(variable->FDeviceUPID)));
      item->setText(colType, AnsiToQString(VarTypeToStr(variable->GetVarType())));
      item->setText(colAccess, AnsiToQString(IntToAccessStr(variable->FAddrUsage)));
      // The first match is kept here, whereas in the parameter list a later match replaces an
      // earlier one.
      if (FInitRequest && !toSelect && variable->FDeviceUPID == FInitUPID) toSelect = item;
    }
  }
  SelectRow(ListView, toSelect);
}

// These rows lead on to other nodes and are no values: `ListViewChange` leaves the UPID alone for
// them, and a double click opens the node. No row is selected here, so the blocker may last to the
// end.
void TUPIDBrowserForm::AddChildNodeRows(TModelItem* Node) {
  const QSignalBlocker blocker(ListView);
  for (int i = 0; i < Node->GetChildCount(); ++i) {
    TModelItem* child = Node->GetChild(i);
    QTreeWidgetItem* item = AddRow(child->Caption(), child->ImageIndex());
    item->setData(colName, RowNodeRole, QVariant::fromValue(static_cast<void*>(child)));
    if (auto* p = child->Data().As<TGenericDirParameter>())
      item->setText(colUPID, AnsiToQString(IntToUPIDStr(p->UPID())));
  }
}

// Keeps FUPID, the edit, the path label and Ok in step. Values outside 1 to 65535 become -1, so 0
// and 65536 both disable Ok.
void TUPIDBrowserForm::SetUPID(std::int32_t UPID, const AnsiString& Path) {
  FUPID = UPID < 1 || UPID > MaxUPID ? -1 : UPID;
  OkBtn->setEnabled(FUPID != -1);
  if (FUPID == -1) {
    UPIDEdt->clear();
    PathLbl->setText(QStringLiteral("Please select an item with UPID!"));
    return;
  }
  UPIDEdt->setText(AnsiToQString(IntToUPIDStr(FUPID)));
  // Shows what follows the device: `Drive1:\\Motor\Speed` becomes `Motor\Speed`. A path without
  // the mark is shown whole.
  const std::size_t mark = Path.find("\\\\");
  PathLbl->setText(QStringLiteral("Path: ") + AnsiToQString(mark == AnsiString::npos ? Path : Path.substr(mark + 2)));
}

void TUPIDBrowserForm::ListViewChange() {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  if (selected.isEmpty()) {
    SetUPID(-1, {});
    return;
  }
  const QTreeWidgetItem* row = selected.front();
  // The roles are probed in turn; a row that carries a model node matches neither and changes
  // nothing.
  if (auto* p = RowObject<TParameter>(row, RowParameterRole))
    SetUPID(p->UPID(), EntryPath() + "\\" + p->Caption());
  else if (auto* v = RowObject<TVarItem>(row, RowVariableRole))
    SetUPID(v->FDeviceUPID, EntryPath() + "\\" + v->FCaption);
}

// Opens directories and nodes, and in list mode adds values to the caller's list. `GoToPath`
// clears the rows, so the object is taken from the row first and the row is not used after the
// move.
void TUPIDBrowserForm::ListViewDblClick() {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  if (selected.isEmpty() || !CurrentEntry) return;
  const QTreeWidgetItem* row = selected.front();
  TModelItem* node = CurrentEntry->Model();
  if (auto* p = RowObject<TParameter>(row, RowParameterRole)) {
    const bool radio = IsRadioDirClass(p);
    if (p->IsDirectory() && fParameterON) GoToPath(DevicePath(ParModel->Caption() + "\\" + p->GetPath()));
    // A radio directory does both: it has just been opened and is now added as well.
    if (FMulti && (!p->IsDirectory() || radio)) AddParameterToList(p);
  } else if (auto* v = RowObject<TVarItem>(row, RowVariableRole)) {
    if (FMulti) AddVariableToList(v);
  } else if (auto* child = RowObject<TModelItem>(row, RowNodeRole)) {
    // Below the root the child's caption is the whole path; otherwise the shown node's caption
    // goes in front, as in `Drive1:\\Variables\Motor`.
    const bool inRoot = node == CurrentModel->ModelManager->Root();
    GoToPath(DevicePath(inRoot ? child->Caption() : node->Caption() + "\\" + child->Caption()));
  }
}

void TUPIDBrowserForm::AddParameterToList(TParameter* Parameter) {
  // The list gets the master UPID as decimal text, not the device UPID shown in the rows.
  AddToList({std::to_string(Parameter->MasterUPID()), Parameter}, Parameter->MasterUPID());
}

void TUPIDBrowserForm::AddVariableToList(TVarItem* Variable) {
  AddToList({std::to_string(Variable->FMasterUPID)}, Variable->FMasterUPID);
}

// Duplicates are kept. An entry whose master UPID is 0 or less still goes into the list, but the
// label does not show it.
void TUPIDBrowserForm::AddToList(TUPIDListEntry Entry, std::int32_t MasterUPID) {
  if (!FUPIDList) return;
  FUPIDList->push_back(std::move(Entry));
  if (MasterUPID <= 0) return;
  // The hex setting changes the label alone; the entry's own text stays decimal.
  const AnsiString text = UPIDsInHex() ? HexUPID(MasterUPID) : std::to_string(MasterUPID);
  const QString shown = TextUPIDListLabel->text();
  TextUPIDListLabel->setText(shown.isEmpty() ? AnsiToQString(text)
                                             : shown + QStringLiteral(", ") + AnsiToQString(text));
}

// Looks up the typed UPID and moves to it. Until this succeeds the typed text has no effect on
// FUPID, which is what Ok returns.
void TUPIDBrowserForm::Button1Click() {
  // The drive logged out while the browser was up leaves nothing to search.
  if (!FDevice) return;
  AnsiString text = UPIDEdt->text().trimmed().toStdString();
  std::optional<std::int64_t> value;
  if (UPIDsInHex()) {
    // Accepts a trailing h and a leading $, each optional: "1F4h" becomes "1F4", then "$1F4",
    // which is 500. A lone "$" counts as no number.
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
    if (text.empty() || text.front() != '$') text.insert(text.begin(), '$');
    value = text.size() > 1 ? TryStrToInt64(text) : std::nullopt;
  } else {
    value = TryParseWhole<std::int64_t>(text);
  }
  bool exists = false;
  AnsiString path;
  // The range is tested on 64 bits before the cast, so 70000 is refused and not cut down to a
  // valid UPID.
  if (value && *value >= 0 && *value <= MaxUPID) path = InitPathOf(static_cast<std::int32_t>(*value), exists);
  // Text that is no number, a value out of range and an unknown UPID all end here, with tree and
  // choice unchanged.
  if (!exists) {
    RejectTypedUPID();
    return;
  }
  // Must be set before the move, as the new list selects the row that has this UPID.
  FInitUPID = static_cast<std::int32_t>(*value);
  FInitUPIDExist = true;
  GoToPath(path);
}

void TUPIDBrowserForm::RejectTypedUPID() {
  // The text stays and is selected, so that typing replaces it.
  UPIDEdt->setFocus();
  UPIDEdt->selectAll();
}

namespace {
// One form serves all calls, which is why `GetUPID` sets its state anew each time.
std::unique_ptr<TUPIDBrowserForm> TheBrowser;
}  // namespace

// Freed when the event loop ends, while the application that its widgets need still lives.
TUPIDBrowserForm& UPIDBrowserForm() {
  if (!TheBrowser) {
    TheBrowser = std::make_unique<TUPIDBrowserForm>();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { TheBrowser.reset(); });
  }
  return *TheBrowser;
}

// The reset at quit finds null after this and does nothing; a later `UPIDBrowserForm` call would
// make a new form.
void FreeUPIDBrowserForm() { TheBrowser.reset(); }

}  // namespace vt
