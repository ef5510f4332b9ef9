// The simulated drive through the link: its answers, and the link faults it plays
// against the link's framing and routing.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "CommTestUtil.h"
#include "DriveImage.h"
#include "KilledProcess.h"
#include "TempFolder.h"
#include "comm/ports/SerialDriver.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkDevices.h"
#include "platform/SerialPort.h"
#include "runtime/coding/Checksums.h"
#include "runtime/coding/Conversions.h"

using namespace vt;

namespace {

// A request the drive stays silent on is given up after this; answers come within
// milliseconds on loopback.
constexpr std::int64_t SilenceMs = 400;

class DriveSimTest : public CommTest {
 protected:
  // A link to the first drive of Sim: serial when it has a pseudo-terminal, else UDP.
  TTalkDevice* LinkTo(const drivesim::TDriveSim& Sim) {
    if (!Sim.Ptys().empty()) {
      const std::string path = Sim.Ptys()[0];
      return Keep(std::make_unique<TTalkDevice>(path, OpenSerialPort(path), 0, MainQueue.get(), 0));
    }
    return Keep(std::make_unique<TTalkDevice>("ETH", OpenUdpPort<TETHDriver>(), Loopback(), MainQueue.get(),
                                              Sim.Udp4Ports()[0]));
  }
  TTestExecutor* Executor() {
    if (!FExecutor) FExecutor = Keep(std::make_unique<TTestExecutor>(Talk.get()));
    return FExecutor;
  }

