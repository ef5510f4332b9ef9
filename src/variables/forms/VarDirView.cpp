// The section list; see VarDirView.h.
#include "variables/forms/VarDirView.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devices/forms/PropertyInspector.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/tasks/Services.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/VariableViewParts.h"
#include "variables/forms/VariableViews.h"

namespace vt {

namespace {

// The service's job tags.
constexpr std::int32_t JobDeleteSection = 1;
// AnnounceJob puts the tag into InfoTag and the text into InfoStr: the typed name for a creation,
// the section's FName for a deletion.
constexpr std::int32_t JobCreateSection = 2;

}  // namespace

std::unique_ptr<TApplicationView> TVarDirViewFactory::CreateApplicationView(QWidget* ACommander,
                                                                            TFormList& AFormList) {
  TVarDirViewForm* form = nullptr;
  return MakeVariableView(this, ACommander, AFormList, form);
}

// Builds the widgets and connects the actions; no service is known yet. The client comes with
// vaCreate and the service with vaShow, so the selection and idle handlers below test Service()
// before they touch it.
TVarDirViewForm::TVarDirViewForm() {
  setObjectName("VarDirViewForm");
  setWindowTitle("Variables");
  QVBoxLayout* panelLayout = NewViewPanels(this, MainPanel, ToolPanel, ToolBar, "ToolBar");
  AcAddSect = NewViewAction(MainPanel, "AcAddSect", "Add Section", "Add Variable Section");
  AcAddSect->setShortcut(Qt::Key_Insert);
  AcDelSect = NewViewAction(MainPanel, "AcDelSect", "Delete Section", "Delete Variable Section");
  AcDelSect->setShortcut(Qt::Key_Delete);
  AcSelect = NewViewAction(MainPanel, "AcSelect", "Select");
  // By default Insert and Delete would act in the whole window. With this context, and the actions
  // added to MainPanel, they fire while the focus is in that panel or one of its children.
  for (QAction* action : {AcAddSect, AcDelSect}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    MainPanel->addAction(action);
  }

  AddToolButton(ToolBar, "ToolButton1", AcAddSect, QStyle::SP_FileDialogNewFolder);
  AddToolButton(ToolBar, "ToolButton2", AcDelSect, QStyle::SP_TrashIcon);

  ListView = NewReportList(MainPanel, "ListView", {"Section", "Attributes"});
  ListView->setWhatsThis("Variables");
  // A stretched last column would ignore the width of 80 set below.
  ListView->header()->setStretchLastSection(false);
  ListView->setColumnWidth(0, 200);
  ListView->setColumnWidth(1, 80);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  panelLayout->addWidget(ListView);

  StatusBar = NewVariableStatusBar(this, StatusPanels);
  layout()->addWidget(StatusBar);

  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  PopupMenu1->addAction(AcAddSect);
  PopupMenu1->addAction(AcDelSect);
  PopupMenu1->addAction(AcSelect);
  PopupMenu1->addSeparator();
  OfferObjectInspector(PopupMenu1, AppView);
  // The tree is a scroll area, so the position arrives in viewport coordinates. Mapping it through
  // the tree itself would shift the menu by the height of the header.
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(ListView->viewport()->mapToGlobal(At)); });

  connect(AcAddSect, &QAction::triggered, this, [this] { AcAddSectExecute(); });
  connect(AcDelSect, &QAction::triggered, this, [this] { AcDelSectExecute(); });
  connect(AcSelect, &QAction::triggered, this, [this] { AcSelectExecute(); });
  // A double click and Enter open the row's section.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { AcSelectExecute(); });
  ListView->installEventFilter(this);
  // The guard is needed because AcDelSectUpdate dereferences Service(). RebuildListView, Hide and
  // SectionFreed block the tree's signals, so their row changes do not come through here.
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!Service()) return;
    ControlPropertyInspector();
    AcDelSectUpdate();
  });
  // Brings the Delete action and the status reading up to date after changes that send no
  // selection signal, such as a rebuild.
  ConnectIdleCheck(this, [this] {
    if (Service()) AcDelSectUpdate();
  });
}

