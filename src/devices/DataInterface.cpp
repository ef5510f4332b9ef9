// Data items and the selection lists of data interfaces; see DataInterface.h.
#include "devices/DataInterface.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "sl/values/Scalars.h"

namespace vt {

// Builds and reads the dictionary behind a data item, and keeps an interface's import/export
// choices as "TRUE" and "FALSE" texts. An item needs a dictionary, created or assigned, before its
// "Info" can be read.
void TDataItem::CreateDataDict() {
  FDataDict = MakeRef<TSLDictionary>();
  FDataDict->SetObjWithName(u"Info", MakeRef<TSLDictionary>().get());
}

TSLDictionary* TDataItem::GetInfoDict() const {
  if (!FDataDict) throw Exception("TDataItem.GetInfoDict: no data dictionary");
  return CheckedCast<TSLDictionary>(FDataDict->GetObjWithName(u"Info"));
}

bool TDataItem::IsDownloadedCurve() const {
  // Each step down yields null when its entry is absent, so an incomplete item ends at the final
  // false instead of raising.
  const auto* data = FDataDict ? As<TSLDictionary>(FDataDict->FindObject(u"Data")) : nullptr;
  const auto* info = data ? As<TSLDictionary>(data->FindObject(u"Info")) : nullptr;
  TSLObject* flag = info ? info->FindObject(u"Downloaded") : nullptr;
  // The flag may be stored as a boolean or as a number; both are accepted.
  if (const auto* boolean = As<TSLBoolean>(flag)) return boolean->BooleanValue();
  if (const auto* number = As<TSLNumber>(flag)) return number->GetBooleanValue();
  return false;
}

bool TDataInterface::GetImpExpDataAt(int Index) const {
  // The range test must come first, as the cast would turn -1 into a huge index.
  return Index >= 0 && Index < ImpExpCount() && SameTextAnsi(FImpExpList[static_cast<std::size_t>(Index)], "TRUE");
}

void TDataInterface::SetImpExpDataAt(int Index, bool Value) {
  if (Index < 0 || Index >= ImpExpCount()) throw Exception(Format("List index out of bounds (%d)", Index));
  FImpExpList[static_cast<std::size_t>(Index)] = Value ? "TRUE" : "FALSE";
}

}  // namespace vt
