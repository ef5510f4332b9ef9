// The checks of opening a device: the next device name, the user's level against an
// offline configuration, the configuration's format version and the firmware script of
// both create-offline paths.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "TestUtil.h"
#include "devices/DeviceManager.h"
#include "runtime/coding/MD5Digests.h"
#include "shell/ShellLimits.h"
#include "shell/devices/DeviceOpening.h"
#include "sl/values/Dictionary.h"

using namespace vt;

namespace {

// Tests the checks made when a device is opened by the messages they raise. Dict parses a
// dictionary from text, the check runs inside Raised, and Raised turns an exception into its
// message, so that tables can compare plain strings. The device-name test works on a real device
// manager instead, which it creates and frees itself.
class DeviceOpening : public ShellTest {
 protected:
  // The returned reference keeps the parsed dictionary alive. Code that takes a bare pointer from
  // it with get() must not outlive it.
  TRef<TSLDictionary> Dict(const std::string& Text) {
    return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(Sl(Text)));
  }
  // The message of what Check raised; empty when it passed.
  template <class F>
  static std::string Raised(F Check) {
    // Only Exception and what derives from it become text; anything else leaves Raised and fails
    // the test in GoogleTest.
    try {
      Check();
    } catch (const Exception& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(DeviceOpening, NextNameSkipsEveryNameInUse) {
  // The profile name has to match the one passed to CreateDevice below.
  const auto profiles = Dict("[D /Profiles [D /VorlixOnline [D /DeviceType 'Online' ] ] ]");
  CreateDeviceManager(profiles.get());
  EXPECT_EQ(FirstFreeDeviceName(*DeviceManager()), "BOX1");
  TDevice* first = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  DeviceManager()->CreateDevice("BOX3", "VorlixOnline");
  // The lowest gap is taken, not the number of devices plus one: with BOX1 and BOX3 that would be
  // BOX3, which is in use.
  EXPECT_EQ(FirstFreeDeviceName(*DeviceManager()), "BOX2");
  DeviceManager()->CreateDevice("BOX2", "VorlixOnline");
  EXPECT_EQ(FirstFreeDeviceName(*DeviceManager()), "BOX4");
  DeviceManager()->DestroyDevice(first);
  // A destroyed device gives its name back, even with BOX2 and BOX3 still there.
  EXPECT_EQ(FirstFreeDeviceName(*DeviceManager()), "BOX1");
  // The manager was given a bare pointer to the profiles, so it goes while they still exist.
  FreeDeviceManager();
}

TEST_F(DeviceOpening, LevelChecksAgainstTheConfiguration) {
  // The developer's password is compared with this program-wide digest and not with the
  // configuration, which is why it passes below with a dictionary that holds no passwords.
  pswDeveloper = MD5Value("dev-secret");
  const auto withPasswords = Dict("[D /Version 3 /L1PW 'one' /L2PW 'two' ]");
  const auto without = Dict("[D /Version 3 ]");
  // L1PW belongs to USER and L2PW to SERVICE, so SERVICE with 'one' fails. Where the configuration
  // has no entry, the password must be empty: 'one' is then as wrong as a missing password is
  // elsewhere. GUEST passes with anything.
  const struct {
    const TSLDictionary* info;
    const char *user, *password, *error;
  } cases[] = {
      {withPasswords.get(), "GUEST", "anything", ""},
      {withPasswords.get(), "USER", "one", ""},
      {withPasswords.get(), "USER", "", "Wrong password!"},
      {without.get(), "USER", "", ""},
      {without.get(), "USER", "one", "Wrong password!"},
      {withPasswords.get(), "service", "two", ""},  // upper-cased
      {withPasswords.get(), "SERVICE", "one", "Wrong password!"},
      {without.get(), "SERVICE", "", ""},
      {without.get(), "DEVELOPER", "dev-secret", ""},
      {without.get(), "DEVELOPER", "", "Wrong password!"},
      {withPasswords.get(), "ADMIN", "one", "Unknown login ID!"},
      {withPasswords.get(), "", "", "Unknown login ID!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Raised([&] { CheckOfflineLogin(*c.info, c.user, c.password); }), c.error)
        << c.user << " / " << c.password;
}

TEST_F(DeviceOpening, ConfigurationFormatVersions) {
  // Version 3 alone passes. A missing version counts as old, just like 2, and a newer one is told
  // apart by its message, which names the software version only if FirmwareRelease is present.
  const struct {
    const char *info, *error;
  } cases[] = {
      {"[D /Version 3 /FirmwareRelease '6.5' ]", ""},
      {"[D /Version 2 ]", "Login aborted!\r Old configuration format version! This configuration cannot be opened!"},
      {"[D ]", "Login aborted!\r Old configuration format version! This configuration cannot be opened!"},
      {"[D /Version 4 ]",
       "Login aborted!\r Unknown configuration format version! This configuration cannot be opened!"},
      {"[D /Version 4 /FirmwareRelease '6.5' ]",
       "Login aborted!\rThis configuration was set up with the software version: 6.5 and cannot be opened.\r"
       "Please update Vorlix-Talk available from https://vorlix.example."},
  };
  // The temporary dictionary lives until the end of the full expression inside the lambda, and so
  // through the whole check.
  for (const auto& c : cases)
    EXPECT_EQ(Raised([&] { CheckConfigurationVersion(*Dict(c.info), "Vorlix-Talk", "https://vorlix.example"); }),
              c.error)
        << c.info;
}

TEST_F(DeviceOpening, FirmwareScriptsOfBothCreateOfflinePaths) {
  const char* const unknown = "Unknown firmware script version! Create offline function disabled!";
  const char* const old = "Old firmware script version! Create offline function disabled!";
  // The two paths differ in the highest version they take: 5 passes for the installed script but
  // is unknown for a chosen one, and 6 is unknown to both. A script without a version is old on
  // either path, and one without Init is the wrong kind of file even if its version fits.
  const struct {
    const char* script;
    const char *installed, *chosen;  // the errors of the installed script's path and the chosen one's
  } cases[] = {
      {"[D /FirmwareScriptVer 4 /Init [D ] ]", "", ""},
      {"[D /FirmwareScriptVer 5 /Init [D ] ]", "", unknown},
      {"[D /FirmwareScriptVer 6 /Init [D ] ]", unknown, unknown},
      {"[D /Init [D ] ]", old, old},
      {"[D /FirmwareScriptVer 4 ]", "Wrong file type!", "Wrong file type!"},
  };
  for (const auto& c : cases) {
    const auto script = Dict(c.script);
    EXPECT_EQ(Raised([&] { CheckFirmwareScript(*script, FirmwareScriptVersion); }), c.installed) << c.script;
    EXPECT_EQ(Raised([&] { CheckFirmwareScript(*script, OldReleaseScriptVersion); }), c.chosen) << c.script;
  }
  const auto script = Dict("[D /FirmwareScriptVer 5 /Init [D /Release 'R' ] ]");
  // On success the check hands back the script's Init part and not the whole script, compared here
  // by its text.
  EXPECT_EQ(Text(&CheckFirmwareScript(*script, FirmwareScriptVersion)), Text(script->FindObjectAnsi("Init")));
}

}  // namespace
