// The drive data type registry; see DataObjectTypes.h.
#include "devices/objects/DataObjectTypes.h"

#include <algorithm>

#include "platform/Exceptions.h"

namespace vt {

// Keeps drive data classes in a vector: registering refuses a class reference already held,
// compared by address, and a lookup asks each class for its name in turn, so a class must be
// registered before it can be found.
std::unique_ptr<TVxDataTypeList> VxDataTypeList;
std::unique_ptr<TObjCntManager> ObjCntManager;

void TVxDataTypeList::RegisterVxDataTypeClass(TVxDataTypeClass AClass) {
  if (std::find(List.begin(), List.end(), AClass) != List.end()) throw Exception("VxDataType already registered");
  List.push_back(AClass);
}

TVxDataTypeClass TVxDataTypeList::GetVxDataTypeClass(const AnsiString& TypeName) const {
  for (TVxDataTypeClass c : List)
    if (c->ObjectType() == TypeName) return c;
  return nullptr;
}

}  // namespace vt
