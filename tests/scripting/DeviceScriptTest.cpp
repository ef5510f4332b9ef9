// "Device" against drivesim: devices created by scripts on a pseudo-terminal and on UDP,
// their variables and port settings, the device manager's refusals as errors scripts
// catch, a silent drive, configurations saved and loaded, the hand-over to the main
// state machine and the destruction, after which the objects of other classes that held
// the device's services refuse their calls.
#include <gtest/gtest.h>

#include "DeviceScriptFixture.h"
#include "comm/ports/SerialDriver.h"
#include "parameters/data/ParameterTreeData.h"
#include "scripting/DeviceScript.h"

namespace vt::test {
namespace {

std::string Caught(const std::string& Call) { return "[B " + Call + "] [B /Msg get] tryexcept "; }

TEST_F(DeviceScriptTest, CreateOnPtySetsTheBaudRateAndStarts) {
  Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--pty"});
  const std::string pty = PtyLink(*Sim).Port;
  EXPECT_EQ(Run("/D Create:Device def 'PortName' '" + pty +
                "' 'BaudRate' '115200' 'UserName' 'GUEST' 'Password' '' 4 'SCR1' 'VorlixOnline' D.CreateDevice "
                "'DeviceStatus' D.GetDeviceVar 'PortName' D.GetDeviceVar '" + pty + "' D.GetPortType"),
            "'Started' '" + pty + "' 'RS'");
  EXPECT_EQ(dynamic_cast<TRsDriver*>(Server->GetPortDriver(pty))->BaudRate(), 115200u);
  TDevice* device = DeviceManager()->GetDevice("SCR1");
  EXPECT_EQ(device->DevicePort, 20000u);
  StopDevice(device);
}

TEST_F(DeviceScriptTest, IPv4AddressDottedOrDecimal) {
  StartUdpDrive();
  unsigned a = 0, b = 0;
  ASSERT_EQ(std::sscanf(Address.c_str(), "127.58.%u.%u", &a, &b), 2);
  const std::string decimal = std::to_string((127u << 24) | (58u << 16) | (a << 8) | b);
  for (const std::string& ip : {Address, decimal}) {
    SCOPED_TRACE(ip);
    const std::string name = "IP" + std::to_string(Devices++);
    EXPECT_EQ(Run(CreateOnUdp(name, ip) + "'DeviceStatus' D.GetDeviceVar"), "'Started'");
    TDevice* device = DeviceManager()->GetDevice(name);
    EXPECT_EQ(static_cast<std::uint32_t>(device->DeviceIP), (127u << 24) | (58u << 16) | (a << 8) | b);
    EXPECT_EQ(device->InterfaceType, ifEthernet);
    EXPECT_EQ(Run("/D Create:Device def '" + name + "' D.AssignDevice D.DestroyDevice"), "");
  }
}

TEST_F(DeviceScriptTest, RefusalsAreErrorsScriptsCatch) {
  DeviceManager()->CreateDevice("TAKEN", "VorlixOnline");
  const struct {
    std::string script, result;
  } cases[] = {
      {Caught("0 'TAKEN' 'VorlixOnline' D.CreateDevice") + Caught("'DeviceName' D.GetDeviceVar"),
       "'TDeviceManager.CreateDevice: device with name @'TAKEN@' already exists' 'Device not assigned'"},
      {Caught("0 'NEW' 'NoSuchProfile' D.CreateDevice"),
       "'TDeviceManager.CreateDevice: profile with name @'NoSuchProfile@' doesn@'t exist'"},
      {Caught("'NOBODY' D.AssignDevice"), "'TDeviceManager.GetDevice: device with name @'NOBODY@' not found'"},
      {"'TAKEN' D.AssignDevice 'x' 0 'A' 'B' " + Caught("D.CreateDevice"), "'x' 0 'A' 'B' 'Device already assigned'"},
      {"'TAKEN' D.AssignDevice " + Caught("'NoService' 'x' D.GetServiceVar"),
       "'TDevice.GetService: service with name @'NoService@' not found'"},
      {"'f.vxc2' " + Caught("D.SaveConfiguration") + Caught("D.OpenDevice") + Caught("D.GetLastBaudrate"),
       "'f.vxc2' 'Device not assigned' 'Device not assigned' 'Device not assigned'"},
      {Caught("99 D.GetDeviceNames"), "'TDeviceManager.GetDeviceAtIndex: index out of bounds'"},
      {Caught("99 D.GetPortNames"), "'List index out of bounds (99)'"},
      {"'TAKEN' D.AssignDevice " + Caught("D.DestroyDevice"), "'TDevice.ShutDownServices: device not ready'"},
      {"'nothing' D.GetPortType 'TAKEN' D.DeviceExists 'GONE' D.DeviceExists 'TAKEN' D.AssignDevice "
       "'DeviceType' D.GetDeviceVar 'unknown' D.GetDeviceVar",
       "'' #1 #0 'Online' ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Run("/D Create:Device def " + c.script), c.result);
  }
}

// A setting refused leaves no device, and the port keeps its rate; the error names the setting
// and its value.
TEST_F(DeviceScriptTest, ARefusedSettingLeavesNoDevice) {
  Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--pty"});
  const std::string pty = PtyLink(*Sim).Port;
  const std::uint32_t rate = dynamic_cast<TRsDriver*>(Server->GetPortDriver(pty))->BaudRate();
  const struct {
    std::string Name, Value;
  } refused[] = {
      {"DeviceMACID", "4294967296"}, {"DeviceMACID", "-2147483649"}, {"DeviceMACID", "many"},
      {"BaudRate", "-1"},            {"BaudRate", "4294967296"},     {"BaudRate", "fast"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Name + " " + r.Value);
    EXPECT_EQ(Run("/D Create:Device def " + Caught("'PortName' '" + pty + "' '" + r.Name + "' '" + r.Value +
                                                   "' 2 'HALF' 'VorlixOnline' D.CreateDevice") +
                  Caught("'DeviceName' D.GetDeviceVar") + "'HALF' D.DeviceExists"),
              "'" + r.Name + ": value @'" + r.Value + "@' is not valid.' 'Device not assigned' #0");
    EXPECT_EQ(DeviceManager()->GetDeviceCount(), 0);
    EXPECT_EQ(dynamic_cast<TRsDriver*>(Server->GetPortDriver(pty))->BaudRate(), rate);
  }
}

// A drive that never answers: the start-up ends in "Error", and NoMsg keeps its box away.
TEST_F(DeviceScriptTest, SilentDriveEndsInError) {
  StartUdpDrive("--silent=1");
  for (const char* method : {"CreateDeviceNoMsg", "CreateDevice"}) {
    SCOPED_TRACE(method);
    Boxes.clear();
    EXPECT_EQ(Run(CreateOnUdp(std::string("S") + method, Address, method) +
                  "'DeviceStatus' D.GetDeviceVar 'f.vxc2' D.SaveConfiguration"),
              "'Error' #0");
    EXPECT_EQ(Boxes.size(), std::string(method) == "CreateDevice" ? 1u : 0u);
  }
}

TEST_F(DeviceScriptTest, SaveAndLoadAConfiguration) {
  StartUdpDrive();
  const std::string file = (Folder / "drive.vxc2").string();
  EXPECT_EQ(Run(CreateOnUdp("CFG", Address) + "'" + file + "' D.SaveConfiguration"), "#1");
  EXPECT_EQ(Run("/D Create:Device def 'CFG' D.AssignDevice '" + file +
                "' D.LoadConfiguration D.GetServiceCount 0 gt"),
            "#1 #1");
  EXPECT_TRUE(std::filesystem::exists(file));
  // A module service busy with another command would never answer this one.
  TDevice* device = DeviceManager()->GetDevice("CFG");
  device->Sibling<TModuleService>("ModuleService")->SaveAll();
  EXPECT_EQ(Run("/D Create:Device def 'CFG' D.AssignDevice '" + file + "' D.LoadConfiguration"), "#0");
  StepUntil([&] { return device->Sibling<TModuleService>("ModuleService")->ExecuteIdle(); });
  StopDevice(device);
}

// A script freed while its device starts: the start-up's end reaches no freed object.
TEST_F(DeviceScriptTest, AStartUpEndingAfterItsScriptWentDoesNothing) {
  StartUdpDrive("--silent=1");
  Abandon(CreateOnUdp("LATE", Address), [] { return DeviceManager()->DeviceExists("LATE"); });
  TDevice* device = DeviceManager()->GetDevice("LATE");
  EXPECT_TRUE(StepUntil([&] { return device->State() == dstError; }));
  EXPECT_EQ(Run("/D Create:Device def 'LATE' D.DeviceExists"), "#1");
}

// The program has one set of parameter values that saves and loads use in turn: a device
// that goes while its save reads into it leaves it ready for the next device's save.
TEST_F(DeviceScriptTest, ASaveCutShortByItsDeviceGoingSparesTheNext) {
  StartUdpDrive();
  ASSERT_EQ(Run(CreateOnUdp("CUT", Address)), "");
  DeviceManager()->GetDevice("CUT")->Sibling<TModuleService>("ModuleService")->SaveAll();
  ASSERT_TRUE(StepUntil([] { return ParameterTreeData().State() != TParameterTreeData::stReady; }));
  EXPECT_EQ(Run("/D Create:Device def 'CUT' D.AssignDevice D.DestroyDevice 'CUT' D.DeviceExists"), "#0");
  const std::string file = (Folder / "next.vxc2").string();
  EXPECT_EQ(Run(CreateOnUdp("NEXT", Address) + "'" + file + "' D.SaveConfiguration"), "#1");
  EXPECT_TRUE(std::filesystem::exists(file));
  StopDevice(DeviceManager()->GetDevice("NEXT"));
}

// The main state machine takes a started device only; the script goes on once it has
// filed it, or a moment after it refused.
TEST_F(DeviceScriptTest, OpenDeviceHandsTheDeviceOver) {
  StartUdpDrive();
  std::vector<TDevice*> offered;
  SetOpenDeviceHandler([&](TDevice* Device, std::function<void()> Filed) {
    offered.push_back(Device);
    Filed();
    return true;
  });
  EXPECT_EQ(Run(CreateOnUdp("OPEN", Address) + "D.OpenDevice 'after'"), "'after'");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0]->Name(), "OPEN");
  DeviceManager()->CreateDevice("IDLE", "VorlixOnline");
  EXPECT_EQ(Run("/D Create:Device def 'IDLE' D.AssignDevice D.OpenDevice 'after'"), "'after'");
  EXPECT_EQ(offered.size(), 1u);
  SetOpenDeviceHandler(nullptr);
  StopDevice(offered[0]);
}

TEST_F(DeviceScriptTest, DestroyDeviceRemovesIt) {
  StartUdpDrive();
  const int before = DeviceManager()->GetDeviceCount();
  EXPECT_EQ(Run(CreateOnUdp("GONE", Address) +
                "D.GetDeviceCount 'GONE' D.DeviceExists D.DestroyDevice 'GONE' D.DeviceExists D.GetDeviceCount " +
                Caught("'DeviceName' D.GetDeviceVar")),
            std::to_string(before + 1) + " #1 #0 " + std::to_string(before) + " 'Device not assigned'");
}

// Objects that hold a service of a device that another object destroys: each call after
// the destruction is an error the script catches, and reaches no freed service.
TEST_F(DeviceScriptTest, ObjectsHoldingAServiceRefuseOnceItsDeviceWent) {
  StartUdpDrive();
  const struct {
    std::string made, used, result;
  } cases[] = {
      {"/T 'GONE' Create:TalkInterface def", "$10 T.ReadMemory", "'TalkInterface.ReadMemory: device is not online'"},
      {"/R 'GONE' Create:BlockReader def", "$10 2 R.ReadBlock", "'TBlockReader.Put: device is not online'"},
      // The answers are in, but the patterns that read them went with the service.
      {"/R 'GONE' Create:FlashBlockReader def $10 2 R.ReadFlashBlock", "2 R.GetHexData",
       "'TFlashBlockReader.GetData: device is not online'"},
      {"/W 'GONE' Create:BlockWriter def $10 #0 W.Put", "'0011' W.PutData",
       "'TBlockWriter.PutData: device is not online'"},
      {"/W 'GONE' Create:BlockWriter def $10 #0 W.Put '0011' W.PutData", "W.Execute",
       "'TBlockWriter.Execute: device is not online'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made + " " + c.used);
    EXPECT_EQ(Run(CreateOnUdp("GONE", Address) + c.made + " D.DestroyDevice " + Caught(c.used)), c.result);
  }
}

// A client of a service of a device that another object destroys is let go with it: it
// is back where it was before Connect, whatever call it was in.
TEST_F(DeviceScriptTest, ClientsOfAServiceAreLetGoWithIt) {
  StartUdpDrive();
  const struct {
    std::string made, used, result;
  } cases[] = {
      {"P.PrepareUpdate 4096 P.UpdateParameter", "P.ExecuteUpdate", "'ExecuteUpdate isn@'t allowed in this state'"},
      {"P.PrepareModify", "P.DiscardModify", "'DiscardModify isn@'t allowed in this state'"},
      {"P.PrepareModify", "4096 '1' P.SetParameterValue", "'SetParameterValue isn@'t allowed in this state'"},
      {"", "P.PrepareUpdate", "'PrepareUpdate isn@'t allowed in this state'"},
      {"", "4096 P.GetIntValue", "'select parameter before using GetParameterValue'"},
      {"", "79 'Metric' U.GetScale", "'TUnitScriptObject.GetScale: not connected'"},
  };
  const std::string clients =
      "/P Create:ParameterService def 'GONE' P.Connect /U Create:UnitService def 'GONE' U.Connect ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made + " " + c.used);
    EXPECT_EQ(Run(CreateOnUdp("GONE", Address) + clients + c.made + " D.DestroyDevice " + Caught(c.used)), c.result);
  }
}

}  // namespace
}  // namespace vt::test
