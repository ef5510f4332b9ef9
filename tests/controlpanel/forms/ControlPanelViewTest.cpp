// The control panel view offscreen in the stand-in commander window, on a drive of
// drivesim: the live page with the drive's words and captions, the check boxes by write
// permission, forcing bit 0 by clicks until the drive is switched on, the words, states,
// warnings and error of the published fields with their help in the property inspector,
// the firmware stopped, and the panel sizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ControlPanelViewFixture.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "ViewHostWindow.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "controlpanel/forms/MotionCmdPanel.h"
#include "devices/ModelTree.h"
#include "devices/forms/PropertyInspector.h"

using namespace vt;

namespace {

class ControlPanelViewTest : public ControlPanelViewFixture {};

TEST_F(ControlPanelViewTest, ShowsTheLiveDriveAndForcesBitZeroByClicks) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  ASSERT_NE(Open(sim, u"USER"), nullptr);
  EXPECT_EQ(Text("ConnectionStatusInfoLbl"), "Online");
  EXPECT_EQ(Text("FirmwareStatusInfoLbl"), "Running");
  EXPECT_FALSE(Shown("Label1"));
  EXPECT_EQ(Text("MotorStatusLbl"), "Switched Off");
  EXPECT_EQ(Text("ActOpMainStateValueLbl"), "02h");
  EXPECT_EQ(Form->StatusPanels[0]->text().toStdString(), "Control Panel");
  // Captions: index, the service's caption, the dotted leader.
  EXPECT_TRUE(Text("CtrlFlagCaption0Lbl").starts_with("0: " + Service->GetCtrlFlagCaption(0) + " . . ."));
  for (int i = 0; i < TControlPanelForm::Bits; ++i) {
    if (Service->GetCtrlFlagCaption(i) != "Reserved") continue;
    SCOPED_TRACE(i);
    EXPECT_FALSE(Shown(QString("CtrlFixCopyMaskUnChecked%1").arg(i)));
    EXPECT_FALSE(Shown(QString("CtrlFixCopyMaskChecked%1").arg(i)));
  }
  ASSERT_FALSE(Service->GetCtrlFixCopyMaskRamFlag(0));
  EXPECT_TRUE(Shown("CtrlFixCopyMaskUnChecked0"));
  EXPECT_FALSE(Shown("CtrlFixUnChecked0"));  // the force box only once the PC takes the bit

  Click("CtrlFixCopyMaskUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Shown("CtrlFixCopyMaskChecked0") && Shown("CtrlFixUnChecked0"); }));
  EXPECT_FALSE(Shown("CtrlFixCopyMaskUnChecked0"));
  EXPECT_EQ(Text("Ctrl0SourceLbl"), Service->GetCtrlSourceString(0));
  Click("CtrlFixUnChecked0");
  ASSERT_TRUE(StepUntil([&] { return Text("MotorStatusLbl") == "Switched On"; }));
  EXPECT_TRUE(Shown("CtrlFixChecked0"));
  EXPECT_EQ(Text("ActOpMainStateValueLbl"), "08h");
  EXPECT_EQ(Text("CtrlFlag0"), "1");
  EXPECT_EQ(Text("OpStateStringLbl"), "Operation Enabled");
  KeepScreenshot(Host.get(), "ControlPanelView");
}

TEST_F(ControlPanelViewTest, WithoutWritePermissionNoBoxShowsWhileTheValuesUpdate) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  ASSERT_FALSE(Service->GetHasWritePermission());
  for (int i = 0; i < TControlPanelForm::Bits; ++i)
    for (const char* box : {"CtrlFixCopyMaskChecked", "CtrlFixCopyMaskUnChecked", "CtrlFixChecked", "CtrlFixUnChecked"})
      EXPECT_FALSE(Shown(QString("%1%2").arg(box).arg(i))) << box << i;
  EXPECT_NE(Text("ActStatValueLbl"), "$xxxx");
  EXPECT_TRUE(Text("CtrlFlag0") == "0" || Text("CtrlFlag0") == "1");
}

