// The hidden main form; see MainForm.h.
#include "shell/forms/startup/MainForm.h"
#include "shell/startup/InstallValues.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <filesystem>

#include "comm/SharedLinkState.h"
#include "comm/forms/AdapterForm.h"
#include "comm/forms/CommTestForm.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "comm/forms/ETHLoginForm.h"
#include "comm/ports/CommPortManager.h"
#include "comm/server/TalkServer.h"
#include "config/forms/ConfWizard.h"
#include "config/forms/ConfigAppView.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SafetyView.h"
#include "config/forms/SaveConfigDialog.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "controlpanel/forms/DashboardSettings.h"
#include "curves/forms/CurveListView.h"
#include "devices/DeviceManager.h"
#include "devices/LoginWindows.h"
#include "devices/forms/ConnectionLostForm.h"
#include "devices/forms/LoginInfoForm.h"
#include "devices/forms/ProfileForms.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/forms/TestWindow.h"
#include "devices/services/ModuleService.h"
#include "logs/forms/EventLogView.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "parameters/forms/DeviceInfoForm.h"
#include "parameters/forms/MissingUPIDForm.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/forms/ParameterView.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "report/ParameterTreePrint.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/forms/DebugWindow.h"
#include "runtime/forms/LogWindows.h"
#include "runtime/forms/UserSettingsForm.h"
#include "runtime/messages/MessageBuffers.h"
#include "runtime/messages/Messages.h"
#include "runtime/objects/ObjectRegistry.h"
#include "runtime/objects/ProcessGlobal.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/CommandLine.h"
#include "runtime/settings/Compatibility.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/QtSchedulerBridge.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Threads.h"
#include "scripting/DeviceScript.h"
#include "scripting/EventDispatcher.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"
#include "scripting/forms/ScriptDebugger.h"
#include "scripting/forms/ScriptTaskManagerWindow.h"
#include "scripting/forms/ScriptWindowClasses.h"
#include "shell/ShellLimits.h"
#include "shell/commander/HelpDocuments.h"
#include "shell/devices/ScanServer.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/commander/MenuList.h"
#include "shell/forms/commander/WindowRegistry.h"
#include "shell/forms/devices/CompareParametersForm.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/forms/startup/ConfigurationWindowSetup.h"
#include "shell/forms/startup/DialogPlacement.h"
#include "shell/forms/updates/UpdateWindowsSetup.h"
#include "shell/startup/CommunicationSetup.h"
#include "shell/startup/DataFolders.h"
#include "shell/startup/LoginSettings.h"
#include "shell/startup/StartOptions.h"
#include "shell/updates/UpdateChecks.h"
#include "sl/storage/Archive.h"
#include "sl/storage/ClipboardStorage.h"
#include "sl/storage/FileStorage.h"
#include "sl/storage/PluginClasses.h"
#include "sl/text/Decoder.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"
#include "tuning/forms/CorrectionWindows.h"
#include "ui/ImageList.h"
#include "ui/ScaleResult.h"
#include "ui/forms/FontWarmUp.h"
#include "ui/forms/ProgramStyle.h"
#include "update/forms/LoaderDialog.h"
#include "update/forms/LoaderTestForm.h"
#include "variables/forms/UPIDBrowserForm.h"
#include "variables/forms/VariableViews.h"

