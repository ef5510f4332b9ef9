// The integer parameter classes; see IntegerParameters.h.
#include "parameters/values/IntegerParameters.h"

#include <algorithm>
#include <limits>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/ParameterManager.h"
#include "parameters/values/ValueCoding.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/objects/AskOutsideStep.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"

namespace vt {

namespace {

// Only the leading text is given here, so CheckValid raises it alone, without the parameter's
// caption.
constexpr TNotValidText NotValid{"Parameter not valid"};
// Held as 64-bit numbers so that the parsers compare before narrowing; a comparison in 32 bits
// could not see that a value is too large.
constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t UInt32Max = std::numeric_limits<std::uint32_t>::max();

// Being noreturn, it may stand as the last statement of a function that has to return a value.
[[noreturn]] void ConvertError(const AnsiString& Text) {
  throw EConvertError(Format("'%s' is not a valid integer value", Text));
}

// Blanks, an optional sign, then hexadecimal digits after "$", "x" or "0x".
bool IsHexText(std::string_view Text) {
  // Only the prefix is judged, so "$zz" counts as hexadecimal too; the digits are left to the
  // conversion. A blank text is not hexadecimal.
  const auto at = Text.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  Text.remove_prefix(at);
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) Text.remove_prefix(1);
  if (Text.starts_with("0x") || Text.starts_with("0X")) return true;
  return !Text.empty() && (Text[0] == '$' || Text[0] == 'x' || Text[0] == 'X');
}

// An unsigned 64-bit number: decimal digits after blanks and an optional "+", or a
// hexadecimal 64-bit pattern.
std::int64_t ParseUInt64(const AnsiString& Text) {
  if (IsHexText(Text)) return StrToInt64(Text);
  std::string_view digits(Text);
  // For a text of blanks alone the search returns npos, and the minimum turns that into the text's
  // length, so the view becomes empty instead of being cut past its end.
  digits.remove_prefix(std::min(digits.size(), digits.find_first_not_of(' ')));
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  const auto value = TryParseWhole<std::uint64_t>(digits);
  if (!value) ConvertError(Text);
  // The upper half of the range comes back as negative numbers with the same bits:
  // 18446744073709551615 returns as -1. The caller has to cast back to unsigned before it compares
  // or shows the value.
  return static_cast<std::int64_t>(*value);
}

// A signed 32-bit number; a hexadecimal text may give the 32-bit pattern of a negative one.
std::int64_t ParseInt32(const AnsiString& Text) {
  const std::int64_t value = StrToInt64(Text);
  if (value >= Int32Min && value <= Int32Max) return value;
  // "$FFFFFF9C" is 4294967196, above the signed maximum, and narrows to -100. The same number
  // typed in decimal is refused, since there it can only be meant as a value that is too large.
  if (IsHexText(Text) && value > Int32Max && value <= UInt32Max) return static_cast<std::int32_t>(value);
  ConvertError(Text);
}

}  // namespace

// ---- What sets each class apart ----

template <>
const TIntClassInfo& TUInt8Parameter::Info() {
  // Each table is built once, at the first call. A text in two parts has the caption set between
  // them: a caption "Speed" raises "Parameter with Speed is not valid". The wording differs from
  // class to class, so take care not to unify the texts when changing one of them.
  static const TIntClassInfo info{"TUInt8Parameter", "UInt8", "UInt8 Parameter",
                                  {"Parameter with ", " is not valid"}, {"Parameter with ", " is not valid"},
                                  {"Parameter with ", " is not valid"}, NotValid,
                                  true, false, false, false, 4, false, TIntTextParse::Int32, false, true, 0, 255};
  return info;
}

template <>
const TIntClassInfo& TSInt8Parameter::Info() {
  // The negative lower limit makes HexValue fold patterns into the signed range: "9Ch" is 156,
  // above 127, and becomes 156 - 256 = -100.
  static const TIntClassInfo info{"TSInt8Parameter", "SInt8", "SInt8 Parameter",
                                  {"Parameter with name ", " is not valid"}, NotValid, NotValid, NotValid,
                                  false, false, false, true, 4, false, TIntTextParse::Int32, false, true, -128, 127};
  return info;
}

