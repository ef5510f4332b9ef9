// The hidden main form: a plain object, never a window, that builds the program's object
// world at start in one fixed order (registries, storage, settings, per-user folders,
// schedulers, the drive link and device world, the data folders, the main tasks), owns
// the process-wide state the rest of the shell reads, runs the start-up program tasks,
// the scripts and the registry of open windows with the shared menus, and writes the
// view settings back at exit. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "comm/login/LoginShell.h"
#include "comm/ports/AdapterList.h"
#include "platform/TextConversion.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/tasks/TaskQueue.h"
#include "runtime/tasks/Tasks.h"
#include "shell/devices/ETHScan.h"
#include "shell/forms/projects/OpenProjectDialog.h"
#include "shell/startup/AutoReleasePurger.h"
#include "shell/startup/ViewSettings.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

class QAction;

namespace vt {

class TAdapterForm;
class TApplicationViewFactory;
class TConfWizard;
class TDeviceInfoFormFactory;
class TDevice;
class TDebugLineBuffer;
class TDialogPlacement;
class TFontWarmUp;
class TDeviceLoginDialog;
class TETHLoginForm;
class TLoginInfoForm;
class TMenuList;
class TPWDialogForm;
class TScanForm;
class TScanServer;
struct TDatagram;
class TScriptTaskInterface;
class TTreeAppForm;
class TUpdateChecks;
class TWindowRegistry;

// The main state machine's states; stEndBlinking has no case, nothing sets it.
enum class TMainState : std::uint8_t {
  stStartup, stReady, stOpenDevice, stOpenDeviceOffline, stOpenDeviceOfflineDragAndDrop, stAutoOpenDevice,
  stWaitDevice, stShutDown, stOpenDeviceWithPar, stOpenDeviceOfflineDict, stSendLoginCmd, stCANWaitScanDevice,
  stCANScanDeviceName, stCANFreePorts, stCANScanLogin, stCANFreePortsBeforeLogin, stCANScanOpenDevice,
  stCANScanWaitDevice, stCreateDeviceOfflineOldRel, stCreateDeviceOffline, stETHScanForDevices, stSendBroadcast,
  stWaitETHScanDevice, stETHScanLogin, stBlinking, stEndBlinking, stETHScanOpenDevice, stETHScanWaitDevice,
  stWorkSpaceOpenDevice, stWorkSpaceWaitDevice, stprepSendComBaudrate, stSendComBaudrate, stGetComBaudrate,
  stInstall
};

// The open-project dialog's offline devices come through the main state machine.
class TMainForm : public TLoginShell, public TOfflineDeviceOpener {
 public:
  // Its members name the states plainly; elsewhere they are TMainState::st...
  using enum TMainState;

  // ProgramFile: the program's own path (its folder is WorkDir, its name gives the
  // auto-start script); Args: the command line without it. NoForm is read from Args.
  TMainForm(const WideString& ProgramFile, std::vector<std::string> Args);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;
  const char* ClassName() const { return "TMainForm"; }

  // Builds the object world; raises with a message naming what is missing or wrong.
  void FormCreate();
  // Runs the message loop (the plain loop with "NoForm") until the program is to end;
  // returns the process's exit code.
  int Run();
  // Writes the view settings back when a value changed; each step is guarded.
  void FormClose();
  void FormDestroy();

  // The vendor information's texts, empty for a name not held.
  AnsiString GetProductInfoStr(const AnsiString& Name) const;
  AnsiString GetCompanyInfoStr(const AnsiString& Name) const;
  // "ViewInfo\InfoSystemLanguages", nil without it.
  TSLArray* GetInfoSysLangArr() const;
  // Stores the language; every commander shows its menus in it.
  void SetInfoSysLang(const AnsiString& Language);
  // Every commander refreshes its information window; a failure shows "Error code 4D41494E".
  void UpdateInfowindows();
  // Debug channel 2's callback: keeps the writer the debug manager hands out.
  void SetDebugHandler(TDebugHandler Handler) { DebugHandler = std::move(Handler); }
  // The open commanders.
  std::vector<TTreeAppForm*> Commanders() const;

