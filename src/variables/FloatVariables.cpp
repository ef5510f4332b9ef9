// The floating-point variables; see FloatVariables.h.
#include "variables/FloatVariables.h"

#include <bit>
#include <cmath>
#include <limits>

#include "parameters/values/IntegerParameterBase.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"

namespace vt {

TFloatVarItem::TFloatVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AWidth,
                             const char* ObjType)
    : TIntVarItem(AOwner, AParent, ASourceType, AWidth, true, ObjType) {}

// Data shorter than the width is read only as far as it goes, so the read stays within Raw.
std::int64_t TFloatVarItem::Pattern(const std::string& Raw) const {
  return DataToValue(Raw, std::min<int>(FWidth, static_cast<int>(Raw.size())));
}

// The bits are reinterpreted, not converted: for a single the pattern 3F800000h gives 1.0. A
// single widens to double without loss.
double TFloatVarItem::Number(const std::string& Raw) const {
  const auto bits = static_cast<std::uint64_t>(Pattern(Raw));
  if (FWidth == 4) return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  return std::bit_cast<double>(bits);
}

AnsiString TFloatVarItem::BinToDisp(const std::string& Raw) const {
  const std::int64_t pattern = Pattern(Raw);
  if (FDisplayMode == "SCALED") {
    // A stored 1.5 with scale 2 and offset 1 shows as 4; DispToBin undoes this with (4 - 1) / 2.
    AnsiString text = FloatToStr(Number(Raw) * GetScale() + GetOffset());
    if (const AnsiString unit = GetUnitStr(); !unit.empty()) text += " " + unit;
    return text;
  }
  if (FDisplayMode == "HEX") return HexValueText(static_cast<std::int64_t>(pattern), FWidth);
  // Pattern gives a single's bits unsigned, so they are narrowed to signed here: BF800000h shows
  // as -1082130432, a number that the "DEC" entry accepts again.
  if (FDisplayMode == "DEC") return IntToStr(FWidth == 4 ? static_cast<std::int32_t>(pattern) : pattern);
  if (FDisplayMode == "BIN") return IntToBinary(pattern, FWidth);
  return {};
}

std::string TFloatVarItem::DispToBin(const AnsiString& Text) const {
  if (FDisplayMode == "SCALED") {
    // The whole text goes to the parser; unlike TIntVarItem's entry, nothing cuts off a unit text
    // first.
    double number = StrToFloat(Text);
    if (FWidth == 4) number = static_cast<float>(number);
    const WideString unit = AnsiToWide(GetUnitStr());
    const double value = UnitQuotient(number - GetOffset(), GetScale(), {ClassName(), "DispToBin", unit});
    if (FWidth == 8) return ValueToData(std::bit_cast<std::int64_t>(value), 8);
    const auto single = static_cast<float>(value);
    // A quotient can be finite as a double and still exceed a single: an entry of 1e38 with scale
    // 0.01 gives 1e40, which becomes infinity and is refused here instead of being stored.
    if (!std::isfinite(single)) throw EConvertError(Format("'%s' is not a valid floating point value", Text));
    return ValueToData(std::bit_cast<std::uint32_t>(single), 4);
  }
  std::int64_t pattern = 0;
  if (FDisplayMode == "HEX") {
    // Two digits per byte and one more character for an "h" or "$": at most 9 for a single, 17 for
    // a double.
    if (Text.size() > static_cast<std::size_t>(2 * FWidth + 1))
      throw Exception("Data length to big for this data type");
    pattern = HexEntryValue(Text);
    if (FWidth == 4) {
      // A single's digits are read as a 32-bit pattern: "$FFFFFFFF" is -1.
      if (pattern < 0 || pattern > 0xFFFFFFFF) throw EConvertError(Format("'%s' is not a valid integer value", Text));
      // The pattern becomes signed so that it passes the signed range check below: BF800000h would
      // otherwise be 3212836864 and count as too big.
      pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    }
  } else if (FDisplayMode == "DEC") {
    pattern = StrToInt64(Text);
  } else if (FDisplayMode == "BIN") {
    if (Text.size() > static_cast<std::size_t>(8 * FWidth)) throw Exception("Data length to big for this data type");
    pattern = BinaryToInt(Text);
  } else {
    RefuseMode();
  }
  // Only a single needs the check, since a double's pattern may be any 64-bit value.
  if (FWidth == 4 && pattern > std::numeric_limits<std::int32_t>::max())
    throw Exception(Format("%s.DefaultDispStrToInt: value too big", ClassName()));
  if (FWidth == 4 && pattern < std::numeric_limits<std::int32_t>::min())
    throw Exception(Format("%s.DefaultDispStrToInt: value too small", ClassName()));
  return ValueToData(pattern, FWidth);
}

AnsiString TFloatVarItem::GetRawDataStr(const AnsiString& Mode) const {
  if (!GetValid()) return "---";
  const std::int64_t pattern = Pattern(FData);
  if (Mode == "HEX") return HexValueText(static_cast<std::int64_t>(pattern), FWidth);
  // Here a single's pattern stays unsigned, so BF800000h reads 3212836864 where BinToDisp shows a
  // negative number.
  if (Mode == "DEC") return IntToStr(pattern);
  if (Mode == "ASCII") return AsciiText(FData);
  return {};
}

// The bounds span all 64-bit integers for both widths. They do not limit an entry, because this
// class's DispToBin has its own checks and does not ask for them.
std::int64_t TFloatVarItem::GetMaxValue() const { return std::numeric_limits<std::int64_t>::max(); }

std::int64_t TFloatVarItem::GetMinValue() const { return std::numeric_limits<std::int64_t>::min(); }

// The cache is read whether or not it is valid, so a caller must ask GetValid first, as
// EvalGlobalTriggerValue does.
double TFloatVarItem::GetFloatValue() const { return Number(FData); }

}  // namespace vt