// Defined here because the header only forward-declares TServiceClient, and the unique_ptr needs
// the complete type to delete it.
TVarDirViewForm::~TVarDirViewForm() = default;

// Returning false leaves the event to the tree, so focus changes are only observed; Enter alone is
// consumed. Without a connected service everything goes to the base class.
bool TVarDirViewForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != ListView || !Service()) return QWidget::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::FocusIn: ControlPropertyInspector(); return false;
    case QEvent::FocusOut:
      if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
      return false;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      AcSelectExecute();
      return true;
    }
    default: return false;
  }
}

// vaCreate must come before vaShow, since Show uses FServiceClient without a test. Hide does test
// it, so hiding a view that has no client does no harm.
void TVarDirViewForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate:
      FServiceClient = std::make_unique<TServiceClient>();
      FServiceClient->OnUpdate = [this](TServiceClient*) { ServiceClientUpdate(); };
      break;
    case vaShow: Show(); break;
    case vaHide: Hide(); break;
    case vaDestroy: FServiceClient.reset(); break;
    case vaInit:
    case vaDone: break;
  }
}

void TVarDirViewForm::Show() {
  const TModelItem* model = AppView->Model();
  auto* service = model ? model->Data().As<TDeviceService>() : nullptr;
  // Null when the entry has no model, its data is no device service, or the service is of another
  // kind. Show then returns before it connects the client.
  FVariableService = dynamic_cast<TVariableService*>(service);
  if (!FVariableService) return;
  if (TPropertyInspector* inspector = PropertyInspector())
    inspector->EditObjectProperties(FVariableService, &FVariableService->PropertyList());
  SetActionCaption(AcAddSect, u"ActCap_VarAddSec");
  SetActionCaption(AcDelSect, u"ActCap_VarDelSec");
  // Must come before RebuildListView, which dereferences Service(), and that is null until the
  // client is connected.
  FServiceClient->Connect(&FVariableService->Provider());
  RebuildListView();
  ListView->hide();
  ListView->show();
}

// Disconnects first, so that Service() is already null when the pointer and the rows go. The
// blocker keeps the selection handler from running while the rows are removed.
void TVarDirViewForm::Hide() {
  if (FServiceClient && FServiceClient->GetConnected()) FServiceClient->Disconnect();
  FVariableService = nullptr;
  const QSignalBlocker blocker(ListView);
  ListView->clear();
}

TVariableService* TVarDirViewForm::Service() const {
  return FServiceClient && FServiceClient->GetConnected() ? FVariableService.get() : nullptr;
}

void TVarDirViewForm::ServiceClientUpdate() {
  // Other updates leave the rows alone, because a rebuild replaces them all and loses the
  // selection.
  if (const TVariableService* service = Service(); service && service->HasChangeInfo(vciDirChange)) RebuildListView();
}

// The row keeps a bare pointer to the section and does not own it; SectionFreed takes the row out
// when the section goes. The tree given to the constructor owns the row.
QTreeWidgetItem* TVarDirViewForm::NewRow(TDirItem& Dir) {
  auto* item = new QTreeWidgetItem(ListView);
  item->setText(0, AnsiToQString(Dir.FCaption));
  item->setData(0, DirItemRole, QVariant::fromValue(static_cast<void*>(&Dir)));
  // An icon needs both an image list and a model for the section; otherwise the image stays null
  // and the row has none.
  const QImage image = LocalImageList && Dir.Model() ? LocalImageList->Image(Dir.Model()->ImageIndex()) : QImage();
  if (!image.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(image)));
  // The "P" is appended without a space: a system section with dfParTree reads "SystemP".
  item->setText(1, QString(Dir.FUserDefined ? "User Defined" : "System") + (Dir.CheckFlag(dfParTree) ? "P" : ""));
  return item;
}

