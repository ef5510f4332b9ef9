// The view settings of ViewConfig.ini; see ViewSettings.h.
#include "shell/startup/ViewSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <variant>

#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/SettingsTree.h"
#include "shell/ShellLimits.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// How an integer entry becomes a Boolean field.
enum TFlagRule { frAbove0, frNot0 };

using TField = std::variant<AnsiString TViewSettings::*, WideString TViewSettings::*, std::int32_t TViewSettings::*,
                            bool TViewSettings::*>;

// One row of the table that Read, Changed and Store all walk, so a new setting needs a field and a
// row here. Added and InForce may differ: a missing "MaxNumberOfTries" enters the tree as 3 while
// the field works with 5, which Changed then sees as a difference.
struct TViewKey {
  const char* Name;
  TField Field;
  std::int64_t Added = 0;          // integer keys: the entry added when missing
  std::int64_t InForce = 0;        // … and the field's value then (flags: above 0 is set)
  const char* TextAdded = "";      // text keys: the entry added and the field's value
  TFlagRule Rule = frNot0;
  bool Saved = true;               // written back at exit
  const char* AddedAs = nullptr;   // the letter case a missing key is added in
};

using S = TViewSettings;

// In the order the keys are read.
const TViewKey Keys[] = {
    {"InfoSysLanguage", &S::InfoSysLang},
    {"UPIDDispMode", &S::UPIDDispMode, 0, 0, "HEX"},
    {"RawDataDispMode", &S::RawDataDispMode, 0, 0, "HEX"},
    {"RelParFilterMode", &S::RelParFilterMode, 0, 0, "Disabled"},
    {"ConfigurationDir", &S::ConfigurationDir},
    {"WorkspaceDir", &S::WorkspaceDir},
    {"CheckForUpdates", &S::AutoCheckForSoftwareUpdates},
    {"CheckForNewsUpdates", &S::AutoCheckForNewsUpdates},
    {"ExitWarning", &S::ExitProgramWarning, 1, 1},
    {"ParameterRefreshFlag", &S::ParaRefreshFlag, 1, 1},
    {"BeautifulView", &S::Beautifulview, 0, 0, "", frAbove0},
    {"BeautifulViewZeros", &S::BeautifulviewZeros, 3, 3},
    {"InfoWindow", &S::HelpWindowVisiFlag, 1, 1},
    {"TreeViewWidth", &S::TreeViewWidth},
    {"ButtonColor", &S::ButtonColor},
    {"SkiaGraphRender", &S::SkiaGraphRender},
    {"MainFont", &S::MainFont, 0, 0, "Segoe UI"},
    {"ModulFunction", &S::ModulFunctionFlag, 1, 1},
    {"DebugSave", &S::DebugSaveData, 1, 1},
    {"MultiRead", &S::MultiReadActive, 1, 1},
    {"RepeateCheckSumErrors", &S::RepeatChecksum, 0, 0, "", frNot0, true, "RepeateChecksumErrors"},
    {"MaxNumberOfTries", &S::MaxNumberOfTries, 3, 5},
    {"DefaultUDPPort", &S::EthDefaultPort, 1, 1},
    {"UDPPort", &S::EthPort, 20000, 20000},
    {"ServerKey", &S::ServerKey},
    {"ADPUpdateDate", &S::ADPUpdateDate, 1, 0},
    {"NewsUpdateDate", &S::NewsUpdateDate, 1, 0},
    {"LocalUpdate", &S::LocalUpdate},
    {"LocalUpdatePath", &S::LocalUpdatePath},
    {"AppDataFolder", &S::AppDataFolder, 1, 1},
    {"MotorDataPath", &S::MotorDataPath},
    {"LastIPVersion", &S::LastIPVersion, 6, 6},
    {"LastBaudrate", &S::LastBaudrate, 38400, 38400},
    {"ManualBufferSize", &S::ManualBufferSize, 255, 255},
    {"MultiReadSize", &S::MultiReadSize, 124, 124},
    {"TestFirmwareFolderFlag", &S::FirmwareFolderFlag, 1, 1, "", frAbove0},
};

