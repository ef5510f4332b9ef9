// Service providers, clients, jobs and the client pool; see Services.h.
#include "runtime/tasks/Services.h"

#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace {

// Owns the pool of reusable clients that RequestClient draws on. It is empty until
// CreateServiceClientPool runs, so readers of Get must expect null.
TMxGlobal<TServiceClientPool> GClientPool;

// Runs a handler; its exception goes no further. True when it raised, with its text.
template <class F>
bool Guarded(F&& Handler, std::string& Failure) {
  // Failure is written only when the handler throws, so a caller may read it only after a true
  // result.
  try {
    Handler();
    return false;
  } catch (const std::exception& e) {
    Failure = e.what();
  } catch (...) {
    Failure = "unknown exception";
  }
  return true;
}

}  // namespace

// ---- Clients and jobs ----

TServiceClient::~TServiceClient() {
  // A destructor must not let an exception out, as that would end the program, so whatever
  // Disconnect throws stops here.
  try {
    Disconnect();
  } catch (...) {
  }
}

void TServiceClient::CheckConnected(const char* Operation) const {
  if (!FServiceProvider) throw Exception(Format("%s.%s: client isn't connected", ClassName(), Operation));
}

void TServiceClient::Connect(TServiceProvider* AServiceProvider) {
  if (FServiceProvider) throw Exception(Format("%s.Connect: client already connected", ClassName()));
  // ClientConnect sets FServiceProvider itself, so the client's link and the provider's list
  // change together; when it throws, neither has changed.
  AServiceProvider->ClientConnect(this);
}

void TServiceClient::Disconnect() {
  if (!FServiceProvider) return;
  // The request must go first: ClientDisconnect takes the client only out of the client list, and
  // a pointer left in the queue or as current client would outlive the connection. The provider is
  // called directly rather than through Release, which would also hand the client to its pool.
  if (FRequestPending) FServiceProvider->ClientRelease(this);
  FRequestPending = false;
  FServiceProvider->ClientDisconnect(this);
}

void TServiceClient::Request() {
  CheckConnected("Request");
  FServiceProvider->ClientRequest(this);
  // Set only after the provider has accepted the request: when ClientRequest throws, the flag
  // keeps its value.
  FRequestPending = true;
}

void TServiceClient::Wait(std::int64_t ATimeout) {
  CheckConnected("Wait");
  FServiceProvider->ClientWait(this, ATimeout);
}

void TServiceClient::Continue() {
  CheckConnected("Continue");
  FServiceProvider->ClientContinue(this);
}

void TServiceClient::Release() {
  CheckConnected("Release");
  FServiceProvider->ClientRelease(this);
  FRequestPending = false;
  // From here the pool owns the client and has cleared its handlers, so the holder must drop its
  // pointer. FRequestPending is false by now, which keeps the Disconnect inside PutServiceClient
  // from releasing a second time.
  if (FClientPool) FClientPool->PutServiceClient(this);
}

void TServiceClient::RequestUpdate() {
  CheckConnected("RequestUpdate");
  FServiceProvider->ClientRequestUpdate(this);
}

void TServiceClient::ProviderUpdate() {
  if (OnUpdate) OnUpdate(this);
}

// OnExecute may release its own client. PutServiceClient sees FExecuting and parks the running
// handler in FRetiredHandler, which is emptied here on both ways out, once the call has ended. The
// client object itself must survive the call, because its fields are written afterwards.
void TServiceClient::ProviderExecute() {
  FExecuting = true;
  try {
    if (OnExecute) OnExecute(this);
  } catch (...) {
    FExecuting = false;
    FRetiredHandler = nullptr;
    throw;
  }
  FExecuting = false;
  FRetiredHandler = nullptr;
}

void TServiceJob::Announce(TServiceProvider* AServiceProvider) {
  AServiceProvider->JobAnnounce(this);
  FRequestPending = true;
}

void TServiceJob::ProviderJobExecute(bool& FreeJob) {
  if (OnExecute) OnExecute(this, FreeJob);
}

// ---- Provider ----

