// The sweep of modal steps, in the whole program in a child process offscreen: each step a
// user reaches (a dialog's exec, a question, a file dialog) is opened on the object of a
// drive logged in afresh over UDP as DEVELOPER; while it is open the drive goes (the
// commander's log-out, run to its end inside the step as a script's DestroyDevice would
// be), or only the object is removed; then the step is closed with one of its buttons, each in its
// own run, and the window it came from is used again. Nothing may reach what went (the
// sanitizer run), ask anything more or report anything.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "platform/OpenDialog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/pagelayout/PrintDialog.h"

namespace vt::test {

// How what the step was opened for goes while it is open.
enum class TGoing {
  LogOut,  // the commander's log-out of the drive, run to its end inside the step
  Remove,  // only the object, by the case's Remove
};

struct TModalStepCase {
  std::string Name;
  // Brings up the window the step comes from and opens the step, polled every tick on the
  // logged-in drive (its name given) until it returns true.
  std::function<bool(const char* Device)> Open;
  // Frees only the object the step was opened for, as another commander window does;
  // none when it cannot go on its own.
  std::function<void(const char* Device)> Remove = nullptr;
  // The dialog that is the step once it shows, none until then; by default any modal
  // dialog (a question or a file dialog is found through its handler). A step opened from
  // inside another dialog names its own here.
  std::function<QDialog*()> Step = [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); };
  // The file a file dialog's first button chooses (an open dialog's must exist); by
  // default a text file of one line.
  std::function<std::u16string()> File = nullptr;
  // Uses the window the step came from again, after every shown window was drawn anew
  // and the commander's actions updated.
  std::function<void()> Use = [] {};
  // Texts a box may show after the going that are no report of a fault (a notice that
  // the drive went).
  std::vector<std::string> Allowed;
  // A pop-up menu that is the step once it shows, none until then (then Step is not
  // asked); it is closed with each of its enabled commands, then Escape.
  std::function<QMenu*()> Menu = nullptr;
  // Texts of the questions on the way to the step, each answered with its first button
  // (Yes) before the step opens.
  std::vector<std::string> Through;
  // Texts of plain boxes (ShowMessage) that are the step once the case has opened it; any
  // other box is a report.
  std::vector<std::string> Boxes;
  // The user the drive is logged in as, and the password (a step only that user reaches).
  std::string User = "DEVELOPER";
  std::string Password = DeveloperPassword;
  // Object names of the step's buttons that end the program: their runs are left to a
  // test of its own.
  std::vector<std::string> Ending;
};

// What lives only as long as the run of the sweep that made it: a helper's poll parented by
// it cannot act on a later run's windows.
inline QObject*& ThisRun() {
  static QObject* run = new QObject(qApp);
  return run;
}

// Ends what the run made and begins the next one's.
inline void EndThisRun() { delete std::exchange(ThisRun(), new QObject(qApp)); }

// Calls Done from the event loop every 20 ms (a modal dialog's loop runs it too) until it
// returns true, for as long as the run lasts; a step Done opens holds no further poll.
inline void PollInThisRun(std::function<bool()> Done) {
  QTimer::singleShot(20, ThisRun(), [Done = std::move(Done)]() mutable {
    if (!Done()) PollInThisRun(std::move(Done));
  });
}

// Once a modal dialog of the class shows, Then runs on it.
template <class T>
void WhenShown(std::function<void(T&)> Then) {
  PollInThisRun([Then = std::move(Then)] {
    T* dialog = ShownModal<T>();
    if (dialog) Then(*dialog);
    return dialog != nullptr;
  });
}

// Clicks Button once it shows and takes clicks (a transfer's Cancel).
inline void ClickOnceShown(QAbstractButton* Button) {
  PollInThisRun([Button = QPointer<QAbstractButton>(Button)] {
    if (Button && !(Button->isVisible() && Button->isEnabled())) return false;
    if (Button) Button->click();
    return true;
  });
}

// True every 50th tick it is asked, Ticks counting them: a press whose step has not shown
// yet is not repeated.
inline bool NowAndThen(int& Ticks) {
  if (++Ticks < 50) return false;
  Ticks = 0;
  return true;
}