  // Start-up program tasks, run one per step of the task queue's task.
  void AddProgramTask(TTaskItemEvent Procedure, void* Sender);
  void CreateStartProgramTasks();
  void CreateViewMenuList();
  QWidget* TestWindow();
  // Dialogs made on their first use, which most starts show the commander without; none
  // without windows. The device login dialog is set from the stored login choices.
  TDeviceLoginDialog* LoginDialog();
  TOpenprojectconfig* OpenProjectDialog();
  // The window of the login's lines, made by the first line.
  TLoginInfoForm* LoginInfo();
  // Asks user and password of a workspace drive that brought none (WorkspaceLoginStates.cpp).
  TPWDialogForm* WorkspaceLoginWindow();
  // The workspace's prompt ends: the logins that follow are not the workspace's.
  void EndWorkspacePrompt();
  void CreateLanguageMenuList();
  TTreeAppForm* CreateTreeCommander();
  void ExecuteAutoStartScript();
  // The script of "-script:FILE"; a file that is not there fails like a script that
  // cannot be read.
  void ExecuteCommandLineScript();
  // Starts a script task on FileName with the install settings in its first dictionary;
  // a failure is shown and the program goes on.
  void ExecuteScript(const AnsiString& FileName, bool Debug);
  // A commander closes; the last one ends the program.
  void WindowClose(QWidget* Form);

  // ---- Requests into the main state machine; each acts only in stReady ----
  // By the profile name (any letter case): "VorlixOnline" after the login dialog was
  // confirmed, "VorlixOffline", "RODUZAVOVIZADAROV" (a device from MainDataDict) and the
  // two create-offline profiles; any other name requests nothing but still signals.
  void CreateDevice(QWidget* Sender, const AnsiString& ProfileName);
  // A configuration dropped on a commander: a project container goes to OpenOffline,
  // a single configuration through the login dialog.
  void CreateDeviceDragAndDrop(const WideString& FileName);
  void CreateDeviceWithPar(QWidget* Sender, const AnsiString& ProfileName, const AnsiString& PortName);
  // A device a script started itself: the machine waits for it and files it. False (and
  // nothing changes) while the machine is busy.
  bool SetMainStatestWait(TDevice* Device);
  // A workspace's drives (its "Devices"), logged in to one after the other from the first.
  // Only in stReady: false, and nothing starts, while the machine is busy with another
  // login.
  bool OpenWorkSpace(TSLArray* DevArray);
  // The login dialog's side.
  void StartETHScanning() override;
  // Only in stReady and stGetComBaudrate: the blink request to the drive's address.
  void BlinkETH(std::uint32_t Address) override;
  void BlinkETHv6(const WideString& Address) override;
  bool CanStartScanning() const { return MainState == stReady; }
  // Every datagram of either scan server, on the GUI thread: a drive's answer counts
  // only while the machine waits for answers.
  void UDPRead(const TDatagram& Datagram);
  // The scan list's modal result into the next state.
  void ScanListResult(int Result);
  void SendBaudRate() override;
  void ResetSendBaudrate() override;
  int EthDefaultPort() const override { return Settings.EthDefaultPort; }
  void SetEthDefaultPort(int Value) override { Settings.EthDefaultPort = Value; }
  int EthPort() const override { return Settings.EthPort; }
  void SetEthPort(int Value) override { Settings.EthPort = Value; }
  int LastIPVersion() const override { return Settings.LastIPVersion; }
  void SetLastIPVersion(int Value) override { Settings.LastIPVersion = Value; }
  std::uint32_t LastBaudrate() const override { return static_cast<std::uint32_t>(Settings.LastBaudrate); }
  void SetLastBaudrate(std::uint32_t Value) override { Settings.LastBaudrate = static_cast<std::int32_t>(Value); }
  WideString ExecuteOpenDialog(const WideString& InitialDir, const WideString& Filter,
                               const WideString& DefaultExt) override;

  // The program settings' "AUTOLOGIN\Auto": whether the start logs in by itself; a value
  // of another type is named in the debug log and counts as off.
  bool AutoLoginOn() const;