TServiceProvider::TServiceProvider(void* AData, AnsiString AName) : FName(std::move(AName)), FData(AData) {
  if (!FData) FData = this;
  // Runs when a client's wait times out. The mark is set before the signal, the reverse of the
  // order in WaitClient, which clears the signal and then reads the mark; whichever way the two
  // interleave, an expiry is either seen at once or brings another step.
  FTimer.OnExpiration = [this] {
    {
      std::lock_guard lock(FWaitLock);
      if (!FTimer.ExpiryCurrent()) return;  // the wait ended meanwhile
      FWaitExpired = true;
    }
    FWorkSignal.SetReady(true);
  };
  FWorkTask = std::make_unique<TMxTask>("ServiceProvider");
  FWorkTask->OnExecute = [this](TMxTask*) { Work(); };
  FWorkTask->Start();
}

// The order matters: with the timer stopped and the work task gone, no step can run during the
// teardown. DisconnectClients then takes the clients' pending requests out of the queue, which
// leaves the jobs for the loop.
TServiceProvider::~TServiceProvider() {
  StopWaitTimer();
  FWorkTask.reset();
  DisconnectClients();
  for (TServiceItem* item : FRequestList) {  // jobs never run stay with their creators
    item->FServiceProvider = nullptr;
    item->FRequestPending = false;
  }
}

void TServiceProvider::ShowException(const std::string& Utf8Text) const {
  LogError(FName + ": " + Utf8ToAnsi(Utf8Text));
  ShowMessage(Utf8ToWide(Utf8Text));
}

bool TServiceProvider::IsQueued(const TServiceItem* Item) const {
  return std::find(FRequestList.begin(), FRequestList.end(), Item) != FRequestList.end();
}

void TServiceProvider::StopWaitTimer() {
  // Timer and mark change under one lock, so an expiry that got in first has its mark wiped here.
  // It may still set the work signal afterwards, which costs one extra step and nothing else.
  std::lock_guard lock(FWaitLock);
  FTimer.Stop();
  FWaitExpired = false;
}

// One call makes one move of the state machine, and the work signal decides whether another
// follows. For a client request on an idle provider, the first step takes it from the queue and
// sets psExecClient, the second calls ProviderExecute, and further steps call it again until the
// client waits or releases.
void TServiceProvider::Work() {
  switch (FStatus) {
    case psIdle:
      // A wanted update goes ahead of queued requests, but never interrupts a current client or
      // job, as it is looked at only in psIdle.
      if (FUpdateRequest) {
        FStatus = psUpdate;
      } else if (!FRequestList.empty()) {
        TServiceItem* item = FRequestList.front();
        FRequestList.pop_front();
        // The queue holds only clients and jobs, so whatever is not a client is cast to a job
        // unchecked. A further kind of item would need its own branch.
        if (auto* client = dynamic_cast<TServiceClient*>(item)) {
          FCurrentClient = client;
          FStatus = psExecClient;
        } else {
          FCurrentJob = static_cast<TServiceJob*>(item);
          FStatus = psExecJob;
        }
      } else {
        // Reached when the signal is set with nothing left to do, for example after a queued
        // client released before its turn. Left set, it would make the task step again and again.
        FWorkSignal.SetReady(false);
      }
      break;
    case psExecJob:
      ExecuteJob();
      break;
    case psExecClient:
      ExecuteClient();
      break;
    case psWaitClient:
      WaitClient();
      break;
    case psUpdate:
      UpdateClients();
      break;
  }
  FWorkTask->WaitFor(&FWorkSignal, MxNoTimeout);
}

void TServiceProvider::ExecuteJob() {
  TServiceJob* job = FCurrentJob;
  bool freeJob = false;
  std::string failure;
  // The provider's handler has first say. If it sets freeJob, the job counts as done: its own
  // ProviderJobExecute is skipped and it is deleted. Otherwise, also when the handler threw
  // without setting it, the job runs itself and is deleted unless it clears the flag.
  if (OnExecuteJob && Guarded([&] { OnExecuteJob(job, freeJob); }, failure)) ShowException(failure);
  if (!freeJob) {
    freeJob = true;
    if (Guarded([&] { job->ProviderJobExecute(freeJob); }, failure)) ShowException(failure);
  }
  job->FRequestPending = false;
  FCurrentJob = nullptr;
  BecomeIdle();
  if (freeJob) delete job;
}

void TServiceProvider::ExecuteClient() {
  TServiceClient* client = FCurrentClient;
  std::string failure;
  // On success the state is left as the handler made it: still psExecClient for another call,
  // psWaitClient after Wait, or psIdle after Release.
  if (!Guarded([&] { client->ProviderExecute(); }, failure)) return;
  ShowException(failure);
  // Called again it would fail again, one message box after the other: it is released.
  if (FCurrentClient == client) client->Release();
}