 private:
  TTestExecutor* FExecutor = nullptr;
};

TEST_F(DriveSimTest, LoginAnswerFieldsAreSettable) {
  const struct {
    std::vector<std::string> args;
    std::string answer;
  } cases[] = {
      {{"--addr-size=3", "--data-size=2", "--protocol=0x90", "--increment=2", "--max-buffer=64",
        "--processor-type=0x1234", "--device-type=0x5678", "--device-version=0x9ABC", "--flash-type=0xDEF0",
        "--flash-base=0x123456", "--device-string=ABC", "--command-set=-1"},
       Bytes({0x01, 0x00, 0x90, 0x03, 0x02, 0x02, 0x40, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE, 0x56, 0x34,
              0x12}) +
           std::string("ABC", 3) + std::string(13 + 2, '\0')},
      // Protocol versions 3x skip four bytes whatever the data size.
      {{"--protocol=0x31", "--data-size=2", "--command-set=7", "--device-string="},
       Bytes({0x01, 0x00, 0x31, 0x04, 0x02, 0x01, 0xFF, 0x01, 0x00, 0x01, 0x0C, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
              0x10, 0x00}) +
           std::string(16 + 4, '\0') + Bytes({0x07})},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--udp4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    drivesim::TDriveSim sim(args);
    EXPECT_EQ(Hex(Executor()->Request(*LinkTo(sim), Bytes({0x01})).Answer), Hex(c.answer)) << c.args[0];
  }
}

// Requests and their answers, in order, against one drive.
struct TStep {
  std::string request, answer;
};

// A 3, D 2, a word spanning two address units: RAM words, masked words, blocks and
// strings share one memory, which holds the release text from the start.
TEST_F(DriveSimTest, MemoryModel) {
  drivesim::TDriveSim sim({"--pty", "--addr-size=3", "--data-size=2", "--increment=2", "--release=R1"});
  const TStep steps[] = {
      {Bytes({0x10, 0x34, 0x12, 0x00}), Bytes({0x10, 0x00, 0x00, 0x00})},
      {Bytes({0x11, 0x34, 0x12, 0x00, 0xCD, 0xAB}), Bytes({0x11, 0x00})},
      {Bytes({0x10, 0x34, 0x12, 0x00}), Bytes({0x10, 0x00, 0xCD, 0xAB})},
      {Bytes({0x11, 0x36, 0x12, 0x00, 0x01, 0x02}), Bytes({0x11, 0x00})},  // the next word
      {Bytes({0x30, 0x34, 0x12, 0x00, 0x04}), Bytes({0x30, 0x00, 0xCD, 0xAB, 0x01, 0x02})},
      // The mask first: the low byte from the data, the high one kept.
      {Bytes({0x13, 0x34, 0x12, 0x00, 0xFF, 0x00, 0x11, 0x22}), Bytes({0x13, 0x00})},
      {Bytes({0x10, 0x34, 0x12, 0x00}), Bytes({0x10, 0x00, 0x11, 0xAB})},
      {Bytes({0x31, 0x00, 0x20, 0x00, 'x', 'y'}), Bytes({0x31, 0x00})},
      {Bytes({0x10, 0x00, 0x20, 0x00}), Bytes({0x10, 0x00, 'x', 'y'})},
      {Bytes({0x35, 0x00, 0x30, 0x00, 'A', 'B', 'C', 0x00}), Bytes({0x35, 0x00})},
      {Bytes({0x34, 0x00, 0x30, 0x00, 0x00, 0x10}), Bytes({0x34, 0x00, 'A', 'B', 'C'})},
      {Bytes({0x34, 0x00, 0x30, 0x00, 0x00, 0x02}), Bytes({0x34, 0x00, 'A', 'B'})},
      // The release text at A2001F48 (its low three bytes here), blanks and erased flash after.
      {Bytes({0x30, 0x48, 0x1F, 0x00, 0x04}), Bytes({0x30, 0x00, 'R', '1', ' ', ' '})},
      {Bytes({0x30, 0x5E, 0x1F, 0x00, 0x04}), Bytes({0x30, 0x00, 0x20, 0x20, 0xFF, 0xFF})},
      {Bytes({0x30, 0x48, 0x1F, 0x00, 0xFE}), Bytes({0x30, 0x80})},  // more than a frame holds
      {Bytes({0x36, 0x00, 0x00, 0x00, 0x02}), Bytes({0x36, 0x00, 0xFF, 0xFF})},  // flash reads erased
      {Bytes({0x10, 0x34}), Bytes({0x10, 0x80})},  // too short
      {Bytes({0x77}), Bytes({0x77, 0x80})},        // unknown
      {Bytes({0x02}), Bytes({0x02, 0x00})},
  };
  TTalkDevice* link = LinkTo(sim);
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
}

// The motor behind a protocol-5x drive: entry k read at 0040E000h + k, an entry not held
// erased; written at 00406000h + k; the table's blocks at 00D84000h + 8n, the RAM
// beyond them. A file with a line that is no entry keeps drivesim from starting.
TEST_F(DriveSimTest, MotorMemoryWindows) {
  TempFolder dir;
  const std::string file = (dir.Path() / "motor.txt").string();
  std::ofstream(file)
      << "# two entries\n0102030405060708\n11 12 13 14 15 16 17 18  # the second\ntable\nA1A2A3A4A5A6A7A8\n";
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x52", "--addr-size=3", "--motor-memory=" + file});
  const TStep steps[] = {
      {Bytes({0x30, 0x00, 0xE0, 0x40, 0x08}), Bytes({0x30, 0x00, 1, 2, 3, 4, 5, 6, 7, 8})},
      {Bytes({0x30, 0x01, 0xE0, 0x40, 0x08}), Bytes({0x30, 0x00, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18})},
      {Bytes({0x30, 0x05, 0xE0, 0x40, 0x08}), Bytes({0x30, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {Bytes({0x31, 0x01, 0x60, 0x40, 9, 8, 7, 6, 5, 4, 3, 2}), Bytes({0x31, 0x00})},
      {Bytes({0x30, 0x01, 0xE0, 0x40, 0x08}), Bytes({0x30, 0x00, 9, 8, 7, 6, 5, 4, 3, 2})},
      {Bytes({0x30, 0x00, 0x40, 0xD8, 0x08}), Bytes({0x30, 0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8})},
      {Bytes({0x30, 0x08, 0x40, 0xD8, 0x08}), Bytes({0x30, 0x00, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  TTalkDevice* link = LinkTo(sim);
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
  sim.Set("motor-memory=dump");
  const std::vector<std::string> lines = sim.LogLines();
  for (const char* dumped : {"motor-memory 0: 0102030405060708", "motor-memory 1: 0908070605040302",
                             "motor-memory table 0: A1A2A3A4A5A6A7A8"})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(dumped) != std::string::npos;
    })) << dumped;

  std::ofstream(file, std::ios::app) << "0102\n";
  EXPECT_THROW(drivesim::TDriveSim({"--udp4", "--motor-memory=" + file}), std::runtime_error);
}

// Its log's folder goes with it, also when it fails to start or the process that
// started it ends with _Exit (as a whole-program test's child does).
TEST_F(DriveSimTest, LeavesNoFolderBehind) {
  TempFolder temp;
  const char* old = std::getenv("TMPDIR");
  const std::string kept = old ? old : "";
  setenv("TMPDIR", temp.Path().c_str(), 1);
  const auto folders = [&] {
    return std::distance(std::filesystem::directory_iterator(temp.Path()), std::filesystem::directory_iterator());
  };
  EXPECT_THROW(drivesim::TDriveSim({"--udp4", "--no-parameter=0x10000"}), std::runtime_error);
  EXPECT_EQ(folders(), 0);
  {
    drivesim::TDriveSim first({"--udp4"}), second({"--udp4"});
    EXPECT_EQ(folders(), 2);
    // A forked child's end leaves the parent's drivesims alone.
    vt::test::RunKilled([] { drivesim::TDriveSim::RemoveEveryFolder(); }, std::chrono::microseconds(0));
    EXPECT_EQ(folders(), 2);
    drivesim::TDriveSim::RemoveEveryFolder();
    EXPECT_EQ(folders(), 0);
  }
  drivesim::TDriveSim third({"--udp4"});
  EXPECT_EQ(folders(), 1);
  if (old) setenv("TMPDIR", kept.c_str(), 1);
  else unsetenv("TMPDIR");
}

// A 3, D 2, a word of one address unit: the flash beside the RAM, erased to FF, written
// by words and blocks as sent, erased by 4096-byte sectors or whole, filled from the RAM;
// the first empty address follows what was written.
TEST_F(DriveSimTest, FlashModel) {
  drivesim::TDriveSim sim({"--pty", "--addr-size=3", "--data-size=2", "--increment=1"});
  const TStep steps[] = {
      {Bytes({0x12, 0x00, 0x10, 0x00, 0x34, 0x12}), Bytes({0x12, 0x00})},
      {Bytes({0x32, 0x02, 0x10, 0x00, 'a', 'b'}), Bytes({0x32, 0x00})},
      {Bytes({0x36, 0x00, 0x10, 0x00, 0x06}), Bytes({0x36, 0x00, 0x34, 0x12, 0xFF, 0xFF, 'a', 'b'})},
      {Bytes({0x30, 0x00, 0x10, 0x00, 0x02}), Bytes({0x30, 0x00, 0x00, 0x00})},  // the RAM is apart
      {Bytes({0x37, 0x00, 0x18, 0x00, 'c', 'd'}), Bytes({0x37, 0x00})},            // the next sector
      {Bytes({0x26, 0x00, 0x18, 0x00, 0x00, 0x19, 0x00}), Bytes({0x26, 0x00, 0x01, 0x18, 0x00})},
      {Bytes({0x23, 0xFF, 0x17, 0x00}), Bytes({0x23, 0x00})},  // the sector's last word erases it
      {Bytes({0x36, 0x00, 0x10, 0x00, 0x06}), Bytes({0x36, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {Bytes({0x36, 0x00, 0x18, 0x00, 0x02}), Bytes({0x36, 0x00, 'c', 'd'})},
      {Bytes({0x11, 0x00, 0x20, 0x00, 0x78, 0x56}), Bytes({0x11, 0x00})},
      {Bytes({0x33, 0x00, 0x20, 0x00, 0x00, 0x10, 0x00, 0x02, 0x00}), Bytes({0x33, 0x00})},  // 2 bytes
      {Bytes({0x36, 0x00, 0x10, 0x00, 0x04}), Bytes({0x36, 0x00, 0x78, 0x56, 0xFF, 0xFF})},
      {Bytes({0x27}), Bytes({0x27, 0x00})},
      {Bytes({0x36, 0x00, 0x18, 0x00, 0x02}), Bytes({0x36, 0x00, 0xFF, 0xFF})},
      {Bytes({0x26, 0x00, 0x18, 0x00, 0x00, 0x19, 0x00}), Bytes({0x26, 0x00, 0x00, 0x18, 0x00})},
      {Bytes({0x36, 0x00, 0x18, 0x00, 0xFE}), Bytes({0x36, 0x80})},  // more than a frame holds
  };
  TTalkDevice* link = LinkTo(sim);
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
  // Failing blocks at one address, counted down; the log shows either memory.
  sim.Set("fail-blocks=0x1000:1 memory=flash,0x1800,2 memory=ram,0x2000,2");
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x32, 0x00, 0x10, 0x00, 'x', 'y'})).Answer),
            Hex(Bytes({0x32, 0x80})));
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x32, 0x00, 0x10, 0x00, 'x', 'y'})).Answer),
            Hex(Bytes({0x32, 0x00})));
  sim.Set("memory=flash,0x1000,2");
  const auto lines = sim.LogLines();
  const auto logged = [&](const std::string& Text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(Text); });
  };
  EXPECT_TRUE(logged(" pty0 memory 00002000: 78 56"));
  EXPECT_TRUE(logged(" pty0 memory 00001000: 78 79"));
  EXPECT_TRUE(logged(" pty0 memory 00001800: FF FF"));
}

