// Scalar SL values; see Scalars.h.
#include "sl/values/Scalars.h"

#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt {

// Converts, copies, compares and encodes the scalar SL values. Text and numbers meet in the
// platform's number functions, which strings reach through WideToAnsi and AnsiToWide. The Copy
// methods construct with AutoRelease true, so a copy belongs to the pool and must be retained by
// whoever keeps it past the next purge. AssignObject goes through CheckedCast to the object's own
// class, while IsEqual answers false for an object of another kind, except that integers and
// doubles can equal each other.
std::optional<bool> ParseBooleanText(std::u16string_view s) {
  if (SameTextWide(s, u"TRUE")) return true;
  if (SameTextWide(s, u"FALSE")) return false;
  return std::nullopt;
}

// TSLLongint

void TSLLongint::SetDoubleValue(double Value) { FLongintValue = RoundToInt64(Value); }
AnsiString TSLLongint::GetStringValue() const { return IntToStr(FLongintValue); }
void TSLLongint::SetStringValue(const AnsiString& Value) { FLongintValue = StrToInt64(Value); }
void TSLLongint::Encode(TEncoderInterface& Encoder) { Encoder.EncodeLongint(FLongintValue); }
void TSLLongint::AssignObject(const TSLObject* Obj) { FLongintValue = CheckedCast<TSLLongint>(Obj)->FLongintValue; }
TSLObject* TSLLongint::CopyObject() const { return CopyLongint(); }
TSLLongint* TSLLongint::CopyLongint() const { return new TSLLongint(true, FLongintValue); }

bool TSLLongint::IsEqual(const TSLObject* Obj) const {
  // Two integers are compared as 64-bit values, not by way of double, so large neighbours stay
  // distinct.
  if (auto* i = As<TSLLongint>(Obj)) return FLongintValue == i->FLongintValue;
  // An integer equals a double whose integer part it is (5 = 5.7); a double that is
  // no integer at all (NaN, infinity, out of range) equals no integer.
  if (auto* d = As<TSLDouble>(Obj)) {
    // GetLongintValue raises for a double that has no integer; for a comparison that only means
    // "not equal".
    try {
      return FLongintValue == d->GetLongintValue();
    } catch (const Exception&) {
      return false;
    }
  }
  return false;
}

// TSLDouble

std::int64_t TSLDouble::GetLongintValue() const { return TruncToInt64(FDoubleValue); }
AnsiString TSLDouble::GetStringValue() const { return FloatToStr(FDoubleValue); }
void TSLDouble::SetStringValue(const AnsiString& Value) { FDoubleValue = StrToFloat(Value); }
void TSLDouble::Encode(TEncoderInterface& Encoder) { Encoder.EncodeDouble(FDoubleValue); }
void TSLDouble::AssignObject(const TSLObject* Obj) { FDoubleValue = CheckedCast<TSLDouble>(Obj)->FDoubleValue; }
TSLObject* TSLDouble::CopyObject() const { return CopyDouble(); }
TSLDouble* TSLDouble::CopyDouble() const { return new TSLDouble(true, FDoubleValue); }

bool TSLDouble::IsEqual(const TSLObject* Obj) const {
  // Compares as doubles, so the answer depends on which side is asked: a TSLDouble 5.7 does not
  // equal a TSLLongint 5 (5.7 against 5.0), though that TSLLongint equals the 5.7. NaN equals
  // nothing, itself included.
  if (auto* n = As<TSLNumber>(Obj)) return FDoubleValue == n->GetDoubleValue();
  return false;
}

// TSLString

std::int64_t TSLString::GetLongintValue() const { return StrToInt64(WideToAnsi(FStringValue)); }
void TSLString::SetLongintValue(std::int64_t Value) { FStringValue = AnsiToWide(IntToStr(Value)); }
double TSLString::GetDoubleValue() const { return StrToFloat(WideToAnsi(FStringValue)); }
void TSLString::SetDoubleValue(double Value) { FStringValue = AnsiToWide(FloatToStr(Value)); }

