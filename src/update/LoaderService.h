// The loader service "LoaderService" of an online device: it streams data from its
// clients into the drive through a named plug-in while a small dialog shows the current
// action, a percentage and a log. Any number of clients connect; one is served at a
// time, the first connected of those waiting first. The service calls the client's
// callback step by step on its own task (several calls in a step while the plug-in only
// collects the data); in each call the client names its plug-in, reports progress and
// hands over one block of data, or finishes, aborts or skips.
//
// Threads: the GUI thread only: client calls come from windows or from the callback,
// Work is a step of the main scheduler. Nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "runtime/tasks/Tasks.h"
#include "update/LoaderPlugins.h"

namespace vt {

class TBasicTalkService;
class TLoaderService;

enum TLoaderClientState : std::uint8_t { lcsIdle, lcsReady, lcsReqWait, lcsCurrent, lcsCurWait };
enum TLoaderClientRequest : std::uint8_t { lcrNone, lcrData, lcrFinish, lcrAbort, lcrSkip };
enum TLoaderClientAction : std::uint8_t {
  lcaConnect,
  lcaDisconnect,
  lcaExecute,
  lcaContinue,
  lcaSetActionText,
  lcaSetProgress,
  lcaSetLogText,
  lcaSetPlugin,
  lcaWait,
};

class TLoaderClient;
using TLoaderCallback = std::function<void(TLoaderClient* Sender)>;

// A user of the loader service. Order: Connect, set FCaption, Execute with the callback;
// inside the callback any of SetPlugin, SetActionText, SetProgress, AddLogText, then at
// most one of PluginData, Finish, Abort, Skip, or Wait instead; Continue after a Wait.
// After the job the client is lcsReady again. Every refusal raises the class name and
// the command's name.
class TLoaderClient {
 public:
  TLoaderClient() = default;
  // Leaves the service: a job of its own that runs ends there.
  virtual ~TLoaderClient();
  TLoaderClient(const TLoaderClient&) = delete;
  TLoaderClient& operator=(const TLoaderClient&) = delete;

  virtual const char* ClassName() const { return "TLoaderClient"; }

  void Connect(TLoaderService* ALoaderService);
  void Disconnect();
  void Execute(TLoaderCallback Callback);
  void Wait();
  void Continue();
  // The block must stay valid until the plug-in has taken it (the next callback).
  void PluginData(std::uint32_t Address, void* Data, std::uint32_t Size, bool Flush);
  void Finish();
  void Abort();
  void Skip();
  void SetPlugin(const AnsiString& PluginName);
  void SetActionText(const AnsiString& Msg);
  void SetProgress(std::int32_t Value);
  void AddLogText(const AnsiString& Msg);

  // Called by the service. Raises "<class>.ExecuteLoaderCallback: not assigned".
  void ExecuteLoaderCallback();
  // Changes the state only for the client's own service; raises "<class>.SetClientState".
  void SetClientState(TLoaderService* AService, TLoaderClientState AState);

  TLoaderService* LoaderService() const { return FLoaderService; }
  TLoaderClientState ClientState() const { return FClientState; }
  TLoaderClientRequest Request() const { return FLoaderClientRequest; }

  AnsiString FCaption;  // the dialog's caption while this client is served
  bool FAbortRequest = false;  // the dialog's button was pressed during its job
  AnsiString FActionText;
  std::int32_t FProgress = 0;
  AnsiString FLogText;
  std::uint32_t FDataAddress = 0;
  void* FDataPointer = nullptr;
  std::uint32_t FDataSize = 0;
  bool FDataFlush = false;
  AnsiString FPluginName;

 private:
  friend class TLoaderService;
  [[noreturn]] void Fail(const char* Text) const;
  void CheckConnection(const char* Command) const;
  void Action(TLoaderClientAction AAction);
  void CheckCurrent(const char* Command) const;
  void PutRequest(TLoaderClientRequest ARequest, const char* Command);

  TLoaderService* FLoaderService = nullptr;
  TLoaderClientRequest FLoaderClientRequest = lcrNone;
  TLoaderClientState FClientState = lcsIdle;
  TLoaderCallback FLoaderCallback;
};

// What the service needs of its progress dialog. The window version comes from the
// installed factory; without one (headless runs, tests of the logic) the dialog only
// keeps what it was told.
class TLoaderDialogFace {
 public:
  virtual ~TLoaderDialogFace() = default;
  virtual void SetCaption(const AnsiString& Text) = 0;
  virtual void SetActionText(const AnsiString& Text) = 0;
  virtual void SetProgress(std::int32_t Value) = 0;
  virtual void ClearLogText() = 0;
  virtual void AddLogText(const AnsiString& Text) = 0;
  virtual void SetButtonText(const AnsiString& Text) = 0;
  virtual void ShowDialog() = 0;
  virtual void HideDialog() = 0;

