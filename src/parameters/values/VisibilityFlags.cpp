// Visibility flags, their equations and the controller; see VisibilityFlags.h.
#include "parameters/values/VisibilityFlags.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

namespace vt {

// TBitStack

void TBitStack::Push(bool B) {
  // The last entry stays free, as it always has: a push that would fill it fails.
  if (StackPtr + 1 >= BitStackSize) throw Exception(Format("%s.Push: stack overflow", ClassName()));
  Stack[StackPtr++] = B;
}

// Checked before the decrement, so an empty stack keeps its pointer at 0 rather than reading below
// the array.
bool TBitStack::Pop() {
  if (StackPtr <= 0) throw Exception(Format("%s.Pop: stack underflow", ClassName()));
  return Stack[--StackPtr] != 0;
}

// TVisibilityFlag

std::uint8_t TVisibilityFlag::AddCalcFlag(std::u16string_view Name) {
  TVisibilityFlag* operand = FOwner->GetFlag(Name);
  // Operands are compared as flag pointers, not as texts, so two spellings the owner resolves to
  // one flag share a code. The tokens "AA", "BB", "AA" get the codes 0, 1, 0.
  const auto it = std::find(FFlagList.begin(), FFlagList.end(), operand);
  if (it != FFlagList.end()) return static_cast<std::uint8_t>(it - FFlagList.begin());
  // Keeps every index below TokenNot; one operand more would get the code of an operator.
  if (FFlagList.size() >= MaxEquationOperands)
    throw Exception(Format("%s.AddCalcFlag: equation of '%s' has more than %d operands", ClassName(),
                           FOwner->GetNameOfFlag(this), MaxEquationOperands));
  FFlagList.push_back(operand);
  return static_cast<std::uint8_t>(FFlagList.size() - 1);
}

std::uint8_t TVisibilityFlag::GetCommandToken(std::u16string_view Token) {
  // Only a text of exactly one character can be an operator. Every other length, the empty text
  // included, is looked up as a flag name, and GetFlag raises when there is none.
  if (Token.size() != 1) return AddCalcFlag(Token);
  switch (Token[0]) {
    case u'!': return TokenNot;
    case u'#': return TokenOr;
    case u'&': return TokenAnd;
    default: throw Exception(Format("undefined command token: %s", Token));
  }
}

void TVisibilityFlag::SetEquation(const TSLArray& EquArr) {
  std::string equation;
  for (int i = 0; i < EquArr.GetCount(); ++i)
    equation += static_cast<char>(GetCommandToken(CheckedCast<TSLString>(EquArr.GetObjAtIndex(i))->StringValue()));
  // Stored only once every token is coded, so a token that raises leaves the previous codes in
  // FEquation.
  FEquation = std::move(equation);
}

bool TVisibilityFlag::SetupCalcOrder(std::uint8_t ACalcStep) {
  // Nothing is lower than 0, so on this pass only flags without operands take a step, even where
  // an operand still holds its step from an earlier ordering.
  if (ACalcStep == 0) FCalcStep = CalcStepNone;
  if (FCalcStep != CalcStepNone) return true;
  if (ACalcStep == CalcStepNone) return false;
  // An operand that took ACalcStep earlier in the same pass also refuses, because its step must be
  // strictly lower. An operand without a step holds CalcStepNone and refuses as well.
  for (const TVisibilityFlag* operand : FFlagList)
    if (operand->FCalcStep >= ACalcStep) return false;
  FCalcStep = ACalcStep;
  return true;
}

// With AA true and BB false, the tokens "AA", "BB", "!", "&" push true and false, turn the false
// into true, and join both to true, the one entry left as the result.
void TVisibilityFlag::Calculate(TBitStack& BitStack) {
  BitStack.Clear();
  for (const char c : FEquation) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < FFlagList.size()) {
      BitStack.Push(FFlagList[code]->FValue);
    } else if (code == TokenNot) {
      BitStack.Push(!BitStack.Pop());
    } else if (code == TokenOr || code == TokenAnd) {
      // Both operands are popped before they are joined: a Pop inside || or && could be skipped by
      // short-circuiting and leave its entry on the stack.
      const bool a = BitStack.Pop();
      const bool b = BitStack.Pop();
      BitStack.Push(code == TokenOr ? a || b : a && b);
    } else {
      throw Exception(Format("%s.Calculate: command token error", ClassName()));
    }
  }
  if (BitStack.Count() == 0) return;
  // Operands that no operator joined, as in "AA", "BB" alone, leave more than one entry.
  if (BitStack.Count() > 1) throw Exception(Format("%s.Calculate: error in equation", ClassName()));
  FValue = BitStack.Pop();
}

