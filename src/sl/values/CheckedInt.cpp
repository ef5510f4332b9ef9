// See CheckedInt.h.
#include "sl/values/CheckedInt.h"

#include "platform/Exceptions.h"

namespace vt {

void RaiseOutOfRange(const WideString& Name) { throw Exception(WideToUtf8(Name) + ": value out of range."); }

}  // namespace vt