template <>
const TIntClassInfo& TUInt16Parameter::Info() {
  // With a lower limit of 0 HexValue folds nothing, so "FF9Ch" stays 65436.
  static const TIntClassInfo info{"TUInt16Parameter", "UInt16", "UInt16 Parameter",
                                  {"Parameter with name: ", " not valid"}, NotValid,
                                  {"Parameter with name: ", " not valid"}, {"Parameter with name: ", " not valid"},
                                  false, false, false, false, 4, true, TIntTextParse::Int32, false, true, 0, 65535};
  return info;
}

template <>
const TIntClassInfo& TSInt16Parameter::Info() {
  static const TIntClassInfo info{"TSInt16Parameter", "SInt16", "SInt16 Parameter", NotValid, NotValid, NotValid,
                                  NotValid, true, true, true, false, 4, false, TIntTextParse::Int32, false, true,
                                  -32768, 32767};
  return info;
}

template <>
const TIntClassInfo& TUInt32Parameter::Info() {
  // Text is parsed as 64-bit here because values such as 4294967295 do not fit the signed 32-bit
  // parser. Numbers beyond the type are then refused by the range test in EnteredValue.
  static const TIntClassInfo info{"TUInt32Parameter", "UInt32", "UInt32 Parameter", NotValid, NotValid, NotValid,
                                  NotValid, false, false, false, true, 4, true, TIntTextParse::Int64, true, true,
                                  0, UInt32Max};
  return info;
}

template <>
const TIntClassInfo& TSInt32Parameter::Info() {
  // A hexadecimal pattern with the top bit set is already made negative by ParseInt32, so the fold
  // in HexValue finds nothing left to do.
  static const TIntClassInfo info{"TSInt32Parameter", "SInt32", "SInt32 Parameter", NotValid, NotValid, NotValid,
                                  NotValid, false, true, false, true, 4, false, TIntTextParse::Int32, false, true,
                                  Int32Min, Int32Max};
  return info;
}

template <>
const TIntClassInfo& TUInt64Parameter::Info() {
  // The two zeros at the end are no limits. A signed 64-bit field could not hold this type's
  // maximum, and the type range is tested only for classes marked as Ranged; the parser itself
  // bounds the value.
  static const TIntClassInfo info{"TUInt64Parameter", "UInt64", "UInt64 Parameter", NotValid, NotValid, NotValid,
                                  NotValid, false, false, false, true, 8, true, TIntTextParse::UInt64, true, false,
                                  0, 0};
  return info;
}

template <>
const TIntClassInfo& TSInt64Parameter::Info() {
  static const TIntClassInfo info{"TSInt64Parameter", "SInt64", "SInt64 Parameter", NotValid, NotValid, NotValid,
                                  NotValid, false, true, false, true, 8, false, TIntTextParse::Int64, false, false,
                                  0, 0};
  return info;
}

// ---- Construction and validity ----

