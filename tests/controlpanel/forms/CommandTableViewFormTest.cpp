// The command table window offscreen in the stand-in commander window, on a drive of
// drivesim: the rows and the position and clipboard panels, copy and paste of a range
// through the actions, entries built in the entry panel and chained, a typed value
// refused with the old one kept, the table downloaded into the drive, and a log-out
// while a question or the print dialog is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>

#include "CommandTableFixture.h"
#include "EventLoopRun.h"
#include "EventLoopWatchdog.h"
#include "PdfText.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "ViewHostWindow.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "curves/forms/CurveListView.h"
#include "devices/ModelTree.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/service/ParameterService.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"
#include "variables/forms/UPIDBrowserForm.h"

using namespace vt;

namespace {

class CommandTableViewTest : public CommandTableDrive {
 protected:
  void SetUp() override {
    TestApp();
    CommandTableDrive::SetUp();
    InstallCommandTableView();
    CreatePropertyInspector();
    Answer = mrYes;
  }
  void TearDown() override {
    Host.reset();
    FreeUPIDBrowserForm();
    FreePropertyInspector();
    CommandTableDrive::TearDown();
    RemoveCommandTableView();
  }

  TCommandTableViewForm* Open(drivesim::TDriveSim& Sim) { return Open(Udp4Link(Sim)); }
  TCommandTableViewForm* Open(const TLink& Link) {
    Service = Login(Link, u"USER");
    if (!Service) return nullptr;
    TDevice* device = Service->Device();
    AddToProjectTree(*device);
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    Host->resize(1350, 720);
    Host->show();
    QApplication::processEvents();
    Steps(6);
    Host->Select("Project:\\\\" + device->GetDevicePath() + "\\Command Table");
    for (const auto& form : Host->FormList)
      if (auto* f = dynamic_cast<TCommandTableViewForm*>(form.get()); f && f->AppView == Host->CurrentView) Form = f;
    return Form;
  }
  // The window of a drive on Sim's serial line with one new entry, downloaded on Yes
  // without keys held.
  TCommandTableViewForm* OpenOnSlowLine(drivesim::TDriveSim& Sim) {
    if (!Open(PtyLink(Sim))) return nullptr;
    Build(1, "Go", "5", -1);
    Form->UpdateActions();
    EXPECT_TRUE(Form->Download->isEnabled());
    TransferKeyState() = [] { return Qt::KeyboardModifiers(); };
    return Form;
  }
  void SelectRows(int First, int Last) {
    Form->ListView->clearSelection();
    for (int row = First; row <= Last; ++row) Form->ListView->topLevelItem(row - 1)->setSelected(true);
    Form->ListView->setCurrentItem(Form->ListView->topLevelItem(First - 1), 0, QItemSelectionModel::NoUpdate);
  }
  std::string Cell(int Row, int Column) const {
    return Form->ListView->topLevelItem(Row - 1)->text(Column).toStdString();
  }
  // Steps until status panel I shows Text; false when it never does.
  bool Shows(int I, const std::string& Text) {
    return StepUntil([&] { return Panel(I) == Text; });
  }
  std::string Panel(int I) const { return Form->StatusPanels[static_cast<std::size_t>(I)]->text().toStdString(); }
  // A new entry at row N: an absolute move to Target, sequenced to Next (none below 1);
  // the list shows it from the service's next update.
  void Build(int N, const char* Name, const char* Target, int Next) {
    SelectRows(N, N);
    ASSERT_TRUE(Form->CreateEntry->isEnabled()) << N;
    Form->CreateEntry->trigger();
    if (Next > 0) {
      Form->AutoExeSeqCmdChkBox->click();
      Type(Form->NextSeqCmdIDEdt, QString::number(Next));
    }
    Form->CommandNameEdt->setText(Name);
    Type(Form->ParEdtArray[0], Target);
    Form->ApplyBtn->click();
    Steps(2);
  }
  // An action and the service's update that follows.
  void Run(QAction* Action) {
    ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
    Action->trigger();
    Steps(2);
  }
  static void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    Edit->setModified(true);
  }

  std::unique_ptr<TViewHostWindow> Host;
  TCommandTableService* Service = nullptr;
  TCommandTableViewForm* Form = nullptr;
};

