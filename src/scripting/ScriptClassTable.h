// The script classes the program announces to the storage manager at start, in their
// fixed order, each version 1; further classes come from plug-in libraries ("loadclass").
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sl/interpreter/ScriptClass.h"

namespace vt {

class TStorageManager;

// The classes that open windows live in a library above this one: the program hands
// their makers in by script name; without windows their objects are refused.
template <class TClass>
std::unique_ptr<TScriptClass> MakeScriptClass() {
  return std::make_unique<TClass>();
}

using TScriptClassMakers = std::map<std::string, std::unique_ptr<TScriptClass> (*)()>;

void RegisterScriptClasses(TStorageManager& Manager, const TScriptClassMakers& WindowClasses = {});

}  // namespace vt
