// Fault sweeps of the scripts' block transfers, over a pseudo-terminal and UDP: a write
// to the RAM and to the flash, a read of each, three blocks long, and the bundled script
// of "Save Image...", each run with one fault at one of its requests. A write is held
// against what the drive holds; a read said done delivers what the drive holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "FileText.h"
#include "TransferFaults.h"
#include "WireScriptFixture.h"
#include "comm/client/BasicTalkService.h"

namespace vt::test {
namespace {

// Blocks of 60 bytes written and 62 read (SmallBlocks of the block transfer tests): 150
// bytes take three of each.
const std::vector<std::string> SweepBlocks{"--addr-size=3", "--data-size=2", "--increment=1", "--max-buffer=64",
                                           "--fault-silent-ms=300", "--reboot-for=300"};
constexpr std::uint32_t SweptAddress = 0x1000;
constexpr std::size_t SweptBytes = 150;

struct TSweptTransfer {
  const char* Name;
  bool Flash;
  bool Write;
};

// Bytes of a run: the hexadecimal text a script writes, different in every run.
std::string RunBytes(int Run) {
  std::string hex;
  char pair[4];
  for (std::size_t i = 0; i < SweptBytes; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((Run * 31 + i * 7) & 0xFF));
    hex += pair;
  }
  return hex;
}

// The drive's dump ("01 02") as the scripts' hexadecimal text ("0102").
std::string Packed(std::string Dump) {
  std::erase(Dump, ' ');
  return Dump;
}

// Answers the file dialog of that name with File, as a user types it, once a script
// shows it: the script waits for the dialog while the scheduler is stepped.
TDriveScripts::TMeanwhile AnswerFileDialog(const char* Name, const std::string& File) {
  const auto shown = [Name]() -> QFileDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = dynamic_cast<QFileDialog*>(w);
          dialog && dialog->isVisible() && dialog->objectName() == QLatin1String(Name))
        return dialog;
    return nullptr;
  };
  return {[shown] { return shown() != nullptr; },
          [shown, File] {
            QFileDialog* dialog = shown();
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File));
            QMetaObject::invokeMethod(dialog, "accept");
          }};
}

class BlockTransferSweep : public WireScriptTest, public testing::WithParamInterface<bool> {
 protected:
  std::string Prelude() const {
    const std::string device = "'" + Talk->Device()->Name() + "' ";
    return "/R " + device + "Create:BlockReader def /F " + device + "Create:FlashBlockReader def /W " + device +
           "Create:BlockWriter def ";
  }
  // The script that writes Hex, or reads the range; it leaves the result, and a read's
  // bytes as text.
  std::string Script(const TSweptTransfer& Transfer, const std::string& Hex) const {
    const std::string address = std::to_string(SweptAddress) + " ";
    if (Transfer.Write)
      return Prelude() + address + "'" + Hex + "' " + (Transfer.Flash ? "#1" : "#0") + " W.WriteBlock W.GetResult";
    const char* reader = Transfer.Flash ? "F" : "R";
    return Prelude() + address + std::to_string(SweptBytes / 2) + " " + reader +
           (Transfer.Flash ? ".ReadFlashBlock " : ".ReadBlock ") + reader + ".GetResult dup 0 eq [B " +
           std::to_string(SweptBytes) + " " + reader + ".GetHexData ] if";
  }
  void Pause(int Ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    StepUntil([&] { return std::chrono::steady_clock::now() > until; });
  }
  std::string Held(bool Flash) { return Packed(Memory(Flash ? "flash" : "ram", SweptAddress, SweptBytes)); }

