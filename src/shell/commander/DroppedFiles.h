// Which of the files dropped on a commander window it opens.
#pragma once

#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// The one file dropped when its extension is ".vxc2" in any case; empty for several
// files or another kind (a workspace is opened through its own command).
WideString DroppedConfigurationFile(const std::vector<WideString>& Files);

}  // namespace vt
