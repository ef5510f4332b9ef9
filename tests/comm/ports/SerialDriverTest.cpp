#include "comm/ports/SerialDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "CommTestUtil.h"
#include "TestUtil.h"
#include "comm/CommLimits.h"
#include "comm/ports/CommPort.h"

using namespace vt;

namespace {

class SerialDriverTest : public CommTest {
 protected:
  // A driver whose port is the pseudo-terminal, open, with Payloads in its slot.
  TRsDriver* OpenDriver(const std::string& Path, std::uint32_t Baud = 38400) {
    TRsDriver* driver = OpenSerialPort(Path, Baud);
    EXPECT_EQ(driver->Assign(0, 0, Payloads.Handler(), nullptr), 0);
    return driver;
  }
  TPayloads Payloads;
};

TEST_F(SerialDriverTest, SendsFramedPayloads) {
  TPseudoTerminal pty;
  TRsDriver* driver = OpenDriver(pty.Path);
  EXPECT_EQ(driver->Output(0, Bytes({0x01, 0x02}), 0), 0);
  EXPECT_EQ(pty.Read(5), Bytes({0xA5, 0x02, 0x03, 0x01, 0x02}));
  const std::string big(255, '\x11');
  EXPECT_EQ(driver->Output(0, big, 0), 0);
  EXPECT_EQ(pty.Read(258), Bytes({0xA5, 0xFF, 0xEF}) + big);
  // A longer payload's length would not fit its byte.
  EXPECT_EQ(driver->Output(0, std::string(256, '\x11'), 0), StatusPortRefused);
  EXPECT_EQ(driver->Output(1, "x", 0), StatusPortRefused);
}

// The bytes as they come off the line, each write a read of its own; what the slot gets.
TEST_F(SerialDriverTest, ReceivesFramesOffTheLine) {
  TPseudoTerminal pty;
  OpenDriver(pty.Path);
  const std::string big(255, '\x22');
  const struct {
    std::vector<std::string> writes;
    std::vector<std::string> delivered;
  } cases[] = {
      {{Bytes({0xA5, 0x02, 0x03, 0x01, 0x02})}, {Bytes({0x01, 0x02})}},
      {{Bytes({0x00, 0xA5, 0x02, 0x03, 0x01, 0x02})}, {Bytes({0x01, 0x02})}},
      {{Bytes({0xA5, 0x03, 0x06}), Bytes({0x01}), Bytes({0x02, 0x03})}, {Bytes({0x01, 0x02, 0x03})}},
      {{RsFrame(big)}, {big}},
      // Zero length: complete with its header; the empty payload reaches the slot,
      // and the frame after it is whole.
      {{Bytes({0xA5, 0x00, 0x00, 0xA5, 0x01, 0x05, 0x05})}, {"", Bytes({0x05})}},
  };
  std::size_t total = 0;
  for (const auto& c : cases) {
    for (const auto& w : c.writes) {
      pty.Write(w);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // separate reads, well within the gap
    }
    total += c.delivered.size();
    ASSERT_TRUE(Payloads.WaitFor(total));
    const auto items = Payloads.Items();
    EXPECT_EQ(std::vector<std::string>(items.end() - c.delivered.size(), items.end()), c.delivered);
  }
  EXPECT_EQ(Payloads.Items().size(), total);
}

TEST_F(SerialDriverTest, WrongSumIsLoggedAndDropped) {
  TPseudoTerminal pty;
  OpenDriver(pty.Path);
  pty.Write(Bytes({0xA5, 0x02, 0x04, 0x01, 0x02}) + RsFrame(Bytes({0x10, 0x00})));
  ASSERT_TRUE(Payloads.WaitFor(1));
  EXPECT_EQ(Payloads.Items(), std::vector<std::string>{Bytes({0x10, 0x00})});
  const auto lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "***INFO: " + pty.Path + ": Checksum error! 4(3)"), lines.end());
}