TEST_F(CommandTableViewTest, RowsPanelsAndARangeCopiedThroughTheActions) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  ASSERT_EQ(Form->ListView->topLevelItemCount(), 255);
  EXPECT_EQ(Panel(0), "Command Table");
  SelectRows(7, 7);
  EXPECT_EQ(Panel(1), "7/255");
  EXPECT_FALSE(Form->EditPanel->findChild<QLineEdit*>("CommandNameEdt")->isVisibleTo(Form->EditPanel));

  Build(3, "Three", "10", 4);
  Build(4, "Four", "20", -1);
  Build(5, "Five", "30", 3);
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  EXPECT_EQ(Cell(3, 1), "Three");
  EXPECT_EQ(Cell(3, 2), "Absolute Move (010xh)");
  EXPECT_EQ(Cell(3, 11), "4 (Four)");
  EXPECT_EQ(Cell(4, 11), "None");
  EXPECT_EQ(Cell(3, 3).substr(0, 7), "Pos: 10") << Cell(3, 3);

  SelectRows(3, 5);
  EXPECT_EQ(Panel(1), "3 selected");
  EXPECT_FALSE(Form->PasteSelection->isEnabled());
  Run(Form->CopySelection);
  EXPECT_TRUE(Shows(2, "3 entries ready for copy/paste. Please select beginning of paste range.")) << Panel(2);
  // The waiting range stays shown selected through a refresh.
  Form->UpdateListView();
  EXPECT_TRUE(Form->ListView->topLevelItem(3)->isSelected());
  SelectRows(10, 10);
  Form->UpdateActions();
  Run(Form->PasteSelection);
  // The chain inside the range moves along: 10 -> 11, 12 -> 10.
  ASSERT_TRUE(StepUntil([&] { return Cell(10, 1) == "Three"; }));
  EXPECT_EQ(Cell(10, 11), "11 (Four)");
  EXPECT_EQ(Cell(12, 11), "10 (Three)");

  SelectRows(12, 12);
  Run(Form->CutSelection);
  EXPECT_TRUE(Shows(2, "1entry ready for cut/paste. Please select paste position.")) << Panel(2);
  KeepScreenshot(Host.get(), "CommandTableView");
}

TEST_F(CommandTableViewTest, ARefusedValueKeepsTheOldOneAndNothingIsApplied) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  Build(1, "One", "12.5", -1);
  const std::int64_t applied = Service->GetCommandTableEntry(1).FMotionCmdParValueList[0].FActInt64Value;
  ASSERT_NE(applied, 0);
  SelectRows(1, 1);
  Type(Form->ParEdtArray[0], "12.5 furlong");
  Form->ApplyBtn->click();
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_NE(Dialogs[0].find("furlong"), std::string::npos) << Dialogs[0];
  EXPECT_NE(Form->ParEdtArray[0]->text().toStdString().find("12.5"), std::string::npos);
  EXPECT_EQ(Service->GetCommandTableEntry(1).FMotionCmdParValueList[0].FActInt64Value, applied);
  // Beyond the type's range.
  Dialogs.clear();
  Type(Form->ParEdtArray[0], "99999999999");
  EXPECT_FALSE(Form->CheckParameter(1));
  EXPECT_EQ(Dialogs.size(), 1u);
  // An exponent belongs to the number, and the unit may follow it.
  const QString shown = Form->ParEdtArray[0]->text();
  const QString unit = shown.mid(shown.lastIndexOf(' ') + 1);
  ASSERT_FALSE(unit.isEmpty()) << shown.toStdString();
  Type(Form->ParEdtArray[0], "1.25E1 " + unit);
  EXPECT_TRUE(Form->CheckParameter(1));
  Form->ApplyBtn->click();
  Steps(2);
  EXPECT_EQ(Dialogs.size(), 1u) << Dialogs.back();
  EXPECT_EQ(Service->GetCommandTableEntry(1).FMotionCmdParValueList[0].FActInt64Value, applied);
}

