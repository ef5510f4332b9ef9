// The real-time clock service against drivesim over UDP: its start by the clock's
// version, an offline device left disabled without a telegram, one request at a time,
// and the drive's UTC clock shown in local time, the day changing with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "StandInService.h"
#include "TalkServiceFixture.h"
#include "devices/DeviceManager.h"
#include "devices/services/RealTimeClock.h"
#include "devices/services/StatusService.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

// The local time zone for one test.
class TTimeZone {
 public:
  explicit TTimeZone(const char* Zone) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", Zone, 1);
    tzset();
  }
  ~TTimeZone() {
    if (FOld.empty())
      unsetenv("TZ");
    else
      setenv("TZ", FOld.c_str(), 1);
    tzset();
  }

 private:
  std::string FOld;
};

class RealTimeClockTest : public TalkServiceFixture {
 protected:
  void SetUp() override {
    TalkServiceFixture::SetUp();
    DeviceManager()->RegisterServiceClass("StandIn", DeviceServiceClassOf<test::TStandInService>());
    DeviceManager()->RegisterServiceClass("StatusService", DeviceServiceClassOf<TStatusService>());
    DeviceManager()->RegisterServiceClass("RTCService", DeviceServiceClassOf<TRTCService>());
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    TalkServiceFixture::TearDown();
  }

  // A started device on drivesim's Index-th UDP drive with the clock's siblings; without
  // the parameter service when Complete is false.
  TRTCService* Started(int Index, bool Offline = false, bool Complete = true) {
    Drive = "udp4-" + std::to_string(Index);
    TBasicTalkService* talk = NewService(Udp4Link(*Sim, Index), "guest", "");
    TDevice* device = talk->Device();
    talk->FOnServiceStatusChange = [](TDeviceService* Sender, TDeviceServiceStatus Status) {
      Sender->Device()->ServiceStatusChange(Sender, Status);
    };
    if (Offline) device->SetDeviceType(dtOffline);
    device->CreateService("ModuleService", test::NamedSettings(u"StandIn").get());
    if (Complete) device->CreateService("ParameterService", test::NamedSettings(u"StandIn").get());
    device->CreateService("StatusService", test::NamedSettings(u"StatusService").get());
    auto* clock =
        static_cast<TRTCService*>(device->CreateService("RTCService", test::NamedSettings(u"RTCService").get()));
    device->StartUpServices([](TDevice*) {});
    EXPECT_TRUE(StepUntil([&] { return device->State() == dstStarted || device->State() == dstError; }));
    return clock;
  }
  int ClockFrames(const char* Request) const {
    const auto frames = FramesIn(*Sim, Drive);
    return static_cast<int>(std::count(frames.begin(), frames.end(), Request));
  }
  // Steps the scheduler for a while; for checks that something does not happen.
  void StepFor(std::chrono::milliseconds Time) {
    const auto end = std::chrono::steady_clock::now() + Time;
    StepUntil([&] { return std::chrono::steady_clock::now() > end; });
  }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  std::string Drive;
  std::vector<std::string> Messages;
};

// Version 1 starts the service, another version fails it with its message; an offline
// device, or a missing sibling, sends nothing.
TEST_F(RealTimeClockTest, StartsForClockVersionOneOnly) {
  Sim = std::make_unique<drivesim::TDriveSim>(
      std::vector<std::string>{"--udp4", "--udp4", "--udp4", "--udp4", "--rtc-version=2"});
  Sim->Set("0 rtc-version=1");
  TRTCService* clock = Started(0);
  EXPECT_EQ(clock->ServiceStatus(), dsStarted);
  EXPECT_EQ(clock->ServiceVersion(), 1);
  EXPECT_EQ(ClockFrames("08 00"), 1);
  EXPECT_EQ(Messages, std::vector<std::string>{});

  clock = Started(1);
  EXPECT_EQ(clock->ServiceStatus(), dsError);
  EXPECT_EQ(clock->ServiceVersion(), 2);
  EXPECT_EQ(Messages, std::vector<std::string>{"Unknown RTC Version."});
  // A service in error reads no clock.
  clock->GetRTCDateTime();
  StepFor(std::chrono::milliseconds(100));
  EXPECT_EQ(ClockFrames("08 01"), 0);

  clock = Started(2, true);
  EXPECT_EQ(clock->ServiceStatus(), dsDisabled);
  EXPECT_EQ(ClockFrames("08 00"), 0);

  clock = Started(3, false, false);
  EXPECT_EQ(clock->ServiceStatus(), dsError);
  EXPECT_TRUE(Logged("couldn't start RTC service: a required service is missing"));
  EXPECT_EQ(ClockFrames("08 00"), 0);
}

// 23:30 UTC two hours east is 01:30 of the next day; a request while one is out is
// ignored; setting the clock is refused without a telegram.
TEST_F(RealTimeClockTest, ShowsTheDrivesClockInLocalTime) {
  const TTimeZone zone("TST-2");
  Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--udp4"});
  TRTCService* clock = Started(0);
  ASSERT_EQ(clock->ServiceStatus(), dsStarted);
  Sim->Set("rtc=2024-03-31T23:30:00 delay=200");
  clock->GetRTCDateTime();
  clock->GetRTCDateTime();
  ASSERT_TRUE(StepUntil([&] { return !Messages.empty() && clock->WorkState() == TRTCService::wsReady; }));
  clock->GetRTCDateTime();
  ASSERT_TRUE(StepUntil([&] { return Messages.size() == 2; }));
  const std::string shown = WideToUtf8(DateText(QDate(2024, 4, 1)) + u" " + TimeText(QTime(1, 30, 0)));
  EXPECT_EQ(Messages, (std::vector<std::string>{shown, shown}));
  EXPECT_EQ(ClockFrames("08 01"), 2);
  try {
    clock->SetRTCDateTime(QDate(2024, 1, 1), QTime(12, 0, 0));
    ADD_FAILURE() << "setting the clock was not refused";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TRTCService.SetRTCDateTime: setting the drive's clock is not supported");
  }
  StepFor(std::chrono::milliseconds(100));
  EXPECT_EQ(ClockFrames("08"), 0);
}

// The answer's fields as a moment: the days a month has, and nothing for one it has not.
TEST(RTCAnswerTime, TakesOnlyRealDates) {
  const auto answer = [](int Day, int Month, int Hour) {
    return std::string{0, 30, static_cast<char>(Hour), 0, static_cast<char>(Day), static_cast<char>(Month), 54};
  };
  EXPECT_EQ(RTCAnswerTime(answer(29, 2, 23)), QDateTime(QDate(2024, 2, 29), QTime(23, 30), Qt::UTC));
  EXPECT_FALSE(RTCAnswerTime(answer(30, 2, 23)).isValid());
  EXPECT_FALSE(RTCAnswerTime(answer(1, 13, 0)).isValid());
  EXPECT_FALSE(RTCAnswerTime(answer(1, 1, 24)).isValid());
  EXPECT_FALSE(RTCAnswerTime(std::string(2, '\0')).isValid());
}

}  // namespace
