// The older-release matrix and the release trees, on the local package folder (no
// download, no tar): the matrix's location file, its rows' rules, the look-up by a tree
// name and the install that keeps existing files.
#include "update/UpdateReleases.h"

#include <gtest/gtest.h>

#include "FileText.h"
#include "PackageServer.h"
#include "ReleaseRepository.h"
#include "RuntimeTestUtil.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "update/UpdateHost.h"

using namespace vt;
using namespace vt::test;

namespace {

class UpdateReleases : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    TUpdateHost& host = OlderReleasesHost(Home.Path());
    host.LocalUpdate = &LocalUpdate;
    host.LocalUpdatePath = &LocalUpdatePath;
    LocalUpdatePath = (Home.Path() / "local").string() + "/";
    WriteMatrixRepo(Home.Path() / "RepoData", "https://releases.invalid/svn/OlderReleasesMatrix/?view=tar");
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    UpdateHost() = TUpdateHost{};
  }
  // The matrix in the local package folder.
  void Matrix(const std::string& Text) {
    WriteFile(Home.Path() / "local/OlderReleases/OlderReleasesMatrix/OlderReleasesMatrix_6_11_https.csv", Text);
  }
  // A file of an unpacked release in the local package folder.
  void Release(const std::string& Name, const std::string& File, const std::string& Text) {
    WriteFile(Home.Path() / "local/OlderReleases" / Name / File, Text);
  }
  std::vector<TPath> All(TUpdateReleases& Releases) {
    std::vector<TPath> list;
    Releases.GetAllMatrixData(list);
    return list;
  }
  fs::path Installed() const { return Home.Path() / "Firmware/OlderReleases"; }

  TempFolder Home;
  std::int32_t LocalUpdate = 1;
  AnsiString LocalUpdatePath;
  TDownloadSession Client;
  std::vector<std::string> Messages;
};

TEST(UpdateReleasesNames, TreeNamesGiveTheMatrixKeysAndLocationsTheirFolder) {
  TDownloadSession client;
  TUpdateReleases releases(client);
  const struct {
    const char16_t* tree;
    const char* version;
    const char* subVersion;
  } names[] = {{u"VXAPSERVO_VX2_V3S1_0", "V3S1", "0"},
               {u"VXOS_VX2_V4S1_12_x", "V4S1", "12_x"},
               {u"VXOS_VX2", "VXOS", "VX2"},  // no version: split as a whole
               {u"VXOS", "VXOS", ""}};
  for (const auto& n : names) {
    releases.SetVersion(n.tree);
    EXPECT_EQ(releases.FVersion, n.version) << WideToUtf8(n.tree);
    EXPECT_EQ(releases.FSubVersion, n.subVersion) << WideToUtf8(n.tree);
  }
  const struct {
    const char* location;
    const char* folder;
  } locations[] = {{"https://host/svn/OlderReleasesMatrix/?view=tar", "OlderReleasesMatrix"},
                   {"https://host/svn/V3S1?view=tar", "V3S"},  // the character before "?view" goes
                   {"https://host/files/V3S1.tgz", "V3S1.tgz"},
                   {"V3S1", "V3S1"}};
  for (const auto& l : locations) EXPECT_EQ(TUpdateReleases::GetFolderName(l.location), l.folder) << l.location;
}

TEST_F(UpdateReleases, TheMatrixListsTheRowsThatCount) {
  Matrix("Version;Q/K4400;Other;SubVersion;Pfad;FolderName;Storage;6.10;6.11;FolderName;\r\n"
         // the second "FolderName" column wins
         "V3S1;;o;0;p/a;x;1.5;;y;A;\r\n"
         "V3S2;K3S2;o;0;p/b;x;2;;y;B;\r\n"
         "V3S3;;o;0;p/c;x;;y;;C;\r\n"        // no program-version cell: skipped
         "V3S4;;o;0;p/d;x;1;;y;../D;\r\n"    // a folder name that leaves the install root
         "V3S5;;o;0;p/e;x;1;;y;E\r\n"        // no final ";": the folder name is lost
         "V3S6;;o;0;p/f;x;3;;y;F;\r\n");
  TUpdateReleases releases(Client);
  const std::vector<TPath> list = All(releases);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "A");
  EXPECT_EQ(list[0].K4400Version, "V3S1");  // the version stands for an empty second version
  EXPECT_DOUBLE_EQ(list[0].Storage, 1.5);
  EXPECT_EQ(list[1].K4400Version, "K3S2");
  EXPECT_EQ(list[1].Path, "p/b");
  EXPECT_EQ(list[2].Name, "F");
  EXPECT_TRUE(Messages.empty()) << Messages[0];
}

