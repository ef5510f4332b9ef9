// Floating-point parameters; see FloatParameters.h.
#include "parameters/values/FloatParameters.h"

#include <bit>
#include <cmath>
#include <limits>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ValueCoding.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Collections.h"

namespace vt {

namespace {

// Keeps each floating-point value as its raw bit pattern in a 64-bit integer and makes a double of
// it only to scale, compare or show it. The shared class handles texts, entry and value bytes for
// either size, while the two subclasses convert between pattern and number. An entered text
// becomes a pattern, passes RangeCheck and lands in the pending or the new copy; CopyTempToData
// then commits the pending one. Value bytes go straight into the copies without a range check.
// Patterns of singles are stored zero-extended, so the same bits always give the same integer.
constexpr std::int32_t SingleSize = 4;
constexpr std::int32_t DoubleSize = 8;
// Raw texts show at least this many hexadecimal digits.
constexpr int MinRawHexDigits = 8;

// Read afresh at each call, so a changed view setting shows in the next text.
TDisplayRounding ViewRounding() {
  return {ApplicationState().Beautifulview, ApplicationState().BeautifulviewZeros};
}

[[noreturn]] void RefuseFloatText(const AnsiString& Text) {
  throw EConvertError(Format("'%s' is not a valid floating point value", Text));
}

}  // namespace

// Settles every case beyond the range of a single before the cast, because C++ leaves such a cast
// undefined. 1e39 becomes infinity, while 3.4028235e38, just above the largest single, becomes the
// largest single.
float RoundToSingle(double Value) {
  constexpr double largest = std::numeric_limits<float>::max();
  // Halfway between the largest single and the next power of two: from here on (ties to
  // even, and the largest single's last bit is odd) the nearest single is infinite.
  constexpr double overflow = largest + 0x1p103;
  // Has to be handled apart: NaN makes both magnitude tests below false. The sign and payload of
  // the input are not kept.
  if (std::isnan(Value)) return std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  if (std::fabs(Value) >= overflow) return Value > 0 ? infinity : -infinity;
  if (std::fabs(Value) > largest) return static_cast<float>(Value > 0 ? largest : -largest);
  return static_cast<float>(Value);  // the default rounding: nearest, ties to even
}

// ---- TGenericFloatParameter ----

TGenericFloatParameter::TGenericFloatParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord,
                                               std::int32_t ASize)
    : TTelegramParameter(AOwner, ARecord), TUnitValueRecord(AOwner, *ARecord), FSize(ASize) {
  AddStringProperty("Name", 1);
  AddStringProperty("UPID", 2);
}

// Limits and default are patterns in the description too, not numbers: a maximum of 1.0 for a
// single reads 1065353216 (0x3F800000).
void TGenericFloatParameter::ReadRange(const TSLNamedCollection& ARecord) {
  FMinValue = DescriptionPattern(ARecord, u"MinValue");
  FMaxValue = DescriptionPattern(ARecord, u"MaxValue");
  FDefaultValue = DescriptionPattern(ARecord, u"DefValue");
}

std::int64_t TGenericFloatParameter::DescriptionPattern(const TSLNamedCollection& ARecord,
                                                        const WideString& Name) const {
  if (FSize != SingleSize) return ARecord.GetIntWithName(Name);
  // Reads the single's 32 bits as unsigned, which gives the same zero-extended form as Pattern.
  return CheckedBitsWithName<std::uint32_t>(ARecord, Name);
}

std::int64_t TGenericFloatParameter::Pattern(std::int64_t Raw) const {
  // The cast to 32 unsigned bits removes the sign extension that FloatToInt leaves on negative
  // singles: -1.0 arrives as -1082130432 and is stored as 3212836864 (0xBF800000).
  return FSize == SingleSize ? static_cast<std::int64_t>(static_cast<std::uint32_t>(Raw)) : Raw;
}

std::int64_t TGenericFloatParameter::CheckedRaw(std::int64_t Raw) const {
  if (!GetValid()) throw Exception("Parameter not valid");
  return Raw;
}

double TGenericFloatParameter::Factor(TUnitSystem System) {
  return GetUPIDFactor(FDeviceUnit->GetUnitInfo(System), FUUID);
}

