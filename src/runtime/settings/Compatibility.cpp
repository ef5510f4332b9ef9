// Drive families, permissions, tree compatibility and renamed documents; see Compatibility.h.
#include "runtime/settings/Compatibility.h"

#include <optional>
#include <string>

#include "platform/NumberText.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

// Answers compatibility questions from small tables and parsed names. Tree names are upper-cased,
// split into a base and two version numbers and then compared, with the permission or a force flag
// able to override a differing major number. Renamed documents are looked up in a table shared by
// the whole program, which has to be set before a lookup can change a name.
const TFamilyDriveList FamilyDriveList = {0x24, 0x25, 0x54, 0x55, 0x29, 0x59, 0x2A, 0x5A, 0x2B,
                                          0x5B, 0x40, 0x41, 0x42, 0x43, 0x22, 0x23, 0x52, 0x53};

// The named levels take separate bit pairs (3, 12, 48) and 64 shares no bit with them, so masks
// can be combined: 15 is SERVICE and USER together.
int GetPermissionInt(std::string_view Level) {
  const std::string level = UpperCaseAnsi(Level);
  if (level == "DEVELOPER") return 48;
  if (level == "SERVICE") return 12;
  if (level == "USER") return 3;
  return 64;
}

namespace {

struct TTreeVersion {
  std::string Base;
  std::int64_t Major = 0;
  std::int64_t Minor = 0;
};

// Only decimal digits, at most 18 of them.
std::optional<std::int64_t> Digits(std::string_view Text) {
  // Eighteen digits always fit a signed 64-bit number, while nineteen may not, so the conversion
  // below cannot overflow.
  if (Text.empty() || Text.size() > 18) return std::nullopt;
  for (char c : Text)
    if (c < '0' || c > '9') return std::nullopt;
  return TryStrToInt64(Text);
}

// Base_Second_VmajorSminor[_Rest] of an upper-cased tree name; nothing when malformed.
std::optional<TTreeVersion> ParseTreeName(std::string_view Name) {
  const std::size_t first = Name.find('_');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = Name.find('_', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view version = Name.substr(second + 1);
  version = version.substr(0, version.find('_'));
  const std::size_t s = version.find('S');
  // With 'V' required in first place, the 'S' found is at index 1 or later, so the length s - 1
  // below cannot wrap around. "V12S3" has s = 3 and yields 12 and 3; "VS3" has an empty major
  // part, which Digits rejects.
  if (version.empty() || version[0] != 'V' || s == std::string_view::npos) return std::nullopt;
  const auto major = Digits(version.substr(1, s - 1));
  const auto minor = Digits(version.substr(s + 1));
  if (!major || !minor) return std::nullopt;
  return TTreeVersion{std::string(Name.substr(0, first)), *major, *minor};
}

}  // namespace

bool AreTreesCompatible(std::string_view ConfigTreeName, std::string_view DriveTreeName, int Permission,
                        bool& ConfigIsNewer, bool Force) {
  ConfigIsNewer = false;
  const std::string config = UpperCaseAnsi(ConfigTreeName);
  const std::string drive = UpperCaseAnsi(DriveTreeName);
  if (config.empty() || drive.empty()) return false;
  // Equal names pass before any parsing, so two identical names are compatible even when neither
  // has a readable version.
  if (config == drive) return true;
  // A version that is no VmajorSminor answers "incompatible" like every other malformed name.
  const auto c = ParseTreeName(config);
  const auto d = ParseTreeName(drive);
  if (!c || !d || c->Base != d->Base) return false;
  // Differing major numbers need a permission of exactly 15, not merely one that includes those
  // bits, or Force. Differing minor numbers alone do not refuse.
  if (c->Major != d->Major && Permission != 15 && !Force) return false;
  // The minor number decides only between equal majors: a configuration V2S1 is newer than a drive
  // V1S9, but not newer than V2S3.
  ConfigIsNewer = c->Major == d->Major ? c->Minor > d->Minor : c->Major > d->Major;
  return true;
}

namespace {

TRef<TSLArray>& DocumentTableRef() {
  static TRef<TSLArray> table;
  return table;
}

}  // namespace

void SetDocumentTable(TSLArray* Table) { DocumentTableRef() = TRef<TSLArray>(Table); }
TSLArray* DocumentTable() { return DocumentTableRef().get(); }

// The first matching entry wins and its result is not looked up again: with A to B and B to C in
// the table, A becomes B. Entries that are no dictionary, or lack either string, are skipped.
WideString ChangeNameIfOldFileNameFormat(const WideString& Name) {
  TSLArray* table = DocumentTable();
  if (!table) return Name;
  for (int i = 0; i < table->GetCount(); ++i) {
    auto* entry = dynamic_cast<TSLDictionary*>(table->GetObjAtIndex(i));
    if (!entry) continue;
    auto* oldName = dynamic_cast<TSLString*>(entry->FindObject(u"OldName"));
    auto* newName = dynamic_cast<TSLString*>(entry->FindObject(u"NewName"));
    if (oldName && newName && oldName->StringValue() == Name) return newName->StringValue();
  }
  return Name;
}

// Block must not be null. The result is the block's own element, not a copy.
TSLObject* GetObjectFromBlock(TSLBlock* Block, std::string_view Name) {
  for (int i = 0; i < Block->GetCount(); ++i) {
    auto* ident = dynamic_cast<TSLIdent*>(Block->GetObjAtIndex(i));
    if (ident && ident->IdentValue() == Name) return Block->GetObjAtIndex(i + 1);
  }
  return nullptr;
}

}  // namespace vt
