// String, array, dictionary and base-N built-ins and their text routines; see StringBuiltins.h.
#include "sl/builtins/StringBuiltins.h"

#include "platform/Format.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Record.h"

namespace vt {

// Text routines

namespace {

// The character is converted because a single byte above 127 would not be valid UTF-8 in the
// message.
[[noreturn]] void InvalidChar(const char* Routine, char Ch) {
  throw Exception(Format("%s: Invalid AnsiChar '%s' in AnsiString", Routine, AnsiToUtf8(std::string(1, Ch))));
}

// The digits of Value's magnitude in Base (at least 2), with "-" for a negative
// value; the most negative value has a magnitude too, as an unsigned number.
template <class Digit>
AnsiString SignedDigits(std::int64_t Value, std::uint64_t Base, Digit digit) {
  // Subtracting from zero in unsigned arithmetic avoids the overflow of negating -2^63 as a signed
  // number.
  std::uint64_t magnitude = Value < 0 ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  AnsiString digits;
  // The loop body runs at least once, so zero gives "0" and not an empty text.
  do {
    // The lowest digit is found first, so each new one goes to the front: -255 in base 16 yields
    // "F", then "FF", and finally "-FF".
    digits.insert(digits.begin(), digit(static_cast<std::int32_t>(magnitude % Base)));
    magnitude /= Base;
  } while (magnitude != 0);
  return Value < 0 ? "-" + digits : digits;
}

// Sums digit × base^(characters to its right) in wrapping arithmetic; a leading "-"
// negates. DigitOf checks each character and gives its value.
template <class DigitOf>
std::int64_t ReadDigits(std::string_view Text, std::int64_t Base, DigitOf digitOf) {
  // An empty text and a lone "-" both give 0, as no character is left to check. Only the first "-"
  // is a sign; a second one goes to digitOf like any other character.
  const bool negative = !Text.empty() && Text[0] == '-';
  if (negative) Text.remove_prefix(1);
  std::uint64_t value = 0;
  // Each step multiplies what has been read so far: "-1F" in base 16 goes from 1 to 1 * 16 + 15 =
  // 31 and ends as -31. Being unsigned, a number too large for 64 bits wraps without an error.
  for (char c : Text) value = value * static_cast<std::uint64_t>(Base) + static_cast<std::uint64_t>(digitOf(c));
  return static_cast<std::int64_t>(negative ? 0 - value : value);
}

// Text is never cut: if it already has Length characters or more, or Length is negative, it comes
// back unchanged. "7" padded to 3 with '0' gives "007" when Leading is set and "700" otherwise.
// The early return also keeps Length - size positive for the unsigned cast.
AnsiString Padded(std::string_view Text, std::int64_t Length, char Ch, bool Leading) {
  const auto size = static_cast<std::int64_t>(Text.size());
  if (size >= Length) return AnsiString(Text);
  const AnsiString padding(static_cast<std::size_t>(Length - size), Ch);
  return Leading ? padding + AnsiString(Text) : AnsiString(Text) + padding;
}

}  // namespace

// The value must be 0 to 35 and is not checked here; 10 gives 'A' and 35 gives 'Z'. IntToStrBaseX
// guarantees the range through its limit on the base.
char IntToChar36(std::int32_t Value) {
  return static_cast<char>(Value < 10 ? '0' + Value : 'A' + Value - 10);
}

// Upper and lower case have the same value, so 'f' and 'F' are both 15. Any character besides
// letters and digits raises instead of giving a special value.
std::int32_t Char36ToInt(char Ch) {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'Z') return Ch - 'A' + 10;
  if (Ch >= 'a' && Ch <= 'z') return Ch - 'a' + 10;
  throw Exception("Char36ToInt: Value has to be '0'..'9', 'A'..'Z' or 'a'..'z'");
}

// This answers false only for a letter or digit too large for the base, such as 'G' in base 16.
// Any other character raises from Char36ToInt.
bool IsCharValidForBase(char Ch, std::int32_t Base) { return Char36ToInt(Ch) < Base; }

// HighIndex is the last usable index of the table, hence the + 1 for the length; substr shortens a
// length that goes past the end. Case matters here, unlike in Char36ToInt.
bool IsCharInArray(char Ch, std::string_view Table, std::int32_t HighIndex) {
  return Table.substr(0, static_cast<std::size_t>(HighIndex) + 1).find(Ch) != std::string_view::npos;
}