TEST_F(UpdateReleases, AStorageThatIsNoNumberEndsTheListAfterTheRowsBeforeIt) {
  Matrix(MatrixHeader("6.11") + "V3S1;;0;p;A;1;y;\r\nV3S2;;0;p;B;lots;y;\r\nV3S3;;0;p;C;1;y;\r\n");
  TUpdateReleases releases(Client);
  const std::vector<TPath> list = All(releases);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "A");
  EXPECT_EQ(Messages, std::vector<std::string>{"Error code 55706461746552656C6561736573"});
  // The login's look-up needs no size: it finds the row all the same.
  TUpdateReleases lookUp(Client);
  lookUp.HandleUpdate(u"VXAPSERVO_VX2_V3S2_0");
  EXPECT_TRUE(lookUp.FFound);
}

TEST_F(UpdateReleases, AMissingOrShortLocationFileAbandonsTheTask) {
  Matrix(MatrixHeader("6.11") + "V3S1;;0;p;A;1;y;\r\n");
  std::vector<WideString> problems;
  {
    fs::remove(Home.Path() / "RepoData/MatrixRepo.txt");
    TUpdateReleases releases(Client);
    releases.OnMatrixProblem = [&](const WideString& Message) { problems.push_back(Message); };
    EXPECT_TRUE(All(releases).empty());
    EXPECT_TRUE(releases.FAbortFlag);
    EXPECT_EQ(Messages, std::vector<std::string>{"The file RepoData\\MatrixRepo.txt is missing."});
  }
  {
    Messages.clear();
    WriteFile(Home.Path() / "RepoData/MatrixRepo.txt", EncryptString("name;location;user;", GetKey()) + "\r\n");
    TUpdateReleases releases(Client);
    EXPECT_FALSE(releases.HandleUpdate(u"VXAPSERVO_VX2_V3S1_0"));
    EXPECT_TRUE(Messages.empty());
  }
  EXPECT_TRUE(problems.empty());
}

TEST_F(UpdateReleases, AMatrixStillMissingAfterTheRetryIsReportedInTheProblemDialog) {
  TUpdateReleases releases(Client);
  int problems = 0;
  releases.OnMatrixProblem = [&](const WideString& Message) {
    ++problems;
    EXPECT_EQ(Message, u"ErrorOldRelMatrixFile");  // no translation table in this test
  };
  EXPECT_TRUE(All(releases).empty());
  EXPECT_EQ(problems, 1);
  EXPECT_TRUE(releases.FError);
  // The tree copy reports the missing mirror folder; nothing else is said twice.
  for (const std::string& m : Messages) EXPECT_EQ(m.find("ErrorOldRelMatrixFile"), std::string::npos) << m;
}

TEST_F(UpdateReleases, FoldersThatCannotBeWrittenAreSaidAndNothingIsFetched) {
  Matrix(MatrixHeader("6.11") + "V3S1;;0;OlderReleases/V3S1/?view=tar;V3S1;1;y;\r\n");
  Release("V3S1", "VXAPSERVO_VX2_V3S1_0.IN2", "new");
  int problems = 0;
  {
    UpdateHost().MotorFilesFolder = PathToWide(Home.Path() / "missing") + u"/";
    TUpdateReleases releases(Client);
    releases.OnMatrixProblem = [&](const WideString&) { ++problems; };
    EXPECT_TRUE(All(releases).empty());
    EXPECT_TRUE(releases.FError);
    EXPECT_EQ(Messages, std::vector<std::string>{"The folder where you want to save the new files is not writable or "
                                                 "does not exists! (" + (Home.Path() / "missing").string() + "/)"});
    EXPECT_FALSE(fs::exists(Home.Path() / "missing"));
  }
  {
    // The install root's place is taken by a file.
    Messages.clear();
    UpdateHost().MotorFilesFolder = PathToWide(Home.Path() / "Motors_7") + u"/";
    WriteFile(Home.Path() / "Firmware", "a file");
    TUpdateReleases releases(Client);
    EXPECT_FALSE(releases.HandleUpdate(u"VXAPSERVO_VX2_V3S1_0"));
    EXPECT_TRUE(releases.FFound);
    EXPECT_EQ(Messages, std::vector<std::string>{(Home.Path() / "Firmware/OlderReleases/V3S1").string() +
                                                 " was not possible to create."});
  }
  EXPECT_EQ(problems, 0);
}

