// The integer variables; see IntegerVariables.h.
#include "variables/IntegerVariables.h"

#include <limits>

#include "parameters/values/IntegerParameterBase.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Marks a UPID-scaled value in "AdditionalFunction".
constexpr std::string_view UPIDScalePrefix = "UPIDSCALE:";
// The 48-bit classes' range, and their longest "HEX" and "BIN" texts.
constexpr std::int64_t Max48 = (std::int64_t{1} << 48) - 1;
// The first value with the sign bit of a 48-bit number set, 140737488355328. DispToBin48 folds
// values from here up to Max48 into the negative range.
constexpr std::int64_t Half48 = std::int64_t{1} << 47;
// Twelve digits for six bytes, and one character for the "h" or "$".
constexpr std::size_t MaxHex48Text = 13;
constexpr std::size_t MaxBin48Text = 48;

double NumberWithName(const TSLNamedCollection& Record, const char16_t* Name) {
  return CheckedCast<TSLNumber>(Record.GetObjWithName(Name))->GetDoubleValue();
}

// The number a "SCALED" entry begins with: signs, points and digits.
AnsiString NumberPart(const AnsiString& Text) {
  // "12.5 rpm" gives "12.5". A text of only these characters comes back whole, and one that starts
  // with anything else, a blank included, gives an empty text.
  return Text.substr(0, Text.find_first_not_of("-.0123456789"));
}

AnsiString LeftTrimmed(const AnsiString& Text) {
  // A text of blanks only has no first character to cut at, and substr would throw for npos, so it
  // becomes empty here.
  const auto first = Text.find_first_not_of(" \t");
  return first == AnsiString::npos ? AnsiString() : Text.substr(first);
}

}  // namespace

TIntVarItem::TIntVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AWidth,
                         bool ASigned, const char* ObjType)
    : TVarItem(AOwner, AParent, ASourceType), FWidth(AWidth), FSigned(ASigned) {
  // Scale 1 and offset 0 leave a raw value unchanged.
  FRecDef->SetFloatWithName(u"Offset", 0.0);
  FRecDef->SetFloatWithName(u"Scale", 1.0);
  FRecDef->SetStrWithName(u"UnitStr", u"");
  SetDataLength(FWidth);
  SetTemplateData();
  FPropList.FObjType = ObjType;
  // Only a memory variable carries its own scaling and so gets properties to edit it; a drive
  // variable is scaled by its device unit.
  if (!IsMemory()) return;
  AddDoubleProperty("Offset", VarPropOffset);
  AddDoubleProperty("Scale", VarPropScale);
  AddTextProperty("UnitStr", VarPropUnit, false);
  TStringProperty* mode = AddTextProperty("DisplayMode", VarPropDisplayMode, false);
  // The list offers the four modes that ModeText and DispToBin know; any other mode shows an empty
  // text and takes no entry.
  mode->FViewer = "COMBO";
  mode->FComboListStr = "SCALED,DEC,HEX,BIN";
}

// ---- Raw values ----

std::int64_t TIntVarItem::SignedValue(const std::string& Raw) const {
  // Data shorter than the width is read only as far as it goes.
  const auto value = static_cast<std::uint64_t>(DataToValue(Raw, std::min<int>(FWidth, static_cast<int>(Raw.size()))));
  if (!FSigned || FWidth == 8) return static_cast<std::int64_t>(value);
  // The shift moves the value's sign bit to bit 63, and the arithmetic shift back copies it
  // downwards: for two bytes the shift is 48 and FFFEh becomes -2. The left shift works on the
  // unsigned value, so no signed overflow can occur. The sign bit is that of the full width, so a
  // single byte FFh in a two-byte class stays 255.
  const int shift = 64 - 8 * FWidth;
  return static_cast<std::int64_t>(value << shift) >> shift;
}

std::int64_t TIntVarItem::BinToInt(const std::string& Raw) const {
  // The signed 48-bit class differs from SignedValue here: six bytes FFh give 281474976710655, not
  // -1. Display and unit conversion therefore use SignedValue, and GetRawDataStr uses this one.
  return FWidth == 6 ? DataToValue(Raw, std::min<int>(6, static_cast<int>(Raw.size()))) : SignedValue(Raw);
}

double TIntVarItem::NumberOf(std::int64_t Value) const {
  // An unsigned 64-bit value travels through this class as std::int64_t, so its upper half looks
  // negative until it is cast back: all bits set must give about 1.8e19, not -1.
  return FWidth == 8 && !FSigned ? static_cast<double>(static_cast<std::uint64_t>(Value)) : static_cast<double>(Value);
}

// ---- Display ----

