// The message and error list windows against drivesim, in the stand-in commander window
// (offscreen), as a user works with them: the drive's entries listed newest first, sorted
// by header clicks without regard to letter case and kept in that order when read again;
// the ".txt" files byte for byte, a save that fails; the printouts as PDF; Read of the
// error list only for the drive's log versions 3 and 4; hiding empties the list; an
// offline device's list from its configuration; rows that let go of freed entries at
// once; a log-out while the file or print dialog is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "FileText.h"
#include "LanguageTableSwap.h"
#include "LogDriveFixture.h"
#include "PdfText.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "ViewHostWindow.h"
#include "devices/forms/PropertyInspector.h"
#include "logs/LogManagers.h"
#include "logs/forms/ErrViewForm.h"
#include "logs/forms/MsgViewForm.h"
#include "platform/Dialogs.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/QtSchedulerBridge.h"

using namespace vt;

namespace {

class LogViewsTest : public LogDriveFixture {
 protected:
  void SetUp() override {
    TestApp();
    LogDriveFixture::SetUp();
    MessagesManager = std::make_unique<TMessagesManager>();
    ErrorsManager = std::make_unique<TErrorsManager>();
    InstallLogViews();
    CreatePropertyInspector();
    SetShowMessageHandler([this](const std::u16string& Text) { Shown.push_back(WideToUtf8(Text)); });
  }
  void TearDown() override {
    Host.reset();
    SetShowMessageHandler(nullptr);
    SetSaveDialogHandler(nullptr);
    SetPrintDialogHandler(nullptr);
    FreePropertyInspector();
    LogDriveFixture::TearDown();
    RemoveLogViews();
    MessagesManager.reset();
    ErrorsManager.reset();
  }

