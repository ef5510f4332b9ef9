// The modal steps of the program's own windows (the logins, the ETH scan, the comparison,
// the updates, the tools), each with the drive going while it is open (see
// ModalStepSweep.h).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include "ModalStepSweep.h"
#include "ReleaseRepository.h"
#include "ShownWindows.h"
#include "UpdateSite.h"
#include "comm/forms/AdapterForm.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "comm/forms/ETHLoginForm.h"
#include "comm/ports/AdapterList.h"
#include "devices/forms/LoginInfoForm.h"
#include "devices/forms/LoginMessageForm.h"
#include "parameters/forms/MissingUPIDForm.h"
#include "shell/ShellLimits.h"
#include "shell/devices/ScanServer.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/projects/Workspace.h"
#include "shell/updates/UpdateChecks.h"
#include "platform/OpenDocument.h"
#include "sl/values/Arrays.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"
#include "ui/forms/IpAddressEdit.h"
#include "update/Repositories.h"
#include "update/forms/AddRepoForm.h"
#include "update/forms/OldReleaseWindow.h"
#include "update/forms/SoftwareUpdateForms.h"
#include "update/forms/UpdateDialogs.h"
#include "update/forms/UpdateMotorForm.h"

using namespace vt;
using namespace vt::test;

// Named apart: the build puts several test files into one unit.
namespace program_steps {

// A main-form request from the event loop, as a command would make it.
std::function<bool(const char*)> Request(void (TMainForm::*Call)()) {
  return [Call](const char*) {
    QTimer::singleShot(0, [Call] { (MainForm->*Call)(); });
    return true;
  };
}

// Clicks the button of that name in the window Show brings up, once it is shown.
std::function<bool(const char*)> ClickIn(std::function<void()> Show, const char* Button) {
  return [Show = std::move(Show), Button](const char*) {
    QPushButton* button = ShownButton(Button);
    if (!button) {
      Show();
      return false;
    }
    Later(button);
    return true;
  };
}

// A configuration of the drive without items; its trees are the drive's, so that it opens
// offline without asking.
TRef<TSLDictionary> EmptyConfiguration() {
  auto trees = MakeRef<TSLArray>();
  for (const char16_t* name :
       {u"VXOS_VX2_V4S1_0", u"VXMC_VX2_V4S1_0", u"VXIFETH_VX2_V2S0_0", u"VXAPSERVO_VX2_V3S2_0"}) {
    auto tree = MakeRef<TSLDictionary>();
    tree->SetStrWithName(u"TreeName", name);
    trees->AddObject(tree.get());
  }
  auto info = MakeRef<TSLDictionary>();
  info->SetObjWithName(u"Trees", trees.get());
  info->SetStrWithName(u"Type", u"Vorlix configuration");
  info->SetIntWithName(u"Version", 3);
  info->SetStrWithName(u"DeviceType", u"VX2 Servo");
  info->SetStrWithName(u"Port", u"ETH");
  info->SetIntWithName(u"ControllerType", 1);
  info->SetIntWithName(u"ControllerVersion", 1);
  auto config = MakeRef<TSLDictionary>();
  config->SetObjWithName(u"Info", info.get());
  config->SetObjWithName(u"Items", MakeRef<TSLArray>().get());
  return config;
}

// A project of that one configuration for the drive as the commander's import opens it;
// set not used (a load into a running drive asks in its own job, another window's step),
// its Continue ends at once and shows the outcome.
bool ImportProject(const char* Device) {
  auto items = MakeRef<TSLArray>();
  items->AddObject(EmptyConfiguration().get());
  auto project = MakeRef<TSLDictionary>();
  project->SetObjWithName(u"Items", items.get());
  TOpenprojectconfig* dialog = MainForm->OpenProjectDialog();
  dialog->SetProject(*project);
  dialog->SetSelDevice(DeviceManager()->GetDevice(Device));
  dialog->show();
  dialog->findChild<QPushButton*>("AllNotUsed")->click();
  Later(dialog->OpenProjectBtn);
  return true;
}

// That configuration in a file of its own, written on first use.
std::u16string ConfigurationFile() {
  const fs::path file = fs::temp_directory_path() / ("ModalStepsProgram-" + std::to_string(getpid()) + ".vxc2");
  if (!fs::exists(file)) {
    const TRef<TSLStorageObject> stored(TheStorageManager().CreateObject(file.string()));
    stored->SetData(EmptyConfiguration().get());
    stored->Write();
  }
  return PathToWide(file);
}

// The file dropped on the commander, as from a file manager (Qt gives the drop to the
// window that took the drag's entry).
std::function<bool(const char*)> Dropped(std::function<std::u16string()> File) {
  return [File](const char*) {
    QTimer::singleShot(0, [File] {
      QMimeData files;
      files.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(File()))});
      QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(TheCommander(), &enter);
      QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(TheCommander(), &drop);
    });
    return true;
  };
}

