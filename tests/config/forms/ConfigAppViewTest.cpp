// The configuration page offscreen, bound to the configuration service of a drive of
// drivesim: the stiffness bar from the wizard's stiffness defaults (its folder's newest
// file) and the drive's gains, the bars and the edits following each other (placing the
// bars for the drive's gains never rewrites them, even where a bar's range clips them),
// "Set Values" that writes nothing when one gain is no number, move edits that take only
// numbers with a point, the profile buttons, and the move warning that, ticked and
// cancelled, moves nothing and is not shown again; the leave-page dialog's flows when the
// page is hidden, and its closing when the device goes while it is open.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ConfigServiceFixture.h"
#include "TempFolder.h"
#include "config/forms/ConfigAppView.h"
#include "config/forms/ConfigPageDialogs.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "motorwizard/MotorWizardManager.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"

using namespace vt;

namespace {

class ConfigAppViewTest : public ConfigServiceFixture {
 protected:
  void SetUp() override {
    ConfigServiceFixture::SetUp();
    InstallConfigView();
    FOldData = AppDataDirLocal;
    AppDataDirLocal = PathToWide(Data.Path()) + u"/";
    std::filesystem::create_directories(Data.Path() / "Motors_7");
    // P 300, D 4: with the drive's D/P of 2/150 the stiffness bar reaches 110 % of P.
    std::ofstream(Data.Path() / "Motors_7" / "VX-STIFF.adf")
        << "[D /WizardValues [A [D /Name 'P_GainStiff' /Value 300000] [D /Name 'D_GainStiff' /Value 4] ] ]\n";
  }
  void TearDown() override {
    Form.reset();
    RemoveConfigView();
    AppDataDirLocal = FOldData;
    ConfigServiceFixture::TearDown();
  }
  // The page bound to the developer's service once its gains are read and shown.
  TConfigService* Open(drivesim::TDriveSim& Sim, const char* Adf = "VX-STIFF") {
    TConfigService* service = Login(Sim);
    if (!service) return nullptr;
    service->Device()->Sibling<TParameterService>("ParameterService")->ADFOldName = Adf;
    Form = std::make_unique<TConfigAppViewForm>();
    Form->Bind(service);
    EXPECT_TRUE(StepUntil([&] { return Form->PEdt->text() == "150"; }));
    return service;
  }

  TempFolder Data;
  WideString FOldData;
  std::unique_ptr<TConfigAppViewForm> Form;
};

TEST_F(ConfigAppViewTest, BarsAndEditsFollowEachOther) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  QSlider* stiff = Form->StiffnessBar;
  EXPECT_TRUE(stiff->isEnabled());
  EXPECT_EQ(stiff->maximum(), 3300);
  EXPECT_EQ(stiff->value(), 1500);
  EXPECT_EQ(Form->OffsetBar->maximum(), 100);
  EXPECT_EQ(Form->OffsetBar->value(), 10);

  // The bar writes P and D at the drive's ratio; I stays.
  stiff->setValue(2000);
  EXPECT_EQ(Form->PEdt->text(), "200");
  EXPECT_EQ(Form->DEdt->text(), "2.667");
  EXPECT_EQ(Form->IEdt->text(), "10");
  Form->OffsetBar->setValue(40);
  EXPECT_EQ(Form->IEdt->text(), "40");

  // An entered P moves the bar without rewriting the edits.
  Form->PEdt->setText("180");
  emit Form->PEdt->editingFinished();
  EXPECT_EQ(stiff->value(), 1800);
  EXPECT_EQ(Form->DEdt->text(), "2.667");
  // The same position again leaves nothing behind that would swallow the next bar move.
  emit Form->PEdt->editingFinished();
  stiff->setValue(1000);
  EXPECT_EQ(Form->PEdt->text(), "100");
  Form->IEdt->setText("40");
  emit Form->IEdt->editingFinished();
  Form->OffsetBar->setValue(30);
  EXPECT_EQ(Form->IEdt->text(), "30");

  // Letters put the gain back.
  Form->IEdt->setText("abc");
  emit Form->IEdt->editingFinished();
  EXPECT_EQ(Form->IEdt->text(), "10");

  // The presets place both bars; nothing is written.
  Form->PointToPointRadio->click();
  EXPECT_EQ(stiff->value(), 2475);
  EXPECT_EQ(Form->OffsetBar->value(), 50);
  Form->PressRadio->click();
  EXPECT_EQ(stiff->value(), 1650);
  EXPECT_EQ(Form->OffsetBar->value(), 0);
  EXPECT_FALSE(service->ControlParChanged());

  // Without a stiffness default or with P = 0 on the drive the bar is off.
  service->Device()->Sibling<TParameterService>("ParameterService")->ADFOldName = "VX-NONE";
  Form->SetTuningBars();
  EXPECT_FALSE(stiff->isEnabled());
  service->Device()->Sibling<TParameterService>("ParameterService")->ADFOldName = "VX-STIFF";
  Form->SetTuningBars();
  EXPECT_TRUE(stiff->isEnabled());
  service->NewControlPar.PValue = 0;
  Form->SetTuningBars();
  EXPECT_FALSE(stiff->isEnabled());
}

