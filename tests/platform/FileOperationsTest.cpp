/*
 * Exercises listings, attributes, folder and file changes, renames, searches and name masks on
 * real files. The fixture builds a new tree for each test, and the calls name its entries through
 * Win(), mostly in a letter case that differs from the disk's. A passing call therefore also shows
 * that the name was matched to the entry whatever its case. The outcome is read back through the
 * functions' own results or through std::filesystem, which sees the exact names.
 */
#include "platform/FileOperations.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/PathResolver.h"
#include "platform/TextConversion.h"

namespace fs = std::filesystem;
using namespace vt;

namespace {

// Data/ holds Log.TXT, b.txt, .hidden.txt, readme, ro.txt (read-only) and the folder Sub.
class FileOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Data / "Sub");
    for (const char* name : {"b.txt", ".hidden.txt", "readme", "ro.txt"}) std::ofstream(Data / name) << "x";
    // Five characters, the size EntriesCarryAttributesSizeAndTime expects.
    std::ofstream(Data / "Log.TXT") << "12345";
    ::chmod((Data / "ro.txt").c_str(), 0444);
  }
  // A name below the temporary folder written the Windows way, in another letter case.
  std::u16string Win(const char* relative) { return PathToWide(Temp.Path()) + u"\\" + AnsiToWide(relative); }
  // Keeps the order of the listing, so comparing the names checks the sorting too.
  static std::vector<std::string> Names(const std::vector<TSearchEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(WideToUtf8(e.Name));
    return names;
  }

  TempFolder Temp;
  // Must stay below Temp: members are initialised in the order of declaration, and this one reads
  // Temp.Path().
  fs::path Data = Temp.Path() / "Data";
};

// The order disregards case: by bytes "Log.TXT" would come before "b.txt". The attribute argument
// adds hidden entries or folders to the plain files, while the read-only ro.txt is listed even
// with 0.
TEST_F(FileOperations, ListingsFilterByAttributeAndSortByName) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(FindFiles(Win("DATA\\*.txt"), 0)), (V{"b.txt", "Log.TXT", "ro.txt"}));
  EXPECT_EQ(Names(FindFiles(Win("data\\*.TXT"), faHidden)), (V{".hidden.txt", "b.txt", "Log.TXT", "ro.txt"}));
  // "*.*" takes readme as well, although it has no dot.
  EXPECT_EQ(Names(FindFiles(Win("data\\*.*"), 0)), (V{"b.txt", "Log.TXT", "readme", "ro.txt"}));
  EXPECT_EQ(Names(FindFiles(Win("data\\*.*"), faDirectory)),
            (V{".", "..", "b.txt", "Log.TXT", "readme", "ro.txt", "Sub"}));
  // "?" stands for exactly one character, so ro.txt does not fit.
  EXPECT_EQ(Names(FindFiles(Win("data\\?.txt"), faDirectory)), (V{"b.txt"}));
  EXPECT_EQ(Names(FindFiles(Win("data\\LOG.txt"), 0)), (V{"Log.TXT"}));
  EXPECT_TRUE(FindFiles(Win("nothere\\*.*"), faDirectory).empty());
}

TEST_F(FileOperations, EntriesCarryAttributesSizeAndTime) {
  // A whole second, as the nanoseconds are set to 0 below, so the time can be compared for
  // equality.
  const QDateTime when(QDate(2024, 3, 5), QTime(14, 3, 8));
  const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
  ::utimensat(AT_FDCWD, (Data / "Log.TXT").c_str(), times, 0);
  const auto found = FindFiles(Win("data\\log.txt"), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Attr, faNormal);
  EXPECT_EQ(found[0].Size, 5);
  EXPECT_EQ(found[0].Time, when);
}

TEST_F(FileOperations, Attributes) {
  EXPECT_EQ(FileGetAttr(Win("data")), faDirectory);
  EXPECT_EQ(FileGetAttr(Win("DATA\\B.TXT")), faNormal);
  EXPECT_EQ(FileGetAttr(Win("data\\ro.txt")), faReadOnly);
  EXPECT_EQ(FileGetAttr(Win("data\\.hidden.txt")), faHidden);
  EXPECT_EQ(FileGetAttr(Win("data\\nothere.txt")), -1);
}

