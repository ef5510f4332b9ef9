// "Show / Switch Interface" in the whole program, in a child process of the test,
// offscreen, on a UDP drive of family 36 whose software names are those of the sample
// release, logged in as SERVICE (the serial drive's USER does not see the command): the
// window shows the installed Ethernet interface and Servo application; choosing them
// again changes nothing; No to the motion control's question leaves the drive alone; the
// choice of no interface logs the drive out, runs the release's install script with the
// choice, logs the drive in again from the temporary workspace, which is gone afterwards;
// a release the list lacks and a missing list are said. And a sweep of faults at the
// login again.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FaultSweep.h"
#include "FileText.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "platform/Format.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/devices/ShowSwitchIntfForm.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

QStringList Items(const QComboBox* Box) {
  QStringList items;
  for (int i = 0; i < Box->count(); ++i) items << Box->itemText(i);
  return items;
}

int StartedDevices() {
  int started = 0;
  for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
    started += DeviceManager()->GetDeviceAtIndex(i)->State() == dstStarted;
  return started;
}

// A workspace keeps no port: the drive is on the drives' port, at a loopback address of its own.
std::uint32_t LoopbackAddress() {
  std::random_device random;
  return 0x7F000000u | std::uniform_int_distribution<std::uint32_t>(0x010000, 0xFEFFFE)(random);
}

// drivesim's options for a drive of family 36 at Address that carries the sample release's
// Ethernet interface and Servo application.
std::vector<std::string> SwitchableDrive(std::uint32_t Address, std::vector<std::string> More = {}) {
  std::vector<std::string> args{
      "--udp4=" + Format("%d.%d.%d.%d", Address >> 24, Address >> 16 & 0xFF, Address >> 8 & 0xFF, Address & 0xFF) +
          ":20000",
      "--parameter=1377,2,15,36", "--text-parameter=1180,16,4,IFSW_ETH_V2S0_0",
      "--text-parameter=1240,16,4,APSW_VX2_V3S2_0"};
  args.insert(args.end(), More.begin(), More.end());
  return args;
}

// The temporary workspaces the switch keeps the drive's login in.
std::ptrdiff_t Workspaces() {
  std::error_code ec;
  const fs::path temp = ResolvePath(AppDataDirLocal + u"Temp");
  return fs::exists(temp, ec) ? std::distance(fs::directory_iterator(temp, ec), fs::directory_iterator()) : 0;
}

// The form shown, the entries picked (-1 keeps them) and Continue clicked; false while the
// form is not shown.
bool Choose(int Interface, int Application) {
  TShowSwitchIntfForm* form = ShownModal<TShowSwitchIntfForm>();
  if (!form) return false;
  if (Interface >= 0) form->InterfaceCbo->setCurrentIndex(Interface);
  if (Application >= 0) form->ApplicationCbo->setCurrentIndex(Application);
  form->ContinueBtn->click();
  return true;
}