// A release that cannot be fetched or copied fails the install and leaves no folder that
// would pass for it; a release installed after it goes in.
TEST_F(UpdateReleases, AReleaseNotFetchedOrNotCopiedFailsTheInstall) {
  Matrix(MatrixHeader("6.11") + "V3S1;;0;OlderReleases/V3S1/?view=tar;V3S1;1;y;\r\n" +
         "V3S2;;0;OlderReleases/V3S2/?view=tar;V3S2;1;y;\r\n");
  Release("V3S2", "Sub/Readme.txt", "readme");
  TUpdateReleases releases(Client);
  EXPECT_FALSE(releases.HandleUpdate(u"VXAPSERVO_VX2_V3S1_0"));
  EXPECT_TRUE(releases.FFound);
  EXPECT_FALSE(fs::exists(Installed() / "V3S1"));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("does not exists."), std::string::npos) << Messages[0];

  // The window's install: the failed release does not hold up the next.
  TUpdateReleases window(Client);
  const std::vector<TPath> list = All(window);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(window.HandleUpdateAll(list[0]));
  EXPECT_FALSE(fs::exists(Installed() / "V3S1"));
  EXPECT_TRUE(window.HandleUpdateAll(list[1]));
  EXPECT_EQ(FileText(Installed() / "V3S2/Sub/Readme.txt"), "readme");

  // A file where the release needs a folder: the file cannot be copied.
  Messages.clear();
  fs::remove_all(Installed() / "V3S2");
  WriteFile(Installed() / "V3S2/Sub", "a file");
  EXPECT_FALSE(releases.HandleUpdate(u"VXAPSERVO_VX2_V3S2_0"));
  EXPECT_EQ(Messages, std::vector<std::string>{(Installed() / "V3S2/Sub/Readme.txt").string() +
                                               " was not possible to create."});
  EXPECT_EQ(FileText(Installed() / "V3S2/Sub"), "a file");
}

TEST_F(UpdateReleases, ATreeNameInstallsItsReleaseAndKeepsTheFilesThere) {
  // The release is found by its second version; the subversion must match as well.
  Matrix(MatrixHeader("6.11") + "V3S1;;1;p/one;One;1;y;\r\n" +
         "V3S0;V3S1;0;OlderReleases/V3S1/?view=tar;V3S1;1;y;\r\n");
  Release("V3S1", "VXAPSERVO_VX2_V3S1_0.IN2", "new");
  Release("V3S1", "Sub/Readme.txt", "readme");
  WriteFile(Installed() / "V3S1/VXAPSERVO_VX2_V3S1_0.IN2", "installed");
  const fs::path current = fs::current_path();
  int steps = 0;
  TUpdateReleases releases(Client);
  releases.OnStep = [&] { ++steps; };
  EXPECT_TRUE(releases.HandleUpdate(u"VXAPSERVO_VX2_V3S1_0"));
  EXPECT_TRUE(releases.FFound);
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(FileText(Installed() / "V3S1/VXAPSERVO_VX2_V3S1_0.IN2"), "installed");
  EXPECT_EQ(FileText(Installed() / "V3S1/Sub/Readme.txt"), "readme");
  EXPECT_FALSE(fs::exists(Home.Path() / "Motors_7/Temp"));
  EXPECT_EQ(fs::current_path(), current);
  // A release the matrix lacks installs nothing, not even the matrix package.
  EXPECT_TRUE(releases.HandleUpdate(u"VXAPSERVO_VX2_V9S9_0"));
  EXPECT_FALSE(releases.FFound);
  std::vector<std::string> installed;
  for (const auto& entry : fs::directory_iterator(Installed())) installed.push_back(entry.path().filename().string());
  EXPECT_EQ(installed, std::vector<std::string>{"V3S1"});
  EXPECT_TRUE(Messages.empty()) << Messages[0];
}

}  // namespace
