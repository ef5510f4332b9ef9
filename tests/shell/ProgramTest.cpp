// The real program on its staged data, without a display: the start, the exit code of
// scripts, bad input, and the per-user settings written at the first exit only.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DriveValues.h"
#include "FileText.h"
#include "Launcher.h"
#include "forms/ChildProgram.h"
#include "TempFolder.h"
#include "gtest/gtest.h"

namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program with Args; its exit code and what it printed.
  int Run(const std::string& Args, const std::string& Program = VT_PROGRAM) {
    const std::string command = "XDG_DATA_HOME=" + Home.Path().string() + " QT_QPA_PLATFORM= DISPLAY= " +
                                Program + " " + Args + " 2>&1";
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
  // The window classes are there without windows and say why they give no object.
  for (const char* name : {"Form", "FileDialog", "LogMemo"}) {
    EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(std::string("[B /w ") + name + " def 0 ]\r\n")), 255) << Output;
    EXPECT_NE(Output.find(std::string("The script class '") + name +
                          "' needs windows, which the program leaves out with -NoForm"),
              std::string::npos)
        << Output;
  }
  // A script file that is not there: the program does not wait for it, and says so.
  const std::string missing = (Home.Path() / "none.sct").string();
  EXPECT_EQ(Run("-NoForm -script:" + missing), 255) << Output;
  EXPECT_NE(Output.find("[" + missing + "] The script file does not exist"), std::string::npos) << Output;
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

// The sample release's install script of "Switch Interface", run as the switch runs it
// with the choice on its stack: it records the release, port and choice in the log.
TEST_F(ProgramTest, TheSampleInstallScriptRecordsTheChoice) {
  const std::string script =
      "[B\r\n"
      "  /Out '' def /log [B /Out exch def] def\r\n"
      "  [D /MI_PortName 'ETH' /MI_PortType 'UDP' /MI_SelectedIntf /None /MI_SelectedAppl /ApplServo\r\n"
      "     /MI_UserName 'SERVICE' /MI_Password '' /MI_BaudRate '' /MI_ReleaseVersion 'VX2 4.1.0 Sim' ]\r\n"
      "  '" + (fs::path(VT_PROGRAM).parent_path() / "Firmware/Releases/VX2_V4S1/InstallIntf.sct").string() +
      "' loadobj exec\r\n"
      "  Out 'Switch Interface: VX2 4.1.0 Sim on ETH: None, ApplServo' eq [B 42] [B 1] ifelse\r\n"
      "]\r\n";
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script)), 42) << Output;
}

// The classes that reach the wire in the whole program: the drive's rate query as raw
// serial bytes on its pseudo-terminal, and a login datagram to its UDP address.
TEST_F(ProgramTest, ScriptsTalkRawSerialAndUdp) {
  // The script's UDP port talks to a drive's port 20000: a loopback address of this test
  // run's own keeps runs side by side apart.
  const unsigned pid = static_cast<unsigned>(getpid());
  const unsigned c = (pid >> 8) % 254 + 1, d = pid % 254 + 1;
  drivesim::TDriveSim sim({"--pty", "--udp4=127.57." + std::to_string(c) + "." + std::to_string(d) + ":20000"});
  const std::string script =
      "[B\r\n"
      "  /c Comm def '" +
      sim.Ptys()[0] +
      "' 115200 c.Open /b 16 c.CreateBuffer def '@A5@02@0F@0F@00' c.SendString\r\n"
      "  b 5000 7 c.WaitForCount c.GetExpired not b 1 2 c.CopyBuffer '@A5@04' eq and c.Close /serial exch def\r\n"
      "  /e ETHComPort def e.Open " +
      std::to_string((127LL << 24) + (57 << 16) + (c << 8) + d) +
      " 0 '@01' e.SendData\r\n"
      "  5000 e.WaitResponse e.GetExpired not e.GetDataStr 0 2 getsubstr '@01@00' eq and e.Close /udp exch def\r\n"
      "  serial udp and [B 42] [B serial [B 3] [B 2] ifelse] ifelse\r\n"
      "]\r\n";
  // 2: the serial line failed, 3: UDP.
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script)), 42) << Output;
}

