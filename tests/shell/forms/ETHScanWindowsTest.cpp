// The Ethernet scan in the whole program, offscreen, against drivesim over loopback: the
// commander's scan action opens the interface form; a group nobody is in is asked twice,
// a second apart, before the warning, and IPv6 on an interface without a link-local
// address asks nobody and warns as well; three drives answer the scan of all groups, the
// ticked ones blink, a drive keeps its tick and login ID over "Scan Again", "Login All"
// starts the three one after the other, and a later scan shows them logged in; the IPv6
// scan finds the IPv6 drive, and a drive of another protocol version is left out. The
// login dialog's Scan and Blink reach the same. Loopback carries no broadcast, so the scan's seam sends the
// broadcast to the drives' addresses and the multicast to the IPv6 drive's port.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "comm/forms/AdapterForm.h"
#include "comm/forms/ETHLoginForm.h"
#include "comm/ports/CardList.h"
#include "devices/forms/ModelTreeWidget.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/Translations.h"
#include "shell/ShellLimits.h"
#include "shell/devices/ScanServer.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

const char* const DriveAddresses[] = {"127.0.57.68", "127.0.57.69", "127.0.57.70"};
// drivesim names its drives by their place on its command line.
const char* const DriveNames[] = {"udp4-1", "udp4-2", "udp4-3"};

// The times (seconds) of the frames a drive logged with the text.
std::vector<double> LoggedTimes(const drivesim::TDriveSim& Sim, const std::string& Drive, const std::string& Text) {
  std::vector<double> times;
  for (const std::string& line : Sim.LogLines())
    if (line.find(" " + Drive + " " + Text) != std::string::npos) times.push_back(std::atof(line.c_str()));
  return times;
}

// The line of the scan list that shows the address, -1 when none.
int LineOf(TETHLoginForm& List, const char* Address) {
  for (int i = 0; i < List.GetNumOfLines(); ++i)
    if (List.GetLine(i).Panel->isVisibleTo(&List) && List.GetLine(i).IPLbl->text() == Address) return i;
  return -1;
}

bool ShowsModally(QWidget* Window) { return Window->isVisible() && Window->isModal(); }

