// The Manuals menu's two documents of each software instance, in the order of
// SoftwareInstances: its parameter and variable reference and its error reference, each
// under its own action, and each named after the instance's tree when the drive names it,
// else by the file name here.
#pragma once

#include <iterator>
#include <vector>

#include "devices/SoftwareInstances.h"

namespace vt {

struct TInstanceDocuments {
  const char* TreeAction;
  const char16_t* TreeFile;
  const char* ErrorAction;
  const char16_t* ErrorFile;
  const char* CaptionKey;  // both actions'
};

inline constexpr TInstanceDocuments InstanceDocuments[] = {
    {"CreateHtmlOSTreeDoc", u"OSTree.htm", "CreateHtmlOSErrorDoc", u"OSErrors.htm", "MenuCap_OSTreeDoc"},
    {"CreateHtmlMCTreeDoc", u"MCTree.htm", "CreateHtmlMCErrorDoc", u"MCErrors.htm", "MenuCap_MCTreeDoc"},
    {"CreateHtmlIntfTreeDoc", u"IntfTree.htm", "CreateHtmlIntfErrorDoc", u"IntfErrors.htm", "MenuCap_IntfTreeDoc"},
    {"CreateHtmlApplTreeDoc", u"ApplTree.htm", "CreateHtmlApplErrorDoc", u"ApplErrors.htm", "MenuCap_ApplTreeDoc"},
    {"CreateHtmlSafetyTreeDoc", u"SafetyTree.htm", "CreateHtmlSafetyErrorDoc", u"SafetyErrors.htm",
     "MenuCap_SafetyTreeDoc"},
};
static_assert(std::size(InstanceDocuments) == std::size(SoftwareInstances));

// One of the two actions of every instance, in order: &TInstanceDocuments::TreeAction or ErrorAction.
inline std::vector<const char*> InstanceDocumentActions(const char* TInstanceDocuments::*Action) {
  std::vector<const char*> actions;
  for (const TInstanceDocuments& documents : InstanceDocuments) actions.push_back(documents.*Action);
  return actions;
}

}  // namespace vt
