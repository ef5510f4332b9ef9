// The dashboard page of the control panel view offscreen on a drive of drivesim: the
// header from the drive's parameters and the article list, samples of every graph while
// the page shows, torque for a rotary drive, the time window and the reset, the resets
// of a single open dashboard, the layouts, and samples kept by a steady clock across
// midnight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ControlPanelViewFixture.h"
#include "Screenshots.h"
#include "controlpanel/forms/DashboardPage.h"
#include "controlpanel/forms/DashboardSettings.h"
#include "ui/ScaleResult.h"

using namespace vt;

namespace {

class DashboardPageTest : public ControlPanelViewFixture {
 protected:
  void SetUp() override {
    ControlPanelViewFixture::SetUp();
    // The motor names the program reads from its article list.
    std::ifstream in(std::filesystem::path(VT_DATA_DIR) / "Motors_7" / "Art_Description.csv");
    for (std::string line; std::getline(in, line);)
      if (const auto semi = line.find(';'); semi != std::string::npos)
        Names[line.substr(0, semi)] = line.substr(semi + 1, line.find_last_not_of("\r") - semi);
    DashboardSettings().MotorName = [this](const AnsiString& Article) {
      const auto found = Names.find(Article);
      return found == Names.end() ? AnsiString() : found->second;
    };
  }
  void TearDown() override {
    DashboardSettings().MotorName = nullptr;
    ControlPanelViewFixture::TearDown();
  }

  TDashboardPage* OpenDashboard(drivesim::TDriveSim& Sim) {
    if (!Open(Sim, u"USER")) return nullptr;
    Form->GoToDashBoard();
    Page = Form->Dashboard;
    return Page;
  }
  std::string Header(const char* Name) const {
    auto* label = Page->findChild<QLabel*>(Name);
    EXPECT_NE(label, nullptr) << Name;
    return label ? label->text().toStdString() : "";
  }
  TDashboardData& Data() const { return Service->Dashboard; }

  std::map<AnsiString, AnsiString> Names;
  TDashboardPage* Page = nullptr;
  double ClockNow = 0;
  QDateTime ClockWall;
};

TEST_F(DashboardPageTest, ShowsTheDriveAndRecordsEveryGraph) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  EXPECT_FALSE(Form->MainScrollBox->isVisible());
  EXPECT_TRUE(Page->isVisible());
  ASSERT_TRUE(
      StepUntil([&] { return Data().PosGraphValues.size() >= 3 && Header("ActuatorArticleLbl") != "---------"; }));
  const auto timers = [&] {
    std::vector<std::string> active;
    for (const QTimer* timer : Page->findChildren<QTimer*>())
      if (timer->isActive()) active.push_back(timer->objectName().toStdString());
    return active;
  };
  EXPECT_FALSE(timers().empty());
  EXPECT_EQ(Header("DriveTypeLbl"), "VX2 Servo");
  EXPECT_EQ(Header("DriveArticleLbl"), "0150-1001");
  EXPECT_EQ(Header("DriveSerialLbl"), "00011234");
  EXPECT_EQ(Header("ActuatorArticleLbl"), "0150-2501");
  EXPECT_EQ(Header("ActuatorTypeLbl"), "VX-LM01-23x80");
  EXPECT_EQ(Header("MotorCableTypeLbl"), "Q71");
  EXPECT_EQ(Header("MotorCableLengthLbl"), "3 m");
  EXPECT_NE(Header("DriveOpHoursLbl"), "UPID missing");
  EXPECT_NE(Header("DriveOpHoursLbl"), "---------");
  for (const TGraphValueList* list : {&Data().VelocityGraphValues, &Data().ForceGraphValues, &Data().PowerGraphValues,
                                      &Data().VoltageGraphValues})
    EXPECT_EQ(list->size(), Data().PosGraphValues.size());
  EXPECT_EQ(Page->ForceGraph->NameOfGraph, "Force");
  // The drive's thresholds reach the gauges; the controller's are fixed.
  EXPECT_EQ(Data().GraphTemps.DrivePcbWarn, 80);
  EXPECT_EQ(Data().GraphTemps.MotCoilError, 120);
  EXPECT_EQ(Data().GraphTemps.DriveCpuError, 120);
  EXPECT_GT(Data().GraphTemps.MotCoilCount, 0);
  // Negative input power is recorded as its magnitude.
  Service->FInputPowerDouble = -42.5;
  Page->UpdateView();
  EXPECT_EQ(Data().PowerGraphValues.back().Value, 42.5);
  // The copy labels put the article numbers on the clipboard.
  QTest::mouseClick(Page->MotCpyArtNmbr, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "0150-2501");
  QTest::mouseClick(Page->DriveArticleLbl, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "0150-1001");
  Steps(10);
  QApplication::processEvents();
  KeepScreenshot(Host.get(), "DashboardPage");
  // "Back to Control Panel".
  QTest::mouseClick(Page->SpeedButton1, Qt::LeftButton);
  EXPECT_FALSE(Page->isVisible());
  EXPECT_TRUE(Form->MainScrollBox->isVisible());
  const std::size_t kept = Data().PosGraphValues.size();
  Steps(4);
  EXPECT_EQ(Data().PosGraphValues.size(), kept);  // hidden: nothing recorded, and no timer wakes it
  EXPECT_EQ(timers(), std::vector<std::string>{});
}