// The integer keys whose values outside a range would break what reads them (a login
// that stops, a read of no bytes): such a value is named in the log and the value in
// force is used.
struct TKeyRange {
  // Must be spelled exactly as the key's Name in Keys, since RangeOf compares letter case too.
  const char* Name;
  // Both bounds are themselves allowed values.
  std::int64_t Min, Max;
};
const TKeyRange Ranges[] = {
    {"BeautifulViewZeros", MinBeautifulViewZeros, MaxBeautifulViewZeros},
    {"MaxNumberOfTries", 1, MaxNumberOfTriesSetting},
    {"UDPPort", 1, 65535},
    {"ManualBufferSize", MinManualBufferSize, MaxManualBufferSize},
    {"MultiReadSize", MinMultiReadSize, MaxMultiReadSize},
};

// Null means that the key has no limits here and Read takes its integer as it comes.
const TKeyRange* RangeOf(const char* Key) {
  for (const TKeyRange& range : Ranges)
    if (std::strcmp(range.Name, Key) == 0) return &range;
  return nullptr;
}

// Only reports. The caller puts the value passed as Used in force itself.
void WarnOutOfRange(const char* Key, std::int64_t Value, const TKeyRange& Range, std::int64_t Used,
                    const AnsiString& FileName) {
  LogWarning(Format("%s: the value %d of %s lies outside %d to %d; %d is used", AnsiToUtf8(FileName), Value, Key,
                    Range.Min, Range.Max, Used));
}

// Rests on the order of TField's alternatives: the two text kinds come first, at index 0 and 1.
// Another order there would send texts down the integer path.
bool IsText(const TField& Field) { return Field.index() < 2; }

// What keeps File from being written, as the system says it; empty when nothing does.
std::string WriteObstacle(const std::filesystem::path& File) {
  std::error_code ec;
  // A folder or device under the file's name is told apart first, because the probe beside it
  // could well succeed and hide the reason.
  if (std::filesystem::exists(File, ec) && !std::filesystem::is_regular_file(File, ec)) return "it is no file";
  const std::filesystem::path probe = File.string() + ".probe";
  // O_EXCL keeps the probe from opening a file that already has this name; such a file is then
  // reported as the obstacle and stays untouched.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // errno is read at once, before another call can overwrite it.
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  std::filesystem::remove(probe, ec);
  return {};
}

// The two rules part only below zero: -1 is set under frNot0 and not set under frAbove0.
bool Flag(std::int64_t Value, TFlagRule Rule) { return Rule == frAbove0 ? Value > 0 : Value != 0; }

// Field must be one of the two text kinds; std::get raises for the others.
void SetText(S& Settings, const TField& Field, const WideString& Value) {
  if (auto* text = std::get_if<AnsiString S::*>(&Field))
    Settings.**text = WideToAnsi(Value);
  else
    Settings.*std::get<WideString S::*>(Field) = Value;
}

// Key must not be a text key. A flag goes through its rule, so a stored 5 sets it just as 1 does.
void SetInt(S& Settings, const TViewKey& Key, std::int64_t Value) {
  if (auto* flag = std::get_if<bool S::*>(&Key.Field))
    Settings.**flag = Flag(Value, Key.Rule);
  else
    Settings.*std::get<std::int32_t S::*>(Key.Field) = static_cast<std::int32_t>(Value);
}

// Uses InForce, not Added, so the field may start with another value than the entry the file
// receives. A flag's InForce passes through its rule like a value that was read.
void SetInForce(S& Settings, const TViewKey& Key) {
  if (IsText(Key.Field))
    SetText(Settings, Key.Field, AnsiToWide(Key.TextAdded));
  else
    SetInt(Settings, Key, Key.InForce);
}

// The counterpart of SetInForce for the tree: integer keys take Added here, while texts use
// TextAdded on both sides.
TRef<TSLObject> AddedEntry(const TViewKey& Key) {
  if (IsText(Key.Field)) return MakeRef<TSLString>(AnsiToWide(Key.TextAdded));
  return MakeRef<TSLLongint>(Key.Added);
}