int SwitchInterface() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  const std::uint32_t address = LoopbackAddress();
  drivesim::TDriveSim udp(SwitchableDrive(address));
  TChildProgram run(home, dir, program);
  std::vector<std::string> questions;
  TModalResult answer = mrNo;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    questions.push_back(WideToUtf8(Text));
    return answer;
  });
  run.KeepShownMessages();
  const fs::path record = dir.Path() / "switch.txt";
  bool sawWorkspace = false;
  fs::path list;
  std::string again;  // the drive logged in again

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !SelectInDeviceCbo("Box1")) return;
        TheCommander()->ActionListUpdate();
        if (TheCommander()->Action("ShowSwitchIntf")->isVisible()) run.Finish(10);
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(20000, "SERVICE", "service", address)) ++run.Step;
        return;
      case 3:
        if (!run.Ready("BOX2")) return;
        list = ResolvePath(AppDataDirLocal + u"Firmware\\ReleaseInfoList.stx");
        if (Trigger("ShowSwitchIntf", "BOX2")) ++run.Step;
        return;
      case 4: {  // the installed entries, no NOCHANGE, no warning while nothing differs
        TShowSwitchIntfForm* form = ShownModal<TShowSwitchIntfForm>();
        if (!form) return;
        if (Items(form->InterfaceCbo) != QStringList{"Ethernet", "None"} ||
            Items(form->ApplicationCbo) != QStringList{"Servo", "Process Monitor"} ||
            form->ActInstalledIntfValue->text() != "Ethernet" || form->ActInstalledApplValue->text() != "Servo" ||
            form->InterfaceCbo->currentIndex() != 0 || !form->IntfDefParLbl->isHidden() ||
            !form->ApplDefParLbl->isHidden())
          run.Finish(40);
        form->ApplicationCbo->setCurrentIndex(1);
        if (form->ApplDefParLbl->isHidden() || form->ApplWarnImage->isHidden() || !form->IntfDefParLbl->isHidden())
          run.Finish(41);
        KeepScreenshot(form, "SwitchInterface");
        form->ApplicationCbo->setCurrentIndex(0);
        form->ContinueBtn->click();
        ++run.Step;
        return;
      }
      case 5:
        if (run.Errors.empty()) return;
        if (run.Errors.back() != "No changes are detected! Procedure terminated!" || !questions.empty()) run.Finish(50);
        if (Trigger("ShowSwitchIntf", "BOX2")) ++run.Step;
        return;
      case 6:  // another application: the motion control's tree changes, and No ends it
        if (Choose(-1, 1)) ++run.Step;
        return;
      case 7:
        if (questions.size() != 1) return;
        if (!questions[0].starts_with("The motion control's parameter tree changes")) run.Finish(70);
        if (Trigger("ShowSwitchIntf", "BOX2")) ++run.Step;
        return;
      case 8: {
        if (!ShownModal<TShowSwitchIntfForm>()) return;
        // No left the drive alone.
        if (!Started("BOX2") || Workspaces() != 0 || fs::exists(record)) run.Finish(80);
        // The release's script as the test has it: what it was handed, one line each.
        const fs::path script =
            ResolvePath(AppDataDirLocal + u"Firmware\\Releases\\VX2_V4S1\\InstallIntf.sct");
        fs::remove(script);
        std::ofstream(script, std::ios::binary)
            << "[B\r\n  /P exch def /L LogFile def '" << record.string() << "' 1 L.Open\r\n"
            << "  P /MI_PortName get L.WriteString L.WriteLine\r\n"
            << "  P /MI_SelectedIntf get cvs L.WriteString L.WriteLine\r\n"
            << "  P /MI_SelectedAppl get cvs L.WriteString L.WriteLine\r\n"
            << "  P /MI_UserName get L.WriteString L.WriteLine\r\n"
            << "  P /MI_ReleaseVersion get L.WriteString L.WriteLine L.Close\r\n]\r\n";
        answer = mrYes;
        if (Choose(1, -1)) ++run.Step;
        return;
      }
      case 9:  // the drive goes, its login kept meanwhile
        if (Workspaces() == 1) sawWorkspace = true;
        if (DeviceManager()->GetDeviceCount() != 1) return;
        ++run.Step;
        return;
      case 10:  // and comes back from the workspace, which is gone then
        if (Workspaces() == 1) sawWorkspace = true;
        if (DeviceManager()->GetDeviceCount() != 2 || StartedDevices() != 2
            || run.Form.MainState != TMainForm::stReady || !run.Settled()) return;
        if (!sawWorkspace || Workspaces() != 0 || questions.size() != 2) run.Finish(100);
        if (FileText(record) != "ETH\r\nNone\r\nApplServo\r\nSERVICE\r\nVX2 4.1.0 Sim\r\n") run.Finish(101);
        if (run.Errors.size() != 1) run.Finish(102);
        // A release the list does not name, then no list at all: said, and nothing shown.
        for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
          if (DeviceManager()->GetDeviceAtIndex(i)->Name() != "Box1")
            again = DeviceManager()->GetDeviceAtIndex(i)->Name();
        std::ofstream(list, std::ios::binary) << "[D /Releases [A [D /ReleaseName 'VX2 4.1.0' /SCTFilePath 'a.sct' "
                                                 "/STXFilePath 'a.stx' ] ] ]\r\n";
        if (Trigger("ShowSwitchIntf", again.c_str())) ++run.Step;
        return;
      case 11:
        if (run.Errors.size() != 2) return;
        if (run.Errors.back() != "The firmware release of the drive does not support switching the interface.")
          run.Finish(110);
        fs::remove(list);
        if (Trigger("ShowSwitchIntf", again.c_str())) ++run.Step;
        return;
      case 12:
        if (run.Errors.size() != 3) return;
        run.Finish(
            run.Errors.back() == "ReleaseInfoList.stx does not exist!" && !ShownModal<TShowSwitchIntfForm>() ? 0 : 120);
    }
  });
}