  void Open(drivesim::TDriveSim& Sim) {
    Device = LoginDevice(Udp4Link(Sim));
    ASSERT_EQ(Device->State(), dstStarted);
    ShowTree();
  }
  void ShowTree() {
    AddToProjectTree(*Device);
    Host = std::make_unique<TViewHostWindow>(&DeviceManager()->ModelManager());
    Host->resize(1000, 420);
    Host->show();
    QApplication::processEvents();
    Steps(6);
  }
  template <class TForm>
  TForm* Show(const char* Node) {
    Host->Select("Project:\\\\" + Device->GetDevicePath() + "\\" + Node);
    for (const auto& form : Host->FormList)
      if (auto* f = dynamic_cast<TForm*>(form.get()); f && f->AppView == Host->CurrentView) return f;
    return nullptr;
  }
  // The texts of one column, top to bottom.
  static std::vector<std::string> Column(const QTreeWidget* List, int Index) {
    std::vector<std::string> texts;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
      texts.push_back(List->topLevelItem(i)->text(Index).toStdString());
    return texts;
  }
  // A click on the header of the column, as the mouse makes it.
  static void ClickHeader(QTreeWidget* List, int Index) {
    QHeaderView* header = List->header();
    const QPoint at(header->sectionViewportPosition(Index) + header->sectionSize(Index) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void AnswerSave(const std::string& Path, const char* Filter) {
    SetSaveDialogHandler(
        [Path, Filter](const std::u16string& AFilter, const std::u16string& Ext, const std::u16string&) {
          EXPECT_EQ(WideToUtf8(AFilter), Filter);
          EXPECT_EQ(WideToUtf8(Ext), ".txt");
          return Utf8ToWide(Path);
        });
  }
  // The printout of the view shown through the commander's print, as PDF text.
  std::string Printout(const std::string& Pdf) {
    SetPrintDialogHandler([Pdf](QPrinter& Printer) {
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString(Pdf));
      return true;
    });
    QAction print;
    SetActionTag(&print, PrintActionTag);
    bool handled = false;
    Host->CurrentView->ActionUpdate(&print, handled);
    EXPECT_TRUE(handled && print.isEnabled());
    handled = false;
    Host->CurrentView->ActionExecute(&print, handled);
    EXPECT_TRUE(handled);
    return PdfText(Pdf);
  }

  std::unique_ptr<TViewHostWindow> Host;
  TDevice* Device = nullptr;
  std::vector<std::string> Shown;
  TempFolder Files;
};

TEST_F(LogViewsTest, MessagesAreSortedSavedAndPrinted) {
  drivesim::TDriveSim sim({"--udp4"});
  sim.Set("msg=0x1001,1,12:184006");
  sim.Set("msg=0x0201,0x10,3:0");
  sim.Set("msg=0x0201,17,5:0");
  sim.Set("msg=0x1001,2,12:184005,65536,0,7:300");
  Open(sim);
  TMsgViewForm* form = Show<TMsgViewForm>("Messages");
  ASSERT_NE(form, nullptr);
  QTreeWidget* list = form->ListView1;
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 4; }));
  // Newest first; the real time in parentheses after the operating time.
  EXPECT_EQ(Column(list, 1),
            (std::vector<std::string>{"Drive started", "Axis 7 limit $012C", "axis enabled", "Homing done"}));
  EXPECT_TRUE(list->topLevelItem(1)->text(0).startsWith("000012:03:04.005 ("))
      << list->topLevelItem(1)->text(0).toStdString();
  EXPECT_EQ(list->topLevelItem(3)->text(2).toStdString(), "Motion Control");
  KeepScreenshot(Host.get(), "MessageList");

  // Letter case does not count; the same header again turns the order round.
  ClickHeader(list, 1);
  EXPECT_EQ(Column(list, 1),
            (std::vector<std::string>{"Axis 7 limit $012C", "axis enabled", "Drive started", "Homing done"}));
  ClickHeader(list, 1);
  EXPECT_EQ(Column(list, 1),
            (std::vector<std::string>{"Homing done", "Drive started", "axis enabled", "Axis 7 limit $012C"}));
  ClickHeader(list, 0);
  EXPECT_EQ(Column(list, 1),
            (std::vector<std::string>{"Homing done", "axis enabled", "Axis 7 limit $012C", "Drive started"}));

  // Read again, the order stays: the new message comes last.
  sim.Set("msg=0x1001,1,13:0");
  ASSERT_TRUE(form->ReadAct->isEnabled());
  form->ReadAct->trigger();
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 5; }));
  EXPECT_EQ(list->topLevelItem(4)->text(0).toStdString(), "000013:00:00.000");

  // The selected message's properties go to the inspector.
  list->setCurrentItem(list->topLevelItem(2));
  EXPECT_TRUE(PropertyInspector()->IsAssignedTo(&Messages(Device)->MsgAtIndex(2)->FPropList));

  // The file: oldest first, the source before the text, no real time.
  const std::string file = (Files.Path() / "messages.txt").string();
  AnswerSave(file, "Messages(*.txt)|*.txt");
  ASSERT_TRUE(form->SaveAct->isEnabled());
  form->SaveAct->trigger();
  EXPECT_EQ(FileText(file),
            "000003:00:00.000, Motion Control, Homing done\r\n"
            "000005:00:00.000, Motion Control, axis enabled\r\n"
            "000012:03:04.005, Operating System, Axis 7 limit $012C\r\n"
            "000012:03:04.006, Operating System, Drive started\r\n"
            "000013:00:00.000, Operating System, Drive started\r\n");
  AnswerSave((Files.Path() / "missing" / "messages.txt").string(), "Messages(*.txt)|*.txt");
  form->SaveAct->trigger();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Cannot create file"), std::string::npos) << Shown[0];
  EXPECT_EQ(list->topLevelItemCount(), 5);

  // The printout: the device, then the messages newest first.
  const std::string text = Printout((Files.Path() / "messages.pdf").string());
  EXPECT_NE(text.find("Messages"), std::string::npos) << text;
  EXPECT_NE(text.find("Device Name:"), std::string::npos) << text;
  EXPECT_NE(text.find(Device->Caption()), std::string::npos) << text;
  EXPECT_NE(text.find("Message Caption"), std::string::npos) << text;
  const std::size_t newest = text.find("000013:00:00.000");
  ASSERT_NE(newest, std::string::npos) << text;
  EXPECT_LT(newest, text.find("000003:00:00.000"));
  EXPECT_NE(text.find("Homing done"), std::string::npos) << text;
}

