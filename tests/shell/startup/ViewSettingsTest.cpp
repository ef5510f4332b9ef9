// The view settings of ViewConfig.ini: defaults added and in force, letter case of
// names, values of the wrong type or out of range, the login time-out, and the
// write-back at exit with its failures and kills.
#include "shell/startup/ViewSettings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

#include "KilledProcess.h"
#include "ShellFixture.h"
#include "comm/SharedLinkState.h"
#include "runtime/settings/SettingsTree.h"

using namespace vt;

namespace {

class ViewSettingsTest : public ShellTest {
 protected:
  // The file "ViewConfig.ini" of the data folder, read into Tree and applied.
  void Load(const std::string& Text) {
    WriteFile("ViewConfig.ini", Text);
    Tree.ReadFromFile(At("ViewConfig.ini"));
    Settings.Read(Tree, "ViewConfig.ini");
  }
  // The name of the entry as the tree holds it.
  WideString Spelling(const WideString& Name) {
    TSLDictionary* section = Tree.GetDictKey("ViewConfig");
    return section->NameAtIndex(section->IndexOfName(Name));
  }
  std::int64_t Entry(const char* Key) { return Tree.GetIntKey(std::string("ViewConfig\\") + Key); }

  TProgramRegistry Tree;
  TViewSettings Settings;
};

TEST_F(ViewSettingsTest, FirstStartAddsEveryKeyWithItsDefault) {
  Load("[D /ViewConfig [D ] /LoginConfig [D ] ]");
  // Entry added and value in force differ for three keys, so the first exit rewrites them.
  const struct {
    const char* key;
    std::int64_t added;
    std::int32_t inForce;
  } cases[] = {{"MaxNumberOfTries", 3, Settings.MaxNumberOfTries},
               {"ADPUpdateDate", 1, Settings.ADPUpdateDate},
               {"NewsUpdateDate", 1, Settings.NewsUpdateDate},
               {"ExitWarning", 1, Settings.ExitProgramWarning},
               {"UDPPort", 20000, Settings.EthPort},
               {"LastIPVersion", 6, Settings.LastIPVersion}};
  for (const auto& c : cases) EXPECT_EQ(Entry(c.key), c.added) << c.key;
  EXPECT_EQ(Settings.MaxNumberOfTries, 5);
  EXPECT_EQ(Settings.ADPUpdateDate, 0);
  EXPECT_EQ(Settings.NewsUpdateDate, 0);
  EXPECT_EQ(Tree.GetStrKey("ViewConfig\\MainFont"), "Segoe UI");
  EXPECT_EQ(Tree.GetStrKey("ViewConfig\\RelParFilterMode"), "Disabled");
  // Added under its own spelling.
  EXPECT_EQ(Spelling(u"RepeateCheckSumErrors"), u"RepeateChecksumErrors");
  EXPECT_TRUE(Settings.Changed(Tree));
  Settings.Store(Tree);
  EXPECT_FALSE(Settings.Changed(Tree));
  EXPECT_EQ(Entry("MaxNumberOfTries"), 5);
}

TEST_F(ViewSettingsTest, StoredValuesAreTakenInAnyLetterCaseOfTheName) {
  Load("[D /ViewConfig [D /REPEATECHECKSUMERRORS 1 /maxnumberoftries 7 /BeautifulView -2 /InfoWindow -2"
           " /UPIDDispMode 'DEC' /AppDataFolder 0 ] ]");
  EXPECT_TRUE(Settings.RepeatChecksum);
  EXPECT_EQ(Settings.MaxNumberOfTries, 7);
  EXPECT_FALSE(Settings.Beautifulview);  // above 0
  EXPECT_TRUE(Settings.HelpWindowVisiFlag);  // not 0
  EXPECT_EQ(Settings.UPIDDispMode, "DEC");
  EXPECT_FALSE(Settings.AppDataFolder);
  // Stored back under the file's own spelling, without a second entry.
  const int count = Tree.GetDictKey("ViewConfig")->GetCount();
  Settings.Store(Tree);
  EXPECT_EQ(Tree.GetDictKey("ViewConfig")->GetCount(), count);
  EXPECT_EQ(Spelling(u"RepeateCheckSumErrors"), u"REPEATECHECKSUMERRORS");
}

TEST_F(ViewSettingsTest, AValueOfTheWrongTypeGivesTheValueInForceAndAWarning) {
  Load("[D /ViewConfig [D /MaxNumberOfTries 'many' /MainFont 12 ] /LoginConfig [D /LoginTimeout 'slow' ] ]");
  EXPECT_EQ(Settings.MaxNumberOfTries, 5);
  EXPECT_EQ(Settings.MainFont, "Segoe UI");
  EXPECT_EQ(Settings.LoginTimeout, 250);
  const auto lines = LogLines();
  for (const char* key : {"MaxNumberOfTries", "MainFont", "LoginConfig\\LoginTimeout"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& Line) {
      return Line.find("ViewConfig.ini") != std::string::npos && Line.find(key) != std::string::npos;
    })) << key;
  // The exit mends the file.
  EXPECT_TRUE(Settings.Changed(Tree));
  Settings.Store(Tree);
  EXPECT_EQ(Entry("MaxNumberOfTries"), 5);
}