// The clock telegram: its version, and its UTC time field by field (a set time stands).
TEST_F(DriveSimTest, Clock) {
  drivesim::TDriveSim sim({"--udp4", "--rtc-version=3"});
  TTalkDevice* link = LinkTo(sim);
  const std::string now = Bytes({0x08, 0x01});
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x08, 0x00})).Answer), Hex(Bytes({0x08, 0x00, 0x03})));
  sim.Set("rtc=2024-03-31T23:30:05");
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Hex(Executor()->Request(*link, now).Answer), Hex(Bytes({0x08, 0x00, 5, 30, 23, 0, 31, 3, 54})));
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x08})).Answer), Hex(Bytes({0x08, 0x80})));
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x08, 0x02})).Answer), Hex(Bytes({0x08, 0x80})));
  EXPECT_THROW(sim.Set("rtc=2024-02-30T00:00:00x"), std::runtime_error);
  EXPECT_THROW(sim.Set("memory=rom,0,2"), std::runtime_error);
}

// Single reads and writes by UPID in each mode; the passwords are parameters too.
TEST_F(DriveSimTest, ParametersByUpid) {
  drivesim::TDriveSim sim({"--udp4", "--user-password=pw"});
  const TStep steps[] = {
      {Bytes({0x88, 0x00, 0xC0, 0x0C}), Bytes({0x88, 0x00, 'p', 'w'}) + std::string(14, '\0')},
      {Bytes({0x88, 0x00, 0x00, 0x10}), Bytes({0x88, 0x00, 0xE8, 0x03})},
      {Bytes({0x89, 0x01, 0x00, 0x10, 0x05, 0x00}), Bytes({0x89, 0x00})},  // the working value
      {Bytes({0x88, 0x01, 0x00, 0x10}), Bytes({0x88, 0x00, 0x05, 0x00})},
      {Bytes({0x88, 0x00, 0x00, 0x10}), Bytes({0x88, 0x00, 0xE8, 0x03})},
      {Bytes({0x89, 0x00, 0x00, 0x10, 0x06, 0x00}), Bytes({0x89, 0x00})},  // the stored value
      {Bytes({0x88, 0x00, 0x00, 0x10}), Bytes({0x88, 0x00, 0x06, 0x00})},
      {Bytes({0x88, 0x01, 0x00, 0x10}), Bytes({0x88, 0x00, 0x05, 0x00})},
      {Bytes({0x89, 0x02, 0x00, 0x10, 0x07, 0x00}), Bytes({0x89, 0x00})},  // both
      {Bytes({0x88, 0x01, 0x00, 0x10}), Bytes({0x88, 0x00, 0x07, 0x00})},
      {Bytes({0x89, 0x03, 0x00, 0x10}), Bytes({0x89, 0x00})},  // the default
      {Bytes({0x88, 0x00, 0x00, 0x10}), Bytes({0x88, 0x00, 0xE8, 0x03})},
      {Bytes({0x89, 0x02, 0x00, 0x10, 0x07}), Bytes({0x89, 0x80})},  // a number takes its size
      {Bytes({0x89, 0x02, 0xC5, 0x0C, 'n', 'e', 'w'}), Bytes({0x89, 0x00})},
      {Bytes({0x88, 0x00, 0xC5, 0x0C}), Bytes({0x88, 0x00, 'n', 'e', 'w'}) + std::string(13, '\0')},
      {Bytes({0x88, 0x00, 0x99, 0x99}), Bytes({0x88, 0xC0})},
      {Bytes({0x89, 0x02, 0x99, 0x99, 0x01}), Bytes({0x89, 0xC0})},
      {Bytes({0x88, 0x11, 0x00, 0x10}), Bytes({0x88, 0x80})},  // list reads are not served
      {Bytes({0x88, 0x10, 0x02}), Bytes({0x88, 0x00, 0x05, 'T', 'r', 'e', 'e', '2'})},
      {Bytes({0x89, 0x0A, 0x03}), Bytes({0x89, 0x00, 0x00})},
  };
  TTalkDevice* link = LinkTo(sim);
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
  // Another program logs in meanwhile.
  sim.Set("another-instance=1");
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x01})).Answer), Hex(Bytes({0x01, 0xB3})));
  sim.Set("another-instance=0");
  EXPECT_EQ(Executor()->Request(*link, Bytes({0x01})).Answer.substr(0, 2), Bytes({0x01, 0x00}));
}

// A firmware without some UPIDs: a sample parameter, a password and one the command line
// adds answer C0 to reads, list reads and writes alike; their neighbours stay.
TEST_F(DriveSimTest, FirmwareWithoutParameters) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--parameter=0x1234,2,15,7", "--no-parameter=0x1000",
                           "--no-parameter=3264", "--no-parameter=0x1234"});
  const TStep steps[] = {
      {Bytes({0x88, 0x00, 0x00, 0x10}), Bytes({0x88, 0xC0})},
      {Bytes({0x88, 0x00, 0xC0, 0x0C}), Bytes({0x88, 0xC0})},
      {Bytes({0x88, 0x00, 0x34, 0x12}), Bytes({0x88, 0xC0})},
      {Bytes({0x89, 0x02, 0x00, 0x10, 0x05, 0x00}), Bytes({0x89, 0xC0})},
      {Bytes({0x88, 0x11, 0x01, 0x10, 0x00, 0x10}), Bytes({0x88, 0xC0})},
      {Bytes({0x88, 0x11, 0x01, 0x10}), Bytes({0x88, 0x00, 0xA0, 0x86, 0x01, 0x00})},
  };
  TTalkDevice* link = LinkTo(sim);
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
  EXPECT_THROW(drivesim::TDriveSim({"--udp4", "--no-parameter=0x10000"}), std::runtime_error);
}

