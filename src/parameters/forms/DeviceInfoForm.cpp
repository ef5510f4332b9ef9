// The device info view and the object list viewer; see DeviceInfoForm.h.
#include "parameters/forms/DeviceInfoForm.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/forms/ParameterHelp.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/EnumParameters.h"
#include "platform/Exceptions.h"
#include "runtime/objects/ObjectRegistry.h"
#include "runtime/tasks/Services.h"

namespace vt {

namespace {


// The value column of an identification parameter; a value not read yet shows empty.
AnsiString InfoValue(TParameter* AParameter) {
  // Reading a value may throw. Catching it here, for each parameter, keeps one unreadable value
  // from breaking off the whole list.
  try {
    if (AParameter->IsString()) {
      AnsiString value = AParameter->GetStrValue();
      // The string from GetStrValue comes first; the RAM string is asked for only when that one is
      // empty.
      return value.empty() ? AParameter->GetRAMStrValue() : value;
    }
    // The unchecked cast relies on Listed: RebuildListView skips whatever is neither a string nor
    // this type before it asks for a value.
    const auto* child = static_cast<TEnumDir16Parameter*>(AParameter)->GetSelectedChild();
    return child ? child->Caption() : AnsiString();
  } catch (const Exception&) {
    return {};
  }
}

// The parameters the view lists: strings and 16-bit enumerations.
bool Listed(TParameter* AParameter) {
  // The null test comes first because FindParameter's result is passed in untested.
  return AParameter && (AParameter->IsString() || dynamic_cast<TEnumDir16Parameter*>(AParameter));
}


}  // namespace

// ---- The factory ----

std::unique_ptr<TApplicationView> TDeviceInfoFormFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                               TFormList& FFormList) {
  return MakePanelView<TDeviceInfoForm>(this, A_CommanderParent, FFormList);
}

// ---- The device info view ----

TDeviceInfoForm::TDeviceInfoForm() {
  setObjectName("DeviceInfoForm");
  setWindowTitle("Device Info");
  ListView = NewPanelReportList(this, MainPanel, {"Name", "Value"});
  // The name column follows its longest caption.
  ListView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewChange(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
}

// Defined here, where TServiceClient is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TDeviceInfoForm::~TDeviceInfoForm() = default;

// vaCreate has to come before vaShow and vaHide, which use FServiceClient without testing it, and
// vaDestroy comes last. AppView must be set before vaShow.
void TDeviceInfoForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate:
      FServiceClient = std::make_unique<TServiceClient>();
      FServiceClient->OnUpdate = [this](TServiceClient*) { ServiceClientUpdate(); };
      break;
    case vaShow: {
      // Dropped first, so that a node without a device or service leaves no pointer to the
      // previous device's service, and RebuildListView then does nothing.
      FParameterService = nullptr;
      // The view is lent to device after device: no row of another one stays.
      ListView->clear();
      TDevice* device = AppView->Model() ? AppView->Model()->Data().As<TDevice>() : nullptr;
      if (device) {
        if ((FParameterService = device->Sibling<TParameterService>("ParameterService"))) {
          FServiceClient->Connect(&FParameterService->Provider());
          // Fills the list at once; later changes arrive through OnUpdate.
          RebuildListView();
        }
        if (TPropertyInspector* inspector = PropertyInspector())
          inspector->EditObjectProperties(device, &device->PropertyList());
      }
      // Shown afresh, so that it repaints.
      ListView->hide();
      ListView->show();
      break;
    }
    case vaHide:
      // The show may have found no service, and then there is no connection to end.
      if (FServiceClient->GetConnected()) FServiceClient->Disconnect();
      // From here on RebuildListView returns at once, so the list stays empty until the next show.
      FParameterService = nullptr;
      // The rows point into the device's parameter tree, which may go while hidden.
      ListView->clear();
      if (TPropertyInspector* inspector = PropertyInspector()) inspector->Clear();
      break;
    case vaDestroy:
      FServiceClient.reset();
      break;
    case vaInit:
    case vaDone:
      break;
  }
}

void TDeviceInfoForm::ServiceClientUpdate() { RebuildListView(); }