template <class T>
TIntParameterOf<T>::TIntParameterOf(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TTelegramParameter(AOwner, ARecord) {
  // The base class leaves the width at 0. Hexadecimal and binary texts, ASCII packing and the
  // encoded bytes all depend on it, so it has to be set before any of them is used.
  FSize = sizeof(T);
  FTypeStr = Info().TypeName;
  FPropList.FObjType = Info().ObjectType;
  AddStringProperty("Name", 1);
  AddStringProperty("UPID", 2);
  // The limits and the default are stored in the value's own type, so Checked can clamp to them
  // and narrow without losing bits.
  FMinValue = CheckedBitsWithName<T>(*ARecord, u"MinValue");
  FMaxValue = CheckedBitsWithName<T>(*ARecord, u"MaxValue");
  FDefaultValue = CheckedBitsWithName<T>(*ARecord, u"DefValue");
}

template <class T>
void TIntParameterOf<T>::CheckValid(const TNotValidText& Text) const {
  // The message is put together only on failure. A text with a second part gets the caption
  // between the two, any other is raised as it stands.
  if (GetValid()) return;
  throw Exception(Text.After ? Text.Before + FCaption.str() + Text.After : AnsiString(Text.Before));
}

// ---- Values ----

template <class T>
std::int64_t TIntParameterOf<T>::GetIntValue() {
  CheckValid(Info().ValueNotValid);
  // Widening keeps the numeric value for all types but the unsigned 64-bit one, whose values from
  // 2^63 up come out negative. GetUIntValue exists for those.
  return Widen(DataCache);
}

template <class T>
std::int64_t TIntParameterOf<T>::GetRAMIntValue() {
  CheckValid(Info().ValueNotValid);
  return Widen(RAMValue);
}

template <class T>
std::int64_t TIntParameterOf<T>::GetNewIntValue() {
  CheckValid(Info().NewNotValid);
  return Widen(NewDataCache);
}

template <class T>
std::uint64_t TIntParameterOf<T>::GetUIntValue() {
  // The unsigned getters have a meaning for the 64-bit unsigned class alone; the others end in
  // Abstract(). ValueText therefore asks IsUInt64() before it calls one.
  if constexpr (!Unsigned64) Abstract();
  CheckValid(NotValid);
  return DataCache;
}

template <class T>
std::uint64_t TIntParameterOf<T>::GetRAMUIntValue() {
  if constexpr (!Unsigned64) Abstract();
  CheckValid(NotValid);
  return RAMValue;
}

template <class T>
std::uint64_t TIntParameterOf<T>::GetNewUIntValue() {
  if constexpr (!Unsigned64) Abstract();
  CheckValid(NotValid);
  return NewDataCache;
}

template <class T>
double TIntParameterOf<T>::ToDouble(T Value, TUnitSystem System, bool Plain) {
  // The plain way applies the unit conversion without factor, save flag or display rounding. The
  // class tables decide separately for the value, the default and the limits which way is taken,
  // so the results of one class need not be rounded alike.
  if (Plain) return FDeviceUnit->IntToVal(Widen(Value), System);
  if constexpr (Unsigned64)
    return FDeviceUnit->IntToUVal_2(Value, System, UnitFactor(System), SaveFlag(), DisplayRounding());
  return FDeviceUnit->IntToVal_2(Widen(Value), System, UnitFactor(System), SaveFlag(), DisplayRounding());
}

template <class T>
double TIntParameterOf<T>::GetValue(TUnitSystem System) {
  CheckValid(Info().DoubleNotValid);
  return ToDouble(DataCache, System, Info().PlainValue);
}

// ---- Range check and pending value ----

template <class T>
AnsiString TIntParameterOf<T>::ScaledText(T Value, TUnitSystem System, double Factor, bool Save) {
  if constexpr (Unsigned64) return FDeviceUnit->IntToUValStr(Value, System, Factor, Save, DisplayRounding());
  return FDeviceUnit->IntToValStr(Widen(Value), System, Factor, Save, DisplayRounding());
}

template <class T>
void TIntParameterOf<T>::RangeMessage(TUnitSystem System, const char* Text, T Limit) {
  // The digit count goes into the format twice, as width and as precision. With 4 digits the
  // format is "%4.4x" and UPID 0x2A reads "0x002a"; with 8 it reads "0x0000002a".
  const std::string digits = std::to_string(Info().MessageDigits);
  // Classes without the message factor show the limit with a factor of 1, which can differ from
  // the number the parameter's own display gives.
  const double factor = Info().MessageFactor ? UnitFactor(System) : 1.0;
  // The text is complete before it is handed over, and the save argument is true whatever the
  // device's flag says.
  TellOutsideStep(FOwner, AnsiToWide("UPID: 0x" + Format("%" + digits + "." + digits + "x", FMasterUPID) + Text +
                                     ScaledText(Limit, System, factor, true) + " " + UnitCaption(System) + "."));
}

template <class T>
T TIntParameterOf<T>::Checked(TUnitSystem System, std::int64_t Value, bool UnsignedValue) {
  // With the check suppressed the value is only narrowed to the type, so 300 would be stored in a
  // UInt8 as 44. Entered text cannot get that far, because EnteredValue refuses what the type does
  // not hold.
  if (FOwner->SuppressParRangeCheck) return static_cast<T>(Value);
  // For the unsigned 64-bit class the bits alone do not tell -1 from the largest value.
  // UnsignedValue says which is meant: without it a negative number is too small, with it the same
  // bits are compared as a large unsigned number.
  const auto below = [&](std::int64_t V) {
    if constexpr (Unsigned64) return (!UnsignedValue && V < 0) || static_cast<std::uint64_t>(V) < FMinValue;
    return V < Widen(FMinValue);
  };
  // The counterpart of the test above: a negative number given as signed must not count as too
  // big, although its bits, read as unsigned, exceed nearly every maximum.
  const auto above = [&](std::int64_t V) {
    if constexpr (Unsigned64) return (UnsignedValue || V >= 0) && static_cast<std::uint64_t>(V) > FMaxValue;
    return V > Widen(FMaxValue);
  };
  // With limits 10 and 100, an entry of 5 becomes 10 and one of 120 becomes 100. The second test
  // sees the value already raised by the first, so if the minimum lies above the maximum, both
  // messages are given and the maximum wins.
  if (below(Value)) {
    RangeMessage(System, " Value is too small. The parameter will be set to the minimum value of ", FMinValue);
    Value = Widen(FMinValue);
  }
  if (above(Value)) {
    RangeMessage(System, " Value is too big. The parameter will be set to the maximum value of ", FMaxValue);
    Value = Widen(FMaxValue);
  }
  // Within the limits, which are of type T themselves, the narrowing drops nothing.
  return static_cast<T>(Value);
}

template <class T>
void TIntParameterOf<T>::SetIntValue(TUnitSystem System, std::int64_t Value) {
  // Only the pending value changes here. The committed one follows in CopyTempToData, so a caller
  // can still encode and send the pending bytes before the commit.
  TempCache = Checked(System, Value, false);
}

template <class T>
void TIntParameterOf<T>::SetUIntValue(TUnitSystem System, std::uint64_t Value)
  requires UInt64Value<T>
{
  TempCache = Checked(System, static_cast<std::int64_t>(Value), true);
}

template <class T>
void TIntParameterOf<T>::SetNewIntValue(TUnitSystem System, std::int64_t Value) {
  // The new value has a cache of its own and bypasses the pending one; CopyTempToData does not
  // touch it, and GetSafetyPar is what encodes it.
  NewDataCache = Checked(System, Value, false);
}

// ---- Text entry ----

template <class T>
std::int64_t TIntParameterOf<T>::ParsedInteger(const AnsiString& Text) const {
  // The parser is chosen by class because the plain text alone does not tell the width:
  // "$FFFFFF9C" is -100 for a signed 32-bit value and 4294967196 for an unsigned one.
  switch (Info().Parse) {
    case TIntTextParse::Int32: return ParseInt32(Text);
    case TIntTextParse::Int64: return StrToInt64(Text);
    case TIntTextParse::UInt64: return ParseUInt64(Text);
  }
  ConvertError(Text);
}

// A "HEX" text as the class shows it ("FF9Ch") or as it is typed ("$ff9c", blanks
// around); a pattern of the class's width with its top bit set is a signed class's
// negative value.
template <class T>
std::int64_t TIntParameterOf<T>::HexValue(const AnsiString& Text) const {
  std::string_view text(Text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The suffix is taken off after the blanks, so "FF9Ch " is read as well. "h" is no hexadecimal
  // digit, so no part of the number can be lost.
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.remove_suffix(1);
  // An unmarked text gets a "$" in front, as the parser would otherwise read "100" as decimal 100
  // and not as 256.
  const bool marked = text.starts_with('$') || text.starts_with('-') || text.starts_with('+') ||
                      text.starts_with("0x") || text.starts_with("0X");
  std::int64_t value = ParsedInteger(marked ? AnsiString(text) : "$" + AnsiString(text));
  const std::int64_t patterns = Info().RangeMax * 2 + 1;  // the width's largest pattern
  // For a signed 16-bit class the largest pattern is 32767 * 2 + 1 = 65535. "FF9Ch" gives 65436,
  // which lies between the two, and 65436 - 65536 = -100. Anything above 65535 stays as it is and
  // is refused by EnteredValue.
  if (Info().Ranged && Info().RangeMin < 0 && value > Info().RangeMax && value <= patterns) value -= patterns + 1;
  return value;
}

template <class T>
std::int64_t TIntParameterOf<T>::AsciiValue(const AnsiString& Text) const {
  // The length has to be tested first: a longer text would make the shift count below negative,
  // which is undefined.
  if (Text.size() > static_cast<std::size_t>(FSize))
    throw Exception("String too long! Maximal AnsiString length is " + std::to_string(FSize));
  // The first character lands in the highest byte and a shorter text leaves the low bytes zero:
  // "AB" in 4 bytes becomes 0x41420000. The cast to an unsigned byte keeps a character above 0x7F
  // from spreading its sign into the higher bytes.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < Text.size(); ++i)
    value |= std::uint64_t{static_cast<std::uint8_t>(Text[i])} << ((FSize - 1 - i) * 8);
  return static_cast<std::int64_t>(value);
}

// A mode the class cannot read would store 0 and send it to the drive: refused instead.
template <class T>
std::int64_t TIntParameterOf<T>::EnteredValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  std::int64_t value = 0;
  if (Mode == "SCALED") {
    // The text is read back with the same factor that the "SCALED" display multiplies in, so a
    // shown value can be entered again in the same unit system.
    const double factor = UnitFactor(System);
    if constexpr (Unsigned64)
      value = static_cast<std::int64_t>(FDeviceUnit->ValStrToUInt_2(Text, System, factor));
    else
      value = FDeviceUnit->ValStrToInt_2(Text, System, factor);
  } else if (Mode == "DEC") {
    value = ParsedInteger(Text);
  } else if (Mode == "HEX") {
    value = HexValue(Text);
  } else if (Mode == "BIN") {
    const std::string digits = BinaryDigits(Text);
    // Both branches end in the signed 64-bit carrier; the unsigned class passes its full pattern
    // through it and SetScaledValue casts it back.
    value = Unsigned64 ? static_cast<std::int64_t>(BinaryToUInt(digits)) : BinaryToInt(digits);
  } else if (Mode == "ASCII" && Info().Ascii) {
    value = AsciiValue(Text);
  } else {
    throw Exception(Format("Values of type %s can't be entered in display mode '%s'!", Info().TypeName, Mode));
  }
  // This guards the type's range in every mode, not the description's limits. For a UInt8 with a
  // maximum of 200, "300" is refused with an exception, while "250" passes and is later clamped to
  // 200 by Checked. Without this test the narrowing could turn an entry into a different number.
  if (Info().Ranged && (value < Info().RangeMin || value > Info().RangeMax))
    throw Exception(Format("Value out of range of %s type!", Info().TypeName));
  return value;
}

template <class T>
void TIntParameterOf<T>::SetScaledValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  // "***" is what the display shows for a copy that does not exist, so a field sent back unedited
  // must not be taken as an entry. Classes without this marker go on to parse the text.
  if (Info().IgnoresStars && Text == "***") return;
  // Parsing comes before any store, so a refused text leaves the pending value as it was.
  const std::int64_t value = EnteredValue(Text, System, Mode);
  // The unsigned setter keeps entries from 2^63 up from being taken for negative numbers and
  // clamped to the minimum.
  if constexpr (Unsigned64)
    SetUIntValue(System, static_cast<std::uint64_t>(value));
  else
    SetIntValue(System, value);
}

