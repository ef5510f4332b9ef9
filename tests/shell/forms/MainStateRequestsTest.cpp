// The requests into the main state machine: each acts only in the ready state, except
// that a scan asked for while the serial port is being handed back is remembered, and
// the baud-rate tool's release moves only its own hold on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Launcher.h"
#include "OnlineDevicesFixture.h"
#include "TempFolder.h"
#include "platform/Dialogs.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;

namespace {

using MainStateRequests = OnlineDevicesTest;

TEST_F(MainStateRequests, OnlyTheReadyMachineTakesARequest) {
  using enum TMainState;
  TMainForm form(u"/nonexistent/vorlixtalk", {});
  TDevice* scripted = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  const struct {
    const char* name;
    std::function<void()> request;
  } requests[] = {
      {"offline", [&] { form.CreateDevice(nullptr, "VorlixOffline"); }},
      {"create offline, lower case", [&] { form.CreateDevice(nullptr, "vorlixcreateoffline"); }},
      {"create offline, older release", [&] { form.CreateDevice(nullptr, "VorlixCreateOfflineOldRel"); }},
      {"from a project", [&] { form.CreateDevice(nullptr, "RODUZAVOVIZADAROV"); }},
      {"manual login", [&] { form.CreateDevice(nullptr, "ManualLogin"); }},
      {"with port", [&] { form.CreateDeviceWithPar(nullptr, "VorlixOnline", "ttyS3"); }},
      {"script's device", [&] { form.SetMainStatestWait(scripted); }},
      {"scan", [&] { form.StartETHScanning(); }},
      {"baud-rate hold", [&] { form.SendBaudRate(); }},
      {"baud-rate release", [&] { form.ResetSendBaudrate(); }},
  };
  // The state each request leaves, from each state.
  const struct {
    TMainState from;
    TMainState after[std::extent_v<decltype(requests)>];
  } table[] = {
      {stReady,
       {stOpenDeviceOffline, stCreateDeviceOffline, stCreateDeviceOfflineOldRel, stOpenDeviceOfflineDict, stReady,
        stOpenDeviceWithPar, stWaitDevice, stETHScanForDevices, stprepSendComBaudrate, stReady}},
      {stWaitDevice,
       {stWaitDevice, stWaitDevice, stWaitDevice, stWaitDevice, stWaitDevice, stWaitDevice, stWaitDevice,
        stWaitDevice, stWaitDevice, stWaitDevice}},
      {stprepSendComBaudrate,
       {stprepSendComBaudrate, stprepSendComBaudrate, stprepSendComBaudrate, stprepSendComBaudrate,
        stprepSendComBaudrate, stprepSendComBaudrate, stprepSendComBaudrate, stprepSendComBaudrate,
        stprepSendComBaudrate, stGetComBaudrate}},
      {stGetComBaudrate,
       {stGetComBaudrate, stGetComBaudrate, stGetComBaudrate, stGetComBaudrate, stGetComBaudrate, stGetComBaudrate,
        stGetComBaudrate, stGetComBaudrate, stGetComBaudrate, stGetComBaudrate}},
  };
  for (const auto& row : table)
    for (std::size_t i = 0; i < std::size(requests); ++i) {
      form.MainState = row.from;
      form.CurrentDevice = nullptr;
      form.ScanningRequest = false;
      requests[i].request();
      EXPECT_EQ(form.MainState, row.after[i]) << "from " << int(row.from) << ": " << requests[i].name;
      // A scan during the hand-back is remembered; nowhere else.
      EXPECT_EQ(form.ScanningRequest, row.from == stGetComBaudrate && i == 7) << requests[i].name;
      EXPECT_EQ(form.CurrentDevice, row.from == stReady && i == 6 ? scripted : nullptr) << requests[i].name;
    }
}

// The automatic login is on only for a truth value; another type is named in the log
// with the settings' key, instead of the start skipping the login without a word.
TEST_F(MainStateRequests, TheAutomaticLoginTakesOnlyATruthValue) {
  using enum TMainState;
  TMainForm form(u"/nonexistent/vorlixtalk", {});
  const struct {
    const char* settings;
    TRef<TSLObject> value;  // of "Auto"; none: no entry
    bool on;
    bool named;
  } cases[] = {{"#1", MakeRef<TSLBoolean>(true), true, false},
               {"#0", MakeRef<TSLBoolean>(false), false, false},
               {"none", nullptr, false, false},
               {"'yes'", MakeRef<TSLString>(u"yes"), false, true},
               {"1", MakeRef<TSLLongint>(1), false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const int before = LoggedCount("the value of AUTOLOGIN\\Auto has the wrong type");
    form.AutoLogin = MakeRef<TSLDictionary>();
    if (c.value) form.AutoLogin->DefineObject(u"Auto", c.value.get());
    EXPECT_EQ(form.AutoLoginOn(), c.on);
    EXPECT_EQ(LoggedCount("the value of AUTOLOGIN\\Auto has the wrong type"), before + (c.named ? 1 : 0));
  }
}

TEST_F(MainStateRequests, ARequestNamesTheNextFreeDeviceAndKeepsProfileAndPort) {
  using enum TMainState;
  TMainForm form(u"/nonexistent/vorlixtalk", {});
  DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  DeviceManager()->CreateDevice("BOX3", "VorlixOnline");
  form.MainState = stWaitDevice;
  form.CreateDeviceWithPar(nullptr, "VorlixOnline", "ttyS3");
  // Refused, but the port and profile are kept for a later call.
  EXPECT_EQ(form.FPortName, "ttyS3");
  EXPECT_EQ(form.FDeviceName, "");
  form.MainState = stReady;
  form.CreateDeviceWithPar(nullptr, "VorlixOnline", "ttyS4");
  EXPECT_EQ(form.FDeviceName, "BOX2");
  EXPECT_EQ(form.FPortName, "ttyS4");
}

// Creating a device offline needs the installed firmware script: without one the request
// is refused with its reason, and no device is left behind.
TEST_F(MainStateRequests, CreatingOfflineWithoutTheFirmwareScriptIsRefused) {
  using enum TMainState;
  TMainForm form(u"/nonexistent/vorlixtalk", {});
  form.MainState = stReady;
  form.CreateDevice(nullptr, "VorlixCreateOffline");
  ASSERT_EQ(form.MainState, stCreateDeviceOffline);
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "Firmware");
  const WideString savedWorkDir = WorkDir;
  WorkDir = AnsiToWide(folder.Path().string()) + u"/";
  std::vector<std::string> shown;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    shown.push_back(WideToUtf8(Text));
    return mrOk;
  });
  form.MainExecute(nullptr);
  SetMessageDlgHandler(nullptr);
  WorkDir = savedWorkDir;
  EXPECT_EQ(shown, std::vector<std::string>{"Firmware script file missing!"});
  EXPECT_EQ(form.MainState, stReady);
  EXPECT_EQ(DeviceManager()->GetDeviceCount(), 0);
}

// The login dialog's blink reaches the drive only while the machine is ready or the
// serial port is being handed back (IPv4 and IPv6 alike); during a login it sends nothing.
TEST_F(MainStateRequests, BlinkOnlyWhenReady) {
  using enum TMainState;
  drivesim::TDriveSim sim({"--udp4=127.0.57.71:20000"});
  const auto blinks = [&] {
    const std::vector<std::string> lines = sim.LogLines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" blink: ") != l.npos; });
  };
  TMainForm form(u"/nonexistent/vorlixtalk", {});
  for (const TMainState state : {stWaitDevice, stETHScanOpenDevice, stETHScanLogin, stReady, stGetComBaudrate}) {
    form.MainState = state;
    form.BlinkETH(0x7F003947);  // 127.0.57.71
    // No drive listens on ::1 port 20000 here: the send must simply not fail.
    form.BlinkETHv6(u"::1");
  }
  for (int i = 0; i < 200 && blinks() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(blinks(), 2);
}

}  // namespace
