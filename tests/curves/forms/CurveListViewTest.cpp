// The curve list view offscreen on a drive logged in to drivesim: its rows, icons and
// tips; copies between the lists (a copy up is not downloaded); moves within the help
// list by drop; deletion online (the mark) and its undo, and offline; the numbering;
// the questions before a transfer, and Shift's download to RAM only; rows that let go
// of freed curves at once; a log-out while a question is open.
#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "CurveServiceFixture.h"
#include "EventLoopRun.h"
#include "EventLoopWatchdog.h"
#include "Screenshots.h"
#include "curves/forms/CurveListView.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "platform/AtomicFile.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/objects/FreedNotice.h"
#include "ui/ImageList.h"

namespace {

using namespace vt;

class CurveListViewTest : public CurveServiceFixture {
 protected:
  void SetUp() override {
    CurveServiceFixture::SetUp();
    LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), std::filesystem::path(VT_DATA_DIR) / "Images", 16);
  }
  void TearDown() override {
    Form.reset();
    TransferKeyState() = [] { return QApplication::queryKeyboardModifiers(); };
    CurveServiceFixture::TearDown();
  }

  // The view of Service's curves, shown and active.
  TCurveListViewForm& Show(TCurveService* Service) {
    Form = std::make_unique<TCurveListViewForm>();
    Form->LocalImageList = DeviceManager()->ModelManager().ImageList();
    Form->Bind(Shown = Service);
    Form->show();
    Form->activateWindow();
    QApplication::processEvents();
    return *Form;
  }
  static std::vector<std::string> Names(const QTreeWidget* List) {
    std::vector<std::string> names;
    for (int i = 0; i < List->topLevelItemCount(); ++i) names.push_back(List->topLevelItem(i)->text(0).toStdString());
    return names;
  }
  static void Select(QTreeWidget* List, std::initializer_list<int> Rows) {
    List->setFocus();
    List->clearSelection();
    for (int row : Rows) List->topLevelItem(row)->setSelected(true);
  }
  // Runs the action's pending step: the lists change with the service's update.
  bool Ran(QAction* Action, const std::function<bool()>& Done) {
    Form->UpdateActions();
    if (!Action->isEnabled()) return false;
    Action->trigger();
    return Settled(Done);
  }
  // Done, the client released and the lists rebuilt from the service's update.
  bool Settled(const std::function<bool()>& Done = [] { return true; }) {
    const TServiceProvider& provider = Shown->Provider();
    return StepUntil([&] {
      return Done() && Form->Idle() && provider.Status() == psIdle && !provider.UpdateRequest() &&
             provider.CurrentClient() == nullptr;
    });
  }
  // The help list of Names, as a user would have made it.
  void HelpCurves(TCurveService& Service, std::initializer_list<const char*> Curves) {
    std::int32_t id = 0;
    for (const char* name : Curves)
      Service.InsertEdit(Curve(Service, ++id, 2, 0, name), Service.GetNumberOfHelpCurves());
    Form->BuildListView();
  }

  // The view of a drive on Sim's serial line whose download list is one curve of 4000
  // setpoints (16 kB), downloaded on Yes without keys held.
  TCurveListViewForm& SlowDownload(const drivesim::TDriveSim& Sim) {
    TCurveService* service = Curves(LoginDevice(PtyLink(Sim)));
    TCurveListViewForm& form = Show(service);
    ClearDownloads(*service);
    AddDownload(*service, Curve(*service, 1, 4000, -2000, "Long"));
    form.BuildListView();
    form.UpdateActions();
    EXPECT_TRUE(form.Download->isEnabled());
    TransferKeyState() = [] { return Qt::KeyboardModifiers(); };
    return form;
  }

  std::unique_ptr<TCurveListViewForm> Form;
  TCurveService* Shown = nullptr;
};