// The digit's value is its position in the table, and if a character occurs twice the first
// position counts.
std::int32_t CharrToInt(char Ch, std::string_view Table, std::int32_t HighIndex) {
  const std::size_t i = Table.substr(0, static_cast<std::size_t>(HighIndex) + 1).find(Ch);
  if (i == std::string_view::npos) throw Exception("ChArrToInt: Value not in array");
  return static_cast<std::int32_t>(i);
}

std::int64_t IntIntPower(std::int64_t Base, std::int32_t Exponent) {
  // Squaring gives the same product as repeated multiplication modulo 2^64.
  std::uint64_t result = 1, factor = static_cast<std::uint64_t>(Base);
  // Each bit of the exponent decides whether the current square goes into the result. For 3 to the
  // power 5, bits 0 and 2 are set, so the result is 3 * 81 = 243. An exponent of zero or less
  // skips the loop and gives 1.
  for (std::uint32_t e = Exponent > 0 ? static_cast<std::uint32_t>(Exponent) : 0; e != 0; e >>= 1) {
    if (e & 1) result *= factor;
    factor *= factor;
  }
  return static_cast<std::int64_t>(result);
}

AnsiString IntToStrBaseX(std::int64_t Value, std::int32_t Base) {
  // In base 1 the division in SignedDigits would never reach zero, and above 36 IntToChar36 has no
  // letters left.
  if (Base < 2 || Base > 36) throw Exception("IntToStrBaseX: Base must between 2 and 36");
  return SignedDigits(Value, static_cast<std::uint64_t>(Base), IntToChar36);
}

// A digit too large for the base is reported with this routine's name, while a character that is
// neither letter nor digit already raises inside IsCharValidForBase with the message of
// Char36ToInt. The base itself is not checked.
std::int64_t StrBaseXToInt(std::string_view Text, std::int32_t Base) {
  return ReadDigits(Text, Base, [Base](char c) {
    if (!IsCharValidForBase(c, Base)) InvalidChar("StrBaseXToInt", c);
    return Char36ToInt(c);
  });
}

AnsiString IntToStrChArr(std::int64_t Value, std::string_view Table, std::int32_t HighIndex) {
  // The first test ensures a base of at least 2, without which SignedDigits would not end; the
  // second keeps Table[d] inside the table for every digit.
  if (HighIndex < 1 || static_cast<std::size_t>(HighIndex) >= Table.size())
    throw Exception("IntToStrChArr: the digit table needs at least two digits");
  // The base is one more than the highest index. With the table "abc" and HighIndex 2, the value 5
  // is 1 * 3 + 2 and becomes "bc".
  return SignedDigits(Value, static_cast<std::uint64_t>(HighIndex) + 1, [Table](std::int32_t d) { return Table[d]; });
}

// This reverses IntToStrChArr as long as the table's characters are distinct and "-" is not among
// them. The check comes before CharrToInt so that the error names the routine and the character.
std::int64_t StrChArrToInt(std::string_view Text, std::string_view Table, std::int32_t HighIndex) {
  return ReadDigits(Text, std::int64_t{HighIndex} + 1, [=](char c) {
    if (!IsCharInArray(c, Table, HighIndex)) InvalidChar("StrChArrToInt", c);
    return CharrToInt(c, Table, HighIndex);
  });
}

AnsiString AddLeadingChars(std::string_view Text, std::int64_t Length, char Ch) {
  return Padded(Text, Length, Ch, true);
}
AnsiString AddTrailingChars(std::string_view Text, std::int64_t Length, char Ch) {
  return Padded(Text, Length, Ch, false);
}

// Texts

namespace {

// The text built-ins work on 8-bit text and turn it back into the wide form of TSLString here, as
// they push it.
void PushText(TSLStack* Ops, const AnsiString& Text) { PushNew<TSLString>(Ops, AnsiToWide(Text)); }

}  // namespace

// The 8-bit text of a string has one character per unit of the string.
void TSLLengthProcedure::Execute(TSLContext* Context) {
  // Once this has passed, the top operand is a string, so the fast path cannot decline and its
  // result needs no test.
  OperandAt<TSLString>(Operands(Context), 0);  // the operand's errors
  FastPath(this, Implementation(Context));
}

// It returns false before changing the stack, so the operand is still there for Execute to handle.
bool TSLLengthProcedure::FastPath(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  auto* text = ops->Count() > 0 ? As<TSLString>(ops->Peek(0)) : nullptr;
  if (!text) return false;
  ReplaceTop<TSLLongint>(ops, 1, static_cast<std::int64_t>(text->StringValue().size()));
  return true;
}

void TSLGetSubStrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int64_t n = LongintOperand(ops, 0);
  // A negative start becomes 0 without shortening the count: start -2 and count 3 on "abcdef" give
  // "abc".
  const std::int64_t i = std::max<std::int64_t>(LongintOperand(ops, 1), 0);
  const AnsiString s = TextOperand(ops, 2);
  AnsiString part;
  // A start at or past the end, or a count of zero or less, leaves the part empty. A count beyond
  // the end is cut by substr.
  if (i < static_cast<std::int64_t>(s.size()) && n > 0)
    part = s.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n));
  Drop(ops, 3);
  PushText(ops, part);
}

void TSLPutSubStrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const AnsiString t = TextOperand(ops, 0);
  const std::int64_t i = LongintOperand(ops, 1);
  auto* target = OperandAt<TSLString>(ops, 2);
  AnsiString s = WideToAnsi(target->StringValue());
  // The last allowed position is length - count: for 5 characters and a text of 2 it is 3.
  // Comparing i with the difference, instead of adding count to i, cannot overflow for a very
  // large i.
  const auto length = static_cast<std::int64_t>(s.size()), count = static_cast<std::int64_t>(t.size());
  // Every position written must lie inside the string: nothing is written past its end.
  if (i < 0 || i > length - count)
    throw Exception(
        Format("%s.Execute: positions (%d to %d) out of bounds (%d)", ClassName(), i, i + count - 1, length));
  s.replace(static_cast<std::size_t>(i), t.size(), t);
  // The string object itself is changed, so everyone who holds it sees the new text. It also stays
  // on the stack as the result, since only the upper two operands are dropped.
  target->SetStringValue(AnsiToWide(s));
  Drop(ops, 2);
}

void TSLSearchProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const AnsiString t = TextOperand(ops, 0);
  const AnsiString s = TextOperand(ops, 1);
  // find reports an empty text at position 0, so that case is set apart and counts as not found.
  const std::size_t at = t.empty() ? AnsiString::npos : s.find(t);
  Drop(ops, 2);
  // Not found leaves only false on the stack, whereas found leaves three texts below true, so a
  // script must test the boolean before taking any text. Searching "a=b=c" for "=" gives "a", "=",
  // "b=c" and true.
  if (at == AnsiString::npos) {
    PushNew<TSLBoolean>(ops, false);
    return;
  }
  PushText(ops, s.substr(0, at));
  PushText(ops, t);
  // at + t.size() is at most the size of s, so a match at the very end gives an empty text here
  // and no error.
  PushText(ops, s.substr(at + t.size()));
  PushNew<TSLBoolean>(ops, true);
}

namespace {

// pad and padr: an empty pad text leaves the text as it is.
void Pad(TSLContext* Context, bool Leading) {
  TSLStack* ops = Operands(Context);
  const AnsiString c = TextOperand(ops, 0);
  const std::int64_t n = LongintOperand(ops, 1);
  const AnsiString s = TextOperand(ops, 2);
  Drop(ops, 3);
  // Only the first character of the pad text is used, and the test for an empty one must come
  // before c[0] is read.
  PushText(ops, c.empty() ? s : Padded(s, n, c[0], Leading));
}

}  // namespace

void TSLPadProcedure::Execute(TSLContext* Context) { Pad(Context, true); }
void TSLPadrProcedure::Execute(TSLContext* Context) { Pad(Context, false); }

void TSLUppercaseProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  AnsiString s = TextOperand(ops, 0);
  // Only 'a' to 'z' change; accented letters stay as they are. The work is done on a copy, so the
  // operand's own string keeps its text.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  ops->Pop(false);
  PushText(ops, s);
}

void TSLChrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Only the low 8 bits count, so 321 gives the same character as 65.
  const auto byte = static_cast<unsigned char>(LongintOperand(ops, 0));
  ReplaceTop<TSLString>(ops, 1, WideString(1, AnsiCharToWide(byte)));
}

void TSLOrdProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const AnsiString s = TextOperand(ops, 0);
  ops->Pop(false);
  // The return is needed because control may come back from RaiseStandardError, and an empty text
  // has no character to push. By then the operand has already been popped.
  if (s.size() != 1) {
    RaiseStandardError(Context, u"operand must be of type AnsiChar (string with length 1)");
    return;
  }
  // The cast to unsigned char keeps characters above 127 positive, giving 128 to 255.
  PushNew<TSLLongint>(ops, std::int64_t{static_cast<unsigned char>(s[0])});
}

// Elements of composites

