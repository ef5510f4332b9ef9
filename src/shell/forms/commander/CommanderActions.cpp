// The commander window's actions: one table of every action with its caption key,
// shortcut and enabling rules, the menus, tool bar and tree pop-up that show them, the
// commands this window carries out itself, and the update that follows the current
// device. An action whose command is not here yet keeps its caption and shortcut and
// stays disabled; see CommanderWindow.h.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include "config/forms/RawDataCheckForm.h"
#include "controlpanel/CommandTableService.h"
#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "devices/ModelTree.h"
#include "devices/ModelTreeView.h"
#include "devices/forms/ModelTreeWidget.h"
#include "devices/forms/PropertyInspector.h"
#include "logs/forms/ProcMonitForm.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/HeldKeys.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "shell/ShellLimits.h"
#include "shell/commander/DroppedFiles.h"
#include "shell/forms/commander/AboutBox.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/commander/InstanceDocuments.h"
#include "shell/forms/devices/CompareParametersForm.h"
#include "shell/forms/devices/TimeoutSettingsForm.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/forms/startup/OptionWindow.h"
#include "shell/forms/updates/UpdateWindowActions.h"
#include "shell/forms/updates/UpdateWindowsSetup.h"
#include "tuning/forms/CorrectionWindows.h"
#include "tuning/forms/MotorReadForm.h"
#include "tuning/forms/ReadDriveForm.h"
#include "tuning/forms/RelFrictWizardForm.h"
#include "ui/forms/NamedControl.h"
#include "update/forms/LoaderTestForm.h"
#include "variables/forms/SaveAllVariables.h"