  // Sweeps Transfer: Go runs it with the run's bytes (those a write sends) and says what
  // the program said; Check holds that against the drive's memory before and after.
  using TCheck = std::function<void(const TOutcome& Said, const std::string& Old, const std::string& Sent,
                                    const std::string& Now)>;
  void Sweep(const char* Name, bool Flash, const std::function<TOutcome(const std::string& Sent)>& Go,
             const TCheck& Check) {
    std::vector<std::string> options = SweepBlocks;
    if (!GetParam()) options.insert(options.begin(), "--udp4");
    LogIn(options);
    UseSoakTimeOuts();
    int run = 0;
    // The run's old data, written without a fault.
    const auto prepare = [&] { ASSERT_EQ(Run(Script({"", Flash, true}, RunBytes(++run))), "0"); };
    prepare();
    const int requests = RequestsOf(*Sim, [&] { Go(RunBytes(++run)); });
    TSweepTally tally(std::string(Name) + (GetParam() ? " (Serial)" : " (Udp)"));
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      ASSERT_TRUE(
          StepUntil([&] { return Talk->ServiceStatus() == dsStarted && Talk->Device()->DeviceType() == dtOnline; }));
      prepare();
      const std::string old = Held(Flash), sent = RunBytes(++run);
      TOutcome said;
      bool reached = false;
      {
        TArmedFault fault(*Sim, point);
        said = Go(sent);
        reached = fault.Reached();
      }
      // A drive that went silent or rebooted is back before anything else is asked.
      if (point.Fault == TFault::Silent || point.Fault == TFault::Reboot) Pause(350);
      Check(said, old, sent, Held(Flash));
      tally.Add(said, reached);
      if (HasFailure()) break;
    }
  }
  void Sweep(const TSweptTransfer& Transfer) {
    std::string answer;
    Sweep(
        Transfer.Name, Transfer.Flash,
        [&](const std::string& Sent) {
          answer = Run(Script(Transfer, Sent));
          // A read's script takes the bytes only after a result of 0: an error there was
          // said done.
          const bool failed = Transfer.Write ? answer != "0" : answer[0] >= '1' && answer[0] <= '9';
          return TOutcome{!failed, failed ? "result " + answer : ""};
        },
        [&](const TOutcome& Said, const std::string& Old, const std::string& Sent, const std::string& Now) {
          if (Transfer.Write) {
            // The drive takes a script's blocks one by one, the flash's too: a failure is
            // told by its result, whatever the drive holds.
            ExpectHolds(Said, {Old, ""}, {Sent, ""}, {Now, ""});
          } else if (Said.Done) {
            EXPECT_EQ(answer, "0 '" + Now + "'") << "a read said done delivers what the drive holds";
          }
        });
  }
};

TEST_P(BlockTransferSweep, RamWrite) { Sweep({"script block write", false, true}); }
TEST_P(BlockTransferSweep, FlashWrite) { Sweep({"script flash block write", true, true}); }
TEST_P(BlockTransferSweep, RamRead) { Sweep({"script block read", false, false}); }
TEST_P(BlockTransferSweep, FlashRead) { Sweep({"script flash block read", true, false}); }

// "Save Image...": the bundled script saves the flash range into the file the user names.
// Said done (no error, which the commander would show), the file holds the drive's bytes;
// failed, no file was written.
TEST_P(BlockTransferSweep, SaveImage) {
  const std::string script =
      FileText(std::filesystem::path(VT_DATA_DIR) / "Archives/BackupRestore/ExportFlashSectorToFile.sct");
  const std::filesystem::path image = Folder / "image.hx2";
  Sweep(
      "save image", true,
      [&](const std::string&) {
        std::filesystem::remove(image);
        const std::string error = Run("'" + Talk->Device()->Name() + "' " + std::to_string(SweptAddress) + " " +
                                          std::to_string(SweptBytes) + " " + script + " exec",
                                      AnswerFileDialog("ScriptFileDialog", image.string()));
        return TOutcome{error.empty(), error};
      },
      [&](const TOutcome& Said, const std::string&, const std::string&, const std::string& Now) {
        if (!Said.Done) {
          EXPECT_FALSE(std::filesystem::exists(image)) << "failed, yet an image was written";
          return;
        }
        std::string expected =
            "Start " + std::to_string(SweptAddress) + "\r\nSize " + std::to_string(SweptBytes) + "\r\n";
        for (std::size_t at = 0; at < Now.size(); at += 32) expected += Now.substr(at, 32) + "\r\n";
        EXPECT_EQ(FileText(image), expected);
      });
}

INSTANTIATE_TEST_SUITE_P(Links, BlockTransferSweep, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "Serial" : "Udp"; });

}  // namespace
}  // namespace vt::test
