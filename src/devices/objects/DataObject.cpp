// The drive data object; see DataObject.h.
#include "devices/objects/DataObject.h"

#include "devices/ModelTree.h"
#include "devices/objects/DataObjectTypes.h"

namespace vt {

TVxDataObject::~TVxDataObject() {
  if (FModel) FModel->Release();
}

void TVxDataObject::SetModified(bool Value) {
  FChanged = Value || Value != FModified;
  FModified = Value;
  ShowImage(Value);
}

void TVxDataObject::SetName(const AnsiString& Value) {
  if (Value == FName) return;
  FName = Value;
  FModel->SetCaption(Value);
  SetModified(true);
}

// Every setpoint a wizard writes marks the object modified: the entry is refreshed only
// when its image changes.
void TVxDataObject::ShowImage(bool AModified) {
  const std::int32_t index = AModified ? ModifiedIndex : NoModifiedIndex;
  const std::int32_t image = ObjCntManager ? ObjCntManager->GetIndexOfImage(index) : index;
  if (FModel->ImageIndex() != image) FModel->SetImageIndex(image);
}

}  // namespace vt