namespace vt {

namespace {

// The curves the raw-data export offers: both lists of the device's curve service.
TRawDataSources RawDataCurveSources(const TDevice* Device) {
  // Without a device or without its curve service the result stays as constructed, and the lists
  // are empty.
  TRawDataSources sources;
  const auto* service = Device ? Device->Sibling<TCurveService>("CurveService") : nullptr;
  if (!service) return sources;
  // Says that the device has a curve service; it is set even when both lists turn out empty.
  sources.Curves = true;
  // Takes the name and the ID out of the curve, so the selection works with these and not with the
  // curve object.
  const auto entry = [](const TCurve* Curve) { return TRawDataCurve{Curve->GetCurveName(), Curve->GetID()}; };
  for (int i = 0; i < service->GetNumberOfHelpCurves(); ++i)
    sources.HelpCurves.push_back(entry(service->GetHelpCurveAtIndex(i)));
  for (int i = 0; i < service->GetNumberOfDownloadCurves(); ++i)
    sources.DownloadCurves.push_back(entry(service->GetDownloadCurveAtIndex(i)));
  return sources;
}

// Two backslashes once the escapes are read. A tree path is this root, then the device path, then
// an entry's suffix such as \Parameters.
constexpr char TreeRoot[] = "Project:\\\\";

// One row of the action table. Fields left out at the end of a row take their defaults: enabled
// always, visible always, not checkable. The name is the key for Action(), Wire() and the menu and
// tool bar tables, so renaming a row means changing those too.
struct TActionSpec {
  const char* Name;
  const char* Caption;     // shown until the language text of the key is set
  const char* CaptionKey;  // none: the caption stays
  // An empty string for none, not null: CreateActions reads its first character.
  const char* Shortcut;
  // Only half of the condition: ActionListUpdate enables an action when this rule holds and Wire
  // has given it a command.
  TActionRule Enabled = arAlways;
  // With arNever the action is hidden from its creation. With arAlways ActionListUpdate leaves the
  // visibility alone, so other code such as TreePopupPopup can set it.
  TActionRule Visible = arAlways;
  bool Checkable = false;
};

// Every action of the window. Items that only open a sub-menu are menus, not actions.
const TActionSpec ActionSpecs[] = {
    // File
    {"LoginAct", "&Login", "MenuCap_Login", "Ctrl+L"},
    {"acCreateOffline", "Create Offline", "MenuCap_CreateOffline", ""},
    {"ETHScanningAct", "Scanning via &Ethernet", "MenuCap_ScanningEth", "Ctrl+E", arCanStartScanning},
    {"LogoutAct", "Log&out", "MenuCap_Logout", "Ctrl+T", arLogout},
    {"AcOpen2", "&Import", "MenuCap_Import", "Ctrl+Alt+I", arImport},
    {"AcSave2", "&Export", "MenuCap_Export", "Ctrl+Alt+E", arExport},
    {"SaveWorkSpace", "Save Workspace", "MenuCap_SaveLogin", "", arOnlineDeviceExists},
    {"OpenWorkSpace", "Open Workspace", "MenuCap_OpenLogin", ""},
    {"FilePrint", "&Print", "MenuCap_FilePrint", "Ctrl+P", arNever},
    // Shown only while the view claims them: the parameter view opens and saves a class.
    {"FileOpen", "&Open project...", nullptr, "", arNever, arNever},
    {"FileSave", "&Save", nullptr, "", arNever, arNever},
    {"AcRunScript", "Install &Firmware", "MenuCap_Install_Firmware", "Ctrl+Alt+F"},
    {"InstallAndRestore", "Install and Restore", nullptr, "", arAlways, arNever},
    {"NewCommanderAct", "Commander", nullptr, "Ctrl+N"},
    {"ExitAct", "E&xit", "MenuCap_Exit", "Ctrl+X"},
    // Search
    {"FindAct", "Find &UPID", "MenuCap_Find_UPID", "Ctrl+U", arParameterOrVariable},
    {"FindCapAct", "Find &Caption", "MenuCap_Find_Caption", "Ctrl+F", arParameterOrVariable},
    // Drive
    {"ResetAct", "&Reboot", "MenuCap_Reset", "Ctrl+Alt+R", arSelectedOnlineNotReading},
    {"AcStop", "&Stop", "MenuCap_Stop", "Ctrl+Alt+S", arSelectedOnline},
    {"BlinkDeviceAct", "&Blink", "MenuCap_Blink", "Ctrl+Alt+B", arBlink},
    {"SetupAct", "&Software", "MenuCap_Software", "Ctrl+Alt+W", arSelectedOnlineNotGuest},
    {"LoadMotDefAct", "&Configuration", "MenuCap_Config", "Ctrl+Alt+C", arSelectedOnlineNotGuest},
    {"SaveParameterAct", "All Parameters", nullptr, "", arParameterService},
    {"SaveParameterChangesAct", "Changed Parameters", nullptr, "", arParameterService},
    {"ExportRawDataAct", "Export Raw Data", "MenuCap_ExportRawData", "Ctrl+R", arParameterNotGuest},
    {"ImportRawData_Act", "Import Raw Data", "MenuCap_ImportRawData", "", arAlways, arServiceOrDeveloper},
    {"CreateUPIDList", "Create UPID List...", "MenuCap_CreateUPIDList", "Ctrl+D", arNever},
    {"Backup", "Save Image...", nullptr, "", arAlways, arServiceOrDeveloper},
    {"Restore", "Load Image...", nullptr, "", arAlways, arNever},
    {"SaveConfigToSDCardAct", "Save Config To SD-Card", nullptr, "", arAlways, arNever},
    {"MotorWizardAct", "&Motor Wizard", "MenuCap_MotorWizard", "Ctrl+W", arMotorWizard},
    {"Compare_Parameter1", "Compare Parameters", "MenuCap_CompareParameter", ""},
    {"AdvancedSave", "Advanced Save", "MenuCap_AdvancedSave", "", arDeviceSelected, arDeveloper},
    {"RelFrictAct", "Reluctance and Friction Table Wizard", nullptr, "", arRelFrict},
    {"ShowSwitchIntf", "Switch Interface", "FormTi_MISwitchIntf", "", arSwitchIntf, arSwitchIntfFamily},
    {"AcGoOffline", "Go offline", "MenuCap_GoOffline", "", arGoOffline},
    {"Default", "Default Parameters", "MenuCap_Default", "", arDefault},
    {"AcStart", "Start", nullptr, "", arSelectedOnline},
    {"ReadMotorAct", "Read Motor", nullptr, "", arDeveloperOnline, arDeveloperOnline},
    {"ReadDriveAct", "Read Drive", nullptr, "", arReadDrive},
    {"ProcMonAct", "Process Monitor", nullptr, "", arProcessMonitor},
    {"LoaderTestAct", "Loader Test", nullptr, "", arDeveloper, arDeveloper},
    // Services
    {"ShowCtrlPnl", "Control Panel", "MenuCap_ControlPanel", "F3", arControlPanel},
    {"ShowParameterService", "Parameters", "MenuCap_ParameterService", "F4", arParameters},
    {"ShowVariableService", "Variables", "MenuCap_VariableService", "F5", arVariables},
    {"StartOscilloscopeAct", "Oscilloscope", "MenuCap_Oscilloscope", "F6", arOscilloscope},
    {"ShowMessageService", "Messages", "MenuCap_MessageService", "F7", arMessages},
    {"ShowErrorService", "Errors", "MenuCap_ErrorService", "F8", arErrors},
    {"ShowCurveSector", "Curves", "MenuCap_Curves", "F9", arCurves},
    {"ShowCommandTableService", "Command Table", "MenuCap_CommandTable", "F10", arCommandTable},
    {"ShowSafetyParameters", "Show F&S Par Validation", nullptr, "F11", arSafety},
    // Options
    {"ShowCanManager", "CANTalk Settings", "MenuCap_CANTalk_Settings", "", arNever, arNever},
    {"SetMetricAct", "Metric", nullptr, "", arParameterService, arNever, true},
    {"SetSIAct", "SI", nullptr, "", arParameterService, arNever, true},
    {"SetEnglishAct", "English", nullptr, "", arParameterService, arNever, true},
    {"UPIDDispModeDecMenuItem", "Decimal", "MenuCap_Decimal", "", arAlways, arAlways, true},
    {"UPIDDispModeHexMenuItem", "Hexadecimal", "MenuCap_Hexadecimal", "", arAlways, arAlways, true},
    {"RawDataDispModeDecMenuItem", "Decimal", "MenuCap_Decimal", "", arAlways, arAlways, true},
    {"RawDataDispModeHexMenuItem", "Hexadecimal", "MenuCap_Hexadecimal", "", arAlways, arAlways, true},
    {"RawDataDispModeASCIIMenuItem", "ASCII", nullptr, "", arAlways, arDeveloper, true},
    {"RelParFilterEnabledItem", "Enabled", nullptr, "", arAlways, arAlways, true},
    {"RelParFilterDisabledItem", "Disabled", nullptr, "", arAlways, arAlways, true},
    {"ShowExitWarning", "Show", "MenuCap_ShowExitWarn", "", arAlways, arAlways, true},
    {"HideExitWarning", "Hide", "MenuCap_HideExitWarn", "", arAlways, arAlways, true},
    {"SetLoginTimeout1", "Set Login Timeout", "MenuCap_SetLoginTimeout", ""},
    {"SaveDataEnable", "Enable", nullptr, "", arAlways, arAlways, true},
    {"SaveDataDisable", "Disable", nullptr, "", arAlways, arAlways, true},
    {"Beautifulview", "Beautiful View", "MenuCap_BeautifulView", "", arAlways, arAlways, true},
    {"ModulFunctionEnable", "Enable", nullptr, "", arAlways, arAlways, true},
    {"ModulFunctionDisable", "Disable", nullptr, "", arAlways, arAlways, true},
    {"SuppressParRangeCheckAct", "Suppress Parameter Range Check", nullptr, "", arDeveloper, arDeveloper, true},
    {"LocalAppData1", "Local AppData", "MenuCap_LocalAppData", "", arAlways, arAlways, true},
    {"ExeFolder1", "Program Folder", "MenuCap_ExeFolder", "", arAlways, arAlways, true},
    {"MultiReadEnable", "Enable", nullptr, "", arAlways, arAlways, true},
    {"MultiReadDisable", "Disable", nullptr, "", arAlways, arAlways, true},
    {"OpenOptionWindowMenu", "Option Window", nullptr, ""},
    // Manuals; the instances' documents are in InstanceDocuments
    {"CreateHtmlMotionCmdListDoc", "Motion Commands", "MenuCap_MotionCmdList", ""},
    // Help
    {"ObjectInspectorAct", "Show Object Inspector", "MenuCap_Show_Object_Inspector", "F1", arDeviceSelected},
    {"VorlixHomePage1", "Home Page", "MenuCap_HomePage", ""},
    {"CheckForUpdates", "Check for Updates", "MenuCap_CheckForUpdates", ""},
    {"CheckByStartItem", "Check for Updates at Start", "MenuCap_CheckForUpdatesStart", "", arAlways, arAlways, true},
    {"CheckForNewsUpdatesAct", "Show News", "MenuCap_ShowNews", ""},
    {"CheckForNewsUpdatesatProgramStartup", "Check for News at Start", "MenuCap_CheckForNewsUpdatesStart", "",
     arAlways, arNever, true},
    {"CheckMotorUpdateAct", "Check for new Motor Files", "MenuCap_CheckMotorFiles", ""},
    {"UpdateOldReleasesAct", "Older Releases", "MenuCap_UpdateOldRel", ""},
    {"GetDataToPrgmAct", "Get Data to Program Folder", "MenuCap_GetDataToPrgm", ""},
    {"LocalOpt", "Local", nullptr, "", arAlways, arAlways, true},
    {"ServerOpt", "Server", nullptr, "", arAlways, arAlways, true},
    {"ServerIdInfoAct", "Update Server Key", nullptr, "", arAlways, arDeveloper},
    {"DefaultVorlixTalkStartUpSettings1", "Default Start-up Settings", "MenuCap_DefaultSettings", ""},
    {"AboutMenuItem", "About", nullptr, ""},
    // Tree pop-up
    {"SwitchUser", "Switch User", "ActCap_SwitchUser", "", arAlways, arDeviceSelected},
    {"ChangeName1", "Edit Properties", nullptr, ""},
    {"ReadAllVar", "Read all Variables", nullptr, ""},
    // Tool bar
    {"ToolButton1", "Hide Tree", nullptr, ""},
    {"UpAct", "Up", "MenuCap_Up", "", arNotRoot},
    {"ToggleAct", "Toggle", "MenuCap_Toggle", "", arPreviousPath},
    {"ExpandAllAct", "Expand All", "MenuCap_ExpandAll", "", arHasChildren},
    {"CollapseAllAct", "Collapse All", "MenuCap_CollapseAll", "", arExpanded},
    {"MoreZerosAct", "More Zeros", "MenuCap_MoreZeros", "", arBeautifulview},
    {"LessZerosAct", "Less Zeros", "MenuCap_LessZeros", "", arBeautifulview},
    {"InfoWindowAct", "Information Window", "MenuCap_InfoWindow", ""},
    {"SaveAllV", "Save All", "MenuCap_SaveAll", "", arDeviceSelected, arNever},
    // The hidden Edit menu. Ctrl+X is Exit's: an editable widget with the focus cuts
    // through its own key handling before a window shortcut is looked at.
    {"EditCut", "Cu&t", nullptr, ""},
    {"EditCopy", "&Copy", nullptr, "Ctrl+C"},
    {"EditPaste", "&Paste", nullptr, "Ctrl+V"},
    {"EditDelete", "&Delete", nullptr, "Del"},
};

// The top-level menus with their caption keys; Drive and Services keep their captions.
struct TMenuSpec {
  // Becomes the menu's object name, by which CreateMenus finds it again. For a sub-menu it is also
  // the name after ">" in an Items list.
  const char* Name;
  const char* Caption;
  const char* CaptionKey;
  std::vector<const char*> Items;  // action names, "-" a separator, ">Name" a sub-menu
};

// Sub-menus, by name.
const TMenuSpec SubMenus[] = {
    {"NewMenuItem", "&New", "MenuCap_New", {"NewCommanderAct"}},
    {"Download1", "&Download", "MenuCap_Download", {"SetupAct", "LoadMotDefAct"}},
    {"Parameter1", "Export Raw Data", nullptr, {"SaveParameterAct", "SaveParameterChangesAct"}},
    {"UnitSys", "Unit &System", nullptr, {"SetMetricAct", "SetSIAct", "SetEnglishAct"}},
    {"LanguageMenuItem", "Language", "MenuCap_Language", {}},
    {"UPIDDispModeMenuItem", "UPID Display Mode", "MenuCap_UPID_Display_Mode",
     {"UPIDDispModeDecMenuItem", "UPIDDispModeHexMenuItem"}},
    {"RawDataDispModeMenuItem", "Raw Data Display Mode", "MenuCap_Raw_Data_Display_Mode",
     {"RawDataDispModeDecMenuItem", "RawDataDispModeHexMenuItem", "RawDataDispModeASCIIMenuItem"}},
    {"RelParFilter", "Relevant Parameter Filter", nullptr, {"RelParFilterEnabledItem", "RelParFilterDisabledItem"}},
    {"ExitWarning", "Exit Warning", "MenuCap_ExitWarning", {"ShowExitWarning", "HideExitWarning"}},
    {"SafeDebugData1", "Save Debug Window Data", nullptr, {"SaveDataEnable", "SaveDataDisable"}},
    {"Modulfunction1", "Module Function", "MenuCap_Modulefunct", {"ModulFunctionEnable", "ModulFunctionDisable"}},
    {"MotorDataFolder1", "Motor Data Folder", "MenuCap_MotorDataFolder", {"LocalAppData1", "ExeFolder1"}},
    {"MultiReadMenuBtn", "Multi Read Option", nullptr, {"MultiReadEnable", "MultiReadDisable"}},
    {"CreateHtmlDoc1", "HTML Parameter Documents", "MenuCap_CreateHtmlDoc",
     InstanceDocumentActions(&TInstanceDocuments::TreeAction)},
    {"Errors2", "HTML Error Documents", "MenuCap_Errors",
     InstanceDocumentActions(&TInstanceDocuments::ErrorAction)},
    {"RelevantDocs", "Relevant Documents", "MenuCap_RelevantDocs", {}},
    {"AllDocuments", "All Documents", "MenuCap_AllDocs", {}},
    {"UpdateOptMenu", "Update Option", nullptr, {"LocalOpt", "ServerOpt"}},
    {"UpdateFunctions1", "Update Functions", nullptr,
     {"CheckForUpdates", "CheckByStartItem", "CheckForNewsUpdatesAct", "CheckForNewsUpdatesatProgramStartup",
      "CheckMotorUpdateAct", "UpdateOldReleasesAct", "GetDataToPrgmAct", ">UpdateOptMenu", "ServerIdInfoAct"}},
};

// In the order of the menu bar. The Window menu has no items of its own and gets its first entry,
// a placeholder, in CreateMenus. Edit is built like the others and then hidden there; its actions
// keep their shortcuts because they belong to the window as well.
const TMenuSpec TopMenus[] = {
    {"FileMenuItem", "&File", "MenuCap_File",
     {"LoginAct", "acCreateOffline", "ETHScanningAct", "LogoutAct", "-", "AcOpen2", "AcSave2", "-", "SaveWorkSpace",
      "OpenWorkSpace", "-", "FileOpen", "FileSave", "FilePrint", "-", "AcRunScript", "InstallAndRestore", "-",
      ">NewMenuItem", "-", "ExitAct"}},
    {"SearchMenuItem", "&Search", "MenuCap_Search", {"FindAct", "FindCapAct"}},
    {"Control1", "&Drive", nullptr,
     {"ResetAct", "AcStop", "BlinkDeviceAct", "-", ">Download1", ">Parameter1", "ExportRawDataAct",
      "ImportRawData_Act", "CreateUPIDList", "Backup", "Restore", "SaveConfigToSDCardAct", "-", "MotorWizardAct",
      "Compare_Parameter1", "AdvancedSave", "RelFrictAct", "ShowSwitchIntf"}},
    {"View", "&Services", nullptr,
     {"ShowCtrlPnl", "ShowParameterService", "ShowVariableService", "StartOscilloscopeAct", "ShowMessageService",
      "ShowErrorService", "ShowCurveSector", "ShowCommandTableService", "ShowSafetyParameters"}},
    {"OptionsMenuItem", "&Options", "MenuCap_Options",
     {"ShowCanManager", ">UnitSys", ">LanguageMenuItem", ">UPIDDispModeMenuItem", ">RawDataDispModeMenuItem",
      ">RelParFilter", ">ExitWarning", "SetLoginTimeout1", ">SafeDebugData1", "Beautifulview", ">Modulfunction1",
      "SuppressParRangeCheckAct", ">MotorDataFolder1", ">MultiReadMenuBtn", "OpenOptionWindowMenu"}},
    {"WindowMenuItem", "&Window", "MenuCap_Window", {}},
    {"ToolsMenuItem", "&Tools", "MenuCap_Tools", {"ReadMotorAct", "ReadDriveAct", "ProcMonAct", "LoaderTestAct"}},
    {"DocItem", "&Manuals", "MenuCap_Manuals",
     {">CreateHtmlDoc1", ">Errors2", "CreateHtmlMotionCmdListDoc", "-", ">RelevantDocs", ">AllDocuments"}},
    {"HelpMenuItem", "&Help", "MenuCap_Help",
     {"ObjectInspectorAct", "VorlixHomePage1", ">UpdateFunctions1", "DefaultVorlixTalkStartUpSettings1", "-",
      "AboutMenuItem"}},
    {"EditMenuItem", "&Edit", nullptr, {"EditCut", "EditCopy", "EditPaste", "EditDelete"}},
};

// The tool bar, left to right; "|" marks the device selector's place.
const char* const ToolBarItems[] = {
    "ToolButton1", "UpAct", "ToggleAct", "ExpandAllAct", "CollapseAllAct", "|", "AcOpen2", "AcSave2",
    "FilePrint", "AcRunScript", "OpenWorkSpace", "SaveWorkSpace", "ResetAct", "AcStop", "BlinkDeviceAct",
    "Default", "AcGoOffline", "MotorWizardAct", "ShowCtrlPnl", "ShowParameterService", "ShowVariableService",
    "StartOscilloscopeAct", "ShowMessageService", "ShowErrorService", "ShowCurveSector",
    "ShowCommandTableService", "ShowSafetyParameters", "ObjectInspectorAct", "MoreZerosAct", "LessZerosAct",
    "CheckForNewsUpdatesAct", "InfoWindowAct", "EditPaste", "EditCopy", "EditCut", "SaveAllV",
};
// Tool buttons the window's users know by their own names.
const std::pair<const char*, const char*> NamedButtons[] = {
    {"ResetAct", "StartToolBtn"}, {"AcStop", "StopToolBtn"}, {"Default", "DefaultButton"},
    {"MotorWizardAct", "MotorWizardBtn"}, {"InfoWindowAct", "InfoWindowButton"},
};
// Carried by the tool bar but never shown there.
const char* const HiddenButtons[] = {"ShowSafetyParameters", "EditPaste", "EditCopy", "EditCut", "SaveAllV"};

// These are the same action objects as in the menus, so enabling, caption and visibility are
// shared: hiding one for the pop-up hides it wherever else it is shown.
const char* const TreePopupItems[] = {"LoginAct", "acCreateOffline", "ETHScanningAct", "LogoutAct",
                                      "AcGoOffline", "-", "AcOpen2", "AcSave2", "-", "AcRunScript", "-",
                                      "SwitchUser", "ChangeName1", "ReadAllVar"};

// The show-service commands and the tree entries they select.
const std::pair<const char*, const char*> ServiceEntries[] = {
    {"ShowCtrlPnl", "\\Control Panel"},        {"ShowParameterService", "\\Parameters"},
    {"ShowVariableService", "\\Variables"},    {"StartOscilloscopeAct", "\\Oscilloscopes\\Default"},
    {"ShowMessageService", "\\Messages"},      {"ShowErrorService", "\\Errors"},
    {"ShowCurveSector", "\\Curves"},           {"ShowCommandTableService", "\\Command Table"},
};

// The result may be empty, and callers with a caption at hand then fall back on it.
QString Text(const char* Key) { return ToQString(GetInfoSysText(Utf8ToWide(Key))); }

// A reference into the main form, so a change made through it is seen by whoever reads those
// settings next. MainForm must exist.
TViewSettings& Settings() { return MainForm->Settings; }

// A setting of the view settings that the devices read as well.
void SetUPIDDispMode(const AnsiString& Mode) {
  // Both places must get the same value: the ticks in UpdateDisplayModeMenus come from the view
  // settings, while the devices read the application state.
  Settings().UPIDDispMode = Mode;
  ApplicationState().UPIDDispMode = Mode;
}
void SetRawDataDispMode(const AnsiString& Mode) {
  Settings().RawDataDispMode = Mode;
  ApplicationState().RawDataDispMode = Mode;
}

// ExitAct asks this, because Ctrl+X is its shortcut as well as the key for cutting. A read-only
// field counts as not editable. Without a focused widget the casts give null and the answer is
// false.
bool EditableHasFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) return !line->isReadOnly();
  if (auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return !plain->isReadOnly();
  return false;
}

// A standard edit command on the focused editable widget, through its own key handling.
void EditCommand(QKeySequence::StandardKey Key) {
  QWidget* focus = QApplication::focusWidget();
  if (!qobject_cast<QLineEdit*>(focus) && !qobject_cast<QTextEdit*>(focus) && !qobject_cast<QPlainTextEdit*>(focus))
    return;
  // A standard key can have no binding on a platform, and then there is nothing to send. Otherwise
  // the first combination is used, for Cut usually Ctrl+X.
  const QKeySequence sequence(Key);
  if (sequence.isEmpty()) return;
  const QKeyCombination combination = sequence[0];
  QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
  // sendEvent hands the key straight to the widget and returns when it is handled. It does not
  // pass the shortcut lookup, so a sent Ctrl+X cannot trigger ExitAct, and the event may live on
  // the stack.
  QApplication::sendEvent(focus, &press);
}

// The table's actions, then each software instance's two document actions under its caption.
std::vector<TActionSpec> AllActionSpecs() {
  std::vector<TActionSpec> specs(std::begin(ActionSpecs), std::end(ActionSpecs));
  // The two pointers to members choose which name of an instance is used. The first pass adds the
  // tree document actions, the second the error document actions.
  for (const auto Action : {&TInstanceDocuments::TreeAction, &TInstanceDocuments::ErrorAction})
    for (std::size_t i = 0; i < std::size(InstanceDocuments); ++i) {
      // InstanceDocuments and SoftwareInstances are read with the same index, so entry i of both
      // must mean the same instance. An instance added to one needs its entry at the same place in
      // the other.
      const TInstanceDocuments& documents = InstanceDocuments[i];
      specs.push_back({documents.*Action, SoftwareInstances[i].Caption, documents.CaptionKey, ""});
    }
  return specs;
}

}  // namespace