// The commander's command of that name on the drive, once it is enabled.
inline std::function<bool(const char*)> Command(const char* Name) {
  return [Name](const char* Device) { return Trigger(Name, Device); };
}

// A step that is no dialog (a file dialog's or a box's handler).
inline QDialog* NoDialog() { return nullptr; }

// The dialog of class TNext that follows a dialog of class T, which is filled by Fill and
// left with its button of that name (none: accepted) first; none while T is shown (a
// question or a file dialog of the program is found through its handler). A wait window
// between the two is no step of the case.
template <class T, class TNext = QFileDialog>
std::function<QDialog*()> After(const char* Button, std::function<void(T&)> Fill = nullptr) {
  return [Button, Fill]() -> QDialog* {
    T* first = ShownModal<T>();
    if (!first) return ShownModal<TNext>();
    if (!first->property("SweepLeaving").toBool()) {
      if (Fill) Fill(*first);
      first->setProperty("SweepLeaving", true);
      // Clicked again only once the click has returned: a box the click opens runs its own
      // loop, in which this is asked again.
      QTimer::singleShot(0, first, [first = QPointer<T>(first), Button] {
        if (Button)
          first->template findChild<QPushButton*>(Button)->click();
        else
          first->accept();
        if (first) first->setProperty("SweepLeaving", false);
      });
    }
    return nullptr;
  };
}

// The pop-up menu shown, none while there is none.
inline QMenu* ShownPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Saves the module's configuration into File once; true once the file is there.
inline bool SavedOnce(TModuleService& Module, const fs::path& File) {
  if (fs::exists(File)) return true;
  Module.SaveAllWithFeedback(File.string(), nullptr);
  return false;
}

// The text of From changed by Edit, written into To.
inline void EditText(const fs::path& From, const fs::path& To, const std::function<void(std::string&)>& Edit) {
  std::ifstream in(From);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  Edit(text);
  std::ofstream(To) << text;
}

// The drive's configuration saved into a file once Ready holds for the drive, its text
// changed by Edit (none: as saved), then loaded; true once the load has begun.
inline std::function<bool(const char*)> ConfigurationLoaded(std::function<bool(const char*)> Ready,
                                                            std::function<void(std::string&)> Edit = nullptr) {
  auto folder = std::make_shared<TempFolder>();
  auto saved = std::make_shared<int>(0);  // 1 once saved, -1 when the save failed
  return [=](const char* Device) {
    if (!Ready(Device) || *saved < 0) return false;
    const fs::path file = folder->Path() / "drive.vxc2";
    TModuleService* module = ModuleServiceOf(Device);
    if (*saved == 0) {
      if (module->ExecuteCommand() == ecIdle)
        module->SaveAllWithFeedback(file.string(), [saved](TDevice*, bool Success) { *saved = Success ? 1 : -1; });
      return false;
    }
    if (Edit) EditText(file, file, Edit);
    module->LoadAllWithFeedback(file.string(), [](TDevice*, bool) {});
    return true;
  };
}

// The program folder's folder of that name made the run's own, its entries linked, so that a
// case may change what it holds without changing the staged data; its path.
inline fs::path OwnProgramFolder(const char* Name) {
  const fs::path folder = fs::path(WideToUtf8(WorkDir)) / Name;
  if (!fs::is_symlink(folder)) return folder;
  const fs::path staged = fs::read_symlink(folder);
  fs::remove(folder);
  fs::create_directory(folder);
  for (const auto& entry : fs::directory_iterator(staged))
    fs::create_symlink(entry.path(), folder / entry.path().filename());
  return folder;
}