// A main-form request of a device of that profile from the event loop, as the commander's
// command makes it (Create Offline with Shift held asks for an older release's script).
std::function<bool(const char*)> DeviceOf(const char* Profile) {
  return [Profile](const char*) {
    QTimer::singleShot(0, [Profile] { MainForm->CreateDevice(TheCommander(), Profile); });
    return true;
  };
}

// The window of the View menu's entry shown.
std::function<void()> ViewWindow(const char* Entry) {
  return [Entry] {
    if (QAction* item = ViewEntry(*MainForm, Entry)) item->trigger();
  };
}

// The serial test tool shown with a line in its log, which it saves only then.
void SerialToolWithLog() {
  ViewWindow("&QelRS Test Tool")();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CommTestForm")
      if (auto* log = w->findChild<QPlainTextEdit*>("LogMemo"); log && log->document()->isEmpty())
        log->setPlainText("Tx: 01");
}

// The folder dialog that Browse opens in the local update folder's dialog: Browse pressed
// once that shows with nothing over it, not again while its folder dialog is on its way.
QDialog* BrowsedUpdateFolder() {
  static int sincePressed = 0;
  if (auto* folders = ShownModal<QFileDialog>()) return folders;
  if (auto* ask = ShownModal<TAskPathWindow>(); ask && NowAndThen(sincePressed)) Later(ask->BrowseBtn);
  return nullptr;
}

// The older releases' window closed, which stays open after its matrix problem: a window
// already shown is only raised by the next run's command.
void CloseOlderReleases() {
  if (auto* window = ShownWindow<TOldReleaseWindow>()) window->reject();
}

constexpr const char* OwnRepositoryName = "Test Motors";

// The data folder's repository list holds a repository of the test's own beside the
// maker's, in a folder of the run's own (not the staged one it may link to).
void OwnRepository() {
  fs::path folder = WideToPath(UpdateHost().RepositoryFolder);
  if (folder.filename().empty()) folder = folder.parent_path();
  if (fs::is_symlink(folder)) {
    const fs::path staged = fs::read_symlink(folder);
    fs::remove(folder);
    fs::copy(staged, folder, fs::copy_options::recursive);
  }
  const WideString file = UpdateHost().RepositoryFolder + u"Repos.txt";
  const std::vector<TRepoObj> repos = ReadRepoFile(file, GetKey()).Repos;
  if (std::none_of(repos.begin(), repos.end(), [](const TRepoObj& Repo) { return Repo.Name == OwnRepositoryName; }))
    SaveRepoInFile(file, {OwnRepositoryName, "", "https://motors.invalid/test.tgz", "", 0}, GetKey());
}

bool MotorUpdates(const char* Device) {
  OwnRepository();
  return Command("CheckMotorUpdateAct")(Device);
}

// The button of the motor updates' window clicked with Modifiers, the repositories offered
// for editing and the test's own chosen, once the window shows with nothing over it; then
// the repository's dialog once it shows (none for the question a handler shows).
std::function<QDialog*()> InMotorUpdates(QPushButton* TUpdateMotorForm::*Button,
                                         Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  auto sincePressed = std::make_shared<int>(0);
  return [=]() -> QDialog* {
    if (auto* repository = ShownModal<TAddRepo>()) return repository;
    auto* window = ShownModal<TUpdateMotorForm>();
    if (!window || !NowAndThen(*sincePressed)) return nullptr;
    window->RepoAdvChkBox->setChecked(true);
    window->RepoComboBox->setCurrentIndex(window->RepoComboBox->findText(OwnRepositoryName));
    QPushButton* button = window->*Button;
    QTimer::singleShot(0, button, [button, Modifiers] { QTest::mouseClick(button, Qt::LeftButton, Modifiers); });
    return nullptr;
  };
}

constexpr const char* ScannedAddress = "127.0.61.1";

// The scan goes over loopback only: its one interface, whose broadcast reaches the drive.
void ScanOnLoopback() {
  SetScanTargets([](const std::string& IP, std::uint16_t Port) {
    return std::vector<TScanTarget>{{IP == "127.255.255.255" ? ScannedAddress : IP, Port}};
  });
  MainForm->MakeScanWindows();
  MainForm->AdapterForm->ReadAdapters = [](AnsiString&, TAdapterInfoList& List) {
    List = AdapterEntries({{"lo", "127.0.0.1", "255.0.0.0"}});
  };
}

// The scan of all groups once the interface's window shows; then the step Shown gives.
std::function<QDialog*()> Scanned(std::function<QDialog*()> Shown) {
  return [=]() -> QDialog* {
    if (QDialog* shown = Shown()) return shown;
    if (auto* adapters = ShownModal<TAdapterForm>()) Later(adapters->findChild<QPushButton*>("ContinueBtn"));
    return nullptr;
  };
}

// The scan asked for, Before it its set-up.
std::function<bool(const char*)> Scan(std::function<void()> Before) {
  return [Before](const char* Device) {
    Before();
    return Command("ETHScanningAct")(Device);
  };
}

