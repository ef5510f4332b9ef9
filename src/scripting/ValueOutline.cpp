// The bounded walk and the descriptions of the debugger's stack views; see ValueOutline.h.
#include "scripting/ValueOutline.h"

#include <algorithm>
#include <set>

#include "platform/TextConversion.h"
#include "scripting/ScriptingLimits.h"
#include "sl/values/Record.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Path holds the collections open from the root down to the current one, and Elements counts over
// all levels together. An object serves one walk only, because a walk that ends early leaves both
// as they are.
class TBoundedWalk {
 public:
  TBoundedWalk(const std::function<bool(const TForEachInfo&)>& AVisit, bool AOnce) : Visit(AVisit), Once(AOnce) {}

  // False once the walk has ended.
  bool Level(TSLCollection* Parent, int Depth) {
    Path.push_back(Parent);
    for (int i = 0; i < Parent->GetCount(); ++i) {
      // Counted before the visit: element 100000 is still visited, the next one ends the whole
      // walk.
      if (++Elements > kWalkElements) return false;
      TSLObject* obj = Parent->GetObjAtIndex(i);
      if (!Visit(TForEachInfo{obj, WalkName(Parent, i), Depth, Parent, i})) return false;
      auto* sub = As<TSLCollection>(obj);
      // Enter comes after the depth test because it records the collection, and one skipped for
      // its depth must not count as entered. Levels 0 to 63 are visited; a collection found on
      // level 63 is shown but not opened. A refusal by Enter only moves on to the next element,
      // while false from Level ends the walk.
      if (sub && Depth + 1 < kWalkDepth && Enter(sub) && !Level(sub, Depth + 1)) return false;
    }
    Path.pop_back();
    return true;
  }

 private:
  static AnsiString WalkName(const TSLCollection* Parent, int Index) {
    auto* named = As<TSLNamedCollection>(Parent);
    return named ? WideToAnsi(named->GetNameAtIndex(Index)) : AnsiString();
  }

  bool Enter(TSLCollection* Sub) {
    // This also covers the root, which is never put in Entered but stays on Path throughout.
    if (std::find(Path.begin(), Path.end(), Sub) != Path.end()) return false;
    return !Once || Entered.insert(Sub).second;
  }

  // Only a reference, so the caller's function must outlive the walk.
  const std::function<bool(const TForEachInfo&)>& Visit;
  const bool Once;
  std::vector<TSLCollection*> Path;
  std::set<TSLCollection*> Entered;
  int Elements = 0;
};

AnsiString ValueText(const TSLObject* Obj) {
  if (auto* number = As<TSLNumber>(Obj)) return number->GetStringValue() + " ";
  if (auto* text = As<TSLString>(Obj)) return "'" + WideToAnsi(text->StringValue()) + "' ";
  // A name that is not executable is shown with a slash, as "/abc ", an executable one as "abc ".
  if (auto* ident = As<TSLIdent>(Obj)) return (ident->IsExecutable() ? "" : "/") + ident->IdentValue() + " ";
  if (auto* boolean = As<TSLBoolean>(Obj)) return boolean->GetStringValue() + " ";
  return {};
}

}  // namespace

void WalkCollection(TSLCollection* Root, const std::function<bool(const TForEachInfo& Info)>& Visit,
                    bool OncePerCollection) {
  // A null root has no elements, so Visit is never called.
  if (Root) TBoundedWalk(Visit, OncePerCollection).Level(Root, 0);
}

AnsiString StringDescription(const TForEachInfo& Info) {
  AnsiString text;
  if (!Info.Name.empty())
    text = Info.Name + ": ";
  else if (Info.Parent)
    text = std::to_string(Info.Index) + ": ";
  if (!Info.Obj) {
    text += "-- nil --";
  } else {
    text += ValueText(Info.Obj) + "[" + Info.Obj->ClassName();
    if (auto* record = As<TSLRecord>(Info.Obj)) text += ": " + WideToAnsi(record->GetTypeName());
    text += "]";
  }
  // A text of 255 characters stays whole. One of 256 becomes 252 and the dots, 255 in all.
  if (text.size() >= kDescriptionLimit) text = text.substr(0, kDescriptionKept) + "...";
  return text;
}

std::vector<TOutlineRow> OutlineRows(TSLCollection* Root) {
  std::vector<TOutlineRow> rows;
  // The visitor never stops the walk, and a collection reachable by two branches gets its rows
  // under both.
  WalkCollection(Root, [&](const TForEachInfo& Info) {
    rows.push_back({Info.Level, StringDescription(Info)});
    return true;
  });
  return rows;
}

}  // namespace vt