namespace vt {

// Builds the program up, runs its event loop and takes it down again. FormCreate sets up folders,
// storage, settings, scheduler and windows in a fixed order, since later steps read what earlier
// ones made, and queues the remaining start-up work in FTaskQueue. Run then drives the scheduler,
// in a plain loop without windows or within Qt's event loop. FormClose writes the settings back
// while the dialogs they come from can still be read, and FormDestroy then releases windows and
// services by their dependencies. HaveWindows and FNoForm decide what gets made, so menus, dialogs
// and commanders may be absent.
TMainForm* MainForm = nullptr;

namespace fs = std::filesystem;

namespace {

// The class-path folders below the program's folder, in search order.
const char* const ClassPaths[] = {"Archives\\", "Packages\\", "PackInst\\", "UnitService\\",
                                  "ParTrees\\", "Firmware\\",  "Actuators\\"};

// Depends on AppDataDir, so it has a meaning only after FormCreate has set the data folder.
WideString ViewConfigFile() { return AppDataDir + u"ViewConfig.ini"; }

// A folder of that name counts as missing, and so does a file that cannot be queried: the error
// code keeps the check from throwing.
bool FileExists(const WideString& Name) {
  std::error_code ec;
  return fs::is_regular_file(ResolvePath(Name), ec);
}

// The dictionary Name of Tree's root; an empty one when the file has none.
TRef<TSLDictionary> SectionOrEmpty(TProgramRegistry& Tree, const char* Name) {
  // An entry of another type is treated like a missing one. The empty dictionary is not put into
  // Tree, so values set in it would not be written with the file.
  if (auto* dict = dynamic_cast<TSLDictionary*>(Tree.RegData()->FindObjectAnsi(Name))) return TRef<TSLDictionary>(dict);
  return MakeRef<TSLDictionary>();
}

// A null dictionary, a missing entry and an entry that is no string all give an empty text, so
// callers need no checks of their own.
AnsiString TextOf(const TSLDictionary* Dict, const char* Name) {
  const auto* text = Dict ? dynamic_cast<const TSLString*>(Dict->FindObjectAnsi(Name)) : nullptr;
  return text ? WideToAnsi(text->StringValue()) : AnsiString();
}

// -1 when missing; one that no 32 bits hold raises "<Name>: value out of range.".
std::int32_t IntOf(const TSLDictionary* Dict, const char* Name) {
  // A null dictionary or an entry that is no number also ends up as -1, which callers cannot tell
  // from a stored -1.
  const auto* number = Dict ? dynamic_cast<const TSLLongint*>(Dict->FindObjectAnsi(Name)) : nullptr;
  return number ? CheckedInt<std::int32_t>(number->GetLongintValue(), AnsiToWide(Name)) : -1;
}

// Reads a settings file that the start needs; a missing or unreadable one ends the start.
void ReadRequired(TProgramRegistry& Tree, const AnsiString& Name) {
  // A failure shows itself in two ways, as an exception or through ReadFailed; both become an
  // exception that names the file.
  try {
    Tree.ReadFromFile(Name);
  } catch (const Exception& e) {
    throw Exception("Cannot read " + Name + ": " + e.what());
  }
  if (Tree.ReadFailed()) throw Exception("Cannot read " + Name);
}

// The start-up window, made on first use: shown while the first start copies the data.
QWidget* StartUpWindow() {
  // The window is created at the first call and kept for the rest of the run, so later calls
  // return the same one.
  static QWidget* window = [] {
    auto* w = new QWidget(nullptr, Qt::Dialog);
    w->setObjectName("StartUpWindow");
    w->setWindowTitle("Vorlix-Talk Start Up");
    auto* label = new QLabel("Vorlix-Talk starts up. This takes some time. Please be patient.", w);
    label->setObjectName("InitLbl");
    (new QVBoxLayout(w))->addWidget(label);
    return w;
  }();
  return window;
}

TLanguageSelForm* LanguageSelForm() {
  // Constructed at the first call, which must come after the application object exists, as with
  // any widget.
  static TLanguageSelForm* form = new TLanguageSelForm();
  return form;
}

// The cast fails both without an application object and with a plain QCoreApplication, so a
// console run counts as having no windows.
bool HaveWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

// Only publishes the form and hooks the device list; the real set-up is left to FormCreate.
TMainForm::TMainForm(const WideString& ProgramFile, std::vector<std::string> Args)
    : FProgramFile(ProgramFile), FArgs(std::move(Args)) {
  MainForm = this;
  ApplicationState().OnFillDeviceList = [this] {
    for (TTreeAppForm* commander : Commanders()) commander->FillDeviceList();
  };
}

// The handlers cleared here capture this form and would otherwise be called on a destroyed object.
TMainForm::~TMainForm() {
  ApplicationState().OnFillDeviceList = nullptr;
  SetOpenDeviceHandler(nullptr);
  UninstallApplicationViews();
  MainForm = nullptr;
  // The offline choice is withdrawn only when it is this form's own wizard; one set by somebody
  // else stays.
  if (ConfWizard && OfflineTreeChoice() == ConfWizard.get()) SetOfflineTreeChoice(nullptr);
}

void TMainForm::CreateSelectionDialogs() {
  // Both are made on first use: until then, exports take the raw-data dialog's first
  // choice, Hex.
  SetRawDataHexChoice(RawDataExportInHex);
  // Takes the colour that ApplyViewSettings picked, which is why FormCreate applies the settings
  // before it calls this.
  SetSaveConfDlgAccentColor(QColor::fromRgb(FAccentColor));
}

// Sets up the object storage: where classes are looked up, the storage plugins, and what scripts
// can create. It needs WorkDir, from which the class paths are built.
void TMainForm::CreateStorage() {
  StorageManager = new TStorageManager(WideToAnsi(WorkDir));
  StorageManager->AnnounceSystemProcedure("loadclass", MakeRef<TSLLoadClassProcedure>().get());
  ObjectRegistryManager().RegisterObject(StorageManager, "StorageManager", "StorageManager", 1, 0);
  for (const char* path : ClassPaths) StorageManager->AnnounceClasspath(WideToAnsi(WorkDir) + path);
  StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
  StorageManager->AnnounceStoragePlugin(std::make_unique<TFileStoragePlugin>(), true);
  StorageManager->AnnounceStoragePlugin(std::make_unique<TArchiveStoragePlugin>(), true);
  StorageManager->AnnounceStoragePlugin(std::make_unique<TClipboardStoragePlugin>(), false);
  InstallEventDispatcher(std::make_unique<TEventDispatcher>());
  // Without windows the script classes that stand for windows are left out.
  RegisterScriptClasses(*StorageManager, HaveWindows() ? ScriptWindowClasses() : TScriptClassMakers());
  // Lets a script open a device through the main state machine. A false result means the machine
  // did not take the device, and the script's callback is then not stored.
  SetOpenDeviceHandler([this](TDevice* Device, std::function<void()> Filed) {
    if (!SetMainStatestWait(Device)) return false;
    FScriptDeviceFiled = std::move(Filed);
    return true;
  });
  InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
  // The debugger is a window: without windows a debug start fails.
  if (HaveWindows()) InstallScriptDebugger();
  TheScriptTaskManager().AddOnChangeListener(this, [this](TScriptTaskManager*) {
    // A change among the script tasks wakes an idle machine, so that it looks at its conditions
    // again. In other states the signal is left alone.
    if (MainState == stReady) MainSignal.SetReady(true);
  });
}

void TMainForm::ReadSettingsFiles() {
  // The options must have been read by now; FormCreate calls ReadProgramParameters first.
  const AnsiString iniFile = HasOption(u"INIFile") ? OptionValue(u"INIFile") : AnsiString("Quorvel.ini");
  ProgramRegistry = std::make_unique<TProgramRegistry>();
  FSettingsFileName = "archive://Archives\\Config\\" + iniFile;
  ReadRequired(*ProgramRegistry, FSettingsFileName);
  // The section is never null after this, so code such as CreateStartProgramTasks uses ViewInfo
  // without testing it.
  ViewInfo = SectionOrEmpty(*ProgramRegistry, "ViewInfo");
  AutoLogin = SectionOrEmpty(*ProgramRegistry, "AUTOLOGIN");
  CompanyRegistry = std::make_unique<TProgramRegistry>();
  ReadRequired(*CompanyRegistry, "archive://Archives\\Config\\VendorInfo.stx");
  FCompanyInfo = SectionOrEmpty(*CompanyRegistry, "CompanyInfos");
  FProductInfo = SectionOrEmpty(*CompanyRegistry, "ProductInfos");
  // The talk service names the product and the maker in its messages.
  for (const char* name : {"ProgramName", "ProgramVersionCaption"}) ProductInfos().Set(name, GetProductInfoStr(name));
  CompanyInfos().Set("HomePage", GetCompanyInfoStr("HomePage"));
}

// The user's own file comes first. When it is missing or raises an error, the copy in the program
// folder supplies the defaults, and a failure there ends the start.
void TMainForm::ReadViewConfig() {
  ViewConfigRegistry = std::make_unique<TProgramRegistry>();
  const WideString programCopy = WorkDir + u"ViewConfig.ini";
  if (FileExists(ViewConfigFile())) {
    try {
      ViewConfigRegistry->ReadFromFile(WideToAnsi(ViewConfigFile()));
      return;
    } catch (const Exception& e) {
      SetViewConfigAside(e.what());
    }
  }
  ReadRequired(*ViewConfigRegistry, WideToAnsi(programCopy));
}

void TMainForm::SetViewConfigAside(const AnsiString& Why) {
  // Kept for the user: the write at exit would replace it with the defaults.
  const fs::path file = ResolvePath(ViewConfigFile());
  fs::path aside = file;
  // ViewConfig.ini becomes ViewConfig.bak; the rename replaces a .bak left by an earlier failure.
  aside.replace_extension(".bak");
  // With an error code the rename does not throw, so the start goes on with the defaults even when
  // the file cannot be moved, and the text says which of the two happened.
  std::error_code ec;
  fs::rename(file, aside, ec);
  const std::string text =
      ec ? Format("%s could not be read (%s) nor set aside (%s); the default settings are used", file.string(), Why,
                  ec.message())
         : Format("%s could not be read (%s); it has been set aside as %s and the default settings are used",
                  file.string(), Why, aside.filename().string());
  LogWarning(text);
  ShowMessage(Utf8ToWide(text));
}

// Reads the user's view settings and hands them to the parts that keep copies of their own. A
// setting changed later in Settings alone does not reach those copies; SetInfoSysLang, for one,
// updates them itself.
void TMainForm::ApplyViewSettings() {
  Settings.Read(*ViewConfigRegistry, WideToAnsi(ViewConfigFile()));
  // The view-setting values that the devices and the drive link read.
  TApplicationState& state = ApplicationState();
  state.InfoSysLang = Settings.InfoSysLang;
  state.UPIDDispMode = Settings.UPIDDispMode;
  state.RawDataDispMode = Settings.RawDataDispMode;
  state.ParaRefreshFlag = Settings.ParaRefreshFlag;
  state.Beautifulview = Settings.Beautifulview;
  state.BeautifulviewZeros = Settings.BeautifulviewZeros;
  state.ModulFunctionFlag = Settings.ModulFunctionFlag;
  state.MultiReadActive = Settings.MultiReadActive;
  state.MultiReadSize = Settings.MultiReadSize;
  state.LastBaudrate = Settings.LastBaudrate;
  state.MainFont = Settings.MainFont;
  DashboardSettings().ButtonColor = Settings.ButtonColor;
  DashboardSettings().SkiaGraphRender = Settings.SkiaGraphRender;
  // With no language stored, the name already in the application state stays.
  if (!Settings.InfoSysLang.empty()) state.LanguageName = Settings.InfoSysLang;
  SetMaxNumberOfTries(Settings.MaxNumberOfTries);
  SetRepeatChecksum(Settings.RepeatChecksum);
  SetManualBufferSize(Settings.ManualBufferSize);
  if (HaveWindows()) QApplication::setFont(QFont(QString::fromStdString(Settings.MainFont), 9));
  if (FFontWarmUp) FFontWarmUp->Resolve(QApplication::font());
  // The check keeps the style from being wrapped around itself when the settings are applied a
  // second time.
  if (HaveWindows() && !dynamic_cast<TProgramStyle*>(QApplication::style()))
    QApplication::setStyle(new TProgramStyle(QApplication::style()->name()));
  static const std::uint32_t accents[] = {0x2FC5B5, 0xC9AEF0, 0x00D7FF};
  // A ButtonColor of 1 gives 0xC9AEF0. A number outside 0 to 2 leaves the accent colour as it was.
  if (Settings.ButtonColor >= 0 && Settings.ButtonColor < 3) FAccentColor = accents[Settings.ButtonColor];
}

void TMainForm::CreateMainTasks() {
  MainTask = std::make_unique<TMxTask>("MainTask");
  // The handler is set before the task starts, so its first run already finds it.
  MainTask->OnExecute = [this](TMxTask* Task) { MainExecute(Task); };
  MainTask->Start();
  // The update server's address is the program settings' "UPDATE\ServerURL"; without it
  // a check fails and says so in the log.
  auto* update = dynamic_cast<TSLDictionary*>(ProgramRegistry->RegData()->FindObjectAnsi("UPDATE"));
  // The release numbers come from FormCreate, which must have read them from the product
  // information before.
  FUpdateChecks = std::make_unique<TUpdateChecks>(TextOf(update, "ServerURL"),
                                                  TRelease{FProductVersion, FProductSubVersion, FProductBuildDate},
                                                  FInfoFileName);
  // A certificate file trusted besides the system's, for a server of one's own.
  FUpdateChecks->CAFile = TextOf(update, "CAFile");
  AutoreleaseTask = std::make_unique<TAutoReleasePurger>();
}

// Both files are optional: a missing file or entry leaves the table concerned unset and the start
// continues.
void TMainForm::LoadTypeDefinitions() {
  const auto load = [](const WideString& File, const char* Entry) -> TRef<TSLObject> {
    if (!FileExists(File)) return {};
    const TRef<TSLStorageObject> object(StorageManager->GetObject(WideToAnsi(File)));
    auto* dict = dynamic_cast<TSLDictionary*>(object->GetData());
    TSLObject* value = dict ? dict->FindObjectAnsi(Entry) : nullptr;
    // A copy is returned because the storage object that owns the original is released when the
    // lambda ends.
    return value ? TRef<TSLObject>(value->CopyObject()) : TRef<TSLObject>();
  };
  if (auto types = load(WorkDir + u"Firmware/TypeDefinitions.stx", "TypeDefinitions"))
    TypeDefinitions = TRef<TSLDictionary>(CheckedCast<TSLDictionary>(types.get()));
  if (auto documents = load(WorkDir + u"Doc/Documents.stx", "DocumentArray"))
    SetDocumentTable(CheckedCast<TSLArray>(documents.get()));
}

// The menu owner passed on here is made by CreateMenuLists, which must have run first.
void TMainForm::InstallLoginWindows() {
  CreateLoginWindows();
  InstallConnectionLostDialog();
  InstallNewProfileDialog();
  InstallMissingUPIDWindow(FMenuOwner.get());
  InstallParameterDialogs(FMenuOwner.get());
  InstallConfigurationWindows();
}

void TMainForm::CreateObjectViews() {
  // The images of the tree and of the views' rows, by their numbers.
  LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), ResolvePath(WorkDir + u"Images"),
                     TreeImageRenderSize);
  CreatePropertyInspector();
  DeviceInfoFactory = std::make_unique<TDeviceInfoFormFactory>();
  DeviceManager()->DeviceInfoView = DeviceInfoFactory.get();
}

