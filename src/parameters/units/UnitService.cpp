// The unit service; see UnitService.h.
#include "parameters/units/UnitService.h"

#include "devices/Device.h"
#include "devices/ModelTree.h"

namespace vt {

// Ties the unit list to the life cycle of a device service and to the model tree. The constructor
// creates the node once; StartUp and ShutDown merely attach and detach it, and the units loaded so
// far survive a restart.
TUnitService::TUnitService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "UnitService") {
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption("Units");
  FModel->Hide();
}

TUnitService::~TUnitService() {
  // Kill stops the service without detaching the node, so it can still have a parent here.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

void TUnitService::StartUp(bool& Wait) {
  if (FServiceStatus != dsStopped) return;
  FOwner->Model()->AddChild(FModel);
  SetServiceStatus(dsStarted);
}

void TUnitService::ShutDown(bool& Wait) {
  if (FServiceStatus != dsStarted) return;
  FOwner->Model()->RemoveChild(FModel);
  SetServiceStatus(dsStopped);
}

}  // namespace vt
