// The whole program in a child process of a test, offscreen, on a program folder of the
// staged data whose drives (drivesim) already run, and the steps that drive it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "CutTexts.h"
#include "InChild.h"
#include "Launcher.h"
#include "OffscreenApp.h"
#include "TempFolder.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "devices/DeviceManager.h"
#include "devices/forms/LoginInfoForm.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "platform/Sanitizers.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"
#include "ui/forms/IpAddressEdit.h"
#include "ui/forms/ToggleSwitch.h"

namespace vt::test {

namespace fs = std::filesystem;

// The serial port of the staged settings' automatic login: drivesim's pseudo-terminal in
// the program folder.
inline constexpr const char* DrivePtyName = "drive1.pty";

// drivesim's option that serves the drive on that port of the program folder Dir.
inline std::string DrivePty(const TempFolder& Dir) { return "--pty=" + (Dir.Path() / DrivePtyName).string(); }

// The staged data linked into Dir; the program's path there. The program finds its folder
// through its own file, so it is linked hard (copied across file systems) when it is to run.
inline fs::path ProgramFolder(const fs::path& Dir, bool WithProgram = false) {
  const fs::path staged = fs::path(VT_PROGRAM).parent_path();
  for (const auto& entry : fs::directory_iterator(staged)) {
    const std::string name = entry.path().filename().string();
    if (name != "vorlixtalk" && name != DrivePtyName) fs::create_symlink(entry.path(), Dir / name);
  }
  if (WithProgram) {
    std::error_code ec;
    fs::create_hard_link(VT_PROGRAM, Dir / "vorlixtalk", ec);
    if (ec) fs::copy_file(VT_PROGRAM, Dir / "vorlixtalk");
  }
  return Dir / "vorlixtalk";
}

inline bool Started(const char* Name) {
  TDeviceManager* manager = DeviceManager();
  return manager->DeviceExists(Name) && manager->GetDevice(Name)->State() == dstStarted;
}

inline TModuleService* ModuleServiceOf(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TModuleService>("ModuleService");
}

// The drive's service of that class and name once it has started; none until then.
template <class T>
T* StartedService(const char* Device, const char* Name) {
  auto* service = DeviceManager()->GetDevice(Device)->Sibling<T>(Name);
  return service && service->ServiceStatus() == dsStarted ? service : nullptr;
}

// The drive's module service once it has started and runs no command; none until then.
inline TModuleService* IdleModule(const char* Device) {
  TModuleService* module = StartedService<TModuleService>(Device, "ModuleService");
  return module && module->ExecuteIdle() && module->ExecuteCommand() == ecIdle ? module : nullptr;
}

// The drive's firmware runs, as its status service knows.
inline bool Running(const char* Device) {
  const auto* status = StartedService<TStatusService>(Device, "StatusService");
  return status && status->GetRunning();
}

// The commander window shown, none while there is none.
inline TTreeAppForm* TheCommander() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* commander = dynamic_cast<TTreeAppForm*>(w); commander && commander->isVisible()) return commander;
  return nullptr;
}

// Every commander window shown.
inline std::vector<TTreeAppForm*> Commanders() {
  std::vector<TTreeAppForm*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* commander = dynamic_cast<TTreeAppForm*>(w); commander && commander->isVisible())
      found.push_back(commander);
  return found;
}

// The form of the view a commander shows now, none while it shows another kind. The view
// lends the form's panels to the window: the form itself is no child of it.
template <class T>
T* ShownIn(const TTreeAppForm* Commander) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* form = dynamic_cast<T*>(w); form && form->AppView && form->AppView == Commander->CurrentView())
      return form;
  return nullptr;
}

// The modal dialog of that class shown now, none without one.
template <class T>
T* ShownModal() {
  auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
  return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The window of that class shown now on its own, none while there is none.
template <class T>
T* ShownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = dynamic_cast<T*>(w); window && window->isVisible()) return window;
  return nullptr;
}

// The path of the drive's node in the commander's tree: its own path, or its caption while it
// has none.
inline AnsiString DriveNodePath(const char* Device) {
  const TDevice* device = DeviceManager()->GetDevice(Device);
  return "Project:\\\\" + (device->GetDevicePath().empty() ? device->GetModelCaption() : device->GetDevicePath());
}