int ScanBlinkAndLogIn() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  const std::string port = ":" + std::to_string(ScanPort);
  drivesim::TDriveSim sim({DrivePty(dir), std::string("--udp4=") + DriveAddresses[0] + port,
                           std::string("--udp4=") + DriveAddresses[1] + port,
                           std::string("--udp4=") + DriveAddresses[2] + port, "--udp6", "--user-password=",
                           "--service-password="});
  // A drive of another protocol version answers too, and is not listed.
  const char* const otherProtocol = "127.0.57.72";
  drivesim::TDriveSim older({std::string("--udp4=") + otherProtocol + port, "--protocol=0x70"});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  int& step = run.Step;
  SetScanTargets([&](const std::string& IP, std::uint16_t Port) {
    std::vector<TScanTarget> targets;
    if (IP == "127.255.255.255") {
      for (const char* address : DriveAddresses) targets.emplace_back(address, Port);
      targets.emplace_back(otherProtocol, Port);
    } else if (IP == ScanMulticastAddress) {
      targets.emplace_back("::1", sim.Udp6Ports().at(0));
    } else {
      targets.emplace_back(IP, Port);
    }
    return targets;
  });
  SetFixedCardList(TNetworkCardList{{"127.0.0.1", "::1"}});
  // Made before the first scan, which would make them, so that its adapters can be set.
  if (!form.MakeScanWindows()) return 1;
  form.AdapterForm->ReadAdapters = [](AnsiString&, TAdapterInfoList& List) {
    List = AdapterEntries({{"lo", "127.0.0.1", "255.0.0.0"}});
  };
  TAdapterForm& adapters = *form.AdapterForm;
  TETHLoginForm& list = *form.ETHLoginForm;
  const auto click = [](QWidget* Window, const char* Name) { Window->findChild<QPushButton*>(Name)->click(); };
  const auto scanAction = [] { return TheCommander()->Action("ETHScanningAct"); };
  const WideString noDevice = GetInfoSysText(u"NoDeviceScanningETH");
  bool scanFormShot = false;
  bool blinkAsked = false;

  run.Drive([&] {
    if (!scanFormShot && form.ScanForm->isVisible()) {
      KeepScreenshot(form.ScanForm.get(), "ScanForm");
      scanFormShot = true;
    }
    switch (step) {
      case 1:  // the automatic login is done: the scan is offered
        if (!run.Ready("Box1") || !TheCommander() || !scanAction()->isEnabled()) return;
        if (scanAction()->shortcut() != QKeySequence("Ctrl+E")) run.Finish(step);
        scanAction()->trigger();
        ++step;
        return;
      case 2:  // one group only, which no drive is in
        if (!adapters.isVisible()) return;
        if (scanAction()->isEnabled()) run.Finish(step);  // not while a scan runs
        KeepScreenshot(&adapters, "AdapterForm");
        adapters.findChild<QRadioButton*>("OnlyOneRadio")->setChecked(true);
        adapters.findChild<QSpinBox*>("GroupNumberSpin")->setValue(300);
        click(&adapters, "ContinueBtn");
        ++step;
        return;
      case 3: {  // asked twice, a second apart, then the warning; the scan offered again
        if (form.MainState != TMainForm::stReady || run.Errors.empty() || !scanAction()->isEnabled()) return;
        if (run.Errors.back() != WideToUtf8(noDevice)) run.Finish(step);
        for (const char* drive : DriveNames) {
          const std::vector<double> asked = LoggedTimes(sim, drive, "in: 05 2C 01 00");
          if (asked.size() != 2 || asked[1] - asked[0] < 0.95 || !LoggedTimes(sim, drive, "out:").empty())
            run.Finish(step);
        }
        if (!form.ScanForm->Memo->toPlainText().startsWith("Scanning for connected devices! Please wait!"))
          run.Finish(step);
        SetFixedCardList(TNetworkCardList{{"127.0.0.9", "::1"}});
        scanAction()->trigger();
        ++step;
        return;
      }
      case 4:  // IPv6 on an interface without a link-local address of its own
        if (!adapters.isVisible()) return;
        adapters.findChild<QRadioButton*>("AllGroupsRadio")->setChecked(true);
        adapters.findChild<TToggleSwitch*>("IPVersionToggleSwitch")->SetState(tssOn);
        click(&adapters, "ContinueBtn");
        ++step;
        return;
      case 5:  // nothing sent, the warning again
        if (form.MainState != TMainForm::stReady || run.Errors.size() < 2) return;
        if (run.Errors.back() != WideToUtf8(noDevice) || !LoggedTimes(sim, "udp6-4", "in:").empty()) run.Finish(step);
        SetFixedCardList(TNetworkCardList{{"127.0.0.1", "::1"}});
        run.Login();
        ++step;
        return;
      case 6:  // all groups, IPv4, asked for by the login dialog's Scan
        if (form.LoginDialog()->isVisible()) {
          form.LoginDialog()->findChild<QRadioButton*>("ETHRadio")->setChecked(true);
          click(form.LoginDialog(), "ScanBtn");
          return;
        }
        if (!adapters.isVisible()) return;
        adapters.findChild<TToggleSwitch*>("IPVersionToggleSwitch")->SetState(tssOff);
        click(&adapters, "ContinueBtn");
        ++step;
        return;
      case 7:  // the three drives are listed; the first and the last are ticked and blink
        if (!ShowsModally(&list)) return;
        for (const char* address : DriveAddresses) {
          if (LineOf(list, address) < 0) run.Finish(step);
          if (!form.ScanForm->Memo->toPlainText().contains(QString("Device with IP: %1 found!").arg(address)))
            run.Finish(step);
        }
        if (list.GetLine(LineOf(list, DriveAddresses[0])).DeviceNameLbl->text() != "Axis 1") run.Finish(step);
        if (LoggedTimes(older, "udp4-0", "out: 05 00 70").empty() || LineOf(list, otherProtocol) >= 0 ||
            form.ScanForm->Memo->toPlainText().contains(otherProtocol))
          run.Finish(step);
        if (list.findChild<QPushButton*>("InstallBtn")->isEnabled()) run.Finish(step);
        list.GetLine(LineOf(list, DriveAddresses[0])).LoginChk->click();
        list.GetLine(LineOf(list, DriveAddresses[2])).LoginChk->click();
        KeepScreenshot(&list, "ETHLoginForm");
        click(&list, "BlinkBtn");
        ++step;
        return;
      case 8: {  // the list is back after the blink; the middle drive gets SERVICE and a tick
        if (LoggedTimes(sim, DriveNames[0], "blink").empty() || !ShowsModally(&list)) return;
        if (LoggedTimes(sim, DriveNames[2], "blink").size() != 1 ||
            !LoggedTimes(sim, DriveNames[1], "blink").empty())
          run.Finish(step);
        TETHLoginLine& line = list.GetLine(LineOf(list, DriveAddresses[1]));
        line.UserIDEdt->setText("service");
        emit line.UserIDEdt->editingFinished();
        line.LoginChk->click();
        click(&list, "ScanAgainBtn");
        ++step;
        return;
      }
      case 9: {  // after "Scan Again" the middle drive is still ticked, with its login ID
        if (LoggedTimes(sim, DriveNames[1], "in: 05 FF FF 00").size() < 2 || !ShowsModally(&list) ||
            form.MainState != TMainForm::stETHScanLogin)
          return;
        const int line = LineOf(list, DriveAddresses[1]);
        if (line < 0 || !list.GetLine(line).LoginChk->isChecked() || list.GetLine(line).UserIDEdt->text() != "SERVICE")
          run.Finish(step);
        click(&list, "LoginAllBtn");
        ++step;
        return;
      }
      case 10:  // the three started one after the other, in the list's order
        if (form.MainState != TMainForm::stReady || !Started("BOX2") || !Started("BOX3") || !Started("BOX4") ||
            !scanAction()->isEnabled())
          return;
        for (int i = 0; i < 3; ++i) {
          const TDevice& device = *DeviceManager()->GetDevice("BOX" + std::to_string(i + 2));
          if (IntToIPStr(static_cast<std::uint32_t>(device.DeviceIP)) != DriveAddresses[i] ||
              device.GetStrVar(u"PortName") != u"ETH" || device.DevicePort != ScanPort)
            run.Finish(step);
          if (device.GetStrVar(u"UserName") != (i == 1 ? u"SERVICE" : u"USER")) run.Finish(step);
        }
        scanAction()->trigger();
        ++step;
        return;
      case 11:  // IPv6
        if (!adapters.isVisible()) return;
        adapters.findChild<TToggleSwitch*>("IPVersionToggleSwitch")->SetState(tssOn);
        click(&adapters, "ContinueBtn");
        ++step;
        return;
      case 12: {  // the IPv6 drive
        if (!ShowsModally(&list)) return;
        if (LineOf(list, "::1") < 0 || LineOf(list, DriveAddresses[0]) >= 0) run.Finish(step);
        KeepScreenshot(&list, "ETHLoginFormIPv6");
        click(&list, "AbortBtn");
        ++step;
        return;
      }
      case 13: {  // the login dialog's blink reaches the drive typed in
        if (!LoggedTimes(sim, DriveNames[1], "blink").empty()) {
          ++step;
          return;
        }
        TDeviceLoginDialog* dialog = form.LoginDialog();
        if (!dialog->isVisible()) {
          if (form.MainState == TMainForm::stReady && !blinkAsked) {
            blinkAsked = true;
            run.Login();
          }
          return;
        }
        dialog->findChild<QRadioButton*>("ETHRadio")->setChecked(true);
        dialog->findChild<TToggleSwitch*>("EthVersionSwitch")->SetState(tssOff);
        dialog->findChild<TIP4Edit*>("IP4Edit")->SetIPValue(IPStrToInt(DriveAddresses[1]));
        click(dialog, "Button2");
        click(dialog, "Button1");
        return;
      }
      case 14: {  // a scan by a double click on the root
        if (form.MainState != TMainForm::stReady || !scanAction()->isEnabled()) return;
        TModelTreeWidget* tree = TheCommander()->findChild<TModelTreeWidget*>("MainTreeView");
        tree->setCurrentItem(tree->topLevelItem(0));
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
        ++step;
        return;
      }
      case 15:
        if (!adapters.isVisible()) return;
        adapters.findChild<TToggleSwitch*>("IPVersionToggleSwitch")->SetState(tssOff);
        click(&adapters, "ContinueBtn");
        ++step;
        return;
      case 16:  // the drives are shown logged in from here
        if (!ShowsModally(&list)) return;
        for (const char* address : DriveAddresses) {
          const int line = LineOf(list, address);
          if (line < 0 || list.DisplayedDevice(line)->LoginState != lsLoggedInHere) run.Finish(step);
        }
        click(&list, "AbortBtn");
        ++step;
        return;
      case 17:
        if (form.MainState == TMainForm::stReady) run.Finish(0);
        return;
    }
  });
}

TEST(ETHScanWindows, ScanBlinkScanAgainAndLogInToEveryDrive) {
  ExpectChildPasses(ScanBlinkAndLogIn);
}

}  // namespace