TEST_F(CommandTableViewTest, TheBuiltTableIsDownloadedIntoTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  EXPECT_FALSE(Form->ChangeWarnBtn->isVisibleTo(Form));
  Build(1, "Go", "5", 2);
  Build(2, "Back", "0", -1);
  Form->UpdateActions();
  EXPECT_TRUE(Form->ChangeWarnBtn->isVisibleTo(Form));
  ASSERT_TRUE(Form->Download->isEnabled());
  TransferKeyState() = [] { return Qt::KeyboardModifiers(); };
  Form->Download->trigger();
  ASSERT_EQ(Dialogs.size(), 1u);
  ASSERT_TRUE(StepUntil([&] { return Service->GetReady() && !Service->Modified(); }));
  Form->UpdateActions();
  EXPECT_FALSE(Form->ChangeWarnBtn->isVisibleTo(Form));
  // Each entry in its 64-byte slot: version, next entry, header 0100h.
  const std::string flash = Memory(sim, "flash", 0x140000, 128);
  EXPECT_EQ(flash.substr(0, 12), "01A702000001") << flash;
  EXPECT_EQ(flash.substr(128, 12), "01A7FFFF0001") << flash;
}

// The whole table, 255 slots of 64 bytes, over a serial line at 38400 baud: written,
// saved and read back, it takes seconds, and the window's loop goes on meanwhile with
// its bar climbing.
TEST_F(CommandTableViewTest, ADownloadOverASlowLineShowsItsProgress) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400", "--user-password="});
  ASSERT_NE(OpenOnSlowLine(sim), nullptr);
  std::vector<int> shown;
  const auto started = std::chrono::steady_clock::now();
  const test::TEventLoopWatchdog watchdog;
  Form->Download->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] {
    const QProgressBar& bar = *Form->DownloadProgress->Bar;
    if (bar.isVisible() && (shown.empty() || shown.back() != bar.value())) shown.push_back(bar.value());
    return Service->GetReady();
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, test::OperationTime);
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_GE(shown.size(), 5u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_FALSE(Service->Modified());
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 64).substr(0, 12), "01A7FFFF0001");
  test::LetLateBoxesArrive();
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  Form->UpdateActions();
  EXPECT_TRUE(Form->DownloadProgress->Bar->isHidden());
  EXPECT_TRUE(Form->DownloadProgress->CancelButton->isHidden());
}

// Cancel ends the download at once and the drive's work after the chunk on its way: the
// table stays changed on the PC, the drive's flash keeps what it held, the user is told
// that the drive's working memory may hold part of the new table, and the next download
// goes through.
TEST_F(CommandTableViewTest, ACancelledDownloadIsNotTakenForDone) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400", "--user-password="});
  ASSERT_NE(OpenOnSlowLine(sim), nullptr);
  const std::string flash = Memory(sim, "flash", 0x140000, 64);
  std::chrono::steady_clock::time_point cancelled;
  int percentAtCancel = 0;
  QTimer::singleShot(test::OperationTime, Form, [&] {
    percentAtCancel = Form->DownloadProgress->Bar->value();
    cancelled = std::chrono::steady_clock::now();
    Form->DownloadProgress->CancelButton->click();
  });
  const test::TEventLoopWatchdog watchdog;
  Form->Download->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return Service->GetReady(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, test::MaxCancelTime);
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_GT(percentAtCancel, 0);
  EXPECT_LT(percentAtCancel, 100);
  EXPECT_TRUE(Service->Modified());
  // Its box shows once the scheduler's step that ended the transfer has ended.
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return !Messages.empty(); }));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("may hold part of the new command table"), std::string::npos) << Messages[0];
  Form->UpdateActions();
  EXPECT_TRUE(Form->DownloadProgress->Bar->isHidden());
  EXPECT_TRUE(Form->ChangeWarnBtn->isVisible());
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 64), flash);

  Form->Download->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return Service->GetReady(); }));
  EXPECT_FALSE(Service->Modified());
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 64).substr(0, 12), "01A7FFFF0001");
}

// Cancel pressed before the download's script has started stops it too: the drive keeps
// its table, the table stays changed on the PC, and the user is told.
TEST_F(CommandTableViewTest, ACancelBeforeTheDownloadStartsStopsIt) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400", "--user-password="});
  ASSERT_NE(OpenOnSlowLine(sim), nullptr);
  const std::string flash = Memory(sim, "flash", 0x140000, 64);
  Form->Download->trigger();
  Form->UpdateActions();
  ASSERT_FALSE(Form->DownloadProgress->CancelButton->isHidden());
  Form->DownloadProgress->CancelButton->click();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return Service->GetReady(); }));
  EXPECT_TRUE(Service->Modified());
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return !Messages.empty(); }));
  EXPECT_EQ(Messages[0].find("Download cancelled"), 0u) << Messages[0];
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 64), flash);
}

