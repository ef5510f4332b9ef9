// Scripts that create and use devices: the parameter tests' devices of the bundled
// profiles, with every built-in script class, and drives that drivesim serves on a
// pseudo-terminal or on UDP port 20000 of a loopback address of this test's own.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "ParameterDriveFixture.h"
#include "devices/ImportWarnings.h"
#include "WireScriptFixture.h"

namespace vt::test {

class DeviceScriptTest : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    Scripts =
        std::make_unique<TDriveScripts>(*this, [this](const std::function<bool()>& Pred) { return StepUntil(Pred); });
  }
  void TearDown() override {
    Scripts->FreeTasks();
    ImportWarnings().Clear();  // a load's warnings are the program's, not the test's
    ParameterDriveFixture::TearDown();
    Scripts.reset();
  }

  std::string Run(const std::string& Text, const TDriveScripts::TMeanwhile& Meanwhile = {}) {
    return Scripts->Run(Text, Meanwhile);
  }
  void Abandon(const std::string& Text, const std::function<bool()>& When) { Scripts->Abandon(Text, When); }

  // A UDP drive where scripts find it: port 20000, on an address no other test uses.
  void StartUdpDrive(const std::string& Faults = "") {
    Address = "127.58." + std::to_string(getpid() % 250 + 1) + ".1";
    std::vector<std::string> options{"--udp4=" + Address + ":20000"};
    if (!Faults.empty()) options.push_back(Faults);
    Sim = std::make_unique<drivesim::TDriveSim>(options);
  }
  // The script that makes D a device Name of the online profile on the UDP drive, created
  // by Method ("CreateDevice"), with the IPv4 address written as Ip.
  std::string CreateOnUdp(const std::string& Name, const std::string& Ip, const std::string& Method = "CreateDevice") {
    return "/D Create:Device def 'PortName' 'ETH' 'IPAddress' '" + Ip + "' 'UserName' 'GUEST' 'Password' '' 4 '" +
           Name + "' 'VorlixOnline' D." + Method + " ";
  }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  std::string Address;  // the UDP drive's

 private:
  std::unique_ptr<TDriveScripts> Scripts;
};

// A device of the online profile logged in to a UDP drive, stopped before the drive goes.
class LoggedInScriptTest : public DeviceScriptTest {
 protected:
  void SetUp() override {
    DeviceScriptTest::SetUp();
    Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--udp4"});
    Device = LoginDevice(Udp4Link(*Sim));
    NewFrames(*Sim, "udp4-0");  // the login's parameter frames are not the test's
  }
  void TearDown() override {
    if (Device) StopDevice(Device);
    DeviceScriptTest::TearDown();
  }

  TDevice* Device = nullptr;
};

}  // namespace vt::test