bool TSLString::GetBooleanValue() const {
  // The condition asks whether the text was recognised, not what it says: "false" gives an
  // optional that holds false, and that is returned here.
  if (auto b = ParseBooleanText(FStringValue)) return *b;
  throw Exception(Format("%s.GetBooleanValue: can't convert '%s' to boolean value", ClassName(), FStringValue));
}

// ParseBooleanText ignores case, so GetBooleanValue reads these lower-case texts back.
void TSLString::SetBooleanValue(bool Value) { FStringValue = Value ? u"true" : u"false"; }
void TSLString::Encode(TEncoderInterface& Encoder) { Encoder.EncodeString(FStringValue); }
void TSLString::AssignObject(const TSLObject* Obj) { FStringValue = CheckedCast<TSLString>(Obj)->FStringValue; }
TSLObject* TSLString::CopyObject() const { return CopyString(); }
TSLString* TSLString::CopyString() const { return new TSLString(true, FStringValue); }

bool TSLString::IsEqual(const TSLObject* Obj) const {
  auto* s = As<TSLString>(Obj);
  return s && s->FStringValue == FStringValue;
}

// TSLBoolean

void TSLBoolean::CheckChangeable(const char* Operation) const {
  if (FConstant)
    throw Exception(Format("%s.%s: the system value %s cannot be changed", ClassName(), Operation, GetStringValue()));
}

void TSLBoolean::SetBooleanValue(bool Value) {
  CheckChangeable("SetBooleanValue");
  FBooleanValue = Value;
}

void TSLBoolean::SetStringValue(const AnsiString& Value) {
  // Comes before the parsing, so a constant refuses every text, even one that would leave its
  // value as it is.
  CheckChangeable("SetStringValue");
  if (auto b = ParseBooleanText(AnsiToWide(Value))) {
    FBooleanValue = *b;
    return;
  }
  // Reached with FBooleanValue untouched: an unknown text leaves the old value in place.
  throw Exception(Format("%s.SetStringValue: wrong value: %s", ClassName(), AnsiToUtf8(Value)));
}

void TSLBoolean::Encode(TEncoderInterface& Encoder) { Encoder.EncodeBoolean(FBooleanValue); }

void TSLBoolean::AssignObject(const TSLObject* Obj) {
  // The cast comes first, so an Obj that CheckedCast rejects is reported as such even when this
  // value is constant.
  const bool value = CheckedCast<TSLBoolean>(Obj)->FBooleanValue;
  CheckChangeable("AssignObject");
  FBooleanValue = value;
}
TSLObject* TSLBoolean::CopyObject() const { return CopyBoolean(); }
// The constructor leaves FConstant false, so the copy of a system value can be changed.
TSLBoolean* TSLBoolean::CopyBoolean() const { return new TSLBoolean(true, FBooleanValue); }

bool TSLBoolean::IsEqual(const TSLObject* Obj) const {
  auto* b = As<TSLBoolean>(Obj);
  return b && b->FBooleanValue == FBooleanValue;
}

// TSLIdent

void TSLIdent::Encode(TEncoderInterface& Encoder) { Encoder.EncodeIdent(FIdentValue, FExecutable); }
// Goes through SetIdentValue so that the name cache is emptied with the change. FExecutable stays
// as it was: only the name is taken over.
void TSLIdent::AssignObject(const TSLObject* Obj) { SetIdentValue(CheckedCast<TSLIdent>(Obj)->FIdentValue); }
TSLObject* TSLIdent::CopyObject() const { return CopyIdent(); }
// Unlike AssignObject, a copy takes the executable flag along; its name cache starts empty.
TSLIdent* TSLIdent::CopyIdent() const { return new TSLIdent(true, FIdentValue, FExecutable); }

bool TSLIdent::IsEqual(const TSLObject* Obj) const {
  auto* i = As<TSLIdent>(Obj);
  // FExecutable does not count: /name and name are equal.
  return i && i->FIdentValue == FIdentValue;
}

}  // namespace vt