AnsiString TIntVarItem::ScaledMemoryText(std::int64_t Value) const {
  // A raw 100 with scale 0.1, offset 5 and unit "V" shows as "15 V"; MemoryRaw is the way back.
  AnsiString text = FloatToStr(NumberOf(Value) * GetScale() + GetOffset());
  if (const AnsiString unit = GetUnitStr(); !unit.empty()) text += " " + unit;
  return text;
}

AnsiString TIntVarItem::ScaledDriveText(std::int64_t Value, bool WithFactor) const {
  const TDeviceUnit* unit = GetDevUnit();
  if (!unit) return {};
  const TUnitSystem system = CurrentUnitSystem();
  // With the factor, the unit gets the one found for this variable's UUID and the unit information
  // of the current system; without it, the plain conversion runs.
  const double value =
      WithFactor ? unit->IntToVal_2(Value, system, GetUPIDFactor(unit->GetUnitInfo(system), FUUID), false,
                                    DisplayRounding())
                 : unit->IntToVal(Value, system);
  AnsiString text = FloatToStr(value);
  if (const AnsiString caption = WideToAnsi(unit->GetUnitCaption(system)); !caption.empty()) text += " " + caption;
  return text;
}

namespace {

// "HEX", "DEC", "BIN" and "SCALED" of one value; Scaled gives the last.
template <class TScaled>
AnsiString ModeText(const AnsiString& Mode, std::int64_t Value, int Width, bool Unsigned64, TScaled Scaled) {
  // Scaled is called only in this mode, so the other modes work without a unit. Unsigned64 matters
  // for "DEC" alone, where the bits of -1 must read 18446744073709551615.
  if (Mode == "SCALED") return Scaled();
  if (Mode == "HEX") return HexValueText(static_cast<std::int64_t>(Value), Width);
  if (Mode == "DEC") return Unsigned64 ? std::to_string(static_cast<std::uint64_t>(Value)) : IntToStr(Value);
  if (Mode == "BIN") return IntToBinary(Value, Width);
  return {};
}

}  // namespace

AnsiString TIntVarItem::BinToDisp(const std::string& Raw) const {
  const std::int64_t value = SignedValue(Raw);
  return ModeText(FDisplayMode, value, FWidth, FWidth == 8 && !FSigned, [&] {
    // The 48-bit classes show a drive value without the unit's extra factor.
    return IsMemory() ? ScaledMemoryText(value) : ScaledDriveText(value, FWidth != 6);
  });
}

// DispToBin words its limit errors with this, so the user sees the limit in the mode of the entry.
// A drive variable's text leaves out the unit's extra factor, which BinToDisp applies for every
// width but 6.
AnsiString TIntVarItem::IntToDisp(std::int64_t Value) const {
  return ModeText(FDisplayMode, Value, FWidth, FWidth == 8 && !FSigned,
                  [&] { return IsMemory() ? ScaledMemoryText(Value) : ScaledDriveText(Value, false); });
}

AnsiString TIntVarItem::GetRawDataStr(const AnsiString& Mode) const {
  if (!GetValid()) return "---";
  // The mode is the caller's, not the display mode, and the number comes from BinToInt, so a
  // signed 48-bit value appears unsigned.
  const std::int64_t raw = BinToInt(FData);
  if (Mode == "HEX") return HexValueText(static_cast<std::int64_t>(raw), FWidth);
  if (Mode == "DEC") return FWidth == 8 && !FSigned ? std::to_string(static_cast<std::uint64_t>(raw)) : IntToStr(raw);
  if (Mode == "ASCII") return AsciiText(FData);
  return {};
}

// ---- Entry ----

std::int64_t TIntVarItem::MemoryRaw(double Number) const {
  const WideString unit = AnsiToWide(FUnitStr);
  // This inverts ScaledMemoryText: an entry of 15 with offset 5 and scale 0.1 gives raw 100. The
  // result is rounded to an integer, so the value shown afterwards can differ from the entry by up
  // to half a scale step.
  return RoundToInt64(UnitQuotient(Number - GetOffset(), GetScale(), {ClassName(), "DispToBin", unit}));
}

std::int64_t TIntVarItem::ScaledEntry(const AnsiString& Text) const {
  // For a memory variable whatever follows the number is dropped unchecked, so "15 V" and "15"
  // give the same value.
  if (IsMemory()) return MemoryRaw(StrToFloat(NumberPart(Text)));
  const TDeviceUnit* unit = GetDevUnit();
  if (!unit) throw Exception("Unit not found!");
  const AnsiString text = LeftTrimmed(Text);
  const AnsiString number = NumberPart(text);
  // "12.5 rpm" splits into "12.5" and "rpm". The unit may be left out, but if present it must
  // equal the caption of the current unit system, letter case included.
  const AnsiString unitPart = TrimBlanksAndTabs(text.substr(number.size()));
  const TUnitSystem system = CurrentUnitSystem();
  const AnsiString caption = WideToAnsi(unit->GetUnitCaption(system));
  if (!unitPart.empty() && unitPart != caption)
    throw Exception("Wrong Unit! Unit '" + caption + "' expected, but '" + unitPart + "' found!");
  return unit->ValStrToInt(number, system);
}

