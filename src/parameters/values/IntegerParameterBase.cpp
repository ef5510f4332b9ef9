// The integer parameters' common part; see IntegerParameterBase.h.
#include "parameters/values/IntegerParameterBase.h"

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ValueCoding.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Dictionary.h"

namespace vt {

namespace {


// Bytes from the top, most significant first, as characters.
AnsiString AsciiText(std::int64_t Value, std::int32_t Size) {
  // The value is cast to unsigned before the shift so that a negative one moves down as a plain
  // bit pattern. With Size 4, 0x41424344 gives "ABCD"; zero bytes are kept as characters, so the
  // text has Size characters whatever the value.
  AnsiString text;
  for (int i = Size - 1; i >= 0; --i) text += static_cast<char>(static_cast<std::uint64_t>(Value) >> (8 * i) & 0xFF);
  return text;
}

}  // namespace

// Read from the application state at each call, so a changed view setting takes effect with the
// next text that is built.
TDisplayRounding DisplayRounding() { return {ApplicationState().Beautifulview, ApplicationState().BeautifulviewZeros}; }

AnsiString HexValueText(std::int64_t Value, std::int32_t Size) {
  const auto bits = static_cast<std::uint64_t>(Value);
  // The mask cuts the sign extension down to the value's width: -100 in 2 bytes becomes 0xFF9C and
  // shows as "FF9Ch". Eight bytes take the other branch because shifting a 64-bit one by 64 is
  // undefined. The pattern stays unsigned so that the call below picks the unsigned overload and
  // not this function again.
  const std::uint64_t pattern = Size >= 8 ? bits : bits & ((std::uint64_t{1} << (8 * Size)) - 1);
  return HexValueText(pattern, 2 * Size);
}

TGenericIntParameter::TGenericIntParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TParameter(AOwner, ARecord), TUnitValueRecord(AOwner, *ARecord) {}

AnsiString TGenericIntParameter::GetDisplayModeStr() const {
  return FIsUPID ? ApplicationState().UPIDDispMode : FDisplayMode;
}

double TGenericIntParameter::UnitFactor(TUnitSystem System) {
  return GetUPIDFactor(FDeviceUnit->GetUnitInfo(System), FUUID);
}

bool TGenericIntParameter::SaveFlag() const { return FOwner->Device()->SaveSelected; }

AnsiString TGenericIntParameter::UnitCaption(TUnitSystem System) const {
  return WideToAnsi(FDeviceUnit->GetUnitCaption(System));
}

void TGenericIntParameter::ValueText(TValueRec& Value, TUnitSystem System, const AnsiString& Mode,
                                     std::int64_t (TParameter::*Signed)(), std::uint64_t (TParameter::*Unsigned)()) {
  // The unit text is cleared before any getter runs, so the raw modes end without a unit. The
  // getters are virtual and may raise for a value that is not valid; the value text is then still
  // the caller's old one.
  const double factor = UnitFactor(System);
  Value.UnitStr = TUnitStr();
  if (Mode == "SCALED") {
    Value.ValueStr = IsUInt64()
                         ? FDeviceUnit->IntToUValStr((this->*Unsigned)(), System, factor, SaveFlag(), DisplayRounding())
                         : FDeviceUnit->IntToValStr((this->*Signed)(), System, factor, SaveFlag(), DisplayRounding());
    Value.UnitStr = UnitCaption(System);
  } else if (Mode == "HEX") {
    Value.ValueStr = HexValueText((this->*Signed)(), FSize);
  } else if (Mode == "DEC") {
    Value.ValueStr = IntToStr((this->*Signed)());
  } else if (Mode == "BIN") {
    Value.ValueStr = IntToBinary((this->*Signed)(), FSize);
  } else if (Mode == "ASCII" && FSize <= 4) {
    Value.ValueStr = AsciiText((this->*Signed)(), FSize);
  }
}

void TGenericIntParameter::GetScaledValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  // A safety parameter passes without a ROM value, but the getter behind ValueText still tests
  // validity and may raise.
  if (!FROMValueExists && !IsSafetyParameter()) {
    Value = {"***", {}};
    return;
  }
  ValueText(Value, System, Mode, &TParameter::GetIntValue, &TParameter::GetUIntValue);
}

void TGenericIntParameter::GetScaledRAMValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  if (!FRAMValueExists) {
    Value = {"***", {}};
    return;
  }
  ValueText(Value, System, Mode, &TParameter::GetRAMIntValue, &TParameter::GetRAMUIntValue);
}

void TGenericIntParameter::GetScaledNewValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  // There is no existence test for this copy, so "***" is not produced here; validity is left to
  // the getter.
  ValueText(Value, System, Mode, &TParameter::GetNewIntValue, &TParameter::GetNewUIntValue);
}

AnsiString TGenericIntParameter::RawText(std::int64_t Value, const AnsiString& Mode) const {
  // For a 1-byte value of -1, "HEX" gives "FFh" and "DEC" gives "-1": the first is cut to the
  // width, the second keeps the sign.
  if (Mode == "HEX") return HexValueText(Value, FSize);
  if (Mode == "DEC") return IntToStr(Value);
  return {};
}

AnsiString TGenericIntParameter::GetRawDataStr(const AnsiString& Mode) { return RawText(GetIntValue(), Mode); }

AnsiString TGenericIntParameter::GetRawNewDataStr(const AnsiString& Mode) { return RawText(GetNewIntValue(), Mode); }

double TGenericIntParameter::GetBaseScaledValue() { return FDeviceUnit->IntToVal(GetIntValue(), usSI); }

void TGenericIntParameter::GetUnit(double& Scale, TUnitStr& Unit, TUnitSystem System) {
  const TUnitInfo info = FDeviceUnit->GetUnitInfo(System);
  Scale = info.Scale;
  Unit = WideToAnsi(info.Caption);
}

}  // namespace vt