TEST(SwitchInterfaceProgram, SwitchesThroughTheReleaseListAndLogsInAgain) {
  ExpectChildPasses(SwitchInterface);
}

// The switch's drive traffic is the log-out and the login again from the workspace: a
// fault at the first and at the last request of that login, each kind once. Each run
// ends with the switch over and its workspace gone, and the drive started again or the
// failure said; a drive left out is logged in again by hand for the next run.
int SwitchInterfaceUnderFaults() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  const std::uint32_t address = LoopbackAddress();
  drivesim::TDriveSim udp(SwitchableDrive(address, {"--fault-silent-ms=300", "--reboot-for=300"}));
  TChildProgram run(home, dir, program);
  SetMessageDlgHandler([](const std::u16string&, TMsgDlgType, TMsgDlgButtons) { return mrYes; });
  run.KeepShownMessages();
  // No user's Cancel: the switch offers none once it runs.
  const std::vector<TFault> kinds(EveryFault.begin(), EveryFault.end() - 1);
  std::vector<TFaultPoint> points;
  std::size_t next = 0;  // the run under way; the first has no fault and counts the requests
  std::unique_ptr<TArmedFault> fault;
  int requestsBefore = 0;
  std::size_t errorsBefore = 0;
  enum { Trigger_, Choose_, LoggedOut, LoggedIn, Again, Filled } phase = Trigger_;
  int done = 0, failed = 0;

  run.Drive([&] {
    switch (phase) {
      case Trigger_:
        if (!run.Ready("Box1")) return;
        if (!DeviceManager()->DeviceExists("BOX2")) {
          run.Login();
          phase = Again;
          return;
        }
        if (!run.Ready("BOX2") || !Trigger("ShowSwitchIntf", "BOX2")) return;
        phase = Choose_;
        return;
      case Choose_:
        // Another interface each time: the drive keeps its own, so the choice always differs.
        if (Choose(1, -1)) phase = LoggedOut;
        return;
      case LoggedOut:
        if (DeviceManager()->DeviceExists("BOX2")) return;
        errorsBefore = run.Errors.size();
        requestsBefore = RequestsSoFar(udp);
        if (next > 0) fault = std::make_unique<TArmedFault>(udp, points[next - 1]);
        phase = LoggedIn;
        return;
      case LoggedIn: {
        const bool started = run.Ready("BOX2");
        const bool said =
            run.Errors.size() > errorsBefore || Shows(run.Form, "An error has occurred during the login process!");
        if ((!started && !said) || TheCommander()->SwitchIntfRunning() || run.Form.MainState != TMainForm::stReady)
          return;
        if (Workspaces() != 0) run.Finish(1000 + static_cast<int>(next));
        if (next == 0) {
          if (!started) run.Finish(999);
#ifdef VT_ADDRESS_SANITIZER
          points = FaultPoints(kinds, 1);  // the first request only: a login there takes many times as long
#else
          const int requests = RequestsSoFar(udp) - requestsBefore;
          points = FaultPoints(kinds, requests, requests);
#endif
        } else {
          const bool reached = fault->Reached();
          std::fprintf(stderr, "%s: %s%s\n", Describe(points[next - 1]).c_str(),
                       started ? "started" : "said", reached ? "" : " (not reached)");
          ++(started ? done : failed);
          fault.reset();
        }
        if (++next > points.size()) {
          std::printf("fault sweep switch interface (udp): %zu runs, %d logged in again, %d failed\n", points.size(),
                      done, failed);
          run.Finish(0);
        }
        phase = Trigger_;
        return;
      }
      case Again:
        if (run.FillDialog(20000, "SERVICE", "service", address)) phase = Filled;
        return;
      case Filled:
        if (run.Ready("BOX2")) phase = Trigger_;
        return;
    }
  });
}

TEST(SwitchInterfaceProgram, EndsAndSaysUnderFaultsAtTheLoginAgain) {
  ExpectChildPasses(SwitchInterfaceUnderFaults);
}

}  // namespace
