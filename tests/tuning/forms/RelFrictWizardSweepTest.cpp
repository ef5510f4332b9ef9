// The correction-table wizard's writes of its settings under every link fault, over a
// pseudo-terminal and UDP, on a drive logged in to drivesim: the wizard says the settings
// are written, and offers Start Firmware, only when the drive holds every one of them;
// otherwise it names the failure and each setting that was not written, and offers the
// write again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FaultSweep.h"
#include "ParameterWorkListFixture.h"
#include "TransferFaults.h"
#include "tuning/RelFrictSettings.h"
#include "tuning/forms/RelFrictWizardForm.h"

namespace {

using namespace vt;
using namespace vt::test;

constexpr std::int32_t SettingUPIDs[] = {MinPosUPID,   MaxPosUPID,  MaxVelUPID,    AccUPID,      LinModeUPID,
                                         CompTypeUPID, CtrlSetUPID, StorageUPID,   RelLoadUPID,  FrictLoadUPID,
                                         EnRelUPID,    EnFrictUPID, FrictModeUPID, FrictDecUPID, WizardFlagUPID};

// The line of one setting in what Held shows; empty when the drive lacks it.
std::string SettingLine(const THeld& Held, std::int32_t UPID) {
  const std::size_t at = Held.Ram.find(std::to_string(UPID) + ": ");
  return at == std::string::npos ? std::string() : Held.Ram.substr(at, Held.Ram.find('\n', at) - at);
}

class RelFrictWizardSweep : public ParameterWorkList {
 protected:
  // The settings as the drive holds them, both memories, one line each.
  static THeld Held(drivesim::TDriveSim& Sim) {
    const auto values = DriveValues(Sim);
    THeld held;
    for (const std::int32_t upid : SettingUPIDs)
      if (const auto it = values.find(static_cast<std::uint16_t>(upid)); it != values.end())
        held.Ram += std::to_string(upid) + ": " + it->second.first + " / " + it->second.second + "\n";
    return held;
  }
  // Writes Settings as the wizard does, with a client of its own, until every one is written.
  void Restore(const TRelFrictSettings& Settings) {
    for (int tries = 0; tries < 20; ++tries) {
      TServiceClient client;
      bool done = false;
      client.OnExecute = [&](TServiceClient* C) { SetParameterValues(*Service, *Units, *C, Settings); };
      client.OnNotify = [&](void*) {
        client.Release();
        client.Disconnect();
        done = true;
      };
      client.Connect(&Service->Provider());
      client.Request();
      EXPECT_TRUE(StepUntil([&] { return done; }));
      if (Service->FailedParameters().empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the old settings cannot be written again";
  }
  // Settings unlike the drive's in every choice the page offers.
  static void ChooseOthers(TRelFrictWizardForm& Form) {
    Form.MaxPosEdt->setText("50");
    for (QRadioButton* b :
         {Form.CtrlSetBRBtn, Form.LoadRelMotKeepRBtn, Form.LoadFrictMotClearTRBtn, Form.FrictModeNegRBtn,
          Form.FrictDecModeOnRBtn, Form.SaveROMRBtn, Form.LinModeMotorRBtn, Form.CompRotRBtn})
      b->click();
    Form.EnRelChkBox->setChecked(false);
  }
  // Stop Firmware (here: write the settings) and its end: what the page says.
  TOutcome WriteSettings(TRelFrictWizardForm& Form) {
    Messages.clear();
    EXPECT_TRUE(StepUntil([&] { return Service->IsReady(); }));
    // The page anew, as after the last write: Stop Firmware offered, Start Firmware not.
    Form.BackBtn->click();
    Form.NextBtn->click();
    Form.StopFWBtn->click();
    // The write has begun once the task left its state for it, and ends with one of the two.
    EXPECT_TRUE(StepUntil([&] {
      return Form.LinearizationState() != TRelFrictWizardForm::stStopFw &&
             (Form.StartFwBtn->isEnabled() || Form.StopFWBtn->isEnabled());
    }));
    return {Form.StartFwBtn->isEnabled(), Form.WriteParLbl->text().toStdString()};
  }

  const TUnitService* Units = nullptr;
};

TEST_F(RelFrictWizardSweep, EveryFaultAtEachWriteOfTheSettings) {
  const std::vector<TFault> faults(EveryFault.begin(), EveryFault.end() - 1);  // Cancel closes the wizard
  for (const bool pty : {true, false}) {
    SCOPED_TRACE(pty ? "pty" : "udp");
    drivesim::TDriveSim sim(
        {pty ? "--pty" : "--udp4", "--running=0", "--reboot-running=0", "--fault-silent-ms=300", "--reboot-for=300"});
    TDevice* device = Login(pty ? PtyLink(sim) : Udp4Link(sim));
    ASSERT_EQ(device->State(), dstStarted);
    UseSoakTimeOuts();
    Units = device->Sibling<TUnitService>("UnitService");
    const TRelFrictSettings oldSettings = GetLastSettings(*Service, *Units);
    TRelFrictWizardForm form;
    form.SetDevice(device);
    form.show();
    QApplication::processEvents();
    ChooseOthers(form);
    for (int i = 0; i < 5; ++i) form.NextBtn->click();
    ASSERT_TRUE(form.StopFWBtn->isEnabled());

    Restore(oldSettings);
    const THeld old = Held(sim);
    const int requests = RequestsOf(sim, [&] {
      const TOutcome clean = WriteSettings(form);
      ASSERT_TRUE(clean.Done) << clean.Message << (Messages.empty() ? "" : Messages[0]);
    });
    const THeld sent = Held(sim);
    ASSERT_NE(old, sent);
    TSweepTally tally(std::string("correction-table wizard settings over ") + (pty ? "a pty" : "UDP"));
    for (const TFaultPoint& point : FaultPoints(faults, requests, 3)) {
      SCOPED_TRACE(Describe(point));
      sim.Set("running=0");
      Restore(oldSettings);
      TOutcome said;
      {
        TArmedFault fault(sim, point);
        said = WriteSettings(form);
        tally.Add(said, fault.Reached());
      }
      const THeld now = Held(sim);
      ExpectHolds(said, old, sent, now, {"", "Not written:"});
      if (!said.Done) EXPECT_TRUE(form.StopFWBtn->isEnabled()) << "the settings can be written again";
      if (!said.Done && !Says(said.Message, "no setting was written")) {
        // Each setting the drive does not hold as sent is named as not written.
        const std::string notWritten =
            said.Message.substr(std::min(said.Message.find("Not written:"), said.Message.size()));
        for (const std::int32_t upid : SettingUPIDs) {
          if (SettingLine(now, upid) == SettingLine(sent, upid)) continue;
          const std::string caption = Service->FindParameterWithDeviceUPID(upid)->Caption();
          EXPECT_NE(notWritten.find("'" + caption + "'"), std::string::npos)
              << caption << " not named in: " << said.Message;
        }
      }
      if (HasFailure()) break;
    }
    form.close();
    StopDevice(device);
  }
}

}  // namespace