// Throws for an unknown name instead of returning null. A misspelt name in a menu or tool bar
// table therefore shows up when the window is built, and callers can use the result without a
// test.
QAction* TTreeAppForm::Action(const char* Name) const {
  const auto found = FActions.find(Name);
  if (found == FActions.end()) throw Exception(Format("TTreeAppForm.Action: no action '%s'", Name));
  return found->second;
}

// Must run before CreateMenus, CreateToolBar, CreateTreePopup and ConnectCommands, which all look
// actions up by name.
void TTreeAppForm::CreateActions() {
  for (const TActionSpec& spec : AllActionSpecs()) {
    auto* action = new QAction(spec.Caption, this);
    action->setObjectName(spec.Name);
    if (*spec.Shortcut) action->setShortcut(QKeySequence(spec.Shortcut));
    action->setCheckable(spec.Checkable);
    action->setEnabled(false);  // until its command is connected
    // Each action is connected once, here, and passes itself on. Commands that Wire stores later,
    // or replaces, need no connection of their own.
    connect(action, &QAction::triggered, this, [this, action] { ActionListExecute(action); });
    // Only arNever is settled here. The other visibility rules need the current state and are
    // applied by ActionListUpdate.
    action->setVisible(spec.Visible != arNever);
    FActions[spec.Name] = action;
    // Both rules are kept by action for ActionListUpdate, which goes through this map and not
    // through the table.
    FRules[action] = {spec.Enabled, spec.Visible};
    if (spec.CaptionKey) FCaptionKeys[action] = spec.CaptionKey;
    addAction(action);  // shortcuts work while the window is active, with or without a menu
  }
  // The caption is the program's name and not a translated text. The action has no caption key, so
  // UpdateMenuLanguage leaves it as set here.
  Action("NewCommanderAct")->setText(QString::fromStdString(MainForm->GetProductInfoStr("ProgramName")));
  SetActionTag(Action("FileOpen"), OpenActionTag);
  SetActionTag(Action("FileSave"), SaveActionTag);
  SetActionTag(Action("FilePrint"), PrintActionTag);
}