TEST_F(CurveListViewTest, TheDrivesCurvesWithTheirStateIconsAndTips) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(LoginDevice(Udp4Link(sim)));
  TCurveListViewForm& form = Show(service);
  EXPECT_EQ(Names(form.DownloadCurveView), (std::vector<std::string>{"Sample Stroke", "Sample Cam"}));
  EXPECT_TRUE(Names(form.HelpCurveView).empty());
  const QTreeWidgetItem* stroke = form.DownloadCurveView->topLevelItem(0);
  EXPECT_EQ(stroke->text(1), "1");
  EXPECT_NE(stroke->text(2), "Unknown");
  EXPECT_EQ(stroke->text(5), QString::number(service->GetDownloadCurveAtIndex(0)->GetNoOfSetPoints()));
  EXPECT_FALSE(stroke->text(4).isEmpty());
  EXPECT_FALSE(stroke->icon(0).isNull());
  EXPECT_EQ(form.DownloadCurveViewInfoTip(stroke), "In the drive");
  EXPECT_TRUE(form.Download->isEnabled());
  EXPECT_TRUE(form.ChangeWarningBtn->isHidden());
  KeepScreenshot(&form, "CurveListView");

  // A copy up is a help curve that is not in the drive; a copy down is new there.
  Select(form.DownloadCurveView, {1});
  ASSERT_TRUE(Ran(form.MoveSelUp, [&] { return service->GetNumberOfHelpCurves() == 1; }));
  EXPECT_FALSE(service->GetHelpCurveAtIndex(0)->GetDownloaded());
  EXPECT_EQ(Names(form.HelpCurveView), std::vector<std::string>{"Sample Cam"});
  ASSERT_TRUE(Ran(form.MoveAllDown, [&] { return service->GetNumberOfDownloadCurves() == 3; }));
  EXPECT_EQ(form.DownloadCurveViewInfoTip(form.DownloadCurveView->topLevelItem(2)), "New curve: not in the drive yet");
  EXPECT_FALSE(form.ChangeWarningBtn->isHidden());
  EXPECT_NE(service->GetDownloadCurveAtIndex(2), service->GetHelpCurveAtIndex(0));
}

TEST_F(CurveListViewTest, DroppedHelpRowsStandTogetherAfterTheTarget) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(LoginDevice(Udp4Link(sim)));
  TCurveListViewForm& form = Show(service);
  HelpCurves(*service, {"A", "B", "C", "D", "E"});
  QTreeWidget* help = form.HelpCurveView;
  const struct {
    std::initializer_list<int> Selected;
    int Target;
    std::vector<std::string> After;
  } cases[] = {
      {{1, 4}, 3, {"A", "C", "D", "B", "E"}},
      // A contiguous selection ending at the target stays where it is.
      {{2, 3}, 3, {"A", "C", "D", "B", "E"}},
      // Rows all below the target go right before it.
      {{3, 4}, 0, {"B", "E", "A", "C", "D"}},
  };
  for (const auto& c : cases) {
    Select(help, c.Selected);
    ASSERT_TRUE(form.DragOver(help, help, c.Target));
    form.DragDrop(help, help, c.Target);
    EXPECT_TRUE(Settled());
    EXPECT_EQ(Names(help), c.After);
  }
  // Nowhere to go below the rows; the download list takes only help rows.
  EXPECT_FALSE(form.DragOver(help, help, -1));
  EXPECT_FALSE(form.DragOver(form.DownloadCurveView, form.DownloadCurveView, 0));
  Select(help, {0, 1});
  form.DragDrop(form.DownloadCurveView, help, -1);
  ASSERT_TRUE(Settled([&] { return service->GetNumberOfDownloadCurves() == 4; }));
  EXPECT_EQ(Names(form.DownloadCurveView), (std::vector<std::string>{"Sample Stroke", "Sample Cam", "B", "E"}));
}

TEST_F(CurveListViewTest, DeletingOnlineMarksTheDrivesCurvesAndAsksFirst) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(LoginDevice(Udp4Link(sim)));
  TCurveListViewForm& form = Show(service);
  TCurve* stroke = service->GetDownloadCurveAtIndex(0);
  Select(form.DownloadCurveView, {0});
  Answer = mrNo;
  form.UpdateActions();
  form.Delete->trigger();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], "Delete the selected curves?");
  EXPECT_FALSE(stroke->DeleteRequest());
  Answer = mrYes;
  ASSERT_TRUE(Ran(form.Delete, [&] { return stroke->DeleteRequest(); }));
  EXPECT_EQ(service->GetNumberOfDownloadCurves(), 2);
  EXPECT_EQ(form.DownloadCurveViewInfoTip(form.DownloadCurveView->topLevelItem(0)),
            "Deleted: leaves the drive with the next download");
  // Only marked rows selected: nothing more to delete, but the mark can be taken back.
  Select(form.DownloadCurveView, {0});
  form.UpdateActions();
  EXPECT_FALSE(form.Delete->isEnabled());
  ASSERT_TRUE(Ran(form.UndeleteAct, [&] { return !stroke->DeleteRequest(); }));

  // Help curves go at once.
  HelpCurves(*service, {"A", "B", "C"});
  Select(form.HelpCurveView, {0, 2});
  ASSERT_TRUE(Ran(form.Delete, [&] { return service->GetNumberOfHelpCurves() == 1; }));
  EXPECT_EQ(Names(form.HelpCurveView), std::vector<std::string>{"B"});
}