// A stray start byte takes the next frame's header for its own; after a pause on the
// line the partial frame is dropped, so only one answer is lost.
TEST_F(SerialDriverTest, StrayStartByteCostsOneFrame) {
  TPseudoTerminal pty;
  OpenDriver(pty.Path);
  pty.Write(Bytes({0xA5}) + RsFrame(Bytes({0x10, 0x00, 0x01})));
  std::this_thread::sleep_for(std::chrono::milliseconds(RsFrameGap * 2));  // the line pauses
  pty.Write(RsFrame(Bytes({0x10, 0x00, 0x02})));
  ASSERT_TRUE(Payloads.WaitFor(1));
  EXPECT_EQ(Payloads.Items(), std::vector<std::string>{Bytes({0x10, 0x00, 0x02})});
}

// A stray start byte before an answer while the drive keeps sending (unasked frames
// every 20 ms, never a pause of 100 ms): the answer and every frame after it arrive.
TEST_F(SerialDriverTest, StrayStartByteAmidSteadyTrafficIsResynchronised) {
  drivesim::TDriveSim sim({"--pty", "--stray-a5-every=1", "--unsolicited=20"});
  TRsDriver* driver = OpenDriver(sim.Ptys()[0]);
  ASSERT_TRUE(Payloads.WaitFor(3));
  EXPECT_EQ(driver->Output(0, Bytes({0x10, 0x00, 0x00, 0x00, 0x00}), 0), 0);
  ASSERT_TRUE(Payloads.WaitFor(60));
  const auto items = Payloads.Items();
  EXPECT_EQ(std::count(items.begin(), items.end(), Bytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x00})), 1);
  // The unasked frames F0 00 <counter> without a gap in their counters.
  std::vector<int> counters;
  for (const auto& item : items)
    if (item.size() == 3 && item[0] == '\xF0') counters.push_back(static_cast<std::uint8_t>(item[2]));
  ASSERT_GE(counters.size(), 50u);
  for (std::size_t i = 1; i < counters.size(); ++i)
    EXPECT_EQ(counters[i], (counters[i - 1] + 1) % 256) << "after " << counters[i - 1];
}

TEST_F(SerialDriverTest, OpenFailuresLeaveTheDriverClosedAndOpenRetries) {
  std::string path = "/dev/no-such-port";
  auto* driver = Keep(std::make_unique<TRsDriver>(1, 38400, [&path](std::int32_t) { return path; }));
  EXPECT_THROW_MSG(driver->Open(Talk.get(), Manager.get()), "Port /dev/no-such-port could not be opened!");
  EXPECT_FALSE(driver->PortIsOpen());
  EXPECT_EQ(driver->Output(0, "x", 0), StatusUdpSendFailed);
  // Not a terminal.
  const auto file = std::filesystem::temp_directory_path() / ("not-a-port-" + std::to_string(getpid()));
  std::ofstream(file).put('x');
  path = file.string();
  EXPECT_THROW_MSG(driver->Open(Talk.get(), Manager.get()), "TRsPort.OpenPort: port type error");
  std::filesystem::remove(file);
  // Taken by another driver.
  TPseudoTerminal pty;
  path = pty.Path;
  TRsDriver* other = OpenDriver(pty.Path);
  EXPECT_THROW_MSG(driver->Open(Talk.get(), Manager.get()), "Port " + pty.Path + " could not be opened!");
  other->Close();
  driver->Open(Talk.get(), Manager.get());
  EXPECT_TRUE(driver->PortIsOpen());
}

TEST_F(SerialDriverTest, PortSettingsAndDoubleOpen) {
  TPseudoTerminal pty;
  TCommPort port;
  port.FPortName = pty.Path;
  port.FStopBits = 1;  // one and a half: no such setting here
  EXPECT_THROW_MSG(port.OpenPort(Manager.get()), "TRsPort.OpenPort: problem with port settings. Error Code: 22");
  EXPECT_FALSE(port.IsOpen());
  port.FStopBits = 0;
  port.FBaud = 12345;  // an odd rate
  port.OpenPort(Manager.get());
  EXPECT_THROW_MSG(port.OpenPort(Manager.get()), "TCommPort.OpenPort: port " + pty.Path + " is already open");
}

