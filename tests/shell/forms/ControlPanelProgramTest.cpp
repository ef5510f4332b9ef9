// The control panel page in the whole program, offscreen, on the automatically logged-in
// drive (drivesim on a pseudo-terminal, command set 3 as run.sh's): F3's action shows the page, clicks take the
// control word's bit 0 and switch the drive on, switch the manual override and the
// automatic count on, and "+10 mm" moves the drive by 100000 raw (µm).
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "controlpanel/forms/DashboardPage.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

using namespace vt;
using namespace vt::test;

namespace {

QWidget* PageControl(const QString& Name) {
  TTreeAppForm* commander = TheCommander();
  auto* page = commander ? dynamic_cast<TMainScrollBox*>(ChildOf<TDashboardForm>(commander)) : nullptr;
  return page ? page->findChild<QWidget*>(Name) : nullptr;
}

bool Visible(const char* Name) {
  QWidget* control = PageControl(Name);
  return control && control->isVisible() && control->isEnabled();
}

// Clicks the control once it shows; false until then.
bool ClickWhenShown(const char* Name) {
  if (!Visible(Name)) return false;
  QTest::mouseClick(PageControl(Name), Qt::LeftButton);
  return true;
}

// The drive's actual position as the control panel last read it; -1 before a read.
std::int64_t ActualPosition() {
  auto* variables = DeviceManager()->GetDevice("Box1")->Sibling<TVariableService>("VariableService");
  const TVarItem* position = variables ? variables->FindVariable("6007") : nullptr;
  return position && position->GetValid() ? std::stoll(position->GetRawDataStr("DEC")) : -1;
}

// F3 while the control panel is not shown yet; true once it is on its way. (Shown, F3
// would switch to the dashboard.)
bool ShowControlPanel() { return Visible("CPanel") || Trigger("ShowCtrlPnl", "Box1"); }

int MoveTenMillimetres() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--udp4", "--command-set=3", "--user-password="});
  TChildProgram run(home, dir, program);
  int& step = run.Step;
  std::int64_t start = -1;
  run.Drive([&] {
    switch (step) {
      case 1:
        if (run.Ready("Box1") && ShowControlPanel()) ++step;
        return;
      case 2:
        if (ClickWhenShown("CtrlFixCopyMaskUnChecked0")) ++step;
        return;
      case 3:
        if (ClickWhenShown("CtrlFixUnChecked0")) ++step;
        return;
      case 4: {
        auto* motor = dynamic_cast<QLabel*>(PageControl("MotorStatusLbl"));
        if (motor && motor->text() == "Switched On" && ClickWhenShown("PCCmdIntfUnChecked")) ++step;
        return;
      }
      case 5:
        if (Visible("PCCmdIntfChecked") && ClickWhenShown("AutoIncUnChecked")) ++step;
        return;
      case 6:
        start = ActualPosition();
        if (Visible("AutoIncChecked") && start >= 0 && ClickWhenShown("IncPosP10Btn")) ++step;
        return;
      case 7:
        if (ActualPosition() != start + 100000) return;
        if (!run.Settled()) return;
        fs::create_directories(VT_SCREENSHOT_DIR);
        TheCommander()->grab().save(QString(VT_SCREENSHOT_DIR) + "/ControlPanelMoved.png");
        run.Finish(run.Errors.empty() ? 0 : 50);
    }
  });
}

// The dashboard of the automatically logged-in drive.
TDashboardPage* Dashboard() {
  TTreeAppForm* commander = TheCommander();
  TDashboardForm* form = commander ? ChildOf<TDashboardForm>(commander) : nullptr;
  return form ? dynamic_cast<TDashboardPage*>(form->DashboardPanel()) : nullptr;
}

std::string HeaderText(const char* Name) {
  auto* label = Dashboard() ? Dashboard()->findChild<QLabel*>(Name) : nullptr;
  return label ? label->text().toStdString() : "";
}