void TTreeAppForm::CreateMenus() {
  // The map points into the static table. Looking names up with at() makes an unknown sub-menu
  // throw instead of adding an empty entry.
  std::map<std::string, const TMenuSpec*> subMenus;
  for (const TMenuSpec& spec : SubMenus) subMenus[spec.Name] = &spec;
  // Fills one menu and calls itself for sub-menus, which is why it is a std::function and not a
  // plain lambda. For ">UpdateOptMenu" inside UpdateFunctions1, item + 1 skips the mark, the row
  // UpdateOptMenu is found, a menu with its caption is added and then filled with LocalOpt and
  // ServerOpt.
  std::function<void(QMenu*, const TMenuSpec&)> fill = [&](QMenu* Menu, const TMenuSpec& Spec) {
    Menu->setObjectName(Spec.Name);
    // Remembered for UpdateMenuLanguage. A menu without a key, such as Drive, keeps its caption in
    // each language.
    if (Spec.CaptionKey) FMenuKeys.emplace_back(Menu, Spec.CaptionKey);
    for (const char* item : Spec.Items) {
      if (std::string_view(item) == "-")
        Menu->addSeparator();
      else if (item[0] == '>')
        fill(Menu->addMenu(subMenus.at(item + 1)->Caption), *subMenus.at(item + 1));
      else
        Menu->addAction(Action(item));
    }
  };
  // The placeholders and hidden menus below are found by object name, which fill sets, so this
  // loop has to come first.
  for (const TMenuSpec& spec : TopMenus) fill(menuBar()->addMenu(spec.Caption), spec);
  // Puts an invisible action at the head of a menu to mark a place. insertAction with null
  // appends, which covers an empty menu such as Window; in Tools the marker lands before
  // ReadMotorAct. The menu owns the action.
  const auto placeholder = [this](const char* Menu, const char* Name) {
    auto* menu = findChild<QMenu*>(Menu);
    auto* action = new QAction(menu);
    menu->insertAction(menu->actions().isEmpty() ? nullptr : menu->actions().first(), action);
    action->setObjectName(Name);
    action->setVisible(false);
    return action;
  };
  FWindowPlaceholder = placeholder("WindowMenuItem", "FormList");
  FViewPlaceholder = placeholder("ToolsMenuItem", "ViewList");
  FLanguageMenu = findChild<QMenu*>("LanguageMenuItem");
  FLanguagePlaceholder = placeholder("LanguageMenuItem", "_LanguageList");
  // Hiding the menu's own action takes the whole menu out of the bar without touching the actions
  // in it, which the tool bar and the shortcuts still use.
  findChild<QMenu*>("EditMenuItem")->menuAction()->setVisible(false);
  for (const char* hidden : {"UnitSys", "RelParFilter", "Parameter1"})
    findChild<QMenu*>(hidden)->menuAction()->setVisible(false);
  // Brings the actions up to date each time a menu is about to open, so it shows the present
  // state. Only menus that exist by now are connected here; the tree pop-up has its own connection
  // in CreateTreePopup.
  for (QMenu* menu : findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, [this] { ActionListUpdate(); });
}

