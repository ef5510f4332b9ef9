// Whole-or-nothing writes in a temporary folder: a write left without its commit, one that
// cannot begin, and the permissions the new file takes from the old one. Kills and full
// disks are tested with each kind of file the program writes.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "TempFolder.h"
#include "platform/Exceptions.h"

namespace fs = std::filesystem;
using namespace vt;

namespace {

std::size_t Entries(const fs::path& Folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()));
}

TEST(AtomicFile, WithoutCommitTheOldFileStaysAndNoTemporary) {
  TempFolder dir;
  const fs::path file = dir.Path() / "a.txt";
  std::ofstream(file, std::ios::binary) << "old";
  {
    TAtomicFile out(file);
    out.WriteLine("new");
    EXPECT_EQ(Entries(dir.Path()), 2u);  // the temporary beside it
  }
  EXPECT_EQ(FileText(file), "old");
  EXPECT_EQ(Entries(dir.Path()), 1u);
  // A bigger write than the buffer goes out whole.
  const std::string big(3 * kAtomicFileBufferSize + 7, 'x');
  WriteFileAtomically(file, big);
  EXPECT_EQ(FileText(file), big);
  EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(AtomicFile, AFileThatCannotBeginRaisesAndChangesNothing) {
  TempFolder dir;
  const fs::path inFile = dir.Path() / "plain" / "a.txt";
  std::ofstream(dir.Path() / "plain") << "a file, no folder";
  try {
    WriteFileAtomically(inFile, "x");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + inFile.string() + "\". ", 0), 0u) << e.Message();
  }
  // A folder in the target's place: the rename fails, the folder and nothing else stays.
  fs::create_directories(dir.Path() / "folder" / "inside");
  EXPECT_THROW(WriteFileAtomically(dir.Path() / "folder", "x"), Exception);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "folder" / "inside"));
  EXPECT_EQ(Entries(dir.Path()), 2u);
}

TEST(AtomicFile, TheNewFileKeepsTheOldPermissions) {
  TempFolder dir;
  const fs::path file = dir.Path() / "a.txt";
  std::ofstream(file) << "old";
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(file, "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