// The field as it is stored: texts as they are, flags as 0 or 1.
TRef<TSLObject> StoredEntry(const S& Settings, const TViewKey& Key) {
  if (auto* text = std::get_if<AnsiString S::*>(&Key.Field)) return MakeRef<TSLString>(AnsiToWide(Settings.**text));
  if (auto* wide = std::get_if<WideString S::*>(&Key.Field)) return MakeRef<TSLString>(Settings.**wide);
  if (auto* flag = std::get_if<bool S::*>(&Key.Field)) return MakeRef<TSLLongint>(Settings.**flag ? 1 : 0);
  std::int32_t value = Settings.*std::get<std::int32_t S::*>(Key.Field);
  // Only the stored number is raised; the field keeps its value. A width of 120 with a minimum of
  // 200 is stored as 200.
  if (Key.Field == TField(&S::TreeViewWidth)) value = std::max(value, Settings.MinTreeViewWidth);
  return MakeRef<TSLLongint>(value);
}

// Whether the entry holds the field's value (texts exactly, flags by their rule).
bool Equal(const S& Settings, const TViewKey& Key, const TSLObject* Entry) {
  // A missing entry or one of the wrong type is never equal, since the cast of a null pointer or
  // of another type gives null. Changed therefore reports it, and Store puts a proper entry in its
  // place.
  if (IsText(Key.Field)) {
    const auto* text = dynamic_cast<const TSLString*>(Entry);
    return text &&
           text->StringValue() == static_cast<const TSLString*>(StoredEntry(Settings, Key).get())->StringValue();
  }
  const auto* number = dynamic_cast<const TSLLongint*>(Entry);
  if (!number) return false;
  // Compared as flags, not as numbers: an entry of 5 matches a set flag and does not cause a
  // rewrite, though Store would write 1.
  if (auto* flag = std::get_if<bool S::*>(&Key.Field))
    return Flag(number->GetLongintValue(), Key.Rule) == Settings.**flag;
  return number->GetLongintValue() == Settings.*std::get<std::int32_t S::*>(Key.Field);
}

void WarnWrongType(const char* Key, const AnsiString& FileName) {
  LogWarning(Format("%s: the value of %s has the wrong type; the default is used", AnsiToUtf8(FileName), Key));
}

// Kept apart from the table because the key lives in another section. The field and
// ApplyLoginTimeout get a usable value on each path: missing, wrong type, out of range or good.
void ReadLoginTimeout(S& Settings, TProgramRegistry& Tree, const AnsiString& FileName) {
  // The section in the name serves the log messages only; the look-up below uses the bare key. The
  // upper bound keeps the later cast to 32 bits exact.
  static constexpr TKeyRange range{"LoginConfig\\LoginTimeout", MinLoginTimeout, INT32_MAX};
  TSLDictionary* login = SettingsSection(Tree, "LoginConfig");
  const TSLObject* entry = login->FindObjectAnsi("LoginTimeout");
  if (!entry) login->SetObjWithName(u"LoginTimeout", MakeRef<TSLLongint>(DefaultLoginTimeout).get());
  // entry still holds the result from before the default was added, so a missing key leaves number
  // null and gives no warning.
  const auto* number = dynamic_cast<const TSLLongint*>(entry);
  if (entry && !number) WarnWrongType(range.Name, FileName);
  Settings.LoginTimeout = DefaultLoginTimeout;
  if (number && (number->GetLongintValue() < range.Min || number->GetLongintValue() > range.Max))
    WarnOutOfRange(range.Name, number->GetLongintValue(), range, DefaultLoginTimeout, FileName);
  else if (number)
    Settings.LoginTimeout = static_cast<std::int32_t>(number->GetLongintValue());
  // Called for the default as well, so the time-out in use agrees with the field.
  ApplyLoginTimeout(Settings.LoginTimeout);
}

}  // namespace