// The parameter table's memories, and the controls that play the drive's side: a value
// changed by the drive (status bit 6, named by the next poll), a poll the drive cannot
// answer, reads that fail, the firmware stopped.
TEST_F(DriveSimTest, ParameterTableAndItsControls) {
  drivesim::TDriveSim sim({"--udp4"});
  TTalkDevice* link = LinkTo(sim);
  const std::string status = Bytes({0x03, 0x00});
  const std::string poll = Bytes({0x88, 0x13});
  const auto word = [&] {
    const std::string a = Executor()->Request(*link, status).Answer;
    return a.size() >= 4 ? static_cast<std::uint8_t>(a[2]) | static_cast<std::uint8_t>(a[3]) << 8 : -1;
  };
  const auto ask = [&](const std::string& Request) { return Hex(Executor()->Request(*link, Request).Answer); };
  EXPECT_EQ(ask(Bytes({0x88, 0x01, 0x13, 0x10})),
            Hex(Bytes({0x88, 0x00, 0xEC, 0xE5, 0x66, 0x41, 0xE3, 0xFF, 0xFF, 0xFF})));
  EXPECT_EQ(ask(Bytes({0x88, 0x00, 0x13, 0x10})), Hex(Bytes({0x88, 0x80})));  // no ROM value
  EXPECT_EQ(ask(Bytes({0x89, 0x00, 0x01, 0x00, 0x05, 0x00})), Hex(Bytes({0x89, 0x80})));  // read-only
  EXPECT_EQ(ask(Bytes({0x89, 0x01, 0x22, 0x10, 0x05, 0x00})), Hex(Bytes({0x89, 0x00})));  // RAM only
  EXPECT_EQ(ask(Bytes({0x89, 0x02, 0x22, 0x10, 0x05, 0x00})), Hex(Bytes({0x89, 0x80})));
  EXPECT_EQ(ask(poll), Hex(Bytes({0x88, 0x00})));

  sim.Set("change=0x1000:1234 change=4097:-1 change=0x1000:7");
  EXPECT_EQ(word(), 0x8049);
  EXPECT_EQ(ask(Bytes({0x88, 0x01, 0x00, 0x10})), Hex(Bytes({0x88, 0x00, 0x07, 0x00})));
  EXPECT_EQ(ask(Bytes({0x88, 0x00, 0x01, 0x10})), Hex(Bytes({0x88, 0x00, 0xFF, 0xFF, 0xFF, 0xFF})));
  EXPECT_EQ(ask(poll), Hex(Bytes({0x88, 0x00, 0x00, 0x10, 0x01, 0x10})));  // each UPID once
  EXPECT_EQ(word(), 0x8009);
  EXPECT_EQ(ask(poll), Hex(Bytes({0x88, 0x00})));
  sim.Set("change=0x1000:8 poll-c5=1");
  EXPECT_EQ(ask(poll), Hex(Bytes({0x88, 0xC5})));
  EXPECT_EQ(ask(poll), Hex(Bytes({0x88, 0x00})));

  sim.Set("fail-reads=0x1000:2");
  const std::string read = Bytes({0x88, 0x00, 0x00, 0x10});
  EXPECT_EQ(ask(read), Hex(Bytes({0x88, 0x80})));
  EXPECT_EQ(ask(read), Hex(Bytes({0x88, 0x80})));
  EXPECT_EQ(ask(read), Hex(Bytes({0x88, 0x00, 0x08, 0x00})));
  sim.Set("running=0");
  EXPECT_EQ(word(), 0x8008);
  for (const char* bad : {"change=0x1000", "change=0x10000:1", "fail-reads=0x1000:-1", "change=1:x"})
    EXPECT_THROW(sim.Set(bad), std::runtime_error) << bad;
}

// List reads: the values of the listed UPIDs back to back, stored (11) from command set
// 2 on and working (12) from 3 on, of drive variables alone from 1 on; C0 for an unknown UPID, 80 for a missing memory
// or a failing read; drive variables among them; the log counts requests by kind.
TEST_F(DriveSimTest, ListReads) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--variables=0x5000,2,2"});
  TTalkDevice* link = LinkTo(sim);
  const auto ask = [&](const std::string& Request) { return Hex(Executor()->Request(*link, Request).Answer); };
  const TStep steps[] = {
      {Bytes({0x88, 0x11, 0x00, 0x10, 0x01, 0x10}), Bytes({0x88, 0x00, 0xE8, 0x03, 0xA0, 0x86, 0x01, 0x00})},
      {Bytes({0x88, 0x12, 0x12, 0x10, 0x00, 0x10}), Bytes({0x88, 0x00, 42, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03})},
      {Bytes({0x88, 0x12, 0x00, 0x50, 0x01, 0x50}), Bytes({0x88, 0x00, 0x00, 0xF0, 0x03, 0xF0})},
      {Bytes({0x88, 0x11, 0x00, 0x10, 0x13, 0x10}), Bytes({0x88, 0x80})},  // 1013 has no ROM value
      {Bytes({0x88, 0x11, 0x00, 0x10, 0x99, 0x99}), Bytes({0x88, 0xC0})},
      {Bytes({0x88, 0x11, 0x00}), Bytes({0x88, 0x80})},  // half a UPID
  };
  for (const TStep& s : steps) EXPECT_EQ(ask(s.request), Hex(s.answer));
  sim.Set("fail-reads=0x1000:1");
  EXPECT_EQ(ask(steps[0].request), Hex(Bytes({0x88, 0x80})));
  EXPECT_EQ(ask(steps[0].request), Hex(steps[0].answer));
  sim.Set("counts=1");
  const std::vector<std::string> log = sim.LogLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& L) { return L.ends_with("count 88 11: 6:"); }),
            1);

  drivesim::TDriveSim older({"--udp4", "--command-set=2"});
  TTalkDevice* olderLink = Keep(std::make_unique<TTalkDevice>("ETH", OpenUdpPort<TETHDriver>(), Loopback(),
                                                              MainQueue.get(), older.Udp4Ports()[0]));
  EXPECT_EQ(Hex(Executor()->Request(*olderLink, steps[0].request).Answer), Hex(steps[0].answer));
  EXPECT_EQ(Hex(Executor()->Request(*olderLink, steps[1].request).Answer), Hex(Bytes({0x88, 0x80})));

  // From command set 1 on the drive reads lists of its variables, not of parameters.
  drivesim::TDriveSim first({"--udp4", "--command-set=1", "--variables=0x5000,2,2"});
  TTalkDevice* firstLink = Keep(std::make_unique<TTalkDevice>("ETH", OpenUdpPort<TETHDriver>(), Loopback(),
                                                              MainQueue.get(), first.Udp4Ports()[0]));
  EXPECT_EQ(Hex(Executor()->Request(*firstLink, steps[2].request).Answer), Hex(steps[2].answer));
  EXPECT_EQ(Hex(Executor()->Request(*firstLink, steps[1].request).Answer), Hex(Bytes({0x88, 0x80})));
}