TEST(ModalStepsProgram, NothingReachesTheDriveThatWentWhileAStepWasOpen) {
  ExpectChildPasses([] {
    SetOpenDocumentHandler([](const std::filesystem::path&) { return true; });
    return SweepModalSteps({
        // The dialog keeps the user but not the password: its login fails as such.
        {.Name = "Login of another drive", .Open = Command("LoginAct"), .Allowed = {"Wrong password!"}},
        // Nothing answers the scan on loopback.
        {.Name = "ETH scan", .Open = Scan(ScanOnLoopback), .Allowed = {"No drive answered the Ethernet scan"}},
        {.Name = "Create Offline", .Open = Command("acCreateOffline")},
        {.Name = "Open Project's outcome", .Open = ImportProject},
        {.Name = "Compare Parameters", .Open = Command("Compare_Parameter1")},
        {.Name = "Missing files report", .Open = Request(&TMainForm::CheckForMissingFiles)},
        {.Name = "Local update folder", .Open = Command("LocalOpt")},
        {.Name = "Local update folder, browse", .Open = Command("LocalOpt"), .Step = BrowsedUpdateFolder},
        {.Name = "Server ID", .Open = Command("ServerIdInfoAct")},
        // No update server is there to reach.
        {.Name = "Motor updates",
         .Open = Command("CheckMotorUpdateAct"),
         .Allowed = {"The update server could not be reached"}},
        {.Name = "Portable program", .Open = Command("GetDataToPrgmAct")},
        {.Name = "Debug window's save", .Open = ClickIn(ViewWindow("&RORudi Debug Window"), "BtSave")},
        {.Name = "Serial test tool's save", .Open = ClickIn(SerialToolWithLog, "SaveBtn")},
        {.Name = "Loader test's file",
         .Open = ClickIn([] { Trigger("LoaderTestAct", TModalStepSweep::Drive); }, "BtBrowse")},
        // No update server gives the matrix: the problem, then the matrix asked for once more.
        {.Name = "Older Releases, the matrix problem",
         .Open = Command("UpdateOldReleasesAct"),
         .Step = ShownModal<TUpdateProbForm>,
         .Use = CloseOlderReleases,
         .Allowed = {"The update server could not be reached"}},
        {.Name = "Motor updates, Add Repository",
         .Open = MotorUpdates,
         .Step = InMotorUpdates(&TUpdateMotorForm::AddRepoBtn),
         .Allowed = {"The update server could not be reached"}},
        {.Name = "Motor updates, delete a repository",
         .Open = MotorUpdates,
         .Step = InMotorUpdates(&TUpdateMotorForm::AddRepoBtn, Qt::ShiftModifier),
         .Allowed = {"The update server could not be reached"}},
        {.Name = "Motor updates, Edit Repository",
         .Open = MotorUpdates,
         .Step = InMotorUpdates(&TUpdateMotorForm::EditRepoBtn),
         .Allowed = {"The update server could not be reached"}},
    });
  });
}

// "Open Workspace" of a workspace whose one drive, Second, brings no user: the workspace's
// login window asks for one from inside the drive's login once the open has left "Use same
// User/Pass for all drives" unticked (it ticks it: unticked after it, as by a user).
std::function<bool(const char*)> WorkspaceOf(const drivesim::TDriveSim& Second, const fs::path& File) {
  return [&Second, File](const char* Device) {
    if (!Trigger("OpenWorkSpace", Device)) return false;
    std::ofstream(File) << "[D /Info [D /Type 'Vorlix Workspace' /Version 1 ] /Devices [A [D /PortName 'ETH' "
                        << "/IPAddress 2130706433 /DevMACID 0 /UDPPort " << Second.Udp4Ports().at(0)
                        << " /UserName '' /Password '' ] ] ]\r\n";
    QTimer::singleShot(0, [] { MainForm->WorkspaceLoginWindow()->UseforallChBox->setChecked(false); });
    return true;
  };
}

// The missing UPID's window with "Ignore all" ticked, as a user does for a firmware that
// lacks it: the lists of both memories would ask for it again.
QDialog* MissingUPIDIgnoringAll() {
  auto* window = ShownModal<TMissing_UPID>();
  if (window) window->findChild<QCheckBox*>("CB_all")->setChecked(true);
  return window;
}

// The login's tree dialog's "Check for compatible version" once it shows with nothing
// over it; then the step Shown gives.
std::function<QDialog*()> CompatibleVersionChecked(std::function<QDialog*()> Shown) {
  auto sincePressed = std::make_shared<int>(0);
  return [=]() -> QDialog* {
    if (QDialog* shown = Shown()) return shown;
    auto* trees = ShownModal<TLoginMsgForm>();
    if (!trees || !trees->downloadBtn->isEnabled() || !NowAndThen(*sincePressed)) return nullptr;
    const bool fetched = trees->Label1->text().startsWith("Download of the compatible version was successful");
    Later(fetched ? trees->Button2 : trees->downloadBtn);
    return nullptr;
  };
}