namespace {

// Scripts give names as identifiers with 8-bit text, while the collections take wide names; this
// is the one place that checks and converts them.
WideString NameOf(TSLObject* Ident) { return AnsiToWide(CheckedCast<TSLIdent>(Ident)->IdentValue()); }

// get on a dictionary or record: pops the name and the collection first.
void GetNamed(TSLStack* Ops) {
  // The name lies above the collection, and the declarators run from left to right, so their order
  // must not be swapped. The references keep both objects alive after popping, at least until the
  // value found in the collection has been pushed.
  const TRef<TSLObject> name = PopHeld(Ops), collection = PopHeld(Ops);
  Ops->Push(static_cast<TSLNamedCollection*>(collection.get())->GetObjWithName(NameOf(name.get())));
}

// The name and dictionary operands of get and put, at Depth and below, when they
// are an identifier and a dictionary.
TSLDictionary* NamedDictionary(TSLStack* Ops, int Depth, const TSLIdent*& Name) {
  // The count is tested before Peek goes that deep. Depth is 0 for get and 1 for put, where the
  // value lies on top. Name may be null after a null result, so it may be used only when a
  // dictionary was returned.
  if (Ops->Count() < Depth + 2) return nullptr;
  Name = As<TSLIdent>(Ops->Peek(Depth));
  return Name ? As<TSLDictionary>(Ops->Peek(Depth + 1)) : nullptr;
}

// The fast path of get: a dictionary that holds the name.
bool GetFromDictionary(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  const TSLIdent* name = nullptr;
  TSLDictionary* dict = NamedDictionary(ops, 0, name);
  const TSLDictionary::TEntry* entry = dict ? dict->FindEntryAnsi(name->IdentValue()) : nullptr;
  // A missing name or another kind of operand leaves the stack as it was, and ExecuteDictionary or
  // another variant then deals with it.
  if (!entry) return false;
  ops->ReplaceTopTwo(entry->Value);
  return true;
}

// The fast path of put: a dictionary that does not hold the name yet.
bool PutIntoDictionary(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  const TSLIdent* name = nullptr;
  TSLDictionary* dict = NamedDictionary(ops, 1, name);
  // AddIfNew refuses a name that exists already; the operands then stay in place and
  // ExecuteDictionary raises the error. On success they are dropped only after the dictionary has
  // received the value.
  if (!dict || !dict->AddIfNew(std::string_view(name->IdentValue()), ops->Peek(0))) return false;
  Drop(ops, 3);
  return true;
}

}  // namespace

void TSLGetProcedure::RegisterProcedures() {
  // The number is the depth of the operand whose class selects the method: 1 for get, because the
  // index or name lies above the composite. This choice by class is what permits the static_casts
  // in the methods.
  RegisterProcedureForClassName<TSLArray>(&TSLGetProcedure::ExecuteArray, 1);
  RegisterProcedureForClassName<TSLDictionary>(&TSLGetProcedure::ExecuteDictionary, 1);
  RegisterProcedureForClassName<TSLRecord>(&TSLGetProcedure::ExecuteRecord, 1);
  SetFastPath(&GetFromDictionary);
}

void TSLGetProcedure::ExecuteArray(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const TRef<TSLObject> index = PopHeld(ops), array = PopHeld(ops);
  // Only the low 32 bits of the index are used, so 2^32 + 1 means index 1.
  const std::int32_t i = Low32(CheckedCast<TSLLongint>(index.get())->GetLongintValue());
  ops->Push(static_cast<TSLArray*>(array.get())->GetObjAtIndex(i));
}

void TSLGetProcedure::ExecuteDictionary(TSLContext* Context) { GetNamed(Operands(Context)); }
void TSLGetProcedure::ExecuteRecord(TSLContext* Context) { GetNamed(Operands(Context)); }

void TSLPutProcedure::RegisterProcedures() {
  // The composite lies at depth 2 here, below the value and the index or name.
  RegisterProcedureForClassName<TSLArray>(&TSLPutProcedure::ExecuteArray, 2);
  RegisterProcedureForClassName<TSLDictionary>(&TSLPutProcedure::ExecuteDictionary, 2);
  RegisterProcedureForClassName<TSLRecord>(&TSLPutProcedure::ExecuteRecord, 2);
  SetFastPath(&PutIntoDictionary);
}