void TTreeAppForm::CreateToolBar() {
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const char* item : ToolBarItems) {
    if (std::string_view(item) == "|") {
      // The device selector must already exist; the tool bar becomes its parent.
      ToolBar1->addWidget(DeviceCbo);
      continue;
    }
    ToolBar1->addAction(Action(item));
    // For an ordinary action the tool bar makes a QToolButton, and this fetches it. It is there
    // only after addAction.
    auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(Action(item)));
    // The default name is the action's name with Btn added, so UpAct gives UpActBtn. An entry in
    // NamedButtons replaces it: ResetAct gives StartToolBtn, not ResetActBtn.
    button->setObjectName(std::string(item) + "Btn");
    for (const auto& [action, name] : NamedButtons)
      if (std::string_view(action) == item) button->setObjectName(name);
  }
  // Hides the button and not the action. ShowSafetyParameters is also in the Services menu, where
  // hiding the action would remove it too.
  for (const char* hidden : HiddenButtons) ToolBar1->widgetForAction(Action(hidden))->setVisible(false);
  // This button bears the plain name of its action, so the ToolButton1Btn given in the loop is
  // replaced.
  ToolBar1->widgetForAction(Action("ToolButton1"))->setObjectName("ToolButton1");
}

void TTreeAppForm::CreateTreePopup() {
  TreePopup = new QMenu(this);
  TreePopup->setObjectName("TreePopup");
  for (const char* item : TreePopupItems) {
    if (std::string_view(item) == "-")
      TreePopup->addSeparator();
    else
      TreePopup->addAction(Action(item));
  }
  // The pop-up's entries depend on the selected node, so they are set just before it opens.
  connect(TreePopup, &QMenu::aboutToShow, this, [this] { TreePopupPopup(); });
  // Qt sends this signal only while the view's context menu policy is Qt::CustomContextMenu. For a
  // scrolling view the position is in viewport coordinates, hence the mapping through the
  // viewport.
  connect(MainTreeView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { TreePopup->popup(MainTreeView->viewport()->mapToGlobal(At)); });
  // A double click on the root scans, where a scan can start.
  connect(MainTreeView, &QTreeWidget::itemDoubleClicked, this, [this] {
    // The first test keeps an empty selection from matching an empty tree, where both would be
    // null. trigger() does nothing on a disabled action, so the enabling rule of ETHScanningAct
    // also holds for the double click.
    if (MainTreeView->Selected() && MainTreeView->Selected() == MainTreeView->TopNode())
      Action("ETHScanningAct")->trigger();
  });
  // Two filters are needed, since keys arrive at the tree itself but drags and drops at its
  // viewport; eventFilter tells them apart by the watched object.
  MainTreeView->installEventFilter(this);
  // Parameters and variables dragged from the lists; files dropped anywhere on the window.
  MainTreeView->viewport()->installEventFilter(this);
  // Without this the viewport gets no drag events and the filter sees none. The window accepts
  // drops on its own account for files let go elsewhere.
  MainTreeView->viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
}

// Both entries set here have the visibility rule arAlways, so the update before leaves them alone.
// For a node below Oscilloscopes, Edit Properties is shown and Read all Variables is hidden. For
// the Variables node or one directly below it, it is the other way round. A node without a parent
// shows neither.
void TTreeAppForm::TreePopupPopup() {
  ActionListUpdate();
  QTreeWidgetItem* node = MainTreeView->currentItem();
  QTreeWidgetItem* parent = node ? node->parent() : nullptr;
  const bool recording = parent && parent->text(0) == "Oscilloscopes";
  Action("ChangeName1")->setVisible(recording);
  Action("ReadAllVar")->setVisible(!recording && parent &&
                                   (node->text(0) == "Variables" || parent->text(0) == "Variables"));
}

void TTreeAppForm::ExportRawDataActExecute() {
  TDevice* device = CurrentDevice();
  TRawDataCheckForm& dialog = RawDataCheckForm();
  // Collected before the dialog opens, so the dialog offers the curves that the device has at this
  // moment.
  TRawDataSources sources = RawDataCurveSources(device);
  const auto* table = device ? device->Sibling<TCommandTableService>("CommandTableService") : nullptr;
  // The command table is offered only when its service exists, is enabled and has commands on the
  // PC; the order of the tests keeps a null service from being used.
  sources.CommandTable = table && table->GetEnabled() && table->GetCmdsExistingOnPC();
  dialog.InitExportRawData(ParameterServiceOf(device), sources);
  // The drive may be logged out while the selection is open.
  if (TLookAgain(device).Run([&] { return dialog.exec(); }) != QDialog::Accepted || !dialog.GetExportRawData() ||
      !device)
    return;
  // Reached only when the dialog was accepted, the export was ticked and the device is still
  // there, so it can be dereferenced.
  WriteRawDataFile(*device, dialog.GetExportParameters(), dialog.GetExportParametersAll());
}

void TTreeAppForm::ImportRawData_ActExecute() {
  // Asked before the dialogs, so nobody goes through them for an import that cannot start.
  if (FRawDataImport) return ShowMessage(u"A raw data import is running already.");
  // The file goes into the drive current now, which may be logged out while a dialog is open.
  TDevice* device = CurrentDevice();
  // One guard serves both dialogs, so the password and the file are asked for the same drive.
  const TLookAgain opened(device);
  bool ok = false;
  const auto password = opened.Run([&] {
    return QInputDialog::getText(this, "Import Raw Data", "This is a dangerous function please enter the password",
                                 QLineEdit::Normal, QString(), &ok);
  });
  // An empty result means that Run had no answer to give, and ok is false when the input was
  // cancelled. Either ends the import without a message.
  if (!password || !ok) return;
  if (*password != "KwQ") {
    ShowMessage(
        u"Wrong Password, you don't have the permission to import Raw Data! If you need this application then contact "
        u"the Vorlix Support");
    return;
  }
  // An empty result of Run and a cancelled file dialog both end up as an empty name, so one test
  // below covers them.
  const WideString file =
      opened.Run([&] { return MainForm->ExecuteOpenDialog(OpenSaveConfigDir, u"pvl (*.pvl)|*.pvl", u"pvl"); })
          .value_or(WideString());
  if (file.empty()) return;
  // Keeps the folder with its closing slash for the next dialog: C:/data/a.pvl gives C:/data/.
  // Without a slash rfind gives npos, adding 1 wraps to 0, and the folder becomes empty. It is
  // stored before the import, so it is kept even when the import fails.
  OpenSaveConfigDir = file.substr(0, file.rfind(u'/') + 1);
  try {
    ImportRawDataFile(device, file);
  } catch (const std::exception& e) {
    // The details go to the log and the user gets a general message. The exception stops here, as
    // Qt does not support exceptions passing through its event loop.
    LogError(std::string("TTreeAppForm.ImportRawData_ActExecute: ") + e.what());
    ShowMessage(u"There is an Error by import raw data");
  }
}

// Both ways for dropped files end here, the window's own drop and the one over the tree. Addresses
// that are not local files are left out before DroppedConfigurationFile picks a file; an empty
// pick creates no device.
void TTreeAppForm::WMDropFiles(const QMimeData* Data) {
  std::vector<WideString> files;
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile()) files.push_back(FromQString(url.toLocalFile()));
  if (const WideString file = DroppedConfigurationFile(files); !file.empty()) MainForm->CreateDeviceDragAndDrop(file);
  // The tree is repainted in any case, also when no file was taken.
  MainTreeView->viewport()->update();
}

// Accepts on the mere presence of addresses; whether there is a usable file among them is decided
// at the drop.
void TTreeAppForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

// Also called directly by TreeDragEvent when files are dropped on the tree, so it checks the data
// itself.
void TTreeAppForm::dropEvent(QDropEvent* Event) {
  if (!Event->mimeData()->hasUrls()) return;
  Event->acceptProposedAction();
  WMDropFiles(Event->mimeData());
}

// The tree's part of a drag: files go to the window's drop, list items to the tree's.
bool TTreeAppForm::TreeDragEvent(QEvent* Event) {
  // True means that the event is dealt with and the tree widget's own drag handling does not see
  // it; other event types give false and go on as usual.
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent is derived from QDragMoveEvent, so this cast is right for both cases.
      auto* drag = static_cast<QDragMoveEvent*>(Event);
      // Files are accepted at any place over the tree. For list items MainTreeViewDragOver
      // decides, and it is asked again on each move, so the answer can change from node to node.
      const bool accept = drag->mimeData()->hasUrls() || MainTreeViewDragOver(drag);
      drag->setAccepted(accept);
      // Offers a copy whatever the source proposed, so the source has no reason to remove what was
      // dragged.
      if (accept) drag->setDropAction(Qt::CopyAction);
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(Event);
      if (drop->mimeData()->hasUrls())
        dropEvent(drop);
      else
        MainTreeViewDragDrop(drop);
      drop->acceptProposedAction();
      return true;
    }
    default:
      return false;
  }
}