// The script classes in the whole program, on a program folder with its drive running
// as the run command makes it: a table written and read back by LogFile, a wait on a
// Timer, events of the demo plug-in's objects recorded and played, objects of both its
// classes; the script's result is the exit code.
TEST_F(ProgramTest, ScriptClassesServeAScript) {
  TempFolder dir;
  const fs::path program = vt::test::ProgramFolder(dir.Path(), true);
  fs::create_directories(dir.Path() / "plugins");
  fs::copy_file(VT_DEMO_PLUGIN, dir.Path() / "plugins" / "libvtdemo.so");
  drivesim::TDriveSim sim({"--pty=" + (dir.Path() / "drive1.pty").string(), "--udp4", "--user-password=",
                           "--command-set=3"});
  const std::string table = (Home.Path() / "table.txt").string();
  const std::string script =
      "[B\r\n"
      "  /f LogFile def ';' f.SetDelimiter\r\n"
      "  '" + table + "' 1 f.Open 1 f.WriteInt f.WriteDelimiter 2.5 f.WriteReal f.WriteLine\r\n"
      "  'x' f.WriteString f.WriteDelimiter -3 f.WriteInt f.WriteLine f.Close\r\n"
      "  '" + table + "' 0 f.Open f.ReadLine '1;2.5' eq f.ReadLine 'x;-3' eq and f.Eof and f.Close\r\n"
      "  /t Timer def 50 t.Start t.IsExpired not and [B t.IsExpired [B exitloop] if] loop t.TicksToGo 0 lt and\r\n"
      "  '" + (dir.Path() / "plugins" / "libvtdemo.so").string() + "' loadclass\r\n"
      "  /e EventDispatcher def /OnEv [B /Handle get] def /id /OnEv e.RegisterEventProcedure def\r\n"
      "  /d Demo def /o Other def id d.fire e.StartRecording id d.fire id o.fire e.StopRecording id o.fire e.Play\r\n"
      "  o.handle eq exch d.handle eq and and 3 d.scale 6 eq and 3 o.scale 9 eq and\r\n"
      "  [B 42] [B 1] ifelse\r\n"
      "]\r\n";
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script), program.string()), 42) << Output;
  EXPECT_EQ(FileText(table), "1;2.5\r\nx;-3\r\n");
}

// The drive classes in the whole program, on the drive the run command logs in as
// "Box1": words written and read back through "TalkInterface", a 4 KiB flash block
// written by "BlockWriter" and read back by "FlashBlockReader". The script starts with
// the automatic login and waits for it, reading a word until the drive answers it.
TEST_F(ProgramTest, DriveClassesServeAScript) {
  TempFolder dir;
  const fs::path program = vt::test::ProgramFolder(dir.Path(), true);
  drivesim::TDriveSim sim({"--pty=" + (dir.Path() / "drive1.pty").string(), "--udp4", "--user-password=",
                           "--command-set=3"});
  const std::string script =
      "[B\r\n"
      "  /T 'Box1' Create:TalkInterface def /Pause Timer def\r\n"
      "  [B $3000 T.ReadMemory T.GetResult 0 eq [B exitloop] if 50 Pause.Start [B Pause.IsExpired [B exitloop] if] "
      "loop] loop\r\n"
      "  $3000 $12345678 T.WriteMemory $3000 T.ReadMemory T.GetData $12345678 eq\r\n"
      "  /Bytes '' 0 1 255 [B chr add] for def\r\n"
      "  /W 'Box1' Create:BlockWriter def $2000 #1 W.Put 1 1 16 [B pop Bytes W.PutBinData] for\r\n"
      "  W.Execute W.GetResult 0 eq and W.GetSize 4096 eq and\r\n"
      "  /F 'Box1' Create:FlashBlockReader def $2000 2048 F.ReadFlashBlock F.GetResult 0 eq and\r\n"
      "  1 1 16 [B pop 256 F.GetBinData Bytes eq and] for\r\n"
      "  [B 0] [B 1] ifelse\r\n"
      "]\r\n";
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script), program.string()), 0) << Output;
  std::size_t flashWrites = 0;
  for (const std::string& line : sim.LogLines()) flashWrites += line.find("pty0 in: 32 ") != std::string::npos;
  EXPECT_GE(flashWrites, 16u) << Output;
}

