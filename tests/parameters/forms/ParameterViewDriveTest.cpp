// The parameter view in a stand-in commander window (offscreen) with a stopped drive of
// the bundled profile logged in on drivesim as USER: a folder's rows with the drive's values,
// a value typed into the entry line reaching the drive (checked in the drive's own dump
// of its values), a wrong unit refused, a Boolean toggled by a double click, two quick
// entries giving one write, a write dropped when the view is hidden first, and a log-out
// during the wizard started from the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#include "FaultSweep.h"
#include "ParameterDriveFixture.h"
#include "Screenshots.h"
#include "TransferFaults.h"
#include "ViewHostWindow.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/forms/ParameterView.h"
#include "platform/Dialogs.h"
#include "runtime/settings/ApplicationState.h"

using namespace vt;
using namespace vt::test;

namespace {

class ParameterViewOnDrive : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    TestApp();
    ParameterDriveFixture::SetUp();
    ParameterManager()->RegisterViewFactory(&Factory);
    // The bundled settings' column widths.
    ParameterManager()->Initialize(ProgramRegistry->GetDictKey("Parameter"));
    SetLoginInfoHandler([](const WideString&) {});
    SetLoginInfoAppendHandler([](const WideString&) {});
    SetShowMessageHandler([this](const std::u16string& Text) { Shown.push_back(WideToUtf8(Text)); });
    CreatePropertyInspector();
  }
  void TearDown() override {
    Host.reset();
    FreePropertyInspector();
    SetShowMessageHandler(nullptr);
    ParameterDriveFixture::TearDown();
  }

  void Open(drivesim::TDriveSim& Sim, bool Serial = false) {
    Device = LoginDevice(Serial ? PtyLink(Sim) : Udp4Link(Sim), u"USER", u"user");
    ASSERT_EQ(Device->State(), dstStarted);
    AddToProjectTree(*Device);
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    Host->resize(900, 420);
    Host->show();
    Steps(6);
  }
  // Shows a folder below "Parameters" and waits for its values.
  void ShowFolder(const AnsiString& Folder) {
    Host->Select("Project:\\\\" + Device->GetDevicePath() + "\\Parameters\\" + Folder);
    ASSERT_NE(Host->CurrentView, nullptr);
    Form = static_cast<TParAppViewForm*>(Host->FormList.at(0).get());
    EXPECT_TRUE(StepUntil([&] {
      QTreeWidget* list = Form->ListView;
      return list->topLevelItemCount() > 0 && !list->topLevelItem(0)->text(1).isEmpty();
    }));
  }
  QTreeWidgetItem* Row(const char* Caption) const {
    const QList<QTreeWidgetItem*> rows = Form->ListView->findItems(Caption, Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.front();
  }
  void SelectRow(const char* Caption) {
    QTreeWidgetItem* row = Row(Caption);
    ASSERT_NE(row, nullptr) << Caption;
    Form->ListView->setCurrentItem(row);
  }
  // Types into the entry line, as a user does, and presses Enter.
  void Type(const QString& Text) {
    QLineEdit* edit = Form->EdValue;
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : Text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
  }
  void DoubleClick(const char* Caption) {
    SelectRow(Caption);
    const QPoint at = Form->ListView->visualItemRect(Row(Caption)).center();
    QMouseEvent click(QEvent::MouseButtonDblClick, at, Form->ListView->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->ListView->viewport(), &click);
  }
  TParAppViewFactory Factory;
  std::unique_ptr<TViewHostWindow> Host;
  TDevice* Device = nullptr;
  TParAppViewForm* Form = nullptr;
  std::vector<std::string> Shown;
};

TEST_F(ParameterViewOnDrive, TypedValueReachesTheDriveAndAWrongUnitDoesNot) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});  // a stopped drive takes writes unasked
  Open(sim);
  ShowFolder("Motion\\Limits");
  EXPECT_EQ(Form->StatusPanels[0]->text().toStdString(), "Parameters");
  SelectRow("Position window");
  EXPECT_EQ(Form->EdValue->text().toStdString(), "0.0258 mm");
  EXPECT_EQ(Form->StatusPanels[1]->text().toStdString(), "Path:\\\\Motion\\Limits\\Position window");
  KeepScreenshot(Host.get(), "ParameterView");

  Type("1.25 mm");
  ASSERT_TRUE(DriveHolds(sim, 0x1234, "D4 30"));  // 12500 of 0.1 µm
  EXPECT_TRUE(StepUntil([&] { return Row("Position window")->text(1) == "1.25 mm"; }));
  EXPECT_TRUE(Shown.empty());

  Type("1.25 cm");
  EXPECT_EQ(Shown, std::vector<std::string>{"Wrong Unit! Unit 'mm' expected, but 'cm' found!"});
  EXPECT_EQ(Form->EdValue->text().toStdString(), "1.25 mm");
  Steps(20);
  EXPECT_EQ(DriveValue(sim, 0x1234), "D4 30");

  // The status bar's path goes to the clipboard.
  Form->StatusBarDblClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Path:\\\\Motion\\Limits\\Position window");
}

TEST_F(ParameterViewOnDrive, DoubleClickTogglesABooleanOnTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  Open(sim);
  ShowFolder("Motion\\Position");
  ASSERT_EQ(DriveValue(sim, 0x1023), "01 00");
  DoubleClick("Jog enable");
  EXPECT_TRUE(DriveHolds(sim, 0x1023, "00 00"));
  EXPECT_TRUE(StepUntil([&] { return Row("Jog enable")->text(1) == "False "; }));
}