// The header is filled while the page is shown only: passes behind the control panel
// page leave it alone, and showing the page fills it at once, before the next pass.
TEST_F(DashboardPageTest, TheHeaderIsReadAsThePageIsShown) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  Page = Form->Dashboard;
  const std::int64_t passes = Service->PassCount();
  ASSERT_TRUE(StepUntil([&] { return Service->PassCount() >= passes + 2; }));
  EXPECT_EQ(Header("DriveTypeLbl"), "---------");
  Form->GoToDashBoard();
  EXPECT_EQ(Header("DriveTypeLbl"), "VX2 Servo");
  EXPECT_EQ(Header("MotorCableLengthLbl"), "3 m");
  // A change while shown comes with the next pass.
  Service->FActuatorSerialNmbr = "SN-77";
  ASSERT_TRUE(StepUntil([&] { return Header("ActuatorSerialLbl") == "SN-77"; }));
}

TEST_F(DashboardPageTest, AnUnlistedArticleOnARotaryDrive) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password=", "--parameter=0x1195,2,0x0F,2",
                           "--parameter=0x188E,2,0x0F,12", "--parameter=0x1884,2,0x0F,3"});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  ASSERT_TRUE(StepUntil([&] { return Header("ActuatorTypeLbl") == "Not found" && Page->ForceGraphRotative; }));
  EXPECT_EQ(Header("ActuatorArticleLbl"), "0012-3");
  EXPECT_EQ(Page->ForceGraph->NameOfGraph, "Torque");
  EXPECT_EQ(Page->ForceGraph->YUnitLabel, "Nm");
  EXPECT_TRUE(Page->ForceGraphRotative);
}

TEST_F(DashboardPageTest, AnUnprogrammedArticle) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password=", "--parameter=0x188E,2,0x0F,65535"});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  ASSERT_TRUE(StepUntil([&] { return Header("ActuatorTypeLbl") == "Not found"; }));
  EXPECT_EQ(Header("ActuatorArticleLbl"), "---------");
  EXPECT_EQ(Page->ForceGraph->NameOfGraph, "Force");
}

TEST_F(DashboardPageTest, TimeWindowResetAndTheSteadyClock) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  // A clock the test moves: the wall clock crosses midnight while the samples go on. It
  // lives in the fixture, as the page reads it once more when the window closes.
  double& now = ClockNow;
  QDateTime& wall = ClockWall;
  now = 5000000;
  wall = QDateTime(QDate(2026, 3, 1), QTime(23, 59, 50));
  Page->SetClock([&] { return now; }, [&] { return wall; });
  Steps(1);
  for (TGraphValueList* list : {&Data().PosGraphValues, &Data().VoltageGraphValues}) list->clear();
  const auto record = [&](int Seconds) {
    for (int i = 0; i < Seconds; ++i) {
      now += 1000;
      wall = wall.addSecs(1);
      Page->UpdateView();
    }
  };
  record(20);
  EXPECT_EQ(wall.time(), QTime(0, 0, 10));
  ASSERT_EQ(Data().PosGraphValues.size(), 20u);
  Page->GraphTimeSelectCmb->setCurrentIndex(0);  // "10 seconds"
  record(1);
  EXPECT_EQ(Data().PosGraphValues.size(), 10u);
  Page->GraphTimeSelectCmb->setCurrentText("5 minutes");
  record(1);
  EXPECT_EQ(Data().PosGraphValues.size(), 11u);  // the dropped ones do not come back
  // Thirty seconds after a 30-second window's last sample nothing is left of it.
  Page->GraphTimeSelectCmb->setCurrentText("30 seconds");
  record(1);
  now += 31000;
  Page->UpdateView();
  EXPECT_EQ(Data().PosGraphValues.size(), 1u);

  QTest::mouseClick(Page->GraphResetButton, Qt::LeftButton);
  for (const TGraphValueList* list : {&Data().PosGraphValues, &Data().VelocityGraphValues, &Data().ForceGraphValues,
                                      &Data().PowerGraphValues, &Data().VoltageGraphValues})
    EXPECT_TRUE(list->empty());
  const TGraphStats& stats = Data().PosGraphStats;
  EXPECT_EQ(stats.AllTimeCount, 0);
  EXPECT_EQ(stats.AllTimeMin, stats.Min);
  EXPECT_EQ(stats.TimeStamp, wall);
  EXPECT_EQ(Data().GraphTemps.MotCoilCount, 0);
}