// The device classes in the whole program: a script creates a device on a UDP drive
// (port 20000 of a loopback address of its own), reads a parameter in display units and
// raw, writes one, reads a unit's scale, saves and reloads the configuration, hands the
// device to the main state machine and destroys it.
TEST_F(ProgramTest, DeviceClassesServeAScript) {
  TempFolder dir;
  const fs::path program = vt::test::ProgramFolder(dir.Path(), true);
  const std::string address = "127.59." + std::to_string(::getpid() % 250 + 1) + ".1";
  drivesim::TDriveSim sim({"--udp4=" + address + ":20000", "--user-password="});
  const std::string config = (Home.Path() / "drive.vxc2").string();
  const std::string script =
      "[B\r\n"
      "  /D Create:Device def\r\n"
      "  'PortName' 'ETH' 'IPAddress' '" +
      address +
      "' 'UserName' 'GUEST' 'Password' '' 4 'SCRIPTBOX' 'VorlixOnline'\r\n"
      "  D.CreateDevice 'DeviceStatus' D.GetDeviceVar 'Started' eq\r\n"
      "  /P Create:ParameterService def 'SCRIPTBOX' P.Connect\r\n"
      "  P.PrepareUpdate 12289 P.UpdateParameter P.ExecuteUpdate 12289 P.GetParameterValue '20' eq and\r\n"
      "  P.PrepareModify 12289 '25' P.SetParameterValue P.ExecuteModify\r\n"
      "  P.PrepareUpdate 12289 P.UpdateParameter P.ExecuteUpdate 12289 P.GetIntValue 2500 eq and P.Disconnect\r\n"
      "  /U Create:UnitService def 'SCRIPTBOX' U.Connect 'Metric' 5 U.GetScale 0.0001 eq and\r\n"
      "  '" +
      config + "' D.SaveConfiguration and '" + config +
      "' D.LoadConfiguration and\r\n"
      "  D.OpenDevice D.DestroyDevice 'SCRIPTBOX' D.DeviceExists not and\r\n"
      "  [B 0] [B 1] ifelse\r\n"
      "]\r\n";
  EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script), program.string()), 0) << Output;
  EXPECT_TRUE(fs::exists(config));
}

// A parameter write a script makes without windows that the drive does not take ends the
// script with an error naming it, and the program with 255: on a running drive (the stop
// question goes to standard error and is taken as Cancel) and on a drive that refuses it.
TEST_F(ProgramTest, AWriteTheDriveDoesNotTakeFailsTheScript) {
  TempFolder dir;
  const fs::path program = vt::test::ProgramFolder(dir.Path(), true);
  const struct {
    const char* fault;
    const char* upid;
    const char* said;
  } cases[] = {
      {"--running=1", "4096",
       "Parameter 'Maximum velocity' (UPID 1000h) was not written: the drive runs and was not stopped"},
      {"--fail-writes=0x3001:1", "12289", "(UPID 3001h) was not written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string address = "127.58." + std::to_string(::getpid() % 250 + 1) + ".1";
    drivesim::TDriveSim sim({"--udp4=" + address + ":20000", "--user-password=", c.fault});
    const std::string before = vt::test::DriveValue(sim, static_cast<std::uint16_t>(std::stoi(c.upid)));
    const std::string script =
        "[B\r\n"
        "  /D Create:Device def\r\n"
        "  'PortName' 'ETH' 'IPAddress' '" + address + "' 'UserName' 'GUEST' 'Password' '' 4 'SCRIPTBOX'\r\n"
        "  'VorlixOnline' D.CreateDevice /P Create:ParameterService def 'SCRIPTBOX' P.Connect\r\n"
        "  P.PrepareModify " + std::string(c.upid) + " '3' P.SetParameterValue P.ExecuteModify 0\r\n"
        "]\r\n";
    EXPECT_EQ(Run("-NoForm -NoAuto -script:" + Script(script), program.string()), 255) << Output;
    EXPECT_NE(Output.find(c.said), std::string::npos) << Output;
    EXPECT_EQ(vt::test::DriveValue(sim, static_cast<std::uint16_t>(std::stoi(c.upid))), before);
  }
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
