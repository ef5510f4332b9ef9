// The commander window: the device tree (a mirror of the device manager's model tree) on
// the left, the place of the selected entry's view on the right with the information
// strip below it, the tool bar with the device selector above, and the menus, tool
// buttons and tree pop-up of its actions (CommanderActions.cpp). The shared Window, Tools
// and Language lists of the main form are lent into its menus while it is active.
// Several commanders may be open; each has its own mirror, current entry and view, and
// its own pooled view of each kind (CommanderViews.cpp). A device freed anywhere leaves
// the window at once: the export's list drops it, and the entry shown of it hides before
// the tree's update, which another log-out still under way may hold back. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <vector>

#include "curves/CurveRawData.h"
#include "devices/forms/ApplicationView.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/tasks/Services.h"
#include "shell/commander/CommanderRules.h"
#include "shell/projects/ProjectFiles.h"
#include "shell/projects/ProjectSave.h"
#include "shell/startup/InstallValues.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWheelEvent;

namespace vt {

class TDashboardForm;
class TDevice;
class TDeviceService;
class TEntryItem;
class TEntryManager;
class TGenericDirParameter;
class TRawDataImportRun;
class TModelManager;
class TModelTreeWidget;
class TMxTask;
class TOptionWindow;
class TParameterService;
class TScriptTaskInterface;
class TStatusService;

class TTreeAppForm : public QMainWindow {
 public:
  explicit TTreeAppForm(QWidget* Parent = nullptr);
  ~TTreeAppForm() override;

  // Shows the model's tree and selects its root.
  void AddModel(TModelManager* Model);

  // ---- Selection ----
  // The tree's selection changed or the tree was rebuilt.
  void EntryManagerUpdate();
  void ShowEntry(TEntryItem* Entry);
  void HideCurrentEntry();
  // ---- Views (CommanderViews.cpp) ----
  // Shows the current entry's view at context Index (its pooled view of this window, or
  // a new one) in Panel; an index outside the entry's contexts hides Panel.
  void ShowView(int Index);
  // Hides and releases the current view; its context goes back into its entry.
  void HideCurrentView();
  // Each of the window's actions is first offered to the current view, which claims it
  // by setting Handled; unclaimed, an execute runs the window's own command.
  void ActionListExecute(QAction* Action);
  bool ActionOfferedToView(QAction* Action, bool Execute);
  TApplicationView* CurrentView() const { return FCurrentView; }
  // The device manager changed: the selector is rebuilt and the tree follows it.
  void DevManUpdate();
  void DeviceCboChange();
  // The tree path below the root of the selector's item Index (empty for none).
  AnsiString SelectorPath(int Index) const;
  void DeviceCboDropDown();
  // The window's string variable, else the current entry's, else empty.
  void GetStrVar(const AnsiString& Name, AnsiString& Value) const;
  // DeviceList becomes every device of the device manager that has a module service, in
  // the manager's order: the devices a project save or import works on.
  void FillDeviceList();
  struct TDeviceListEntry {
    AnsiString Name;  // the device's name
    TDevice* Device;
  };
  std::vector<TDeviceListEntry> DeviceList;

  // ---- Information window ----
  void InfoWindowUpdate();

  // ---- Actions (CommanderActions.cpp) ----
  // Each action by its object name; raises for a name that is none.
  QAction* Action(const char* Name) const;
  // The enabled, visible and ticked states of every action, from the current facts.
  void ActionListUpdate();
  // Every captioned item in the current language.
  void UpdateMenuLanguage();
  void UpdateDisplayModeMenus();
  void AddZeroHint();
  // Every value view redraws with the new display of decimal places.
  void UpdateVisProvider();
  // The facts of the current device and selection.
  TCommanderState CurrentState() const;

  // ---- Help and documents (CommanderHelp.cpp) ----
  // "Relevant Documents" from the current device's module service ("Manuals" opens).
  void DocItemClick();
  // "All Documents" from the PDFs below the program's "DOC" language folders.
  void FillAllDocuments();
  // Opens the document of that file name found below "DOC", or says it is missing.
  void HelpClick(const QString& Caption);
  // Ticks the update source in use.
  void CheckUpdateOption();

