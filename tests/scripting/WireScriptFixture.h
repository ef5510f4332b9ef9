// Scripts that talk to drivesim: the talk service tests' world (talk server, client and
// device manager) with a storage manager over a temporary data folder, the script task
// manager and every built-in script class (those that open windows too, offscreen), and
// one device BOX1 logged in to a drive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StorageFixture.h"
#include "TalkServiceFixture.h"
#include "scripting/ScriptTask.h"

namespace vt::test {

// The script machinery of a drive test: the script task manager and every built-in
// script class over Storage's storage manager, and scripts run to their end.
class TDriveScripts {
 public:
  using TStepUntil = std::function<bool(const std::function<bool()>&)>;
  TDriveScripts(TStorageEnvironment& Storage, TStepUntil StepUntil);
  // The scripts' objects go before the devices whose services they use, the task
  // manager after them: the services' own script tasks leave it as they go.
  void FreeTasks();
  ~TDriveScripts();
  // Starts Text and frees its task, with its objects, once When holds.
  void Abandon(const std::string& Text, const std::function<bool()>& When);
  // What a test does while a script runs: Do, once When holds.
  struct TMeanwhile {
    std::function<bool()> When;
    std::function<void()> Do;
  };
  // Runs Text (a block's contents) to its end: the operands it left, bottom first, as SL
  // text, or its error.
  std::string Run(const std::string& Text, const TMeanwhile& Meanwhile = {});

 private:
  TStorageEnvironment& Storage;
  TStepUntil StepUntil;
  std::vector<std::unique_ptr<TScriptTask>> Tasks;
};

class WireScriptTest : public TalkServiceFixture, public TStorageEnvironment {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts drivesim with Options and logs BOX1 in as GUEST, on its pseudo-terminal
  // unless Options give a UDP drive ("--udp4"), whose frames are then the ones read.
  void LogIn(std::vector<std::string> Options);
  std::string Run(const std::string& Text, const TDriveScripts::TMeanwhile& Meanwhile = {}) {
    return Scripts->Run(Text, Meanwhile);
  }
  // Starts Text and frees its task, with its objects, once the drive has received a
  // frame of it; then steps until the link has had time to give up on the answer.
  void Abandon(const std::string& Text);
  // The frames the drive received since the login or the last call, in hexadecimal.
  std::vector<std::string> NewFrames();
  // The bytes drivesim holds in a memory range, through its log ("01 02").
  std::string Memory(const char* Kind, std::uint32_t Address, std::size_t Count);

  std::unique_ptr<drivesim::TDriveSim> Sim;
  TBasicTalkService* Talk = nullptr;
  std::string Drive;  // the drive's name in the log: "pty0", "udp4-0"

 private:
  std::unique_ptr<TDriveScripts> Scripts;
  std::size_t Before = 0;
};

}  // namespace vt::test
