// The world of the talk service tests: the talk server with the Ethernet ports, the talk
// client with the 19 patterns, the device manager with the class "TalkService", the
// bundled translation table, and devices whose talk services log in to drivesim.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Launcher.h"
#include "RuntimeTestUtil.h"
#include "StorageFixture.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkInterface.h"
#include "comm/server/TalkServer.h"
#include "devices/Device.h"

class TalkServiceFixture : public RuntimeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // How a device reaches its drive.
  struct TLink {
    std::string Port;  // "ETH", "ETH_v6" or a pseudo-terminal's path
    std::uint32_t EthVersion = 4;
    std::int32_t IPv4 = 0;
    std::string IPv6{};
    std::uint16_t UdpPort = 0;
  };
  // The Index-th drive of each kind; a pseudo-terminal gets its serial port driver here.
  TLink PtyLink(const drivesim::TDriveSim& Sim, int Index = 0);
  static TLink Udp4Link(const drivesim::TDriveSim& Sim, int Index = 0);
  static TLink Udp6Link(const drivesim::TDriveSim& Sim, int Index = 0);

  // The device manager of the bundled settings file's "Devices" profiles, with the class
  // "TalkService", in place of the fixture's. The file goes into its folder's archive in
  // Storage's data folder, as the program's data holds it, and is read as the program
  // registry, which the test frees.
  void UseBundledProfiles(vt::test::TStorageEnvironment& Storage);

  // A new online device on Link with its talk service, not started; its status changes
  // are recorded.
  vt::TBasicTalkService* NewService(const TLink& Link, const std::string& User, const std::string& Password,
                                    const std::string& Profile = "VorlixOnline");
  // Such a device without services.
  vt::TDevice* NewDevice(const TLink& Link, const std::string& User, const std::string& Password,
                         const std::string& Profile = "VorlixOnline");
  // Records the status changes of the service from now on.
  void Watch(vt::TBasicTalkService* Service);
  // The statuses of a start-up that logs in.
  static inline const std::vector<vt::TDeviceServiceStatus> Started{vt::dsStarting, vt::dsStarted};
  // StartUp, then steps until the statuses since the service was made are Expected
  // (fails after the limit, showing what they are).
  void StartUp(vt::TBasicTalkService* Service, const std::vector<vt::TDeviceServiceStatus>& Expected);
  void ShutDown(vt::TBasicTalkService* Service, const std::vector<vt::TDeviceServiceStatus>& Expected);
  bool StatusesAre(vt::TBasicTalkService* Service, const std::vector<vt::TDeviceServiceStatus>& Expected);
  // Whether the talk server holds an open link with the service's handle.
  bool LinkOpen(vt::TBasicTalkService* Service) const;
  // The frames a drive ("pty0", "udp4-1") received, in hexadecimal ("01", "88 00 C5 0C").
  static std::vector<std::string> FramesIn(const drivesim::TDriveSim& Sim, const std::string& Drive);
  // Its frames that begin with one of the command bytes ("88"), after the first Seen of
  // them; Seen becomes their count.
  static std::vector<std::string> NewFramesOf(const drivesim::TDriveSim& Sim, const std::string& Drive,
                                              std::initializer_list<std::string_view> Commands, std::size_t& Seen);
  // The parameter frames (get 88, set 89) the drive received since the last call.
  std::vector<std::string> NewFrames(const drivesim::TDriveSim& Sim, const std::string& Drive) {
    return NewFramesOf(Sim, Drive, {"88", "89"}, Seen);
  }

  // A talk interface of the named device, whose answers Responses counts (the factory
  // made once per program, as at start-up).
  std::unique_ptr<vt::TTalkInterface> Interface(const std::string& DeviceName);
  // Runs a command of such an interface and steps until its answer is in.
  void Await(const std::function<void()>& Command);
  int Responses = 0;

  std::unique_ptr<vt::TTalkServer> Server;
  std::size_t Seen = 0;  // the parameter frames NewFrames has passed
  // The error boxes shown, UTF-8.
  std::vector<std::string> Boxes;
  // The statuses each service went through.
  std::map<vt::TDeviceService*, std::vector<vt::TDeviceServiceStatus>> Statuses;
  // The developer password of these tests.
  static constexpr const char* DeveloperPassword = "dev-secret";

 private:
  int FDevices = 0;
};
