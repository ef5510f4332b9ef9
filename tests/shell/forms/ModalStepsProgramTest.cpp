// The modal steps of the program's own windows (the logins, the ETH scan, the comparison,
// the updates, the tools), each with the drive going while it is open (see
// ModalStepSweep.h).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include "ModalStepSweep.h"
#include "ReleaseRepository.h"
#include "ShownWindows.h"
#include "devices/forms/LoginMessageForm.h"
#include "parameters/forms/MissingUPIDForm.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "platform/OpenDocument.h"
#include "sl/values/Arrays.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"
#include "update/forms/AddRepoForm.h"
#include "update/forms/OldReleaseWindow.h"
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

// The configuration file dropped on the commander, as from a file manager (Qt gives the
// drop to the window that took the drag's entry).
bool DropConfiguration(const char*) {
  QTimer::singleShot(0, [] {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(ConfigurationFile()))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(TheCommander(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(TheCommander(), &drop);
  });
  return true;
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

TEST(ModalStepsProgram, NothingReachesTheDriveThatWentWhileAStepWasOpen) {
  ExpectChildPasses([] {
    SetOpenDocumentHandler([](const std::filesystem::path&) { return true; });
    return SweepModalSteps({
        // The dialog keeps the user but not the password: its login fails as such.
        {.Name = "Login of another drive", .Open = Command("LoginAct"), .Allowed = {"Wrong password!"}},
        // Nothing answers a scan on loopback.
        {.Name = "ETH scan", .Open = Command("ETHScanningAct"), .Allowed = {"No drive answered the Ethernet scan"}},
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
         .Open = DropConfiguration,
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
               // The update functions' folders are the test's own.
               TUpdateHost& host = UpdateHost();
               for (const char* folder : {"Motors_7", "RepoData", "Firmware"})
                 fs::create_directories(data.Path() / folder);
               host.MotorFilesFolder = PathToWide(data.Path() / "Motors_7") + u"/";
               host.RepositoryFolder = PathToWide(data.Path() / "RepoData") + u"/";
               host.FirmwareFolder = PathToWide(data.Path() / "Firmware") + u"/";
               host.CAFile = ca.CAFile();
               std::string matrix = MatrixHeader(host.ProgramVersion);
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

}  // namespace program_steps