  // The completion callbacks of a device's start-up and of the shut-down after a failed one.
  void DeviceResponse(TDevice* Device);
  void DeviceResponseShutDown(TDevice* Device);
  // Shows the login information window modally with "WaitLogin", unless it is up or the
  // login has ended meanwhile; reached through PostInfoMessage as a queued call, so the
  // other tasks keep running while it is up.
  void WM_ShowInfoForm();
  void PostInfoMessage();
  // Whether the file is a project container ("Info" "Type" "Vorlix project"), whose name
  // is then the one the drives are given; the file's dictionary is held in FProjDataDict
  // either way. Raises "File with name … doesn't exist!" and "File corrupted!".
  bool IsNewFile(const AnsiString& FileName);
  // An offline device of the configuration (MainDataDict), requested only in stReady.
  bool OpenDeviceOffline(TSLDictionary* AConfig) override;
  bool ReadyToOpen() const override { return MainState == stReady; }
  TDevice* DeviceBeingOpened() const override { return FGeneratedDevice; }
  void ClearDeviceBeingOpened() override { FGeneratedDevice = nullptr; }
  // Files CurrentDevice into the project tree, grouped by its module.
  void ModulCheck(TDevice* Device);
  // Writes the offline-configuration dialog's choice into CurrentDevice's parameters.
  void SetParameterForCreateOffline();
  // The data-folder checks of the program folder (DataFolderCheckCommands.cpp): the
  // missing-files report saved where the user chooses and opened, and the parameter-tree
  // files found in more than one folder below "Firmware". A check that fails says why.
  void CheckForMissingFiles();
  void CheckForIn2files();

  TDevice* CurrentDevice = nullptr;
  AnsiString FDeviceName, FPortName, FProfileName, FTempFileName;
  WideString FFileNameDragAndDrop;
  TRef<TSLDictionary> MainDataDict, FProjDataDict;
  TDevice* FGeneratedDevice = nullptr;
  bool OpenOfflineFlag = false;
  bool FLoginAbortRequest = false;
  bool ScanningRequest = false;
  bool LoginInfoFormVisible = false;
  // The offline open of a project container through the open-project dialog; without
  // windows nothing opens one.
  std::function<void(TSLDictionary& Container)> OpenOffline;
  std::unique_ptr<TLoginInfoForm> LoginInfoForm;
  // The workspace being opened and the entry logged in to now.
  TRef<TSLArray> FDevArray;
  int WorkspaceDevIndex = 0;
  // The offline-configuration dialog of the create-offline paths, made on first use; its last choice names
  // the trees and identification of the device created from it.
  std::unique_ptr<TConfWizard> ConfWizard;
  // The view of every device node, beside the shared property inspector.
  std::unique_ptr<TDeviceInfoFormFactory> DeviceInfoFactory;
  // The Ethernet scan's windows, made at the first scan (false without windows); its
  // drive lists; its servers, made at the first scan or blink. All live until exit.
  bool MakeScanWindows();
  std::unique_ptr<TAdapterForm> AdapterForm;
  std::unique_ptr<TScanForm> ScanForm;
  std::unique_ptr<TETHLoginForm> ETHLoginForm;
  TETHScanLists ScanLists;
  std::unique_ptr<TScanServer> FIDUdpServer, FIDUdpServer_v6;
  TAdapterInfo FAdapterInfo;
  int FScanIpVersion = 4;
  int ScanCounter = 0;
  std::size_t NoLoggedETHDevIndex = 0;
  bool BlinkingFlag = false;
  // The drive chosen for a firmware install.
  int FIpVersion = 4;
  std::uint32_t FIpv4 = 0;
  AnsiString FIpv6String;

  TViewSettings Settings;
  // The main form's writer on debug channel 2, handed out by the debug manager while that
  // channel is on; empty while it is off.
  TDebugHandler DebugHandler;
  TMainState MainState = stStartup;
  std::int32_t FScriptResult = 0;
  bool FScriptFailed = false;
  int ScriptsStarted = 0;
  int NumberOfCommander = 0;
  // The tree path a new commander opens at: the one of the commander that asked for it.
  AnsiString SelectedEntry;
  AnsiString VXC_Name;
  std::int32_t FProductVersion = -1, FProductSubVersion = -1, FProductBuildDate = -1;
  WideString FInfoFileName, FInfoNewsFileName, FMotorFilesFolder_7;
  std::map<AnsiString, AnsiString> MotorNameByArtnmbrDict;
  std::uint32_t FAccentColor = 0;
  bool FInstallConfigChangedByScript = false;
  bool GlobalNoConfigSave = false;
  TRef<TSLDictionary> ViewInfo, AutoLogin, FCompanyInfo, FProductInfo;
  TMenuList* WindowMenuList = nullptr;
  TMenuList* ViewMenuList = nullptr;
  TMenuList* LanguageMenuList = nullptr;
  std::unique_ptr<TWindowRegistry> WindowList;
  std::unique_ptr<TDialogPlacement> FDialogPlacement;  // with windows only
  std::unique_ptr<TFontWarmUp> FFontWarmUp;            // with windows, until the start-up tasks have run
  std::unique_ptr<TUpdateChecks> FUpdateChecks;  // the task "UpdateTask" and its signal