// A tool window opens the first time centred over the commander the user works in, below
// its menu bar: left to itself it would open at the screen's corner, over the menus.
void TMainForm::PlaceOverCommander(QWidget* Window) const {
  const std::vector<TTreeAppForm*> commanders = Commanders();
  auto* active = dynamic_cast<TTreeAppForm*>(QApplication::activeWindow());
  // The active commander is preferred; if another kind of window is active, the first one listed
  // serves.
  const TTreeAppForm* commander = active ? active : commanders.empty() ? nullptr : commanders.front();
  // The window is not marked as placed here, so the next opening tries again once there is a
  // commander.
  if (!commander) return;
  const QRect over = commander->geometry();
  // A window not shown yet may have a size below what its layout needs; the larger of the two is
  // used for centring.
  QRect place(QPoint(), Window->size().expandedTo(Window->minimumSizeHint()));
  place.moveCenter(over.center());
  // For a commander with its top at 100 and a height of 600, a window 800 high would be centred
  // with its top at 0. With a menu bar 25 high, the top is pushed down to 125.
  place.moveTop(std::max(place.top(), over.top() + commander->menuWidget()->height()));
  Window->move(place.topLeft());
  // The menu handler tests this mark, so a window the user has moved is not centred again.
  Window->setProperty(PlacedProperty, true);
}

