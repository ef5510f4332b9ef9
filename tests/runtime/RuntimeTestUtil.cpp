// See RuntimeTestUtil.h.
#include "RuntimeTestUtil.h"

#include <QApplication>

#include <algorithm>
#include <new>

#include "runtime/diagnostics/DebugLog.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/messages/Messages.h"
#include "runtime/objects/ProcessGlobal.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"

using namespace vt;

namespace {

// Each test starts as in a program of its own, also where one process runs several (a
// shard of a sanitizer run): what an earlier test left posted to the GUI thread runs first,
// its messages to nobody, and the application's state is the start's.
class TFreshStart : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (QCoreApplication::instance()) {
      SetShowMessageHandler([](const std::u16string&) {});
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      SetShowMessageHandler(nullptr);
    }
    // Made anew in place: its list of lost ports holds a mutex, so it cannot be assigned.
    TApplicationState& state = ApplicationState();
    state.~TApplicationState();
    new (&state) TApplicationState;
  }
};

const bool FreshStartListened = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshStart);
  return true;
}();

}  // namespace

QCoreApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_runtime";
  static char* argv[] = {name, nullptr};
  // A widgets application, so that the form tests run in the same program (headless, as
  // the tests' main sets); the program's own kind, whose guard keeps an event handler's
  // exception in the loop.
  static auto* app = new TGuardedApplication(argc, argv);
  return *app;
}

void RuntimeTest::SetUp() {
  MainFormExitRequest = false;
  InstallDebugManager(std::make_unique<TDebugManager>(std::filesystem::path()));
  MxCreateMainScheduler();
  MxCreateBufferSegmentPool();
  MxCreateMessagePool();
  MxCreateMessageDispatcher();
  CreateServiceClientPool();
}

void RuntimeTest::TearDown() {
  FreeServiceClientPool();
  MxFreeMessageDispatcher();
  MxFreeMessagePool();
  MxFreeBufferSegmentPool();
  MxFreeMainScheduler();
  InstallDebugManager(nullptr);
  MainFormExitRequest = false;
}

bool RuntimeTest::StepUntil(const std::function<bool()>& Pred) {
  TMxPlainLoop loop(MxScheduler());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!Pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Short waits: Pred may turn true on another thread without any task becoming ready.
    loop.StepOrWait(5);
  }
  return true;
}

void RuntimeTest::StepFor(int Ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  StepUntil([&] { return std::chrono::steady_clock::now() > end; });
}

void RuntimeTest::Steps(int Count) {
  for (int i = 0; i < Count; ++i) MxScheduler()->Execute();
}

std::vector<std::string> RuntimeTest::LogLines() const {
  std::vector<std::string> lines;
  for (int id = 1; id <= 3; ++id) {
    auto list = DebugManager()->DebugInfoList(id);
    lines.insert(lines.end(), list.rbegin(), list.rend());
  }
  return lines;
}

int RuntimeTest::LoggedCount(const std::string& Text) const {
  const auto lines = LogLines();
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(Text) != l.npos; }));
}
