/*
 * Tests a service provider that serves clients, update passes and jobs from one task on the main
 * scheduler. Clients connect, request and are then called step by step until they release; the
 * next one in the queue follows. Handlers add letters to a shared trace, so its text shows both
 * the order and the number of calls. Since tests step the scheduler themselves, requests made
 * before the first step are all queued together.
 */
#include "runtime/tasks/Services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "runtime/tasks/TickTimer.h"

using namespace vt;

namespace {

// Reports its own destruction through a flag, which must outlive the job; this shows who freed it
// and when.
class TTrackedJob : public TServiceJob {
 public:
  explicit TTrackedJob(bool* Destroyed) : FDestroyed(Destroyed) {}
  ~TTrackedJob() override { *FDestroyed = true; }

 private:
  bool* FDestroyed;
};

}  // namespace

class Services : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    FProvider = std::make_unique<TServiceProvider>(nullptr, "Parameter Service");
    Provider = FProvider.get();
  }
  void TearDown() override {
    FProvider.reset();
    RuntimeTest::TearDown();
  }

  std::unique_ptr<TServiceProvider> FProvider;  // its task needs the main scheduler
  // Borrowed from FProvider and not cleared with it, so it may be used only until FProvider is
  // reset.
  TServiceProvider* Provider = nullptr;
  std::string Trace;

  // A client that traces its calls and releases after Steps calls.
  void Serve(TServiceClient& Client, char Name, int Steps = 1) {
    // The count n lives in the handler and is not reset by Release. With Steps 1, a second request
    // would start at n = 2 and never release, so call Serve again before requesting again.
    Client.OnExecute = [this, Name, Steps, n = 0](TServiceClient* c) mutable {
      Trace += Name;
      if (++n == Steps) c->Release();
    };
  }
  // The provider alone is not enough: the task count also has to be zero, so a task that is still
  // ready anywhere on the main scheduler keeps this false.
  bool Idle() { return Provider->Status() == psIdle && !Provider->UpdateRequest() && !MxScheduler()->TaskCount(); }
};

TEST_F(Services, RequestsAreServedOneClientAtATime) {
  TServiceClient a, b, c;
  for (auto* x : {&a, &b, &c}) x->Connect(Provider);
  Serve(a, 'a', 3);
  Serve(b, 'b', 2);
  Serve(c, 'c');
  // The order of requests counts, not that of connecting: b keeps the provider for 2 calls, then a
  // for 3, then c for 1, giving "bbaaac".
  b.Request();
  a.Request();
  c.Request();
  EXPECT_THROW_MSG(a.Request(), "TServiceProvider.ClientRequest: request already pending");
  ASSERT_TRUE(StepUntil([&] { return Trace.size() == 6 && Idle(); }));
  EXPECT_EQ(Trace, "bbaaac");
  EXPECT_FALSE(a.RequestPending());
  // Release ends a request but not the connection, so all three still count.
  EXPECT_EQ(Provider->GetClientCount(), 3);
}

TEST_F(Services, AWaitEndsByContinueOrByItsTimeOut) {
  TServiceClient client;
  client.Connect(Provider);
  std::int64_t waitStart = 0, resumedAfter = -1;
  int calls = 0;
  client.OnExecute = [&](TServiceClient* c) {
    switch (++calls) {
      case 1:
        // The client is the current one but is not waiting yet, so the refusal concerns the state
        // and not the client.
        EXPECT_THROW_MSG(c->Continue(), "TServiceProvider.ClientContinue: wrong state for this operation");
        c->Wait(csNoTimeout);  // ended by the Continue below
        break;
      case 2:
        waitStart = MyGetTickCount();
        c->Wait(500);  // nobody continues: the time-out resumes it
        break;
      case 3:
        resumedAfter = MyGetTickCount() - waitStart;
        c->Release();
        break;
    }
  };
  client.Request();
  ASSERT_TRUE(StepUntil([&] { return Provider->Status() == psWaitClient; }));
  Steps(5);
  EXPECT_EQ(calls, 1);  // waiting: not called
  client.Continue();
  ASSERT_TRUE(StepUntil([&] { return calls == 3; }));
  // A lower bound only: the wait cannot end before its time-out.
  EXPECT_GE(resumedAfter, 500);
  EXPECT_EQ(Provider->CurrentClient(), nullptr);
}

TEST_F(Services, AClientWhoseHandlerRaisesIsShownOnceAndReleased) {
  TMessageCatcher shown;
  TServiceClient failing, next;
  failing.Connect(Provider);
  next.Connect(Provider);
  // This handler never calls Release; the provider has to do it after the exception, or the next
  // client would not get its turn.
  failing.OnExecute = [](TServiceClient*) { throw std::runtime_error("drive gone"); };
  Serve(next, 'n');
  failing.Request();
  next.Request();
  ASSERT_TRUE(StepUntil([&] { return Trace == "n" && Idle(); }));
  EXPECT_EQ(shown.Messages, std::vector<std::string>{"drive gone"});
  EXPECT_FALSE(failing.RequestPending());
  // The failure costs the client its request, not its connection.
  EXPECT_TRUE(failing.GetConnected());
  EXPECT_EQ(LogLines(), std::vector<std::string>{"***ERROR: Parameter Service: drive gone"});
}

