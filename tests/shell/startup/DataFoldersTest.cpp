// The first start's copy of the bundled data folders and the two-column CSV reader.
#include "shell/startup/DataFolders.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>

#include "KilledProcess.h"
#include "ShellFixture.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class DataFoldersTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    WriteFile("Motors_7/Art_Description.csv", "1;A\r\n");
    WriteFile("Firmware/VXOS.IN2", "os");
    WriteFile("RepoData/r.txt", "repo");
    WriteFile("MCData/MotionCmdList.csv", "FILETYPE;MOTIONCMDLIST\r\n");
    WriteFile("Configurations/VXC/Default.vxc2", "recordings");
    SetAppDataDir(u"P");
  }
  fs::path User(const char* Name) const { return WideToPath(AppDataDir) / Name; }
  // Copies into the per-user folders, counting the start-up window's appearances.
  void Copy(bool InAppDataDir = true) {
    CopyFirstStartData(InAppDataDir, [this](bool Show) { Shown += Show ? 1 : 0; });
  }
  int Shown = 0;
};

TEST_F(DataFoldersTest, FirstStartCopiesTheBundledFolders) {
  Copy();
  EXPECT_TRUE(fs::exists(User("Motors_7/Art_Description.csv")));
  EXPECT_TRUE(fs::exists(User("Firmware/VXOS.IN2")));
  EXPECT_TRUE(fs::exists(User("RepoData/r.txt")));
  EXPECT_TRUE(fs::exists(User("MCData/MotionCmdList.csv")));
  EXPECT_TRUE(fs::exists(User("Configurations/VXC/Default.vxc2")));
  EXPECT_FALSE(fs::exists(User("Configurations/VXC/Default.vxc2.new")));
  EXPECT_FALSE(fs::exists(User("CopyFile.txt")));
  EXPECT_EQ(Shown, 1);
  // A second start finds them and copies nothing, so a user's change stays.
  std::ofstream(User("Firmware/VXOS.IN2")) << "mine";
  std::ofstream(User("Configurations/VXC/Default.vxc2")) << "my recordings";
  Copy();
  EXPECT_EQ(Shown, 1);
  for (const auto& [file, text] :
       {std::pair{"Firmware/VXOS.IN2", "mine"}, {"Configurations/VXC/Default.vxc2", "my recordings"}}) {
    std::ifstream in(User(file));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
}

TEST_F(DataFoldersTest, AnInterruptedCopyStartsOver) {
  fs::create_directories(User("Motors_7"));
  fs::create_directories(User("Firmware"));
  std::ofstream(User("Motors_7/half.csv")) << "left over";
  std::ofstream(User("CopyFile.txt"));
  Copy();
  EXPECT_FALSE(fs::exists(User("Motors_7/half.csv")));
  EXPECT_TRUE(fs::exists(User("Motors_7/Art_Description.csv")));
  EXPECT_TRUE(fs::exists(User("Firmware/VXOS.IN2")));
  EXPECT_FALSE(fs::exists(User("CopyFile.txt")));
}

// With the data in the program folder, a marker that an earlier per-user copy left
// behind neither empties the program's own folders nor copies anything.
TEST_F(DataFoldersTest, DataInTheProgramFolderAreNeverTouched) {
  const TDataFolders folders = DataFoldersIn(false);
  EXPECT_EQ(folders.MotorFiles, WorkDir + u"Motors_7/");
  fs::create_directories(WideToPath(AppDataDir));
  std::ofstream(User("CopyFile.txt"));
  Copy(false);
  EXPECT_EQ(Shown, 0);
  EXPECT_TRUE(fs::exists(Data("Motors_7/Art_Description.csv")));
  EXPECT_TRUE(fs::exists(Data("Firmware/VXOS.IN2")));
  EXPECT_FALSE(fs::exists(User("Motors_7")));
}

// What a folder holds: its files, relative path and contents, in order; "absent" when
// it does not exist.
std::string Holds(const fs::path& Folder) {
  if (!fs::exists(Folder)) return "absent";
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(Folder))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), Folder).string()].assign(std::istreambuf_iterator<char>(in), {});
    }
  std::string text;
  for (const auto& [name, contents] : files) text += name + "=" + contents + ";";
  return text;
}