// The browser button picks the entry's UPID; the value it scales starts again from 0.
TEST_F(CommandTableViewTest, TheUPIDBrowserPicksTheEntrysUPID) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  SelectRows(1, 1);
  Form->CreateEntry->trigger();
  EXPECT_FALSE(Form->UPIDBrowserBtn->isVisibleTo(Form));  // an absolute move names no UPID
  Form->MCHeader_Edt->setText("0200h");
  Form->MCHeaderChanged();
  ASSERT_TRUE(Form->UPIDBrowserBtn->isVisibleTo(Form));
  ASSERT_TRUE(Form->UPIDBrowserBtn->isEnabled());
  Type(Form->ParEdtArray[1], "7");
  ASSERT_TRUE(Form->CheckParameter(2));
  QTimer::singleShot(0, [this] {
    QDialog* dialog = nullptr;
    ASSERT_TRUE(StepUntil([&] {
      dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      return dialog && dialog->findChild<QWidget*>("MainPanel")->isVisible();
    }));
    auto* edit = dialog->findChild<QLineEdit*>("UPIDEdt");
    edit->setText("0561h");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    dialog->findChild<QPushButton*>("OkBtn")->click();
  });
  Form->UPIDBrowserBtn->click();
  Form->ApplyBtn->click();
  Steps(2);
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  const TCommandTableEntry& entry = Service->GetCommandTableEntry(1);
  ASSERT_EQ(entry.FMotionCmdParValueList.size(), 2u);
  EXPECT_EQ(entry.FMotionCmdParValueList[0].FActInt64Value, 0x561);
  EXPECT_EQ(entry.FMotionCmdParValueList[1].FActInt64Value, 0);
}

// A value scaled by the drive object its UPID names takes that object's form: a number
// in its unit, a boolean, one of its choices; the list describes it the same way.
TEST_F(CommandTableViewTest, ValuesScaledByADriveObjectTakeItsForm) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  SelectRows(1, 1);
  Form->CreateEntry->trigger();
  Form->MCHeader_Edt->setText("0200h");
  Form->MCHeaderChanged();
  const auto enter = [&](int Row, const char* Text) {
    Type(Form->ParEdtArray[static_cast<std::size_t>(Row - 1)], Text);
    return Form->CheckParameter(Row);
  };
  const auto shown = [&](int Row) {
    return Form->ParEdtArray[static_cast<std::size_t>(Row - 1)]->text().toStdString();
  };
  const auto info = [&](int Row) {
    return Form->ParInfoLblArray[static_cast<std::size_t>(Row - 1)]->text().toStdString();
  };
  const auto apply = [&] {
    Form->CommandNameEdt->setText("Scaled");
    Form->ApplyBtn->click();
    Steps(2);
    SelectRows(1, 1);
    return Service->GetCommandTableEntry(1).FMotionCmdParValueList[1].FActInt64Value;
  };

  // "Maximum velocity" (UInt16, mm/s): entered and shown in its unit, another unit refused.
  ASSERT_TRUE(enter(1, "1000h"));
  EXPECT_EQ(info(1), "=> Parameter ...\\Limits\\Maximum velocity");
  EXPECT_EQ(shown(2), "0 mm/s");
  ASSERT_TRUE(enter(2, "12.5 mm/s"));
  EXPECT_EQ(shown(2), "12.5 mm/s");
  EXPECT_FALSE(enter(2, "12.5 m"));
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(shown(2), "12.5 mm/s");
  Dialogs.clear();
  EXPECT_EQ(apply(), 12500);

  // "Actual position" (a variable in mm) in decimal form: shown raw and read back raw.
  auto* variables = Service->Device()->Sibling<TVariableService>("VariableService");
  ASSERT_NE(variables, nullptr);
  TVarItem* position = variables->FindVarWithDeviceUPID(6007);
  ASSERT_NE(position, nullptr);
  position->FDisplayMode = "DEC";
  ASSERT_TRUE(enter(1, "1777h"));
  ASSERT_TRUE(enter(2, "5"));
  EXPECT_EQ(shown(2), "5");

  // "Jog enable" (Bool): bit 0 counts.
  ASSERT_TRUE(enter(1, "1023h"));
  EXPECT_EQ(shown(2), "00000000h");
  EXPECT_EQ(info(2), "=False (00000000h=False, 00000001h=True)");
  ASSERT_TRUE(enter(2, "3"));
  EXPECT_EQ(shown(2), "00000001h");
  EXPECT_EQ(info(2), "=True (00000000h=False, 00000001h=True)");

  // "Master source" (16-bit selection of five): the first two choices listed.
  ASSERT_TRUE(enter(1, "172Ah"));
  ASSERT_TRUE(enter(2, "3"));
  EXPECT_EQ(info(2), "=Virtual master (00000001h=Encoder input 1, 00000002h=Encoder input 2, etc.)");
  ASSERT_TRUE(enter(2, "9h"));
  EXPECT_EQ(info(2), "=> Unknown selection! (00000001h=Encoder input 1, 00000002h=Encoder input 2, etc.)");
  Form->CommandNameEdt->setText("Select");
  Form->ApplyBtn->click();
  Steps(2);
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  ASSERT_TRUE(StepUntil([&] { return Cell(1, 1) == "Select"; }));
  EXPECT_EQ(Cell(1, 4), "Val:  00000009h Unknown selection!");
  const auto warned = [&] {
    AnsiString desc;
    bool warning = false;
    Service->GetCommandTableEntry(1).GetCmdParDesc(1, true, 0x03, desc, warning);
    return warning;
  };
  EXPECT_TRUE(warned());
  EXPECT_EQ(Cell(1, 3), "UPID: 172Ah (Master source)");
  SelectRows(1, 1);
  ASSERT_TRUE(enter(2, "2"));
  Form->ApplyBtn->click();
  ASSERT_TRUE(StepUntil([&] { return Cell(1, 4) == "Val:  00000002h (Encoder input 2)"; })) << Cell(1, 4);
  EXPECT_FALSE(warned());
  KeepScreenshot(Host.get(), "CommandTableScaledValues");
}

