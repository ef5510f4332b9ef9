// The checks of opening a device; see DeviceOpening.h.
#include "shell/devices/DeviceOpening.h"

#include "devices/DeviceManager.h"
#include "platform/Exceptions.h"
#include "runtime/coding/MD5Digests.h"
#include "shell/ShellLimits.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// A text entry of Dict; empty when absent or not a text.
AnsiString TextEntry(const TSLDictionary& Dict, const char* Name) {
  // The cast of a null pointer is null again, so an absent entry and one of another type take the
  // same path.
  const auto* text = dynamic_cast<const TSLString*>(Dict.FindObjectAnsi(Name));
  return text ? WideToAnsi(text->StringValue()) : AnsiString();
}

// The comparison is exact, letter case included, unlike that of the login name.
void CheckPassword(const AnsiString& Password, const AnsiString& Expected) {
  if (Password != Expected) throw Exception("Wrong password!");
}

}  // namespace

AnsiString FirstFreeDeviceName(const TDeviceManager& Manager) {
  // Counting starts at 1 on every call, so gaps are filled: with BOX1 and BOX3 present the result
  // is BOX2.
  for (int n = 1;; ++n)
    if (AnsiString name = "BOX" + std::to_string(n); !Manager.DeviceExists(name)) return name;
}

void CheckOfflineLogin(const TSLDictionary& Info, const AnsiString& UserName, const AnsiString& Password) {
  const AnsiString level = UpperCaseAnsi(UserName);
  if (level == "DEVELOPER") {
    // This level is checked against a digest built into the program; nothing is read from Info for
    // it.
    if (!CompareMD5(MD5Value(Password), pswDeveloper)) throw Exception("Wrong password!");
  } else if (level == "USER") {
    CheckPassword(Password, TextEntry(Info, "L1PW"));
  } else if (level == "SERVICE") {
    CheckPassword(Password, TextEntry(Info, "L2PW"));
  } else if (level != "GUEST") {
    throw Exception("Unknown login ID!");
  }
}

void CheckConfigurationVersion(const TSLDictionary& Info, const AnsiString& ProgramName, const AnsiString& HomePage) {
  const auto* number = dynamic_cast<const TSLLongint*>(Info.FindObjectAnsi("Version"));
  // A missing or non-integer "Version" counts as 0 and is then compared like any other number, so
  // it ends in the old format message as long as the program's own version is positive.
  const std::int64_t version = number ? number->GetLongintValue() : 0;
  if (version == ConfigurationFormatVersion) return;
  if (version < ConfigurationFormatVersion)
    throw Exception("Login aborted!\r Old configuration format version! This configuration cannot be opened!");
  // Only newer formats get this far. The release entry merely decides which text is raised; both
  // outcomes refuse the configuration.
  const AnsiString release = TextEntry(Info, "FirmwareRelease");
  if (release.empty())
    throw Exception("Login aborted!\r Unknown configuration format version! This configuration cannot be opened!");
  throw Exception("Login aborted!\rThis configuration was set up with the software version: " + release +
                  " and cannot be opened.\rPlease update " + ProgramName + " available from " + HomePage + ".");
}

TSLObject& CheckFirmwareScript(const TSLDictionary& Script, std::int64_t MaxVersion) {
  // An absent version is reported as old and one above MaxVersion as unknown. There is no lower
  // limit: every number up to MaxVersion passes.
  const auto* version = dynamic_cast<const TSLLongint*>(Script.FindObjectAnsi("FirmwareScriptVer"));
  if (!version) throw Exception("Old firmware script version! Create offline function disabled!");
  if (version->GetLongintValue() > MaxVersion)
    throw Exception("Unknown firmware script version! Create offline function disabled!");
  // Looked up after the version test, so a script of an unknown version is reported as such and
  // not as a wrong file type.
  TSLObject* init = Script.FindObjectAnsi("Init");
  if (!init) throw Exception("Wrong file type!");
  return *init;
}

}  // namespace vt
