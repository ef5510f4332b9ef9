// The channel data; see ChannelData.h.
#include "oscilloscope/ChannelData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "oscilloscope/SettingsValues.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/coding/Rounding.h"
#include "sl/values/Arrays.h"
#include "sl/values/Collections.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

const char16_t* const kDataArrayKey = u"DataArray";

// R read as a signed number of Bits bits.
double Signed(std::int64_t R, int Bits) {
  const std::int64_t half = std::int64_t{1} << (Bits - 1);
  return static_cast<double>(R >= half ? R - 2 * half : R);
}

// The 64-bit pattern of Raw rounded as an unsigned number where it lies beyond the
// signed range, so that the top half of UInt64 comes back.
std::int64_t UInt64Pattern(double Raw) {
  constexpr double Two63 = 9223372036854775808.0;
  if (Raw < Two63 || !(Raw < 2 * Two63)) return RoundToInteger(Raw);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(std::nearbyint(Raw)));
}

// The unscaled values [low, high) that a variable of Type holds once rounded (half to even);
// NaN lies outside every range.
std::pair<double, double> RawRange(std::int32_t Type) {
  const auto integers = [](int Bits, bool Signed) {
    const double top = std::ldexp(1.0, Signed ? Bits - 1 : Bits);
    return std::pair<double, double>(Signed ? -top - 0.5 : -0.5, top - 0.5);
  };
  // The values between -High and High, both outside.
  const auto floating = [](double High) { return std::pair<double, double>(std::nextafter(-High, 0.0), High); };
  switch (Type) {
    case ovtSInt8: return integers(8, true);
    case ovtUInt8:
    case ovtUInt8Enum: return integers(8, false);
    case ovtSInt16: return integers(16, true);
    case ovtUInt16:
    case ovtUInt16Enum: return integers(16, false);
    case ovtSInt32: return integers(32, true);
    case ovtUInt32:
    case ovtUInt32Enum: return integers(32, false);
    case ovtSInt48: return integers(48, true);
    case ovtUInt48: return integers(48, false);
    case ovtUInt64: return integers(64, false);
    // A float takes what rounds to it: up to half its last step (2^103) beyond its greatest
    // value, where the 15 digits a recording file keeps of the greatest float lie.
    case ovtFloat: return floating(std::numeric_limits<float>::max() + std::ldexp(1.0, 103));
    case ovtDouble: return floating(std::numeric_limits<double>::infinity());
    default: return integers(64, true);
  }
}

}  // namespace

TChanData::TChanData() {
  DataArray.SetRowCount(1);
  DataArray.SetColCount(1);
}

template <class TUse>
bool TChanData::WithDecoder(TUse Use) const {
  const double scale = FVarScale, offset = FVarOffset;
  const auto linear = [&](auto Number) { Use([=](std::int64_t R) { return Number(R) * scale + offset; }); };
  const auto signedOf = [&](int Bits) { linear([=](std::int64_t R) { return Signed(R, Bits); }); };
  switch (FVarType) {
    case ovtSInt16: signedOf(16); return true;
    case ovtSInt32: signedOf(32); return true;
    case ovtSInt48: signedOf(48); return true;
    case ovtSInt8: signedOf(8); return true;
    case ovtUInt16:
    case ovtUInt32:
    case ovtUInt48:
    case ovtUInt8:
    case ovtUInt16Enum:
    case ovtUInt8Enum:
    case ovtSInt64: linear([](std::int64_t R) { return static_cast<double>(R); }); return true;
    case ovtUInt64:
      linear([](std::int64_t R) { return static_cast<double>(static_cast<std::uint64_t>(R)); });
      return true;
    case ovtDouble: linear([](std::int64_t R) { return std::bit_cast<double>(R); }); return true;
    case ovtFloat:
      Use([=](std::int64_t R) {
        return static_cast<double>(
            static_cast<float>(std::bit_cast<float>(static_cast<std::uint32_t>(R)) * scale + offset));
      });
      return true;
    case ovtBool16: {
      const std::int64_t mask = FBitValue;
      Use([=](std::int64_t R) { return (R & mask) != 0 ? 1.0 : 0.0; });
      return true;
    }
    case ovtBool: Use([](std::int64_t R) { return R != 0 ? 1.0 : 0.0; }); return true;
    default: return false;
  }
}

bool TChanData::Decode(std::int64_t R, double& Value) const {
  return WithDecoder([&](auto Sample) { Value = Sample(R); });
}

void TChanData::ReportUnknownType(const char* Operation) const {
  if (FReportedType == FVarType) return;
  FReportedType = FVarType;
  ShowMessage(AnsiToWide(std::string("TChanData.") + Operation + ": unknown variable type."));
}

double TChanData::GetData(std::int32_t Index) const {
  double value = 0.0;
  if (Decode(DataArray.GetValue(Index, 0), value)) return value;
  ReportUnknownType("GetData");
  return 0.0;
}