TEST_F(CurveListViewTest, TransfersAskBeforeReplacingAndShiftWritesRamOnly) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(LoginDevice(Udp4Link(sim)));
  TCurveListViewForm& form = Show(service);
  const std::vector<std::string> flash = DriveCurves(sim, "flash");
  HelpCurves(*service, {"Ram Curve"});
  service->GetHelpCurveAtIndex(0)->SetID(5);
  Select(form.HelpCurveView, {0});
  ASSERT_TRUE(Ran(form.MoveSelDown, [&] { return service->GetNumberOfDownloadCurves() == 3; }));

  Answer = mrCancel;
  form.Download->trigger();
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_TRUE(service->GetReady());
  TransferKeyState() = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
  Answer = mrYes;
  form.Download->trigger();
  ASSERT_TRUE(StepUntil([&] { return service->GetReady() && service->GetDownloadDone(); }));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_EQ(DriveCurves(sim, "ram").size(), 3u);
  EXPECT_EQ(DriveCurves(sim, "flash"), flash);
  EXPECT_TRUE(StepUntil([&] { return form.ChangeWarningBtn->isHidden() && form.Upload->isEnabled(); }));

  // An upload asks only while the download list holds curves.
  const std::size_t asked = Questions.size();
  Answer = mrCancel;
  form.Upload->trigger();
  EXPECT_EQ(Questions.size(), asked + 1);
  EXPECT_EQ(service->GetNumberOfDownloadCurves(), 3);
}

// A curve of 4000 setpoints over a serial line at 38400 baud: written, saved and read
// back, it takes seconds, and the window's loop goes on meanwhile with its bar climbing.
TEST_F(CurveListViewTest, ADownloadOverASlowLineShowsItsProgress) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400"});
  TCurveListViewForm& form = SlowDownload(sim);
  std::vector<int> shown;
  const auto started = std::chrono::steady_clock::now();
  const test::TEventLoopWatchdog watchdog;
  form.Download->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] {
    const QProgressBar& bar = *form.DownloadProgress->Bar;
    if (bar.isVisible() && (shown.empty() || shown.back() != bar.value())) shown.push_back(bar.value());
    return Shown->GetReady();
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, test::OperationTime);
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_GE(shown.size(), 5u);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_TRUE(Shown->GetDownloadDone());
  EXPECT_EQ(DriveCurves(sim, "flash").size(), 1u);
  test::LetLateBoxesArrive();
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(test::RunEventLoopUntil([&] {
    return form.DownloadProgress->Bar->isHidden() && form.DownloadProgress->CancelButton->isHidden();
  }));
}

// Cancel ends the download after the chunk on its way, the bytes it replaced put back:
// the curves are not taken for downloaded, the user learns that the drive holds its old
// curves, as both its memories do, and the next download goes through.
TEST_F(CurveListViewTest, ACancelledDownloadIsNotTakenForDone) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400"});
  TCurveListViewForm& form = SlowDownload(sim);
  const std::vector<std::string> flash = DriveCurves(sim, "flash");
  ASSERT_EQ(DriveCurves(sim, "ram"), flash);
  std::chrono::steady_clock::time_point cancelled;
  int percentAtCancel = 0;
  QTimer::singleShot(test::OperationTime, &form, [&] {
    percentAtCancel = form.DownloadProgress->Bar->value();
    cancelled = std::chrono::steady_clock::now();
    form.DownloadProgress->CancelButton->click();
  });
  const test::TEventLoopWatchdog watchdog;
  form.Download->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return Shown->GetReady(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, test::MaxCancelTime);
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_GT(percentAtCancel, 0);
  EXPECT_LT(percentAtCancel, 100);
  EXPECT_FALSE(Shown->GetDownloadDone());
  EXPECT_FALSE(Shown->GetDownloadCurveAtIndex(0)->GetDownloaded());
  // Its box shows once the scheduler's step that ended the transfer has ended.
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return !Messages.empty(); }));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].find("the download of the curves was cancelled: "), 0u) << Messages[0];
  EXPECT_NE(Messages[0].find("the drive holds its old curves"), std::string::npos) << Messages[0];
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return form.DownloadProgress->Bar->isHidden(); }));
  EXPECT_TRUE(form.ChangeWarningBtn->isVisible());
  EXPECT_EQ(DriveCurves(sim, "flash"), flash);
  EXPECT_EQ(DriveCurves(sim, "ram"), flash);

  form.Download->trigger();
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return Shown->GetReady(); }));
  EXPECT_TRUE(Shown->GetDownloadDone());
  EXPECT_EQ(DriveCurves(sim, "flash").size(), 1u);
}