TEST_F(ParameterViewOnDrive, OneWriteAtATimeAndNoneAfterHiding) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  Open(sim);
  ShowFolder("Motion\\Limits");
  TParameter* window = Device->Sibling<TParameterService>("ParameterService")->FindParameter(4660);
  // The second entry before the first was written is dropped.
  Form->ModifyParameterValue(window, "1");
  Form->ModifyParameterValue(window, "2");
  ASSERT_TRUE(DriveHolds(sim, 0x1234, "10 27"));  // 1 mm in 0.1 µm
  Steps(20);
  EXPECT_EQ(DriveValue(sim, 0x1234), "10 27");
  // A write still pending when the view is hidden goes with it.
  Form->ModifyParameterValue(window, "3");
  Host->Select("Project:\\\\" + Device->GetDevicePath() + "\\Parameters\\Motion");
  Steps(20);
  EXPECT_EQ(DriveValue(sim, 0x1234), "10 27");
  EXPECT_EQ(Form->FModifyParameter, nullptr);
}

// What the drive could not take is refused with the reason, from the entry line and from
// the wizard's alike (both come through one door): a text longer than the parameter
// holds, and any value while the connection is lost. Nothing is sent.
TEST_F(ParameterViewOnDrive, ValuesTheDriveCannotTakeAreRefused) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  Open(sim);
  ShowFolder("Motion\\Limits");
  auto* service = Device->Sibling<TParameterService>("ParameterService");
  Form->ModifyParameterValue(service->FindParameter(1000), "Drive of the north hall");
  EXPECT_EQ(Shown, std::vector<std::string>{"Maximal AnsiString length exceeded!"});
  EXPECT_EQ(Form->FModifyParameter, nullptr);

  Device->SetDeviceType(dtConnectionLost);
  Form->ModifyParameterValue(service->FindParameter(4660), "1");
  EXPECT_EQ(Shown.back(),
            "Parameter 'Position window' (UPID 1234h) was not written: the connection to the drive is lost");
  EXPECT_EQ(Form->FModifyParameter, nullptr);
  Steps(20);
  EXPECT_EQ(DriveValue(sim, 0x1234), "02 01");
  EXPECT_EQ(service->FindParameter(1000)->GetStrValue(), "Axis 1");
}

// A log-out while the wizard started from the view is open frees the services, then the
// device, and the view hides: the wizard closes, and neither it nor the view holds on to
// what went; Apply, pressed once more, writes nothing.
TEST_F(ParameterViewOnDrive, ALogOutDuringTheWizardLeavesNothingHeld) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  Open(sim);
  ShowFolder("Motion\\Limits");
  SelectRow("Position window");
  bool closed = false;
  QTimer::singleShot(0, [&] {
    QWidget* wizard = QApplication::activeModalWidget();
    ASSERT_NE(wizard, nullptr);
    Device->FreeServices();
    DeviceManager()->DestroyDevice(Device);
    if (Host->CurrentView) Host->CurrentView->HideView();  // as the commander does once the device went
    closed = !wizard->isVisible();
    wizard->findChild<QPushButton*>("ApplyChanges")->click();
    static_cast<QDialog*>(wizard)->reject();
  });
  Form->StartWizardExecute();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Form->FDevice);
  EXPECT_EQ(Form->FModifyParameter, nullptr);
  EXPECT_TRUE(Shown.empty());
}

// A value typed into the view, over a line and UDP, with one fault at each request of its
// write: said done (no message), the drive holds it; else the message names the
// parameter, and the view shows what the drive holds.
TEST_F(ParameterViewOnDrive, AWriteUnderFaults) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "pty" : "udp");
    drivesim::TDriveSim sim({serial ? "--pty" : "--udp4", "--running=0", "--fault-silent-ms=300", "--reboot-for=300"});
    Open(sim, serial);
    ShowFolder("Motion\\Limits");
    ApplicationState().ParaRefreshFlag = 0;  // the change poll's requests would take the points
    UseSoakTimeOuts();
    TParameter* window = Device->Sibling<TParameterService>("ParameterService")->FindParameter(4660);
    // 1 mm and 2 mm in tenths of a micrometre, in turn.
    const std::pair<const char*, const char*> values[] = {{"1", "10 27"}, {"2", "20 4E"}};
    int run = 0;
    const auto write = [&] {
      const auto& value = values[run++ % 2];
      Shown.clear();
      Form->ModifyParameterValue(window, value.first);
      EXPECT_TRUE(StepUntil([&] { return !Form->FModifyParameter && Form->FState == TParAppViewForm::stIdle; }));
      Steps(4);
      return value.second;
    };
    write();
    const int requests = RequestsOf(sim, [&] { write(); });
    TSweepTally tally(std::string("parameter view write (") + (serial ? "pty" : "udp") + ")");
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      ASSERT_TRUE(StepUntil([&] { return Device->DeviceType() == dtOnline; }));
      const std::string old = DriveValue(sim, 0x1234);
      bool reached = false;
      std::string sent;
      {
        TArmedFault fault(sim, point);
        sent = write();
        reached = fault.Reached();
      }
      TOutcome said{Shown.empty(), ""};
      for (const std::string& message : Shown) said.Message += message;
      const std::string now = DriveValue(sim, 0x1234);
      ExpectHolds(said, {"", old}, {"", sent}, {"", now}, {"(UPID 1234h) was not written", "holds the new value"});
      if (!said.Done && window->GetValid()) {
        char shown[8];
        std::snprintf(shown, sizeof shown, "%02X %02X", static_cast<unsigned>(window->GetIntValue() & 0xFF),
                      static_cast<unsigned>(window->GetIntValue() >> 8 & 0xFF));
        EXPECT_EQ(shown, now) << "the view shows another value than the drive holds";
      }
      tally.Add(said, reached);
      if (HasFailure()) break;
    }
    Host.reset();
    StopDevice(Device);
    DeviceManager()->DestroyDevice(Device);
  }
}

}  // namespace
