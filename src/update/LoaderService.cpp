// The loader service and its client; see LoaderService.h.
#include "update/LoaderService.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "update/UpdateLimits.h"

namespace vt {

namespace {

// Runs a device's loading jobs one at a time as a state machine stepped by a scheduler task. A
// connected client queues a job with Execute and is then called back step by step; in the callback
// it leaves one request, which the service turns into plug-in data, a close or an abort once the
// callback has returned. Plug-in answers and the client's Execute and Continue set WorkSignal,
// which wakes the sleeping task. A failed step goes through wsCurError to wsCurDone, where normal
// jobs end too. Client and service point at each other, so each destructor undoes the link.
constexpr char MissingClientAction[] = "*** ERROR: missing client action ***";
constexpr char NoPluginSelected[] = "*** ERROR: no plugin selected ***";
constexpr char PluginError[] = "*** ERROR: plugin error ***";
constexpr char SkipNotAllowed[] = "*** ERROR: skip not allowed in this state ***";
// A job that ends early after blocks went to the drive leaves it holding part of them.
constexpr char PartlyWritten[] = "the drive holds part of the data sent: load it again";

TLoaderDialogFactory& DialogFactory() {
  // Built at the first call, whether from the setter or for the first dialog. While it is empty,
  // ShowLoaderDialog falls back to a plain TLoaderDialogRecord.
  static TLoaderDialogFactory factory;
  return factory;
}

}  // namespace

void SetLoaderDialogFactory(TLoaderDialogFactory Factory) { DialogFactory() = std::move(Factory); }

// ---- The client ----

TLoaderClient::~TLoaderClient() {
  if (FLoaderService) FLoaderService->ClientGone(this);
}

void TLoaderClient::Fail(const char* Text) const { throw Exception(std::string(ClassName()) + Text); }

void TLoaderClient::CheckConnection(const char* Command) const {
  if (!FLoaderService) throw Exception(Format("%s.%s: not connected to loader service", ClassName(), Command));
}

// Takes the connection as given: each caller has checked it or has found the client in state
// lcsCurrent, which only a connected client has.
void TLoaderClient::Action(TLoaderClientAction AAction) { FLoaderService->ClientAction(this, AAction); }

void TLoaderClient::CheckCurrent(const char* Command) const {
  if (FClientState != lcsCurrent) Fail((std::string(".") + Command + ": not current client").c_str());
}

void TLoaderClient::PutRequest(TLoaderClientRequest ARequest, const char* Command) {
  // ExecuteLoaderCallback clears the request before each callback, so a second command in the same
  // callback raises here.
  if (FLoaderClientRequest != lcrNone)
    throw Exception(Format("%s.%s: only one command allowed in callback method", ClassName(), Command));
  // Wait has already left lcsCurrent, so a callback that both passes data and waits must call
  // PluginData first.
  if (FClientState != lcsCurrent)
    throw Exception(Format("%s.%s: command is only allowed in callback method", ClassName(), Command));
  FLoaderClientRequest = ARequest;
}

void TLoaderClient::Connect(TLoaderService* ALoaderService) {
  if (FLoaderService) Fail(".Connect: already connected");
  ALoaderService->ClientAction(this, lcaConnect);
}

void TLoaderClient::Disconnect() {
  CheckConnection("Disconnect");
  Action(lcaDisconnect);
}

// The callback is stored after the job is queued: the service's next step cannot run
// before the caller returns to the event loop.
void TLoaderClient::Execute(TLoaderCallback Callback) {
  CheckConnection("Execute");
  Action(lcaExecute);
  FLoaderCallback = std::move(Callback);
}

void TLoaderClient::Wait() {
  CheckConnection("Wait");
  Action(lcaWait);
}

void TLoaderClient::Continue() {
  CheckConnection("Continue");
  Action(lcaContinue);
}

void TLoaderClient::PluginData(std::uint32_t Address, void* Data, std::uint32_t Size, bool Flush) {
  PutRequest(lcrData, "SetData");
  // Only the pointer is kept, and the service passes it on after the callback has returned: the
  // buffer must outlive the callback, and with a reader or a piece that waits for a block also the
  // plug-in's answer.
  FDataAddress = Address;
  FDataPointer = Data;
  FDataSize = Size;
  FDataFlush = Flush;
}

void TLoaderClient::Finish() { PutRequest(lcrFinish, "Finish"); }
void TLoaderClient::Abort() { PutRequest(lcrAbort, "Abort"); }
void TLoaderClient::Skip() { PutRequest(lcrSkip, "Skip"); }

void TLoaderClient::SetPlugin(const AnsiString& PluginName) {
  CheckCurrent("SetPlugin");
  FPluginName = PluginName;
  Action(lcaSetPlugin);
}

void TLoaderClient::SetActionText(const AnsiString& Msg) {
  CheckCurrent("SetActionText");
  FActionText = Msg;
  Action(lcaSetActionText);
}

void TLoaderClient::SetProgress(std::int32_t Value) {
  CheckCurrent("SetProgress");
  FProgress = Value;
  Action(lcaSetProgress);
}

void TLoaderClient::AddLogText(const AnsiString& Msg) {
  CheckCurrent("AddLogText");
  FLogText = Msg;
  Action(lcaSetLogText);
}

void TLoaderClient::ExecuteLoaderCallback() {
  if (!FLoaderCallback) Fail(".ExecuteLoaderCallback: not assigned");
  // Without this the last step's request would be served again when the callback puts none.
  FLoaderClientRequest = lcrNone;
  FLoaderCallback(this);
}

void TLoaderClient::SetClientState(TLoaderService* AService, TLoaderClientState AState) {
  // Only the service a client is connected to may change its state; ClientAction therefore links
  // before this call when connecting and unlinks after it when disconnecting.
  if (AService != FLoaderService) Fail(".SetClientState");
  FClientState = AState;
}

// ---- The service ----

bool TLoaderService::TCaselessLess::operator()(const AnsiString& A, const AnsiString& B) const {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
    // tolower is undefined for negative values other than EOF, hence the casts; "writeflash" and
    // "WriteFlash" come out as equal names.
    return std::tolower(static_cast<unsigned char>(X)) < std::tolower(static_cast<unsigned char>(Y));
  });
}

