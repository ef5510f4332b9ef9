// See ListDisplayInfo.h.
#include "runtime/settings/ListDisplayInfo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"

namespace vt {

// Reads a list's display settings into local copies and assigns them to the caller's variables
// only after the last step that can raise, so a bad record halfway leaves no mix of old and new
// widths. With five columns and three records, the last two widths keep the values the caller
// passed in.
void ReadListDisplayInfo(const TSLDictionary* Settings, bool& ShowDetails, std::span<std::int32_t> Widths) {
  if (!Settings || !Settings->NameExists(u"DisplayInfo")) return;
  const auto* info = CheckedCast<TSLNamedCollection>(Settings->GetObjWithName(u"DisplayInfo"));
  const bool showDetails = info->GetBoolWithName(u"ShowDetails");
  std::vector<std::int32_t> widths(Widths.begin(), Widths.end());
  const auto* records = CheckedCast<TSLArray>(info->GetObjWithName(u"WidthsArray"));
  for (std::size_t i = 0; i < widths.size() && std::cmp_less(i, records->GetCount()); ++i) {
    const auto* record = CheckedCast<TSLNamedCollection>(records->GetObjAtIndex(static_cast<int>(i)));
    widths[i] = CheckedInt<std::int32_t>(record->GetIntWithName(u"Width"), u"Width");
  }
  ShowDetails = showDetails;
  std::ranges::copy(widths, Widths.begin());
}

}  // namespace vt