template <class T>
void TIntParameterOf<T>::SetScaledNewValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  SetNewIntValue(System, EnteredValue(Text, System, Mode));
}

// ---- Default and limits ----

template <class T>
void TIntParameterOf<T>::LimitText(TValueRec& Value, TUnitSystem System, const AnsiString& Mode, T Limit) {
  // No validity is asked for, as the limits come from the description and exist before the first
  // commit. In a mode without a branch here, "ASCII" included, the unit is cleared and the value
  // text stays the caller's.
  Value.UnitStr = TUnitStr();
  const double factor = UnitFactor(System);
  if (Mode == "SCALED") {
    Value.ValueStr = ScaledText(Limit, System, factor, SaveFlag());
    Value.UnitStr = UnitCaption(System);
  } else if (Mode == "HEX") {
    Value.ValueStr = HexValueText(Widen(Limit), FSize);
  } else if (Mode == "DEC") {
    // Converted from T itself, so an unsigned 64-bit limit shows its full positive number and an
    // 8-bit one a number, not a character.
    Value.ValueStr = std::to_string(Limit);
  } else if (Mode == "BIN") {
    Value.ValueStr = IntToBinary(Widen(Limit), FSize);
  }
}

template <class T>
void TIntParameterOf<T>::GetDefaultStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  LimitText(Value, System, Mode, FDefaultValue);
}