TEST_F(Services, UpdateBracketMakesOnePassLastConnectedFirst) {
  TServiceClient a, b, c;
  for (auto* x : {&a, &b, &c}) {
    x->Connect(Provider);
    x->OnUpdate = [this, x, &a, &b](TServiceClient*) { Trace += x == &a ? 'a' : x == &b ? 'b' : 'c'; };
  }
  Provider->OnUpdateDone = [this](TServiceProvider*) { Trace += '.'; };
  // Brackets nest: after two begins the first end leaves one open and asks for nothing, and the
  // second asks for a single pass.
  Provider->BeginUpdate();
  Provider->BeginUpdate();
  Provider->EndOfUpdate();
  EXPECT_FALSE(Provider->UpdateRequest());
  Provider->EndOfUpdate();
  ASSERT_TRUE(StepUntil([&] { return Idle(); }));
  EXPECT_EQ(Trace, "cba.");
  // An end without a begin writes its line and still makes one pass.
  Provider->EndOfUpdate();
  ASSERT_TRUE(StepUntil([&] { return Idle(); }));
  EXPECT_EQ(Trace, "cba.cba.");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"***INFO: Parameter Service: 0 End of Update"});
}

TEST_F(Services, UpdatesAskedForDuringAPassAreDropped) {
  TServiceClient a;
  a.Connect(Provider);
  a.OnUpdate = [this](TServiceClient*) {
    Trace += 'u';
    Provider->BeginUpdate();  // inside a pass: only a line
    Provider->EndOfUpdate();
  };
  // An end without a begin is enough to start the pass in which the handler asks again.
  Provider->EndOfUpdate();
  ASSERT_TRUE(StepUntil([&] { return Idle(); }));
  // Further steps give a request that was wrongly kept the chance to add a second "u".
  Steps(5);
  EXPECT_EQ(Trace, "u");
}

TEST_F(Services, JobsAreFreedAsTheirHandlersDecide) {
  bool freedByProvider = false, freedWithHandler = false, kept = false;
  int ownHandlerCalls = 0;
  auto* skipped = new TTrackedJob(&freedByProvider);
  skipped->OnExecute = [&](TServiceJob*, bool&) { ++ownHandlerCalls; };
  // With a provider handler set, the job's own handler is not called, and the provider's handler
  // alone decides on freeing.
  Provider->OnExecuteJob = [&](TServiceJob* job, bool& FreeJob) { FreeJob = job == skipped; };
  skipped->Announce(Provider);
  // No step has run since the first Announce, so the job is still pending and still exists.
  EXPECT_THROW_MSG(skipped->Announce(Provider), "TServiceProvider.JobExecute: request already pending");
  ASSERT_TRUE(StepUntil([&] { return freedByProvider; }));
  EXPECT_EQ(ownHandlerCalls, 0);

  Provider->OnExecuteJob = nullptr;
  auto* plain = new TTrackedJob(&freedWithHandler);
  // FreeJob comes in as true, so a handler that leaves it alone gives the job up to be deleted.
  plain->OnExecute = [&](TServiceJob*, bool& FreeJob) { EXPECT_TRUE(FreeJob); };
  plain->Announce(Provider);
  // This job lives on the stack, so its handler must clear FreeJob, or the provider would delete
  // an object that was not allocated with new.
  TTrackedJob keptJob(&kept);
  keptJob.OnExecute = [](TServiceJob*, bool& FreeJob) { FreeJob = false; };
  keptJob.Announce(Provider);
  ASSERT_TRUE(StepUntil([&] { return freedWithHandler && !keptJob.RequestPending() && Idle(); }));
  EXPECT_FALSE(kept);
}

// A provider with nothing left to do sleeps after the step that did the last thing: a job
// takes one step to be picked and one to run, a client that releases in its first call
// the same, an update pass one step besides; no step follows only to find nothing.
TEST_F(Services, AProviderSleepsRightAfterItsLastWork) {
  bool ran = false;
  auto* job = new TTrackedJob(&ran);
  // Announced before the loop, which is why the "job" case has nothing to ask for.
  job->Announce(Provider);
  TServiceClient client;
  client.Connect(Provider);
  Serve(client, 'c');
  const struct {
    const char* name;
    std::function<void()> ask;
    int steps;
  } cases[] = {
      {"job", [] {}, 2},
      {"client", [&] { client.Request(); }, 2},
      {"update",
       [&] {
         Provider->BeginUpdate();
         Provider->EndOfUpdate();
       },
       2},
  };
  for (const auto& c : cases) {
    c.ask();
    // An exact number of steps rather than StepUntil: a provider needing one step more would still
    // have a ready task below.
    Steps(c.steps);
    EXPECT_EQ(MxScheduler()->TaskCount(), 0) << c.name;
    EXPECT_EQ(Provider->Status(), psIdle) << c.name;
  }
  EXPECT_TRUE(ran);
  EXPECT_EQ(Trace, "c");
}

