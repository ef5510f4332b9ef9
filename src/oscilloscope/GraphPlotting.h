// What the graph window plots: the data source that feeds one channel's samples to a
// plot graph point by point (no copy of the samples), the fitting of a value axis to
// a range on steps of 1, 1.25, 2, 2.5, 5 and 7.5 times a power of ten, and the
// hexadecimal texts of the cursors' raw values. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vt {

class TChanData;
class TDisplayUnit;
class TPLPlotAxis;
class TPLPlotGraph;

// A time in seconds in the display unit; seconds without one.
double TimeInUnit(const TDisplayUnit* Unit, double Seconds);

class TChanDataViewer {
 public:
  // The graph's block event becomes this source's.
  void SetGraph(TPLPlotGraph* Graph);
  // The samples of a pass from its First on, Count at most, as times and values; how
  // many it gave, 0 at the end. A pass runs from the last sample at or before the time
  // axis's start to the first at or after its end (every sample when the channel has no
  // sample period); a channel without values ends it at once.
  int GetBlock(std::size_t First, double* X, double* Y, int Count);

  std::shared_ptr<TChanData> FChanData;
  TPLPlotGraph* FGraph = nullptr;
  const TDisplayUnit* FTimeDisp = nullptr;
  std::int32_t LastX = 0;  // the next sample
  std::int32_t EndX = 0;   // the pass's last sample
  // The pass's first sample time and sample period in the display unit, converted once.
  double FStartX = 0;
  double FPerIndexX = 0;

 private:
  // Sets the pass's samples and times; false when there is nothing to draw.
  bool StartPass();
};

// A channel with the value axis of its graph, as the same-unit fit groups them; owns
// neither.
struct TChannelInfo {
  TChannelInfo(const TChanData* AChan, TPLPlotAxis* AAxis) : Chan(AChan), Axis(AAxis) {}
  const TChanData* Chan;
  TPLPlotAxis* Axis;
};

// Axis to Divisions divisions on the smallest step not below 1.1 tenths of the range,
// centred on the range; a flat range shows 0 to 1 when that holds its level, else the span
// of 1 centred on it.
void SetupYAxis(TPLPlotAxis& Axis, double Min, double Max, int Divisions);

// A raw value of Size bytes as the drive holds it: a negative one as its unsigned pattern.
std::int64_t RawWithSize(std::int64_t Raw, std::int32_t Size);
// Capital hexadecimal of at least 2 × Size digits and "h" ("00FFh" for 255 of 2 bytes).
std::string HexText(std::uint64_t Raw, std::int32_t Size);
// A difference of raw values: two's complement in 2 or 4 bytes, else in 8.
std::string DifferenceHexText(std::int64_t Difference, std::int32_t Size);

}  // namespace vt