void TMainForm::CreateMenuLists() {
  FMenuOwner = std::make_unique<QObject>();
  // The lists are children of the menu owner, which deletes them.
  WindowMenuList = new TMenuList(FMenuOwner.get());
  WindowMenuList->SetSorted(true);
  WindowMenuList->SetAutoShortcut(true);
  WindowMenuList->OnMenuClick = [this](void* Object) {
    if (!Object) return;
    auto* window = static_cast<QWidget*>(Object);
    // Placed before show(), so the window does not appear in one spot and jump to another.
    if (!window->property(PlacedProperty).toBool()) PlaceOverCommander(window);
    window->show();
    window->raise();
    window->activateWindow();
  };
  ViewMenuList = new TMenuList(FMenuOwner.get());
  // Shift held on any entry opens the telegram test window instead.
  ViewMenuList->OnMenuClick = [this, show = WindowMenuList->OnMenuClick](void* Object) {
    show(QApplication::keyboardModifiers() & Qt::ShiftModifier ? TestWindow()
                                                                : ViewWindow(*static_cast<TViewWindow*>(Object)));
  };
  LanguageMenuList = new TMenuList(FMenuOwner.get());
  LanguageMenuList->OnMenuClick = [this](void* Object) {
    // The entries here are the strings of the settings' language array, as CreateLanguageMenuList
    // adds them.
    SetInfoSysLang(WideToAnsi(static_cast<TSLString*>(Object)->StringValue()));
  };
}