template <class T>
void TIntParameterOf<T>::GetMinValueStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  LimitText(Value, System, Mode, FMinValue);
}

template <class T>
void TIntParameterOf<T>::GetMaxValueStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  LimitText(Value, System, Mode, FMaxValue);
}

template <class T>
double TIntParameterOf<T>::GetDefaultValueDouble(TUnitSystem System) {
  // Unlike the texts, the numeric forms of default and limits raise until the parameter is valid.
  CheckValid(Info().LimitNotValid);
  return ToDouble(FDefaultValue, System, Info().PlainDefault);
}

template <class T>
double TIntParameterOf<T>::GetMinValueDouble(TUnitSystem System) {
  CheckValid(Info().LimitNotValid);
  return ToDouble(FMinValue, System, Info().PlainLimits);
}

template <class T>
double TIntParameterOf<T>::GetMaxValueDouble(TUnitSystem System) {
  CheckValid(Info().LimitNotValid);
  return ToDouble(FMaxValue, System, Info().PlainLimits);
}

template <class T>
std::int64_t TIntParameterOf<T>::GetMinValueInt() {
  CheckValid(Info().LimitNotValid);
  return Widen(FMinValue);
}

template <class T>
std::int64_t TIntParameterOf<T>::GetMaxValueInt() {
  CheckValid(Info().LimitNotValid);
  return Widen(FMaxValue);
}