void TSLPutProcedure::ExecuteArray(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Popped from the top: value, index, array. The references hold all three until the element has
  // been set, as the stack may have held the last ones.
  const TRef<TSLObject> value = PopHeld(ops), index = PopHeld(ops), array = PopHeld(ops);
  const std::int32_t i = Low32(CheckedCast<TSLLongint>(index.get())->GetLongintValue());
  static_cast<TSLArray*>(array.get())->SetObjAtIndex(i, value.get());
}

void TSLPutProcedure::ExecuteDictionary(TSLContext* Context) {
  // Only new names: a name the dictionary holds is "already exists" (puts replaces).
  TSLStack* ops = Operands(Context);
  // The operands are off the stack before AddObject runs, so they are no longer there when it
  // raises for an existing name.
  const TRef<TSLObject> value = PopHeld(ops), name = PopHeld(ops), dict = PopHeld(ops);
  static_cast<TSLDictionary*>(dict.get())->AddObject(NameOf(name.get()), value.get());
}

void TSLPutProcedure::ExecuteRecord(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const TRef<TSLObject> value = PopHeld(ops), name = PopHeld(ops), record = PopHeld(ops);
  static_cast<TSLRecord*>(record.get())->SetObjWithName(NameOf(name.get()), value.get());
}

void TSLPutsProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  TSLObject* value = ops->GetObjAtIndex(0);
  const WideString name = NameOf(ops->GetObjAtIndex(1));
  // Unlike put, the operands are read in place and dropped afterwards, so the stack still holds
  // the value while it is being stored.
  DefineName(OperandAt<TSLDictionary>(ops, 2), name, value);
  Drop(ops, 3);
}

void TSLDelProcedure::RegisterProcedures() {
  // del takes arrays and dictionaries, but no records are registered for it. The index or key is
  // on top, and the composite is at depth 1.
  RegisterProcedureForClassName<TSLArray>(&TSLDelProcedure::ExecuteArray, 1);
  RegisterProcedureForClassName<TSLDictionary>(&TSLDelProcedure::ExecuteDictionary, 1);
}

void TSLDelProcedure::ExecuteArray(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  static_cast<TSLArray*>(ops->GetObjAtIndex(1))->DelObjAtIndex(Low32(LongintOperand(ops, 0)));
  Drop(ops, 2);
}

void TSLDelProcedure::ExecuteDictionary(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  TSLObject* key = ops->GetObjAtIndex(0);
  auto* text = As<TSLString>(key);  // the key is a string or a name
  // A key that is not a string goes to NameOf, whose checked cast expects an identifier. The key
  // is borrowed from the stack, so the drop has to come last.
  static_cast<TSLDictionary*>(ops->GetObjAtIndex(1))->RemoveObject(text ? text->StringValue() : NameOf(key));
  Drop(ops, 2);
}

void TSLCountProcedure::RegisterProcedures() {
  RegisterProcedureForClassName<TSLArray>(&TSLCountProcedure::ExecuteArray, 0);
  RegisterProcedureForClassName<TSLDictionary>(&TSLCountProcedure::ExecuteDictionary, 0);
}

void TSLCountProcedure::ExecuteArray(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The count is taken through TSLCollection, the common base, which is why ExecuteDictionary can
  // call this method. It is computed before the operand is replaced.
  ReplaceTop<TSLLongint>(ops, 1, std::int64_t{static_cast<TSLCollection*>(ops->GetObjAtIndex(0))->GetCount()});
}

void TSLCountProcedure::ExecuteDictionary(TSLContext* Context) { ExecuteArray(Context); }

void TSLGetSubArrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int32_t n = Low32(LongintOperand(ops, 0));
  const std::int32_t i = Low32(LongintOperand(ops, 1));
  auto* array = OperandAt<TSLArray>(ops, 2);
  auto part = MakeRef<TSLArray>();
  // A count of zero or less gives an empty array. Each index is passed to GetObjAtIndex
  // separately, and the operands are dropped only when the part is complete.
  for (std::int32_t k = 0; k < n; ++k) part->AddObject(array->GetObjAtIndex(i + k));
  Drop(ops, 3);
  ops->Push(part.get());
}

void TSLPutSubArrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  auto* source = OperandAt<TSLArray>(ops, 0);
  const std::int32_t i = Low32(LongintOperand(ops, 1));
  auto* target = OperandAt<TSLArray>(ops, 2);
  const int count = source->GetCount();  // fixed first: source may be the target itself
  // Elements are replaced one at a time, so an error part of the way leaves the earlier ones
  // already written. The target remains on the stack as the result.
  for (int k = 0; k < count; ++k) target->SetObjAtIndex(i + k, source->GetObjAtIndex(k));
  Drop(ops, 2);
}

void TSLInsertProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  TSLObject* x = ops->GetObjAtIndex(0);
  const std::int32_t i = Low32(LongintOperand(ops, 1));
  // The array is changed in place and then dropped with the rest, so a script that wants to go on
  // using it must hold another reference.
  OperandAt<TSLArray>(ops, 2)->InsObjAtIndex(i, x);
  Drop(ops, 3);
}

// Builders

namespace {

// Pops the count operand of the builders (its low 32 bits).
std::int32_t PopCount(TSLStack* Ops) {
  const TRef<TSLObject> n = PopHeld(Ops);
  return Low32(CheckedCast<TSLLongint>(n.get())->GetLongintValue());
}

}  // namespace

void TSLCreateArrayProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int32_t n = PopCount(ops);
  auto array = MakeRef<TSLArray>();
  // The element pushed first lies deepest, so counting the depth down keeps the order: a b c 3
  // becomes [a b c]. A count of 0 gives an empty array.
  for (std::int32_t depth = n - 1; depth >= 0; --depth) array->AddObject(ops->GetObjAtIndex(depth));
  // The elements leave the stack only after the array has received them, so none loses its last
  // reference in between.
  Drop(ops, n);
  ops->Push(array.get());
}

void TSLCreateDictProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int32_t n = PopCount(ops);
  auto dict = MakeRef<TSLDictionary>();
  // Each pair has its name directly below its value. With n = 2 the first pair is at depths 3 and
  // 2 and the second at 1 and 0. Names go through AddObject as in put, so a repeated one is an
  // error.
  for (std::int32_t pair = n - 1; pair >= 0; --pair)
    dict->AddObject(NameOf(ops->GetObjAtIndex(2 * pair + 1)), ops->GetObjAtIndex(2 * pair));
  Drop(ops, 2 * n);
  ops->Push(dict.get());
}

void TSLCreateRecordProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The dictionary on top describes the record and is read before it is popped; the count of pairs
  // comes next, and the pairs lie below it.
  auto record = MakeRef<TSLRecord>(OperandAt<TSLDictionary>(ops, 0));
  ops->Pop(false);
  const std::int32_t n = PopCount(ops);
  // The pairs are applied from the top one down.
  for (std::int32_t pair = 0; pair < n; ++pair) {
    // The depths stay 1 and 0 because each pair is dropped at once. If a name occurs twice, the
    // pair pushed first is applied last.
    record->SetObjWithName(NameOf(ops->GetObjAtIndex(1)), ops->GetObjAtIndex(0));
    Drop(ops, 2);
  }
  ops->Push(record.get());
}

void TSLGetCompositeIdentProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  ReplaceTop<TSLIdent>(ops, 1, OperandAt<TSLComposite>(ops, 0)->Ident(), false);
}

void TSLGetRecordTypeProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The record keeps its type name as wide text and identifiers are 8-bit, hence the conversion.
  // It is read before the record is replaced on the stack.
  ReplaceTop<TSLIdent>(ops, 1, WideToAnsi(OperandAt<TSLRecord>(ops, 0)->GetTypeName()), false);
}

// Number bases

void TSLCvriProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int32_t base = Low32(LongintOperand(ops, 0));
  // The text is converted before ReplaceTop runs, so both operands are still on the stack if a
  // character is refused. "ff" with base 16 gives 255.
  ReplaceTop<TSLLongint>(ops, 2, StrBaseXToInt(TextOperand(ops, 1), base));
}

void TSLCvrsProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int32_t base = Low32(LongintOperand(ops, 0));
  // The reverse of the conversion above, always with upper-case letters: 255 with base 16 gives
  // "FF". A base outside 2 to 36 raises.
  ReplaceTop<TSLString>(ops, 2, AnsiToWide(IntToStrBaseX(LongintOperand(ops, 1), base)));
}

void TSLCvrliProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // size() - 1 is the highest index, so the base equals the number of characters in the table. The
  // letters must match its case exactly.
  ReplaceTop<TSLLongint>(ops, 1, StrChArrToInt(TextOperand(ops, 0), kBase35Digits, kBase35Digits.size() - 1));
}

void TSLCvrlsProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // It uses the same table and highest index as the reading direction; both must change together,
  // or texts written earlier would be read as other numbers.
  ReplaceTop<TSLString>(ops, 1,
                        AnsiToWide(IntToStrChArr(LongintOperand(ops, 0), kBase35Digits, kBase35Digits.size() - 1)));
}

}  // namespace vt
