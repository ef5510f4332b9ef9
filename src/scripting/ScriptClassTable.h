// The script classes the program announces to the storage manager at start, in their
// fixed order, each version 1; further classes come from plug-in libraries ("loadclass").
#pragma once

namespace vt {

class TStorageManager;

void RegisterScriptClasses(TStorageManager& Manager);

}  // namespace vt