void TVarDirViewForm::RebuildListView() {
  // Needs a connected client: Show connects just before the call, and ServiceClientUpdate tests
  // the service.
  const TVariableService& service = *Service();
  const std::uint8_t readMask = service.GetPermissionRead();
  ListView->setUpdatesEnabled(false);
  {
    const QSignalBlocker blocker(ListView);
    ListView->clear();
    for (int i = 0; i < service.DirCount(); ++i) {
      TDirItem* dir = service.GetDirItem(i);
      // One common bit is enough. With a read mask of 0x05 a section with 0x04 is listed and one
      // with 0x08 is not. Deleted sections can still be in the service's list, hence the flag
      // test.
      if ((dir->FPermission & readMask) == 0 || dir->CheckFlag(dfDeleted)) continue;
      NewRow(*dir);
    }
  }
  ListView->setUpdatesEnabled(true);
}

void TVarDirViewForm::SectionFreed(const TDirItem* Dir) {
  // Without the blocker, removing the selected row would start the selection handler in the middle
  // of the section's release.
  const QSignalBlocker blocker(ListView);
  // Runs from the last row to the first, so that a removal does not shift rows still to be
  // checked. Dir is only compared, never dereferenced. takeTopLevelItem gives the row to the
  // caller, who must delete it.
  for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i)
    if (ListView->topLevelItem(i)->data(0, DirItemRole).value<void*>() == Dir) delete ListView->takeTopLevelItem(i);
}

// Null when no row is selected. The value is read back as void*, the type NewRow stored; another
// type would yield null.
TDirItem* TVarDirViewForm::SelectedDir() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  return selected.isEmpty() ? nullptr
                            : static_cast<TDirItem*>(selected.front()->data(0, DirItemRole).value<void*>());
}

// Dereferences Service(), so callers must have tested it, and after a dialog tested it again.
void TVarDirViewForm::AnnounceJob(std::int32_t Tag, const AnsiString& Text) {
  auto* job = new TServiceJob;
  job->InfoTag = Tag;
  job->InfoStr = Text;
  job->Announce(&Service()->Provider());
}

void TVarDirViewForm::AcAddSectExecute() {
  if (!Service()) return;
  WideString name;
  // The view may also be hidden while the dialog runs.
  if (TLookAgain(Service()).Run([&] { return InputQuery(u"Create New Variable Section", name); }) == true && Service())
    AnnounceJob(JobCreateSection, WideToAnsi(name));
}

void TVarDirViewForm::AcDelSectExecute() {
  const TDirItem* dir = SelectedDir();
  // The row shows FCaption, but the job names the section by FName. FUserDefined is tested here
  // too, because the action's enabled state is only refreshed on selection changes and idle
  // checks.
  if (Service() && dir && dir->FUserDefined) AnnounceJob(JobDeleteSection, dir->FName);
}

// Call it only with a connected service, as the last line dereferences Service(); both callers
// test this.
void TVarDirViewForm::AcDelSectUpdate() {
  const TDirItem* dir = SelectedDir();
  AcDelSect->setEnabled(dir && dir->FUserDefined);
  ShowParameterReading(StatusPanels[1], Service()->Device());
}

void TVarDirViewForm::AcSelectExecute() {
  const TDirItem* dir = SelectedDir();
  if (!dir || !AppView->Entry()) return;
  TEntryManager* entries = AppView->Entry()->Owner();
  // Extends the current path by the caption, not by FName: at "Drive\Variables" the section
  // "Motor" gives "Drive\Variables\Motor".
  entries->SetPathStr(entries->GetPathStr() + "\\" + dir->FCaption);
}

// Runs on a selection change and when the list gets the focus. A section without properties clears
// the inspector, so that the previous section's do not stay on show.
void TVarDirViewForm::ControlPropertyInspector() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector) return;
  TDirItem* dir = SelectedDir();
  if (dir && dir->PropList().GetCount() > 0)
    inspector->EditObjectProperties(dir, &dir->PropList());
  else
    inspector->Clear();
}

}  // namespace vt
