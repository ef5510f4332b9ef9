// What text parameters and text folders share; see TextValueParameter.h.
#include "parameters/values/TextValueParameter.h"

#include "sl/values/CheckedInt.h"
#include "sl/values/Collections.h"

namespace vt {

TParameterStr ReadTextDefault(const TSLNamedCollection& ARecord) {
  return WideToAnsi(ARecord.GetStrWithName(u"DefValue"));
}

std::uint8_t ReadTextSize(const TSLNamedCollection& ARecord) {
  return CheckedIntWithName<std::uint8_t>(ARecord, u"MaxSize");
}

}  // namespace vt
