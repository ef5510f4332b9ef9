// The module service's configuration save and load sequence.
#include "devices/services/ModuleService.h"

namespace vt {

// The entry point of a load from a given dictionary. Until the load steps are here it
// starts nothing, which a caller sees as a load that cannot start (the execute control
// still waits on the module service).
void TModuleService::LoadDict() {}

}  // namespace vt