// Runs the whole start-up in order. An exception from a required settings file passes out of here
// and leaves the remaining steps undone.
void TMainForm::FormCreate() {
  // The fonts load meanwhile, for the first window.
  if (HaveWindows()) FFontWarmUp = std::make_unique<TFontWarmUp>();
  // 96 dots per inch is a scale of 1, so a screen at 120 gives 1.25.
  if (HaveWindows()) SetScaleResult(QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0);
  MainFormExitRequest = false;
  pswDeveloper = DeveloperPasswordDigest();
  InstallLogWindowManager(std::make_unique<TLogWindowManager>());
  // Comes before CreateStorage, which builds its paths from WorkDir.
  SetProgramFolders(PathToWide(ResolvePath(FProgramFile).parent_path()));
  CreateStorage();
  // From here on HasOption and OptionValue can be asked; NoForm and INIFile are used just below.
  ReadProgramParameters(FArgs);
  FNoForm = HasOption(u"NoForm");
  CreateCommPortManager();
  ReadSettingsFiles();
  const AnsiString productName = GetProductInfoStr("ProgramName");
  const AnsiString caption = GetProductInfoStr("ProgramVersionCaption");
  FProductVersion = IntOf(FProductInfo.get(), "ProgramVersion");
  FProductSubVersion = IntOf(FProductInfo.get(), "ProgramSubVersion");
  FProductBuildDate = IntOf(FProductInfo.get(), "ProgramBuildDate");
  // A product "Prod" with the caption "7" gets the folder name "Prod - 7". If either text is
  // empty, the product name stands alone.
  SetAppDataDir(AnsiToWide(productName.empty() || caption.empty() ? productName : productName + " - " + caption));
  FInfoFileName = AppDataDir + u"vorlixtalk7releaseinfo.txt";
  FInfoNewsFileName = AppDataDir + u"newsinfofile_utf8.txt";
  for (const char16_t* folder : {u"DOC/RefDoc", u"Communication", u"Temp"}) {
    std::error_code ec;
    // An existing folder is no error, and a folder that cannot be made does not stop the start.
    fs::create_directories(ResolvePath(AppDataDir + folder), ec);
  }
  InstallDebugManager(std::make_unique<TDebugManager>(WideToPath(AppDataDir)));
  ObjectRegistryManager().RegisterObject(DebugManager(), "DebugManager", "DebugManager", 1, 0);
  DebugManager()->Assign(2, [this](TDebugHandler Handler) { SetDebugHandler(std::move(Handler)); });
  DebugManager()->Enable(2);
  // The data folder must be set by now, because the user's file lies in it.
  ReadViewConfig();
  MxCreateMainScheduler();
  ObjectRegistryManager().RegisterObject(MxScheduler(), "MainScheduler", "MxScheduler", 1, 0);
  MxCreateBufferSegmentPool();
  MxCreateMessagePool();
  MxCreateMessageDispatcher();
  CreateServiceClientPool();
  if (HaveWindows()) CreateMenuLists();
  // The menu list was made just before; without windows a null pointer is passed here.
  WindowList = std::make_unique<TWindowRegistry>(WindowMenuList);
  // A window that goes wakes the machine. WindowClose sets the exit request before it unregisters,
  // so the machine finds it already set.
  WindowList->OnUnregistered = [this] { MainSignal.SetReady(true); };
  LogWindowManager()->OnRegisterWindow = [this](QWidget* Form) { WindowList->RegisterWindow(Form); };
  LogWindowManager()->OnUnregisterWindow = [this](QWidget* Form) { WindowList->UnregisterWindow(Form); };
  FTaskQueue = std::make_unique<TTaskQueue>();
  InitVorlixCommander();
  // After the talk server, which starts from the default time-outs, and before the first
  // window: one made in the default font would lay out again in the settings' font.
  ApplyViewSettings();
  InstallParameterView();
  SetParameterFolderPrint(PrintParameterFolder);
  SetParameterUPIDChoice(BrowseParameterUPID);
  InstallVariableViews();
  InstallOscilloscopeViews(UnitManager());
  if (!FNoForm && HaveWindows()) InstallLoginWindows();
  if (!FNoForm && HaveWindows()) FDialogPlacement = std::make_unique<TDialogPlacement>();
  if (!FNoForm && HaveWindows()) CreateObjectViews();
  if (!FNoForm && HaveWindows()) InstallApplicationViews();
  if (!FNoForm && HaveWindows()) CreateSelectionDialogs();
  if (!FNoForm && HaveWindows()) InstallLoaderDialog();
  CreateLanguageMenuList();
  // Every translated text follows the language chosen in the commander's menu.
  OnGetInfoSysLang = [this] { return AnsiToWide(Settings.InfoSysLang.empty() ? "English" : Settings.InfoSysLang); };
  SetAppDataDirLocal(Settings.AppDataFolder);
  const TDataFolders folders = DataFoldersIn(Settings.AppDataFolder);
  FMotorFilesFolder_7 = folders.MotorFiles;
  SetMotorWizardFolders(folders);
  CopyFirstStartData(Settings.AppDataFolder, [](bool Show) {
    if (!HaveWindows()) return;
    StartUpWindow()->setVisible(Show);
    // Painted at once, because the event loop does not run yet and the copying that follows would
    // leave the window blank.
    if (Show) StartUpWindow()->repaint();
  });
  FillDictFrom2ColumnCsv(MotorNameByArtnmbrDict, FMotorFilesFolder_7 + u"Art_Description.csv");
  // An unknown article number gives an empty name. The lookup reads a member of this form, so
  // FormClose takes the handler away before it clears the table.
  DashboardSettings().MotorName = [this](const AnsiString& Article) {
    const auto found = MotorNameByArtnmbrDict.find(Article);
    return found == MotorNameByArtnmbrDict.end() ? AnsiString() : found->second;
  };
  SetConfigurationFolders();
  GetHelpPath();
  CreateMainTasks();
  InstallUpdateHost(*this, folders);
  // The tasks are only queued here; they run once the scheduler does.
  CreateStartProgramTasks();
  // Must be known before the queued commander task runs, since FirstCommanderSteps decides by it
  // whether a configuration is to be opened.
  VXC_Name = StartConfigurationName(FArgs);
  FInstallConfigChangedByScript = false;
  LoadTypeDefinitions();
  // FormClose saves the settings only while this is false.
  GlobalNoConfigSave = false;
}

AnsiString TMainForm::GetProductInfoStr(const AnsiString& Name) const {
  return TextOf(FProductInfo.get(), Name.c_str());
}
AnsiString TMainForm::GetCompanyInfoStr(const AnsiString& Name) const {
  return TextOf(FCompanyInfo.get(), Name.c_str());
}

// Null when the view information has no such array; callers must test the result.
TSLArray* TMainForm::GetInfoSysLangArr() const {
  return ViewInfo ? dynamic_cast<TSLArray*>(ViewInfo->FindObject(u"InfoSystemLanguages")) : nullptr;
}

// The language is held in the settings for saving and in the application state for the readers
// there; both must change together before the menus are relabelled.
void TMainForm::SetInfoSysLang(const AnsiString& Language) {
  Settings.InfoSysLang = Language;
  ApplicationState().InfoSysLang = Language;
  ApplicationState().LanguageName = Language;
  for (TTreeAppForm* commander : Commanders()) commander->UpdateMenuLanguage();
}

// Found among Qt's top-level windows at each call, so closed commanders drop out without
// bookkeeping here. Those without an entry manager are skipped, and the order is the one in which
// Qt lists them.
std::vector<TTreeAppForm*> TMainForm::Commanders() const {
  std::vector<TTreeAppForm*> commanders;
  if (!HaveWindows()) return commanders;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* commander = dynamic_cast<TTreeAppForm*>(window); commander && commander->EntryManager())
      commanders.push_back(commander);
  return commanders;
}