TEST(ModalStepsProgram, TheLoginsStepsHoldNoLogOut) {
  ExpectChildPasses([] {
    // A description that is not exact, one that is missing, a parameter the firmware lacks
    // (read one by one, and in lists).
    // The first drive names a second system tree beside its own, which takes the same
    // description: taken, their parameters come twice.
    drivesim::TDriveSim compatible({"--udp4", "--node=5,3,140,VXOS_VX2_V4S1_5"});
    drivesim::TDriveSim unknown({"--udp4", "--node=5,3,140,VXNONE_VX2_V1S0_0"});
    drivesim::TDriveSim lacking({"--udp4", "--no-parameter=4132"});
    drivesim::TDriveSim listsLacking({"--udp4", "--command-set=3", "--no-parameter=4132"});
    drivesim::TDriveSim workspaceDrive({"--udp4"});
    const TempFolder workspace;
    // The dialog's check for a compatible version finds no update server.
    const std::vector<std::string> noServer{"The update server could not be reached",
                                            "The list of older releases could not be fetched"};
    std::vector<std::string> twice = noServer;
    twice.push_back("String list does not allow duplicates");
    return SweepModalSteps({
        {.Name = "Login: descriptions not exact",
         .Open = LoginOf(compatible),
         .Step = ShownModal<TLoginMsgForm>,
         .Use = EndTheSecondDrive,
         .Allowed = twice},
        {.Name = "Login: description missing",
         .Open = LoginOf(unknown),
         .Step = ShownModal<TLoginMsgForm>,
         .Use = EndTheSecondDrive,
         .Allowed = noServer},
        // Read one by one the box asks, read in lists the window.
        {.Name = "Login: UPID missing",
         .Open = LoginOf(lacking),
         .Step = ShownModal<TMissing_UPID>,
         .Use = EndTheSecondDrive},
        // The offline logins of a configuration file: dropped on the commander, asked for.
        // The dialog keeps the user but not the password.
        {.Name = "Dropped configuration",
         .Open = Dropped(ConfigurationFile),
         .Use = EndTheSecondDrive,
         .Allowed = {"Wrong password!"}},
        {.Name = "Offline configuration file",
         .Open = DeviceOf("VorlixOffline"),
         .File = ConfigurationFile,
         .Use = EndTheSecondDrive},
        // The file chosen is no release's script.
        {.Name = "Create Offline of an older release",
         .Open = DeviceOf("VorlixCreateOfflineOldRel"),
         .Allowed = {"Invalid class typecast"}},
        {.Name = "Login: UPID missing in a list",
         .Open = LoginOf(listsLacking),
         .Step = MissingUPIDIgnoringAll,
         .Use = EndTheSecondDrive},
        // OK gives the drive USER without its password.
        {.Name = "Open Workspace: the drive's login",
         .Open = WorkspaceOf(workspaceDrive, workspace.Path() / "drive.vws"),
         .Step = [&workspace]() -> QDialog* {
           return ChooseFile(workspace.Path() / "drive.vws") ? nullptr : ShownModal<TPWDialogForm>();
         },
         .Use = EndTheSecondDrive,
         .Allowed = {"Wrong password!"}},
        // The compatible version's release matrix cannot be fetched without an update server.
        {.Name = "Login: the compatible version's matrix problem",
         .Open = LoginOf(unknown),
         .Step = CompatibleVersionChecked(ShownModal<TUpdateProbForm>),
         .Use = EndTheSecondDrive,
         .Allowed = noServer},
    });
  });
}

// The update functions' folders in Data, the test's own, and the server's certificate vouched for.
void UpdateFoldersIn(const fs::path& Data, const TTestCA& CA) {
  TUpdateHost& host = UpdateHost();
  for (const char* folder : {"Motors_7", "RepoData", "Firmware"}) fs::create_directories(Data / folder);
  host.MotorFilesFolder = PathToWide(Data / "Motors_7") + u"/";
  host.RepositoryFolder = PathToWide(Data / "RepoData") + u"/";
  host.FirmwareFolder = PathToWide(Data / "Firmware") + u"/";
  host.CAFile = CA.CAFile();
}

// The releases of the sample firmware's trees.
std::vector<TTestRelease> SampleReleases() {
  return {{"V4S1", "0", "VX2_V4S1", "1", {{"Readme.txt", "4.1"}}},
          {"V2S0", "0", "VX2_V2S0", "1", {{"Readme.txt", "2.0"}}},
          {"V3S2", "0", "VX2_V3S2", "1", {{"Readme.txt", "3.2"}}}};
}