// Count bytes from a raw serial port, or what came within 20 s.
std::string ReadBytes(TSerialPort& Port, std::size_t Count) {
  std::string got;
  while (got.size() < Count) {
    pollfd p{Port.Descriptor(), POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) break;
    char buffer[16];
    const int n = Port.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

// A request frame with a wrong sum is answered with the drive's checksum status.
TEST_F(DriveSimTest, SerialRequestWithWrongSumGetsEE) {
  drivesim::TDriveSim sim({"--pty"});
  TSerialPort port;
  ASSERT_EQ(port.Open(sim.Ptys()[0]), 0);
  ASSERT_EQ(port.SetRawMode(), 0);
  ASSERT_EQ(port.Write(Bytes({0xA5, 0x02, 0x00, 0x10, 0x00}), 1000), 0);
  EXPECT_EQ(Hex(ReadBytes(port, 5)), Hex(Bytes({0xA5, 0x02, 0xFE, 0x10, 0xEE})));
}

// A start byte and a length, then silence: after 100 ms the drive gives the frame up
// and answers the next request, not taking it for the rest of the first.
TEST_F(DriveSimTest, SerialPartialRequestIsDroppedAfterSilence) {
  drivesim::TDriveSim sim({"--pty"});
  TSerialPort port;
  ASSERT_EQ(port.Open(sim.Ptys()[0]), 0);
  ASSERT_EQ(port.SetRawMode(), 0);
  ASSERT_EQ(port.Write(Bytes({0xA5, 0xFF}), 1000), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_EQ(port.Write(Bytes({0xA5, 0x01, 0x02, 0x02}), 1000), 0);  // logout
  EXPECT_EQ(Hex(ReadBytes(port, 5)), Hex(Bytes({0xA5, 0x02, 0x02, 0x02, 0x00})));
}

// A paced line never runs faster than its baud rate, awake before its answers or not:
// a round trip of a word read takes at least its 17 frame bytes at 10 bits each.
TEST_F(DriveSimTest, PacedRoundTripsTakeTheirBytesTime) {
  constexpr int baud = 9600;
  const auto lineTime = std::chrono::microseconds(17 * 10 * 1'000'000LL / baud);
  for (const char* spin : {"--spin-us=0", "--spin-us=5000"}) {
    drivesim::TDriveSim sim({"--pty", "--baud=9600", spin});
    TSerialPort port;
    ASSERT_EQ(port.Open(sim.Ptys()[0]), 0);
    ASSERT_EQ(port.SetRawMode(), 0);
    for (int i = 0; i < 5; ++i) {
      const auto sent = std::chrono::steady_clock::now();
      ASSERT_EQ(port.Write(RsFrame(Bytes({0x10, 0x00, 0x00, 0x00, 0x00})), 1000), 0);
      EXPECT_EQ(ReadBytes(port, 9).size(), 9u) << spin;
      EXPECT_GE(std::chrono::steady_clock::now() - sent, lineTime) << spin << " " << i;
    }
  }
}

// A drive answers one request after the other: shortening the delay never lets an
// answer overtake one still due, so the first answer that comes after a late one is
// still the late one.
TEST_F(DriveSimTest, AnswersKeepTheirOrder) {
  drivesim::TDriveSim sim({"--udp4"});
  TTalkDevice* link = LinkTo(sim);
  EXPECT_EQ(Executor()->Request(*link, Bytes({0x11, 0x04, 0, 0, 0, 0x2A, 0, 0, 0})).Answer, Bytes({0x11, 0x00}));
  sim.Set("delay=300");
  EXPECT_TRUE(Executor()->Request(*link, Bytes({0x10, 0x00, 0, 0, 0}), 50).Answer.empty());
  sim.Set("delay=0");
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x10, 0x04, 0, 0, 0})).Answer), Hex(Bytes({0x10, 0, 0, 0, 0, 0})));
}

// Each fault against the link: which of four requests get their answer ('A') and which
// are lost ('-'). A lost serial answer costs that answer only.
TEST_F(DriveSimTest, LinkFaults) {
  const struct {
    std::vector<std::string> args;
    const char* outcome;
  } cases[] = {
      {{"--udp4", "--silent-every=2"}, "A-A-"},
      {{"--pty", "--silent-every=3"}, "AA-A"},
      {{"--pty", "--bad-sum-every=2"}, "A-A-"},
      {{"--pty", "--stray-a5-every=2"}, "A-A-"},
      {{"--pty", "--zero-frame-every=1"}, "AAAA"},
      {{"--pty", "--split-writes"}, "AAAA"},
      {{"--pty", "--delay=50"}, "AAAA"},
      {{"--pty", "--baud=9600"}, "AAAA"},
  };
  for (const auto& c : cases) {
    const std::string name = c.args[0] + " " + c.args[1];
    drivesim::TDriveSim sim(c.args);
    TTalkDevice* link = LinkTo(sim);
    std::string outcome;
    for (int i = 0; i < 4; ++i) {
      const bool lost = c.outcome[i] == '-';
      const auto r = Executor()->Request(*link, Bytes({0x10, i, 0, 0, 0}), lost ? SilenceMs : 20000);
      EXPECT_EQ(r.Status, 0) << name;
      outcome += r.Answer == Bytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x00}) ? 'A' : r.Answer.empty() ? '-' : '?';
    }
    EXPECT_EQ(outcome, c.outcome) << name;
    OnTalkThread([&] { link->Destroy(); });
  }
  const auto lines = LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(": Checksum error! ") != l.npos; }));
}

// Faults set while it runs: a line with anything wrong in it changes no drive, not even
// by its valid parts; a good line may address one drive by its number.
TEST_F(DriveSimTest, RefusedFaultLinesChangeNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  const struct {
    const char* line;
    const char* error;
  } refused[] = {
      {"silent-next=1 bogus=2", "error: unknown option --bogus"},
      {"silent-next=1 busy-seconds=256", "error: bad value for --busy-seconds: 256"},
      {"silent-next=1 fail-reads=0x10000:1", "error: bad value for --fail-reads: 0x10000"},
      {"fail-blocks=0x1000", "error: bad value for --fail-blocks: 0x1000"},
      {"1 silent-next=1", "error: no drive 1"},
  };
  for (const auto& r : refused) {
    try {
      sim.Set(r.line);
      ADD_FAILURE() << "taken: " << r.line;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("drivesim: ") + r.line + ": " + r.error);
    }
  }
  TTalkDevice* link = LinkTo(sim);
  const std::string read = Bytes({0x10, 0, 0, 0, 0});
  EXPECT_FALSE(Executor()->Request(*link, read).Answer.empty());
  sim.Set("0 --silent-next=1");
  EXPECT_TRUE(Executor()->Request(*link, read, SilenceMs).Answer.empty());
  EXPECT_FALSE(Executor()->Request(*link, read).Answer.empty());
}