// The drive's time in the status bar ticks every second while the view is open: a new
// value repaints its panel and lays out nothing.
TEST_F(LogViewsTest, TheDrivesTimeTicksWithoutLayingOutTheWindow) {
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TMsgViewForm* form = Show<TMsgViewForm>("Messages");
  ASSERT_NE(form, nullptr);
  QLabel* time = form->StatusPanels[1];
  ASSERT_TRUE(StepUntil([&] { return time->text().startsWith("Actual drive Time : "); }));
  QApplication::processEvents();
  struct TLayouts : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
      Count += Event->type() == QEvent::LayoutRequest;
      return false;
    }
  } layouts;
  form->StatusBar->installEventFilter(&layouts);
  const QString text = time->text();
  time->setText(text.left(text.size() - 1) + (text.endsWith('9') ? '0' : '9'));
  QApplication::processEvents();
  EXPECT_EQ(layouts.Count, 0);
  EXPECT_EQ(time->width(), 300);
}

// The actions' captions are taken from the language table only when it or the information
// language changed, and then at the next idle check.
TEST_F(LogViewsTest, CaptionsFollowTheInformationLanguage) {
  TLanguageTableSwap table("ActCap_MsgRead;;&Read Messages;Meldungen &lesen\n");
  drivesim::TDriveSim sim({"--udp4"});
  Open(sim);
  TMsgViewForm* form = Show<TMsgViewForm>("Messages");
  ASSERT_NE(form, nullptr);
  // The event loop sleeps in between, as when idle: the checks run before it does.
  const auto captionAfterIdle = [&](const char* Language, const QString& Caption) {
    ApplicationState().InfoSysLang = Language;
    for (int i = 0; i < 100 && form->ReadAct->text() != Caption; ++i) Delay(10);
    return form->ReadAct->text();
  };
  EXPECT_EQ(captionAfterIdle("German", "Meldungen &lesen"), "Meldungen &lesen");
  EXPECT_EQ(captionAfterIdle("English", "&Read Messages"), "&Read Messages");
}

TEST_F(LogViewsTest, ErrorsAreSavedPrintedAndEmptiedWhenHidden) {
  drivesim::TDriveSim sim({"--udp4"});
  sim.Set("err=0x1001,0xA8,1:0");
  sim.Set("err=0x0201,32,2:0");
  Open(sim);
  TErrViewForm* form = Show<TErrViewForm>("Errors");
  ASSERT_NE(form, nullptr);
  QTreeWidget* list = form->ListView1;
  ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 2; }));
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"0020h", "00A8h"}));
  EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"Position error", "Following error"}));
  EXPECT_TRUE(form->ReadAct->isEnabled());
  KeepScreenshot(Host.get(), "ErrorList");

  const std::string file = (Files.Path() / "errors.txt").string();
  AnswerSave(file, "Errors(*.txt)|*.txt");
  form->SaveAct->trigger();
  EXPECT_EQ(FileText(file),
            "@Event Time, @Error Code, @Error Message, @Source\r\n"
            "000002:00:00.000, 0020h, Position error, Motion Control\r\n"
            "000001:00:00.000, 00A8h, Following error, Operating System\r\n");

  const std::string text = Printout((Files.Path() / "errors.pdf").string());
  EXPECT_NE(text.find("Errors"), std::string::npos) << text;
  EXPECT_NE(text.find("Error Source"), std::string::npos) << text;
  EXPECT_LT(text.find("0020h"), text.find("00A8h")) << text;

  // Hidden, the list is empty; shown again, the drive is read again.
  Host->Select("Project:\\\\" + Device->GetDevicePath());
  EXPECT_EQ(list->topLevelItemCount(), 0);
  sim.Set("err=0x1001,0xA8,3:0");
  ASSERT_EQ(Show<TErrViewForm>("Errors"), form);
  EXPECT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 3; }));
}

// The drive's log version 2: the list is read when the view is shown, but Read stays off.
TEST_F(LogViewsTest, ErrorsOfAnOlderLogAreNotReadAgain) {
  drivesim::TDriveSim sim({"--udp4", "--log-version=2"});
  sim.Set("err=0x1001,0xA8,1:0");
  Open(sim);
  TErrViewForm* form = Show<TErrViewForm>("Errors");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(StepUntil([&] { return form->ListView1->topLevelItemCount() == 1; }));
  Steps(3);
  EXPECT_FALSE(form->ReadAct->isEnabled());
  EXPECT_TRUE(form->SaveAct->isEnabled());
}