  std::function<void()> OnButtonClick;
};

// The dialog that keeps its state only.
class TLoaderDialogRecord : public TLoaderDialogFace {
 public:
  void SetCaption(const AnsiString& Text) override { Caption = Text; }
  void SetActionText(const AnsiString& Text) override { ActionText = Text; }
  void SetProgress(std::int32_t Value) override { Progress = Value; }
  void ClearLogText() override { Log.clear(); }
  void AddLogText(const AnsiString& Text) override { Log.push_back(Text); }
  void SetButtonText(const AnsiString& Text) override { ButtonText = Text; }
  void ShowDialog() override { Visible = true; }
  void HideDialog() override { Visible = false; }

  AnsiString Caption, ActionText, ButtonText;
  std::int32_t Progress = 0;
  std::vector<AnsiString> Log;
  bool Visible = false;
};

using TLoaderDialogFactory = std::function<std::unique_ptr<TLoaderDialogFace>()>;
// Installs the factory of dialogs; an empty one restores TLoaderDialogRecord.
void SetLoaderDialogFactory(TLoaderDialogFactory Factory);

class TLoaderService : public TDeviceService {
 public:
  enum TWorkState : std::uint8_t { wsReady, wsCurrent, wsCurWait, wsCurDone, wsCurError };

  // Starts the task "LoaderService.Create" at once; needs the main scheduler.
  TLoaderService(TDevice* AOwner, TSLDictionary* AProfDict);
  // Its clients are left connected to nothing (lcsIdle).
  ~TLoaderService() override;

  const char* ClassName() const override { return "TLoaderService"; }

  // Finds the talk service; once it has started, an online device gets the five
  // plug-ins. An offline device's service starts without any.
  void StartUp(bool& Wait) override;
  void ShutDown(bool& Wait) override { SetServiceStatus(dsStopped); }
  void Kill() override { SetServiceStatus(dsStopped); }

  // The clients' way in; see TLoaderClient.
  void ClientAction(TLoaderClient* Client, TLoaderClientAction Action);
  // Raises "%s.SetCurrentPlugin: plugin %s contains unprocessed data" while the selected
  // plug-in is open, "%s.SetCurrentPlugin: plugin %s not found" for an unknown name.
  void SetCurrentPlugin(const AnsiString& PluginName);
  // Plug-ins answer here: the task takes the next step.
  void PluginResponse(TLoaderPlugin* Plugin);

  TWorkState WorkState() const { return FWorkState; }
  TLoaderClient* CurrentClient() const { return FCurrentClient; }
  TLoaderPlugin* CurrentPlugin() const { return FCurrentPlugin; }
  const std::vector<TLoaderClient*>& ClientList() const { return FClientList; }
  // The plug-in of that name (any letter case), none when absent.
  TLoaderPlugin* Plugin(const AnsiString& Name) const;
  std::vector<AnsiString> PluginNames() const;
  // None until a client was first served.
  TLoaderDialogFace* LoaderDialog() const { return FLoaderDialog.get(); }

 private:
  friend class TLoaderClient;
  struct TCaselessLess {
    bool operator()(const AnsiString& A, const AnsiString& B) const;
  };

  [[noreturn]] void Fail(const char* Text) const;
  void AddPlugin(const AnsiString& Name, std::unique_ptr<TLoaderPlugin> Plugin);
  void CreatePlugins();
  void Work(TMxTask* Sender);
  void Step(TMxTask* Sender);
  void StepReady(TMxTask* Sender);
  void StepCurrentPieces();
  // One call of the client; true when it handed over data.
  bool StepCurrent();
  void StepCurWait(TMxTask* Sender);
  void StepCurDone(TMxTask* Sender);
  void StepCurError();
  void PassData();
  // A block of the current plug-in went to the drive.
  void NoteBlockSent();
  void ClosePlugin(bool Abort);
  void EnterError(const AnsiString& Message);
  void WorkFailed(const AnsiString& Message);
  void Sleep(TMxTask* Sender);
  void ReleaseCurrentClient();
  bool SelectCurrentClient();
  void ShowLoaderDialog();
  void HideLoaderDialog();
  void LoaderDialogButtonClick();
  void DialogLog(const AnsiString& Text);
  // A client freed while connected.
  void ClientGone(TLoaderClient* Client);

  TBasicTalkService* FTalkService = nullptr;
  std::vector<TLoaderClient*> FClientList;  // not owned, connection order
  TLoaderClient* FCurrentClient = nullptr;
  std::map<AnsiString, std::unique_ptr<TLoaderPlugin>, TCaselessLess> FPluginList;
  TLoaderPlugin* FCurrentPlugin = nullptr;
  std::unique_ptr<TLoaderDialogFace> FLoaderDialog;
  AnsiString FErrorMessage;
  TWorkState FWorkState = wsReady;
  bool FBlocksSent = false;  // the job's data reached the drive, some of it at least
  bool FFinishing = false;   // the job finished: its last block is still to be answered
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

}  // namespace vt
