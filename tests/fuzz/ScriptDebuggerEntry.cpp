// The script debugger's breakpoint search and stack outline under arbitrary SL text: the
// first four bytes name a caret position, the rest is read as a script with debug
// positions. The name at the caret toggled twice leaves no breakpoint, whatever the text
// nests or refers to; every row of the outline keeps its bounded length.
#include <stdexcept>
#include <string>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "scripting/ScriptDebuggerModel.h"
#include "scripting/ScriptingLimits.h"
#include "scripting/ValueOutline.h"
#include "sl/storage/FileStorage.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

std::int32_t CaretOf(const std::uint8_t* Data) {
  return static_cast<std::int32_t>(Data[0] | Data[1] << 8 | Data[2] << 16 | static_cast<std::uint32_t>(Data[3]) << 24);
}

void CheckNoBreakpoint(TSLCollection* Script) {
  WalkCollection(Script, [](const TForEachInfo& Info) {
    if (Info.Obj && Info.Obj->DbgInfo() && Info.Obj->DbgInfo()->GetBreakpoint())
      throw std::logic_error("a breakpoint was left at " + std::to_string(Info.Obj->DbgInfo()->GetTokPos()));
    return true;
  });
}

}  // namespace

int FuzzScriptDebugger(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4) return 0;
  TFuzzStorage storage;
  TFuzzValues values;
  const std::string name = storage.Put("fuzz.sct", std::string(reinterpret_cast<const char*>(Data) + 4, Size - 4));
  TSLObject* script = nullptr;
  try {
    // Read as a script file is, so that its tokens carry the file's storage id.
    auto object = MakeRef<TSLFileStorageObject>();
    object->Init(name, saRead, true);
    script = values.Keep(object->GetData());
  } catch (const Exception&) {
    return 0;  // not SL text
  }
  std::uint16_t id = 0;
  if (!StorageIDManager().NameExist(name, id)) throw std::logic_error("the script has no storage id");
  TScrModel model;
  model.AddScript(name, id);
  const std::int32_t caret = CaretOf(Data);
  for (int i = 0; i < 2; ++i) model.ToggleBreak(id, caret);
  if (model.GetScrSel(id)->GetBrkCount() != 0) throw std::logic_error("a breakpoint entry was left");
  auto* collection = As<TSLCollection>(script);
  CheckNoBreakpoint(collection);
  for (const TOutlineRow& row : OutlineRows(collection))
    if (row.Text.size() > kDescriptionKept + 3) throw std::logic_error("an outline row is too long: " + row.Text);
  model.Clear();
  return 0;
}

}  // namespace vt