void TMainForm::UpdateInfowindows() {
  // The try encloses the loop, so a failure at one commander also ends the round for those after
  // it.
  try {
    for (TTreeAppForm* commander : Commanders()) commander->InfoWindowUpdate();
  } catch (const std::exception&) {
    ShowMessage(u"Error code 4D41494E");
  }
}

// ---- Start-up program tasks and scripts ----

void TMainForm::AddProgramTask(TTaskItemEvent Procedure, void* Sender) {
  FTaskQueue->AddTask(std::move(Procedure), Sender);
}

// The queue order matters: the view menu is filled before a commander can ask for it, and scripts
// come after the commander, which they may need.
void TMainForm::CreateStartProgramTasks() {
  AddProgramTask([this](void*) { CreateViewMenuList(); }, nullptr);
  if (!FNoForm && ViewInfo->NameExists(u"Name")) AddProgramTask([this](void*) { CreateTreeCommander(); }, nullptr);
  if (!HasOption(u"NoAuto")) AddProgramTask([this](void*) { ExecuteAutoStartScript(); }, nullptr);
  // Queued in any case; the step itself checks whether a script was named.
  AddProgramTask([this](void*) { ExecuteCommandLineScript(); }, nullptr);
  // The end of the program is judged only once the start-up tasks have run.
  AddProgramTask([this](void*) {
    FStartTasksDone = true;
    FFontWarmUp.reset();
    MainSignal.SetReady(true);
  }, nullptr);
}

void TMainForm::CreateViewMenuList() {
  if (!ViewMenuList) return;  // no windows, no menus
  FDebugLines = std::make_unique<TDebugLineBuffer>();
  if (DebugManager()) DebugManager()->SetDebugMemo(FDebugLines.get());
  // Until the window is opened, debug lines collect in the buffer. On opening, pending lines are
  // flushed first, the window is built from the buffer, and then the buffer is freed, so the
  // window must not keep using it after its constructor.
  FDebugWindow.Make = [this] {
    if (DebugManager()) DebugManager()->FlushDebugMemo();
    auto window = std::make_unique<TDebugWindow>(FDebugLines.get());
    FDebugLines.reset();
    return window;
  };
  // The list keeps the address of this member, so the form must outlive the list's use of it.
  ViewMenuList->Add("&RORudi Debug Window", {}, &FDebugWindow);
  // The talk server is looked up only when the window is first opened, not when the menu is
  // filled.
  FCommTestForm.Make = [] { return std::make_unique<TCommTestForm>(*TalkServer()); };
  ViewMenuList->Add("&QelRS Test Tool", {}, &FCommTestForm);
  FScrTaManForm.Make = [] { return std::make_unique<TScrTaManForm>(); };
  ViewMenuList->Add("&Script task manager", {}, &FScrTaManForm);
}

QWidget* TMainForm::ViewWindow(TViewWindow& Window) { return MadeOnFirstUse(Window.Window, Window.Make); }

// Made on its first Shift click: it takes a talk actor and starts a task, which a start
// without it need not pay for.
QWidget* TMainForm::TestWindow() {
  if (!FTestWindow) FTestWindow = std::make_unique<TTestWindow>();
  return FTestWindow.get();
}

void TMainForm::CreateLanguageMenuList() {
  // The menu entries point into the settings' array, which therefore has to stay loaded as long as
  // the menu; entries that are no strings are skipped.
  if (!LanguageMenuList) return;  // no windows, no menus
  if (TSLArray* languages = GetInfoSysLangArr())
    for (int i = 0; i < languages->GetCount(); ++i)
      if (auto* name = dynamic_cast<TSLString*>(languages->GetObjAtIndex(i)))
        LanguageMenuList->Add(QString::fromStdU16String(name->StringValue()), {}, name);
}

// Makes a commander window, hooks it to the shared menus and shows it. One set of lists serves
// several commanders, which borrow them through the request handlers below.
TTreeAppForm* TMainForm::CreateTreeCommander() {
  auto* commander = new TTreeAppForm();
  commander->AddModel(&DeviceManager()->ModelManager());
  commander->setWindowTitle(QString::fromStdString(GetProductInfoStr("ProgramName")));
  WindowList->RegisterWindow(commander, true);
  commander->OnWindowClose = [this](QWidget* Sender) { WindowClose(Sender); };
  commander->OnWindowMenuRequest = [this](QAction* P, bool R) { LendMenuList(*WindowMenuList, P, R); };
  commander->OnViewMenuRequest = [this](QAction* P, bool R) { LendMenuList(*ViewMenuList, P, R); };
  commander->OnLanguageMenuRequest = [this](QAction* P, bool R) { LendMenuList(*LanguageMenuList, P, R); };
  ApplicationState().OnUpdateInfoWindows = [this] { UpdateInfowindows(); };
  LoadApplicationIcon();
  // True for the first commander alone: the language question and the update checks happen once
  // per run. They come before show(), so a language chosen here is in force when the window
  // appears.
  if (++NumberOfCommander == 1) {
    FirstCommanderSteps();
    StartUpdateChecksAtStart(*this);
  }
  commander->show();
  return commander;
}

void TMainForm::LoadApplicationIcon() const {
  if (!ViewInfo->NameExists(u"IconFile")) return;
  const WideString name = ViewInfo->GetStrWithName(u"IconFile");
  // A relative name is taken from the program folder, an absolute one as it stands. If the file is
  // missing, the icon is left unchanged.
  const std::filesystem::path file = ResolvePath(WideToPath(name).is_absolute() ? name : WorkDir + name);
  if (std::filesystem::is_regular_file(file)) QApplication::setWindowIcon(QIcon(QString::fromStdString(file.string())));
}