// The commander has made the selection that a login ends with: the device manager's notice
// of the drive served, and an entry below the drive selected (its control panel, its
// parameters or the entry the program was started with). The notice may come after the
// program is ready, and its selection replaces a page chosen before it; until the tree
// lists the drive's entries, the selection waits on the drive's node or above it.
inline bool LoginSelectionMade(const char* Device) {
  TTreeAppForm* commander = TheCommander();
  if (!commander || !Started(Device) || DeviceManager()->DevManProvider().UpdateRequest()) return false;
  return commander->EntryManager()->GetPathStr().starts_with(DriveNodePath(Device) + "\\");
}

// Shows Device in the commander's device selector; false while there is no commander or
// the selector does not list the device yet.
inline bool SelectInDeviceCbo(const char* Device) {
  TTreeAppForm* commander = TheCommander();
  if (!commander) return false;
  const int index =
      commander->DeviceCbo->findText(QString::fromStdString(DeviceManager()->GetDevice(Device)->GetModelCaption()));
  if (index < 0) return false;
  if (commander->DeviceCbo->currentIndex() != index) commander->DeviceCbo->setCurrentIndex(index);
  return true;
}

// Chooses the drive in the device selector as a user does; true once the commander's
// current device is it (the tree may follow only at its next update).
inline bool ChooseDevice(const char* Device) {
  TTreeAppForm* commander = TheCommander();
  if (!commander) return false;
  TDevice* device = DeviceManager()->GetDevice(Device);
  const int index = commander->DeviceCbo->findText(QString::fromStdString(device->GetModelCaption()));
  if (index < 0) return false;
  if (commander->CurrentDevice() != device) {
    commander->DeviceCbo->setCurrentIndex(index);
    emit commander->DeviceCbo->activated(index);
  }
  return commander->CurrentDevice() == device;
}

// The form of the commander's page of the drive's entry (a path below the drive's node),
// once it shows; the drive and the page are chosen until then.
template <class T>
T* EntryPage(const char* Device, const std::string& Entry) {
  if (!ChooseDevice(Device)) return nullptr;
  TTreeAppForm* commander = TheCommander();
  const AnsiString path = DriveNodePath(Device) + "\\" + Entry;
  if (commander->EntryManager()->GetPathStr() != path) {
    commander->EntryManager()->SetPathStr(path);
    return nullptr;
  }
  return ShownIn<T>(commander);
}

// Clicks the button, or triggers the action, from the event loop: a step it opens is no
// part of the tick that asked for it.
template <class T>
void Later(T* Control) {
  if constexpr (std::is_base_of_v<QAction, T>)
    QTimer::singleShot(0, Control, &QAction::trigger);
  else
    QTimer::singleShot(0, Control, &QAbstractButton::click);
}

// Later, once the control is enabled; false until then.
template <class T>
bool LaterWhenEnabled(T* Control) {
  if (!Control->isEnabled()) return false;
  Later(Control);
  return true;
}

// Triggers the commander's action for the drive from the event loop, once it is enabled;
// the drive is chosen in the device selector as a user does, so the tree selects it.
inline bool Trigger(const char* Name, const char* Device) {
  if (!ChooseDevice(Device)) return false;
  TTreeAppForm* commander = TheCommander();
  commander->ActionListUpdate();
  return LaterWhenEnabled(commander->Action(Name));
}

// Chooses File in the open dialog shown, typed into its name box (the folder's model
// loads on its own time); false while none is shown.
inline bool ChooseFile(const fs::path& File) {
  auto* files = ShownModal<QFileDialog>();
  if (!files) return false;
  files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File.string()));
  static_cast<QDialog*>(files)->accept();  // as the dialog's Open button does
  return true;
}

// The login's window shows Text; no window, made by the login's first line, shows none.
inline bool Shows(const TMainForm& Form, const char* Text) {
  return Form.LoginInfoForm && Form.LoginInfoForm->Memo1->toPlainText().contains(QString::fromUtf8(Text));
}