std::string TIntVarItem::DispToBin(const AnsiString& Text) const {
  // The 48-bit classes leave here because they check their range themselves and fold the upper
  // half of it into negative values.
  if (FWidth == 6) return DispToBin48(Text);
  std::int64_t raw = 0;
  if (FDisplayMode == "SCALED") {
    raw = ScaledEntry(Text);
  } else if (FDisplayMode == "DEC") {
    raw = StrToInt64(Text);
  } else if (FDisplayMode == "HEX") {
    // Eight bytes take the full 64-bit pattern as it is. Narrower widths are read unsigned and
    // folded afterwards: "FF" in a signed one-byte class is 255, at least 128, and becomes 255 -
    // 256 = -1.
    raw = FWidth == 8 ? HexEntryValue(Text) : HexEntryInRange(Text, FWidth);
    // A signed value is entered as its two's complement pattern.
    if (FSigned && FWidth < 8 && raw >= (std::int64_t{1} << (8 * FWidth - 1))) raw -= std::int64_t{1} << (8 * FWidth);
  } else if (FDisplayMode == "BIN") {
    raw = BinaryToInt(Text);
  } else {
    RefuseMode();
  }
  // For eight bytes every 64-bit value fits. The check must not run there, because GetMaxValue
  // gives -1 for the unsigned class and the signed comparison would refuse each value from 0 up.
  if (FWidth < 8) {
    if (raw > GetMaxValue()) throw Exception("Value is too big! The maximum is " + IntToDisp(GetMaxValue()));
    if (raw < GetMinValue()) throw Exception("Value is too small The minimum is " + IntToDisp(GetMinValue()));
  }
  return ValueToData(raw, FWidth);
}

std::string TIntVarItem::DispToBin48(const AnsiString& Text) const {
  std::int64_t raw = 0;
  if (FDisplayMode == "SCALED") {
    if (IsMemory()) {
      // The whole text must be a number here; unlike in ScaledEntry, no unit may follow it.
      raw = MemoryRaw(StrToFloat(Text));
    } else {
      const TDeviceUnit* unit = GetDevUnit();
      if (!unit) throw Exception("Unit not found!");
      raw = unit->ValToInt(StrToFloat(Text), CurrentUnitSystem());
    }
  } else if (FDisplayMode == "HEX") {
    if (Text.size() > MaxHex48Text) throw Exception("Data length to big for this data type");
    // Hexadecimal digits as in every other width: "FFh", "$FF" and "FF" alike.
    raw = HexEntryValue(Text);
  } else if (FDisplayMode == "DEC") {
    raw = StrToInt64(Text);
  } else if (FDisplayMode == "BIN") {
    if (Text.size() > MaxBin48Text) throw Exception("Data length to big for this data type");
    raw = BinaryToInt(Text);
  } else {
    RefuseMode();
  }
  // The unsigned class takes 0 to 281474976710655 and refuses the rest.
  if (!FSigned) {
    if (raw > Max48) throw Exception(Format("%s.DefaultDispStrToInt: value too big", ClassName()));
    if (raw < 0) throw Exception(Format("%s.DefaultDispStrToInt: value too small", ClassName()));
  } else {
    // The order matters: the upper bound is checked before the fold, which brings 2^47 and above
    // below zero, and the lower bound after it.
    if (raw > Max48) throw Exception("Value to big for this data type");
    // The pattern FFFFFFFFFFFFh, 281474976710655, becomes -1, and 2^47 becomes -2^47, the lowest
    // value allowed. The fold applies in every mode.
    if (raw >= Half48) raw -= Max48 + 1;
    if (raw < -Half48) throw Exception(Format("%s.DefaultDispStrToInt: value too small", ClassName()));
  }
  return ValueToData(raw, 6);
}

// ---- Bounds and numbers ----

std::int64_t TIntVarItem::GetMaxValue() const {
  if (FWidth == 8) return FSigned ? std::numeric_limits<std::int64_t>::max() : -1;  // all bits set
  // A signed type gives one bit to the sign: one signed byte has 7 bits and a maximum of 127, two
  // unsigned bytes have 16 and 65535. Eight bytes are handled above, since a shift by 64 would be
  // undefined.
  const int bits = 8 * FWidth - (FSigned ? 1 : 0);
  return (std::int64_t{1} << bits) - 1;
}

std::int64_t TIntVarItem::GetMinValue() const {
  if (!FSigned) return 0;
  if (FWidth == 8) return std::numeric_limits<std::int64_t>::min();
  return -(std::int64_t{1} << (8 * FWidth - 1));
}

