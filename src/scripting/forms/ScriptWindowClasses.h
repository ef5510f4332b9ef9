// The script classes that open windows ("FileDialog", "Form", "LogMemo"), by script
// name, for the program to hand to the start-up table when it has windows.
#pragma once

#include "scripting/ScriptClassTable.h"

namespace vt {

const TScriptClassMakers& ScriptWindowClasses();

}  // namespace vt