// Qt may activate the next window before it deactivates the last one: a window that asks
// takes the list from the one still holding it.
void TMainForm::LendMenuList(TMenuList& List, QAction* Placeholder, bool Request) {
  // The holder asking again changes nothing. A window giving the list back skips both checks and
  // goes straight to the last line.
  if (Request && List.ActiveMenu() == Placeholder) return;
  if (Request && List.ActiveMenu()) List.MenuListRequest(List.ActiveMenu(), false);
  List.MenuListRequest(Placeholder, Request);
}

void TMainForm::FirstCommanderSteps() {
  // The configuration named at start opens once the machine is ready.
  FOpenConfigPending = !VXC_Name.empty();
  // Wakes the machine so that it notices the pending configuration.
  MainSignal.SetReady(true);
  TSLArray* languages = GetInfoSysLangArr();
  if (!languages) return;  // nothing to choose from: the language stays
  if (languages->GetCount() == 0) {
    // Nothing to offer the user either: the texts the program itself carries.
    LogWarning("ViewInfo\\InfoSystemLanguages lists no language; the program runs in English");
    SetInfoSysLang("English");
    return;
  }
  // When the stored language is among those offered there is nothing to ask, and the selection
  // dialog is skipped.
  for (int i = 0; i < languages->GetCount(); ++i)
    if (auto* name = dynamic_cast<TSLString*>(languages->GetObjAtIndex(i));
        name && WideToAnsi(name->StringValue()) == Settings.InfoSysLang)
      return;
  TLanguageSelForm* dialog = LanguageSelForm();
  dialog->OnGetInfoSysLangArr = [this] { return GetInfoSysLangArr(); };
  dialog->exec();
  if (auto* chosen = dynamic_cast<TSLString*>(languages->GetObjAtIndex(dialog->LanguageIndex())))
    SetInfoSysLang(WideToAnsi(chosen->StringValue()));
  Settings.AutoCheckForSoftwareUpdates = dialog->SearchForUpdates() ? 1 : 0;
  Settings.AutoCheckForNewsUpdates = dialog->SearchForNews() ? 1 : 0;
}

void TMainForm::ExecuteAutoStartScript() {
  // Only the extension changes: a program file Prog.exe looks for Prog.sct beside it.
  const WideString script = PathToWide(ResolvePath(FProgramFile).replace_extension(".sct"));
  // A missing script counts as started: the program must not wait for it forever.
  if (FileExists(script)) ExecuteScript(WideToAnsi(script), false);
  ++ScriptsStarted;
}

void TMainForm::ExecuteCommandLineScript() {
  if (!HasOption(u"script")) return;
  // Made absolute before the current folder changes, because a relative name would afterwards
  // point somewhere else.
  const fs::path file = fs::absolute(ResolvePath(AnsiToWide(OptionValue(u"script"))));
  std::error_code ec;
  // Relative paths used by the script then start from its own folder. A failed change is ignored.
  fs::current_path(file.parent_path(), ec);
  const AnsiString name = WideToAnsi(PathToWide(file));
  if (FileExists(PathToWide(file)))
    ExecuteScript(name, HasOption(u"Debug"));
  else
    ScriptFailed("[" + name + "] The script file does not exist", true);
  ++ScriptsStarted;
}

// Records a failure in the log and on the error output, and in a message box where asked for and
// possible. The flag makes Run return the failure exit code in a run without forms.
void TMainForm::ScriptFailed(const AnsiString& Text, bool Show) {
  FScriptFailed = true;
  LogError(Text);
  std::fprintf(stderr, "%s\n", AnsiToUtf8(Text).c_str());
  std::fflush(stderr);
  if (Show && HaveWindows()) ShowMessage(AnsiToWide(Text));
}

void TMainForm::ExecuteScript(const AnsiString& FileName, bool Debug) {
  // Declared outside the try block so that the handler can delete it; when its creation failed it
  // is still null and the delete does nothing.
  TScriptTaskInterface* task = nullptr;
  try {
    task = TheStorageManager().CreateScriptTask();
    task->SetDebug(Debug);
    task->KeepPositions = true;
    task->LoadScript(FileName);
    task->SetAutoFree(true);
    // The handler and the install values must be in place before Start, since the script may read
    // the values or finish at any time after it.
    task->OnFinished = [this](TScriptTaskInterface* Sender) { ScriptTaskFinish(Sender); };
    AddInstallValues(*CheckedCast<TSLDictionary>(task->GetContext()->DictStack()->GetObjAtIndex(0)), InstallSection());
    task->Start();
  } catch (const Exception& e) {
    ScriptFailed(e.what(), true);
    delete task;
  }
}

// Takes the script's result once it has ended. An integer left on the operand stack becomes the
// program's result; an empty stack or another type leaves the earlier value.
void TMainForm::ScriptTaskFinish(TScriptTaskInterface* Task) {
  // A failed script's stack holds whatever it had reached: no result of it.
  if (Task->Result != 0) return ScriptFailed(Task->GetErrorMsg(), false);
  TSLContext* context = Task->GetContext();
  if (!context || context->OperandStack()->GetCount() < 1) return;
  if (const auto* result = dynamic_cast<const TSLLongint*>(Task->PopResult())) {
    // Run returns this as the exit code when the program runs without forms.
    FScriptResult = static_cast<std::int32_t>(result->GetLongintValue());
    ShowMessage(AnsiToWide(std::to_string(FScriptResult)));
  }
}

// ---- Windows ----

void TMainForm::WindowClose(QWidget* Form) {
  // Log windows do not keep the program alive: only commanders count.
  if (WindowList->IsLastCommander(Form)) MainFormExitRequest = true;
  WindowList->UnregisterWindow(Form);
}

// Blocks until the program ends. Script results reach the exit code only in a run without forms;
// with windows it is 0.
int TMainForm::Run() {
  if (FNoForm) {
    MxRunPlainLoop(MxScheduler());
    return FScriptFailed ? FailedScriptExitCode : FScriptResult;
  }
  TMxQtBridge bridge(MxScheduler());
  // Closing the last window must not end Qt's loop by itself; the end is judged elsewhere, through
  // the exit request.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::exec();
  return 0;
}

// ---- Exit ----

