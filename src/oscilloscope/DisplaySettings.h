// How a recording is shown: one axis of the graph (TAxisDisplayInfo) and the display
// settings of the X axis and the eight Y axes, one per channel. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

class TSLNamedCollection;

class TAxisDisplayInfo {
 public:
  explicit TAxisDisplayInfo(const TSLNamedCollection* Dict = nullptr);
  void SetDefault();
  void SetProperties(const TAxisDisplayInfo* AxDisInfo);  // nothing without one
  // Keys already in Dict are written in place, the others appended.
  void SaveDataToDict(TSLNamedCollection& Dict) const;
  // The keys Dict holds, over the current values.
  void SetPropertiesWithDict(const TSLNamedCollection& Dict);

  bool FVisible = false;
  std::int32_t FColor = 0;
  double FDivWidth = 1.0;  // value per grid division
  double FOffset = 0.0;    // value at the axis centre
  std::string FDispUnit;

 private:
  template <class Self, class Visitor>
  static void StoredFields(Self& S, const Visitor& V);
};

class TDisplaySettings {
 public:
  // The X axis from "AxisXInfo", the first Y axes from "DisplayInfoArr"; the rest of
  // the eight Y axes take the defaults.
  explicit TDisplaySettings(const TSLNamedCollection* Dict = nullptr);
  void SetProperties(const TDisplaySettings& DisSet);
  // Reuses the target's "AxisXInfo" dictionary and "DisplayInfoArr" elements.
  void SaveDataToDict(TSLNamedCollection& Dict) const;
  TAxisDisplayInfo& GetAxisDisInfoAt(int Index) const;
  int YAxisCount() const { return static_cast<int>(AxisDisInfoList.size()); }
  // Display units of the time axis per second: 1000 for "ms", 10^6 "us", 10^9 "ns", else 1.
  double DispTimeFactor() const;

  std::int32_t FBackGroundColor = 0;
  TAxisDisplayInfo FAxisXDisInfo;
  std::vector<std::unique_ptr<TAxisDisplayInfo>> AxisDisInfoList;
};

}  // namespace vt