// An offline device's view lists what its configuration holds at once and reads nothing.
TEST_F(LogViewsTest, AnOfflineDeviceListsItsConfiguration) {
  const std::string file = (Folder / "logs.vxc2").string();
  {
    drivesim::TDriveSim sim({"--udp4"});
    sim.Set("msg=0x0201,0x10,3:0");
    TDevice* drive = LoginDevice(Udp4Link(sim));
    ASSERT_TRUE(Run([&](TConfigFeedback Done) {
      drive->Sibling<TModuleService>("ModuleService")->SaveAllWithFeedback(file, Done);
    }));
    StopDevice(drive);
  }
  Device = OpenOffline(file);
  ASSERT_TRUE(Run([&](TConfigFeedback Done) {
    Device->Sibling<TModuleService>("ModuleService")->LoadAllWithFeedback(file, Done);
  }));
  ShowTree();
  TMsgViewForm* form = Show<TMsgViewForm>("Messages");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
  EXPECT_EQ(form->ListView1->topLevelItem(0)->text(1).toStdString(), "Homing done");
  EXPECT_EQ(Messages(Device)->WorkState(), wsReady);
  EXPECT_FALSE(form->ReadAct->isEnabled());
  EXPECT_TRUE(form->SaveAct->isEnabled());
}

// The view's Clear frees the entries before the service's update refills the list: their
// rows go at once, so neither a selection nor the focus hands a freed entry's properties
// to the inspector (AddressSanitizer shows any read).
TEST_F(LogViewsTest, ClearedEntriesLeaveTheListAtOnce) {
  drivesim::TDriveSim sim({"--udp4"});
  sim.Set("msg=0x0201,0x10,3:0");
  sim.Set("msg=0x0201,17,5:0");
  sim.Set("err=0x1001,0xA8,1:0");
  sim.Set("err=0x0201,32,2:0");
  Open(sim);
  const std::pair<const char*, const TEventLogService*> logs[] = {{"Messages", Messages(Device)},
                                                                   {"Errors", Errors(Device)}};
  for (const auto& [node, log] : logs) {
    SCOPED_TRACE(node);
    const TEventLogService* service = log;
    TEventLogViewForm* form = Show<TEventLogViewForm>(node);
    ASSERT_NE(form, nullptr);
    QTreeWidget* list = form->ListView1;
    // Clear waits for no read.
    ASSERT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 2 && service->WorkState() == wsReady; }));
    list->setCurrentItem(list->topLevelItem(0));
    form->ClearAct->trigger();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    if (list->topLevelItemCount() > 1) list->setCurrentItem(list->topLevelItem(1));
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(list, &focus);
    Steps(3);
    EXPECT_EQ(list->topLevelItemCount(), 0);
  }
}

// The file and print dialogs are modal: a log-out while one is open (a script's, or one
// the scheduler runs) leaves nothing to write, and nothing is written.
TEST_F(LogViewsTest, ALogOutDuringTheFileOrPrintDialogWritesNothing) {
  const std::filesystem::path file = Files.Path() / "messages.txt", pdf = Files.Path() / "messages.pdf";
  const struct {
    const char* Dialog;
    std::filesystem::path Written;
    std::function<void(TEventLogViewForm&)> Use;
  } dialogs[] = {{"save", file, [](TEventLogViewForm& Form) { Form.SaveAct->trigger(); }},
                 {"print", pdf, [](TEventLogViewForm& Form) {
                    QAction print;
                    SetActionTag(&print, PrintActionTag);
                    bool handled = false;
                    Form.ActionExecute(&print, handled);
                  }}};
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.Dialog);
    drivesim::TDriveSim sim({"--udp4"});
    sim.Set("msg=0x0201,0x10,3:0");
    Open(sim);
    TMsgViewForm* form = Show<TMsgViewForm>("Messages");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(StepUntil([&] { return form->ListView1->topLevelItemCount() == 1; }));
    SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
      Device->FreeServices();
      return Utf8ToWide(file.string());
    });
    SetPrintDialogHandler([&](QPrinter& Printer) {
      Device->FreeServices();
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString(pdf.string()));
      return true;
    });
    dialog.Use(*form);
    EXPECT_FALSE(std::filesystem::exists(dialog.Written));
    EXPECT_TRUE(Shown.empty()) << Shown.front();
    // The next drive's node has the same caption.
    Host.reset();
    DeviceManager()->DestroyDevice(Device);
  }
}

}  // namespace