TEST_F(FileOperations, FoldersAndFiles) {
  // An empty path raises, while the other failures in this test return false.
  EXPECT_THROW_MSG(ForceDirectories(u""), "Unable to create directory");
  EXPECT_TRUE(ForceDirectories(Win("DATA\\x\\y")));
  EXPECT_TRUE(fs::is_directory(Data / "x" / "y"));
  EXPECT_TRUE(ForceDirectories(Win("data\\x")));  // existing already
  EXPECT_FALSE(CreateDir(Win("data\\p\\q")));     // the parent is missing
  EXPECT_TRUE(CreateDir(Win("data\\P")));
  // x still holds y here; the next line removes y under the name "Y".
  EXPECT_FALSE(RemoveDir(Win("data\\x")));  // not empty
  EXPECT_TRUE(RemoveDir(Win("data\\x\\Y")));
  EXPECT_FALSE(DeleteFile(Win("data\\sub")));  // a folder
  EXPECT_TRUE(DeleteFile(Win("data\\B.txt")));
  EXPECT_FALSE(fs::exists(Data / "b.txt"));
}

TEST_F(FileOperations, RenameNeverReplacesAnotherFile) {
  // LOG.txt matches the existing Log.TXT, a different file from readme, so the rename is refused.
  EXPECT_FALSE(RenameFile(Win("data\\readme"), Win("data\\LOG.txt")));
  EXPECT_TRUE(fs::exists(Data / "readme"));
  EXPECT_TRUE(RenameFile(Win("data\\readme"), Win("data\\sub\\ReadMe.md")));
  EXPECT_TRUE(fs::exists(Data / "Sub" / "ReadMe.md"));
  // The target matches an existing file here too, but it is the source itself, so the rename goes
  // ahead.
  EXPECT_TRUE(RenameFile(Win("data\\log.txt"), Win("data\\LOG.TXT")));  // only the case changes
  EXPECT_TRUE(fs::exists(Data / "LOG.TXT"));
  EXPECT_FALSE(fs::exists(Data / "Log.TXT"));
  EXPECT_FALSE(RenameFile(Win("data\\nothere"), Win("data\\new")));
}

TEST_F(FileOperations, SearchAndCurrentFolder) {
  const std::u16string folders = Win("nothere") + u";" + Win("DATA\\SUB") + u";;" + Win("data");
  // The search passes a missing folder, one without the file and an empty item. The result joins
  // the folder and the name as they were given, not as spelled on disk (Log.TXT).
  EXPECT_EQ(FileSearch(u"log.txt", folders), Win("data") + u"\\log.txt");
  EXPECT_EQ(FileSearch(u"b.txt", PathToWide(Data)), PathToWide(Data / "b.txt"));  // "/" folders get "/"
  EXPECT_EQ(FileSearch(u"missing.txt", folders), u"");
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const fs::path before = fs::current_path();
  EXPECT_EQ(ChangeDir(Win("DATA")), 0);
  EXPECT_EQ(FileSearch(u"B.TXT", u""), u"B.TXT");  // the name itself first
  EXPECT_EQ(GetCurrentDir(), PathToWide(Data));
  EXPECT_NE(ChangeDir(u"nothere"), 0);
  fs::current_path(before);
}

// The mask must cover the whole name: "a?" leaves the "c" of "abc" over and fails. A star may
// match nothing: in "*x*.t?t" both do so for "x.txt", and "?" takes the second x.
TEST(Masks, WildcardsWithoutRegardToCase) {
  const struct {
    const char16_t* name;
    const char16_t* mask;
    bool matches;
  } cases[] = {
      {u"Log.TXT", u"*.txt", true},  {u"log.txt", u"l?g.*", true}, {u"readme", u"*.*", true},
      {u"readme", u"read*.*", true}, {u"readme", u"*.txt", false}, {u"a.b.c", u"*.c", true},
      {u"abc", u"a?", false},        {u"", u"*", true},            {u"x.txt", u"*x*.t?t", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << WideToUtf8(c.name) << " " << WideToUtf8(c.mask);
}

}  // namespace
