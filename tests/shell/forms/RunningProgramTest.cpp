// The whole program in a child process of the test, offscreen, with the automatically
// logged-in drive on a pseudo-terminal: a value typed for a parameter whose read failed
// (the row shows "***") is refused with the parameter's message, and the program goes on;
// a login over IPv6 after the IPv4 address field was emptied opens its drive.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "devices/EntryTree.h"
#include "shell/forms/commander/CommanderWindow.h"

using namespace vt;
using namespace vt::test;

namespace {

// The shown parameter view's list and its row of that caption.
QTreeWidget* ShownList(TTreeAppForm* Commander) {
  for (auto* list : Commander->Panel->findChildren<QTreeWidget*>("ListView"))
    if (list->isVisible() && list->columnCount() == 12) return list;
  return nullptr;
}

// The login dialog as a user fills it for the drive on ::1 at Port, after emptying the
// first field of the IPv4 address; false while it is not shown.
bool FillIPv6Dialog(TDeviceLoginDialog* Dialog, std::uint16_t Port) {
  if (!Dialog->isVisible()) return false;
  Dialog->findChild<QRadioButton*>("ETHRadio")->setChecked(true);
  Dialog->findChild<QLineEdit*>("Editor0")->clear();
  Dialog->findChild<TToggleSwitch*>("EthVersionSwitch")->SetState(tssOn);
  Dialog->findChild<QCheckBox*>("LinkLocalCheckBox")->setChecked(false);
  Dialog->findChild<QComboBox*>("IPv6CmbBox")->setEditText("::1");
  Dialog->findChild<QCheckBox*>("DefPortChkBox")->setChecked(false);
  Dialog->findChild<QLineEdit*>("IPPortEdit")->setText(QString::number(Port));
  Dialog->findChild<QLineEdit*>("UserEdt")->setText("GUEST");
  Dialog->findChild<QPushButton*>("OKBtn")->click();
  return true;
}

int RunTheProgram() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--udp6", "--user-password="});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  TMainForm& form = run.Form;
  int& step = run.Step;
  TTreeAppForm* commander = nullptr;
  const auto ethernet = [] {
    return "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetModelCaption() + "\\Parameters\\Ethernet";
  };

  run.Drive([&] {
    switch (step) {
      case 1:
        if (!run.Ready("Box1") || !(commander = TheCommander())) return;
        ++step;
        return;
      case 2: {  // the folder's values are read; its reads fail from now on, and it is read again
        // The tree may still go to the new device's parameters once: the folder is chosen again.
        if (commander->EntryManager()->GetPathStr() != ethernet())
          return commander->EntryManager()->SetPathStr(ethernet());
        QTreeWidgetItem* port = Row(ShownList(commander), "UDP port");
        auto* reread = commander->Panel->findChild<QToolButton*>("ToolButton2");
        if (!port || port->text(1).isEmpty() || port->text(1) == "***" || !reread->isEnabled()) return;
        sim.Set("0 fail-reads=0x2001:20");  // the drive on the terminal only
        reread->click();
        ++step;
        return;
      }
      case 3: {  // "***": the entry line stays shut, and Enter on what it holds is refused
        QTreeWidget* list = ShownList(commander);
        QTreeWidgetItem* port = Row(list, "UDP port");
        if (!port || port->text(1) != "***") return;
        list->setCurrentItem(port);
        auto* line = commander->Panel->findChild<QLineEdit*>("EdValue");
        if (line->isEnabled()) run.Finish(103);
        line->setText("2000");
        commander->Panel->findChild<QToolButton*>("BtnEnter")->click();
        if (run.Errors.empty() || run.Errors.back() != "Parameter with name: UDP port not valid") run.Finish(104);
        ++step;
        return;
      }
      case 4:  // the program is still there, its loop still running
        if (!commander->isVisible() || TheCommander() != commander) run.Finish(step);
        run.Login();
        ++step;
        return;
      case 5:
        if (FillIPv6Dialog(form.LoginDialog(), sim.Udp6Ports().at(0))) ++step;
        return;
      case 6:  // the address field left empty mattered to no one
        if (!run.Ready("BOX2")) return;
        run.Finish(0);
    }
  });
}

TEST(RunningProgram, AnUnreadValueIsNotEnteredAndAnEmptiedIPv4FieldStopsNoOtherLogin) {
  ExpectChildPasses(RunTheProgram);
}

}  // namespace