// Escape ends a waiting range; Upload brings the drive's table back over the PC's
// changes; Delete All asks, and asks again for the drive, then empties both. While the
// parameter service reads the drive, panel 3 says so.
TEST_F(CommandTableViewTest, EscapeUploadAndDeleteAllFromTheWindow) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  Build(1, "One", "5", 2);
  Build(2, "Two", "0", -1);
  TransferKeyState() = [] { return Qt::KeyboardModifiers(); };
  Run(Form->Download);
  ASSERT_TRUE(StepUntil([&] { return Service->GetReady() && !Service->Modified(); }));

  SelectRows(1, 2);
  Run(Form->CopySelection);
  ASSERT_TRUE(Shows(2, "2 entries ready for copy/paste. Please select beginning of paste range."));
  QTest::keyClick(Form->ListView, Qt::Key_Escape);
  EXPECT_TRUE(Shows(2, ""));
  EXPECT_FALSE(Service->MultiSelectionValid());
  Form->UpdateListView();
  EXPECT_FALSE(Form->ListView->topLevelItem(1)->isSelected());

  // A change on the PC, then the drive's table read back over it.
  Build(3, "Three", "7", -1);
  ASSERT_TRUE(Service->Modified());
  Dialogs.clear();
  Form->UpdateActions();
  Run(Form->Upload);
  ASSERT_EQ(Dialogs.size(), 1u);
  ASSERT_TRUE(StepUntil([&] { return Service->GetReady() && Cell(3, 1).empty() && Cell(1, 1) == "One"; }));
  EXPECT_FALSE(Service->Modified());
  EXPECT_EQ(Cell(1, 11), "2 (Two)");

  Dialogs.clear();
  SelectRows(1, 1);
  Form->UpdateActions();
  Run(Form->DeleteTable);
  ASSERT_TRUE(StepUntil([&] { return Service->GetReady() && !Service->GetCmdsExistingOnPC(); }));
  EXPECT_EQ(Dialogs.size(), 2u);  // the window's questions: the PC's table, then the drive's
  EXPECT_TRUE(StepUntil([&] { return Cell(1, 1).empty(); }));
  EXPECT_TRUE(StepUntil([&] { return Memory(sim, "flash", 0x140000, 4) == "FFFFFFFF"; }));
  Form->UpdateActions();
  EXPECT_FALSE(Form->DeleteTable->isEnabled());

  auto* parameters = dynamic_cast<TParameterService*>(Service->Device()->GetService("ParameterService"));
  ASSERT_NE(parameters, nullptr);
  QAction print;
  bool handled = false;
  parameters->ReadFlag = true;
  Form->ActionUpdate(&print, handled);
  EXPECT_EQ(Panel(3), "Please Wait! The parameters on the drive are being read.");
  parameters->ReadFlag = false;
  Form->ActionUpdate(&print, handled);
  EXPECT_EQ(Panel(3), "");
}

