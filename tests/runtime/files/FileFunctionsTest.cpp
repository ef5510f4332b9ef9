/*
 * Runs the folder and file functions on real trees in a temporary folder and compares what is on
 * the disk afterwards. Paths go in as wide text, with backslashes, slashes or no separator at the
 * end, as the functions must accept them. Where a function may report to the user, a
 * TMessageCatcher collects the messages, so a test can demand either none or one exact text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "RuntimeTestUtil.h"
#include "TempFolder.h"
#include "platform/PathResolver.h"
#include "runtime/files/FileFunctions.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Creates the folders above the file and replaces what it held. The stream lives for one statement
// only, so the text is on the disk when the function returns.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The folder as the Windows-style text the callers pass, with a trailing separator.
WideString Dir(const fs::path& p) { return PathToWide(p) + u"\\"; }

// The target is merged with the source, not replaced by it: a.txt exists in both and is
// overwritten, while keep.txt exists only in the target and survives.
TEST(Folders, CopyAllFilesRecursesAndOverwrites) {
  TempFolder tmp;
  WriteFile(tmp.Path() / "src" / "a.txt", "new a");
  WriteFile(tmp.Path() / "src" / "Sub" / "Deeper" / "b.txt", "b");
  WriteFile(tmp.Path() / "dst" / "a.txt", "old a");
  WriteFile(tmp.Path() / "dst" / "keep.txt", "keep");
  // A copy keeps the original's time stamp.
  const auto stamp = fs::last_write_time(tmp.Path() / "src" / "a.txt") - std::chrono::hours(30);
  // Set 30 hours back, so that a copy stamped with the time of copying could not pass.
  fs::last_write_time(tmp.Path() / "src" / "a.txt", stamp);
  TMessageCatcher messages;
  CopyAllFiles(Dir(tmp.Path() / "src"), Dir(tmp.Path() / "dst"));
  EXPECT_EQ(FileText(tmp.Path() / "dst" / "a.txt"), "new a");
  EXPECT_EQ(fs::last_write_time(tmp.Path() / "dst" / "a.txt"), stamp);
  EXPECT_EQ(FileText(tmp.Path() / "dst" / "Sub" / "Deeper" / "b.txt"), "b");
  EXPECT_EQ(FileText(tmp.Path() / "dst" / "keep.txt"), "keep");
  EXPECT_TRUE(messages.Messages.empty());

  // The target is created one level deep.
  CopyAllFiles(Dir(tmp.Path() / "src"), Dir(tmp.Path() / "fresh"));
  EXPECT_EQ(FileText(tmp.Path() / "fresh" / "Sub" / "Deeper" / "b.txt"), "b");

  const WideString missing = Dir(tmp.Path() / "none");
  // A missing source gives one message, which names the folder as it was passed, with its
  // separator, and the target is not even created.
  CopyAllFiles(missing, Dir(tmp.Path() / "dst2"));
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_EQ(messages.Messages[0], "Directory " + WideToUtf8(missing) + " does not exists.");
  EXPECT_FALSE(fs::exists(tmp.Path() / "dst2"));
}

TEST(Folders, DeleteFolderRemovesTreeButNotLinkedFolders) {
  TempFolder tmp;
  const fs::path folder = tmp.Path() / "gone";
  WriteFile(folder / "a.txt", "a");
  WriteFile(folder / "Sub" / "b.txt", "b");
  WriteFile(tmp.Path() / "outside" / "precious.txt", "p");
  // The link inside the folder points to a tree outside it. Deleting must remove the link itself
  // and not follow it, or precious.txt would be lost.
  fs::create_directory_symlink(tmp.Path() / "outside", folder / "link");
  TMessageCatcher messages;
  glDeleteFolder(PathToWide(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(FileText(tmp.Path() / "outside" / "precious.txt"), "p");
  EXPECT_TRUE(messages.Messages.empty());

  glDeleteFolder(PathToWide(folder));  // a missing folder: nothing happens
  EXPECT_TRUE(messages.Messages.empty());

  // A name with doubled separators still finds every entry.
  WriteFile(tmp.Path() / "twice" / "c.txt", "c");
  // The literal stands for two backslashes, so the folder's path has an empty part in the middle.
  glDeleteFolder(PathToWide(tmp.Path()) + u"\\\\twice");
  EXPECT_FALSE(fs::exists(tmp.Path() / "twice"));
}

// The answer comes from creating a file in the folder and removing it again, so it must be false
// for a missing folder and for a path that is a file, and must leave no trace where it is true.
TEST(Folders, WritableProbe) {
  TempFolder tmp;
  EXPECT_TRUE(IsDictionaryWritable(PathToWide(tmp.Path())));
  EXPECT_TRUE(IsDictionaryWritable(Dir(tmp.Path())));
  EXPECT_TRUE(IsDictionaryWritable(PathToWide(tmp.Path()) + u"/"));
  EXPECT_TRUE(fs::is_empty(tmp.Path()));  // the probe is gone again
  EXPECT_FALSE(IsDictionaryWritable(PathToWide(tmp.Path() / "missing")));
  WriteFile(tmp.Path() / "file", "x");
  EXPECT_FALSE(IsDictionaryWritable(PathToWide(tmp.Path() / "file")));

  // A user's file of the probe's name is neither emptied nor deleted.
  WriteFile(tmp.Path() / "Dummyfile.txt", "mine");
  EXPECT_TRUE(IsDictionaryWritable(PathToWide(tmp.Path())));
  EXPECT_EQ(FileText(tmp.Path() / "Dummyfile.txt"), "mine");
  // Only "file" and "Dummyfile.txt" are left: the probe made way for the user's file and still
  // cleaned up after itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 2);
}

// Only the one digit may change. Comment, line ends and blanks stay byte for byte, the old text
// goes to a .bak file, and the .new file is gone at the end.
TEST(Folders, ChangeConfigViewChangesTheValueInTheWholeText) {
  TempFolder tmp;
  const fs::path file = tmp.Path() / "ViewConfig.ini";
  const std::string text =
      "% view settings\r\n[D /ViewConfig [D /Width 800 ]\r\n /InstallConfig [D /AppDataFolder 1 ] ]\r\n";
  WriteFile(file, text);
  ChangeConfigView(Dir(tmp.Path()));
  std::string expected = text;
  // "AppDataFolder " has 14 characters, so this is the place of the 1.
  expected[expected.find("AppDataFolder 1") + 14] = '0';
  EXPECT_EQ(FileText(file), expected);
  EXPECT_EQ(FileText(tmp.Path() / "ViewConfig.bak"), text);  // the previous version
  EXPECT_FALSE(fs::exists(tmp.Path() / "ViewConfig.ini.new"));

  const std::string without = "[D /ViewConfig [D /Width 800 ] ]";
  WriteFile(file, without);
  // Without the entry the text must come out unchanged, with nothing added.
  ChangeConfigView(Dir(tmp.Path()));
  EXPECT_EQ(FileText(file), without);

  fs::remove(file);
  ChangeConfigView(Dir(tmp.Path()));  // no file: nothing happens
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
