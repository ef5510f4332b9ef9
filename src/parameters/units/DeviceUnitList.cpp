// The units of one device; see DeviceUnitList.h.
#include "parameters/units/DeviceUnitList.h"

#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"

namespace vt {

// Keeps one map of units by UUID that follows the module descriptions: Init returns just the UUIDs
// it added, and handing those back to Remove leaves the units an earlier description brought in. A
// lookup falls back to the neutral unit, so it has a reference to return in every case. That
// reference points into the map and dangles once Remove erases its unit.
std::vector<std::int32_t> TDeviceUnitList::Init(const TSLNamedCollection& Dict) {
  if (!Dict.NameExists(u"Units")) return {};
  const TSLArray* units = CheckedCast<TSLArray>(Dict.GetObjWithName(u"Units"));
  // Read aside: a malformed record adds none of this description's units.
  std::map<std::int32_t, TDeviceUnit> added;
  for (int i = 0; i < units->GetCount(); ++i) {
    const TSLNamedCollection* record = CheckedCast<TSLNamedCollection>(units->GetObjAtIndex(i));
    const auto uuid = CheckedIntWithName<std::int32_t>(*record, u"UUID");
    if (!FUnitsList.contains(uuid) && !added.contains(uuid)) added.emplace(uuid, TDeviceUnit(record));
  }
  std::vector<std::int32_t> uuids;
  for (const auto& entry : added) uuids.push_back(entry.first);
  // merge moves the entries over and leaves added empty, so the UUIDs have to be collected before
  // it.
  FUnitsList.merge(added);
  return uuids;
}

void TDeviceUnitList::Remove(const std::vector<std::int32_t>& UUIDs) {
  for (const std::int32_t uuid : UUIDs) FUnitsList.erase(uuid);
}

const TDeviceUnit& TDeviceUnitList::GetUnitWithUUID(std::int32_t UUID) const {
  const auto it = FUnitsList.find(UUID);
  return it != FUnitsList.end() ? it->second : TDeviceUnit::Neutral();
}

void TDeviceUnitList::SetUnitSystemfromInt(std::uint16_t Code) {
  switch (Code) {
    case 1: FUnitSystem = usSI; break;
    case 3: FUnitSystem = usImperial; break;
    case 4: FUnitSystem = usRotDegree; break;
    case 5: FUnitSystem = usRotUmin; break;
    default: FUnitSystem = usMetric; break;
  }
}

}  // namespace vt