template <class T>
std::int64_t TIntParameterOf<T>::GetDefaultValue() {
  // The one integer form without a validity test, so the default can be read before the first
  // commit.
  return Widen(FDefaultValue);
}

template <class T>
std::uint64_t TIntParameterOf<T>::GetMinValueUInt()
  requires UInt64Value<T>
{
  // For limits from 2^63 up, where GetMinValueInt and GetMaxValueInt would return a negative
  // number.
  CheckValid(NotValid);
  return FMinValue;
}

template <class T>
std::uint64_t TIntParameterOf<T>::GetMaxValueUInt()
  requires UInt64Value<T>
{
  CheckValid(NotValid);
  return FMaxValue;
}

template <class T>
void TIntParameterOf<T>::SetDefaultValue(TUnitSystem System) {
  // The default takes the same way as an entry, so one outside the description's limits is clamped
  // and reported, unless the check is suppressed.
  if constexpr (Unsigned64)
    SetUIntValue(System, FDefaultValue);
  else
    SetIntValue(System, Widen(FDefaultValue));
  if (IsSafetyParameter()) SetNewIntValue(System, Widen(FDefaultValue));
  // Commits the pending value at once; without this the default would wait in TempCache while the
  // getters still returned the old value.
  CopyTempToData();
}

// ---- Raw bytes: batched reads, safety strings, telegrams ----

template <class T>
T TIntParameterOf<T>::FromBytes(std::string_view Raw) {
  // The lowest byte comes first: 9C FF read as a signed 16-bit value is 0xFF9C, or -100. Missing
  // bytes count as zero and surplus ones are ignored, so the single byte 9C gives 156. There is no
  // failure result here, in contrast to DecodePendingValue.
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T) && i < Raw.size(); ++i)
    value |= std::uint64_t{static_cast<std::uint8_t>(Raw[i])} << (8 * i);
  return static_cast<T>(value);
}