double TGenericFloatParameter::Scaled(std::int64_t Raw, TUnitSystem System) {
  return FDeviceUnit->FloatToVal_2(IntToFloat(Raw), System, Factor(System), FOwner->Device()->SaveSelected,
                                   ViewRounding());
}

// ---- Texts ----

void TGenericFloatParameter::GetScaledValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  ValueText(Value, System, Mode, toValue, FDataCache);
}

void TGenericFloatParameter::GetScaledRAMValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  ValueText(Value, System, Mode, toRAMValue, FRAMValue);
}

void TGenericFloatParameter::GetScaledNewValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  ValueText(Value, System, Mode, toNewValue, FNewDataCache);
}

void TGenericFloatParameter::GetDefaultStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  ValueText(Value, System, Mode, toDescription, FDefaultValue);
}

void TGenericFloatParameter::GetMinValueStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  ValueText(Value, System, Mode, toDescription, FMinValue);
}

void TGenericFloatParameter::GetMaxValueStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  ValueText(Value, System, Mode, toDescription, FMaxValue);
}

// A mode that writes no text leaves the record's value text as it was.
void TGenericFloatParameter::ValueText(TValueRec& Value, TUnitSystem System, const AnsiString& Mode, TTextOf Of,
                                       std::int64_t Raw) {
  const double factor = Factor(System);
  Value.UnitStr = TUnitStr();
  // A safety parameter counts as available even without a ROM value. New values and description
  // values do not depend on what the drive holds.
  const bool available = Of == toValue      ? FROMValueExists || IsSafetyParameter()
                         : Of == toRAMValue ? FRAMValueExists
                                            : true;
  // Comes before the validity check, so an unavailable value shows as "***" instead of raising.
  if (!available) {
    Value.ValueStr = "***";
    return;
  }
  const bool description = Of == toDescription;
  // Called only for its exception. Default and limits come from the description, so they can be
  // shown while the value itself is still invalid.
  if (!description) CheckedRaw(Raw);
  const auto pattern = static_cast<std::uint64_t>(Raw);
  if (Mode == "SCALED") {
    Value.ValueStr = FDeviceUnit->FloatToValStr(IntToFloat(Raw), System, factor, FOwner->Device()->SaveSelected,
                                                ViewRounding());
    Value.UnitStr = WideToAnsi(FDeviceUnit->GetUnitCaption(System));
  } else if (Mode == "HEX") {
    Value.ValueStr = HexValueText(pattern, description ? MinRawHexDigits : 2 * FSize);
  } else if (Mode == "DEC") {
    // Shows the pattern, not the number: a single of 1.0 reads 1065353216.
    Value.ValueStr = description ? Format("%u", pattern) : Format("%d", Raw);
  } else if (Mode == "BIN") {
    Value.ValueStr = IntToBinary(Raw, FSize);
  } else if (Mode == "ASCII" && !description && FSize == SingleSize) {
    AnsiString text;
    // Highest byte first, the reverse of PackAscii: 0x41424344 reads "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((pattern >> shift) & 0xFF);
    Value.ValueStr = text;
  }
}

AnsiString TGenericFloatParameter::RawText(std::int64_t Raw, const AnsiString& Mode) const {
  return RawValueText(Raw, static_cast<std::uint64_t>(Raw), MinRawHexDigits, Mode);
}

double TGenericFloatParameter::GetBaseScaledValue() {
  const TUnitInfo si = FDeviceUnit->GetUnitInfo(usSI);
  // Plain scale and offset, without the factor that Scaled applies: 4 with scale 0.5 and offset 10
  // gives 12.
  return IntToFloat(GetIntValue()) * si.Scale + si.Offset;
}

void TGenericFloatParameter::GetUnit(double& Scale, TUnitStr& Unit, TUnitSystem System) {
  const TUnitInfo info = FDeviceUnit->GetUnitInfo(System);
  Scale = info.Scale;
  Unit = WideToAnsi(info.Caption);
}

// ---- Setting ----