// A copy killed at random moments, over an interrupted earlier copy (both folders
// replaced) and on a first start (both made): each per-user folder is the old one or
// the new one, whole; the next start completes the copy and leaves nothing beside.
TEST_F(DataFoldersTest, ACopyKilledAtAnyMomentLeavesTheOldFolderOrTheNew) {
  const std::string filler(16384, 'x');
  for (int i = 0; i < 40; ++i)
    for (const char* folder : {"Motors_7", "Firmware/OlderReleases"})
      WriteFile(std::string(folder) + "/f" + std::to_string(i), "new " + std::to_string(i) + filler);
  const std::string newMotors = Holds(Data("Motors_7")), newFirmware = Holds(Data("Firmware"));
  const auto oldFolders = [&] {
    for (const char* folder : {"Motors_7", "Firmware"}) {
      fs::remove_all(User(folder));
      fs::create_directories(User(folder));
      std::ofstream(User(folder) / "f0") << "old";
    }
    std::ofstream(User("CopyFile.txt"));
  };
  oldFolders();
  const std::string oldMotors = Holds(User("Motors_7")), oldFirmware = Holds(User("Firmware"));
  const auto started = std::chrono::steady_clock::now();
  Copy();
  const auto copyTime =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(20240612);
  std::uniform_int_distribution<std::int64_t> delay(1, std::max<std::int64_t>(2, copyTime.count() * 5 / 4));
  for (int run = 0; run < 200; ++run) {
    const bool replacing = run % 2 == 0;
    SCOPED_TRACE((replacing ? "replacing, run " : "first start, run ") + std::to_string(run));
    if (replacing) {
      oldFolders();
    } else {
      for (const char* folder : {"Motors_7", "Firmware", "RepoData", "CopyFile.txt"}) fs::remove_all(User(folder));
    }
    test::RunKilled([&] { CopyFirstStartData(true, [](bool) {}); }, std::chrono::microseconds(delay(random)));
    const std::string motors = Holds(User("Motors_7")), firmware = Holds(User("Firmware"));
    EXPECT_TRUE(motors == newMotors || motors == (replacing ? oldMotors : "absent")) << motors.substr(0, 80);
    EXPECT_TRUE(firmware == newFirmware || firmware == (replacing ? oldFirmware : "absent")) << firmware.substr(0, 80);
    // An unfinished replacement is done again at the next start.
    if (replacing && (motors != newMotors || firmware != newFirmware)) {
      EXPECT_TRUE(fs::exists(User("CopyFile.txt")));
    }
  }
  Copy();
  EXPECT_EQ(Holds(User("Motors_7")), newMotors);
  EXPECT_EQ(Holds(User("Firmware")), newFirmware);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(WideToPath(AppDataDir))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Configurations", "Firmware", "MCData", "Motors_7", "RepoData"}));
  // The default recordings whole, nothing beside them.
  EXPECT_EQ(Holds(User("Configurations")), "VXC/Default.vxc2=recordings;");
}

TEST_F(DataFoldersTest, CsvKeepsTheFirstOfARepeatedKey) {
  WriteFile("names.csv", " 0150-1 ; Motor A \r\nno separator\r\n0150-2;B;x\r\n0150-1;C\r\n0150-1;D\r\n");
  std::map<AnsiString, AnsiString> names;
  FillDictFrom2ColumnCsv(names, PathToWide(Data("names.csv")));
  EXPECT_EQ(names, (std::map<AnsiString, AnsiString>{{"0150-1", "Motor A"}, {"0150-2", "B;x"}}));
  EXPECT_EQ(Catcher->Messages.size(), 2u);  // one per repetition
  EXPECT_NE(Catcher->Messages.at(0).find("Duplicate keys in csv file: "), std::string::npos);
  FillDictFrom2ColumnCsv(names, PathToWide(Data("none.csv")));
  EXPECT_NE(Catcher->Messages.back().find("Error loading file from: "), std::string::npos);
}

}  // namespace