void TServiceProvider::WaitClient() {
  // Cleared before the look at the expiry mark: an expiry after this sets it again.
  FWorkSignal.SetReady(false);
  bool expired;
  {
    std::lock_guard lock(FWaitLock);
    expired = FWaitExpired;
    FWaitExpired = false;
  }
  if (!expired) return;
  FStatus = psExecClient;
  FWorkSignal.SetReady(true);
}

void TServiceProvider::UpdateClients() {
  std::string failure;
  // Walking backwards lets a client disconnect itself without shifting those still to be told. If
  // the handler at index 4 of five clients disconnects three, two remain, so indexes 3 and 2 are
  // skipped and the walk resumes at 1.
  for (int i = static_cast<int>(FClientList.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(FClientList.size())) continue;  // a handler disconnected clients
    TServiceClient* client = FClientList[i];
    if (Guarded([&] { client->ProviderUpdate(); }, failure)) ShowException(failure);
  }
  if (OnUpdateDone && Guarded([&] { OnUpdateDone(this); }, failure)) ShowException(failure);
  FUpdateRequest = false;  // updates asked for during the pass are dropped
  BecomeIdle();
}

// A provider with nothing to do sleeps at once: a step only to find that out would run
// the GUI thread's idle checks once more for nothing.
void TServiceProvider::BecomeIdle() {
  FStatus = psIdle;
  FWorkSignal.SetReady(FUpdateRequest || !FRequestList.empty());
}

void TServiceProvider::ClientConnect(TServiceClient* Client) {
  if (std::find(FClientList.begin(), FClientList.end(), Client) != FClientList.end())
    throw Exception(Format("%s.ClientConnect: client already connected", ClassName()));
  FClientList.push_back(Client);
  Client->FServiceProvider = this;
  if (OnClientConnect) OnClientConnect(this);
}

void TServiceProvider::ClientDisconnect(TServiceClient* Client) {
  FClientList.erase(std::remove(FClientList.begin(), FClientList.end(), Client), FClientList.end());
  Client->FServiceProvider = nullptr;
}

void TServiceProvider::ClientRequest(TServiceClient* Client) {
  if (IsQueued(Client)) throw Exception(Format("%s.ClientRequest: request already pending", ClassName()));
  FRequestList.push_back(Client);
  FWorkSignal.SetReady(true);
}

void TServiceProvider::ClientWait(TServiceClient* Client, std::int64_t ATimeout) {
  if (Client != FCurrentClient) throw Exception(Format("%s.ClientWait: client isn't current client", ClassName()));
  if (FStatus != psExecClient) throw Exception(Format("%s.ClientWait: wrong state for this operation", ClassName()));
  // The work signal stays set, so one more step runs WaitClient, which clears it and lets the task
  // sleep. A second Wait in the same handler call throws, as the status is no longer psExecClient.
  FStatus = psWaitClient;
  std::lock_guard lock(FWaitLock);
  FWaitExpired = false;
  if (ATimeout == csNoTimeout)
    FTimer.Stop();
  else
    FTimer.Initialize(ATimeout, false, true);
}

void TServiceProvider::ClientContinue(TServiceClient* Client) {
  if (Client != FCurrentClient)
    throw Exception(Format("%s.ClientContinue: client isn't current client", ClassName()));
  if (FStatus != psWaitClient)
    throw Exception(Format("%s.ClientContinue: wrong state for this operation", ClassName()));
  FStatus = psExecClient;
  StopWaitTimer();
  FWorkSignal.SetReady(true);
}

// Releasing the current client ends its turn from either execution or waiting, and BecomeIdle lets
// the next request start. For any other client only the queue changes; one that is not queued is
// ignored.
void TServiceProvider::ClientRelease(TServiceClient* Client) {
  if (Client == FCurrentClient) {
    FCurrentClient = nullptr;
    StopWaitTimer();
    BecomeIdle();
  } else {
    FRequestList.erase(std::remove(FRequestList.begin(), FRequestList.end(), Client), FRequestList.end());
  }
}

void TServiceProvider::ClientRequestUpdate(TServiceClient* Client) {
  if (Client != FCurrentClient)
    throw Exception(Format("%s.ClientUpdateRequest: client isn't current client", ClassName()));
  // No signal is needed: the caller is the current client, and BecomeIdle looks at this flag when
  // that client releases.
  FUpdateRequest = true;
}