// F3 on the shown control panel switches to the dashboard, which fills its header from the
// drive and the bundled article list and records samples; the wheel over the commander
// scrolls it; F3 again goes back.
int ToggleTheDashboard() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--udp4", "--command-set=3", "--user-password="});
  TChildProgram run(home, dir, program);
  int& step = run.Step;
  run.Drive([&] {
    TDashboardPage* page = Dashboard();
    switch (step) {
      case 1:
        if (run.Ready("Box1") && ShowControlPanel()) ++step;
        return;
      case 2:
        if (Visible("CPanel") && Trigger("ShowCtrlPnl", "Box1")) ++step;
        return;
      case 3: {
        if (!page || !page->isVisible() || HeaderText("ActuatorTypeLbl") != "VX-LM01-23x80") return;
        auto* service = DeviceManager()->GetDevice("Box1")->Sibling<TControlPanelService>("ControlPanelService");
        if (!service || service->Dashboard.PosGraphValues.size() < 5) return;
        if (PageControl("CPanel")->isVisible()) run.Errors.push_back("both pages shown");
        if (HeaderText("DriveTypeLbl") != "VX2 Servo") run.Errors.push_back("drive type " + HeaderText("DriveTypeLbl"));
        fs::create_directories(VT_SCREENSHOT_DIR);
        TheCommander()->grab().save(QString(VT_SCREENSHOT_DIR) + "/DashboardProgram.png");
        TheCommander()->resize(900, 600);
        ++step;
        return;
      }
      case 4: {
        if (!page || page->verticalScrollBar()->maximum() <= 0) return;
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(TheCommander(), &wheel);
        if (page->verticalScrollBar()->value() != 40) run.Errors.push_back("the wheel did not scroll the dashboard");
        if (Trigger("ShowCtrlPnl", "Box1")) ++step;
        return;
      }
      case 5:
        if (!run.Settled(page && !page->isVisible() && Visible("CPanel"))) return;
        run.Finish(run.Errors.empty() ? 0 : 51);
    }
  });
}

// The commander's scale change (its window on a monitor of another scale) sizes both pages
// and their fonts; a resize of the commander gives the control panel's box its ranges.
int ScaleThePages() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--udp4", "--command-set=3", "--user-password="});
  TChildProgram run(home, dir, program);
  int& step = run.Step;
  const double designPoints = QApplication::font().pointSizeF();
  const auto check = [&](bool Holds, const std::string& What) {
    if (!Holds) run.Errors.push_back(What);
  };
  const auto keep = [](const char* Name) {
    fs::create_directories(VT_SCREENSHOT_DIR);
    TheCommander()->grab().save(QString(VT_SCREENSHOT_DIR) + "/" + Name + ".png");
  };
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (step) {
      case 1:
        if (run.Ready("Box1") && ShowControlPanel()) ++step;
        return;
      case 2: {
        if (!Visible("CPanel") || PageControl("ActCtrlValueLbl") == nullptr) return;
        commander->resize(900, 600);
        QApplication::processEvents();
        const double s = ScaleResult();
        auto* box = dynamic_cast<QScrollArea*>(PageControl("CPanel")->parentWidget()->parentWidget());
        // Too narrow for the three columns: the control column folds to its rows.
        check(PageControl("PanelLeft")->width() == ScaleUp(232, s), "left column at the window's scale");
        check(box && box->horizontalScrollBar()->maximum() > 0 &&
                  box->horizontalScrollBar()->maximum() == PageControl("CPanel")->width() - box->viewport()->width(),
              "horizontal range after the resize");
        check(box && box->verticalScrollBar()->maximum() == PageControl("CPanel")->height() - box->viewport()->height(),
              "vertical range after the resize");
        keep("ControlPanelProgramScale100");
        commander->FormAfterMonitorDpiChanged(1.5);
        check(PageControl("PanelLeft")->width() == ScaleUp(232, 1.5), "left column at 150 %");
        check(PageControl("SendCmdBtn")->width() == ScaleUp(139, 1.5), "send button at 150 %");
        check(PageControl("CPanel")->font().pointSizeF() == designPoints * 1.5, "page font at 150 %");
        keep("ControlPanelProgramScale150");
        if (Trigger("ShowCtrlPnl", "Box1")) ++step;
        return;
      }
      case 3: {
        TDashboardPage* page = Dashboard();
        if (!page || !page->isVisible()) return;
        check(page->Content->font().pointSizeF() == designPoints * 1.5, "dashboard font at 150 %");
        check(page->SkLabel2->font().pointSizeF() == 14 * 1.5 && page->SkLabel2->font().bold(), "heading at 150 %");
        check(page->SpeedButton1->width() == ScaleUp(150, 1.5), "dashboard button at 150 %");
        check(page->MotCpyArtNmbr->font().pointSizeF() == designPoints * 1.5, "copy link at 150 %");
        keep("DashboardProgramScale150");
        commander->FormAfterMonitorDpiChanged(1.0);
        check(page->Content->font().pointSizeF() == designPoints, "dashboard font back at 100 %");
        check(page->SkLabel2->font().pointSizeF() == 14, "heading back at 100 %");
        run.Finish(run.Errors.empty() ? 0 : 52);
      }
    }
  });
}

TEST(ControlPanelProgram, ScaleChangesSizeThePagesAndTheirFonts) {
  ExpectChildPasses(ScaleThePages);
}

TEST(ControlPanelProgram, F3TogglesTheDashboard) {
  ExpectChildPasses(ToggleTheDashboard);
}

TEST(ControlPanelProgram, TenMillimetresMoveTheDrive) {
  ExpectChildPasses(MoveTenMillimetres);
}

}  // namespace