void TGenericFloatParameter::RangeCheck(TUnitSystem System, std::int64_t& Raw) {
  if (FOwner->SuppressParRangeCheck) return;
  // The comparison is made on numbers, because patterns do not sort like them: as a stored
  // integer, the pattern of -1.0 is larger than that of 1.0.
  double value = IntToFloat(Raw);
  const double lo = IntToFloat(FMinValue);
  const double hi = IntToFloat(FMaxValue);
  const auto clamp = [&](double Limit, const char* Text) {
    const double factor = Factor(System);
    TellOutsideStep(FOwner, Utf8ToWide(Format("UPID: 0x%4.4x", FMasterUPID) + Text +
                                       FDeviceUnit->FloatToValStr(Limit, System, factor, true, ViewRounding()) + " " +
                                       WideToAnsi(FDeviceUnit->GetUnitCaption(System)) + "."));
    // The second test below reads this value again, so the maximum wins if the limits cross: with
    // minimum 10 and maximum 5, an entry of 1 becomes 10 and then 5.
    value = Limit;
    // Raw is the caller's variable. For a single the result may be sign-extended, so the callers
    // apply Pattern after the check.
    Raw = FloatToInt(Limit);
  };
  // NaN makes both comparisons false, so it is neither clamped nor reported.
  if (lo > value) clamp(lo, " Value is too small. The parameter will be set to the minimum value of ");
  if (value > hi) clamp(hi, " Value is too big. The parameter will be set to the maximum value of ");
}

void TGenericFloatParameter::SetIntValue(TUnitSystem System, std::int64_t Raw) {
  RangeCheck(System, Raw);
  // Only the pending copy changes; the committed value waits for CopyTempToData.
  FTempCache = Pattern(Raw);
}

void TGenericFloatParameter::SetNewIntValue(TUnitSystem System, std::int64_t Raw) {
  RangeCheck(System, Raw);
  // The new value has a copy of its own, which CopyTempToData does not take as its source.
  FNewDataCache = Pattern(Raw);
}

std::int64_t TGenericFloatParameter::PackAscii(const AnsiString& Text) const {
  // One character per byte of the value: at most 4 for a single and 8 for a double.
  if (Text.size() > static_cast<std::size_t>(FSize))
    throw Exception(Format("String too long! Maximal AnsiString length is %d", FSize));
  std::uint64_t raw = 0;
  // The first character goes into the highest byte and a short text leaves the low bytes 0: "AB"
  // in a single gives 0x41420000. The cast to an unsigned byte keeps characters above 127 from
  // spreading sign bits over their neighbours.
  for (std::size_t i = 0; i < Text.size(); ++i)
    raw |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(Text[i])) << (8 * (FSize - 1 - i));
  return static_cast<std::int64_t>(raw);
}

void TGenericFloatParameter::SetScaledValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  // This is the placeholder ValueText shows for an unavailable value; handing it back unchanged
  // must not write anything.
  if (Text == "***") return;
  double value = 0;
  if (Mode == "SCALED")
    value = FDeviceUnit->ValStrToFloat_2(Text, System, Factor(System));
  else if (Mode == "DEC" || Mode == "HEX")
    value = StrToFloat(Text);
  else if (Mode == "ASCII")
    value = IntToFloat(PackAscii(Text));
  else
    RefuseFloatText(Text);  // no reading of the text is defined: nothing is written
  // A scaled text gives NaN only as the text "NaN", which the value shows as; any other
  // NaN came from a text that was meant as a number.
  if (std::isnan(value) && Mode != "SCALED") RefuseFloatText(Text);
  // FloatToInt rounds to the parameter's width first, so the range check judges the number that
  // will be stored.
  SetIntValue(System, FloatToInt(value));
}

void TGenericFloatParameter::SetScaledNewValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  std::int64_t raw = 0;
  // Only a scaled text passes through the units. A decimal text is the pattern itself, so
  // "1065353216" sets a single to 1.0.
  if (Mode == "SCALED")
    raw = Pattern(FloatToInt(FDeviceUnit->ValStrToFloat_2(Text, System, Factor(System))));
  else if (Mode == "DEC" || Mode == "HEX")
    raw = StrToInt64(Text);
  else if (Mode == "BIN")
    raw = BinaryToInt(BinaryDigits(Text));
  else if (Mode == "ASCII")
    raw = PackAscii(Text);
  else
    RefuseFloatText(Text);
  // Refuses a pattern that does not fit a single instead of cutting it: -1 raises and does not
  // become 0xFFFFFFFF. The scaled branch already went through Pattern, so negative numbers entered
  // there pass.
  if (FSize == SingleSize && (raw < 0 || raw > 0xFFFFFFFFLL)) throw Exception("Value out of range of UInt32 type!");
  SetNewIntValue(System, raw);
}