// A drive whose tree has no description: the tree dialog fetches the releases of its other
// trees from an update server of the test, and once they are installed the login asks, in
// its job, whether to log in again.
TEST(ModalStepsProgram, TheLoginAsksToLogInAgainOutsideItsJob) {
  ExpectChildPasses([] {
    const TTestCA ca;
    const TempFolder served, data;
    const TPackageServer server(served.Path(), &ca);
    drivesim::TDriveSim unknown({"--udp4", "--node=5,3,140,VXNONE_VX2_V1S0_0"});
    const auto login = LoginOf(unknown);
    return SweepModalSteps({
        {.Name = "Login: log in again?",
         .Open =
             [&](const char* Device) {
               UpdateFoldersIn(data.Path(), ca);
               std::string matrix = MatrixHeader(UpdateHost().ProgramVersion);
               for (const TTestRelease& release : SampleReleases()) matrix += MatrixRow(release, server);
               WriteReleasePackages(served.Path(), SampleReleases(), matrix);
               WriteMatrixRepo(data.Path() / "RepoData", server.URL("Matrix.tgz"));
               return login(Device);
             },
         .Step = CompatibleVersionChecked([] { return static_cast<QDialog*>(nullptr); }),
         .Use = EndTheSecondDrive},
    });
  });
}

// ---- The program's own update ----

// The newer release's offer answered with "Download the new version" once it shows.
QDialog* DownloadOffered() {
  if (auto* offer = ShownModal<TSoftwareUploadForm>()) Later(offer->Button3);
  return nullptr;
}

// A file of the folder, gone before each run chooses it: the setup is waited for until it is there.
std::function<std::u16string()> FreshFile(const fs::path& File) {
  return [File] {
    fs::remove(File);
    return PathToWide(File);
  };
}

TEST(ModalStepsProgram, TheProgramsUpdateHoldsNoLogOut) {
  ExpectChildPasses([] {
    SetOpenDocumentHandler([](const std::filesystem::path&) { return true; });
    const TTestCA ca;
    const TempFolder site, saved;
    const TPackageServer server(site.Path(), &ca);
    WriteUpdateSite(site.Path(), server, std::string(1 << 16, 'S'));
    // The release as the server names it, the setup there or not.
    const auto release = [&](bool Newer, bool Setup) {
      return [&, Newer, Setup](const char* Device) {
        WriteReleaseInfo(site.Path(), server, Newer);
        if (Setup)
          WriteFile(site.Path() / "VorlixTalkSetup.run", "setup");
        else
          fs::remove(site.Path() / "VorlixTalkSetup.run");
        return Command("CheckForUpdates")(Device);
      };
    };
    const auto setup = FreshFile(saved.Path() / "VorlixTalkSetup.run");
    const char* const installQuestion = "succesfully downloaded! Do you want to install it?";
    return SweepModalSteps(
        {
            // "Download the new version" offers the setup's save dialog.
            {.Name = "Newer release offered", .Open = release(true, true), .Allowed = {"save dialog"}},
            {.Name = "The setup's save dialog",
             .Open = release(true, true),
             .Step = DownloadOffered,
             .File = setup,
             .Allowed = {installQuestion}},
            {.Name = "The setup's install question",
             .Open = release(true, true),
             .Step = DownloadOffered,
             .File = setup,
             .Through = {"save dialog"}},
            {.Name = "Up to date",
             .Open = release(false, true),
             .Step = NoDialog,
             .Boxes = {"Vorlix-Talk is up-to-date!"}},
            {.Name = "The setup's download failed",
             .Open = release(true, false),
             .Step = DownloadOffered,
             .File = setup,
             .Through = {"save dialog"},
             .Boxes = {"VorlixTalkSetup.run failed"}},
            {.Name = "The check failed",
             .Open =
                 [&](const char* Device) {
                   fs::remove(site.Path() / "vorlixtalk7releaseinfo.txt");
                   return Command("CheckForUpdates")(Device);
                 },
             .Step = NoDialog,
             .Boxes = {"vorlixtalk7releaseinfo.txt failed"}},
        },
        {}, [&](const fs::path& Dir) { UseUpdateServer(Dir, server, ca); });
  });
}

// ---- The motor files and the older releases ----

// The repository list of the one repository of the test, its date not yet set; none without a URL.
void OnlyRepository(const std::string& URL) {
  const WideString file = UpdateHost().RepositoryFolder + u"Repos.txt";
  fs::remove(WideToPath(file));
  if (!URL.empty()) SaveRepoInFile(file, {OwnRepositoryName, "", URL, "", 0}, GetKey());
}

// The motor updates' window checked with the test's repository chosen once it shows with
// nothing over it; then, with Copy, its new motor files copied ("Ok").
std::function<QDialog*()> MotorsChecked(bool Copy) {
  auto sincePressed = std::make_shared<int>(0);
  return [=]() -> QDialog* {
    auto* window = ShownModal<TUpdateMotorForm>();
    if (!window || !NowAndThen(*sincePressed)) return nullptr;
    if (window->MotListView->count() > 0) {
      if (Copy) Later(window->OkBtn);
      return nullptr;
    }
    window->RepoComboBox->setCurrentIndex(window->RepoComboBox->findText(OwnRepositoryName));
    emit window->RepoComboBox->activated(window->RepoComboBox->currentIndex());
    Later(window->DownloadBtn);
    return nullptr;
  };
}