void TChanData::GetDataRun(std::int32_t First, std::int32_t Count, double* Values) const {
  if (Count <= 0) return;
  const std::int64_t* raw = DataArray.RowValues(First, 0, Count);
  // The type is looked at once for the run, not at each sample.
  const bool known = WithDecoder([&](auto Sample) {
    for (std::int32_t i = 0; i < Count; ++i) Values[i] = Sample(raw[i]);
  });
  if (known) return;
  ReportUnknownType("GetData");
  std::fill(Values, Values + Count, 0.0);
}

void TChanData::GetMaxMin(double& Max, double& Min) const {
  if (FVarType == ovtBool16 || FVarType == ovtBool) {
    Max = 1.0;
    Min = 0.0;
    return;
  }
  double value = 0.0;
  if (!Decode(DataArray.GetValue(0, 0), value)) return ReportUnknownType("GetMaxMin");
  Max = Min = value;
  for (std::int32_t i = 1; i < GetNumberOfValues(); ++i) {
    Decode(DataArray.GetValue(i, 0), value);
    if (value > Max)
      Max = value;
    else if (value < Min)
      Min = value;
  }
}

void TChanData::SetNumberOfValues(std::int32_t Value) {
  if (Value <= 0) throw Exception("TChanData.SetNumberOfValues: NumOfValues must be positiv.");
  DataArray.SetColCount(Value);
}

void TChanData::SetData(std::int32_t Index, std::int64_t Value) {
  if (Index >= GetNumberOfValues()) throw Exception("TChanData.SetData + index out of bound.");
  DataArray.SetValue(Index, 0, Value);
}

void TChanData::SetOneValue(bool Flag, std::int64_t Value) {
  if (Flag) {
    DataArray.SetColCount(1);
    FStartTime = 0.0;
    FTimePerIndex = 1.0;
  }
  DataArray.InsertCol(DataArray.ColCount());
  DataArray.SetValue(DataArray.ColCount() - 1, 0, Value);
}

std::int64_t TChanData::EncodeValue(double Value) const {
  switch (FVarType) {
    // The boolean types are read unscaled: any value but 0 is set.
    case ovtBool16: return Value != 0.0 ? FBitValue : 0;
    case ovtBool: return Value != 0.0 ? 1 : 0;
    default: break;
  }
  // A channel without a scale has no raw value for anything; 0 stands for all.
  if (FVarScale == 0.0) return 0;
  const double raw = (Value - FVarOffset) / FVarScale;
  switch (FVarType) {
    case ovtFloat: return std::bit_cast<std::int32_t>(static_cast<float>(raw));
    case ovtDouble: return std::bit_cast<std::int64_t>(raw);
    case ovtUInt64: return UInt64Pattern(raw);
    default: return RoundToInteger(raw);
  }
}

void TChanData::ExportData(TSLNamedCollection* Dict) const {
  if (!Dict || GetNumberOfValues() == 0) return;
  const TRef<TSLArray> values = MakeRef<TSLArray>();
  values->SetCapacity(GetNumberOfValues());
  for (std::int32_t i = 0; i < GetNumberOfValues(); ++i) values->AddObject(MakeRef<TSLDouble>(GetData(i)).get());
  PutObject(*Dict, kDataArrayKey, values.get());
}

void TChanData::ImportData(const TSLNamedCollection* Dict) {
  if (!Dict || !Dict->NameExists(kDataArrayKey)) return;
  const auto* values = CheckedCast<TSLCollection>(Dict->GetObjWithName(kDataArrayKey));
  if (values->GetCount() == 0) return;
  // All samples are checked before the first is taken: a bad one leaves the channel as it was.
  std::vector<std::int64_t> raw;
  raw.reserve(static_cast<std::size_t>(values->GetCount()));
  for (std::int32_t i = 0; i < values->GetCount(); ++i) raw.push_back(CheckedEncode(values->GetFloatAtIndex(i)));
  SetNumberOfValues(values->GetCount());
  for (std::int32_t i = 0; i < values->GetCount(); ++i) DataArray.SetValue(i, 0, raw[static_cast<std::size_t>(i)]);
}

std::int64_t TChanData::CheckedEncode(double Value) const {
  const bool fits = [&] {
    // These take any value without narrowing it (see EncodeValue).
    if (FVarType == ovtBool16 || FVarType == ovtBool || FVarScale == 0.0) return true;
    const double raw = (Value - FVarOffset) / FVarScale;
    const auto [low, high] = RawRange(FVarType);
    return raw >= low && raw < high;
  }();
  if (!fits) throw Exception("TChanData.ImportData: sample " + FloatToStr(Value) + " out of the variable's range.");
  return EncodeValue(Value);
}

}  // namespace vt