  // ---- Sizing (CommanderSizing.cpp) ----
  // The top panel follows the scale factor of the window's monitor.
  void FormResize(double Scale);
  // The window moved to a monitor of another scale.
  void FormAfterMonitorDpiChanged(double Scale);
  // The tree panel's width is kept for the next commander.
  void SplitterMoved();
  // The control panel's dashboard graphs follow the window's scale.
  void UpdateDashBoardPanelSize();
  // Set by the control panel's view factory when it made a control panel for this window.
  bool ControlPanelCreated = false;
  // The Control Panel command: while the control panel is shown it toggles between its
  // page and the dashboard (the switches for developers only), else selects its entry.
  void ShowCtrlPnlExecute(const std::function<void()>& SelectEntry);
  // Its image and hint by the page shown.
  void ShowCtrlPnlUpdate();

  // The device of the current entry while it still exists, else none.
  TDevice* CurrentDevice() const { return GlobalDevice; }
  // ---- Project files (CommanderProject.cpp) ----
  // "Import...": a project container goes to the open-project dialog, a single
  // configuration into the selected drive through its module service.
  void AcOpen2Execute();
  // Whether the file is a project container (held in FProjDataDict either way); raises
  // "File with name … doesn't exist!" and "File corrupted!".
  bool NewFile(const AnsiString& FileName);
  // "Export...": the project of the drives the user chooses, written by the save state
  // machine; the file's name goes into each drive.
  void AcSave2Execute();
  // Every device's whole configuration into FileName, without the save dialog ("Save
  // All"); false, with a message, while an export runs.
  bool SaveAll(const AnsiString& FileName);
  // The interface keys of DeviceList into FIntNameList and, unless FSaveAllFlag is set,
  // the user's choice in the save dialog; the devices left out are dropped from
  // DeviceList. 1 after OK (or with the flag), 0 after Cancel.
  int FSave();
  bool FSaveAllFlag = false;
  TIntNameList FIntNameList;
  AnsiString FFileName;      // the file of the export started last
  AnsiString FFileNameOnly;  // its name as the drives are given it
  TRef<TSLDictionary> FProjDataDict;  // the file an import read
  // The save state machine, made at the first export: its task would take a turn of the
  // scheduler from every new window.
  TProjectSave& ProjectSave();
  // "Export Raw Data": the parameters the user chooses in the raw-data dialog, written to
  // the ".pvl" file chosen next.
  void ExportRawDataActExecute();
  // ---- Workspace files (CommanderWorkspace.cpp) ----
  // "Save Login...": a workspace of every online device, in the file the user chooses; a
  // file that cannot be written is shown.
  void SaveWorkSpaceExecute();
  // Workspaces of every online device, or of Device alone (no entry when it is not online);
  // raise the storage manager's errors.
  void SaveLogin(const WideString& FileName);
  void SaveDeviceLogin(const WideString& FileName, TDevice* Device);
  // "Open Login...": the file the user chooses, read by OpenLogin.
  void OpenWorkSpaceExecute();
  // Hands the workspace's drives to the main state machine; a file that cannot be read or
  // is no workspace, and a machine busy with another login, are shown and start nothing.
  void OpenLogin(const WideString& FileName);
  // "Import Raw Data": after the password, the parameters of a chosen ".pvl" file are
  // written to the current device; any failure says only that the import failed.
  void ImportRawData_ActExecute();
  // "Switch User" (CommanderSwitchUser.cpp): the selected device works on under another
  // user level once its password is given; what the level may see is refreshed.
  void SwitchUserExecute();
  // ---- Device commands (CommanderDevices.cpp) ----
  // "Install Firmware" from the Ethernet scan: the scanned address goes to the next
  // install script once, in place of the stored one.
  void InstallOverScan(int IPVersion, std::uint32_t IPv4, const WideString& IPv6);
  // "Install Firmware": a script the user picks runs with the install settings, which
  // it may change (ScriptTaskFinish).
  void AcRunScriptExecute();
  void ScriptTaskFinish(TScriptTaskInterface* Sender);
  // "Save All": the variables as the user chooses, then every drive's configuration into
  // one project file; after Cancel the drives' user names are back.
  void SaveAllVExecute();
  // A script of the install kind, not debugged unless Debug, with Parameter (if any) on
  // its stack and the install settings (Override once) in its first dictionary, started
  // in its own folder; Finished follows ScriptTaskFinish while the window is there.
  // Raises when the script cannot be loaded.
  void StartInstallScript(const WideString& File, bool Debug, TSLDictionary* Parameter,
                          const TInstallOverride& Override, std::function<void(TScriptTaskInterface*)> Finished);
  // ---- Interface switch (CommanderSwitchIntf.cpp) ----
  // "Show / Switch Interface": the release's interfaces and applications for the drive,
  // the user's choice, then the switch: the drive's login kept in a temporary workspace,
  // log-out, the release's install script, the login again from the workspace.
  void ShowSwitchIntfExecute();
  bool SwitchIntfRunning() const;
  AnsiString ScriptName;  // the install script chosen last
  int UpdateCounter = 0;  // the reboot button's updates while the drive passes plug and play
  TEntryManager* EntryManager() const { return FEntryManager.get(); }
  TEntryItem* CurrentEntry() const { return FCurrentEntry; }
  bool StatusClientConnected() const { return FStatusClient.GetConnected(); }