// An entry of this name that is not a dictionary counts as missing. The pointer belongs to the
// tree, and the caller must not free it.
TSLDictionary* SettingsSection(TProgramRegistry& Tree, const char* Name) {
  TSLDictionary* root = Tree.RegData();
  if (auto* section = dynamic_cast<TSLDictionary*>(root->FindObjectAnsi(Name))) return section;
  // The new dictionary's only local reference ends with this statement, hence the fresh look-up
  // for the result.
  root->SetObjWithName(AnsiToWide(Name), MakeRef<TSLDictionary>().get());
  return static_cast<TSLDictionary*>(root->FindObjectAnsi(Name));
}

void WriteSettingsFile(TProgramRegistry& Tree, const WideString& FileName) {
  const std::filesystem::path file = ResolvePath(FileName);
  std::error_code ec;
  // A failure here is not reported; a folder that is still missing makes the write below fail, and
  // that raises.
  std::filesystem::create_directories(file.parent_path(), ec);
  try {
    Tree.WriteToFile(WideToAnsi(FileName));
  } catch (const std::exception& e) {
    // Looked for only after a failed write. The system's own reason is preferred, and the
    // exception's text serves when no obstacle is found.
    const std::string obstacle = WriteObstacle(file);
    throw Exception(Format("%s could not be written (%s)", file.string(), obstacle.empty() ? e.what() : obstacle));
  }
}

// Each key ends in one of four ways: missing, a text, an integer or the wrong type. All of them
// set the field, so nothing from an earlier Read survives. The tree gains only the missing keys;
// bad entries stay in it until Store replaces them.
void TViewSettings::Read(TProgramRegistry& Tree, const AnsiString& FileName) {
  TSLDictionary* section = SettingsSection(Tree, "ViewConfig");
  for (const TViewKey& key : Keys) {
    const TSLObject* entry = section->FindObjectAnsi(key.Name);
    if (!entry) {
      // A key may be added in another letter case than it is looked up in. This works because the
      // dictionary finds names whatever their case.
      section->SetObjWithName(AnsiToWide(key.AddedAs ? key.AddedAs : key.Name), AddedEntry(key).get());
      SetInForce(*this, key);
    } else if (const auto* text = dynamic_cast<const TSLString*>(entry); text && IsText(key.Field)) {
      SetText(*this, key.Field, text->StringValue());
    } else if (const auto* number = dynamic_cast<const TSLLongint*>(entry); number && !IsText(key.Field)) {
      const TKeyRange* range = RangeOf(key.Name);
      const std::int64_t value = number->GetLongintValue();
      // A "UDPPort" of 70000 lies above 65535, so it is logged and 20000 is used. The entry keeps
      // 70000, which Changed later reports as a difference.
      if (range && (value < range->Min || value > range->Max)) {
        WarnOutOfRange(key.Name, value, *range, key.InForce, FileName);
        SetInForce(*this, key);
      } else {
        SetInt(*this, key, value);
      }
    } else {
      WarnWrongType(key.Name, FileName);
      SetInForce(*this, key);
    }
  }
  ReadLoginTimeout(*this, Tree, FileName);
}

// Keys that Read added with the value in force count as unchanged, so a file that merely lacks
// them is not rewritten for their sake. The section itself is added when missing, even by this
// question.
bool TViewSettings::Changed(TProgramRegistry& Tree) const {
  TSLDictionary* section = SettingsSection(Tree, "ViewConfig");
  return std::any_of(std::begin(Keys), std::end(Keys), [&](const TViewKey& Key) {
    return Key.Saved && !Equal(*this, Key, section->FindObjectAnsi(Key.Name));
  });
}

// Alters the tree in memory only; WriteSettingsFile brings it to disk. The login time-out is not
// among these keys.
void TViewSettings::Store(TProgramRegistry& Tree) const {
  TSLDictionary* section = SettingsSection(Tree, "ViewConfig");
  for (const TViewKey& key : Keys) {
    if (!key.Saved) continue;
    // An entry in another letter case keeps its spelling.
    section->DefineObject(AnsiToWide(key.Name), StoredEntry(*this, key).get());
  }
}

void TViewSettings::WriteBack(TProgramRegistry& Tree, const WideString& FileName) const {
  // Asked before Store, which overwrites the very entries the comparison needs.
  if (!Changed(Tree)) return;
  Store(Tree);
  WriteSettingsFile(Tree, FileName);
}

}  // namespace vt
