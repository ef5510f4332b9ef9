// The values of the motion command panel; see MotionCmdEntry.h.
#include "controlpanel/MotionCmdEntry.h"

#include <bit>
#include <cmath>
#include <limits>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

AnsiString TrimLeft(const AnsiString& Text) {
  std::size_t n = 0;
  while (n < Text.size() && IsBlank(Text[n])) ++n;
  return Text.substr(n);
}

// A plus sign, a comma or a blank is not among these, so SplitScaledEntry ends the number there.
bool IsNumberChar(char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// T may be 32 bits wide at most: both limits then fit std::int64_t and the comparisons are signed.
template <typename T>
bool Within(std::int64_t Value) {
  return Value >= std::numeric_limits<T>::min() && Value <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
}

// A float keeps its 32-bit pattern, widened with its sign.
std::int64_t FloatPattern(float Value) { return std::bit_cast<std::int32_t>(Value); }

// Drops the upper half, so a pattern widened with its sign or with zeros gives the same float.
float PatternFloat(std::int64_t Raw) { return std::bit_cast<float>(static_cast<std::uint32_t>(Raw)); }

}  // namespace

namespace {

[[noreturn]] void RefuseRange(const char* Range) {
  throw Exception(AnsiString("Value out of Range (") + Range + " integer range)!");
}

const char* RangeName(TParType Type) {
  switch (Type) {
    case SInt32: return "32 bit signed";
    case UInt32: return "32 bit unsigned";
    case SInt16: return "16 bit signed";
    case Uint16: return "16 bit unsigned";
    case FLOAT_IEEE754: break;
  }
  // A float has no range to name; both callers let floats pass their check, so this null does not
  // reach RefuseRange.
  return nullptr;
}

}  // namespace

void CheckIntRange(TParType Type, std::int64_t Value) {
  bool within = true;
  switch (Type) {
    case SInt32: within = Within<std::int32_t>(Value); break;
    case UInt32: within = Within<std::uint32_t>(Value); break;
    case SInt16: within = Within<std::int16_t>(Value); break;
    case Uint16: within = Within<std::uint16_t>(Value); break;
    case FLOAT_IEEE754: break;
  }
  if (!within) RefuseRange(RangeName(Type));
}

std::int64_t HexEntryValue(TParType Type, const AnsiString& Text) {
  AnsiString text = TrimLeft(Text);
  if (text.empty()) throw Exception("Invalid in Hex Value!");
  if (text.back() == 'h' || text.back() == 'H') text.pop_back();
  // The conversion keeps only the type's bytes: more digits than those hold would be cut
  // off unseen, so such an entry is out of the type's range.
  const int bytes = ParTypeSize(Type);
  // Unsigned, so that the shift below brings in zeros. For SInt16 "12345h" leaves 1 after the
  // shift by 16 and is refused, while "FFFFh" leaves 0 and goes on to the conversion. The test for
  // fewer than 8 bytes keeps the shift count below 64.
  const auto bits = static_cast<std::uint64_t>(StrToInt64("$" + text));
  if (Type != FLOAT_IEEE754 && bytes < 8 && bits >> (8 * bytes) != 0) RefuseRange(RangeName(Type));
  const std::int64_t value = ControlPanelManager->HexStrToInt64(Type, "$" + text);
  CheckIntRange(Type, value);
  return value;
}

std::int64_t DecEntryValue(TParType Type, const AnsiString& Text) {
  const std::int64_t value = ControlPanelManager->DecStrToInt64(Type, Text);
  CheckIntRange(Type, value);
  return value;
}

// "1.5E3 mm" first splits into "1.5" and "E3 mm"; the exponent then moves over together with its
// blank, which leaves "1.5E3 " and "mm". Only a capital E directly after the number counts as an
// exponent, and without a blank the whole rest joins the number.
TScaledEntry SplitScaledEntry(const AnsiString& Text) {
  const AnsiString text = TrimLeft(Text);
  std::size_t n = 0;
  while (n < text.size() && IsNumberChar(text[n])) ++n;
  TScaledEntry entry{text.substr(0, n), text.substr(n)};
  if (!entry.Unit.empty() && entry.Unit.front() == 'E') {
    const std::size_t blank = entry.Unit.find(' ');
    const std::size_t end = blank == AnsiString::npos ? entry.Unit.size() : blank + 1;
    entry.Number += entry.Unit.substr(0, end);
    entry.Unit.erase(0, end);
  }
  entry.Unit = TrimLeft(entry.Unit);
  return entry;
}