// One fault at one request from now: the second of three writes meets it; the answer it
// gets and whether the drive took it follow the kind, and the other requests are served.
TEST_F(DriveSimTest, FaultAtPlaysOneFaultAtOneRequest) {
  const struct {
    const char* kind;
    // To the second write: A as ever, - none, R 80, E EE, S short, ? other. A damaged answer
    // is dropped by the receiver: on a line by its sum, over UDP by its command byte.
    const char* answer;
    int held;            // the RAM word after the third write (which a silent drive misses)
  } cases[] = {
      {"mark", "A", 3}, {"refuse", "R", 3}, {"ee", "E", 3},   {"damage", "-", 3},  {"short", "S", 3},
      {"drop", "-", 3}, {"silent", "-", 1}, {"lost", "-", 1}, {"reboot", "-", 0},
  };
  const auto write = [](int Value) { return Bytes({0x11, 0x01, 0, 0, 0, Value, 0, 0, 0}); };
  for (const char* line : {"--pty", "--udp4"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(line) + " " + c.kind);
      drivesim::TDriveSim sim({line, "--fault-silent-ms=1500", "--reboot-for=1500"});
      TTalkDevice* link = LinkTo(sim);
      TTestExecutor* ex = Executor();
      sim.Set(std::string("fault-at=2,") + c.kind);
      EXPECT_EQ(ex->Request(*link, write(1)).Answer, Bytes({0x11, 0x00}));
      const std::string answer = ex->Request(*link, write(2), SilenceMs).Answer;
      const std::string shown = answer == Bytes({0x11, 0x00})   ? "A"
                                : answer.empty()                ? "-"
                                : answer == Bytes({0x11, 0x80}) ? "R"
                                : answer == Bytes({0x11, 0xEE}) ? "E"
                                : answer == Bytes({0x11})       ? "S"
                                                                : "?";
      EXPECT_EQ(shown, c.answer);
      ex->Request(*link, write(3), SilenceMs);
      // Resumed: answered at once, also within a silent spell or a reboot's silence.
      sim.Set("silent=0");
      const std::string read = Bytes({0x10, 0x01, 0, 0, 0});
      EXPECT_EQ(ex->Request(*link, read, SilenceMs).Answer, Bytes({0x10, 0x00, c.held, 0, 0, 0}));
      const auto lines = sim.LogLines();
      const std::string mark = std::string(" fault ") + c.kind;
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(mark) != l.npos; }),
                1);
      OnTalkThread([&] { link->Destroy(); });
    }
  // A status poll is no request of an operation: the fault and the count pass it by. The
  // log read on from where it was read to gives only the lines since.
  drivesim::TDriveSim sim({"--udp4"});
  TTalkDevice* link = LinkTo(sim);
  Executor()->Request(*link, Bytes({0x03, 0x00}));
  std::uint64_t read = 0;
  EXPECT_EQ(sim.LogLinesFrom(read).size(), 2u);  // its in and out
  sim.Set("fault-at=2,refuse");
  for (const std::string& request : {write(1), Bytes({0x03, 0x00}), Bytes({0x03, 0x00}), write(2)})
    Executor()->Request(*link, request);
  sim.Set("requests=1");
  const auto lines = sim.LogLinesFrom(read);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_TRUE(lines.front().ends_with(" in: 11 01 00 00 00 01 00 00 00")) << lines.front();
  EXPECT_TRUE(lines[7].find(" fault refuse: 11 01") != std::string::npos) << lines[7];
  EXPECT_TRUE(lines.back().ends_with(" requests 2:")) << lines.back();
  EXPECT_TRUE(sim.LogLinesFrom(read).empty());
}

// After DropLogLines the log gives only what came since, read whole or in pieces.
TEST_F(DriveSimTest, DroppedLogLinesAreLeftOut) {
  drivesim::TDriveSim sim({"--udp4"});
  TTalkDevice* link = LinkTo(sim);
  const std::string read = Bytes({0x10, 0x01, 0, 0, 0});
  const auto reads = [](const std::vector<std::string>& Lines) {
    return std::count_if(Lines.begin(), Lines.end(),
                         [](const std::string& l) { return l.find(" in: 10 01") != l.npos; });
  };
  Executor()->Request(*link, read);
  sim.DropLogLines();
  EXPECT_EQ(reads(sim.LogLines()), 0);
  Executor()->Request(*link, read);
  std::uint64_t start = 0;
  EXPECT_EQ(reads(sim.LogLinesFrom(start)), 1);
  EXPECT_EQ(reads(sim.LogLines()), 1);
  OnTalkThread([&] { link->Destroy(); });
}

// A reboot: silent for a while, then the RAM is cleared and the oscilloscope holds no
// recording (get 84 20: no status flag).
TEST_F(DriveSimTest, RebootForgetsTheRam) {
  drivesim::TDriveSim sim({"--udp4", "--reboot-after=3", "--reboot-for=300", "--scope=stored"});
  TTalkDevice* link = LinkTo(sim);
  TTestExecutor* ex = Executor();
  const std::string write = Bytes({0x11, 0x01, 0, 0, 0, 0x2A, 0, 0, 0});
  const std::string read = Bytes({0x10, 0x01, 0, 0, 0});
  const std::string scopeStatus = Bytes({0x84, 0x20});
  EXPECT_EQ(ex->Request(*link, write).Answer, Bytes({0x11, 0x00}));
  EXPECT_EQ(ex->Request(*link, scopeStatus).Answer.substr(0, 3), Bytes({0x84, 0x00, 0x0D}));
  EXPECT_TRUE(ex->Request(*link, read, SilenceMs).Answer.empty());  // the reboot
  std::string answer;
  ASSERT_TRUE(WaitUntil([&] { return !(answer = ex->Request(*link, read, SilenceMs).Answer).empty(); }));
  EXPECT_EQ(answer, Bytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(ex->Request(*link, scopeStatus).Answer.substr(0, 3), Bytes({0x84, 0x00, 0x00}));
}

// The drive takes a motion command as its header 6048 arrives, with the parameter bytes
// 6100 holds then: parameters written after the header wait for the next header.
TEST_F(DriveSimTest, MotionHeaderIsTakenAsItIsWritten) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  const auto write = [](std::uint16_t UPID, const std::string& Value) {
    return TStep{Bytes({0x89, 0x01, UPID & 0xFF, UPID >> 8}) + Value, Bytes({0x89, 0x00})};
  };
  const auto read = [](std::uint16_t UPID, const std::string& Value) {
    return TStep{Bytes({0x88, 0x01, UPID & 0xFF, UPID >> 8}), Bytes({0x88, 0x00}) + Value};
  };
  const std::string target = Bytes({0xE8, 0x03, 0x00, 0x00}) + std::string(28, '\0');
  const TStep steps[] = {
      write(0x1771, Bytes({0x01, 0x00})),  // the force mask takes bit 0,
      write(0x1774, Bytes({0x01, 0x00})),  // the forced word enables
      write(0x1784, Bytes({0x10, 0x00})),  // the override
      write(0x17A0, Bytes({0x01, 0x01})),  // a move, count 1, with 6100 as it is
      write(0x17D4, target),
      read(0x17A1, Bytes({0x01, 0x01})),
      read(0x17A2, Bytes({0x00, 0x00, 0x00, 0x00})),
      write(0x17A0, Bytes({0x02, 0x01})),  // count 2, with the target
      read(0x17A1, Bytes({0x02, 0x01})),
      read(0x17A2, Bytes({0xE8, 0x03, 0x00, 0x00})),
  };
  TTalkDevice* link = LinkTo(sim);
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
}