// The first row of the list with that caption; none without one or without a list.
inline QTreeWidgetItem* Row(QTreeWidget* List, const char* Caption) {
  const QList<QTreeWidgetItem*> rows = List ? List->findItems(Caption, Qt::MatchExactly) : QList<QTreeWidgetItem*>();
  return rows.isEmpty() ? nullptr : rows.front();
}

// Whether the drive logged a line with Text.
inline bool Logged(const drivesim::TDriveSim& Sim, const std::string& Text) {
  for (const std::string& line : Sim.LogLines())
    if (line.find(Text) != std::string::npos) return true;
  return false;
}

// Saves the window as it is drawn now as Name in the build's screenshot folder, with the
// texts of it that are cut beside it (Name.cuts.txt) and on the error output; returns them.
inline std::vector<std::string> Screenshot(QWidget* Window, const char* Name) {
  fs::create_directories(VT_SCREENSHOT_DIR);
  Window->grab().save(QString(VT_SCREENSHOT_DIR) + "/" + Name);
  const std::vector<std::string> cuts = CutTexts(Window);
  const fs::path report = fs::path(VT_SCREENSHOT_DIR) / (std::string(Name) + ".cuts.txt");
  fs::remove(report);
  if (cuts.empty()) return cuts;
  std::FILE* file = std::fopen(report.c_str(), "w");
  for (const std::string& cut : cuts) {
    std::fprintf(stderr, "%s: %s\n", Name, cut.c_str());
    if (file) std::fprintf(file, "%s\n", cut.c_str());
  }
  if (file) std::fclose(file);
  return cuts;
}

// The password the program knows for DEVELOPER (it keeps only its digest).
constexpr const char* DeveloperPassword = "Vorlix-Develop!2026";

// The login dialog's fields as a user fills them: Ethernet, IPv4 Address on Port, the user
// and the password.
inline void FillLoginFields(TDeviceLoginDialog& Dialog, std::uint16_t Port, const char* User, const char* Password,
                            std::uint32_t Address) {
  Dialog.findChild<QRadioButton*>("ETHRadio")->setChecked(true);
  Dialog.findChild<TToggleSwitch*>("EthVersionSwitch")->SetState(tssOff);
  Dialog.findChild<TIP4Edit*>("IP4Edit")->SetIPValue(Address);
  Dialog.findChild<QCheckBox*>("DefPortChkBox")->setChecked(false);
  Dialog.findChild<QLineEdit*>("IPPortEdit")->setText(QString::number(Port));
  Dialog.findChild<QLineEdit*>("UserEdt")->setText(User);
  Dialog.findChild<QLineEdit*>("PasswordEdt")->setText(Password);
}

// The login dialog as a user fills it: Ethernet, IPv4 127.0.0.1 (or Address) on Port, GUEST or
// another user, then OK; false while it is not shown.
inline bool FillLoginDialog(TMainForm& Form, std::uint16_t Port, const char* User = "GUEST", const char* Password = "",
                            std::uint32_t Address = 0x7F000001) {
  TDeviceLoginDialog* dialog = Form.LoginDialog();
  if (!dialog->isVisible()) return false;
  FillLoginFields(*dialog, Port, User, Password, Address);
  dialog->findChild<QPushButton*>("OKBtn")->click();
  return true;
}

// The program's main window in the child, on a program folder whose drives already run,
// with every message box's text kept in Errors, and the steps that drive it.
class TChildProgram {
 public:
  // Platform may name the offscreen screens, as TOffscreenApp's does.
  TChildProgram(const TempFolder& Home, const TempFolder& Dir, const fs::path& Program,
                std::vector<std::string> Args = {}, const char* Platform = "offscreen")
      : FHome(Home.Path()), FDir(Dir.Path()), App(Home.Path(), Platform), Form(PathToWide(Program), std::move(Args)) {
    Form.FormCreate();
    AnswerMessages(mrOk);
  }

  // Every message box from now on is answered with Answer, its text kept in Errors.
  void AnswerMessages(TModalResult Answer) {
    SetMessageDlgHandler([this, Answer](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Errors.push_back(WideToUtf8(Text));
      return Answer;
    });
  }