// Values that would break what reads them (a login that fails at once, a buffer of no
// bytes) are named in the log with the file, and the value in force is used; the exit
// mends the file.
TEST_F(ViewSettingsTest, ValuesOutOfRangeAreNamedAndTheValueInForceIsUsed) {
  Load("[D /ViewConfig [D /ManualBufferSize 0 /MultiReadSize 500 /MaxNumberOfTries 0 /UDPPort 70000"
       " /BeautifulViewZeros -1 /ButtonColor 7 ] /LoginConfig [D /LoginTimeout -5 ] ]");
  EXPECT_EQ(Settings.ManualBufferSize, 255);
  EXPECT_EQ(Settings.MultiReadSize, 124);
  EXPECT_EQ(Settings.MaxNumberOfTries, 5);
  EXPECT_EQ(Settings.EthPort, 20000);
  EXPECT_EQ(Settings.BeautifulviewZeros, 3);
  EXPECT_EQ(Settings.ButtonColor, 7);  // any value is allowed: one it does not know changes nothing
  EXPECT_EQ(Settings.LoginTimeout, 250);
  EXPECT_EQ(loginTimeout, 250);
  for (const char* line : {"ViewConfig.ini: the value 0 of ManualBufferSize lies outside 2 to 255; 255 is used",
                           "ViewConfig.ini: the value 500 of MultiReadSize lies outside 64 to 250; 124 is used",
                           "ViewConfig.ini: the value 0 of MaxNumberOfTries lies outside 1 to 100; 5 is used",
                           "ViewConfig.ini: the value 70000 of UDPPort lies outside 1 to 65535; 20000 is used",
                           "ViewConfig.ini: the value -1 of BeautifulViewZeros lies outside 0 to 10; 3 is used",
                           "ViewConfig.ini: the value -5 of LoginConfig\\LoginTimeout lies outside 1 to 2147483647; "
                           "250 is used"})
    EXPECT_EQ(LoggedCount(line), 1) << line;
  EXPECT_TRUE(Settings.Changed(Tree));
  Settings.Store(Tree);
  EXPECT_EQ(Entry("ManualBufferSize"), 255);
  ResetTimeouts();
}

TEST_F(ViewSettingsTest, LoginTimeoutSetsTheThreeTimeouts) {
  const struct {
    const char* value;
    std::int32_t login, shortT, extended;
  } cases[] = {{"10000", 10000, 10000, 30000}, {"100", 100, 2000, 25000}, {nullptr, 250, 2000, 25000}};
  for (const auto& c : cases) {
    ResetTimeouts();
    Load(c.value ? std::string("[D /LoginConfig [D /LoginTimeout ") + c.value + " ] ]" : "[D ]");
    EXPECT_EQ(loginTimeout, c.login) << (c.value ? c.value : "missing");
    EXPECT_EQ(shortTimeout, c.shortT);
    EXPECT_EQ(extendedTimeout, c.extended);
  }
  EXPECT_EQ(Tree.GetIntKey("LoginConfig\\LoginTimeout"), 250);  // added when missing
  ResetTimeouts();
}

class ViewSettingsWriteBack : public ViewSettingsTest {
 protected:
  void SetUp() override {
    ViewSettingsTest::SetUp();
    File = PathToWide(Folder / "user/ViewConfig.ini");
    Load("[D /ViewConfig [D ] /InstallConfig [D /InstPortName 'ETH' ] ]");
    Settings.WriteBack(Tree, File);  // the first exit writes the added keys
    Before = UserFile();
  }
  std::string UserFile() { return ReadFile("user/ViewConfig.ini"); }
  struct timespec MTime() {
    struct stat st {};
    ::stat((Folder / "user/ViewConfig.ini").c_str(), &st);
    return st.st_mtim;
  }

  WideString File;  // the per-user file
  std::string Before;
};

