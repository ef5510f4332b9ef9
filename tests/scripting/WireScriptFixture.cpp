// See WireScriptFixture.h.
#include "WireScriptFixture.h"

#include <algorithm>
#include <chrono>

#include "DriveValues.h"
#include "ScriptingFixture.h"
#include "comm/SharedLinkState.h"
#include "comm/client/TalkInterface.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTaskManager.h"
#include "scripting/forms/ScriptWindowClasses.h"

namespace vt::test {

// Runs script text as real tasks against a simulated drive and hands back what the scripts left
// and what the drive received. The constructor puts the task manager in place, then the task
// factory and the script classes, on which Run and Abandon depend. Run keeps its tasks in Tasks
// until FreeTasks, while Abandon frees its own at once. WireScriptTest wraps this with a login,
// and its counter Before separates frames already handed out from new ones.
TDriveScripts::TDriveScripts(TStorageEnvironment& AStorage, TStepUntil AStepUntil)
    : Storage(AStorage), StepUntil(std::move(AStepUntil)) {
  InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
  TheStorageManager().AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
  RegisterScriptClasses(TheStorageManager(), ScriptWindowClasses());
  if (!TalkInterfaceFactory()) InitTalkInterfaceServer();  // once per program, as at start-up
}

// Dropping the tasks comes first; the purge then lets go of objects that the autorelease pool
// still holds.
void TDriveScripts::FreeTasks() {
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
}

TDriveScripts::~TDriveScripts() {
  FreeTasks();
  InstallScriptTaskManager(nullptr);
}

void TDriveScripts::Abandon(const std::string& Text, const std::function<bool()>& When) {
  Storage.WriteFile("abandoned.sct", "[B " + Text + " ]");
  {
    // The task is owned by this inner block, so it is freed at the closing brace, possibly in the
    // middle of its run, and before the pool is purged.
    std::unique_ptr<TScriptTask> task(dynamic_cast<TScriptTask*>(TheStorageManager().CreateScriptTask()));
    task->LoadScript((Storage.Folder / "abandoned.sct").string());
    task->Start();
    EXPECT_TRUE(StepUntil(When));
  }
  RefObjManager().PurgeAutoReleasePool();
}

std::string TDriveScripts::Run(const std::string& Text, const TMeanwhile& Meanwhile) {
  // Numbered by the tasks kept so far: script0.sct, then script1.sct, starting again at 0 after
  // FreeTasks.
  const std::string file = "script" + std::to_string(Tasks.size()) + ".sct";
  Storage.WriteFile(file, "[B " + Text + " ]");
  auto* task = dynamic_cast<TScriptTask*>(TheStorageManager().CreateScriptTask());
  Tasks.emplace_back(task);
  bool finished = false;
  task->OnFinished = [&](TScriptTaskInterface*) { finished = true; };
  task->LoadScript((Storage.Folder / file).string());
  task->Start();
  // The wait also ends when the script finishes, so Do is skipped if the script ended before When
  // held or if the wait timed out.
  if (Meanwhile.When && StepUntil([&] { return finished || Meanwhile.When(); }) && !finished) Meanwhile.Do();
  if (!StepUntil([&] { return finished; })) return "(still running)";
  task->OnFinished = nullptr;
  return task->GetErrorMsg().empty() ? OperandsText(task) : task->GetErrorMsg();
}

void WireScriptTest::SetUp() {
  TalkServiceFixture::SetUp();
  Start();
  Scripts =
      std::make_unique<TDriveScripts>(*this, [this](const std::function<bool()>& Pred) { return StepUntil(Pred); });
}

// Scripts go first, while the services their objects use still run.
void WireScriptTest::TearDown() {
  Scripts.reset();
  Stop();
  TalkServiceFixture::TearDown();
}

void WireScriptTest::LogIn(std::vector<std::string> Options) {
  const bool udp = std::find(Options.begin(), Options.end(), "--udp4") != Options.end();
  if (!udp) Options.insert(Options.begin(), "--pty");
  Sim = std::make_unique<drivesim::TDriveSim>(Options);
  Drive = udp ? "udp4-0" : "pty0";
  Talk = NewService(udp ? Udp4Link(*Sim) : PtyLink(*Sim), "guest", "");
  StartUp(Talk, {dsStarting, dsStarted});
  // Counted after start-up, so the login's own frames don't show up in NewFrames.
  Before = FramesIn(*Sim, Drive).size();
}

void WireScriptTest::Abandon(const std::string& Text) {
  // Called to move Before past older frames; otherwise one of them would end the wait below at
  // once.
  NewFrames();
  Scripts->Abandon(Text, [&] { return !NewFrames().empty(); });
  const auto late = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * shortTimeout);
  StepUntil([&] { return std::chrono::steady_clock::now() > late; });
}

// With Before at 6 and 8 frames in the log, this returns the last two and sets Before to 8, so a
// second call returns nothing until more arrive.
std::vector<std::string> WireScriptTest::NewFrames() {
  const std::vector<std::string> all = FramesIn(*Sim, Drive);
  std::vector<std::string> fresh(all.begin() + static_cast<long>(Before), all.end());
  Before = all.size();
  return fresh;
}

std::string WireScriptTest::Memory(const char* Kind, std::uint32_t Address, std::size_t Count) {
  return DriveMemory(*Sim, Drive, Kind, Address, Count);
}

}  // namespace vt::test