  // The texts of the plain messages shown are kept in Errors too.
  void KeepShownMessages() {
    SetShowMessageHandler([this](const std::u16string& Text) { Errors.push_back(WideToUtf8(Text)); });
  }

  // Ends the child: 0 when every step was seen, else the number of the step that was not.
  [[noreturn]] void Finish(int Code) {
    const QString memo = Form.LoginInfoForm ? Form.LoginInfoForm->Memo1->toPlainText() : QString("(no window)");
    std::fprintf(stderr, "step %d, memo: %s\n", Step, memo.toUtf8().constData());
    for (const std::string& error : Errors) std::fprintf(stderr, "error box: %s\n", error.c_str());
    const TModelItem* root = DeviceManager()->ModelManager().Root();
    for (int i = 0; i < root->GetChildCount(); ++i)
      std::fprintf(stderr, "tree entry: %s\n", root->GetChild(i)->Caption().c_str());
    for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
      std::fprintf(stderr, "drive: %s\n", DeviceManager()->GetDeviceAtIndex(i)->Name().c_str());
    std::error_code ec;
    fs::remove_all(FDir, ec);
    fs::remove_all(FHome, ec);
    drivesim::TDriveSim::RemoveEveryFolder();
    std::fflush(stderr);
    std::_Exit(Code);
  }

  // True once asked a few ticks in a row while Ready held and no box came: a box that a
  // scheduler's step shows comes from the event loop once that step has ended, so a tick that
  // sees a job or a state end sees its box only later. Ask it before checking Errors.
  bool Settled(bool Ready = true) {
    const bool quiet = Ready && Errors.size() == FErrorsSeen;
    FErrorsSeen = Errors.size();
    FQuietTicks = quiet ? FQuietTicks + 1 : 0;
    if (FQuietTicks < 3) return false;
    FQuietTicks = 0;
    return true;
  }

  // The program is ready and the drive of that name started.
  bool Ready(const char* Device) const { return Started(Device) && Form.MainState == TMainForm::stReady; }
  // Ready, and the commander has made its own selection after the drive's login: a page
  // the test selects from now on stays.
  bool ReadyToSelect(const char* Device) const { return Ready(Device) && LoginSelectionMade(Device); }

  void Login() {
    QTimer::singleShot(0, [this] { Form.CreateDevice(nullptr, "VorlixOnline"); });
  }

  // The dialog as a user fills it (see FillLoginDialog).
  bool FillDialog(std::uint16_t Port, const char* User = "GUEST", const char* Password = "",
                  std::uint32_t Address = 0x7F000001) {
    return FillLoginDialog(Form, Port, User, Password, Address);
  }

  // Steps 1 and 2 of a run that logs in over UDP: once Box1 is up and the commander
  // shown, the login dialog opened, then filled as a user fills it; true from step 3 on.
  bool LoggedIn(std::uint16_t Port, const char* User, const char* Password = "") {
    if (Step > 2) return true;
    if (Step == 1 && Ready("Box1") && TheCommander()) {
      Login();
      ++Step;
    } else if (Step == 2 && FillDialog(Port, User, Password)) {
      ++Step;
    }
    return false;
  }

#ifdef VT_ADDRESS_SANITIZER
  static constexpr int DeadlineSeconds = 600;  // whole programs run ten to twenty times slower there
#else
  static constexpr int DeadlineSeconds = 240;
#endif

  // Runs the program with Tick called every 20 ms; Tick finishes the child, else the
  // deadline (generous: sanitizer builds on a loaded machine run many times slower) or the
  // program's end does (with EndCode, or what AtEnd says then).
  [[noreturn]] void Drive(const std::function<void()>& Tick) {
    RunPolled(Form, std::chrono::seconds(DeadlineSeconds), [this] { Finish(Step); }, Tick);
    Finish(AtEnd ? AtEnd() : EndCode);
  }

 private:
  const fs::path FHome, FDir;
  std::size_t FErrorsSeen = 0;
  int FQuietTicks = 0;

 public:
  const TOffscreenApp App;
  TMainForm Form;
  std::vector<std::string> Errors;
  int Step = 1;
  // The child's code when the program ends by itself.
  int EndCode = 100;
  std::function<int()> AtEnd;
};

}  // namespace vt::test