void TServiceProvider::JobAnnounce(TServiceJob* Job) {
  if (IsQueued(Job)) throw Exception(Format("%s.JobExecute: request already pending", ClassName()));
  Job->FServiceProvider = this;
  FRequestList.push_back(Job);
  FWorkSignal.SetReady(true);
}

void TServiceProvider::BeginUpdate() {
  // Brackets opened during an update pass are logged, not counted.
  if (FStatus == psUpdate)
    LogInfo(Format("%s: %d Begin of Update", FName, FUpdateLockCounter));
  else
    ++FUpdateLockCounter;
}

void TServiceProvider::EndOfUpdate() {
  if (FUpdateLockCounter > 0)
    --FUpdateLockCounter;
  else
    LogInfo(Format("%s: %d End of Update", FName, FUpdateLockCounter));
  // Only the outermost end asks for an update: after two begins, the first end leaves the counter
  // at 1 and the second brings it to 0. An end without a counted begin is logged and asks as well;
  // during a pass, UpdateClients drops that request when it finishes.
  if (FUpdateLockCounter == 0) {
    FUpdateRequest = true;
    FWorkSignal.SetReady(true);
  }
}

void TServiceProvider::NotifyCurrentClient(void* Sender) {
  // Called straight away in the caller's context, not through the work task, so an exception of
  // the handler reaches the caller.
  if (FCurrentClient && FCurrentClient->OnNotify) FCurrentClient->OnNotify(Sender);
}

TServiceClient* TServiceProvider::RequestClient(TClientEvent AExecuteEvent) {
  TServiceClientPool* pool = GClientPool.Get();
  if (!pool) throw Exception(Format("%s.RequestClient: no service client pool", ClassName()));
  TServiceClient* client = pool->GetServiceClient();
  client->OnExecute = std::move(AExecuteEvent);
  client->Connect(this);
  client->Request();
  return client;
}

int TServiceProvider::CountOpenDashBoardInClientList() const {
  return static_cast<int>(
      std::count_if(FClientList.begin(), FClientList.end(), [](TServiceClient* c) { return c->IsDashBoardVisible; }));
}

void TServiceProvider::DisconnectClients() {
  // Both branches end in ClientDisconnect, which shortens the list, so the loop moves on even when
  // a client has no handler. After the handler has run, the client must not be touched.
  while (!FClientList.empty()) {
    TServiceClient* client = FClientList.back();
    // A copy: the pool clears the handlers, and the holder may free the client.
    const TClientEvent gone = client->OnProviderGone;
    if (client->FClientPool)
      client->FClientPool->PutServiceClient(client);
    else
      client->Disconnect();
    std::string failure;
    if (gone && Guarded([&] { gone(client); }, failure)) ShowException(failure);
  }
}

// ---- Client pool ----

TServiceClientPool::~TServiceClientPool() = default;

TServiceClient* TServiceClientPool::GetServiceClient() {
  TServiceClient* client;
  if (ClientList.empty()) {
    client = new TServiceClient;
  } else {
    // Ownership passes to the caller until PutServiceClient takes the client back.
    client = ClientList.back().release();
    ClientList.pop_back();
  }
  client->FClientPool = this;
  return client;
}

void TServiceClientPool::PutServiceClient(TServiceClient* AClient) {
  // FClientPool is set only while a client is out, so returning one twice throws instead of
  // listing it twice, which would free it twice.
  if (AClient->FClientPool != this)
    throw Exception(Format("%s.PutServiceClient: client not from this pool", ClassName()));
  AClient->FClientPool = nullptr;
  AClient->Disconnect();
  // A client released inside its own handler: the handler is still running and is
  // destroyed only once it has returned.
  if (AClient->FExecuting) AClient->FRetiredHandler = std::move(AClient->OnExecute);
  AClient->OnExecute = nullptr;
  AClient->OnUpdate = nullptr;
  AClient->OnNotify = nullptr;
  AClient->OnProviderGone = nullptr;
  ClientList.emplace_back(AClient);
}

void CreateServiceClientPool() { GClientPool.Create("CreateServiceClientPool: pool already exists"); }

// Deletes the free clients with the pool. Clients still out point to the pool and use it at
// Release, so they must be back before this call.
void FreeServiceClientPool() { GClientPool.Free(); }

TServiceClientPool* ServiceClientPool() { return GClientPool.Get(); }

}  // namespace vt