TEST_F(ViewSettingsWriteBack, AnUnchangedRunKeepsBytesAndTimeStamp) {
  ASSERT_NE(Before.find("/MaxNumberOfTries 5"), std::string::npos) << Before;
  const auto before = MTime();
  TProgramRegistry tree;
  tree.ReadFromFile(WideToAnsi(File));
  TViewSettings settings;
  settings.Read(tree, "ViewConfig.ini");
  settings.WriteBack(tree, File);
  const auto after = MTime();
  EXPECT_EQ(UserFile(), Before);
  EXPECT_TRUE(before.tv_sec == after.tv_sec && before.tv_nsec == after.tv_nsec);
}

TEST_F(ViewSettingsWriteBack, OneChangeRewritesThatValueOnly) {
  Settings.UPIDDispMode = "DEC";
  Settings.WriteBack(Tree, File);
  std::string expected = Before;
  const auto at = expected.find("/UPIDDispMode 'HEX'");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, 19, "/UPIDDispMode 'DEC'");
  EXPECT_EQ(UserFile(), expected);
  EXPECT_NE(UserFile().find("/InstPortName 'ETH'"), std::string::npos);
}

// The decimal places chosen with More and Less Zeros are there at the next start.
TEST_F(ViewSettingsWriteBack, TheDecimalPlacesAreKept) {
  Settings.BeautifulviewZeros = 6;
  Settings.WriteBack(Tree, File);
  TProgramRegistry tree;
  tree.ReadFromFile(WideToAnsi(File));
  TViewSettings next;
  next.Read(tree, "ViewConfig.ini");
  EXPECT_EQ(next.BeautifulviewZeros, 6);
}

TEST_F(ViewSettingsWriteBack, TreeWidthIsStoredAtLeastAsTheMinimum) {
  Settings.TreeViewWidth = 100;
  Settings.MinTreeViewWidth = 180;
  Settings.WriteBack(Tree, File);
  EXPECT_EQ(Entry("TreeViewWidth"), 180);
}

// A file that cannot be written names the cause the system gives, not a missing file:
// a folder in its place, a folder that takes no files (root's writes included).
TEST_F(ViewSettingsWriteBack, AnUnwritableFileNamesTheCause) {
  std::filesystem::create_directories(Folder / "user/folder/ViewConfig.ini");
  const int fd = ::open("/sys/ViewConfig.ini", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_LT(fd, 0) << "/sys takes files here";
  const std::string refused = std::strerror(errno);
  const struct {
    std::filesystem::path file;
    std::string cause;
  } cases[] = {{Folder / "user/folder/ViewConfig.ini", "it is no file"}, {"/sys/ViewConfig.ini", refused}};
  for (const auto& c : cases) {
    try {
      WriteSettingsFile(Tree, PathToWide(c.file));
      ADD_FAILURE() << "written: " << c.file;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.file.string() + " could not be written (" + c.cause + ")");
    }
  }
}

// Every settings write at exit (view, oscilloscope and login settings) goes through one
// write: killed at any moment, it leaves the old file or the new one, whole.
TEST_F(ViewSettingsWriteBack, AWriteKilledAtAnyMomentLeavesTheOldFileOrTheNew) {
  TProgramRegistry trees[2];
  for (int i = 0; i < 2; ++i)
    for (int key = 0; key < 2000; ++key)
      trees[i].AddStrKey("LoginConfig\\Key" + std::to_string(key), i == 0 ? "old" : "new");
  std::string texts[2];
  for (int i : {1, 0}) {
    WriteSettingsFile(trees[i], File);
    texts[i] = UserFile();
  }
  const auto started = std::chrono::steady_clock::now();
  WriteSettingsFile(trees[0], File);
  const auto writeTime =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(20240614);
  std::uniform_int_distribution<std::int64_t> delay(1, std::max<std::int64_t>(2, 3 * writeTime.count()));
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::RunKilled(
        [&] {
          for (int i = 1;; ++i) WriteSettingsFile(trees[i % 2], File);
        },
        std::chrono::microseconds(delay(random)));
    const std::string text = UserFile();
    EXPECT_TRUE(text == texts[0] || text == texts[1]) << text.substr(0, 80);
  }
}

TEST_F(ViewSettingsWriteBack, ABrokenWriteKeepsTheOldFile) {
  // The temporary file cannot be made: a folder is in its place.
  std::filesystem::create_directories(Folder / "user/ViewConfig.ini.new/x");
  Settings.ExitProgramWarning = 0;
  EXPECT_ANY_THROW(Settings.WriteBack(Tree, File));
  EXPECT_EQ(UserFile(), Before);
}

}  // namespace
