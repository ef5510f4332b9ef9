// The real program on its staged data, without a display: the start, the exit code of
// scripts, bad input, and the per-user settings written at the first exit only.
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Launcher.h"
#include "TempFolder.h"
#include "gtest/gtest.h"

namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program with Args; its exit code and what it printed.
  int Run(const std::string& Args) {
    const std::string command = "XDG_DATA_HOME=" + Home.Path().string() + " QT_QPA_PLATFORM= DISPLAY= " +
                                VT_PROGRAM + " " + Args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    Output.clear();
    std::array<char, 256> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe)) Output += buffer.data();
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path User(const char* Name) const { return Home.Path() / "Vorlix/Vorlix-Talk" / Name; }
  std::string Script(const std::string& Text) {
    const fs::path file = Home.Path() / "script.sct";
    std::ofstream(file) << Text;
    return file.string();
  }

  TempFolder Home;
  std::string Output;
};

TEST_F(ProgramTest, StartsWithoutDisplayAndWritesTheSettingsOnce) {
  ASSERT_EQ(Run("-NoForm -NoAuto"), 0) << Output;
  // The first start copied the data and wrote the settings with the keys it added.
  EXPECT_TRUE(fs::exists(User("Motors_7/Art_Description.csv")));
  EXPECT_TRUE(fs::is_directory(User("Configurations/VXC")));
  std::ifstream in(User("ViewConfig.ini"));
  const std::string settings(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(settings.find("/MaxNumberOfTries 5"), std::string::npos) << settings;
  EXPECT_NE(settings.find("/LastIPVersion 4"), std::string::npos);
  struct stat before {}, after {};
  ::stat(User("ViewConfig.ini").c_str(), &before);
  ASSERT_EQ(Run("-NoForm -NoAuto"), 0) << Output;
  ::stat(User("ViewConfig.ini").c_str(), &after);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

// A per-user ViewConfig.ini that cannot be read is set aside as ViewConfig.bak, which
// the message at start says, and the defaults are in force and written at exit.
TEST_F(ProgramTest, ACorruptViewConfigIsSetAsideAndSaid) {
  ASSERT_EQ(Run("-NoForm -NoAuto"), 0) << Output;
  std::ofstream(User("ViewConfig.ini"), std::ios::trunc) << "[D /ViewConfig [D /UPIDDispMode 'DEC' ";
  ASSERT_EQ(Run("-NoForm -NoAuto"), 0) << Output;
  EXPECT_NE(Output.find("ViewConfig.ini could not be read ("), std::string::npos) << Output;
  EXPECT_NE(Output.find("it has been set aside as ViewConfig.bak and the default settings are used"), std::string::npos)
      << Output;
  std::ifstream aside(User("ViewConfig.bak"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "[D /ViewConfig [D /UPIDDispMode 'DEC' ");
  std::ifstream in(User("ViewConfig.ini"));
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {}).find("/UPIDDispMode 'HEX'"), std::string::npos);
}

TEST_F(ProgramTest, TheScriptsResultIsTheExitCode) {
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script("[B 7 ]\r\n")), 7) << Output;
  EXPECT_NE(Output.find("7"), std::string::npos);
  // A text result is no exit code.
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script("[B 'done' ]\r\n")), 0) << Output;
  // A missing script counts as run: the program does not wait for it.
  EXPECT_EQ(Run("-NoForm -script:" + (Home.Path() / "none.sct").string()), 0) << Output;
}

// A script that cannot run or fails names its file, line and error on standard error,
// and the run ends with 255, whatever its stack held.
TEST_F(ProgramTest, AFailingScriptSaysWhyAndEndsWith255) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"[B 3\r\n  nosuch\r\n]\r\n", "[script.sct, 2] Runtime error: object with name 'nosuch' not found"},
      {"[B 3\r\n  [A\r\n", "[script.sct, 3] Syntax error: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(c.text)), 255) << Output;
    EXPECT_NE(Output.find(c.said), std::string::npos) << Output;
  }
}

TEST_F(ProgramTest, BadInputEndsTheStartNamingIt) {
  const struct {
    const char* args;
    const char* named;
  } cases[] = {{"-NoForm -NoAuto -INIFile:Other.ini", "Other.ini"}, {"-NoForm -NoAuto -ZI2BAUD:fast", "ZI2BAUD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args;
    EXPECT_NE(Output.find(c.named), std::string::npos) << Output;
  }
}

// A script's values, nested, shared and dropped, and the start's own all end before
// the process does: no sanitizer report, no value refused after its pool was gone.
TEST_F(ProgramTest, AScriptRunEndsCleanly) {
  const std::string script = "[B /shared [A 1 'two' 3.5 #1] def [D /a shared /b [A shared [D /c shared]]] pop 0 ]\r\n";
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script)), 0) << Output;
  for (const char* trouble : {"Sanitizer", "runtime error", "released after"})
    EXPECT_EQ(Output.find(trouble), std::string::npos) << Output;
}

}  // namespace

namespace {

// The run command's drive: a pseudo-terminal reached through a link at a fixed path,
// which a stop by SIGTERM removes again.
TEST(RunCommandDrive, LinkLivesWhileTheDriveRuns) {
  TempFolder tmp;
  const fs::path link = tmp.Path() / "drive1.pty";
  {
    drivesim::TDriveSim sim({"--pty=" + link.string(), "--udp4"});
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), sim.Ptys().at(0));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

}  // namespace
