// The install settings a firmware-install script gets and gives back: the five entries in
// their order, the scanned address once in place of the stored one, and only real
// changes stored (strings without regard to case).
#include "shell/startup/InstallValues.h"

#include <gtest/gtest.h>

#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// Install values make a round trip: AddInstallValues copies them from a settings section into a
// script's context, StoreInstallSetting changes them there, and TakeInstallValues brings the
// changes back and tells whether there were any. The section built here is the starting point,
// with a distinct value for each number and an empty IPv6 address. One entry changes its name on
// the way: InstDevMACID in the section is InstMACID in the context.
TRef<TSLDictionary> Section() {
  auto section = MakeRef<TSLDictionary>();
  section->DefineObjectAnsi("InstIPAddress", MakeRef<TSLLongint>(0x7F000001).get());
  section->DefineObjectAnsi("InstDevMACID", MakeRef<TSLLongint>(12).get());
  section->DefineObjectAnsi("InstPortName", MakeRef<TSLString>(u"ETH").get());
  section->DefineObjectAnsi("InstUserName", MakeRef<TSLString>(u"USER").get());
  section->DefineObjectAnsi("InstIPv6Address", MakeRef<TSLString>(u"").get());
  return section;
}

// The entry must exist and be a TSLLongint, since the cast's result is used at once; Str asks the
// same for TSLString.
std::int64_t Int(const TSLDictionary& Dict, const char* Name) {
  return dynamic_cast<const TSLLongint*>(Dict.FindObjectAnsi(Name))->GetLongintValue();
}
WideString Str(const TSLDictionary& Dict, const char* Name) {
  return dynamic_cast<const TSLString*>(Dict.FindObjectAnsi(Name))->StringValue();
}

TEST(InstallValues, TheScriptGetsTheStoredValuesOrTheScannedAddressInOrder) {
  const auto section = Section();
  auto context = MakeRef<TSLDictionary>();
  AddInstallValues(*context, *section);
  ASSERT_EQ(context->GetCount(), 5);
  const char* names[] = {"InstIPAddress", "InstMACID", "InstPortName", "InstUserName", "InstIPv6Address"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WideToAnsi(context->GetNameAtIndex(i)), names[i]);
  EXPECT_EQ(Int(*context, "InstIPAddress"), 0x7F000001);
  EXPECT_EQ(Int(*context, "InstMACID"), 12);
  EXPECT_EQ(Str(*context, "InstPortName"), u"ETH");

  auto scanned = MakeRef<TSLDictionary>();
  // A scanned address replaces both stored ones: 0x7F000001 becomes 0x7F000002, and the empty IPv6
  // text becomes "::1".
  AddInstallValues(*scanned, *section, {0x7F000002, u"::1"});
  EXPECT_EQ(Int(*scanned, "InstIPAddress"), 0x7F000002);
  EXPECT_EQ(Str(*scanned, "InstIPv6Address"), u"::1");
  // Missing settings are 0 and empty.
  auto empty = MakeRef<TSLDictionary>();
  // The entries are made even when the section has none of them, so a script can read each one
  // without asking first.
  AddInstallValues(*empty, *MakeRef<TSLDictionary>());
  EXPECT_EQ(Int(*empty, "InstMACID"), 0);
  EXPECT_EQ(Str(*empty, "InstUserName"), u"");
}

TEST(InstallValues, OnlyChangedValuesAreStored) {
  auto section = Section();
  auto context = MakeRef<TSLDictionary>();
  AddInstallValues(*context, *section);
  // "eth" differs from the stored "ETH" in case alone, so it counts as unchanged and the section
  // keeps its spelling.
  StoreInstallSetting(*context, "InstPortName", MakeRef<TSLString>(u"eth").get());
  EXPECT_FALSE(TakeInstallValues(*context, *section));
  EXPECT_EQ(Str(*section, "InstPortName"), u"ETH");

  StoreInstallSetting(*context, "InstIPAddress", MakeRef<TSLLongint>(0x0A000001).get());
  StoreInstallSetting(*context, "InstUserName", MakeRef<TSLString>(u"SERVICE").get());
  // Two of the five values now differ; one is enough for true, which tells the caller that the
  // section was altered.
  EXPECT_TRUE(TakeInstallValues(*context, *section));
  EXPECT_EQ(Int(*section, "InstIPAddress"), 0x0A000001);
  EXPECT_EQ(Str(*section, "InstUserName"), u"SERVICE");
  // The new address takes over the old entry's position instead of being appended, so the
  // section's order holds.
  EXPECT_EQ(WideToAnsi(section->GetNameAtIndex(0)), "InstIPAddress");  // in its place
  // A script that dropped an entry leaves its setting alone.
  auto partial = MakeRef<TSLDictionary>();
  partial->DefineObjectAnsi("InstMACID", MakeRef<TSLLongint>(12).get());
  // The one entry left equals the stored 12, and the four absent ones are not taken as 0 or empty,
  // so nothing changes.
  EXPECT_FALSE(TakeInstallValues(*partial, *section));
}

}  // namespace
