// The portable copy: the target's separator, the refusal of the program's own folder and
// of any folder below it, and a copy that takes the user's data folders and keeps its
// data beside itself.
#include "shell/startup/PortableCopy.h"

#include <gtest/gtest.h>

#include <fstream>

#include "FileText.h"
#include "TempFolder.h"
#include "platform/PathResolver.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// The tests follow a portable copy through its three steps: PortableTarget completes the chosen
// path, InsideProgramFolder decides whether it may be used, and GeneratePortableCopy fills it.
// Real folders are made in a TempFolder for the last two. Folder appends the separator, the form
// in which the copy gets its paths.
WideString Folder(const fs::path& Path) { return PathToWide(Path) + u'/'; }

// Binary mode keeps the text byte for byte, and the stream closes at the end of the statement, so
// the file is complete before a copy reads it.
void Write(const fs::path& File, const std::string& Text) {
  fs::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Text;
}

TEST(PortableCopy, TargetEndsWithOneSeparator) {
  // A missing separator is added as a backslash, even after a path with slashes; an existing one
  // of either kind stays.
  EXPECT_EQ(PortableTarget(u"/media/stick/Vorlix"), u"/media/stick/Vorlix\\");
  EXPECT_EQ(PortableTarget(u"/media/stick/Vorlix/"), u"/media/stick/Vorlix/");
  EXPECT_EQ(PortableTarget(u"D:\\Vorlix\\"), u"D:\\Vorlix\\");
}

TEST(PortableCopy, TheProgramFolderAndItsSubFoldersAreRefused) {
  TempFolder dir;
  const fs::path program = dir.Path() / "Program";
  fs::create_directories(program / "Firmware");
  EXPECT_TRUE(InsideProgramFolder(Folder(program), Folder(program)));
  // The answer is the same without the closing separator.
  EXPECT_TRUE(InsideProgramFolder(PathToWide(program), Folder(program)));
  EXPECT_TRUE(InsideProgramFolder(Folder(program / "Firmware"), Folder(program)));
  EXPECT_TRUE(InsideProgramFolder(Folder(program / "New" / "Copy"), Folder(program)));  // not there yet
  // "Program2" begins with the same letters but is a neighbour, so whole folder names must be
  // compared, not just the start of the text.
  EXPECT_FALSE(InsideProgramFolder(Folder(dir.Path() / "Program2"), Folder(program)));
  EXPECT_FALSE(InsideProgramFolder(Folder(dir.Path()), Folder(program)));
}

TEST(PortableCopy, CopyTakesTheUsersDataAndKeepsItBesideItself) {
  TempFolder dir;
  const fs::path program = dir.Path() / "Program", data = dir.Path() / "Data", copy = dir.Path() / "Copy";
  // AppDataFolder is 1 here and must be 0 in the copy, which then looks for its data in its own
  // folder.
  Write(program / "ViewConfig.ini", "[D /ViewConfig [D /AppDataFolder 1 ] ]");
  Write(program / "Firmware" / "Old.IN2", "old");
  Write(program / "Images" / "1.svg", "image");
  Write(data / "Firmware" / "New.IN2", "new");
  Write(data / "Motors_7" / "Motor.stx", "motor");
  fs::create_directories(copy);
  int steps = 0;
  GeneratePortableCopy(Folder(copy), Folder(program), Folder(data), [&] { ++steps; });
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(FileText(copy / "ViewConfig.ini"), "[D /ViewConfig [D /AppDataFolder 0 ] ]");
  EXPECT_EQ(FileText(copy / "Images" / "1.svg"), "image");
  // The user's Firmware folder replaces the program's as a whole; were the two merged, Old.IN2
  // would still be there beside New.IN2.
  EXPECT_FALSE(fs::exists(copy / "Firmware" / "Old.IN2"));
  EXPECT_EQ(FileText(copy / "Firmware" / "New.IN2"), "new");
  EXPECT_EQ(FileText(copy / "Motors_7" / "Motor.stx"), "motor");
  EXPECT_FALSE(fs::exists(copy / "TempFile.txt"));
  // Without per-user data the program's own folders stay.
  const fs::path second = dir.Path() / "Second";
  fs::create_directories(second);
  // An empty data path stands for no per-user data, so no folder is replaced and Old.IN2 is
  // copied.
  GeneratePortableCopy(Folder(second), Folder(program), WideString(), [] {});
  EXPECT_EQ(FileText(second / "Firmware" / "Old.IN2"), "old");
}

}  // namespace