// A port on a terminal whose receive handler records what it reads and pauses when
// Pause (given all read so far, on the receive thread) says so.
struct TRecordingPort {
  explicit TRecordingPort(const std::string& Path) {
    Port.FPortName = Path;
    Port.FOnReceive = [this](const std::string& Data, std::uint8_t& NextSize, bool& Stop) {
      std::string soFar;
      {
        std::lock_guard l(Lock);
        soFar = Received += Data;
      }
      Stop = Pause(soFar);
    };
  }
  std::string Got() {
    std::lock_guard l(Lock);
    return Received;
  }

  std::function<bool(const std::string& SoFar)> Pause;
  std::mutex Lock;
  std::string Received;
  TCommPort Port;  // last: it closes before the handler's state goes
};

// A receive handler may pause reception; the port then leaves the line alone (the
// bytes wait in the terminal) until Start. Either receiving thread, a thread manager's or
// a scheduler's, runs the handler itself.
TEST_F(SerialDriverTest, ReceptionPausesUntilStart) {
  for (const bool onScheduler : {false, true}) {
    TPseudoTerminal pty;
    TRecordingPort rec(pty.Path);
    std::atomic<bool> onItsThread{true};
    rec.Pause = [&](const std::string& SoFar) {
      const TOurThread* thread = onScheduler ? static_cast<TOurThread*>(Talk->TaskThread()) : Manager.get();
      if (!thread->IsCurrentThread()) onItsThread = false;
      return SoFar.size() == 1;
    };
    if (onScheduler)
      rec.Port.OpenPort(Talk.get());
    else
      rec.Port.OpenPort(Manager.get());
    pty.Write("ab");
    ASSERT_TRUE(WaitUntil([&] { return rec.Got() == "a"; })) << onScheduler;
    rec.Port.SendBuffer("xy", 2);  // sending goes on meanwhile
    EXPECT_EQ(pty.Read(2), "xy");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rec.Got(), "a") << onScheduler;
    rec.Port.Start();
    ASSERT_TRUE(WaitUntil([&] { return rec.Got() == "ab"; })) << onScheduler;
    rec.Port.ClosePort();
    EXPECT_TRUE(onItsThread) << onScheduler;
  }
}

// The time a read's bytes were seen waiting is never before they came, also for bytes
// that come while earlier ones still wait unread: the line's quiet counts from it.
TEST_F(SerialDriverTest, BytesAreNeverSeenBeforeTheyCome) {
  TPseudoTerminal pty;
  TRecordingPort rec(pty.Path);
  std::vector<std::chrono::steady_clock::time_point> seen;  // on the receive thread
  rec.Pause = [&](const std::string& SoFar) {
    seen.push_back(rec.Port.BytesSeenAt());
    return SoFar.size() == 1;
  };
  rec.Port.OpenPort(Manager.get());
  pty.Write("ab");
  ASSERT_TRUE(WaitUntil([&] { return rec.Got() == "a"; }));
  const auto written = std::chrono::steady_clock::now();
  pty.Write("c");  // waits behind the b
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rec.Port.Start();
  ASSERT_TRUE(WaitUntil([&] { return rec.Got() == "abc"; }));
  rec.Port.ClosePort();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_GE(seen[2], written);
}

// The owner's next wait may restart reception from another thread while the handler is
// still pausing it: the restart wins, or the line would stall with bytes waiting.
TEST_F(SerialDriverTest, StartWhileTheHandlerPausesWins) {
  for (const bool onScheduler : {false, true}) {
    TPseudoTerminal pty;
    TRecordingPort rec(pty.Path);
    rec.Pause = [&](const std::string& SoFar) {
      if (SoFar == "a") std::thread([&] { rec.Port.Start(); }).join();
      return true;
    };
    if (onScheduler)
      rec.Port.OpenPort(Talk.get());
    else
      rec.Port.OpenPort(Manager.get());
    pty.Write("ab");
    ASSERT_TRUE(WaitUntil([&] { return rec.Got() == "ab"; }, std::chrono::seconds(10))) << onScheduler;
    rec.Port.ClosePort();
  }
}