  // The window closes (it frees itself afterwards).
  std::function<void(QWidget* Sender)> OnWindowClose;
  // Lend (true) or take back (false) the list of one menu, after its placeholder.
  std::function<void(QAction* Placeholder, bool Request)> OnWindowMenuRequest, OnViewMenuRequest,
      OnLanguageMenuRequest;

  QAction* WindowPlaceholder() const { return FWindowPlaceholder; }
  QAction* ViewPlaceholder() const { return FViewPlaceholder; }
  QAction* LanguagePlaceholder() const { return FLanguagePlaceholder; }
  QMenu* LanguageMenu() const { return FLanguageMenu; }

  TRef<TSLDictionary> AppVarDict;
  // The hint of the decimal-places buttons is cut from this text.
  AnsiString ZerosHint = "X.1234567890";

  // ---- Controls, by the names the window's users know ----
  QWidget* TopPanel;
  QToolBar* ToolBar1;
  QComboBox* DeviceCbo;
  QWidget* MainPanel;
  QWidget* LeftPanel;
  TModelTreeWidget* MainTreeView;
  QSplitter* Splitter;
  QWidget* RightPanel;
  QWidget* Panel;
  QWidget* HelpWindow;
  QLabel* InfoTitle;
  QTreeWidget* InfoListView;
  QWidget* BottomPanel;
  QStatusBar* StatusBar1;
  QMenu* TreePopup;