// A flag of 1 selects the RAM copy, any other value the committed one. The bytes are stored
// without range check or message, and the attribute flags are not touched, so validity has to be
// set elsewhere.
template <class T>
void TIntParameterOf<T>::SetMultValue(std::string_view Raw, std::uint8_t RamFlag) {
  (RamFlag == 1 ? RAMValue : DataCache) = FromBytes(Raw);
}

template <class T>
void TIntParameterOf<T>::SetSafetyPar(const AnsiString& Raw, bool Login) {
  DataCache = FromBytes(Raw);
  // On login the new value starts out equal to the one just read; otherwise a new value entered
  // earlier is kept.
  if (Login) NewDataCache = DataCache;
}

template <class T>
AnsiString TIntParameterOf<T>::GetSafetyPar() {
  // Encodes the new value, not the committed one, so what SetNewIntValue stored is what goes out.
  return EncodeLittleEndian(static_cast<std::uint64_t>(Widen(NewDataCache)), FSize);
}

template <class T>
void TIntParameterOf<T>::CopyTempToData() {
  // An unchanged value is not marked as changed again. The validity test matters for the first
  // commit: pending and committed value can both be 0 then, and returning early would leave the
  // parameter without AttrValid.
  if (TempCache == DataCache && GetValid()) return;
  DataCache = TempCache;
  SetAttrFlag(AttrChanged | AttrValid);
}

template <class T>
AnsiString TIntParameterOf<T>::EncodePendingValue() {
  // The sign extension from widening does no harm, as only FSize bytes are encoded: -100 in 2
  // bytes goes out as 9C FF.
  return EncodeLittleEndian(static_cast<std::uint64_t>(Widen(TempCache)), FSize);
}

template <class T>
bool TIntParameterOf<T>::DecodePendingValue(std::string_view Data) {
  // Decoded into a local first, so data that cannot be decoded leaves the pending value alone and
  // returns false. A decoded value is taken without the range check; committing it is the caller's
  // next step.
  std::uint64_t value = 0;
  if (!DecodeLittleEndian(Data, sizeof(T), value)) return false;
  TempCache = static_cast<T>(value);
  return true;
}

// The member definitions live in this source file, so other files can link against these eight
// types alone. Members with a "requires" clause are generated for the unsigned 64-bit type only. A
// further type needs a table of its own, a line here and a registration below.
template class TIntParameterOf<std::uint8_t>;
template class TIntParameterOf<std::int8_t>;
template class TIntParameterOf<std::uint16_t>;
template class TIntParameterOf<std::int16_t>;
template class TIntParameterOf<std::uint32_t>;
template class TIntParameterOf<std::int32_t>;
template class TIntParameterOf<std::uint64_t>;
template class TIntParameterOf<std::int64_t>;

void RegisterIntegerParameterClasses(TParameterManager& Manager) {
  // The names registered are the second strings of the class tables; change both together, or a
  // parameter's type text no longer matches the name its class is registered under.
  Manager.RegisterParameterClass(ParameterClassOf<TUInt8Parameter>(), "UInt8");
  Manager.RegisterParameterClass(ParameterClassOf<TSInt8Parameter>(), "SInt8");
  Manager.RegisterParameterClass(ParameterClassOf<TUInt16Parameter>(), "UInt16");
  Manager.RegisterParameterClass(ParameterClassOf<TSInt16Parameter>(), "SInt16");
  Manager.RegisterParameterClass(ParameterClassOf<TUInt32Parameter>(), "UInt32");
  Manager.RegisterParameterClass(ParameterClassOf<TSInt32Parameter>(), "SInt32");
  Manager.RegisterParameterClass(ParameterClassOf<TUInt64Parameter>(), "UInt64");
  Manager.RegisterParameterClass(ParameterClassOf<TSInt64Parameter>(), "SInt64");
}

}  // namespace vt