// The status answer: status word, serial number low and high, part number, safety byte.
// Start sets bit 0 of the status word and stop clears it; a reset sets bit 8 and clears
// bit 0 while the drive passes plug and play, after which its firmware runs, or stands
// when so set; the values are set by the controls; a silent drive answers nothing until
// it resumes.
TEST_F(DriveSimTest, StatusAndItsControls) {
  drivesim::TDriveSim sim({"--pty", "--serial=0x00020005", "--pnp-ms=300"});
  TTalkDevice* link = LinkTo(sim);
  const std::string status = Bytes({0x03, 0x00});
  const auto answer = [&](int Word, int SerialLow, int SerialHigh, int Part, int Safety) {
    return Bytes({0x03, 0x00, Word & 0xFF, Word >> 8, SerialLow & 0xFF, SerialLow >> 8, SerialHigh & 0xFF,
                  SerialHigh >> 8, Part & 0xFF, Part >> 8, Safety});
  };
  const TStep steps[] = {
      {status, answer(0x8009, 5, 2, 0x0C01, 0)},
      {Bytes({0x21}), Bytes({0x21, 0x00})},  // stop
      {status, answer(0x8008, 5, 2, 0x0C01, 0)},
      {Bytes({0x20}), Bytes({0x20, 0x00})},  // start
      {status, answer(0x8009, 5, 2, 0x0C01, 0)},
      {Bytes({0x22}), Bytes({0x22, 0x00})},  // reset
      {status, answer(0x8108, 5, 2, 0x0C01, 0)},
  };
  for (const TStep& s : steps) EXPECT_EQ(Hex(Executor()->Request(*link, s.request).Answer), Hex(s.answer));
  // Plug and play ends by itself, and the firmware runs.
  EXPECT_TRUE(WaitUntil([&] { return Executor()->Request(*link, status).Answer == answer(0x8009, 5, 2, 0x0C01, 0); }));
  sim.Set("reboot-running=0");
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x22})).Answer), Hex(Bytes({0x22, 0x00})));
  EXPECT_TRUE(WaitUntil([&] { return Executor()->Request(*link, status).Answer == answer(0x8008, 5, 2, 0x0C01, 0); }));
  // A drive that does not stop answers the stop and runs on.
  sim.Set("running=1 ignore-stop=1");
  EXPECT_EQ(Hex(Executor()->Request(*link, Bytes({0x21})).Answer), Hex(Bytes({0x21, 0x00})));
  EXPECT_EQ(Hex(Executor()->Request(*link, status).Answer), Hex(answer(0x8009, 5, 2, 0x0C01, 0)));
  sim.Set("status-word=0xA001 serial=0x12345678 part-number=0x0C02 safety-byte=0x41");
  EXPECT_EQ(Hex(Executor()->Request(*link, status).Answer), Hex(answer(0xA001, 0x5678, 0x1234, 0x0C02, 0x41)));
  sim.Set("silent=1");
  EXPECT_TRUE(Executor()->Request(*link, status, SilenceMs).Answer.empty());
  sim.Set("silent=0");
  EXPECT_EQ(Hex(Executor()->Request(*link, status).Answer), Hex(answer(0xA001, 0x5678, 0x1234, 0x0C02, 0x41)));
  EXPECT_THROW(sim.Set("serial=0x100000000"), std::runtime_error);
}

// ---- The safety module (protocols 0x70 and 0x90) ----

// A safety request: 99, then A4, the counter, the body's length, the body and the XOR.
std::string SafetyRequest(const std::string& Body, int Counter = 0) {
  std::string frame = Bytes({0xA4, Counter, static_cast<int>(Body.size())}) + Body;
  return Bytes({0x99}) + frame + static_cast<char>(CalculateXORChecksum(frame));
}

// Its answer: 99 00, then A4, the counter, the length, the status, the data and the XOR.
std::string SafetyAnswer(int Status, const std::string& Data = {}, int Counter = 0) {
  std::string frame = Bytes({0xA4, Counter, static_cast<int>(Data.size() + 1), Status}) + Data;
  return Bytes({0x99, 0x00}) + frame + static_cast<char>(CalculateXORChecksum(frame));
}

std::string Padded(std::string Text, std::size_t Width) {
  Text.resize(Width, '\0');
  return Text;
}

std::string LittleEndian32(std::uint32_t Value) {
  return Bytes({int(Value & 0xFF), int(Value >> 8 & 0xFF), int(Value >> 16 & 0xFF), int(Value >> 24)});
}

std::string BigEndian32(std::uint32_t Value) {
  return Bytes({int(Value >> 24), int(Value >> 16 & 0xFF), int(Value >> 8 & 0xFF), int(Value & 0xFF)});
}

// What a read of the parameters answers: the image and its CRC, every byte inverted.
std::string ReadAnswer(const std::string& Image) {
  std::string bytes = Image + BigEndian32(CalculateCRC32_QD02(Image));
  for (char& b : bytes) b = static_cast<char>(~b);
  return SafetyAnswer(0x60, bytes);
}