 protected:
  void showEvent(QShowEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // One configuration file dropped on the window opens offline (CommanderActions.cpp).
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  // Brings the actions and the strip up to date where their facts changed.
  void CheckFacts();
  // The strip's refresh: every InfoListUpdateMs while a notice may change; while only the
  // motor-wizard check is to come, one wait until it, the updates in between left out, so
  // that an idle program does not wake five times a second for twenty seconds. Plan starts
  // the next wait, or stops when nothing is due.
  void PlanInfoListUpdate(TDevice* Device);
  void UpdateInfoList();
  void BuildLayout();
  // CommanderActions.cpp
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateTreePopup();
  void ConnectCommands();
  void TreePopupPopup();
  bool TreeKey(int Key);
  bool TreeDragEvent(QEvent* Event);

  void FormShow();
  void FormActivate();
  void FormDeactivate();
  // Whether the window may close; asks the close question when it must.
  bool FormCloseQuery();
  void FormClose();
  // Every pool of a factory this window met loses this window's view (vaDestroy).
  void ClearViewPools();
  void LendMenus(bool Request);
  // Sets the tree path; a path the tree cannot reach yet (its mirror is updated after
  // the device manager's news) is set again after the next mirror update.
  void SelectPath(const AnsiString& Path);
  void ToggleTree();
  // The tree button offers what a click does: "Hide Tree" or "Show Tree".
  void CaptionTreeButton();
  // Collapses Item and every node below it.
  static void CollapseAll(QTreeWidgetItem* Item);
  void SizeImages();
  void ApplyTreeWidth();
  // CommanderSizing.cpp
  void ConnectSizing();
  void SetTreeViewItemHeight(int Height);
  // The window's monitor's scale factor.
  double WindowScale() const;
  TDashboardForm* ControlPanelForm();
  // Connects the action of that name to Command.
  void Wire(const char* Name, std::function<void()> Command);
  // CommanderHelp.cpp
  void ConnectHelpMenus();
  // CommanderDocuments.cpp: the parameter documents of the current device.
  void ConnectDocumentCommands();
  // "All Parameters" (action 4) and "Changed Parameters" (3) into a ".pvl" file.
  void SaveParameterFile(std::uint8_t Action);
  void CreateUPIDListFile();
  // The raw-data file of the export dialog's choice, written whole or not at all: its
  // head, then the parameters, all or the changed ones, when chosen, then the curves and
  // the command table chosen, then the end mark.
  void WriteRawDataFile(TDevice& Device, bool Parameters, bool AllParameters);
  // The reference document of one firmware layer, opened once written.
  void CreateHtmlTreeDocFile(std::int32_t Layer, std::int32_t NameUPID, const char16_t* FileName);
  // An item that opens the document of that file name.
  QAction* AddDocumentItem(QMenu* Menu, const WideString& FileName);
  // CommanderErrorDocs.cpp
  void ConnectErrorDocuments();
  // Starts the import of the ".pvl" file (FRawDataImport), which reads it; raises when
  // it is missing, cannot be opened or is refused at once.
  void ImportRawDataFile(TDevice* Device, const WideString& FileName);
  // The import under way, none while there is none: one at a time.
  std::unique_ptr<TRawDataImportRun> FRawDataImport;
  // CommanderDrops.cpp: a parameter or variable dragged from a list onto the tree becomes
  // a variable of the user-defined section under the mouse, of the item's own device.
  bool MainTreeViewDragOver(QDropEvent* Event);
  void MainTreeViewDragDrop(QDropEvent* Event);
  // CommanderActions.cpp: of the files dropped on the window, one configuration file is opened.
  void WMDropFiles(const QMimeData* Data);
  // CommanderProject.cpp
  void ConnectProjectCommands();
  // Whether an export runs, which the user is then told.
  bool ExportRunning();
  // Starts the save of the devices of those names into FFileName; false, with a message,
  // while one runs.
  bool StartProjectSave(std::vector<AnsiString> DeviceNames);
  // A single configuration's load has ended.
  void ModuleSrvResponse();
  std::unique_ptr<TProjectSave> FProjectSave;
  TProjectNameWrite FNameWrite;
  // CommanderDevices.cpp
  void ConnectDeviceCommands();
  // What the device commands show beyond their enabling: the stop and reboot images,
  // the range-check tick.
  void UpdateDeviceCommands(const TCommanderState& State);
  // The current device's status service while the status client is connected.
  TStatusService* SelectedStatusService() const;
  // Starts the firmware of the current device when it is online and stands.
  void StartSelected();
  // The selected drive's status service once the warning Key was answered Yes; none when
  // there was none or it went while the question was open.
  TStatusService* AskedStatusService(const char* Key) const;
  // The firmware (Firmware) or configuration file download.
  void SetupExecute(bool Firmware);
  void LogoutActExecute();
  // Frees the device's services and the device; LoggedOut (if any) follows.
  void LogOutDevice(TDevice* Device, std::function<void()> LoggedOut);
  // CommanderSwitchIntf.cpp
  void SwitchIntfStateMachine(TMxTask* Task);
  void SwitchIntfLogOutStep(TMxTask* Task);
  void SwitchIntfInstallStep(TMxTask* Task);
  void SwitchIntfLoginStep(TMxTask* Task);
  // Back to idle; the temporary workspace goes.
  void SwitchIntfEnd();
  std::shared_ptr<struct TSwitchIntfRun> FSwitchIntf;  // made by the first switch
  void DefaultExecute();
  void AdvancedSaveExecute();
  void BackupExecute();
  TInstallOverride FInstallOverride;
  QTimer* FRebootTimer = nullptr;
  // CommanderFind.cpp: "Find UPID" and "Find Caption" in the current device.
  void ConnectFindCommands();
  void FindExecute(bool ByCaption);

  std::unique_ptr<TEntryManager> FEntryManager;
  TModelManager* FModelManager = nullptr;
  TEntryItem* FCurrentEntry = nullptr;
  TDevice* GlobalDevice = nullptr;
  TServiceClient FStatusClient;
  TServiceClient FDevManClient;
  std::map<std::string, QAction*> FActions;
  std::map<QAction*, std::pair<TActionRule, TActionRule>> FRules;  // enabled, visible
  std::map<QAction*, const char*> FCaptionKeys;
  std::set<QAction*> FWired;  // the actions whose command is connected
  std::map<QAction*, std::function<void()>> FCommands;
  TApplicationView* FCurrentView = nullptr;
  // The forms the views of this window were made on; freed with the window, after the
  // pools have let go of their views.
  TFormList FFormList;
  std::set<TApplicationViewFactory*> FViewFactories;  // every factory that made a view here
  std::vector<std::pair<QMenu*, const char*>> FMenuKeys;
  QAction* FWindowPlaceholder = nullptr;
  QAction* FViewPlaceholder = nullptr;
  QAction* FLanguagePlaceholder = nullptr;
  QMenu* FLanguageMenu = nullptr;
  QTimer* FUpdateTimer = nullptr;
  int FInfoUpdatesLeftOut = 0;  // those of the wait running
  QElapsedTimer FInfoWait;
  QMetaObject::Connection FIdleCheck;
  // What the actions and the strip were last brought up to date for.
  std::optional<TCommanderState> FStateShown;
  // The current device's services the facts read, found again when its list changes.
  mutable TDeviceFactSources FFactSources;
  TApplicationView* FViewShown = nullptr;
  std::optional<TDevice*> FInfoDevice;  // the device the strip shows; none at first, not even nil
  // Show the current entry again at the next mirror update: its view is rebuilt for the new scale.
  bool FDpiChanged = false;
  std::vector<AnsiString> RefList;  // messages shown in the information list
  AnsiString FPendingPath;
  bool FLent = false;
  bool FShown = false;
  bool FClosing = false;
  void DeviceFreed(const TDevice* Device);
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DeviceFreed(Device); }};
};

// "Import Raw Data" of a file's lines: the device's parameters written, its curves and
// command table replaced and, on an online drive, downloaded. Raises, nothing taken, when
// the device has no parameter service or the file is cut short or holds a broken curve
// or command table block.
void ImportRawDataLines(TDevice* Device, const std::vector<AnsiString>& Lines);
// Its two halves, for a file whose curve blocks are read in slices between them: the
// checks of the device and the whole file, then the lines taken with their curve blocks.
// The device's check alone comes before a file is read.
void CheckRawDataDevice(TDevice* Device);
// Whether the device's parameter service takes raw data now: not while it reads or writes.
bool RawDataDeviceReady(TDevice* Device);
void CheckRawDataImport(TDevice* Device, const std::vector<AnsiString>& Lines);
void TakeRawDataLines(TDevice* Device, const std::vector<AnsiString>& Lines, TCurveBlocks CurveBlocks);
// The parameter view's "Print" of a folder through the shared tree printer: refused while
// it is busy, after the print dialog and the user's yes; set at start-up.
void PrintParameterFolder(TDevice& Device, TGenericDirParameter& Folder, bool Root, std::uint8_t Permission);

}  // namespace vt