// The older releases' window (shown on its own) with every release ticked and "OK" pressed once it lists them.
QDialog* ReleasesFetched() {
  static int sincePressed = 0;
  auto* window = ShownWindow<TOldReleaseWindow>();
  if (window && window->RelListView->count() > 0 && NowAndThen(sincePressed)) {
    window->SelectAllBtn->click();
    Later(window->OKBtn);
  }
  return nullptr;
}

// The matrix problem's window answered with Button once it shows.
std::function<QDialog*()> MatrixProblemAnswered(QPushButton* TUpdateProbForm::*Button) {
  return [Button]() -> QDialog* {
    if (auto* problem = ShownModal<TUpdateProbForm>()) Later(problem->*Button);
    return nullptr;
  };
}

// The matrix problem's "Change to local Package" pressed; then the local folder's dialog.
QDialog* LocalPackageAsked() {
  if (auto* ask = ShownModal<TAskPathWindow>()) return ask;
  return MatrixProblemAnswered(&TUpdateProbForm::ChangeToLocalBtn)();
}

// Sets Value to Changed for the case's runs; its Use gives the former back.
template <class T>
struct TChangedFor {
  T& Value;
  T Changed;
  std::shared_ptr<T> Former = std::make_shared<T>();

  std::function<bool(const char*)> Open(std::function<bool(const char*)> Then) const {
    return [*this, Then](const char* Device) {
      if (!Then(Device)) return false;
      *Former = std::exchange(Value, Changed);
      return true;
    };
  }
  std::function<void()> Use(std::function<void()> Then) const {
    return [*this, Then] {
      Then();
      Value = *Former;
    };
  }
};

TEST(ModalStepsProgram, TheMotorFilesAndOlderReleasesHoldNoLogOut) {
  ExpectChildPasses([] {
    SetOpenDocumentHandler([](const std::filesystem::path&) { return true; });
    const TTestCA ca;
    const TempFolder served, data;
    const TPackageServer server(served.Path(), &ca);
    // The motor package, the first motor's name with a separator of its own; and one whose
    // change log points outside it.
    WriteMotorPackage(served.Path() / "motors");
    WriteFile(served.Path() / "motors/trunk/Art_Description.csv",
              "0150-2501;VX-LM01\\23x80\r\n0150-2502;VX-LM01-37x120\r\n");
    PackFolder(served.Path() / "motors", served.Path() / "Motoren_7.tgz");
    WriteFile(served.Path() / "leaving/trunk/MotorLog.txt",
              "update_20240301\r\nPath;Min\r\n\\..\\..\\Motors\\VXLM\\0150-2501_20240301.adf;30\r\n");
    PackFolder(served.Path() / "leaving", served.Path() / "Leaving.tgz");
    const std::vector<TTestRelease> releases{{"V4S1", "0", "VX2_V4S1", "1", {{"Readme.txt", "4.1"}}}};
    drivesim::TDriveSim unknown({"--udp4", "--node=5,3,140,VXNONE_VX2_V1S0_0"});
    // The matrix the repository names, served or not.
    const auto matrix = [&](const char* Package, std::function<bool(const char*)> Then) {
      return [&, Package, Then](const char* Device) {
        UpdateFoldersIn(data.Path(), ca);
        std::string rows = MatrixHeader(UpdateHost().ProgramVersion);
        for (const TTestRelease& release : releases) rows += MatrixRow(release, server);
        WriteReleasePackages(served.Path(), releases, rows);
        WriteMatrixRepo(data.Path() / "RepoData", server.URL(Package));
        return Then(Device);
      };
    };
    const auto motors = [&](const std::string& Package, std::function<void()> Before = nullptr) {
      return [&, Package, Before](const char* Device) {
        UpdateFoldersIn(data.Path(), ca);
        OnlyRepository(Package.empty() ? "" : server.URL(Package));
        if (Before) Before();
        return Command("CheckMotorUpdateAct")(Device);
      };
    };
    // A file where the copy's motor family folder would go.
    const auto fileInTheWay = [&] {
      fs::remove_all(data.Path() / "Motors_7/VXLM");
      WriteFile(data.Path() / "Motors_7/VXLM", "in the way");
    };
    const fs::path blocked = data.Path() / "no-folder";
    WriteFile(blocked, "a file");
    const TChangedFor<WideString> noMotorFolder{UpdateHost().MotorFilesFolder, PathToWide(blocked / "Motors_7/")};
    const TChangedFor<WideString> noFirmwareFolder{UpdateHost().FirmwareFolder, PathToWide(blocked / "Firmware/")};
    const auto olderReleases = Command("UpdateOldReleasesAct");
    // The fetch of a matrix the server does not have, once more after its problem.
    const char* const noMatrix = "The update server could not be reached";
    // Each file's copy fails; the window then says which did.
    const std::vector<std::string> copied{"Error code 4D41494E", "copied under their own names", "could not be copied"};
    return SweepModalSteps({
        {.Name = "Motor updates without a repository list",
         .Open = motors(""),
         .Step = NoDialog,
         .Boxes = {"No repo file exists!"}},
        {.Name = "Motor updates, a change log leaving the package",
         .Open = motors("Leaving.tgz"),
         .Step = MotorsChecked(false),
         .Boxes = {"point outside the package"}},
        {.Name = "Motor updates, the copy's outcome",
         .Open = motors("Motoren_7.tgz"),
         .Step = MotorsChecked(true),
         .Boxes = {"copied under their own names"}},
        {.Name = "Motor updates, a copy failed",
         .Open = motors("Motoren_7.tgz", fileInTheWay),
         .Step = MotorsChecked(true),
         .Allowed = copied,
         .Boxes = {"Error code 4D41494E"}},
        {.Name = "Older Releases without the matrix's repository",
         .Open =
             [&](const char* Device) {
               UpdateFoldersIn(data.Path(), ca);
               fs::remove(data.Path() / "RepoData/MatrixRepo.txt");
               return olderReleases(Device);
             },
         .Step = NoDialog,
         .Use = CloseOlderReleases,
         .Boxes = {"MatrixRepo.txt is missing"}},
        {.Name = "Older Releases, the motor folder missing",
         .Open = noMotorFolder.Open(matrix("Matrix.tgz", olderReleases)),
         .Step = NoDialog,
         .Use = noMotorFolder.Use(CloseOlderReleases),
         .Boxes = {"is not writable or does not exists"}},
        {.Name = "Older Releases, Change to local Package",
         .Open = matrix("NoMatrix.tgz", olderReleases),
         .Step = LocalPackageAsked,
         .Use = CloseOlderReleases,
         .Allowed = {noMatrix}},
        {.Name = "Older Releases, the release's folder cannot be made",
         .Open = noFirmwareFolder.Open(matrix("Matrix.tgz", olderReleases)),
         .Step = ReleasesFetched,
         .Use = noFirmwareFolder.Use(CloseOlderReleases),
         .Boxes = {"was not possible to create."}},
        {.Name = "Login: the compatible version's matrix missing",
         .Open = matrix("NoMatrix.tgz", LoginOf(unknown)),
         .Step = CompatibleVersionChecked(MatrixProblemAnswered(&TUpdateProbForm::OkBtn)),
         .Use = EndTheSecondDrive,
         .Allowed = {noMatrix},
         .Boxes = {"The list of older releases could not be fetched"}},
    });
  });
}