TEST_F(Services, DisconnectingTheCurrentClientReleasesTheProvider) {
  TServiceClient a, b;
  a.Connect(Provider);
  b.Connect(Provider);
  a.OnExecute = [this](TServiceClient*) { Trace += 'a'; };  // never releases
  Serve(b, 'b');
  a.Request();
  b.Request();
  ASSERT_TRUE(StepUntil([&] { return Trace == "a"; }));
  // Disconnecting between steps must also end the current request; otherwise a, which never
  // releases, would keep b waiting. The trace "ab" shows that a is not called again.
  a.Disconnect();
  EXPECT_FALSE(a.GetConnected());
  ASSERT_TRUE(StepUntil([&] { return Trace == "ab" && Idle(); }));
}

TEST_F(Services, PooledClientsGoBackToThePool) {
  TServiceClient* pooled = Provider->RequestClient([this](TServiceClient* c) {
    Trace += 'p';
    c->Release();
  });
  // Set only to show below that going back to the pool clears this handler as well as OnExecute.
  pooled->OnUpdate = [](TServiceClient*) {};
  EXPECT_EQ(ServiceClientPool()->FreeCount(), 0);
  ASSERT_TRUE(StepUntil([&] { return Trace == "p" && Idle(); }));
  EXPECT_EQ(ServiceClientPool()->FreeCount(), 1);
  EXPECT_FALSE(pooled->GetConnected());
  EXPECT_FALSE(pooled->OnExecute);
  EXPECT_FALSE(pooled->OnUpdate);
  EXPECT_EQ(ServiceClientPool()->GetServiceClient(), pooled);  // the most recently returned
  ServiceClientPool()->PutServiceClient(pooled);
}

TEST_F(Services, PooledClientsOfADestroyedProviderGoBackToThePool) {
  // One current and waiting, one queued behind it: nobody else holds them.
  TServiceClient* current = Provider->RequestClient([](TServiceClient* c) { c->Wait(csNoTimeout); });
  Provider->RequestClient([](TServiceClient*) { ADD_FAILURE() << "never served"; });
  ASSERT_TRUE(StepUntil([&] { return Provider->Status() == psWaitClient; }));
  // Destroyed early on purpose; the reset in TearDown then finds an empty pointer and does
  // nothing. The client pointer stays usable because the pool holds the object.
  FProvider.reset();
  EXPECT_EQ(ServiceClientPool()->FreeCount(), 2);
  EXPECT_FALSE(current->GetConnected());
  EXPECT_FALSE(current->OnExecute);
}

TEST_F(Services, MisuseTexts) {
  TServiceClient client, other;
  EXPECT_THROW_MSG(client.Request(), "TServiceClient.Request: client isn't connected");
  EXPECT_THROW_MSG(client.Wait(1), "TServiceClient.Wait: client isn't connected");
  EXPECT_THROW_MSG(client.Release(), "TServiceClient.Release: client isn't connected");
  client.Disconnect();  // no effect
  client.Connect(Provider);
  other.Connect(Provider);
  EXPECT_THROW_MSG(client.Connect(Provider), "TServiceClient.Connect: client already connected");
  // Calls the provider directly, past the client's own check, to reach the provider's text.
  EXPECT_THROW_MSG(Provider->ClientConnect(&client), "TServiceProvider.ClientConnect: client already connected");
  // Connected but without a request, the client is not the current one, so the provider refuses
  // both calls.
  EXPECT_THROW_MSG(client.Continue(), "TServiceProvider.ClientContinue: client isn't current client");
  EXPECT_THROW_MSG(client.RequestUpdate(), "TServiceProvider.ClientUpdateRequest: client isn't current client");
  EXPECT_THROW_MSG(ServiceClientPool()->PutServiceClient(&client),
                   "TServiceClientPool.PutServiceClient: client not from this pool");
  // Inside its own handler the client is current: its RequestUpdate is accepted here, while a Wait
  // by the other connected client is refused.
  client.OnExecute = [&](TServiceClient* c) {
    EXPECT_THROW_MSG(other.Wait(1), "TServiceProvider.ClientWait: client isn't current client");
    c->RequestUpdate();
    c->Release();
  };
  client.Request();
  ASSERT_TRUE(StepUntil([&] { return Idle() && !client.RequestPending(); }));
}
