// The default-parameters command end to end: the choice made in the dialog reaches the
// default script and, through the rereading and the rotary operating-system defaults,
// the simulated drive; Cancel sends nothing; an offline device is defaulted at once; no
// device is refused with a message; the bundled default script defaults the chosen
// instance on the drive through "TalkInterface".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>


#include "FileText.h"
#include "ParameterWorkListFixture.h"
#include "TransferFaults.h"
#include "comm/client/TalkInterface.h"
#include "parameters/forms/ParameterDialogs.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"

using namespace vt;
using namespace vt::test;

namespace {

class DefaultParametersCommand : public ParameterWorkList {
 protected:
  void SetUp() override {
    ParameterWorkList::SetUp();
    TestApp();
    InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
    StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
    // The archive's default script checks what it is given: the device and the instances.
    WriteFile("Archives\\ParameterService.sla",
              ArchiveEntryBytes("DefaultParameters.sct",
                                "[B /Mask exch def  /Name exch def  Name 'BOX1' ne [B 'wrong device' raise] if"
                                "  Mask 2 ne [B 'wrong instances' raise] if]"));
  }
  // The devices' script tasks go before their manager.
  void TearDown() override {
    ParameterWorkList::TearDown();
    InstallScriptTaskManager(nullptr);
  }
  // The command with the boxes ticked in the dialog, closed by Button; then the service
  // runs until it has nothing left to do.
  std::uint8_t Choose(TDevice* Device, const std::vector<const char*>& Boxes, const char* Button = "Button2") {
    QTimer::singleShot(0, [&] {
      QWidget* form = QApplication::activeModalWidget();
      ASSERT_NE(form, nullptr);
      for (const char* box : Boxes) form->findChild<QCheckBox*>(box)->click();
      form->findChild<QPushButton*>(Button)->click();
    });
    const std::uint8_t mask = ExecuteDefaultParameters(Device, true, false);
    EXPECT_TRUE(StepUntil([&] { return Service->IsReady() && !Service->ReadFlag && !Service->DefRotFlag; }));
    return mask;
  }
};

TEST_F(DefaultParametersCommand, TheChoiceReachesTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim));
  TTransactionClient client(Service->Provider());
  Write(client, {{0x0801, 5}, {0x0808, 6}});
  NewFrames(sim, "udp4-0");

  EXPECT_EQ(Choose(device, {"OSSoftwareCB"}, "Button1"), 0);
  EXPECT_TRUE(NewFrames(sim, "udp4-0").empty());

  // MC alone: the script accepts it, the rotary defaults follow, then the instances are
  // reread, which shows the rotary defaults.
  EXPECT_EQ(Choose(device, {"MCSoftwareCB"}), 0x02);
  EXPECT_TRUE(Questions.empty()) << Questions.front();
  const std::vector<std::string> frames = NewFrames(sim, "udp4-0");
  ASSERT_GE(frames.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 9),
            (std::vector<std::string>{"89 03 00 08", "89 03 01 08", "89 03 02 08", "89 03 03 08", "89 03 04 08",
                                      "89 03 05 08", "89 03 06 08", "89 03 07 08", "89 03 08 08"}));
  EXPECT_EQ(Find(0x0801)->GetIntValue(), 0);
  EXPECT_EQ(Find(0x0808)->GetIntValue(), 1072693248);

  // Another choice fails in the script: its message, and the service is ready again.
  EXPECT_EQ(Choose(device, {"AppSoftwareCB"}), 0x08);
  EXPECT_EQ(Questions, std::vector<std::string>{"An error occured during the default parameter procedure!\n"
                                                "Runtime error: wrong instances"});
}

// The program's own script, with the program's script classes: the chosen instance's
// values go back to their defaults on the drive, the other instances keep theirs.
TEST_F(DefaultParametersCommand, TheBundledScriptDefaultsTheInstance) {
  const std::string script = FileText(std::string(VT_DATA_DIR) + "/Archives/ParameterService/DefaultParameters.sct");
  ASSERT_FALSE(script.empty());
  WriteFile("Archives\\ParameterService.sla", ArchiveEntryBytes("DefaultParameters.sct", script));
  RegisterScriptClasses(*StorageManager);
  if (!TalkInterfaceFactory()) InitTalkInterfaceServer();  // once per program, as at start-up
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim));
  TTransactionClient client(Service->Provider());
  Write(client, {{0x0115, 7}, {0x1000, 1234}});  // the OS's axis number, MC's maximum velocity
  ASSERT_EQ(DriveValue(sim, 0x1000), "D2 04");
  NewFrames(sim, "udp4-0");

  EXPECT_EQ(Choose(device, {"MCSoftwareCB"}), 0x02);
  EXPECT_TRUE(Questions.empty()) << Questions.front();
  EXPECT_EQ(NewFrames(sim, "udp4-0").front(), "89 08 01");
  EXPECT_EQ(DriveValue(sim, 0x1000), "E8 03");
  Reread(client, {0x0115, 0x1000});
  EXPECT_EQ(Find(0x0115)->GetIntValue(), 7);
  EXPECT_EQ(Find(0x1000)->GetIntValue(), 1000);
}

// OS and MC chosen, the drive takes the OS defaults, then the MC defaults' request goes
// unanswered: the failure names MC, and what the drive defaulted shows (the OS's axis
// number 1, not the 7 written before), beside what it kept.
TEST_F(DefaultParametersCommand, ASecondInstanceUnansweredReadsBackTheFirst) {
  const std::string script = FileText(std::string(VT_DATA_DIR) + "/Archives/ParameterService/DefaultParameters.sct");
  WriteFile("Archives\\ParameterService.sla", ArchiveEntryBytes("DefaultParameters.sct", script));
  RegisterScriptClasses(*StorageManager);
  if (!TalkInterfaceFactory()) InitTalkInterfaceServer();
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  Login(Udp4Link(sim));
  TTransactionClient client(Service->Provider());
  Write(client, {{0x0115, 7}, {0x1000, 1234}});
  UseSoakTimeOuts();
  ApplicationState().ScanBreakCounter = 1 << 30;  // no status polls: the fault meets the MC defaults
  // The drive hears again once the failure is shown.
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    Questions.push_back(WideToUtf8(Text));
    sim.Set("silent=0");
    return mrOk;
  });
  sim.Set("fault-at=2,lost");
  EXPECT_EQ(Choose(Find(0x0115)->Owner()->Device(), {"OSSoftwareCB", "MCSoftwareCB"}), 0x03);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_NE(Questions[0].find("the drive did not confirm the defaults of MC"), std::string::npos) << Questions[0];
  EXPECT_EQ(DriveValue(sim, 0x0115), "01");
  EXPECT_EQ(Find(0x0115)->GetIntValue(), 1);
  EXPECT_EQ(Find(0x1000)->GetIntValue(), 1234);
}

TEST_F(DefaultParametersCommand, OfflineAtOnceAndNoDeviceRefused) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(Udp4Link(sim));
  device->SetDeviceType(dtOffline);
  Find(0x1000)->SetIntValue(usSI, 3);
  Find(0x1000)->CopyTempToData();
  NewFrames(sim, "udp4-0");
  EXPECT_EQ(Choose(device, {"MCSoftwareCB"}), 0x02);
  EXPECT_EQ(Find(0x1000)->GetIntValue(), 1000);
  EXPECT_TRUE(NewFrames(sim, "udp4-0").empty());

  EXPECT_EQ(ExecuteDefaultParameters(nullptr, true, false), 0);
  EXPECT_EQ(Messages, std::vector<std::string>{"There is no Device active!"});
}

}  // namespace
