// A drive logged out while every window that can show it has it, in the whole program in a
// child process offscreen: the telegram test window lists it, the property inspector shows
// one of its parameters with the "More..." link, a second commander shows its parameters
// and a script holds it and waits at a form. After the log-out each view is used again:
// the test window reads (its row went), the inspector's link opens nothing, the commanders
// go on to the other drive, and the script finds its device gone instead of reading freed
// memory.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "ShownWindows.h"
#include "devices/forms/PropertyInspector.h"
#include "platform/OpenDocument.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// Waits at a form before it takes "BOX2" and at another while it holds it, then reads the
// device's name: 1 when that worked, 2 when the device was not there.
constexpr const char* HoldingScript =
    "[B\r\n"
    "  /F1 'Take' 200 100 Form def 'Take' '' 'Take' 1 10 10 F1.AddButton F1.WaitButton pop F1.Hide\r\n"
    "  /D Create:Device def 'BOX2' D.AssignDevice\r\n"
    "  /F2 'Use' 200 100 Form def 'Use' '' 'Use' 1 10 10 F2.AddButton F2.WaitButton pop F2.Hide\r\n"
    "  [B 'DeviceName' D.GetDeviceVar pop 1] [B 2] tryexcept\r\n"
    "]\r\n";

QString TestWindowRow(const char* Device) {
  const TDevice* device = DeviceManager()->GetDevice(Device);
  return QString::fromStdString(device->Caption()) + " on " + ToQString(device->GetStrVar(u"PortName"));
}

AnsiString DeviceNode(const char* Device) {
  return "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetModelCaption();
}

// The device view's parameter rows, once shown.
QTreeWidget* DeviceInfoList(TTreeAppForm* Commander) {
  for (auto* list : Commander->Panel->findChildren<QTreeWidget*>("ListView"))
    if (list->isVisible() && list->topLevelItemCount() > 0 && list->headerItem()->text(1) == "Value") return list;
  return nullptr;
}

int LogOutWhileShown() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  drivesim::TDriveSim udp({"--udp4"});
  const fs::path script = home.Path() / "hold.sct";
  std::ofstream(script, std::ios::binary) << HoldingScript;
  TChildProgram run(home, dir, program, {"-script:" + script.string()});
  std::vector<std::u16string> messages;  // the script's result among them
  SetShowMessageHandler([&](const std::u16string& Text) { messages.push_back(Text); });
  int opened = 0;
  SetOpenDocumentHandler([&](const fs::path&) {
    ++opened;
    return true;
  });
  const auto scriptEnded = [&](const char16_t* Result) {
    return std::find(messages.begin(), messages.end(), Result) != messages.end();
  };
  TTreeAppForm* first = nullptr;
  TTreeAppForm* second = nullptr;
  QWidget* testWindow = nullptr;
  QComboBox* devices = nullptr;
  QString box2Row;

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !TheCommander()) return;
        first = TheCommander();
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(udp.Udp4Ports().at(0))) ++run.Step;
        return;
      case 3:  // the script takes the drive
        if (!run.Ready("BOX2") || !ShownButton("Take")) return;
        ShownButton("Take")->click();
        ++run.Step;
        return;
      case 4: {  // the test window, by Shift on a view entry, lists both drives; BOX2 is chosen
        if (!ShownButton("Use")) return;
        QAction* entry = ViewEntry(run.Form, "&Script task manager");
        if (!entry) return;
        QTest::keyPress(first, Qt::Key_Shift, Qt::ShiftModifier);
        entry->trigger();
        QTest::keyRelease(first, Qt::Key_Shift);
        testWindow = Shown("TestWindow");
        if (!testWindow) run.Finish(40);
        devices = testWindow->findChild<QComboBox*>("BasDevCbo");
        box2Row = TestWindowRow("BOX2");
        if (devices->count() != 2 || devices->findText(box2Row) < 0) run.Finish(41);
        devices->setCurrentIndex(devices->findText(box2Row));
        ++run.Step;
        QTimer::singleShot(0, [&] { first->Action("NewCommanderAct")->trigger(); });
        return;
      }
      case 5:  // the second commander shows BOX2's parameters, the first its device view
        for (TTreeAppForm* commander : run.Form.Commanders())
          if (commander != first) second = commander;
        if (!second || !second->isVisible() || !second->EntryManager()) return;
        second->EntryManager()->SetPathStr(DeviceNode("BOX2") + "\\Parameters");
        first->EntryManager()->SetPathStr(DeviceNode("BOX2"));
        ++run.Step;
        return;
      case 6: {  // a parameter of the device view goes to the inspector, with its "More..." link
        QTreeWidget* list = DeviceInfoList(first);
        if (!list || !PropertyInspector()) return;
        if (first->CurrentDevice() != DeviceManager()->GetDevice("BOX2")) run.Finish(60);
        PropertyInspector()->show();
        list->setCurrentItem(list->topLevelItem(0));
        if (!PropertyInspector()->MoreLbl->isVisibleTo(PropertyInspector())) run.Finish(61);
        first->ActionListUpdate();
        if (!first->Action("LogoutAct")->isEnabled()) run.Finish(62);
        first->Action("LogoutAct")->trigger();
        ++run.Step;
        return;
      }
      case 7: {  // gone: every view is used again
        if (DeviceManager()->DeviceExists("BOX2")) return;
        TPropertyInspector* inspector = PropertyInspector();
        emit inspector->MoreLbl->linkActivated("more");
        inspector->hide();
        inspector->show();
        if (opened != 0) run.Finish(70);
        if (inspector->MoreLbl->isVisibleTo(inspector)) run.Finish(72);
        // The commander that showed BOX2 may have moved on to Box1's device view already,
        // which shows Box1 in the inspector; nothing of BOX2 may stay.
        if (inspector->PropertyList() && inspector->EditObject() != DeviceManager()->GetDevice("Box1"))
          run.Finish(73);
        testWindow->findChild<QPushButton*>("BasReadBtn")->click();
        if (devices->findText(box2Row) >= 0 || devices->count() != 1) run.Finish(71);
        for (TTreeAppForm* commander : {first, second}) {
          commander->ActionListUpdate();
          commander->EntryManager()->SetPathStr(DeviceNode("Box1"));
        }
        ShownButton("Use")->click();
        ++run.Step;
        return;
      }
      case 8: {  // the test window read Box1; the script found no device; both commanders show Box1
        if (scriptEnded(u"1")) run.Finish(80);
        const TDevice* box1 = DeviceManager()->GetDevice("Box1");
        const QString log = testWindow->findChild<QPlainTextEdit*>("LogMemo")->toPlainText();
        if (scriptEnded(u"2") && log.contains("(read)<-") && first->CurrentDevice() == box1 &&
            second->CurrentDevice() == box1)
          run.Finish(0);
        return;
      }
    }
  });
}

TEST(LoggedOutDrive, EveryViewThatShowedItLetsGo) {
  ExpectChildPasses(LogOutWhileShown);
}

}  // namespace