// Return is the main key and Enter the one on the number pad. On the root either counts as
// handled, even if LoginAct is disabled and trigger() does nothing; other keys and other nodes
// stay with the tree.
bool TTreeAppForm::TreeKey(int Key) {
  TTreeNode* selected = MainTreeView->Selected();
  const bool root = selected && selected == MainTreeView->TopNode();
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && root) {
    Action("LoginAct")->trigger();
    return true;
  }
  return false;
}

bool TTreeAppForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The event type is tested before the cast, since only a key press is a QKeyEvent here.
  if (Watched == MainTreeView && Event->type() == QEvent::KeyPress && TreeKey(static_cast<QKeyEvent*>(Event)->key()))
    return true;
  if (Watched == MainTreeView->viewport() && TreeDragEvent(Event)) return true;
  return QMainWindow::eventFilter(Watched, Event);
}

// Being in FWired is what lets ActionListUpdate enable the action at all. Wiring a name again
// replaces its command, and ConnectCommands relies on that for ShowCtrlPnl.
void TTreeAppForm::Wire(const char* Name, std::function<void()> Command) {
  QAction* action = Action(Name);
  FWired.insert(action);
  FCommands[action] = std::move(Command);
}

// Needs the actions of CreateActions, since Wire looks each one up and an unknown name throws. The
// commands are only stored here; the enabled state follows with the next ActionListUpdate.
void TTreeAppForm::ConnectCommands() {
  const auto on = [this](const char* Name, std::function<void()> Command) { Wire(Name, std::move(Command)); };
  // File
  on("LoginAct", [this] {
    MainForm->EndWorkspacePrompt();
    MainForm->CreateDevice(this, "VorlixOnline");
  });
  on("ETHScanningAct", [] { MainForm->StartETHScanning(); });
  // With Ctrl the release checks of the data folders: with 1 held the duplicate trees.
  WatchHeldKeys();
  on("acCreateOffline", [this] {
    // The keys are read when the command runs. Ctrl is tested first and wins over Shift: Ctrl with
    // 1 runs CheckForIn2files, Ctrl alone CheckForMissingFiles, and neither creates a device.
    // Shift chooses the old release variant, and no key the normal one.
    const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers();
    if (keys & Qt::ControlModifier)
      return KeyHeld(Qt::Key_1) ? MainForm->CheckForIn2files() : MainForm->CheckForMissingFiles();
    MainForm->CreateDevice(this, keys & Qt::ShiftModifier ? "VorlixCreateOfflineOldRel" : "VorlixCreateOffline");
  });
  on("NewCommanderAct", [this] {
    // The path is handed over through the main form, so it must be set before the new commander is
    // created. Without an entry manager it is cleared, so no earlier path is left standing.
    MainForm->SelectedEntry = FEntryManager ? FEntryManager->GetPathStr() : AnsiString();
    MainForm->CreateTreeCommander();
  });
  on("ExitAct", [this] {
    // In an editable field Ctrl+X means cut, so the window must not close while one has the focus.
    if (!EditableHasFocus()) close();
  });
  on("EditCut", [] { EditCommand(QKeySequence::Cut); });
  on("EditCopy", [] { EditCommand(QKeySequence::Copy); });
  on("EditPaste", [] { EditCommand(QKeySequence::Paste); });
  on("EditDelete", [] { EditCommand(QKeySequence::Delete); });
  // Services: each selects its entry of the current device.
  const auto selectEntry = [this](const AnsiString& Suffix) {
    if (TDevice* device = CurrentDevice(); device && FStatusClient.GetConnected())
      SelectPath(TreeRoot + device->GetDevicePath() + Suffix);
  };
  // The suffix is captured under its own initialiser because a structured binding could not be
  // captured directly before C++20.
  for (const auto& [name, suffix] : ServiceEntries) on(name, [selectEntry, suffix = suffix] { selectEntry(suffix); });
  // Replaces the command that the loop has just given to ShowCtrlPnl, so it must stay after the
  // loop. The plain selection is passed along for ShowCtrlPnlExecute to use.
  on("ShowCtrlPnl", [this, selectEntry] { ShowCtrlPnlExecute([selectEntry] { selectEntry("\\Control Panel"); }); });
  // The safety module's entry is named by its service's caption, which its profile gives.
  on("ShowSafetyParameters", [this, selectEntry] {
    TDevice* device = CurrentDevice();
    // Without a safety service nothing is selected. The caption is read at each call, so it
    // belongs to the device that is current then.
    if (auto* safety = device ? device->Sibling<TDeviceService>("SafetyService") : nullptr)
      selectEntry("\\" + safety->Caption());
  });
  on("SaveWorkSpace", [this] { SaveWorkSpaceExecute(); });
  on("OpenWorkSpace", [this] { OpenWorkSpaceExecute(); });
  on("ExportRawDataAct", [this] { ExportRawDataActExecute(); });
  on("ImportRawData_Act", [this] { ImportRawData_ActExecute(); });
  on("SwitchUser", [this] { SwitchUserExecute(); });
  on("Compare_Parameter1", [] { CompPar1().ShowM(); });
  on("ChangeName1", [this] {
    // Goes from the tree node to its entry and on to the model item. Each step may be null, and
    // then nothing is opened.
    const TTreeNode* node = FEntryManager ? FEntryManager->TreeView()->Selected() : nullptr;
    const TEntryItem* entry = node ? node->Data() : nullptr;
    // A recording's node leaves its parent before the recording goes; the tree follows later.
    const TModelItem* model = entry ? entry->Model() : nullptr;
    // A model item that has lost its parent belongs to a recording on its way out and is not
    // touched. Data of another type gives null, so the command has an effect on recordings only.
    if (auto* recording = model && model->Parent() ? model->Data().As<TOsciClient>() : nullptr)
      EditRecordingProperties(*recording, false);
  });
  on("ProcMonAct", [this] {
    TDevice* device = CurrentDevice();
    // The rule is asked again here because the enabled state dates from the last ActionListUpdate,
    // and the current device may have changed since.
    if (!device || !ProcessMonitorApplies(*device)) return;
    ProcMonitForm().Init(device);
    ProcMonitForm().show();
    ProcMonitForm().raise();
  });
  on("MotorWizardAct", [this] {
    if (TDevice* device = CurrentDevice()) StartMotorWizard(*device);
  });
  on("LoaderTestAct", [] {
    LoaderTestForm().show();
    LoaderTestForm().raise();
  });
  on("RelFrictAct", [this] {
    TDevice* device = CurrentDevice();
    // Tested again for the device that is current now, before the wizard is given it.
    if (!CorrectionTablesOffered(device)) return;
    RelFrictWizardForm().SetDevice(device);
    RelFrictWizardForm().show();
    RelFrictWizardForm().raise();
  });
  on("ReadMotorAct", [this] {
    MotorReadForm().SetDevice(CurrentDevice());
    MotorReadForm().show();
    MotorReadForm().raise();
  });
  on("ReadDriveAct", [this] {
    ReadDriveForm().SetDevice(CurrentDevice());
    ReadDriveForm().show();
    ReadDriveForm().raise();
  });
  on("ReadAllVar", [this] {
    if (TDevice* device = CurrentDevice()) {
      // The window is shared with other users, so a feedback function that one of them may have
      // left is removed before reading starts.
      SaveAllV1().FeedbackFunction = nullptr;
      SaveAllV1().FReadAllVar(device);
    }
  });
  // Tree
  on("ToolButton1", [this] { ToggleTree(); });
  on("UpAct", [this] {
    if (FEntryManager) FEntryManager->GoBackSelect();
  });
  on("ToggleAct", [this] {
    if (FEntryManager) SelectPath(FEntryManager->PreviousPath());
  });
  on("ExpandAllAct", [this] {
    // Expands the current node with all levels below it; without a current node nothing happens.
    if (QTreeWidgetItem* item = MainTreeView->currentItem())
      MainTreeView->expandRecursively(MainTreeView->indexFromItem(item));
  });
  on("CollapseAllAct", [this] {
    if (QTreeWidgetItem* item = MainTreeView->currentItem()) CollapseAll(item);
  });
  // Display modes
  on("UPIDDispModeDecMenuItem", [this] { SetUPIDDispMode("DEC"), UpdateDisplayModeMenus(); });
  // A checkable action flips its own tick when triggered, so choosing the mode that is already
  // active would clear its tick. Setting the ticks again from the settings puts that right and
  // unticks the other modes.
  on("UPIDDispModeHexMenuItem", [this] { SetUPIDDispMode("HEX"), UpdateDisplayModeMenus(); });
  on("RawDataDispModeDecMenuItem", [this] { SetRawDataDispMode("DEC"), UpdateDisplayModeMenus(); });
  on("RawDataDispModeHexMenuItem", [this] { SetRawDataDispMode("HEX"), UpdateDisplayModeMenus(); });
  on("RawDataDispModeASCIIMenuItem", [this] { SetRawDataDispMode("ASCII"), UpdateDisplayModeMenus(); });
  on("Beautifulview", [this] {
    // The setting is turned over first and then copied to the application state, so both hold the
    // same value before the views are redrawn.
    Settings().Beautifulview = !Settings().Beautifulview;
    ApplicationState().Beautifulview = Settings().Beautifulview;
    UpdateVisProvider();
  });
  // One step up or down. A value outside the limits is refused and nothing changes: at
  // MaxBeautifulViewZeros a further step of 1 returns at once. The hints are built from the stored
  // number, so they are renewed after it is set.
  const auto zeros = [this](int Step) {
    const std::int32_t next = Settings().BeautifulviewZeros + Step;
    if (next < MinBeautifulViewZeros || next > MaxBeautifulViewZeros) return;
    Settings().BeautifulviewZeros = next;
    ApplicationState().BeautifulviewZeros = next;
    AddZeroHint();
    UpdateVisProvider();
  };
  on("MoreZerosAct", [zeros] { zeros(1); });
  on("LessZerosAct", [zeros] { zeros(-1); });
  // Options
  on("ShowExitWarning", [] { Settings().ExitProgramWarning = 1; });
  on("HideExitWarning", [] { Settings().ExitProgramWarning = 0; });
  // The choice is kept in the settings even when there is no debug manager to tell. The ticks of
  // the two entries are set by ActionListUpdate when a menu opens.
  const auto debugSave = [](bool On) {
    Settings().DebugSaveData = On ? 1 : 0;
    if (DebugManager()) DebugManager()->SetDebugSaveDataBool(On);
  };
  on("SaveDataEnable", [debugSave] { debugSave(true); });
  on("SaveDataDisable", [debugSave] { debugSave(false); });
  // The flag is kept in the view settings and in the application state, and both must be changed
  // together. ActionListUpdate takes 1 as enabled and any other value as disabled.
  const auto modul = [](std::int32_t Flag) {
    Settings().ModulFunctionFlag = Flag;
    ApplicationState().ModulFunctionFlag = Flag;
  };
  on("ModulFunctionEnable", [modul] { modul(1); });
  on("ModulFunctionDisable", [modul] { modul(0); });
  // Written to both places, like the flag above; the ticks are taken from the view settings.
  const auto multiRead = [](bool On) {
    Settings().MultiReadActive = On;
    ApplicationState().MultiReadActive = On;
  };
  on("MultiReadEnable", [multiRead] { multiRead(true); });
  on("MultiReadDisable", [multiRead] { multiRead(false); });
  on("LocalAppData1", [] { Settings().AppDataFolder = true; });
  on("ExeFolder1", [] { Settings().AppDataFolder = false; });
  on("SetLoginTimeout1", [this] {
    // The window is made at the first use as a child of this commander, found again later by its
    // type, and deleted with the commander. Each commander thus has its own.
    auto* window = ChildOf<TTimeout_Settings>(this);
    if (!window) window = new TTimeout_Settings(this);
    window->Beforshow();
  });
  on("OpenOptionWindowMenu", [this] {
    // Reused like the timeout window; raise() brings it forward when it is already open behind
    // others.
    auto* window = ChildOf<TOptionWindow>(this);
    if (!window) window = new TOptionWindow(Settings(), this);
    window->show();
    window->raise();
  });
  // Help
  on("ObjectInspectorAct", [] {
    // There may be no inspector, and then the command does nothing.
    if (TPropertyInspector* inspector = PropertyInspector()) {
      inspector->show();
      inspector->raise();
    }
  });
  on("VorlixHomePage1", [] { OpenUrl(MainForm->GetCompanyInfoStr("HomePage")); });  // a failure is not reported
  on("CheckByStartItem", [] {
    // Turns the setting over: 0 becomes 1, and any other value becomes 0.
    Settings().AutoCheckForSoftwareUpdates = Settings().AutoCheckForSoftwareUpdates == 0 ? 1 : 0;
  });
  on("ServerOpt", [this] {
    Settings().LocalUpdate = 0;
    CheckUpdateOption();
  });
  // Gets the same wiring function, so the update actions also end up in FWired and follow the same
  // enabling rules.
  WireUpdateWindowActions(this, on, [this] { CheckUpdateOption(); });
  on("DefaultVorlixTalkStartUpSettings1", [] {
    std::error_code ec;
    // With an error code remove() does not throw when the file is absent or cannot be deleted.
    // Only the file goes: the settings in memory are not changed here, so the running program
    // keeps its present ones.
    std::filesystem::remove(ResolvePath(AppDataDir + u"ViewConfig.ini"), ec);
    MainForm->GlobalNoConfigSave = true;
  });
  on("AboutMenuItem", [this] {
    // Lives on the stack for the length of exec(). The dictionaries stay with the main form, which
    // outlasts the modal window.
    TAboutBoxForm about(MainForm->FCompanyInfo.get(), MainForm->FProductInfo.get(), this);
    about.exec();
  });
  on("InfoWindowAct", [this] {
    Settings().HelpWindowVisiFlag = !Settings().HelpWindowVisiFlag;
    InfoWindowUpdate();
  });
}