// A log-out frees the services before the window hides: until then its shortcuts and
// entry panel reach nothing of them (valgrind shows any read), and the hiding lets the
// inspector drop the freed list.
TEST_F(CommandTableViewTest, AfterALogOutTheWindowLeavesTheFreedServiceAlone) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  Build(1, "One", "5", -1);
  const TPropertyList* list = &Service->PropertyList();
  ASSERT_TRUE(PropertyInspector()->IsAssignedTo(list));
  SelectRows(2, 2);
  Form->UpdateActions();
  ASSERT_TRUE(Form->CreateEntry->isEnabled());
  Service->Device()->FreeServices();
  for (QLineEdit* edit : {Form->ParEdtArray[0], Form->NextSeqCmdIDEdt}) {
    edit->setModified(true);
    emit edit->editingFinished();
  }
  Form->AutoExeSeqCmdChkBox->click();
  Form->CommandCategoryCbo->setCurrentIndex(Form->CommandCategoryCbo->count() - 1);
  Form->CopySelection->trigger();
  Form->CreateEntry->trigger();
  EXPECT_FALSE(Form->CreateEntry->isEnabled());
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  Host->CurrentView->HideView();
  EXPECT_FALSE(PropertyInspector()->IsAssignedTo(list));
}

// The question before a transfer is modal: a log-out while it is open transfers nothing.
TEST_F(CommandTableViewTest, ALogOutDuringTheQuestionTransfersNothing) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  Build(1, "One", "5", -1);
  TDevice* device = Service->Device();
  Form->UpdateActions();
  ASSERT_TRUE(Form->Download->isEnabled());
  TransferKeyState() = [] { return Qt::KeyboardModifiers(); };
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    Dialogs.push_back(WideToUtf8(Text));
    device->FreeServices();
    return mrYes;
  });
  Form->Download->trigger();
  EXPECT_EQ(Dialogs.size(), 1u);
  EXPECT_FALSE(Form->Download->isEnabled());
  Steps(4);
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 4), "FFFFFFFF");
}

// Each parameter's figure with its unit is printed as the list shows it (the printout
// names the parameter by its long caption, the list by its short one).
TEST_F(CommandTableViewTest, ThePrintoutStatesEachParameterAsTheListShowsIt) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  Build(1, "Out", "12.5", -1);
  Build(2, "Back", "-3", -1);
  TempFolder dir;
  const std::filesystem::path pdf = dir.Path() / "table.pdf";
  SetPrintDialogHandler([&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  Form->ActionExecuteFilePrint();
  SetPrintDialogHandler(nullptr);
  const std::string text = PdfText(pdf.string());
  int figures = 0;
  for (const int row : {1, 2})
    for (int column = 3; column < 11; ++column) {
      const std::string cell = Cell(row, column);
      const std::size_t colon = cell.find(": ");
      if (colon == std::string::npos) continue;
      const std::string shown = cell.substr(colon + 2);
      figures += shown.find(' ') != std::string::npos;  // a figure and its unit
      EXPECT_NE(text.find(": " + shown), std::string::npos) << cell << "\n" << text;
    }
  EXPECT_GE(figures, 2);
}

// The print dialog is modal too: a log-out while it is open prints nothing, not even an
// empty table that the drive never held.
TEST_F(CommandTableViewTest, ALogOutDuringThePrintDialogPrintsNoFreedTable) {
  drivesim::TDriveSim sim({"--udp4", "--user-password="});
  ASSERT_NE(Open(sim), nullptr);
  Build(1, "One", "5", -1);
  TDevice* device = Service->Device();
  TempFolder dir;
  const std::filesystem::path pdf = dir.Path() / "table.pdf";
  bool asked = false;
  SetPrintDialogHandler([&](QPrinter& Printer) {
    asked = true;
    device->FreeServices();
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  Form->ActionExecuteFilePrint();
  SetPrintDialogHandler(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