TLoaderService::TLoaderService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), WorkTask("LoaderService.Create") {
  WorkTask.OnExecute = [this](TMxTask* Sender) { Work(Sender); };
  WorkTask.Start();
}

TLoaderService::~TLoaderService() {
  // Clients can outlive the service: unlinked, their destructors do not call back into it.
  for (TLoaderClient* client : FClientList) {
    client->FLoaderService = nullptr;
    client->FClientState = lcsIdle;
  }
}

void TLoaderService::Fail(const char* Text) const { throw Exception(std::string(ClassName()) + Text); }

// Needs more than one call: in dsStopped it finds the talk service and enters dsStarting, and
// later calls return unchanged until that service has started.
void TLoaderService::StartUp(bool&) {
  if (FServiceStatus == dsStopped) {
    FTalkService = dynamic_cast<TBasicTalkService*>(FOwner->GetService("TalkService"));
    if (!FTalkService) {
      LogError("LoaderService: the device's talk service has no object, the loader cannot start");
      return SetServiceStatus(dsError);
    }
    return SetServiceStatus(dsStarting);
  }
  if (FServiceStatus != dsStarting || FTalkService->ServiceStatus() != dsStarted) return;
  // With the drive offline the service still counts as started, but no plug-ins are made.
  if (FTalkService->DeviceOnline()) CreatePlugins();
  SetServiceStatus(dsStarted);
}

void TLoaderService::AddPlugin(const AnsiString& Name, std::unique_ptr<TLoaderPlugin> Plugin) {
  FPluginList.emplace(Name, std::move(Plugin));
}

// A start after a shut-down makes them anew: the drive may have logged in with other
// word sizes.
void TLoaderService::CreatePlugins() {
  FCurrentPlugin = nullptr;
  FPluginList.clear();
  AddPlugin("WriteMemory", std::make_unique<TMemoryWriterPlugin>(FTalkService, false, false));
  AddPlugin("WriteFlash", std::make_unique<TMemoryWriterPlugin>(FTalkService, true, false));
  AddPlugin("WriteFlashEnc", std::make_unique<TMemoryWriterPlugin>(FTalkService, true, true));
  AddPlugin("ReadMemory", std::make_unique<TMemoryReaderPlugin>(FTalkService));
  AddPlugin("TalkCommand", std::make_unique<TTalkCommandPlugin>(FTalkService));
}