void TDeviceInfoForm::RebuildListView() {
  if (!FParameterService) return;
  // Painting is held back while the rows are replaced, so the user does not see the list empty and
  // fill again.
  ListView->setUpdatesEnabled(false);
  ListView->clear();
  // Parameters that are missing or of another type are skipped, so a row number is no index into
  // InfoUPIDs: if the third entry is not found, the fourth stands in row 2, not 3.
  for (const std::int32_t upid : InfoUPIDs) {
    TParameter* parameter = FParameterService->FindParameter(upid);
    if (!Listed(parameter)) continue;
    auto* row =
        new QTreeWidgetItem(ListView, {AnsiToQString(parameter->Caption()), AnsiToQString(InfoValue(parameter))});
    // The row carries its parameter as a plain pointer that it does not own, which is how
    // RowParameter finds it without counting rows. The void* type must be the same here and there,
    // or the QVariant gives back null.
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(parameter)));
  }
  ListView->setUpdatesEnabled(true);
}

TParameter* TDeviceInfoForm::RowParameter(int Row) const {
  // topLevelItem gives null for a row outside the list, -1 included.
  const QTreeWidgetItem* item = ListView->topLevelItem(Row);
  return item ? static_cast<TParameter*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void TDeviceInfoForm::ListViewChange() {
  // An emptied selection is passed over, so the device's properties put into the inspector by
  // vaShow are not wiped when a rebuild removes the rows.
  if (!ListView->selectedItems().isEmpty()) ControlPropertyInspector();
}

void TDeviceInfoForm::ControlPropertyInspector() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector) return;
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  TParameter* parameter =
      selected.isEmpty() ? nullptr : RowParameter(ListView->indexOfTopLevelItem(selected.front()));
  // Reached with no parameter only when this is called directly without a selection or the row
  // holds none; ListViewChange has already turned away an empty selection.
  if (parameter)
    InspectParameter(*inspector, parameter);
  else
    inspector->Clear();
}

// Takes the row from the selection, as the signal's own arguments are dropped in the connection.
// For a device path A and a parameter path B\C the tree is sent to Project:\\A\Parameters\B\C.
void TDeviceInfoForm::ListViewDblClick() {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  // Without a tree entry there is no tree to move.
  if (selected.isEmpty() || !AppView->Entry()) return;
  TParameter* parameter = RowParameter(ListView->indexOfTopLevelItem(selected.front()));
  TDevice* device = AppView->Model()->Data().As<TDevice>();
  if (!parameter || !device) return;
  // Moving the tree hides this view: nothing of it is touched afterwards.
  AppView->Entry()->Owner()->SetPathStr("Project:\\\\" + device->GetDevicePath() + "\\Parameters\\" +
                                        parameter->GetPath());
}

// ---- The object list viewer ----

TProgramViewer::TProgramViewer() {
  setObjectName("ProgramViewer");
  setWindowTitle("ProgramViewer");
  auto* layout = new QVBoxLayout(this);
  ObjListView = NewReportList(this, "ObjListView", {"Name", "Type", "Version", "Revision"});
  // Columns 2 and 3 are the version and the revision, aligned right as numbers.
  for (const int column : {2, 3}) ObjListView->headerItem()->setTextAlignment(column, Qt::AlignRight);
  layout->addWidget(ObjListView);
  resize(520, 360);
}

void TProgramViewer::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // The list is read again at each show and does not follow the registry while the window stays
  // open.
  RefreshObjListView();
}

void TProgramViewer::RefreshObjListView() {
  ObjListView->setUpdatesEnabled(false);
  ObjListView->clear();
  const TObjectRegistryManager& registry = ObjectRegistryManager();
  for (int i = 0; i < registry.GetCount(); ++i) {
    const TObjectRegistryItem& object = registry.GetRegItem(i);
    // Giving the tree as parent appends the row to it and hands over its ownership, so clear()
    // deletes the rows of the last refresh.
    auto* row = new QTreeWidgetItem(ObjListView, {QString::fromStdString(object.ObjectName()),
                                                  QString::fromStdString(object.ObjectType()),
                                                  QString::number(object.Version()),
                                                  QString::number(object.Revision())});
    // The header's alignment does not carry over to the cells, so each row sets its own.
    for (const int column : {2, 3}) row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  ObjListView->setUpdatesEnabled(true);
}

}  // namespace vt
