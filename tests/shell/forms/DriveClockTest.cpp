// The whole program in a child process of the test, offscreen: the automatically
// logged-in drive's real-time clock service starts (drivesim's clock is version 1), and
// its date and time come up in local time, two hours east of the drive's UTC clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ChildProgram.h"
#include "Launcher.h"
#include "devices/services/RealTimeClock.h"
#include "platform/DateTime.h"

using namespace vt;
using namespace vt::test;

namespace {

int ShowTheDriveClock() {
  setenv("TZ", "TST-2", 1);
  tzset();
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=",
                           "--rtc=2024-03-31T23:30:00"});
  TChildProgram run(home, dir, program);
  std::vector<std::string> shown;
  SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
  const std::string expected = WideToUtf8(DateText(QDate(2024, 4, 1)) + u" " + TimeText(QTime(1, 30, 0)));
  run.Drive([&] {
    if (!run.Ready("Box1")) return;
    auto* clock = dynamic_cast<TRTCService*>(DeviceManager()->GetDevice("Box1")->GetService("RTCService"));
    switch (run.Step) {
      case 1:
        if (!clock || clock->ServiceStatus() != dsStarted || clock->ServiceVersion() != 1) run.Finish(run.Step);
        clock->GetRTCDateTime();
        ++run.Step;
        return;
      case 2:
        if (shown.empty()) return;
        for (const std::string& s : shown) std::fprintf(stderr, "shown: %s\n", s.c_str());
        run.Finish(shown == std::vector<std::string>{expected} ? 0 : run.Step);
    }
  });
}

TEST(DriveClock, TheLoggedInDrivesClockShowsInLocalTime) {
  ExpectChildPasses(ShowTheDriveClock);
}

}  // namespace