TLoaderPlugin* TLoaderService::Plugin(const AnsiString& Name) const {
  const auto found = FPluginList.find(Name);
  return found == FPluginList.end() ? nullptr : found->second.get();
}

std::vector<AnsiString> TLoaderService::PluginNames() const {
  std::vector<AnsiString> names;
  for (const auto& [name, plugin] : FPluginList) names.push_back(name);
  return names;
}

void TLoaderService::SetCurrentPlugin(const AnsiString& PluginName) {
  if (FCurrentPlugin && FCurrentPlugin->OpenFlag())
    throw Exception(Format("%s.SetCurrentPlugin: plugin %s contains unprocessed data", ClassName(),
                           FCurrentPlugin->ClassName()));
  // Dropped before the search, so that an unknown name leaves no plug-in selected rather than the
  // former one.
  FCurrentPlugin = nullptr;
  TLoaderPlugin* found = Plugin(PluginName);
  if (!found) throw Exception(Format("%s.SetCurrentPlugin: plugin %s not found", ClassName(), PluginName.c_str()));
  FCurrentPlugin = found;
}

// Only wakes the task. The plug-in may answer from inside its own Data or Close, so the state is
// judged in the next step, not here.
void TLoaderService::PluginResponse(TLoaderPlugin*) { WorkSignal.SetReady(true); }

void TLoaderService::ClientAction(TLoaderClient* Client, TLoaderClientAction Action) {
  const auto expect = [&](TLoaderClientState State) {
    if (Client->FClientState != State) Fail(": client state error");
  };
  const auto expectWork = [&](TWorkState State, const char* Text) {
    if (FWorkState != State) Fail(Text);
  };
  // Texts and progress from a client that is not the current one, or before a dialog exists, are
  // dropped without an error.
  const bool current = Client == FCurrentClient && FLoaderDialog;
  switch (Action) {
    case lcaConnect:
      expect(lcsIdle);
      FClientList.push_back(Client);
      Client->FLoaderService = this;
      Client->SetClientState(this, lcsReady);
      break;
    case lcaDisconnect:
      // A queued or running client cannot disconnect, though its destructor may still take it out
      // through ClientGone.
      expect(lcsReady);
      FClientList.erase(std::find(FClientList.begin(), FClientList.end(), Client));
      Client->SetClientState(this, lcsIdle);
      Client->FLoaderService = nullptr;
      break;
    case lcaExecute:
      expect(lcsReady);
      Client->SetClientState(this, lcsReqWait);
      WorkSignal.SetReady(true);
      break;
    case lcaContinue:
      expect(lcsCurWait);
      // StepCurrent enters wsCurWait only after the callback has returned, so Continue within the
      // callback that called Wait raises.
      expectWork(wsCurWait, ": service state error");
      Client->SetClientState(this, lcsCurrent);
      WorkSignal.SetReady(true);
      break;
    case lcaSetActionText:
      if (current) FLoaderDialog->SetActionText(Client->FActionText);
      break;
    case lcaSetProgress:
      if (current) FLoaderDialog->SetProgress(Client->FProgress);
      break;
    case lcaSetLogText:
      if (current) FLoaderDialog->AddLogText(Client->FLogText);
      break;
    case lcaSetPlugin:
      expect(lcsCurrent);
      expectWork(wsCurrent, ": work state error");
      SetCurrentPlugin(FCurrentClient->FPluginName);
      break;
    case lcaWait:
      expect(lcsCurrent);
      expectWork(wsCurrent, ": service state error");
      Client->SetClientState(this, lcsCurWait);
      break;
    default:
      Fail(".ClientAction: unknown action");
  }
}

// ---- The task ----

// A failure of a step ends the job it belongs to, never the task: the device's loader
// goes on serving.
void TLoaderService::Work(TMxTask* Sender) {
  try {
    Step(Sender);
  } catch (...) {
    WorkFailed(CurrentExceptionText());
  }
}

void TLoaderService::WorkFailed(const AnsiString& Message) {
  LogError(Message);
  if (FWorkState != wsCurError) return EnterError(Message);
  // The error's own handling failed: the job ends at once, else it would fail again.
  DialogLog(Message);
  FWorkState = wsCurDone;
}

