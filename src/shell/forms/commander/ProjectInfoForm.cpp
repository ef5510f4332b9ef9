// The project's information view; see ProjectInfoForm.h.
#include "shell/forms/commander/ProjectInfoForm.h"

#include <QTreeWidget>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/SiblingServices.h"
#include "devices/forms/MainImage.h"
#include "runtime/tasks/Services.h"

namespace vt {

namespace {

// Fills a table from the device manager and refills it whenever the service client reports an
// update. ApplicationExecute drives this: vaCreate makes the client, vaShow connects it, vaHide
// disconnects it and vaDestroy frees it, so vaCreate has to come before vaShow and vaHide, which
// both use the client.
constexpr int DeviceImage = 121;


}  // namespace

std::unique_ptr<TApplicationView> TProjectInfoFormFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                                TFormList& FFormList) {
  return MakePanelView<TProjectInfoForm>(this, A_CommanderParent, FFormList);
}

TProjectInfoForm::TProjectInfoForm() {
  setObjectName("ProjectInfoForm");
  setWindowTitle("Project Info");
  ListView = NewPanelReportList(this, MainPanel, {"Name", "State", ""});
  // The state is the two positions, actual then demand.
  ListView->setColumnWidth(0, 200);
  ListView->setColumnWidth(1, 300);
}

TProjectInfoForm::~TProjectInfoForm() = default;

void TProjectInfoForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate:
      FDevManClient = std::make_unique<TServiceClient>();
      FDevManClient->OnUpdate = [this](TServiceClient*) { UpdateView(); };
      break;
    case vaShow:
      FDevManClient->Connect(&DeviceManager()->DevManProvider());
      // Fills the list at once, since updates don't reach the view while it is disconnected.
      UpdateView();
      break;
    case vaHide:
      // vaHide may find the client unconnected; Disconnect is called only when there is a
      // connection to end.
      if (FDevManClient->GetConnected()) FDevManClient->Disconnect();
      break;
    case vaDestroy:
      FDevManClient.reset();
      break;
    case vaInit:
    case vaDone:
      break;
  }
}

void TProjectInfoForm::UpdateView() {
  TDeviceManager* manager = DeviceManager();
  const QPixmap image = MainImage(DeviceImage);
  // Repainting stays off until the list is rebuilt, so the user doesn't see it empty or half
  // filled.
  ListView->setUpdatesEnabled(false);
  ListView->clear();
  for (int i = 0; i < manager->GetDeviceCount(); ++i) {
    const TDevice* device = manager->GetDeviceAtIndex(i);
    auto* row = new QTreeWidgetItem(ListView, {AnsiToQString(device->GetModelCaption())});
    row->setData(0, Qt::UserRole, DeviceImage);
    if (!image.isNull()) row->setIcon(0, QIcon(image));
    // A device without this service keeps its row, with both position columns blank.
    if (const auto* panel = device->Sibling<TPositionTexts>("ControlPanelService")) {
      row->setText(1, AnsiToQString(panel->ActPosValueString()));
      row->setText(2, AnsiToQString(panel->DemPosValueString()));
    }
  }
  ListView->setUpdatesEnabled(true);
}

}  // namespace vt
