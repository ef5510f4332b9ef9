// See CheckedInt.h.
#include "sl/values/CheckedInt.h"

#include "platform/Exceptions.h"

namespace vt {

// Name is widened to an owned string only here, on failure.
void RaiseOutOfRange(std::u16string_view Name) {
  throw Exception(WideToUtf8(WideString(Name)) + ": value out of range.");
}

}  // namespace vt