// ---- The logins' own windows ----

// The login dialog, once shown, as Fill leaves it, then "OK" pressed.
std::function<bool(const char*)> LoginDialogWith(std::function<void(TDeviceLoginDialog&)> Fill) {
  return [Fill](const char* Device) {
    if (!Trigger("LoginAct", Device)) return false;
    WhenShown<TDeviceLoginDialog>([Fill](TDeviceLoginDialog& Dialog) {
      FillLoginFields(Dialog, 1, "GUEST", "", 0x7F000001);  // its OK only checks
      Fill(Dialog);
      Later(Dialog.OKBtn);
    });
    return true;
  };
}

// The login dialog filled for the drive at Address with the user and password.
std::function<bool(const char*)> LoginDialogWith(const char* User, const char* Password, std::uint32_t Address) {
  return LoginDialogWith([=](TDeviceLoginDialog& Dialog) {
    Dialog.UserEdt->setText(User);
    Dialog.PasswordEdt->setText(Password);
    Dialog.IP4Edit->SetIPValue(Address);
  });
}

// The login dialog's "..." of an offline configuration file pressed once the dialog shows;
// then the file dialog.
QDialog* OfflineFileAsked() {
  static int sincePressed = 0;
  if (auto* files = ShownModal<QFileDialog>()) return files;
  if (auto* login = ShownModal<TDeviceLoginDialog>(); login && NowAndThen(sincePressed)) {
    login->OfflineRadio->setChecked(true);
    Later(login->OfflineBtn);
  }
  return nullptr;
}

// A file of that text, written on first use.
fs::path TextFile(const char* Name, const char* Text) {
  const fs::path file = fs::temp_directory_path() / (std::to_string(getpid()) + "-" + Name);
  if (!fs::exists(file)) WriteFile(file, Text);
  return file;
}

// The file chosen in the open dialog once it shows.
std::function<QDialog*()> Chosen(fs::path File) {
  return [File]() -> QDialog* {
    ChooseFile(File);
    return nullptr;
  };
}