TEST_F(ConfigAppViewTest, GainsOutsideTheBarsReachTheDriveUnchanged) {
  // A low stiffness default ends the stiffness bar at P 110 and the offset bar ends at 100;
  // the drive's P 150 and I 150 lie beyond both.
  std::ofstream(Data.Path() / "Motors_7" / "VX-LOW.adf")
      << "[D /WizardValues [A [D /Name 'P_GainStiff' /Value 100000] [D /Name 'D_GainStiff' /Value 1] ] ]\n";
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1", "--parameter=5028,4,0x10F,150"});
  TConfigService* service = Open(sim, "VX-LOW");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(Form->StiffnessBar->maximum(), 1100);
  EXPECT_EQ(Form->DEdt->text(), "2");
  EXPECT_EQ(Form->IEdt->text(), "150");
  ASSERT_TRUE(Form->SetValuesBtn->isEnabled());
  Form->SetValuesBtn->click();
  EXPECT_EQ(service->NewControlPar.PValue, 150);
  EXPECT_EQ(service->NewControlPar.DValue, 2);
  EXPECT_EQ(service->NewControlPar.IValue, 150);
  EXPECT_FALSE(service->ControlParChanged());
}

TEST_F(ConfigAppViewTest, TheStiffnessDefaultComesFromTheWizardsFolderAndItsNewestFile) {
  TempFolder wizard;
  // D 1 is below the drive's ratio: the bar ends at 110 % of the default's P.
  const auto defaults = [&](const char* Name, int P) {
    std::ofstream(wizard.Path() / Name) << "[D /WizardValues [A [D /Name 'P_GainStiff' /Value " << P * 1000
                                        << "] [D /Name 'D_GainStiff' /Value 1] ] ]\n";
  };
  defaults("VX-STIFF.adf", 300);
  defaults("VX-STIFF_20260101.adf", 200);
  defaults("VX-STIFF_20250101.adf", 250);
  MotWizardManager = CreateMotWizManager();
  MotWizardManager->Folders = TWizardFolders{PathToWide(wizard.Path()) + u"/", {}, {}};
  drivesim::TDriveSim sim({"--udp4"});
  const TConfigService* service = Open(sim);
  EXPECT_NE(service, nullptr);
  EXPECT_EQ(Form->StiffnessBar->maximum(), 2200);
  Form.reset();
  MotWizardManager.reset();
}

TEST_F(ConfigAppViewTest, SetValuesWritesNothingWhenAGainIsNoNumber) {
  // The motor wizard has run: "Set Values" is enabled.
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(Form->SetValuesBtn->isEnabled());
  Form->PEdt->setText("200");
  Form->DEdt->setText("3,5");
  Form->IEdt->setText("12");
  Form->SetValuesBtn->click();
  EXPECT_EQ(Form->PEdt->text(), "150");
  EXPECT_EQ(Form->DEdt->text(), "2");
  EXPECT_EQ(Form->IEdt->text(), "10");
  EXPECT_FALSE(service->ControlParChanged());
  EXPECT_EQ(service->PendingRequests(), 0u);
}

TEST_F(ConfigAppViewTest, MoveEditsAndProfiles) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  const struct {
    const char* Text;
    double Stored;
    const char* Shown;
  } cases[] = {{"12.5", 12.5, "12.5"}, {"1,5", 12.5, "12.5"}, {"abc", 12.5, "12.5"}, {"-3", -3, "-3"}};
  for (const auto& c : cases) {
    Form->Rise.Position->setText(c.Text);
    emit Form->Rise.Position->editingFinished();
    EXPECT_EQ(service->MoveParameter.RisePosition, c.Stored) << c.Text;
    ASSERT_TRUE(StepUntil([&] { return Form->Rise.Position->text() == c.Shown; })) << c.Text;
  }
  Form->Fall.VAIJ->click();
  EXPECT_EQ(service->MoveParameter.FallMove, MoveTypeVAIJ);
  EXPECT_FALSE(Form->Fall.VAI->isChecked());
  // A click on the checked button keeps it.
  Form->Fall.VAIJ->click();
  EXPECT_TRUE(Form->Fall.VAIJ->isChecked());
  EXPECT_EQ(service->MoveParameter.FallMove, MoveTypeVAIJ);
  Form->Fall.VAI->click();
  EXPECT_EQ(service->MoveParameter.FallMove, MoveTypeVAI);
}