TMotionCmdUnits::TMotionCmdUnits(const TUnitService& Units, TParameterService* Parameters,
                                 const TControlPanelService& Service)
    : FUnits(Units), FParameters(Parameters), FService(Service) {}

TUnitSystem TMotionCmdUnits::System() const { return FUnits.GetUnitSystem(); }

double TMotionCmdUnits::Factor(bool Gear, std::int32_t UUID) const {
  // Without a parameter service there is nothing to take a drive factor from, so values pass
  // unchanged.
  if (!FParameters) return 1.0;
  bool gearUsed = false;
  return UnitUPIDFactor(*FParameters, FUnits.GetUnitWithUUID(UUID).GetUnitInfo(System()), UUID, false, Gear,
                        gearUsed);
}

AnsiString TMotionCmdUnits::ScaledText(const TMotionCmdPar& Par, std::int64_t Raw) const {
  std::int32_t u = Par.FUUID, k = 1;
  // A negative UUID marks a 16-bit quantity: the raw value times k is what the unit of the work
  // UUID expects. With k = 10 a raw 25 is formatted as 250.
  if (u < 0) {
    k = FService.Get16BitScale(u);
    u = TControlPanelService::Get16BitWorkUUID(u);
  }
  const TDeviceUnit& unit = FUnits.GetUnitWithUUID(u);
  const double f = Factor(Par.FIsGear, u);
  const double value =
      Par.FParType == FLOAT_IEEE754 ? static_cast<double>(PatternFloat(Raw)) * k : static_cast<double>(k * Raw);
  return unit.FloatToValStr(value, System(), f, false, DisplayRounding()) + " " +
         WideToAnsi(unit.GetUnitCaption(System()));
}

// The reverse of ScaledText: reads the number in the current unit and divides it by k to get the
// raw value. Shown is built from that raw value, not from the typed text, so any rounding becomes
// visible. A refusal leaves Shown as it was.
std::int64_t TMotionCmdUnits::ScaledEntryValue(TParType Type, std::int32_t UUID, bool Gear, const AnsiString& Text,
                                               AnsiString& Shown) const {
  std::int32_t w = UUID, k = 1;
  if (UUID < 0) {
    w = TControlPanelService::Get16BitWorkUUID(UUID);
    k = FService.Get16BitScale(UUID);
  }
  // A zero scale would divide by zero: the value is taken unscaled then.
  if (k == 0) k = 1;
  const TScaledEntry entry = SplitScaledEntry(Text);
  const TDeviceUnit& unit = FUnits.GetUnitWithUUID(w);
  const AnsiString caption = WideToAnsi(unit.GetUnitCaption(System()));
  // An entry without a unit is taken to be in the current one; a typed unit must equal the caption
  // exactly.
  if (!entry.Unit.empty() && entry.Unit != caption)
    throw Exception("Wrong Unit! Unit '" + caption + "' expected, but '" + entry.Unit + "' found!");
  const double f = Factor(Gear, w);
  std::int64_t value;
  if (Type == FLOAT_IEEE754) {
    const auto x = static_cast<float>(unit.ValStrToFloat_2(entry.Number, System(), f) / k);
    value = FloatPattern(x);
    Shown = unit.FloatToValStr(static_cast<double>(x) * k, System(), f, false, DisplayRounding());
  } else {
    // The division cuts toward zero: 255 with k = 10 stores 25 and shows 250. The range check
    // comes after it, so 40000 with k = 10 fits SInt16 as 4000.
    value = unit.ValStrToInt_2(entry.Number, System(), f) / k;
    CheckIntRange(Type, value);
    Shown = unit.IntToValStr(k * value, System(), f, false, DisplayRounding());
  }
  Shown += " " + caption;
  return value;
}

std::array<std::int64_t, 4> IncrementMovePars(int Direction, bool Large, bool Rotary, double Factor) {
  // Factor divides and must not be zero. With Factor 4 the rotary step of 10 becomes 2.5, which
  // the default rounding mode takes to 2.
  const auto round = [Factor](double Value) { return static_cast<std::int64_t>(std::nearbyint(Value / Factor)); };
  if (Rotary) {
    const std::int64_t ramp = round(3600.0 / 100);
    return {round(Direction * (Large ? 360.0 : 10.0)), round(360.0 / 10), ramp, ramp};
  }
  // With Factor 1, Direction -1 and a small step the result is -10000, 10000, 100000, 100000: the
  // direction signs the position only.
  const std::int64_t ramp = round(100000);
  return {round(Direction * (Large ? 100000.0 : 10000.0)), round(10000), ramp, ramp};
}

}  // namespace vt