// A workspace of the one drive Second, which a user logs in to as GUEST.
fs::path WorkspaceFile(const drivesim::TDriveSim& Second) {
  const fs::path file = fs::temp_directory_path() / (std::to_string(getpid()) + "-drive.vws");
  std::ofstream(file) << "[D /Info [D /Type 'Vorlix Workspace' /Version 1 ] /Devices [A [D /PortName 'ETH' "
                      << "/IPAddress 2130706433 /DevMACID 0 /UDPPort " << Second.Udp4Ports().at(0)
                      << " /UserName 'GUEST' /Password '' ] ] ]\r\n";
  return file;
}

// "Open Workspace" of Workspace once the login's progress window shows (it leaves the
// commander to the user); then the file chosen once the file dialog shows.
std::function<QDialog*()> WorkspaceWhileLoggingIn(fs::path Workspace) {
  auto sincePressed = std::make_shared<int>(0);
  return [=]() -> QDialog* {
    if (ChooseFile(Workspace)) return nullptr;
    if (ShownWindow<TLoginInfoForm>() && NowAndThen(*sincePressed)) Trigger("OpenWorkSpace", TModalStepSweep::Drive);
    return nullptr;
  };
}

TEST(ModalStepsProgram, TheLoginsOwnWindowsHoldNoLogOut) {
  ExpectChildPasses([] {
    SetOpenDocumentHandler([](const std::filesystem::path&) { return true; });
    drivesim::TDriveSim second({"--udp4"});
    drivesim::TDriveSim slow({"--udp4"});
    slow.Set("delay=20");
    const std::uint32_t here = 0x7F000001;
    return SweepModalSteps({
        {.Name = "Login dialog: wrong password",
         .Open = LoginDialogWith("DEVELOPER", "wrong", here),
         .Step = NoDialog,
         .Boxes = {"Wrong password!"}},
        {.Name = "Login dialog: unknown login ID", .Open = LoginDialogWith("NOBODY", "", here), .Step = NoDialog},
        {.Name = "Login dialog: address 0.0.0.0", .Open = LoginDialogWith("GUEST", "", 0), .Step = NoDialog},
        {.Name = "Login dialog: an address field empty",
         .Open = LoginDialogWith([](TDeviceLoginDialog& Dialog) {
           Dialog.IP4Edit->findChildren<QLineEdit*>().front()->clear();
         }),
         .Step = NoDialog},
        {.Name = "Login dialog: no IPv6 address",
         .Open = LoginDialogWith([](TDeviceLoginDialog& Dialog) {
           Dialog.EthVersionSwitch->SetState(tssOn);
           Dialog.IPv6CmbBox->clear();
           Dialog.IPv6CmbBox->setEditText("");
         }),
         .Step = NoDialog},
        {.Name = "Login dialog: offline file", .Open = Command("LoginAct"), .Step = OfflineFileAsked},
        // USER's password is the drive's.
        {.Name = "Login of another drive failed",
         .Open = LoginOf(second, "USER", "wrong"),
         .Step = NoDialog,
         .Use = EndTheSecondDrive},
        // Its Abort, pressed while the second drive still reads its parameters, is told.
        {.Name = "Login's progress window",
         .Open = LoginOf(slow),
         .Step = ShownWindow<TLoginInfoForm>,
         .Use = EndTheSecondDrive,
         .Allowed = {"Login process aborted by user!"}},
        {.Name = "Dropped file that is no configuration",
         .Open = Dropped([] { return PathToWide(TextFile("dropped.vxc2", "no configuration")); }),
         .Step = NoDialog},
        // The file chosen is no release's script.
        {.Name = "Create Offline of an older release failed",
         .Open = DeviceOf("VorlixCreateOfflineOldRel"),
         .Step = Chosen(TextFile("release.stx", "no release"))},
        {.Name = "Open Workspace while a login runs",
         .Open = LoginOf(slow),
         .Step = WorkspaceWhileLoggingIn(WorkspaceFile(second)),
         .Use = EndTheSecondDrive},
    });
  });
}

TEST(ModalStepsProgram, TheEthernetScanHoldsNoLogOut) {
  ExpectChildPasses([] {
    SetOpenDocumentHandler([](const std::filesystem::path&) { return true; });
    drivesim::TDriveSim scanned({std::string("--udp4=") + ScannedAddress + ":" + std::to_string(ScanPort)});
    return SweepModalSteps({
        {.Name = "ETH scan without a network interface",
         .Open = Scan([] {
           ScanOnLoopback();
           MainForm->AdapterForm->ReadAdapters = [](AnsiString&, TAdapterInfoList& List) { List.clear(); };
         }),
         .Step = NoDialog},
        {.Name = "ETH scan: the scan list",
         .Open = Scan(ScanOnLoopback),
         .Step = Scanned(ShownModal<TETHLoginForm>),
         .Use = EndTheSecondDrive,
         // Its logins keep the user the list shows, DEVELOPER, but no password.
         .Allowed = {"Wrong password!"}},
    });
  });
}

}  // namespace program_steps