TEST_F(DashboardPageTest, LeavingResetsOnlyTheLastOpenDashboard) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  ASSERT_TRUE(StepUntil([&] { return Data().PosGraphStats.AllTimeCount >= 3; }));
  // A second view of the same drive with its dashboard open.
  TServiceClient other;
  other.Connect(&Service->Provider());
  other.IsDashBoardVisible = true;
  Form->GoToCtrlpanel();
  EXPECT_GE(Data().PosGraphStats.AllTimeCount, 3);
  other.Disconnect();
  Form->GoToDashBoard();
  ASSERT_TRUE(StepUntil([&] { return Data().PosGraphStats.AllTimeCount >= 5; }));
  Form->GoToCtrlpanel();
  EXPECT_EQ(Data().PosGraphStats.AllTimeCount, 0);
  EXPECT_EQ(Data().GraphTemps.MotCoilCount, 0);
}

TEST_F(DashboardPageTest, SmallAndFittingLayouts) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  Page->setFixedSize(1200, 700);
  Page->ResizeDashGraphs(1.0);
  EXPECT_EQ(Page->PaintBoxes[4]->geometry(), QRect(472, 485, 418, 233));
  EXPECT_TRUE(Page->EdgePanelRigth->isVisibleTo(Page));
  EXPECT_EQ(Page->SpeedButton1->x(), 1182);
  EXPECT_GT(Page->Content->width(), Page->viewport()->width());  // scrolls, with a margin
  // Wide enough: three boxes fill the width at the 1.8 ratio.
  Page->setFixedSize(1500, 900);
  const double width = Page->viewport()->width();
  Page->ResizeDashGraphs(1.0);
  EXPECT_FALSE(Page->EdgePanelRigth->isVisibleTo(Page));
  const QRect first = Page->PaintBoxes[0]->geometry(), last = Page->PaintBoxes[5]->geometry();
  EXPECT_NEAR(first.width(), (width - width * 0.06896) / 3, 1);
  EXPECT_NEAR(first.height(), first.width() / 1.8, 1);
  EXPECT_EQ(Page->SpeedButton1->geometry().right(), last.right());
  EXPECT_LE(last.bottom(), 900);
  // Wider than 1.955: the height decides.
  Page->setFixedSize(1900, 800);
  const double height = Page->viewport()->height();
  Page->ResizeDashGraphs(1.0);
  EXPECT_NEAR(Page->PaintBoxes[0]->height(), (height - height * 0.32584) / 2, 1);
  EXPECT_TRUE(std::all_of(Page->UpdateStatic.begin(), Page->UpdateStatic.end(), [](bool B) { return B; }));
}

// The commander's scale grows the page's text, its headings, buttons and boxes; the small
// layout's places grow with it.
TEST_F(DashboardPageTest, TheScaleGrowsTheFontsAndTheSmallLayout) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(OpenDashboard(sim), nullptr);
  const double designPoints = QApplication::font().pointSizeF();
  Page->setFixedSize(1300, 700);
  for (const double s : {1.0, 1.5}) {
    SCOPED_TRACE(s);
    Form->MainScrollBox->ResizeDashGraphs(s);
    const auto up = [s](int Pixels) { return ScaleUp(Pixels, s); };
    EXPECT_DOUBLE_EQ(Page->Content->font().pointSizeF(), designPoints * s);
    EXPECT_DOUBLE_EQ(Page->DriveTypeLbl->font().pointSizeF(), designPoints * s);
    EXPECT_DOUBLE_EQ(Page->MotCpyArtNmbr->font().pointSizeF(), designPoints * s);
    EXPECT_DOUBLE_EQ(Page->SkLabel2->font().pointSizeF(), 14 * s);
    EXPECT_TRUE(Page->SkLabel2->font().bold());
    EXPECT_EQ(Page->SpeedButton1->size(), QSize(up(150), up(38)));
    EXPECT_EQ(Page->DashLabelPanel->geometry(), QRect(up(333), 0, up(752), up(166)));
    EXPECT_EQ(Page->PaintBoxes[4]->geometry(), QRect(up(472), up(485), up(418), up(233)));
    EXPECT_EQ(Page->SpeedButton1->x(), up(1182));
    KeepScreenshot(Page, s == 1.0 ? "DashboardScale100" : "DashboardScale150");
  }
}

}  // namespace