// Offline the rows show no state and a deleted curve goes at once, even one the drive
// held when the configuration was saved.
TEST_F(CurveListViewTest, DeletingOfflineRemovesTheCurves) {
  const std::string file = (Folder / "curves.vxc2").string();
  {
    drivesim::TDriveSim sim({"--udp4"});
    TDevice* drive = LoginDevice(Udp4Link(sim));
    ASSERT_TRUE(Run([&](TConfigFeedback Done) {
      drive->Sibling<TModuleService>("ModuleService")->SaveAllWithFeedback(file, Done);
    }));
    StopDevice(drive);
  }
  TDevice* offline = OpenOffline(file);
  TCurveService* service = Curves(offline);
  Answer = mrYes;
  ASSERT_TRUE(Run([&](TConfigFeedback Done) {
    offline->Sibling<TModuleService>("ModuleService")->LoadAllWithFeedback(file, Done);
  }));
  ASSERT_EQ(service->GetNumberOfDownloadCurves(), 2);
  service->GetDownloadCurveAtIndex(0)->SetDownloaded(true);
  TCurveListViewForm& form = Show(service);
  const QTreeWidgetItem* first = form.DownloadCurveView->topLevelItem(0);
  EXPECT_TRUE(first->icon(0).isNull());
  EXPECT_TRUE(form.DownloadCurveViewInfoTip(first).isEmpty());
  form.UpdateActions();
  EXPECT_FALSE(form.Download->isEnabled());
  EXPECT_FALSE(form.Upload->isEnabled());
  Select(form.DownloadCurveView, {0});
  ASSERT_TRUE(Ran(form.Delete, [&] { return service->GetNumberOfDownloadCurves() == 1; }));
  EXPECT_EQ(Names(form.DownloadCurveView), std::vector<std::string>{"Sample Cam"});
}

// Curves marked for deletion keep their IDs and are not counted; more curves than the
// drive takes are refused.
TEST_F(CurveListViewTest, NumberingTheDownloadCurvesSkipsTheMarkedOnes) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(LoginDevice(Udp4Link(sim)));
  TCurveListViewForm& form = Show(service);
  TCurve* stroke = service->GetDownloadCurveAtIndex(0);
  TCurve* cam = service->GetDownloadCurveAtIndex(1);
  AddDownload(*service, Curve(*service, 9, 2, 0, "C"));
  TCurve* c = service->GetDownloadCurveAtIndex(2);
  service->RemoveDownload(stroke);
  cam->SetID(7);
  form.BuildListView();
  Answer = mrNo;
  ASSERT_TRUE(Ran(form.AutoNumerate, [] { return true; }));
  EXPECT_EQ(Questions, std::vector<std::string>{
                           "The curves of the Download Window get the IDs 1, 2, 3 ... in list order. Continue?"});
  EXPECT_EQ(cam->GetID(), 7);
  Answer = mrYes;
  ASSERT_TRUE(Ran(form.AutoNumerate, [&] { return c->GetID() == 2; }));
  EXPECT_EQ(stroke->GetID(), 1);
  EXPECT_EQ(cam->GetID(), 1);
  EXPECT_EQ(form.DownloadCurveView->topLevelItem(2)->text(1), "2");

  // The drive's maximum with the marked curve beside it: all numbered.
  for (std::int32_t id = 3; id <= service->MaxCurveID(); ++id) AddDownload(*service, Curve(*service, id, 2));
  TCurve* last = service->GetDownloadCurveAtIndex(service->GetNumberOfDownloadCurves() - 1);
  last->SetID(1);
  form.BuildListView();
  ASSERT_EQ(service->GetNumberOfDownloadCurves(), service->MaxCurveID() + 1);
  ASSERT_TRUE(Ran(form.AutoNumerate, [&] { return last->GetID() == service->MaxCurveID(); }));
  EXPECT_TRUE(Dialogs.empty());
  EXPECT_EQ(stroke->GetID(), 1);

  AddDownload(*service, Curve(*service, 1, 2));
  form.BuildListView();
  Questions.clear();
  ASSERT_TRUE(Ran(form.AutoNumerate, [&] { return !Dialogs.empty(); }));
  EXPECT_EQ(Dialogs.back(),
            "The drive takes at most 16 curves! Please leave at most 16 curves in the Download Window.");
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(c->GetID(), 2);
  EXPECT_EQ(last->GetID(), service->MaxCurveID());
}

