// Whole-or-nothing writes in a temporary folder: a write left without its commit, one that
// cannot begin, and the permissions the new file takes from the old one. Kills and full
// disks are tested with each kind of file the program writes.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "KilledProcess.h"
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

// A save killed before its commit leaves its temporary; the next save of that target
// removes the temporaries of its name, but not the temporary of a save still under way
// in another process, nor another target's, nor a name of another pattern.
TEST(AtomicFile, TheNextSaveRemovesTheTemporariesOfKilledSaves) {
  TempFolder dir;
  const fs::path file = dir.Path() / "a.txt";
  const fs::path other = dir.Path() / "b.txt";
  for (const fs::path& target : {file, other})
    test::RunKilled(
        [&] {
          TAtomicFile out(target);
          out.WriteLine("torn");
          raise(SIGKILL);
        },
        {});
  for (const char* name : {"a.txt.0zz9ab.tmp", "a.txt.tmp", "a.txt.Upper1.tmp", "a.txt.seven77.tmp"})
    std::ofstream(dir.Path() / name) << "left";
  ASSERT_EQ(Entries(dir.Path()), 6u);
  // A writer that lives on, in another process, until the pipe closes.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(pipeEnds[1]);
    TAtomicFile out(file);
    out.WriteLine("under way");
    char c;
    (void)!read(pipeEnds[0], &c, 1);
    _exit(0);
  }
  close(pipeEnds[0]);
  // Its own save took the killed one's temporary and the stale one of the same pattern.
  while (Entries(dir.Path()) != 5u) usleep(1000);
  WriteFileAtomically(file, "new");
  EXPECT_EQ(FileText(file), "new");
  EXPECT_EQ(Entries(dir.Path()), 6u);  // the file, the other's temporary, three of other names, the live writer's
  // The writer ends without removing its temporary, as if killed.
  close(pipeEnds[1]);
  waitpid(writer, nullptr, 0);
  WriteFileAtomically(other, "other");
  WriteFileAtomically(file, "newer");
  EXPECT_EQ(Entries(dir.Path()), 5u);  // the two files and three of other names
}

// A save over a symbolic link writes the file it names (through a chain of relative and
// absolute links), beside that file, and leaves the links as they were.
TEST(AtomicFile, WritesThroughSymbolicLinks) {
  TempFolder dir;
  fs::create_directories(dir.Path() / "real");
  fs::create_directories(dir.Path() / "links");
  const fs::path real = dir.Path() / "real" / "a.txt";
  std::ofstream(real) << "old";
  fs::create_symlink("../real/a.txt", dir.Path() / "links" / "relative");
  fs::create_symlink(dir.Path() / "links" / "relative", dir.Path() / "links" / "absolute");
  for (const char* link : {"relative", "absolute"}) {
    SCOPED_TRACE(link);
    const std::string text = std::string("through ") + link;
    WriteFileAtomically(dir.Path() / "links" / link, text);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links" / link));
    EXPECT_EQ(FileText(real), text);
    EXPECT_EQ(Entries(dir.Path() / "links"), 2u);
    EXPECT_EQ(Entries(dir.Path() / "real"), 1u);
  }
}

}  // namespace