TEST_F(ConfigAppViewTest, TickedAndCancelledWarningMovesNothingAndStaysAway) {
  drivesim::TDriveSim sim({"--udp4"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  int shown = 0;
  const auto cancelTicked = [&] {
    TMoveWarningForm* warning = MoveWarningForm();
    if (!warning->isVisible()) return;
    ++shown;
    warning->DisableWarningChkBox->setChecked(true);
    warning->CancelBtn->click();
  };
  QTimer::singleShot(0, cancelTicked);
  Form->SendMoveBtn->setEnabled(true);
  Form->SendMoveBtn->click();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(Form->FWarningFlag);
  EXPECT_FALSE(service->Busy() && service->PendingRequests() != 0);
  EXPECT_EQ(test::DriveValue(sim, 6049, true), "00 00");
}

// The emergency-stop button switches the motor off and keeps "Switch On" disabled until
// it is released again.
TEST_F(ConfigAppViewTest, EmergencyStopSwitchesOffUntilReleased) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  Form->TakeControlChkBox->click();
  ASSERT_TRUE(StepUntil([&] { return Form->SwitchOnChkBox->isEnabled(); }));
  Form->SwitchOnChkBox->click();
  ASSERT_TRUE(StepUntil([&] { return service->FMotStateStr == "Switched On" && Form->SendMoveBtn->isEnabled(); }));
  Form->EmergencyStopImg->OnClick();
  EXPECT_FALSE(Form->SwitchOnChkBox->isChecked());
  EXPECT_TRUE(StepUntil([&] { return service->FMotStateStr == "Switched Off" && !service->Busy(); }));
  EXPECT_FALSE(Form->SwitchOnChkBox->isEnabled());
  EXPECT_FALSE(Form->SendMoveBtn->isEnabled());
  EXPECT_EQ(test::DriveValue(sim, 6004, true), "00 00");
  Form->EmergencyStopPushedImg->OnClick();
  EXPECT_TRUE(StepUntil([&] { return Form->SwitchOnChkBox->isEnabled(); }));
}

// Hiding the page opens the leave-page dialog; Act runs while it is shown.
class ConfigLeavePageTest : public ConfigAppViewTest {
 protected:
  void Leave(const std::function<void(TConfigPageCloseWindow&)>& Act) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      TConfigPageCloseWindow* dialog = ConfigPageCloseWindow();
      shown = dialog->isVisible();
      if (shown) Act(*dialog);
      // A dialog left open would hold the test.
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
      }
    });
    Form->ApplicationExecute(vaHide);
    EXPECT_TRUE(shown);
  }
};

TEST_F(ConfigLeavePageTest, UnchangedGainsOfferOnlyOKAndSwitchOffTakesControlFirst) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(StepUntil([&] { return !service->Busy(); }));
  Leave([&](TConfigPageCloseWindow& Dialog) {
    EXPECT_TRUE(Dialog.SwitchOffChkBox->isChecked());
    EXPECT_FALSE(Dialog.OldValuesBtn->isVisibleTo(&Dialog));
    EXPECT_FALSE(Dialog.NewValuesBtn->isVisibleTo(&Dialog));
    EXPECT_TRUE(Dialog.OKBtn->isVisibleTo(&Dialog));
    EXPECT_EQ(Dialog.OldPLbl->text(), "----");
    Dialog.OKBtn->click();
    // Open until the service has switched the motor off, control taken though the page
    // never took it.
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_FALSE(Dialog.OKBtn->isEnabled());
    EXPECT_TRUE(StepUntil([&] { return !Dialog.isVisible(); }));
  });
  EXPECT_TRUE(service->TuningParameter.TakeControl);
  EXPECT_FALSE(service->TuningParameter.Enable);
  EXPECT_EQ(test::DriveValue(sim, 6001, true), "BD 08");
  EXPECT_EQ(test::DriveValue(sim, 6004, true), "00 00");
}

TEST_F(ConfigLeavePageTest, OldValuesWithoutSwitchOffCloseAtOnceAndWriteTheOldGainsBack) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  Form->PEdt->setText("200");
  Form->SetValuesBtn->click();
  ASSERT_TRUE(StepUntil([&] { return test::DriveValue(sim, 5026, true) == "C8 00 00 00"; }));
  Leave([&](TConfigPageCloseWindow& Dialog) {
    EXPECT_FALSE(Dialog.OKBtn->isVisibleTo(&Dialog));
    EXPECT_EQ(Dialog.OldPLbl->text(), "150");
    EXPECT_EQ(Dialog.NewPLbl->text(), "200");
    Dialog.SwitchOffChkBox->setChecked(false);
    Dialog.OldValuesBtn->click();
    EXPECT_FALSE(Dialog.isVisible());
  });
  EXPECT_TRUE(StepUntil([&] { return test::DriveValue(sim, 5026, true) == "96 00 00 00"; }));
  EXPECT_FALSE(service->TuningParameter.TakeControl);
}

TEST_F(ConfigLeavePageTest, ClosesWhenTheDeviceGoesWhileItIsOpen) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TConfigService* service = Open(sim);
  ASSERT_NE(service, nullptr);
  Leave([&](TConfigPageCloseWindow& Dialog) {
    TDevice* device = service->Device();
    StopDevice(device);
    DeviceManager()->DestroyDevice(device);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.FConfigService, nullptr);
  });
}

}  // namespace