void TMainForm::WriteViewConfig() {
  // The folders last used are kept outside Settings and must be copied in before WriteBack stores
  // them.
  Settings.ConfigurationDir = OpenSaveConfigDir;
  Settings.WorkspaceDir = OpenSaveWorkspaceDir;
  Settings.WriteBack(*ViewConfigRegistry, ViewConfigFile());
  // Install settings an install script changed are kept even when no view setting changed.
  if (FInstallConfigChangedByScript) WriteSettingsFile(*ViewConfigRegistry, ViewConfigFile());
}

void TMainForm::WriteOscilloscopeDefaults() {
  // Nothing is written unless the user changed the defaults and there are active settings to take
  // them from.
  if (!OsciManager || !OsciManager->FDefaultSettingsModifiedByUser || !OsciManager->FActiveSettings) return;
  TSLDictionary* root = ViewConfigRegistry->RegData();
  auto* section = dynamic_cast<TSLDictionary*>(root->FindObjectAnsi("OscilloscopeSettings"));
  if (!section) {
    const auto fresh = MakeRef<TSLDictionary>();
    root->SetObjWithName(u"OscilloscopeSettings", fresh.get());
    // The local reference ends with this block; the section stays usable afterwards because the
    // root dictionary holds it.
    section = fresh.get();
  }
  // A copy goes into the settings tree, so the tree and the live oscilloscope settings do not
  // share one object.
  const TRef<TSLObject> copy(OsciManager->FActiveSettings->CopyObject());
  section->SetObjWithName(u"DefaultSettings", copy.get());
  WriteSettingsFile(*ViewConfigRegistry, ViewConfigFile());
}

void TMainForm::WriteLoginConfig() {
  // Made now when it never was: the time-out in force is written with the stored choices.
  const TDeviceLoginDialog* made = LoginDialog();
  if (!made) return;  // nothing chosen in a run without windows
  const TDeviceLoginDialog& dialog = *made;
  TLoginChoices choices;
  choices.DevMACID = dialog.GetDeviceMACID();
  choices.PortName = dialog.GetPortName();
  choices.UserName = dialog.FUserName;
  try {
    choices.IPAddress = dialog.GetIPAddress();
  } catch (const EConvertError&) {
    // A field left empty: the last valid address stays, the other choices are saved.
  }
  choices.ShowObjectInspector = dialog.GetShowObjInsp();
  choices.LoginTimeout = loginTimeout;
  // The addresses are saved in the order in which the box lists them.
  for (int i = 0; i < dialog.IPv6CmbBox->count(); ++i)
    choices.IPv6History.push_back(FromQString(dialog.IPv6CmbBox->itemText(i)));
  WriteLoginSettings(*ViewConfigRegistry, choices, ViewConfigFile());
}

void TMainForm::FormClose() {
  // Each step on its own: a failing one must not keep the others from running.
  const auto guarded = [](const std::function<void()>& Step) {
    try {
      Step();
    } catch (const Exception& e) {
      ShowMessage(Utf8ToWide(e.what()));
    }
  };
  // The lookup goes before the table it reads.
  DashboardSettings().MotorName = nullptr;
  MotorNameByArtnmbrDict.clear();
  // With the flag set, none of the three writes happens, while the servers and threads below are
  // stopped all the same.
  if (!GlobalNoConfigSave) {
    guarded([this] { WriteViewConfig(); });
    guarded([this] { WriteOscilloscopeDefaults(); });
    guarded([this] { WriteLoginConfig(); });
  }
  // The scan servers are stopped before the threads are ended.
  guarded([this] { StopScanServers(); });
  guarded([] { TerminateOurThreads(); });
}

// The steps share one try block, so an exception skips the ones after it. Keep the order when
// adding to it: users go before what they use.
void TMainForm::FormDestroy() {
  try {
    // First of all, because tasks still waiting in the queue call into this form.
    FTaskQueue.reset();
    FDebugWindow.Window.reset();  // before its debug manager goes
    FDebugLines.reset();
    FScrTaManForm.Window.reset();  // before the scheduler its task runs on
    FTestWindow.reset();  // before the talk client its actors come from
    FCommTestForm.Window.reset();  // before the serial port manager its driver comes from
    // The handlers are taken back only in a run in which dialogs were allowed.
    if (FDialogsAllowed) {
      // The handlers must not outlive the window they write to.
      SetLoginInfoHandler(nullptr);
      SetLoginInfoAppendHandler(nullptr);
      SetTreeDialogHandler(nullptr);
      LoginInfoForm.reset();
    }
    FDialogsAllowed = false;
    FDeviceLoginDialog.reset();  // before the talk server it lists ports of
    OpenOffline = nullptr;
    FOpenprojectconfig.reset();  // while the devices it marks are there
    RemoveConfigurationWindows();
    RemoveParameterView();
    // The devices end here, so whatever refers to them must be released above this line and
    // whatever they refer to below it.
    DoneVorlixCommander();
    // After the devices, whose nodes name the factories; the commanders have cleared
    // their views' pools by now.
    DeviceInfoFactory.reset();
    RemoveVariableViews();
    RemoveOscilloscopeViews();
    RemoveSafetyView();
    RemoveCurveListView();
    RemoveControlPanelView();
    RemoveCommandTableView();
    RemoveConfigView();
    FreeSaveConfDlgForm();
    // Undoes what CreateSelectionDialogs installed, before the dialog it concerns is freed.
    SetRawDataHexChoice(nullptr);
    FreeRawDataCheckForm();
    FreeCompPar1();
    FreeLoaderTestForm();
    RemoveLogViews();
    FreeCorrectionTableWindows();
    FreePropertyInspector();
    InstallDebugManager(nullptr);
    OnGetInfoSysLang = nullptr;  // it reads this form's settings
    // What the start loaded for the whole run ends with the form: no SL value may
    // outlive the pool of the thread it was made on.
    TypeDefinitions.reset();
    SetDocumentTable(nullptr);
    ClearProgramParameters();
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
