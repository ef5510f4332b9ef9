// The axis and display settings; see DisplaySettings.h.
#include "oscilloscope/DisplaySettings.h"

#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/SettingsValues.h"
#include "platform/Exceptions.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace vt {

// ---- TAxisDisplayInfo ----

template <class Self, class Visitor>
void TAxisDisplayInfo::StoredFields(Self& S, const Visitor& V) {
  // This one list of keys serves both directions: SaveDataToDict passes a const Self with a
  // writer, SetPropertiesWithDict a mutable one with a reader. A field added here is therefore
  // both stored and loaded, and a renamed key no longer finds values stored under the old name.
  V(u"Color", S.FColor);
  V(u"DivWidth", S.FDivWidth);
  V(u"Offset", S.FOffset);
  V(u"DispUnit", S.FDispUnit);
  V(u"Visible", S.FVisible);
}

TAxisDisplayInfo::TAxisDisplayInfo(const TSLNamedCollection* Dict) {
  if (Dict) SetPropertiesWithDict(*Dict);
}

void TAxisDisplayInfo::SetDefault() { *this = TAxisDisplayInfo(); }

void TAxisDisplayInfo::SetProperties(const TAxisDisplayInfo* AxDisInfo) {
  if (AxDisInfo) *this = *AxDisInfo;
}

void TAxisDisplayInfo::SaveDataToDict(TSLNamedCollection& Dict) const { StoredFields(*this, TSettingsWriter{Dict}); }

void TAxisDisplayInfo::SetPropertiesWithDict(const TSLNamedCollection& Dict) {
  StoredFields(*this, TSettingsReader{Dict});
}

// ---- TDisplaySettings ----

TDisplaySettings::TDisplaySettings(const TSLNamedCollection* Dict) {
  if (Dict) {
    if (Dict->NameExists(u"AxisXInfo"))
      FAxisXDisInfo.SetPropertiesWithDict(*CheckedCast<TSLNamedCollection>(Dict->GetObjWithName(u"AxisXInfo")));
    if (Dict->NameExists(u"DisplayInfoArr")) {
      const auto* axes = CheckedCast<TSLCollection>(Dict->GetObjWithName(u"DisplayInfoArr"));
      // Elements past the eighth are ignored. With three stored, three axes are read here and the
      // loop below adds five defaults.
      for (int i = 0; i < axes->GetCount() && i < kYAxisCount; ++i)
        AxisDisInfoList.push_back(
            std::make_unique<TAxisDisplayInfo>(CheckedCast<TSLNamedCollection>(axes->GetObjAtIndex(i))));
    }
  }
  while (YAxisCount() < kYAxisCount) AxisDisInfoList.push_back(std::make_unique<TAxisDisplayInfo>());
}

void TDisplaySettings::SetProperties(const TDisplaySettings& DisSet) {
  FBackGroundColor = DisSet.FBackGroundColor;
  FAxisXDisInfo.SetProperties(&DisSet.FAxisXDisInfo);
  // Values are copied into the existing axis objects, so references from GetAxisDisInfoAt stay
  // valid and the two settings share no axis. The shorter list sets the end, since the public
  // lists may differ in length.
  for (int i = 0; i < YAxisCount() && i < DisSet.YAxisCount(); ++i)
    GetAxisDisInfoAt(i).SetProperties(&DisSet.GetAxisDisInfoAt(i));
}

void TDisplaySettings::SaveDataToDict(TSLNamedCollection& Dict) const {
  if (!Dict.NameExists(u"AxisXInfo")) Dict.SetObjWithName(u"AxisXInfo", MakeRef<TSLDictionary>().get());
  FAxisXDisInfo.SaveDataToDict(*CheckedCast<TSLNamedCollection>(Dict.GetObjWithName(u"AxisXInfo")));
  if (!Dict.NameExists(u"DisplayInfoArr")) Dict.SetObjWithName(u"DisplayInfoArr", MakeRef<TSLArray>().get());
  auto* axes = CheckedCast<TSLCollection>(Dict.GetObjWithName(u"DisplayInfoArr"));
  for (int i = 0; i < YAxisCount(); ++i) {
    // Appending first makes index i exist for the fetch below: with three elements present, 0 to 2
    // are reused and 3 to 7 appended. Elements beyond the axis count stay untouched.
    if (i == axes->GetCount()) axes->AddObject(MakeRef<TSLDictionary>().get());
    GetAxisDisInfoAt(i).SaveDataToDict(*CheckedCast<TSLNamedCollection>(axes->GetObjAtIndex(i)));
  }
}

// The reference is mutable even from const settings, because constness does not pass through the
// stored pointers.
TAxisDisplayInfo& TDisplaySettings::GetAxisDisInfoAt(int Index) const {
  if (Index < 0 || Index >= YAxisCount()) throw EListError(Index);
  return *AxisDisInfoList[static_cast<std::size_t>(Index)];
}

// Multiplies a time in seconds: 0.002 s becomes 2 with "ms". The match is exact and
// case-sensitive.
double TDisplaySettings::DispTimeFactor() const {
  const std::string& unit = FAxisXDisInfo.FDispUnit;
  if (unit == "ms") return 1e3;
  if (unit == "us") return 1e6;
  if (unit == "ns") return 1e9;
  return 1.0;
}

}  // namespace vt