// A session: the image read inverted with its CRC, a login, an image sent with its CRC
// and verified by groups, the report in its segments with their counters, the validate
// with the report's CRC, which the dump then shows; the password changed. Each refusal
// carries its error code.
TEST_F(DriveSimTest, SafetyModuleSession) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--safety-user=op", "--safety-password=pw"});
  std::string image;
  for (const drivesim::TSafetyParameter& p : drivesim::SafetyParameters()) image += p.Default;
  std::string edited = image;
  edited[0] = '\x07';
  const std::string login = Bytes({0x01}) + Padded("op", 20) + Padded("pw", 24);
  // Ids 0, 9 and 239: the bits of bytes 0, 1 and 29; their values, then the mask.
  std::string mask(30, '\0');
  mask[0] = 0x01, mask[1] = 0x02, mask[29] = static_cast<char>(0x80);
  const std::string members = edited.substr(0, 4) + edited.substr(10, 12) + edited.substr(38, 1);
  const std::string verify = Bytes({0x05}) + mask + LittleEndian32(CalculateCRC32_QD02(members + mask));
  TTalkDevice* link = LinkTo(sim);
  const auto answer = [&](const std::string& Request) { return Hex(Executor()->Request(*link, Request).Answer); };
  const TStep steps[] = {
      {Bytes({0x9A, 0x02}), Bytes({0x9A, 0x00})},
      {Bytes({0x9A, 0x00}), Bytes({0x9A, 0x00, 0x02})},  // ready, parameters not validated
      {SafetyRequest(Bytes({0x04})), ReadAnswer(image)},
      {SafetyRequest(Bytes({0x02}) + edited + LittleEndian32(CalculateCRC32_QD02(edited))), SafetyAnswer(0x80, "\x08")},
      {SafetyRequest(Bytes({0x01}) + Padded("op", 20) + Padded("wrong", 24)), SafetyAnswer(0x80, "\x25")},
      {SafetyRequest(login), SafetyAnswer(0x60)},
      {SafetyRequest(Bytes({0x02}) + edited + LittleEndian32(0)), SafetyAnswer(0x80, "\x12")},  // its CRC wrong
      {SafetyRequest(Bytes({0x02}) + edited + LittleEndian32(CalculateCRC32_QD02(edited))), SafetyAnswer(0x60)},
      {SafetyRequest(Bytes({0x06})), SafetyAnswer(0x80, "\x26")},  // nothing verified yet
      {SafetyRequest(Bytes({0x05}) + mask + LittleEndian32(1)), SafetyAnswer(0x80, "\x12")},
      {SafetyRequest(verify), SafetyAnswer(0x60)},
      {SafetyRequest(Bytes({0x16}), 1), SafetyAnswer(0x80, "\x29", 1)},  // no report begun
      {SafetyRequest(Bytes({0x06}), 3), SafetyAnswer(0x80, "\x17", 3)},
      {SafetyRequest(Bytes({0x77})), SafetyAnswer(0x80, "\x24")},
  };
  for (const TStep& s : steps) EXPECT_EQ(answer(s.request), Hex(s.answer)) << Hex(s.request);
  // The pending image is what a read gives now.
  EXPECT_EQ(answer(SafetyRequest(Bytes({0x04}))), Hex(ReadAnswer(edited)));

  std::string report;
  std::vector<int> statuses;
  for (int counter = 0; counter < 10 && (statuses.empty() || statuses.back() == 0x70); ++counter) {
    const std::string a =
        Executor()->Request(*link, SafetyRequest(Bytes({counter == 0 ? 0x06 : 0x16}), counter)).Answer;
    ASSERT_GE(a.size(), 7u);
    EXPECT_EQ(static_cast<std::uint8_t>(a[3]), counter);
    statuses.push_back(static_cast<std::uint8_t>(a[5]));
    report += a.substr(6, a.size() - 7);
  }
  EXPECT_EQ(statuses, (std::vector<int>{0x70, 0x70, 0x60}));
  EXPECT_NE(report.find("ID 000: 07 03 D0 90  verified\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("ID 002: 01 F4\r\n"), std::string::npos) << report;
  const std::string when = Bytes({0xE9, 0x07, 12, 31, 23, 59, 58, 0});
  const auto validate = [&](std::uint32_t Crc) {
    return SafetyRequest(Bytes({0x07, int(Crc >> 24), int(Crc >> 16 & 0xFF), int(Crc >> 8 & 0xFF), int(Crc & 0xFF)}) +
                         when + Padded("op", 20) + Padded("pw", 24));
  };
  EXPECT_EQ(answer(validate(CalculateCRC32_QD02(report) ^ 1)), Hex(SafetyAnswer(0x80, "\x12")));
  EXPECT_EQ(answer(validate(CalculateCRC32_QD02(report))), Hex(SafetyAnswer(0x60)));
  EXPECT_EQ(answer(Bytes({0x03, 0x00})).substr(3 * 10, 2), "03");  // the status answer's safety byte
  sim.Set("safety=1");
  const auto logged = [&](const std::string& Line) {
    const auto lines = sim.LogLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& L) { return L.ends_with(Line); });
  };
  EXPECT_TRUE(logged("safety state 3:"));
  EXPECT_TRUE(logged("safety user op:"));
  EXPECT_TRUE(logged("safety validated 2025-12-31 23:59:58:"));
  const std::string imageHex = Hex(edited);
  EXPECT_TRUE(logged("safety image: " + imageHex.substr(0, imageHex.size() - 1)));
  // The password: the current one must be given; an empty new one is refused.
  const auto change = [&](const std::string& New, const std::string& Current) {
    return SafetyRequest(Bytes({0x0A}) + Padded(New, 24) + Padded(Current, 24));
  };
  EXPECT_EQ(answer(change("new", "wrong")), Hex(SafetyAnswer(0x80, "\x25")));
  EXPECT_EQ(answer(change("", "pw")), Hex(SafetyAnswer(0x80, "\x02")));
  EXPECT_EQ(answer(change("new", "pw")), Hex(SafetyAnswer(0x60)));
  EXPECT_EQ(answer(SafetyRequest(login)), Hex(SafetyAnswer(0x80, "\x25")));
  EXPECT_EQ(answer(SafetyRequest(Bytes({0x01}) + Padded("op", 20) + Padded("new", 24))), Hex(SafetyAnswer(0x60)));
  sim.Set("safety=1");
  EXPECT_TRUE(logged("safety password new:"));
}

// The module's faults, a broken request frame, and a drive of another protocol, which
// has no module.
TEST_F(DriveSimTest, SafetyModuleFaults) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x70"});
  TTalkDevice* link = LinkTo(sim);
  const auto answer = [&](const std::string& Request) { return Hex(Executor()->Request(*link, Request).Answer); };
  sim.Set("safety-fail=42");
  EXPECT_EQ(answer(SafetyRequest(Bytes({0x0C}))), Hex(SafetyAnswer(0x80, "\x2A")));
  EXPECT_EQ(answer(SafetyRequest(Bytes({0x0C}))), Hex(SafetyAnswer(0x60)));
  sim.Set("safety-bad-check-next=1");
  std::string wrong = SafetyAnswer(0x60);
  wrong.back() = static_cast<char>(wrong.back() ^ 0x5A);
  EXPECT_EQ(answer(SafetyRequest(Bytes({0x0C}))), Hex(wrong));
  sim.Set("safety-short-next=2");
  EXPECT_EQ(answer(SafetyRequest(Bytes({0x0C}))), Hex(SafetyAnswer(0x60).substr(0, 6)));
  EXPECT_EQ(answer(Bytes({0x9A, 0x00})), Hex(Bytes({0x9A, 0x00})));
  sim.Set("safety-init-status=217");
  EXPECT_EQ(answer(Bytes({0x9A, 0x02})), Hex(Bytes({0x9A, 0xD9})));
  sim.Set("safety-init-status=0 safety-init-delay=-1");
  EXPECT_TRUE(Executor()->Request(*link, Bytes({0x9A, 0x02}), SilenceMs).Answer.empty());
  // A frame whose check byte or length is wrong.
  std::string broken = SafetyRequest(Bytes({0x0C}));
  broken.back() = static_cast<char>(broken.back() ^ 1);
  EXPECT_EQ(answer(broken), Hex(SafetyAnswer(0x80, "\x16")));
  EXPECT_EQ(answer(Bytes({0x99, 0xA4, 0x00, 0x05, 0x0C, 0xAD})), Hex(SafetyAnswer(0x80, "\x06")));
  // Protocol 0x80, the default.
  drivesim::TDriveSim other({"--udp4"});
  TTalkDevice* plain = LinkTo(other);
  EXPECT_EQ(Hex(Executor()->Request(*plain, SafetyRequest(Bytes({0x04}))).Answer), Hex(Bytes({0x99, 0x80})));
  EXPECT_EQ(Hex(Executor()->Request(*plain, Bytes({0x9A, 0x00})).Answer), Hex(Bytes({0x9A, 0x80})));
}

}  // namespace