// Curves freed before the service's update rebuilds the lists (the uploaded curves take the
// download list's place within the upload's update): their rows go at once, and the idle check, the tips and Undelete
// reach no freed curve meanwhile (AddressSanitizer shows any read).
TEST_F(CurveListViewTest, RowsLetGoOfFreedCurvesAtOnce) {
  const std::string file = (Folder / "curves.pvl").string();
  const struct {
    const char* Way;
    std::function<bool(TCurveService&)> Free;
  } ways[] = {
      {"an upload",
       [this](TCurveService& Service) {
         bool freed = false;
         const TFreedWatch<TCurve> watch([&](const TCurve*) { freed = true; });
         Service.Upload(false);
         return StepUntil([&] { return freed; });
       }},
      {"a raw-data file",
       [&](TCurveService& Service) {
         TAtomicFile out(file);
         out.Write("@FileType,PVL\r\n@FormatVersion,1\r\n");
         Service.ExportRawData(out, true, [](bool, int) { return true; });
         out.Commit();
         Service.ImportRawData(ReadCurveBlocks(ReadTextLines(AnsiToWide(file)), &Service));
         return true;
       }},
      {"a download of a marked curve",
       [this](TCurveService& Service) {
         Service.Download(false, false, nullptr);
         return StepUntil([&] { return Service.GetNumberOfDownloadCurves() == 1; });
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Way);
    drivesim::TDriveSim sim({"--udp4"});
    TCurveService* service = Curves(LoginDevice(Udp4Link(sim)));
    TCurveListViewForm& form = Show(service);
    HelpCurves(*service, {"A"});
    service->RemoveDownload(service->GetDownloadCurveAtIndex(0));
    form.BuildListView();
    Select(form.DownloadCurveView, {0, 1});
    form.UpdateActions();
    ASSERT_TRUE(form.UndeleteAct->isEnabled());
    ASSERT_TRUE(way.Free(*service));
    EXPECT_LT(form.DownloadCurveView->topLevelItemCount(), 2);
    form.UpdateActions();
    for (int i = 0; i < form.DownloadCurveView->topLevelItemCount(); ++i)
      form.DownloadCurveViewInfoTip(form.DownloadCurveView->topLevelItem(i));
    form.UndeleteAct->trigger();
    EXPECT_TRUE(Settled([&] { return service->GetReady(); }));
    EXPECT_EQ(form.DownloadCurveView->topLevelItemCount(), service->GetNumberOfDownloadCurves());
    EXPECT_EQ(form.HelpCurveView->topLevelItemCount(), service->GetNumberOfHelpCurves());
  }
}

// A question before a change is modal: a log-out while it is open (a script's, or one
// the scheduler runs) leaves the view unbound, and the answer changes nothing.
TEST_F(CurveListViewTest, ALogOutDuringAQuestionChangesNothing) {
  const struct {
    const char* Action;
    QAction* TCurveListViewForm::*Act;
  } actions[] = {{"Upload", &TCurveListViewForm::Upload},
                 {"Download", &TCurveListViewForm::Download},
                 {"Delete", &TCurveListViewForm::Delete}};
  for (const auto& action : actions) {
    SCOPED_TRACE(action.Action);
    drivesim::TDriveSim sim({"--udp4"});
    TDevice* device = LoginDevice(Udp4Link(sim));
    TCurveListViewForm& form = Show(Curves(device));
    const std::vector<std::string> flash = DriveCurves(sim, "flash");
    Select(form.DownloadCurveView, {0});
    form.UpdateActions();
    QAction* act = form.*action.Act;
    ASSERT_TRUE(act->isEnabled());
    Questions.clear();
    SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Questions.push_back(WideToUtf8(Text));
      device->FreeServices();
      return mrYes;
    });
    act->trigger();
    EXPECT_EQ(Questions.size(), 1u);
    Steps(4);
    form.UpdateActions();
    EXPECT_FALSE(act->isEnabled());
    EXPECT_EQ(form.DownloadCurveView->topLevelItemCount(), 0);
    EXPECT_EQ(DriveCurves(sim, "flash"), flash);
  }
}

}  // namespace