void TGenericFloatParameter::SetDefaultValue(TUnitSystem System) {
  // The default goes through the range check like an entry, so one outside the limits is clamped
  // and reported unless the check is suppressed.
  SetIntValue(System, FDefaultValue);
  if (IsSafetyParameter()) SetNewIntValue(System, FDefaultValue);
  // Has to follow SetIntValue, which fills the pending copy committed here.
  CopyTempToData();
}

void TGenericFloatParameter::CopyTempToData() { CommitValue(FTempCache, FDataCache); }

// ---- Value bytes ----

bool TGenericFloatParameter::DecodePendingValue(std::string_view Data) {
  std::uint64_t raw = 0;
  // Data that cannot be decoded leave the pending value untouched, and the caller learns of it
  // from the result.
  if (!DecodeLittleEndian(Data, FSize, raw)) return false;
  // The bytes 00 00 80 3F give 0x3F800000, a single of 1.0.
  FTempCache = static_cast<std::int64_t>(raw);
  return true;
}

AnsiString TGenericFloatParameter::EncodePendingValue() {
  return EncodeLittleEndian(static_cast<std::uint64_t>(FTempCache), FSize);
}

void TGenericFloatParameter::SetMultValue(std::string_view Raw, std::uint8_t RamFlag) {
  std::uint64_t raw = 0;
  // Undecodable data change neither copy. Otherwise flag 1 selects the RAM copy and any other flag
  // the committed one.
  if (!DecodeLittleEndian(Raw, FSize, raw)) return;
  (RamFlag == 1 ? FRAMValue : FDataCache) = static_cast<std::int64_t>(raw);
}

void TGenericFloatParameter::SetSafetyPar(const AnsiString& Raw, bool Login) {
  std::uint64_t raw = 0;
  if (!DecodeLittleEndian(Raw, FSize, raw)) return;
  FDataCache = static_cast<std::int64_t>(raw);
  // A login brings the new value level with the committed one; at other times a new value already
  // entered is kept.
  if (Login) FNewDataCache = FDataCache;
}

AnsiString TGenericFloatParameter::GetSafetyPar() {
  // Encodes the new value, not the committed one.
  return EncodeLittleEndian(static_cast<std::uint64_t>(FNewDataCache), FSize);
}

// ---- TFloat32Parameter ----

TFloat32Parameter::TFloat32Parameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TGenericFloatParameter(AOwner, ARecord, SingleSize) {
  FTypeStr = "FloatIEEE754";
  FPropList.FObjType = "FloatIEEE754 Parameter";
  // The base constructor has set FSize by now, and reading the description depends on it.
  ReadRange(*ARecord);
}

double TFloat32Parameter::IntToFloat(std::int64_t Raw) const {
  // Drops the upper 32 bits, so sign-extended and zero-extended patterns give the same number.
  return std::bit_cast<float>(static_cast<std::uint32_t>(Raw));
}

std::int64_t TFloat32Parameter::FloatToInt(double Value) const {
  // The signed 32-bit result is sign-extended on return, so a negative number has to pass through
  // Pattern before it is stored.
  return std::bit_cast<std::int32_t>(RoundToSingle(Value));
}

// ---- TDouble64Parameter ----

TDouble64Parameter::TDouble64Parameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TGenericFloatParameter(AOwner, ARecord, DoubleSize) {
  FTypeStr = "DoubleEEE754";
  FPropList.FObjType = "DoubleIEEE754 Parameter";
  ReadRange(*ARecord);
}

// The pattern fills all 64 bits, so there is no cut or extension to mind as with singles.
double TDouble64Parameter::IntToFloat(std::int64_t Raw) const { return std::bit_cast<double>(Raw); }

std::int64_t TDouble64Parameter::FloatToInt(double Value) const { return std::bit_cast<std::int64_t>(Value); }

}  // namespace vt