void TTreeAppForm::ToggleTree() {
  // isHidden() tells whether the panel itself was hidden, while isVisible() would also be false
  // when only the window around it is not shown.
  const bool show = LeftPanel->isHidden();
  LeftPanel->setVisible(show);  // the splitter's handle goes and comes with it
  // Gives the tree its stored width and the rest to the other side: with a splitter 1000 wide and
  // a stored 250 the sizes are 250 and 750. In a window narrower than the tree the rest would be
  // zero or negative, so it is held at 1.
  if (show) Splitter->setSizes({Settings().TreeViewWidth, std::max(1, Splitter->width() - Settings().TreeViewWidth)});
  // Reads whether the panel is hidden, so it has to follow the change.
  CaptionTreeButton();
  UpdateDashBoardPanelSize();
}

// The caption names what the next click does, so a visible tree gives the text for hiding it. When
// the language table gives an empty text the English words are used.
void TTreeAppForm::CaptionTreeButton() {
  const bool shown = !LeftPanel->isHidden();
  const QString text = Text(shown ? "Hint_HideTree" : "HInt_ShowTree");
  QAction* button = Action("ToolButton1");
  button->setText(text.isEmpty() ? (shown ? "Hide Tree" : "Show Tree") : text);
  button->setToolTip(button->text());
}

void TTreeAppForm::CollapseAll(QTreeWidgetItem* Item) {
  // The deepest levels first, so that the node opens with its sub-nodes closed.
  for (int i = 0; i < Item->childCount(); ++i) CollapseAll(Item->child(i));
  Item->setExpanded(false);
}