// Logs out a drive from inside a step: true once it has gone, within the deadline.
inline bool LogOutNow(const char* Device) {
  TTreeAppForm* commander = TheCommander();
  if (!ChooseDevice(Device)) return false;
  commander->ActionListUpdate();
  commander->Action("LogoutAct")->trigger();
  const QDeadlineTimer deadline(std::chrono::seconds(TChildProgram::DeadlineSeconds / 8));
  while (DeviceManager()->DeviceExists(Device)) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// A login of a second drive, as a user makes it through the commander: the login dialog,
// filled once shown. The logged-in drive goes while the login's question is open: the
// question, asked from inside the login's job, must not hold that log-out.
// User and Password: as the user types them.
inline std::function<bool(const char*)> LoginOf(const drivesim::TDriveSim& Second, const char* User = "DEVELOPER",
                                                const char* Password = DeveloperPassword) {
  return [&Second, User, Password](const char* Device) {
    if (!Trigger("LoginAct", Device)) return false;
    auto* fill = new QTimer(ThisRun());
    // Once this login's dialog has closed, filled or not, a later login is not this one's.
    QObject::connect(MainForm->LoginDialog(), &QDialog::finished, fill, &QObject::deleteLater);
    QObject::connect(fill, &QTimer::timeout, [fill, port = Second.Udp4Ports().at(0), User, Password] {
      if (FillLoginDialog(*MainForm, port, User, Password)) fill->deleteLater();
    });
    fill->start(20);
    return true;
  };
}

// A drive other than the first of the program, or none.
inline const TDevice* SecondDrive() {
  for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
    if (const TDevice* device = DeviceManager()->GetDeviceAtIndex(i); device->Name() != "Box1") return device;
  return nullptr;
}

// The second drive logged out once its login ended, when it went through, so that the next
// run logs it in afresh.
inline void EndTheSecondDrive() {
  // A question of the login on its way is left as Escape does; from a timer of its own, as
  // a dialog that opens inside the wait (the login dialog asked for again) runs its own loop.
  QTimer leave;
  QObject::connect(&leave, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        dialog && !dynamic_cast<TLoginInfoForm*>(dialog))
      dialog->reject();
  });
  leave.start(20);
  const QDeadlineTimer deadline(std::chrono::seconds(TChildProgram::DeadlineSeconds / 3));
  while (MainForm->MainState != TMainForm::stReady && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  leave.stop();
  // A drive that has just logged in may not be in the commander's selector yet.
  while (const TDevice* second = SecondDrive()) {
    if (deadline.hasExpired()) return;
    const AnsiString name = second->Name();  // the drive's own goes with it
    if (!LogOutNow(name.c_str())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
}

// The buttons of a dialog a user can press to close it, in the order of its layout.
inline std::vector<QAbstractButton*> ClosingButtons(QDialog* Dialog) {
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* button : Dialog->findChildren<QAbstractButton*>())
    if (button->isVisible() && button->isEnabled() && !button->isCheckable()) buttons.push_back(button);
  std::sort(buttons.begin(), buttons.end(), [](const QAbstractButton* A, const QAbstractButton* B) {
    const QPoint a = A->mapToGlobal(QPoint()), b = B->mapToGlobal(QPoint());
    return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
  });
  return buttons;
}

// The buttons a question offers, in the order of TMsgDlgBtn.
inline std::vector<TModalResult> OfferedAnswers(TMsgDlgButtons Buttons) {
  std::vector<TModalResult> answers;
  for (int b = mbYes; b <= mbIgnore; ++b)
    if (Buttons & MsgDlgButton(static_cast<TMsgDlgBtn>(b))) answers.push_back(ButtonResult(static_cast<TMsgDlgBtn>(b)));
  return answers;
}

// Runs every case with each going and each button of its step; 0 when all held, else the
// case's number times 100 plus its step (each run is named on the error output first, and
// a fault found with what it was).
class TModalStepSweep {
 public:
  static constexpr const char* Drive = "BOX2";  // the name the program gives the UDP login

  // DriveOptions: drivesim's options for the drive logged in (a safety module, a protocol).
  // Staged changes the program folder before the program starts (its own program settings).
  explicit TModalStepSweep(std::vector<TModalStepCase> Cases, std::vector<std::string> DriveOptions = {},
                           const std::function<void(const fs::path& Dir)>& Staged = nullptr)
      : FCases(std::move(Cases)), FProgram(StagedProgram(FDir.Path(), Staged)),
        FSerial({DrivePty(FDir), "--user-password="}), FUdp(Udp4(std::move(DriveOptions))),
        FRun(FHome, FDir, FProgram) {
    SetShowMessageHandler([this](const std::u16string& Text) { Shown(WideToUtf8(Text)); });
    TheDrive() = &FUdp;
    std::ofstream(FHome.Path() / "chosen.txt") << "1\n";
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
      return Asked(WideToUtf8(Text), OfferedAnswers(Buttons), mrCancel);
    });
    SetSaveDialogHandler([this](const std::u16string&, const std::u16string&, const std::u16string&) {
      return ChosenFile("save dialog");
    });
    SetOpenDialogHandler([this](const std::u16string&, const std::u16string&) { return ChosenFile("open dialog"); });
    // Its first button prints into a file of the home folder.
    SetPrintDialogHandler([this](QPrinter& Printer) {
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString((FHome.Path() / "printed.pdf").string()));
      return Asked<bool>("print dialog", {true, false}, false);
    });
  }

  // The drive the cases are logged in to, for the faults a case sets on it.
  static drivesim::TDriveSim*& TheDrive() {
    static drivesim::TDriveSim* drive = nullptr;
    return drive;
  }

  [[noreturn]] void Run() {
    RunPolled(FRun.Form, std::chrono::hours(24), [] {}, [this] { Watched(); });
    Fault("the program ended");
  }

 private:
  static fs::path StagedProgram(const fs::path& Dir, const std::function<void(const fs::path&)>& Staged) {
    fs::path program = ProgramFolder(Dir);
    if (Staged) Staged(Dir);
    return program;
  }

  static std::vector<std::string> Udp4(std::vector<std::string> Options) {
    Options.insert(Options.begin(), "--udp4");
    return Options;
  }

  const TModalStepCase& Case() const { return FCases[FCase]; }
  int Code() const { return (FCase + 1) * 100 + FRun.Step; }

  // The run as the error output names it.
  std::string RunName() const {
    if (FCase == static_cast<int>(FCases.size())) return "after the last run";
    return "modal step \"" + Case().Name + "\", " + GoingName() + ", button " + std::to_string(FButton);
  }

  [[noreturn]] void Fault(const std::string& What) { Fault(RunName(), What); }

  [[noreturn]] void Fault(const std::string& Run, const std::string& What) {
    std::fprintf(stderr, "%s: %s\n", Run.c_str(), What.c_str());
    const QWidget* modal = QApplication::activeModalWidget();
    std::fprintf(stderr, "main state %d, Box1 started %d, modal window %s\n", static_cast<int>(FRun.Form.MainState),
                 Started("Box1"), modal ? modal->metaObject()->className() : "none");
    FRun.Finish(Code());
  }

  const char* GoingName() const {
    return FGoing == TGoing::LogOut ? "log-out" : "removed";
  }

  // Makes the object of the run go; false when it did not.
  bool Go() {
    switch (FGoing) {
      case TGoing::LogOut:
        return LogOutNow(Drive);
      case TGoing::Remove:
        Case().Remove(Drive);
        return true;
    }
    return false;
  }

  // The step opened through a handler: what went goes, then the run's button answers. A
  // question after that one is a fault, answered with Cancel.
  template <class T>
  T Asked(const std::string& Text, const std::vector<T>& Answers, T Otherwise) {
    if (FRun.Step == 4 && Listed(Case().Through, Text)) return Answers.front();
    if (FRun.Step != 4) {
      // Between two runs it is the last run's.
      if (FRun.Step == 5 || FRun.Step == 1) FRun.Errors.push_back("asked again after the step: " + Text);
      return Otherwise;
    }
    StepOpened(Answers.size());
    return FButton < static_cast<int>(Answers.size()) ? Answers[FButton] : Otherwise;
  }

  // A plain box: the step when the case names it, else kept as a report.
  void Shown(const std::string& Text) {
    if (FRun.Step == 4 && Listed(Case().Boxes, Text)) return StepOpened(1);
    FRun.Errors.push_back(Text);
  }

  std::u16string ChosenFile() const { return Case().File ? Case().File() : PathToWide(FHome.Path() / "chosen.txt"); }

  std::u16string ChosenFile(const char* Dialog) {
    const std::vector<std::u16string> answers{ChosenFile(), u""};
    return Asked<std::u16string>(Dialog, answers, u"");
  }

  // The ticks wait while what went goes (a log-out runs the events on) and a handler's
  // step has not returned yet.
  void StepOpened(std::size_t Buttons) {
    FButtons = static_cast<int>(Buttons);
    std::fprintf(stderr, "modal step \"%s\", %s, button %d of %d\n", Case().Name.c_str(), GoingName(), FButton,
                 FButtons);
    FRun.Errors.clear();
    FRun.Step = 5;
    FInStep = true;
    FOpenTicks = 0;
    if (!Go()) Fault("the drive did not go while the step was open");
    QTimer::singleShot(0, [this] { FInStep = false; });
  }

  static bool Listed(const std::vector<std::string>& Parts, const std::string& Text) {
    return std::any_of(Parts.begin(), Parts.end(),
                       [&](const std::string& Part) { return Text.find(Part) != std::string::npos; });
  }

  bool Allowed(const std::string& Text) const { return Listed(Case().Allowed, Text); }

  bool Ends(const QAbstractButton* Button) const { return Listed(Case().Ending, Button->objectName().toStdString()); }

  // A dialog that is the step: what went goes, then the run's button closes it (the
  // dialog may have closed itself as it went).
  void DialogOpened(QDialog* Dialog) {
    const QPointer<QDialog> dialog(Dialog);
    if (auto* files = qobject_cast<QFileDialog*>(Dialog)) return FileDialogOpened(files);
    const std::vector<QAbstractButton*> offered = ClosingButtons(Dialog);
    while (FButton < static_cast<int>(offered.size()) && Ends(offered[FButton])) ++FButton;
    StepOpened(offered.size() + 1);  // and Escape
    if (!dialog || !dialog->isVisible()) return;
    const std::vector<QAbstractButton*> buttons = ClosingButtons(dialog);
    // From the event loop: a box the button opens in turn would hold the tick.
    if (FButton < static_cast<int>(buttons.size()))
      QTimer::singleShot(0, buttons[FButton], &QAbstractButton::click);
    else
      QTimer::singleShot(0, dialog, &QDialog::reject);
  }

  // A file dialog of the window layer: the case's file chosen, or cancelled.
  void FileDialogOpened(QFileDialog* Files) {
    const QPointer<QFileDialog> files(Files);
    StepOpened(2);
    if (!files || !files->isVisible()) return;
    if (FButton == 0) {
      files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdU16String(ChosenFile()));
      QTimer::singleShot(0, files, [files] { static_cast<QDialog*>(files.data())->accept(); });
    } else {
      QTimer::singleShot(0, files, &QDialog::reject);
    }
  }

  // A pop-up menu that is the step: what went goes, then the run's command is chosen (the
  // menu closes first, as a click does), or none.
  void MenuOpened(QMenu* Menu) {
    const QPointer<QMenu> menu(Menu);
    std::vector<QPointer<QAction>> commands;
    for (QAction* action : Menu->actions())
      if (action->isEnabled() && action->isVisible() && !action->isSeparator() && !action->menu())
        commands.emplace_back(action);
    StepOpened(commands.size() + 1);  // and Escape
    const QPointer<QAction> chosen = FButton < static_cast<int>(commands.size()) ? commands[FButton] : nullptr;
    // A submenu's command closes the menus it was opened from too.
    QTimer::singleShot(0, [menu, chosen] {
      for (QMenu* open = menu; open; open = qobject_cast<QMenu*>(open->parentWidget())) open->close();
      if (chosen) chosen->trigger();
    });
  }

  // A dialog still open ticks after its button (one that does not close it, or one it
  // opened in turn) is closed as Escape does; a login's progress window, which a button
  // may open, closes with its login.
  void CloseLeftOpen() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dynamic_cast<TLoginInfoForm*>(dialog)) return;
    if (++FOpenTicks > 10) QTimer::singleShot(0, dialog, &QDialog::reject);
  }

  void Used() {
    if (TTreeAppForm* commander = TheCommander()) commander->ActionListUpdate();
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->grab();
    Case().Use();
    for (const std::string& error : FRun.Errors)
      if (!Allowed(error)) Fault("reported: " + error);
  }

  // A box that came after the last run was used (or with its removal's log-out) fails that run.
  void ReportedLate() {
    for (const std::string& error : FRun.Errors)
      if (!FLastRun.empty() && !Listed(FLastAllowed, error)) Fault(FLastRun, "reported after the run: " + error);
    FRun.Errors.clear();
  }

  // The next run: the next button, then the next going, then the next case (none after the
  // last, which still waits for its late boxes).
  void Next() {
    FLastRun = RunName();
    FLastAllowed = Case().Allowed;
    EndThisRun();
    FRun.Step = 1;
    FRunStarted = false;
    if (++FButton < FButtons) return;
    FButton = 0;
    if (FGoing == TGoing::LogOut && Case().Remove) {
      FGoing = TGoing::Remove;
      return;
    }
    FGoing = TGoing::LogOut;
    ++FCase;
  }

  void Tick() {
    switch (FRun.Step) {
      case 1:
        // A dialog that the last run's button opened in turn may show only now.
        if (QApplication::activeModalWidget()) CloseLeftOpen();
        if (!FRun.Settled(!QApplication::activeModalWidget() && FRun.Ready("Box1") && TheCommander() &&
                          !DeviceManager()->DeviceExists(Drive)))
          return;
        ReportedLate();
        if (FCase == static_cast<int>(FCases.size())) FRun.Finish(0);
        FRun.Login();
        ++FRun.Step;
        return;
      case 2:
        if (FRun.FillDialog(FUdp.Udp4Ports().at(0), Case().User.c_str(), Case().Password.c_str())) ++FRun.Step;
        return;
      case 3:
        if (!FRun.ReadyToSelect(Drive) || QApplication::activeModalWidget()) return;
        FButtons = 0;
        if (Case().Open(Drive)) ++FRun.Step;
        return;
      case 4:
        if (Case().Menu) {
          if (QMenu* menu = Case().Menu(); menu && menu->isVisible()) MenuOpened(menu);
          return;
        }
        if (QDialog* dialog = Case().Step(); dialog && dialog->isVisible()) DialogOpened(dialog);
        return;
      case 5:  // the step has closed and its command ended
        if (!FInStep && QApplication::activeModalWidget()) CloseLeftOpen();
        if (!FRun.Settled(!FInStep && !QApplication::activeModalWidget() &&
                          (FGoing == TGoing::Remove || !DeviceManager()->DeviceExists(Drive))))
          return;
        Used();
        // The drive of a removal logs out for the next run.
        if (DeviceManager()->DeviceExists(Drive) && !LogOutNow(Drive)) Fault("the drive did not log out after the run");
        Next();
        return;
    }
  }

  // Each run is given half the deadline of a whole program.
  void Watched() {
    if (FRun.Step == 1 && !FRunStarted) {
      FRunStarted = true;
      FRunDeadline = QDeadlineTimer(std::chrono::seconds(TChildProgram::DeadlineSeconds / 2));
    }
    if (FRunDeadline.hasExpired()) Fault("the run did not end in time");
    Tick();
  }

  std::vector<TModalStepCase> FCases;
  TempFolder FHome, FDir;
  const fs::path FProgram;
  drivesim::TDriveSim FSerial, FUdp;
  TChildProgram FRun;
  int FCase = 0;
  TGoing FGoing = TGoing::LogOut;
  int FButton = 0;
  int FButtons = 0;
  bool FInStep = false;
  int FOpenTicks = 0;
  bool FRunStarted = false;
  QDeadlineTimer FRunDeadline;
  // The run before this one, which a late box fails.
  std::string FLastRun;
  std::vector<std::string> FLastAllowed;
};

// The drive answers late (a transfer runs long enough to be cancelled), or in time.
inline void DriveLate(bool Late) { TModalStepSweep::TheDrive()->Set(Late ? "delay=20" : "delay=0"); }

// Runs the cases in a child program; the test passes when every run held.
inline int SweepModalSteps(std::vector<TModalStepCase> Cases, std::vector<std::string> DriveOptions = {},
                           const std::function<void(const fs::path& Dir)>& Staged = nullptr) {
  TModalStepSweep sweep(std::move(Cases), std::move(DriveOptions), Staged);
  sweep.Run();
}

}  // namespace vt::test