// TVisibilityController

TVisibilityFlag* TVisibilityController::CreateFlag(std::u16string_view AName) {
  // Must come before the indexing below, which would return the existing entry; assigning to it
  // would destroy a flag that equations may point to.
  if (FlagList.contains(AName)) throw Exception("String list does not allow duplicates");
  auto& flag = FlagList[WideString(AName)];
  flag = std::make_unique<TVisibilityFlag>(this);
  return flag.get();
}

TVisibilityFlag* TVisibilityController::GetFlag(std::u16string_view AName) const {
  const auto it = FlagList.find(AName);
  if (it == FlagList.end()) throw Exception(Format("visibility flag with name '%s' not found", AName));
  return it->second.get();
}

WideString TVisibilityController::GetNameOfFlag(const TVisibilityFlag* AFlag) const {
  for (const auto& [name, flag] : FlagList)
    if (flag.get() == AFlag) return name;
  return {};
}

std::vector<WideString> TVisibilityController::LoadFlags(const TSLNamedCollection& InitDict) {
  std::vector<WideString> created;
  if (!InitDict.NameExists(u"VisibilityFlags")) return created;
  try {
    ReadFlags(InitDict, created);
  } catch (...) {
    RemoveFlags(created);
    throw;
  }
  return created;
}

void TVisibilityController::RemoveFlags(const std::vector<WideString>& Names) {
  if (Names.empty()) return;
  for (const WideString& name : Names) FlagList.erase(name);
  SetupCalcOrder();
}

void TVisibilityController::ReadFlags(const TSLNamedCollection& InitDict, std::vector<WideString>& Created) {
  const TSLArray* records = CheckedCast<TSLArray>(InitDict.GetObjWithName(u"VisibilityFlags"));
  const auto record = [records](int i) { return CheckedCast<TSLNamedCollection>(records->GetObjAtIndex(i)); };
  // Every flag first, so that an equation may name flags of later records.
  for (int i = 0; i < records->GetCount(); ++i) {
    const WideString type = record(i)->GetStrWithName(u"Type");
    const WideString name = record(i)->GetStrWithName(u"Name");
    const char16_t kind = type.empty() ? u'\0' : type[0];
    if (kind == u'B' || kind == u'C') {
      // The name is noted only after CreateFlag succeeds. A duplicate raises first, so the
      // rollback in LoadFlags does not erase the flag that held the name before.
      CreateFlag(name);
      Created.push_back(name);
    } else if (kind == u'I') {
      // Called only for its exception when the flag does not exist.
      GetFlag(name);
    } else {
      throw Exception(Format("unknow visibility flag type '%s' for '%s'", type, name));
    }
  }
  for (int i = 0; i < records->GetCount(); ++i) {
    const WideString type = record(i)->GetStrWithName(u"Type");
    // The first pass has refused empty types, so there is a first character here.
    if (type[0] != u'C') continue;
    GetFlag(record(i)->GetStrWithName(u"Name"))
        ->SetEquation(*CheckedCast<TSLArray>(record(i)->GetObjWithName(u"Equation")));
  }
  SetupCalcOrder();
}

// Offers rising steps until no flag refuses. A basic flag gets 0, a flag computed from it 1, and
// one computed from that 2, which is then LastCalcStep. Flags in a cycle wait for each other and
// refuse every step up to CalcStepNone.
void TVisibilityController::SetupCalcOrder() {
  LastCalcStep = 0;
  for (;;) {
    bool refused = false;
    for (const auto& entry : FlagList)
      if (!entry.second->SetupCalcOrder(LastCalcStep)) refused = true;
    if (!refused) return;
    if (LastCalcStep == CalcStepNone) break;
    ++LastCalcStep;
  }
  throw Exception(Format("%s.SetupCalcOrder: circular references", ClassName()));
}

void TVisibilityController::PrepareCalculation() {
  // Clears basic flags too, so their values have to be set after this and before
  // ExecuteCalculation reads them.
  for (const auto& entry : FlagList) entry.second->SetValue(false);
}

void TVisibilityController::CreateSnapshot() {
  for (const auto& entry : FlagList) entry.second->CreateSnapshot();
}

void TVisibilityController::ExecuteCalculation() {
  for (int step = 0; step <= LastCalcStep; ++step)
    for (const auto& entry : FlagList)
      if (entry.second->CalcStep() == step) entry.second->Calculate(BitStack);
}

bool TVisibilityController::CompareSnapshot() const {
  return std::all_of(FlagList.begin(), FlagList.end(),
                     [](const auto& entry) { return entry.second->CompareSnapshot(); });
}

}  // namespace vt