void TLoaderService::Step(TMxTask* Sender) {
  switch (FWorkState) {
    case wsReady:
      return StepReady(Sender);
    case wsCurrent:
      return StepCurrentPieces();
    case wsCurWait:
      return StepCurWait(Sender);
    case wsCurDone:
      return StepCurDone(Sender);
    case wsCurError:
      return StepCurError();
  }
}

void TLoaderService::Sleep(TMxTask* Sender) {
  // Reset after the step has found nothing to do; a later answer or client action sets it again
  // and ends the wait, which has no timeout.
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
}

void TLoaderService::StepReady(TMxTask* Sender) {
  if (FCurrentClient) ReleaseCurrentClient();
  if (!SelectCurrentClient()) return Sleep(Sender);
  FWorkState = wsCurrent;
  ShowLoaderDialog();
}

// The pieces of data that the plug-in only collects are served in one step, up to a
// bound: a pass of the scheduler for each piece would cost the transfer more than the
// piece. A request of another kind, or a piece that sends a block, ends the step.
void TLoaderService::StepCurrentPieces() {
  for (int served = 0; served < LoaderPiecesPerStep; ++served)
    if (!StepCurrent() || FWorkState != wsCurrent) return;
}

bool TLoaderService::StepCurrent() {
  TLoaderClient* client = FCurrentClient;
  client->ExecuteLoaderCallback();
  const bool waiting = client->FClientState != lcsCurrent;
  switch (client->FLoaderClientRequest) {
    case lcrNone:
      if (!waiting) EnterError(MissingClientAction);
      break;
    case lcrData:
      PassData();
      break;
    case lcrFinish:
      if (waiting) throw Exception("Don't use Wait and Finish together!");
      ClosePlugin(false);
      // Close may just have sent the last block, which only now shows as busy.
      NoteBlockSent();
      FFinishing = true;
      FWorkState = wsCurDone;
      break;
    case lcrAbort:
      if (waiting) throw Exception("Don't use Wait and Abort together!");
      ClosePlugin(true);
      FWorkState = wsCurDone;
      if (FBlocksSent) DialogLog(PartlyWritten);
      break;
    case lcrSkip:
      // Otherwise nothing is done and the callback runs again at the next pass.
      if (waiting) EnterError(SkipNotAllowed);
      break;
  }
  // The next step follows at the scheduler's next pass: this state never waits.
  if (client->FClientState == lcsCurWait && FWorkState == wsCurrent) FWorkState = wsCurWait;
  return client->FLoaderClientRequest == lcrData;
}

void TLoaderService::PassData() {
  if (!FCurrentPlugin) return EnterError(NoPluginSelected);
  // Opened on demand, since a plug-in closes itself after a flushed block or a talk command.
  if (!FCurrentPlugin->OpenFlag()) FCurrentPlugin->Open([this](TLoaderPlugin* P) { PluginResponse(P); });
  const TLoaderClient& c = *FCurrentClient;
  FCurrentPlugin->Data(c.FDataAddress, c.FDataPointer, c.FDataSize, c.FDataFlush);
  NoteBlockSent();
  // A busy plug-in holds back the next callback. An error found next replaces the wait.
  if (FCurrentPlugin->BusyFlag()) FWorkState = wsCurWait;
  if (FCurrentPlugin->ErrorFlag()) EnterError(PluginError);
}

void TLoaderService::StepCurWait(TMxTask* Sender) {
  // Two waits must both be over, the client's and the plug-in's: after a flushed piece with Wait,
  // the block's answer alone only wakes the task to sleep again until Continue.
  if (FCurrentClient->FClientState != lcsCurWait) {
    if (!FCurrentPlugin || (!FCurrentPlugin->ErrorFlag() && !FCurrentPlugin->BusyFlag()))
      FWorkState = wsCurrent;
    else if (FCurrentPlugin->ErrorFlag())
      EnterError(PluginError);
  }
  if (FWorkState == wsCurWait) Sleep(Sender);
}

void TLoaderService::NoteBlockSent() {
  // Busy right after a call means a block or command is on its way; the memory reader does not
  // count, as it leaves the drive as it was.
  if (FCurrentPlugin && FCurrentPlugin->BusyFlag() && FCurrentPlugin->ChangesDrive()) FBlocksSent = true;
}

