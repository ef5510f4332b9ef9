// A script's device in the running program with its windows, in a child process offscreen:
// created on a UDP drive, handed to the main state machine, which files it, and destroyed;
// the machine is ready again and holds no device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "InChild.h"
#include "Launcher.h"
#include "OffscreenApp.h"
#include "TempFolder.h"
#include "devices/DeviceManager.h"
#include "platform/Dialogs.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;
using vt::test::ExpectChildPasses;
using vt::test::RunPolled;

namespace {

// 0 when the machine forgot the device; else the code of what it kept.
int OpenAndDestroy(const std::filesystem::path& Home) {
  const TOffscreenApp app(Home);
  const std::string address = "127.60." + std::to_string(::getpid() % 250 + 1) + ".1";
  drivesim::TDriveSim sim({"--udp4=" + address + ":20000", "--user-password="});
  const std::filesystem::path script = Home / "device.sct";
  std::ofstream(script, std::ios::binary)
      << "[B\r\n  /D Create:Device def\r\n  'PortName' 'ETH' 'IPAddress' '" << address
      << "' 'UserName' 'GUEST' 'Password' '' 4 'SCRIPTBOX' 'VorlixOnline' D.CreateDevice\r\n"
         "  D.OpenDevice D.DestroyDevice 0\r\n]\r\n";
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto", "-script:" + script.string()});
  std::u16string result;
  SetShowMessageHandler([&](const std::u16string& Text) { result = Text; });
  form.FormCreate();
  // The child ends here, without destructors: the drive's folder goes first.
  const auto end = [](int Code) {
    drivesim::TDriveSim::RemoveEveryFolder();
    std::_Exit(Code);
  };
  RunPolled(form, std::chrono::seconds(60), [&] { end(9); }, [&] {
    if (result != u"0") return;
    if (DeviceManager()->DeviceExists("SCRIPTBOX")) end(10);
    if (form.CurrentDevice) end(11);
    end(form.MainState == TMainForm::stReady ? 0 : 12);
  });
  return 8;
}

TEST(ScriptDevices, AnOpenedDeviceDestroyedLeavesTheMachineReadyAndEmpty) {
  TempFolder home;
  ExpectChildPasses([&] { return OpenAndDestroy(home.Path()); });
}

}  // namespace