double TIntVarItem::UnitValue(TUnitSystem System, bool CurrentSystem) const {
  // 0 also stands for "no value", so a caller that must tell them apart has to ask GetValid, as
  // EvalGlobalTriggerValue does.
  if (!GetValid()) return 0;
  const std::int64_t value = SignedValue(FData);
  if (IsMemory()) return NumberOf(value) * GetScale() + GetOffset();
  const TDeviceUnit* unit = GetDevUnit();
  if (!unit) return 0;
  // This case comes before the others because they pass the value as signed, which would turn the
  // upper half of the unsigned range negative.
  if (FWidth == 8 && !FSigned)
    return unit->IntToUVal_2(static_cast<std::uint64_t>(value), System, 1.0, true, DisplayRounding());
  // The signed 32- and 64-bit values follow the unit's extra factor, as their text does.
  if (CurrentSystem && FSigned && (FWidth == 4 || FWidth == 8))
    return unit->IntToVal_2(value, System, GetUPIDFactor(unit->GetUnitInfo(System), FUUID), false, DisplayRounding());
  // What remains is converted without the factor: the 1-, 2- and 6-byte classes, the unsigned
  // 4-byte class, and the signed 4- and 8-byte classes when asked for SI.
  return unit->IntToVal(value, System);
}

double TIntVarItem::GetFloatValue() const { return UnitValue(CurrentUnitSystem(), true); }

double TIntVarItem::GetSIValue() const { return UnitValue(usSI, false); }

// ---- Configuration ----

TRef<TSLDictionary> TIntVarItem::GetConfig() const {
  TRef<TSLDictionary> record = NewConfig();
  record->SetFloatWithName(u"Scale", FScale);
  record->SetFloatWithName(u"Offset", FOffset);
  record->SetStrWithName(u"UnitStr", AnsiToWide(FUnitStr));
  record->SetStrWithName(u"VarType", AnsiToWide(FVarType));
  record->SetStrWithName(u"DisplayMode", AnsiToWide(FDisplayMode));
  record->SetIntWithName(u"Permission", FPermission);
  record->SetIntWithName(u"AddrUsage", FAddrUsage);
  record->SetStrWithName(u"Caption", AnsiToWide(FCaption));
  record->SetStrWithName(u"Data", AnsiToWide(FData));
  WriteAddressing(*record);
  // A memory variable's record ends here; the keys below belong to drive variables, and SetConfig
  // divides them the same way.
  if (IsMemory()) return record;
  record->SetIntWithName(u"UUID", FUUID);
  record->SetIntWithName(u"MinValue", FMinValue);
  record->SetIntWithName(u"MaxValue", FMaxValue);
  record->SetIntWithName(u"DefValue", FDefaultValue);
  return record;
}

void TIntVarItem::SetConfig(const TSLNamedCollection& Record) {
  ClearConfig();
  ReadCommonConfig(Record);
  if (Record.NameExists(u"DisplayMode")) FDisplayMode = TextOf(Record, u"DisplayMode");
  if (Record.NameExists(u"Data")) SetDataCache(TextOf(Record, u"Data"));
  // Cleared first, so that a record without the key, or with another function in it, ends an
  // earlier UPID scaling.
  FIsUPIDScaled = false;
  if (Record.NameExists(u"AdditionalFunction")) {
    const AnsiString text = TextOf(Record, u"AdditionalFunction");
    if (UpperCaseAnsi(text.substr(0, UPIDScalePrefix.size())) == UPIDScalePrefix) {
      // The number is parsed before the flag is set, so a text that fails to parse leaves the
      // variable not scaled by a UPID.
      FUPIDScaleUPID = StrToInt32(text.substr(UPIDScalePrefix.size()));
      FIsUPIDScaled = true;
    }
  }
  if (IsMemory()) {
    ReadAddress(Record);
    if (Record.NameExists(u"Scale")) FScale = NumberWithName(Record, u"Scale");
    if (Record.NameExists(u"Offset")) FOffset = NumberWithName(Record, u"Offset");
    // A longer unit text is cut to the limit, not refused.
    if (Record.NameExists(u"UnitStr")) FUnitStr = TextOf(Record, u"UnitStr").substr(0, MaxVarUnitText);
    return;
  }
  // Each name is paired with the field it fills, and a key the record lacks leaves its field
  // alone.
  for (const auto& [name, field] : {std::pair{u"DefValue", &FDefaultValue}, std::pair{u"MinValue", &FMinValue},
                                    std::pair{u"MaxValue", &FMaxValue}, std::pair{u"UUID", &FUUID}})
    if (Record.NameExists(name)) *field = CheckedIntWithName<std::int32_t>(Record, name);
}

}  // namespace vt