// The published fields as the view shows them, each case one update of the live page.
TEST_F(ControlPanelViewTest, WordsStatesWarningsAndErrorOfOneUpdate) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  const std::string bit3 = Service->GetWarnFlagCaption(3);
  const std::string bit0 = Service->GetWarnFlagCaption(0);
  Service->FError.FErrCaption = "Position Lag Too Big";
  const struct {
    std::int32_t Ctrl, OPState, Warn;
    const char *CtrlText, *Main, *Sub, *Motor, *WarnError;
    bool ErrorIcon, WarnIcon;
  } cases[] = {
      {0x3F, 0x0801, 0, "003Fh", "08h", "01h", "Switched On", nullptr, false, false},
      {0, 0x0600, 0x0001, "0000h", "06h", "00h", "Switched On", bit0.c_str(), false, true},
      {0, 0x0500, 0x0028, "0000h", "05h", "00h", "Switched Off", nullptr, false, true},
      {0, 0x0400, 0x0028, "0000h", "04h", "00h", "Switched Off", "Position Lag Too Big", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CtrlText + std::string(" ") + c.Main);
    Service->FActCtrlWord = c.Ctrl;
    Service->FOPStateWord = c.OPState;
    Service->FWarnCodeValue = c.Warn;
    Form->UpdateView();
    EXPECT_EQ(Text("ActCtrlValueLbl"), c.CtrlText);
    EXPECT_EQ(Text("ActOpMainStateValueLbl"), c.Main);
    EXPECT_EQ(Text("ActOpSubStateValueLbl"), c.Sub);
    EXPECT_EQ(Text("MotorStatusLbl"), c.Motor);
    EXPECT_EQ(Shown("ErrorIco"), c.ErrorIcon);
    EXPECT_EQ(Shown("WarnIco"), c.WarnIcon);
    EXPECT_EQ(Shown("HelpIco"), c.ErrorIcon || c.WarnIcon);
    if (c.Warn == 0x28 && !c.ErrorIcon)
      EXPECT_EQ(Text("WarnErrorLbl"), bit3 + "\r(more warnings pending)");
    else if (c.WarnError)
      EXPECT_EQ(Text("WarnErrorLbl"), c.WarnError);
    else
      EXPECT_FALSE(Shown("WarnErrorLbl"));
  }
  EXPECT_EQ(Text("CtrlFlag5"), "0");

  // Help: the error shown in the property inspector, which the help icon makes visible.
  Click("HelpIco");
  EXPECT_EQ(PropertyInspector()->EditObject(), &Service->FError);
  EXPECT_TRUE(PropertyInspector()->isVisible());
  Service->FOPStateWord = 0x0500;
  Form->UpdateView();
  Click("WarnIco");
  EXPECT_EQ(PropertyInspector()->EditObject(), Service->GetFirstWarning());
}

TEST_F(ControlPanelViewTest, StoppedFirmwareShowsTheDisabledLook) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  sim.Set("running=0");
  ASSERT_TRUE(StepUntil([&] { return Text("Label1") == "Firmware Stopped!" && Shown("Label1"); }));
  EXPECT_EQ(Text("FirmwareStatusInfoLbl"), "Not Running");
  EXPECT_EQ(Text("ConnectionStatusInfoLbl"), "Online");
  EXPECT_EQ(Text("MotorStatusLbl"), "Switched Off");
  EXPECT_TRUE(Shown("MotorOffPic"));
  EXPECT_EQ(Text("ActCtrlValueLbl"), "$xxxx");
  EXPECT_EQ(Text("ActOpSubStateValueLbl"), "$xx");
  EXPECT_EQ(Text("DemPosValueLbl"), "xxx");
  EXPECT_EQ(Text("StatFlag7"), "x");
  EXPECT_EQ(Text("Ctrl3SourceLbl"), Service->GetCtrlSourceString(3));
  EXPECT_TRUE(Shown("LineLeft0") && Shown("LineRight0"));
  KeepScreenshot(Host.get(), "ControlPanelViewStopped");
}

TEST_F(ControlPanelViewTest, SizeButtonsHalveAndDoubleTheirColumn) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  Form->PanelLeft->setFixedWidth(433);
  QTest::mouseClick(Form->LeftPanelSizeBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PanelLeft->width(), 217);
  EXPECT_EQ(Form->LeftPanelSizeBtn->text(), ">>");
  EXPECT_EQ(Form->LeftPanelSizeBtn->toolTip(), "Show Control Word Flag Source Info");
  QTest::mouseClick(Form->LeftPanelSizeBtn, Qt::LeftButton);
  EXPECT_EQ(Form->PanelLeft->width(), 434);
  EXPECT_EQ(Form->LeftPanelSizeBtn->toolTip(), "Hide Control Word Flag Source Info");
  QTest::mouseClick(Form->MiddlePanelSizeBtn, Qt::LeftButton);
  EXPECT_EQ(Form->MiddlePanelSizeBtn->toolTip(), "Show Warn Word and Error Code");
}

// A log-out frees the drive's services while their page is still shown; the tree update
// hides the page afterwards, which must not reach the freed service (the sanitizer run).
TEST_F(ControlPanelViewTest, HidingAfterTheServicesWereFreedLeavesThemAlone) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  ASSERT_NE(Open(sim, u"GUEST"), nullptr);
  Device->FreeServices();
  // The user's focus and clicks before the page hides leave the freed service alone.
  TMotionCmdPanel* panel = Form->MotionCmdPanel;
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(panel->CmdCombo, &focus);
  QTest::mouseClick(panel->SendCmdBtn, Qt::LeftButton);
  QTest::mouseClick(panel->ReadCmdBtn, Qt::LeftButton);
  Host->CurrentView->HideView();
  EXPECT_FALSE(Form->CPanel->isVisible());
}

}  // namespace
