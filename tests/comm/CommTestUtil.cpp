// See CommTestUtil.h.
#include "CommTestUtil.h"

#include "comm/SharedLinkState.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"

using namespace vt;

// Runs drive link tests against a real talk scheduler while the test itself stays on its own
// thread. CommTest sets up the scheduler, thread manager and main queue and takes them down in a
// fixed order. TTestExecutor hands a job to a task on the scheduler by setting FWork and then Go,
// and learns of its end through FDone. TPayloads gathers what ports deliver, under a lock, for the
// test to read.
std::int32_t Loopback() { return static_cast<std::int32_t>(IPStrToInt("127.0.0.1")); }

std::string Hex(const std::string& Bytes) { return StrToHexStr(Bytes); }

void CommTest::SetUp() {
  RuntimeTest::SetUp();
  TestApp();
  DebugManager()->Enable(1);
  Talk = std::make_unique<TMxScheduler>("TalkScheduler");
  Manager = std::make_unique<TThreadManager>("TalkServer");
  MainQueue = std::make_unique<TMxQueue>();
  MainQueue->LogOn(0);
  for (const auto& name : LostList().Items()) LostList().Remove(name);
  SetMaxNumberOfTries(5);
  SetShowMessageHandler([this](const std::u16string& Text) { Shown.push_back(WideToUtf8(Text)); });
}

void CommTest::TearDown() {
  // The talk thread ends first, so that no task still runs while the objects it uses are destroyed
  // below.
  Talk->TaskThread()->ShutdownThread();
  while (!Kept.empty()) Kept.pop_back();
  MainQueue.reset();
  Manager.reset();
  Talk.reset();
  // What the ports posted before they closed (a line that hung up when the test's end
  // of it went first) is shown here, not in the next test.
  QCoreApplication::processEvents();
  SetShowMessageHandler(nullptr);
  RuntimeTest::TearDown();
}

TRsDriver* CommTest::OpenSerialPort(const std::string& Path, std::uint32_t Baud) {
  // The driver asks for a port name by number; this lambda ignores the number and gives Path for
  // each.
  auto* driver = Keep(std::make_unique<TRsDriver>(1, Baud, [Path](std::int32_t) { return Path; }));
  driver->Open(Talk.get(), Manager.get());
  driver->SetPortName(Path);
  return driver;
}

void CommTest::OnTalkThread(const std::function<void()>& Fn) {
  std::atomic<bool> done{false};
  TMxTask task(Talk.get(), "OnTalkThread");
  task.OnExecute = [&](TMxTask* Sender) {
    Fn();
    Sender->Terminate();
    done = true;
  };
  task.Start();
  // Waiting for done alone would not do: the task is a local whose handler refers to Fn and done,
  // so it must also be inactive before this function returns.
  ASSERT_TRUE(WaitUntil([&] { return done && !task.IsActive(); }));
}

std::vector<std::string> CommTest::TraceLines() const {
  std::vector<std::string> lines;
  for (const auto& line : LogLines())
    if (line.rfind("***", 0) != 0) lines.push_back(line);
  return lines;
}

// ---- The executor in miniature ----

TTestExecutor::TTestExecutor(TMxScheduler* Talk) : Task(Talk, "TestExecutor") {
  Task.OnExecute = [this](TMxTask* Sender) { Step(Sender); };
  Task.Start();
}

// Members go in reverse order of declaration, so Task is destroyed before the signal and the queue
// it waits on.
TTestExecutor::~TTestExecutor() = default;

// Calls the current job again on every run of the task while Go is set, and otherwise sleeps on
// Go. A job ends by clearing Go itself.
void TTestExecutor::Step(TMxTask* Sender) {
  if (Go.Ready() && FWork) {
    FWork(Sender);
    return;
  }
  Sender->WaitFor(&Go, MxNoTimeout);
}

TTestExecutor::TResult TTestExecutor::Request(TDeviceDriver& Link, const std::string& Frame, std::int64_t TimeoutMs,
                                              const AnsiString& CardName) {
  TResult result;
  int state = 0;
  FDone = false;
  FWork = [&, this](TMxTask* Sender) {
    // Each run of the task does one step, since a wait takes effect only after the handler
    // returns: run 0 obtains the link, run 1 sends, run 2 collects the answer. A non-zero status
    // from Output skips run 2 and goes straight to the release.
    switch (state++) {
      case 0:
        Link.ObtainDevice(Sender, MxNoTimeout);
        return;
      case 1:
        // The frame's first byte is its command, so Frame must not be empty.
        Link.AssignCurrentService(&InputQueue, static_cast<std::uint8_t>(Frame[0]));
        result.Status = Link.Output(Sender, Frame, CardName);
        if (result.Status == 0) {
          Sender->WaitFor(&InputQueue, TimeoutMs);
          return;
        }
        break;
      default:
        // After a time-out the queue holds no message and Answer stays empty.
        if (TMxMessage* m = InputQueue.GetMessage()) {
          result.Answer = m->GetText();
          TMxMessage::Free(m);
        }
        break;
    }
    Link.ReleaseCurrentService(&InputQueue);
    Link.ReleaseDevice(Sender);
    // Cleared before the wait, or Step would run the finished job again.
    Go.SetReady(false);
    Sender->WaitFor(&Go, MxNoTimeout);
    FDone = true;  // the last touch: the test may replace this job from now on
  };
  Go.SetReady(true);
  EXPECT_TRUE(WaitUntil([this] { return FDone.load(); }));
  return result;
}

std::uint8_t TTestExecutor::SendUnowned(TDeviceDriver& Link, const std::string& Frame) {
  std::uint8_t status = 0;
  FDone = false;
  FWork = [&, this](TMxTask* Sender) {
    status = Link.Output(Sender, Frame, "");
    Go.SetReady(false);
    Sender->WaitFor(&Go, MxNoTimeout);
    // Set last, as in Request: the lambda refers to locals of this function, which returns once it
    // sees the flag.
    FDone = true;
  };
  Go.SetReady(true);
  EXPECT_TRUE(WaitUntil([this] { return FDone.load(); }));
  return status;
}

// ---- Payloads ----

TInpEvent TPayloads::Handler() {
  return [this](std::int32_t Slot, const std::string& Inp) {
    // The three lists grow together under one lock, so the same index in each belongs to the same
    // payload.
    std::lock_guard lock(FLock);
    FItems.push_back(Inp);
    FSlots.push_back(Slot);
    FThreads.push_back(std::this_thread::get_id());
  };
}

std::vector<std::thread::id> TPayloads::Threads() const {
  std::lock_guard lock(FLock);
  return FThreads;
}

std::vector<std::int32_t> TPayloads::Slots() const {
  std::lock_guard lock(FLock);
  return FSlots;
}

std::vector<std::string> TPayloads::Items() const {
  std::lock_guard lock(FLock);
  return FItems;
}

bool TPayloads::WaitFor(std::size_t Count) const {
  return WaitUntil([&] { return Items().size() >= Count; });
}
