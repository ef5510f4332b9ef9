// The install settings of firmware-install scripts; see InstallValues.h.
#include "shell/startup/InstallValues.h"

#include "runtime/settings/SettingsTree.h"
#include "shell/startup/ViewSettings.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// The context entry and the setting it comes from.
struct TInstallEntry {
  const char* Context;
  const char* Setting;
  bool Integer;
};
// Both directions walk this table, and its order is the order of definition in the context. Only
// the MAC id has a setting name that differs from its context name.
constexpr TInstallEntry InstallEntries[] = {
    {"InstIPAddress", "InstIPAddress", true},   {"InstMACID", "InstDevMACID", true},
    {"InstPortName", "InstPortName", false},    {"InstUserName", "InstUserName", false},
    {"InstIPv6Address", "InstIPv6Address", false},
};

// The cast also gives null for a null Value, so callers may pass a failed lookup straight in.
std::int64_t IntegerOf(const TSLObject* Value) {
  const auto* number = dynamic_cast<const TSLNumber*>(Value);
  return number ? number->GetLongintValue() : 0;
}

WideString StringOf(const TSLObject* Value) {
  const auto* text = dynamic_cast<const TSLString*>(Value);
  return text ? text->StringValue() : WideString();
}

}  // namespace

void AddInstallValues(TSLDictionary& Context, const TSLDictionary& Section, const TInstallOverride& Override) {
  for (const TInstallEntry& entry : InstallEntries) {
    const TSLObject* stored = Section.FindObjectAnsi(entry.Setting);
    TRef<TSLObject> value;
    if (entry.Integer) {
      // The string_view makes this a comparison of text; two const char pointers would compare
      // addresses.
      const bool scanned = entry.Context == std::string_view("InstIPAddress") && Override.IPv4 != 0;
      // Widened to 64 bits first, so an address with its top bit set, such as 0xC0A80101, is
      // passed on as 3232235777 and not as a negative number.
      value = MakeRef<TSLLongint>(scanned ? std::int64_t{Override.IPv4} : IntegerOf(stored));
    } else {
      const bool scanned = entry.Context == std::string_view("InstIPv6Address") && !Override.IPv6.empty();
      value = MakeRef<TSLString>(scanned ? Override.IPv6 : StringOf(stored));
    }
    Context.DefineObjectAnsi(entry.Context, value.get());
  }
}

bool TakeInstallValues(const TSLDictionary& Context, TSLDictionary& Section) {
  bool changed = false;
  for (const TInstallEntry& entry : InstallEntries) {
    const TSLObject* given = Context.FindObjectAnsi(entry.Context);
    // An entry the script's context lacks leaves its stored setting as it was.
    if (!given) continue;
    const TSLObject* stored = Section.FindObjectAnsi(entry.Setting);
    TRef<TSLObject> value;
    if (entry.Integer) {
      // A setting not stored yet is written even when the given value is 0; only an existing equal
      // one is skipped.
      if (stored && IntegerOf(stored) == IntegerOf(given)) continue;
      value = MakeRef<TSLLongint>(IntegerOf(given));
    } else {
      // A change of letter case alone therefore keeps the old spelling and does not count as a
      // change.
      if (stored && SameTextWide(StringOf(stored), StringOf(given))) continue;
      value = MakeRef<TSLString>(StringOf(given));
    }
    StoreInstallSetting(Section, entry.Setting, value.get());
    changed = true;
  }
  return changed;
}

void StoreInstallSetting(TSLDictionary& Section, const char* Name, TSLObject* Value) {
  // Replacing at the found index keeps the order of the section's entries.
  const int index = Section.IndexOfAnsi(Name);
  if (index >= 0)
    Section.ReplaceObjAtIndex(index, Value);
  else
    Section.DefineObjectAnsi(Name, Value);
}

// Dereferences ViewConfigRegistry, so the view settings must exist before the first call.
TSLDictionary& InstallSection() { return *SettingsSection(*ViewConfigRegistry, "InstallConfig"); }

}  // namespace vt
