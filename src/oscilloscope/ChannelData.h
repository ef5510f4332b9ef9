// TChanData: one channel of a recording, its raw drive samples in a one-row data array
// and the description of the sampled variable, from which GetData decodes each sample
// into a physical value. Recordings hold channels through shared pointers, as a
// comparison shares channels with the recordings it compares. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oscilloscope/DataArray.h"

namespace vt {

class TSLNamedCollection;

// The variable type codes a channel decodes (the variable types' own codes).
enum TOsciVarType : std::int32_t {
  ovtSInt16 = 1,
  ovtUInt16 = 2,
  ovtSInt32 = 3,
  ovtUInt32 = 4,
  ovtSInt48 = 5,
  ovtUInt48 = 6,
  ovtBool16 = 7,
  ovtBool = 10,
  ovtSInt8 = 11,
  ovtUInt8 = 12,
  ovtUInt16Enum = 13,
  ovtUInt8Enum = 15,
  ovtFloat = 17,
  ovtUInt32Enum = 18,
  ovtSInt64 = 20,
  ovtUInt64 = 21,
  ovtDouble = 22,
};

class TChanData {
 public:
  TChanData();  // one sample, raw 0

  double GetData(std::int32_t Index) const;
  // Count samples from First on into Values, each as GetData gives it.
  void GetDataRun(std::int32_t First, std::int32_t Count, double* Values) const;
  // Over all samples; Bool16 and Bool give 1.0 and 0.0 without looking.
  void GetMaxMin(double& Max, double& Min) const;
  std::int32_t GetNumberOfValues() const { return DataArray.ColCount(); }
  void SetNumberOfValues(std::int32_t Value);
  void SetData(std::int32_t Index, std::int64_t Value);
  // Appends one raw sample; with Flag the channel first keeps only its first sample and
  // starts at time 0, one second a sample.
  void SetOneValue(bool Flag, std::int64_t Value);
  // The decoded samples as doubles under "DataArray", and back into raw samples; a value
  // outside the variable's range raises and leaves the channel as it was.
  void ExportData(TSLNamedCollection* Dict) const;
  void ImportData(const TSLNamedCollection* Dict);
  // The raw sample whose decoded value is Value: the inverse of GetData.
  std::int64_t EncodeValue(double Value) const;

  bool FChannelOn = false;
  bool FMathChannel = false;
  TDataArray DataArray;  // row 0: sample i in column i
  std::int32_t FBuffStartAddr = 0;
  std::string FVarCap;
  double FVarScale = 1.0;
  double FVarOffset = 0.0;
  std::int32_t FVarType = ovtUInt16;
  std::string FVarUnit;
  std::int32_t FBitValue = 0;  // the Bool16 mask
  std::int32_t FVarSize = 0;
  std::string FVarDisplayModeStr;
  double FTimePerIndex = 1.0;  // seconds between two samples
  double FStartTime = 0.0;     // seconds of sample 0 after the trigger

 private:
  // EncodeValue of a value whose raw sample the variable can hold; raises for any other.
  std::int64_t CheckedEncode(double Value) const;
  // The decoded value of raw sample R; false for a type this class does not know.
  bool Decode(std::int64_t R, double& Value) const;
  // Calls Use with the decoder of the channel's type, a callable from raw sample to
  // value; false, without calling it, for a type this class does not know.
  template <class TUse>
  bool WithDecoder(TUse Use) const;
  // Shows "<operation>: unknown variable type." once for each unknown type the
  // channel takes, not at every sample a plot asks for.
  void ReportUnknownType(const char* Operation) const;

  mutable std::int32_t FReportedType = 0;  // the unknown type already reported, 0 for none
};

}  // namespace vt