// A request waits until the line has been quiet for three bytes' time since the last
// byte seen, looking at it meanwhile: a copy of an answer that comes within that time
// reaches the link before the wait ends, and the quiet time counts again from the copy.
// On a loaded machine the copy's thread may write only near or after the wait's end,
// after its last look: a try whose copy was not in half the quiet time before the end
// shows nothing and is made again.
TEST_F(SerialDriverTest, SettleWaitsOutTheQuietTimeAfterTheLastByte) {
  TPseudoTerminal pty;
  // A quiet time of 50 ms, within the frame gap.
  constexpr auto baud = static_cast<std::uint32_t>(RsQuietBytes * 200);
  const auto quiet = std::chrono::microseconds(RsQuietBytes * 10'000'000LL / baud);
  TRsDriver* driver = OpenDriver(pty.Path, baud);
  const std::string answer = RsFrame(Bytes({0x10, 0x00, 0x01}));
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::size_t before = Payloads.Items().size();
    pty.Write(answer);
    ASSERT_TRUE(Payloads.WaitFor(before + 1));
    std::chrono::steady_clock::time_point copyWritten, copyIn;
    std::thread copy([&] {
      std::this_thread::sleep_for(quiet / 5);
      copyWritten = std::chrono::steady_clock::now();
      pty.Write(answer);
      copyIn = std::chrono::steady_clock::now();
    });
    driver->Settle();
    const auto settled = std::chrono::steady_clock::now();
    copy.join();
    if (settled - copyIn < quiet / 2) {
      ASSERT_TRUE(Payloads.WaitFor(before + 2));
      continue;
    }
    EXPECT_EQ(Payloads.Items().size(), before + 2);
    EXPECT_GE(settled - copyWritten, quiet);
    return;
  }
  FAIL() << "the copy never came while the wait went on";
}

TEST_F(SerialDriverTest, CloseRestoresTheBaudRateAndEmptiesTheSlot) {
  TPseudoTerminal pty;
  TRsDriver* driver = OpenDriver(pty.Path, 38400);
  EXPECT_EQ(driver->Assign(0, 0, Payloads.Handler(), nullptr), StatusSlotTaken);
  driver->Close();
  driver->SetBaudRate(115200);
  driver->Open(Talk.get(), Manager.get());
  EXPECT_EQ(driver->BaudRate(), 115200u);
  EXPECT_EQ(driver->Assign(0, 0, Payloads.Handler(), nullptr), 0);
  pty.Write(RsFrame("y"));
  ASSERT_TRUE(Payloads.WaitFor(1));
  EXPECT_EQ(Payloads.Items().back(), "y");
  driver->Close();
  EXPECT_EQ(driver->BaudRate(), 38400u);
}

// The other end goes away: the read error is shown once, on the GUI thread, and
// reception stops instead of waking for ever.
TEST_F(SerialDriverTest, HangUpIsAReadErrorShownOnce) {
  TPseudoTerminal pty;
  TRsDriver* driver = OpenDriver(pty.Path);
  pty.Hangup();
  ASSERT_TRUE(WaitUntil([&] { return !Shown.empty(); }));
  EXPECT_EQ(Shown, std::vector<std::string>{"Unable to read from comport. Error: 0005"});
  EXPECT_EQ(driver->Output(0, "x", 0), StatusRsSendFailed);
  // Nothing further arrives while the events go on being served.
  WaitUntil([] { return false; }, std::chrono::seconds(1));  // events keep being served meanwhile
  EXPECT_EQ(Shown.size(), 1u);
}

}  // namespace