  // One step of "MainTask" in the current state; an opening step that fails shows or
  // logs why, removes the device it made and returns to the ready state. Back in the
  // ready state, it tells a script that handed it a device.
  void MainExecute(TMxTask* Task);

 private:
  static constexpr const char* PlacedProperty = "PlacedOverCommander";
  void PlaceOverCommander(QWidget* Window) const;
  void MainStep(TMxTask* Task);
  // The script that handed the machine its device goes on when the machine is ready again.
  std::function<void()> FScriptDeviceFiled;
  void CreateStorage();
  // The save-configuration and raw-data export dialogs, one each for the whole run.
  void CreateSelectionDialogs();
  // The Window, View and Language menu lists (windows only).
  void CreateMenuLists();
  void ReadSettingsFiles();
  void ReadViewConfig();
  // The per-user ViewConfig.ini that cannot be read becomes ViewConfig.bak, and the user
  // learns why the defaults are in force.
  void SetViewConfigAside(const AnsiString& Why);
  void ApplyViewSettings();
  void CreateMainTasks();
  // Devices logging in show the login windows and the connection-lost dialog.
  void InstallLoginWindows();
  // The property inspector and the device nodes' info view (windows only).
  void CreateObjectViews();
  // The view of the project's root and the check-list dialog (ApplicationViews.cpp).
  void InstallApplicationViews();
  void UninstallApplicationViews();
  std::unique_ptr<TApplicationViewFactory> FProjectInfoView;
  void LoadTypeDefinitions();
  // ---- The main state machine (MainStateMachine.cpp) ----
  void CreateLoginWindows();
  void StartupStep();
  void ReadyStep(TMxTask* Task);
  bool NothingLeftToRun() const;
  void OpenDeviceStep();
  void OpenOfflineFromDialog(const TDeviceLoginDialog& Dialog);
  void OpenOnlineFromDialog(const TDeviceLoginDialog& Dialog);
  void OpenDeviceOfflineStep();
  void OpenDroppedFileStep();
  void AutoOpenDeviceStep();
  void OpenDeviceWithParStep();
  void OpenDeviceOfflineDictStep();
  void CreateDeviceOfflineStep(bool OldRelease);
  void WaitDeviceStep(TMxTask* Task);
  void LoadStartedOffline(TDevice* Device);
  // A device that has started: loaded when offline, filed, reported; the machine goes on
  // to Next.
  void FileStartedDevice(TDevice* Device, TMainState Next);
  // ---- The workspace's states (WorkspaceLoginStates.cpp) ----
  void InstallWorkspaceLoginPrompt();
  void WorkSpaceOpenDeviceStep();
  void WorkSpaceWaitDeviceStep(TMxTask* Task);
  // After a failed entry's device is gone: the next entry, unless the user aborted.
  void WorkSpaceEntryFailed();
  // Set while a failed entry's device shuts down.
  bool FWorkspaceEntryFailing = false;
  // ---- The Ethernet scan's states (ETHScanStates.cpp) ----
  void ETHScanForDevicesStep();
  void SendBroadcastStep(TMxTask* Task);
  void WaitETHScanDeviceStep();
  void ETHScanLoginStep(TMxTask* Task);
  void ChooseInstallDrive();
  void LoginScannedDrives(bool OnlyTicked);
  void BlinkingStep(TMxTask* Task);
  void ETHScanOpenDeviceStep();
  void ETHScanWaitDeviceStep(TMxTask* Task);
  // The state of the next drive to log in to, or stReady after the last.
  TMainState NextScannedDrive();
  void InstallStep();
  // The server of the IP version, made and activated when missing.
  TScanServer& ScanServer(int IpVersion);
  void FillLoggedETHDevices();
  // Sends the request on the chosen adapter: IPv6 on its paired link-local address to
  // the all-nodes address, IPv4 to its broadcast address.
  void SendScanRequest(const std::string& Request);
  void StopScanServers();
  // The shared steps.
  void ChooseDeviceName();
  TDevice* NewDevice(const AnsiString& Name, const AnsiString& Profile);
  void StartDevice(TDevice* Device);
  // Starts the device and waits for it, with the login information window or without.
  void StartAndWait(TDevice* Device, bool ShowInfo);
  // An offline device of the next name, captioned by the login dialog's device caption.
  TDevice* NewOfflineDevice(const AnsiString& UserName, const WideString& ConfigFile);
  void OpenBrackets();
  void FinishStartedDevice();
  void ReportSuccess();
  void ReportFailure();
  void WaitForSignal(TMxTask* Task, std::int64_t Timeout);
  // A window the machine waits for opens once the machine's step has ended, not inside it:
  // a window shown inside a step stops every other task until it closes, a log-out too.
  // The machine stays in its state and waits until Ask has chosen the next one (ready
  // unless it chose another); a failure of Ask is one of that state.
  void AskFromEventLoop(std::function<void()> Ask);
  bool FWindowOpen = false;
  // A failure of the machine in State: shown when the user started it, logged; the device
  // made for it goes.
  void OpeningFailed(TMainState State, const std::exception& E);
  // A failed opening: the device made for it goes, the machine is ready.
  void AbandonOpening();
  void AddInfoLine(const AnsiString& Line);
  WideString CommanderName();
  WideString DialogDeviceCaption();
  AnsiString DialogUserName();
  WideString DialogPassword();
  void PrepareLoginDialogForFile(const WideString& FileName);
  // Hands FProjDataDict to OpenOffline, or logs that nothing can open it yet.
  void OpenProjectOffline();
  void FreeLoginDialogControls();

