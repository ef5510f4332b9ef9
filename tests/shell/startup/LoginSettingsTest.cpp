// The login settings written back at exit: the dialog's choices and the login time-out
// into "LoginConfig", the IPv6 addresses as a fresh history, and no write when nothing
// changed.
#include "shell/startup/LoginSettings.h"

#include <sys/stat.h>

#include "ShellFixture.h"
#include "runtime/settings/SettingsTree.h"

using namespace vt;

namespace {

class LoginSettingsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    File = PathToWide(Folder / "user/ViewConfig.ini");
  }
  // The per-user file read afresh.
  std::string Stored(const char* Key) {
    TProgramRegistry tree;
    tree.ReadFromFile(WideToAnsi(File));
    std::string text = Text(tree.GetObject(std::string("LoginConfig\\") + Key));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::int64_t MTime() {
    struct stat st {};
    ::stat((Folder / "user/ViewConfig.ini").c_str(), &st);
    return st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }

  WideString File;
  TProgramRegistry Tree;
  TLoginChoices Choices{3, "ETH", u"SERVICE", 0x7F000001, false, 2000, {u"fe80::1", u"fe80::2", u"::1"}};
};

TEST_F(LoginSettingsTest, ChoicesAndTimeoutAreWrittenWithAFreshHistory) {
  WriteFile("ViewConfig.ini", "[D /ViewConfig [D /UPIDDispMode 'DEC' ] /LoginConfig [D /IPv6History [D /IP1 'old' "
                              "/IP2 'older' /IP3 'oldest' /IP4 'gone' ] ] ]");
  Tree.ReadFromFile(At("ViewConfig.ini"));
  WriteLoginSettings(Tree, Choices, File);
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"DevMACID", "3"},           {"PortName", "'ETH'"},           {"UserName", "'SERVICE'"},
      {"IPAddress", "2130706433"}, {"LoginTimeout", "2000"},        {"ShowObjectInspector", "'FALSE'"},
      {"InterfaceName", "''"},     {"GroupSelEnabled", "0"},        {"GroupNumber", "0"},
      {"IPv6History", "[D /IP1 'fe80::1' /IP2 'fe80::2' /IP3 '::1' ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Stored(c.key), c.text) << c.key;
  EXPECT_NE(ReadFile("user/ViewConfig.ini").find("/UPIDDispMode 'DEC'"), std::string::npos);
}

TEST_F(LoginSettingsTest, NothingChangedWritesNothingAndOfflineKeepsThePort) {
  Choices.IPv6History.clear();
  WriteLoginSettings(Tree, Choices, File);  // the choices differ from the entries added
  const std::int64_t written = MTime();
  const std::string before = ReadFile("user/ViewConfig.ini");
  WriteLoginSettings(Tree, Choices, File);
  EXPECT_EQ(MTime(), written);
  Choices.PortName.clear();  // offline: no port chosen
  WriteLoginSettings(Tree, Choices, File);
  EXPECT_EQ(MTime(), written);
  EXPECT_EQ(ReadFile("user/ViewConfig.ini"), before);
  EXPECT_EQ(Stored("PortName"), "'ETH'");
  EXPECT_EQ(Stored("IPv6History"), "[D /IP1 '0' ]");  // the placeholder of an empty history

  // The same addresses again are no change either.
  Choices.IPv6History = {u"fe80::1"};
  WriteLoginSettings(Tree, Choices, File);
  EXPECT_EQ(Stored("IPv6History"), "[D /IP1 'fe80::1' ]");
  WriteFile("user/ViewConfig.ini", "");  // a write would show
  WriteLoginSettings(Tree, Choices, File);
  EXPECT_EQ(ReadFile("user/ViewConfig.ini"), "");
}

}  // namespace
