// The window classes of scripts; see ScriptWindowClasses.h.
#include "scripting/forms/ScriptWindowClasses.h"

#include "scripting/forms/ScriptFileDialog.h"
#include "scripting/forms/LogMemoScript.h"
#include "scripting/forms/ScriptForm.h"

namespace vt {

// Gives the table from a script class's name to the function that makes it, built once on the
// first call; later calls return a reference to the same table.
const TScriptClassMakers& ScriptWindowClasses() {
  static const TScriptClassMakers classes = {
      {"FileDialog", MakeScriptClass<TFileDlgScriptClass>},
      {"Form", MakeScriptClass<TFormScriptClass>},
      {"LogMemo", MakeScriptClass<TLogMemoScriptClass>},
  };
  return classes;
}

}  // namespace vt