// Collects in one value what the enabling rules ask for, so that one update judges all actions by
// the same facts. What does not depend on a device comes first; without a device the remaining
// fields keep their initial values. Needs the device manager and the main form.
TCommanderState TTreeAppForm::CurrentState() const {
  TCommanderState state;
  const TDeviceManager* manager = DeviceManager();
  state.OnlineDeviceExists = manager->GetDeviceOnlineExists();
  state.Beautifulview = Settings().Beautifulview;
  state.ScanPossible = MainForm->CanStartScanning();
  if (TTreeNode* node = MainTreeView->Selected()) {
    state.RootSelected = node == MainTreeView->TopNode();
    // The model is asked as well, so a node counts as having children even while the tree shows
    // none for it.
    state.HasChildren = node->Count() > 0 || node->Data()->Model()->GetChildCount() > 0;
    state.Expanded = MainTreeView->currentItem() && MainTreeView->currentItem()->isExpanded();
  }
  state.PreviousPath = FEntryManager && !FEntryManager->PreviousPath().empty();
  state.SwitchIntfRunning = SwitchIntfRunning();
  state.WizardFinishing = !MotorWizardIdle();
  TDevice* device = CurrentDevice();
  if (!device) return state;
  // A device can be current while the status client is not connected. It then does not count as
  // selected, though its other facts are still added.
  state.DeviceSelected = FStatusClient.GetConnected();
  // The sources are kept between updates and looked up again only when they do not belong to this
  // device, as this runs each time a menu opens.
  if (!FFactSources.Of(*device)) FFactSources = FactSources(*device);
  AddDeviceFacts(*device, FFactSources, state);
  return state;
}

// Sets enabling, visibility and ticks of the actions from the current state. It runs before a menu
// opens, before the tree pop-up and after a change of language. The steps after the loop build on
// its result, so they must stay behind it.
void TTreeAppForm::ActionListUpdate() {
  if (FClosing) return;
  const TCommanderState state = CurrentState();
  // A window asked for the drive's configuration export (the oscilloscope's question).
  if (TDevice* device = CurrentDevice(); device && device->SaveRequest) {
    // Cleared before anything is started, so one request gives one export. The export waits for
    // the next pass of the event loop and does not run in the middle of this update; with the
    // window as context it is dropped if the window is destroyed first.
    device->SaveRequest = false;
    QTimer::singleShot(0, this, [this] { Action("AcSave2")->trigger(); });
  }
  // Keeps the state and the view for which the actions are being set.
  FStateShown = state;
  FViewShown = FCurrentView;
  for (const auto& [action, rules] : FRules) {
    // Actions for which this is true are left as they are, since the rules of the table do not
    // apply to them at that time.
    if (ActionOfferedToView(action, false)) continue;
    // A rule alone is not enough: an action with arAlways but without a command has no entry in
    // FWired and stays disabled.
    action->setEnabled(FWired.count(action) && RuleHolds(rules.first, state));
    // Visibility without a condition is skipped, so what TreePopupPopup or other code has set
    // stays as it is.
    if (rules.second != arAlways) action->setVisible(RuleHolds(rules.second, state));
  }
  // Raw data as text only for developers; the mode falls back to hexadecimal.
  if (state.Level != LevelDeveloper && Settings().RawDataDispMode == "ASCII") {
    // Needed when the mode was chosen at developer level and the level is now another one: ASCII
    // becomes HEX in both places, and the tick moves along.
    SetRawDataDispMode("HEX");
    UpdateDisplayModeMenus();
  }
  // Each pair is set from one value, so exactly one of its entries is ticked. That also undoes the
  // flip that a checkable action makes by itself when triggered. Only 1 counts as show here,
  // whereas for the debug data any value but 0 counts as enabled.
  Action("ShowExitWarning")->setChecked(Settings().ExitProgramWarning == 1);
  Action("HideExitWarning")->setChecked(Settings().ExitProgramWarning != 1);
  Action("SaveDataEnable")->setChecked(Settings().DebugSaveData != 0);
  Action("SaveDataDisable")->setChecked(Settings().DebugSaveData == 0);
  Action("ModulFunctionEnable")->setChecked(Settings().ModulFunctionFlag == 1);
  Action("ModulFunctionDisable")->setChecked(Settings().ModulFunctionFlag != 1);
  Action("MultiReadEnable")->setChecked(Settings().MultiReadActive);
  Action("MultiReadDisable")->setChecked(!Settings().MultiReadActive);
  Action("LocalAppData1")->setChecked(Settings().AppDataFolder);
  Action("ExeFolder1")->setChecked(!Settings().AppDataFolder);
  CheckUpdateOption();
  Action("CheckByStartItem")->setChecked(Settings().AutoCheckForSoftwareUpdates == 1);
  Action("CheckForNewsUpdatesatProgramStartup")->setChecked(Settings().AutoCheckForNewsUpdates == 1);
  const bool updatesReady = ReadyForCheckingForUpdates(*MainForm);
  // Can only take away: an action that the loop disabled stays disabled, and an enabled one is
  // kept only while checking for updates is possible. Before the loop this would be overwritten.
  for (const char* name : UpdateCheckActions) Action(name)->setEnabled(Action(name)->isEnabled() && updatesReady);
  Action("Beautifulview")->setChecked(Settings().Beautifulview);
  Action("Beautifulview")->setProperty("ImageIndex", Settings().Beautifulview ? 171 : -1);
  // The action has no caption key in the table, so UpdateMenuLanguage does not reach it directly
  // and its text is renewed here.
  Action("SwitchUser")->setText(Text("ActCap_SwitchUser"));
  UpdateDeviceCommands(state);
  ShowCtrlPnlUpdate();
}

void TTreeAppForm::UpdateMenuLanguage() {
  const QString language = QString::fromStdString(Settings().InfoSysLang);
  for (QAction* item : FLanguageMenu->actions()) {
    // Passes over the invisible placeholder, which is no language.
    if (!item->isVisible()) continue;
    item->setCheckable(true);
    // The text may contain the mark for the underlined letter, so it is removed before comparing:
    // &English then equals English.
    item->setChecked(QString(item->text()).remove('&') == language);
  }
  // A key without a text keeps the caption that is shown now. After a switch of language this can
  // be the text of the language before, not the one from the table.
  const auto caption = [](const char* Key, const QString& Fallback) {
    const QString text = Text(Key);
    return text.isEmpty() ? Fallback : text;
  };
  for (const auto& [menu, key] : FMenuKeys) menu->setTitle(caption(key, menu->title()));
  for (const auto& [action, key] : FCaptionKeys) action->setText(caption(key, action->text()));
  // The hints are built from the captions of the two actions, so they come after the loop that
  // translates those.
  AddZeroHint();
  CaptionTreeButton();
  // Put together from a translated word and the program's name, which a single caption key could
  // not give.
  Action("AboutMenuItem")
      ->setText(Text("MenuCap_About") + " " + QString::fromStdString(MainForm->GetProductInfoStr("ProgramName")));
  ActionListUpdate();  // its captions, and settings another window may have changed
}

// Each tick is a comparison of its own with the stored text, so a value that matches none of a
// group leaves the whole group unticked. The settings decide, whatever the actions showed before.
void TTreeAppForm::UpdateDisplayModeMenus() {
  const TViewSettings& settings = Settings();
  Action("UPIDDispModeDecMenuItem")->setChecked(settings.UPIDDispMode == "DEC");
  Action("UPIDDispModeHexMenuItem")->setChecked(settings.UPIDDispMode == "HEX");
  Action("RawDataDispModeDecMenuItem")->setChecked(settings.RawDataDispMode == "DEC");
  Action("RawDataDispModeHexMenuItem")->setChecked(settings.RawDataDispMode == "HEX");
  Action("RawDataDispModeASCIIMenuItem")->setChecked(settings.RawDataDispMode == "ASCII");
  Action("RelParFilterDisabledItem")->setChecked(settings.RelParFilterMode == "Disabled");
  Action("RelParFilterEnabledItem")->setChecked(settings.RelParFilterMode == "Enabled");
}

void TTreeAppForm::AddZeroHint() {
  QAction* more = Action("MoreZerosAct");
  QAction* less = Action("LessZerosAct");
  // The hints combine the captions with the present number of zeros, so this has to run after a
  // change of either.
  const TZeroHints hints = ZeroHints(more->text().toStdString(), less->text().toStdString(),
                                     Settings().BeautifulviewZeros, ZerosHint);
  more->setToolTip(QString::fromStdString(hints.More));
  less->setToolTip(QString::fromStdString(hints.Less));
}

// Called once the beautiful view or its number of zeros has been changed in the settings and the
// application state, so that values already on screen follow.
void TTreeAppForm::UpdateVisProvider() { RedrawValueViews(*DeviceManager()); }

}  // namespace vt