  void ScriptTaskFinish(TScriptTaskInterface* Task);
  // A script that could not run or ended with an error: the text goes to the log and to
  // standard error (and, with Show, to a message box), and a run without windows ends
  // with FailedScriptExitCode.
  void ScriptFailed(const AnsiString& Text, bool Show);
  void FirstCommanderSteps();
  // The program's icon from the settings' "IconFile" (below the program's folder unless
  // absolute), when that file exists.
  void LoadApplicationIcon() const;
  // Lends List to the menu of Placeholder (Request) or takes it back.
  static void LendMenuList(TMenuList& List, QAction* Placeholder, bool Request);
  void WriteViewConfig();
  void WriteOscilloscopeDefaults();
  // The login dialog's last choices and the login time-out, into "LoginConfig".
  void WriteLoginConfig();

  const WideString FProgramFile;
  AnsiString FSettingsFileName;  // the program settings' storage name
  std::vector<std::string> FArgs;
  bool FNoForm = false;
  bool FStartTasksDone = false;
  std::unique_ptr<TTaskQueue> FTaskQueue;
  TMxSignal MainSignal;
  std::unique_ptr<TMxTask> MainTask;
  std::unique_ptr<TAutoReleasePurger> AutoreleaseTask;
  std::unique_ptr<QObject> FMenuOwner;  // owns the three menu lists; the missing-UPID window goes with it
  // A window of the View menu, made when its entry is first chosen: few runs open one.
  struct TViewWindow {
    std::function<std::unique_ptr<QWidget>()> Make;
    std::unique_ptr<QWidget> Window;
  };
  TViewWindow FDebugWindow;
  // The debug lines until the debug window is opened, which then starts with them.
  std::unique_ptr<TDebugLineBuffer> FDebugLines;
  TViewWindow FScrTaManForm;
  std::unique_ptr<QWidget> FTestWindow;  // the telegram test window, by Shift on a view entry
  TViewWindow FCommTestForm;             // the serial protocol test window
  QWidget* ViewWindow(TViewWindow& Window);
  // The dialogs made on first use, while windows are there and the program is not ending.
  std::unique_ptr<TDeviceLoginDialog> FDeviceLoginDialog;
  std::unique_ptr<TOpenprojectconfig> FOpenprojectconfig;
  std::unique_ptr<TPWDialogForm> FPWDialogForm;
  bool FDialogsAllowed = false;
  template <class T, class F>
  T* MadeOnFirstUse(std::unique_ptr<T>& Window, F Make) {
    if (!Window && FDialogsAllowed) Window = Make();
    return Window.get();
  }
  // The configuration named at start waits for the ready state.
  bool FOpenConfigPending = false;
  // Made by the running opening step and not started yet.
  TDevice* FMadeDevice = nullptr;
  // The devices above are let go as they are freed elsewhere (a script, another log-out);
  // a machine waiting for the current one goes on and finds it gone.
  void DeviceFreed(const TDevice* Device);
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DeviceFreed(Device); }};
};

// The one main form while it exists.
extern TMainForm* MainForm;

}  // namespace vt
