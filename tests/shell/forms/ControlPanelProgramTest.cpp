// The control panel page in the whole program, offscreen, on the automatically logged-in
// drive (drivesim on a pseudo-terminal, command set 3 as run.sh's): F3's action shows the page, clicks take the
// control word's bit 0 and switch the drive on, switch the manual override and the
// automatic count on, and "+10 mm" moves the drive by 100000 raw (µm).
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "controlpanel/forms/ControlPanelView.h"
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

int MoveTenMillimetres() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({"--pty=" + (dir.Path() / "drive1.pty").string(), "--udp4", "--command-set=3", "--user-password="});
  TChildProgram run(home, dir, program);
  int& step = run.Step;
  std::int64_t start = -1;
  run.Drive([&] {
    switch (step) {
      case 1:
        if (Started("Box1") && run.Form.MainState == stReady && Trigger("ShowCtrlPnl", "Box1")) ++step;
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
        fs::create_directories(VT_SCREENSHOT_DIR);
        TheCommander()->grab().save(QString(VT_SCREENSHOT_DIR) + "/ControlPanelMoved.png");
        run.Finish(run.Errors.empty() ? 0 : 50);
    }
  });
}

TEST(ControlPanelProgram, TenMillimetresMoveTheDrive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(MoveTenMillimetres()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