// The last block of a Finish is answered here: a refused one fails the job.
void TLoaderService::StepCurDone(TMxTask* Sender) {
  if (FCurrentPlugin && FCurrentPlugin->BusyFlag()) return Sleep(Sender);
  // Read and cleared in one go. Only a Finish looks at the error flag here, as the other ways to
  // this state have logged their cause or were asked for by the client.
  if (std::exchange(FFinishing, false) && FCurrentPlugin && FCurrentPlugin->ErrorFlag()) {
    DialogLog(PluginError);
    DialogLog(PartlyWritten);
  }
  FWorkState = wsReady;
}

void TLoaderService::StepCurError() {
  // Logged first, because Close raises on a busy plug-in; WorkFailed then goes on to wsCurDone,
  // where the job waits for the answer.
  DialogLog(FErrorMessage);
  ClosePlugin(true);
  if (FBlocksSent) DialogLog(PartlyWritten);
  FWorkState = wsCurDone;
}

void TLoaderService::ClosePlugin(bool Abort) {
  if (FCurrentPlugin) FCurrentPlugin->Close(Abort);
}

// The client is not told: the job ends through wsCurDone like a normal one.
void TLoaderService::EnterError(const AnsiString& Message) {
  FErrorMessage = Message;
  FWorkState = wsCurError;
}

// A client that waited when its job failed is released as well.
void TLoaderService::ReleaseCurrentClient() {
  const TLoaderClientState state = FCurrentClient->FClientState;
  if (state != lcsCurrent && state != lcsCurWait) Fail(".StopCurrentClient: client state error");
  FCurrentClient->SetClientState(this, lcsReady);
  FCurrentClient = nullptr;
  // Without a current client a click hides the dialog, and the text says so.
  if (FLoaderDialog) FLoaderDialog->SetButtonText("Close");
}

bool TLoaderService::SelectCurrentClient() {
  // The first in connection order wins, not the first to call Execute.
  const auto next = std::find_if(FClientList.begin(), FClientList.end(),
                                 [](const TLoaderClient* C) { return C->FClientState == lcsReqWait; });
  if (next == FClientList.end()) return false;
  FCurrentClient = *next;
  FCurrentClient->SetClientState(this, lcsCurrent);
  // What an earlier job left set must not act on this one.
  FCurrentClient->FAbortRequest = false;
  FBlocksSent = FFinishing = false;
  return true;
}

void TLoaderService::ClientGone(TLoaderClient* Client) {
  FClientList.erase(std::remove(FClientList.begin(), FClientList.end(), Client), FClientList.end());
  if (Client != FCurrentClient) return;
  FCurrentClient = nullptr;
  // wsCurDone and wsCurError finish without a client, while the two states tested here would use
  // it in their next step.
  if (FWorkState == wsCurrent || FWorkState == wsCurWait) EnterError(MissingClientAction);
  WorkSignal.SetReady(true);
}

// ---- The dialog ----

// The application's window stays as it is: hiding it would leave the user without it.
void TLoaderService::ShowLoaderDialog() {
  if (!FCurrentClient) Fail(".ShowLoaderDialog: no current client");
  // Made for the first job and reused; each later job resets its contents below.
  if (!FLoaderDialog) {
    FLoaderDialog = DialogFactory() ? DialogFactory()() : std::make_unique<TLoaderDialogRecord>();
    FLoaderDialog->OnButtonClick = [this] { LoaderDialogButtonClick(); };
  }
  FLoaderDialog->SetCaption(FCurrentClient->FCaption);
  FLoaderDialog->SetActionText("");
  FLoaderDialog->ClearLogText();
  FLoaderDialog->SetProgress(0);
  FLoaderDialog->SetButtonText("Abort");
  FLoaderDialog->ShowDialog();
}

void TLoaderService::HideLoaderDialog() {
  if (FLoaderDialog) FLoaderDialog->HideDialog();
}

void TLoaderService::LoaderDialogButtonClick() {
  // A click ends nothing by itself: it flags the client, and the job stops when the callback calls
  // Abort. Between jobs the same button closes the dialog.
  if (FCurrentClient)
    FCurrentClient->FAbortRequest = true;
  else
    HideLoaderDialog();
}

void TLoaderService::DialogLog(const AnsiString& Text) {
  // When making the dialog itself raised, the error handling still comes through here without one.
  if (FLoaderDialog) FLoaderDialog->AddLogText(Text);
}

}  // namespace vt
