// "ParameterService" on a device logged in to drivesim: each method in each state of
// the client, reads in display units and raw, a write that reaches the drive, a
// discarded write that sends nothing, a second Connect, and a drive that fails a read.
#include <gtest/gtest.h>

#include "DeviceScriptFixture.h"
#include "scripting/ScriptTaskManager.h"

namespace vt::test {
namespace {

class ParameterServiceScriptTest : public LoggedInScriptTest {
 protected:
  // P: a parameter service object connected to the device; c: catches a standard error.
  std::string Prelude() const {
    return "/P Create:ParameterService def '" + Device->Name() + "' P.Connect /c [B [B /Msg get] tryexcept] def ";
  }
  // The device stops once the script has logged "waiting".
  TDriveScripts::TMeanwhile StopOnceWaiting() {
    return {[this] { return Logged("waiting"); }, [this] { StopDevice(std::exchange(Device, nullptr)); }};
  }
};

// UPID 4096 holds 1000 increments of 0.001 mm: "1" in the device's metric system.
TEST_F(ParameterServiceScriptTest, ReadAndWrite) {
  EXPECT_EQ(Run(Prelude() +
                "P.PrepareUpdate 4096 P.UpdateParameter P.ExecuteUpdate 4096 P.GetParameterValue 4096 P.GetIntValue"),
            "'1' 1000");
  EXPECT_EQ(NewFrames(*Sim, "udp4-0").size(), 1u);
  const std::string write = "P.PrepareModify 4096 '2.5' P.SetParameterValue P.ExecuteModify 4096 P.GetIntValue";
  // The drive runs: the user is asked to stop it first. Refused, nothing is written, and
  // the script learns it as an error naming the write.
  EXPECT_EQ(Run(Prelude() + "[B " + write + "] c"),
            "'Parameter @'Maximum velocity@' (UPID 1000h) was not written: the drive runs and was not stopped'");
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(DriveValue(*Sim, 4096), "E8 03");
  SetMessageDlgHandler([](const std::u16string&, TMsgDlgType, TMsgDlgButtons) { return mrYes; });
  EXPECT_EQ(Run(Prelude() + write), "2500");
  EXPECT_TRUE(DriveHolds(*Sim, 4096, "C4 09"));
}

TEST_F(ParameterServiceScriptTest, EachMethodInTheWrongState) {
  const struct {
    std::string script, result;
  } cases[] = {
      {"P.Disconnect 4096 '1' [B P.SetParameterValue] c [B P.ExecuteUpdate] c [B P.PrepareModify] c",
       "4096 '1' 'SetParameterValue isn@'t allowed in this state' 'ExecuteUpdate isn@'t allowed in this state' "
       "'PrepareModify isn@'t allowed in this state'"},
      {"P.Disconnect [B 4096 P.GetIntValue] c [B 4096 P.GetParameterValue] c",
       "'select parameter before using GetParameterValue' 'select parameter before using GetParameterValue'"},
      {"[B 99999 P.GetIntValue] c [B P.DiscardUpdate] c [B P.ExecuteModify] c 4096 '1' [B P.SetParameterValue] c",
       "'select parameter before using GetParameterValue' 'DiscardUpdate isn@'t allowed in this state' "
       "'ExecuteModify isn@'t allowed in this state' 4096 '1' 'SetParameterValue isn@'t allowed in this state'"},
      {"P.PrepareUpdate [B 'x' P.Connect] c [B P.PrepareUpdate] c [B 99999 P.UpdateParameter] c [B 4096 '1' "
       "P.SetParameterValue] c P.DiscardUpdate",
       "'Connect isn@'t allowed in this state' 'PrepareUpdate isn@'t allowed in this state' "
       "'select parameter before using UpdateParameter' 'SetParameterValue isn@'t allowed in this state'"},
      {"P.PrepareModify [B 4096 'abc' P.SetParameterValue] c P.DiscardModify 'NOBODY' [B P.Connect] c",
       "'@'abc@' is not a valid floating point value' 'TDeviceManager.GetDevice: device with name @'NOBODY@' not "
       "found'"},
      {"5 P.GetROMValue 4096 P.SelectParameter 99999 P.SelectParameter", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Run(Prelude() + c.script), c.result);
  }
}

// A discarded write gives the turn back without a telegram; the next one may start at once.
TEST_F(ParameterServiceScriptTest, DiscardModifySendsNothing) {
  EXPECT_EQ(Run(Prelude() +
                "P.PrepareModify 4096 '3' P.SetParameterValue P.DiscardModify P.PrepareModify P.DiscardModify"
                " '" +
                Device->Name() + "' P.Connect P.PrepareModify P.DiscardModify 'done'"),
            "'done'");
  EXPECT_TRUE(NewFrames(*Sim, "udp4-0").empty());
  EXPECT_EQ(DriveValue(*Sim, 4096), "E8 03");
}

// A second Connect replaces the first: the provider has one client more, not two.
TEST_F(ParameterServiceScriptTest, ConnectTwiceLeavesOneConnection) {
  TServiceProvider& provider = Device->Sibling<TParameterService>("ParameterService")->Provider();
  const int before = provider.GetClientCount();
  EXPECT_EQ(Run("/P Create:ParameterService def '" + Device->Name() + "' P.Connect '" + Device->Name() +
                "' P.Connect /Kept P def 4096 P.GetIntValue"),
            "1000");
  EXPECT_EQ(provider.GetClientCount(), before + 1);
}

// A failed answer ends the read; the value it did not bring is no value.
TEST_F(ParameterServiceScriptTest, AFailedReadEnds) {
  Sim->Set("error-status=0xA4");
  EXPECT_EQ(Run(Prelude() + "P.PrepareUpdate 4096 P.UpdateParameter [B P.ExecuteUpdate] c [B 4096 P.GetIntValue] c"),
            "'Parameter with name: Maximum velocity not valid'");
  Sim->Set("error-status=-1");
}

// A call waiting for the provider's turn or for the drive's answer ends with an error
// naming it when the device stops meanwhile, and gives the turn back.
TEST_F(ParameterServiceScriptTest, AWaitingCallEndsWhenTheServiceStops) {
  TServiceProvider& provider = Device->Sibling<TParameterService>("ParameterService")->Provider();
  TServiceClient holder;  // keeps the turn from the script
  holder.Connect(&provider);
  holder.Request();
  EXPECT_EQ(Run(Prelude() + "'waiting' log [B P.PrepareUpdate] c", StopOnceWaiting()),
            "'PrepareUpdate: the parameter service stopped'");
  EXPECT_EQ(provider.CurrentClient(), &holder);
  holder.Release();
}

TEST_F(ParameterServiceScriptTest, AReadAwaitingItsAnswerEndsWhenTheServiceStops) {
  Sim->Set("delay=300");
  EXPECT_EQ(Run(Prelude() + "P.PrepareUpdate 4096 P.UpdateParameter 'waiting' log [B P.ExecuteUpdate] c",
                StopOnceWaiting()),
            "'ExecuteUpdate: the parameter service stopped'");
  Sim->Set("delay=0");
}

// A script freed while its read waits for the drive: the client leaves the provider, the
// answer that comes later reaches no freed object, and the next script has its turn.
TEST_F(ParameterServiceScriptTest, AnAnswerAfterItsScriptWentDoesNothing) {
  TServiceProvider& provider = Device->Sibling<TParameterService>("ParameterService")->Provider();
  const int before = provider.GetClientCount();
  Sim->Set("delay=300");
  Abandon(Prelude() + "P.PrepareUpdate 4096 P.UpdateParameter 'waiting' log P.ExecuteUpdate",
          [this] { return Logged("waiting"); });
  EXPECT_EQ(provider.GetClientCount(), before);
  const int answers = LoggedCount("IN: 88");
  Sim->Set("delay=0");
  // The late answer comes to the service, whose client went.
  EXPECT_TRUE(StepUntil([&] { return LoggedCount("IN: 88") > answers; }));
  EXPECT_EQ(Run(Prelude() + "P.PrepareUpdate 4096 P.UpdateParameter P.ExecuteUpdate 4096 P.GetIntValue"), "1000");
}

// The program's end may free the task manager before the devices: a parameter service
// freed later tells no manager, neither the gone one nor one installed since, of its task.
TEST_F(ParameterServiceScriptTest, AServiceOutlivingTheTaskManagerFreesItsTaskQuietly) {
  ASSERT_GT(ScriptTaskManager()->GetCount(), 0);  // the service's own task
  InstallScriptTaskManager(nullptr);
  InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
  int told = 0;
  ScriptTaskManager()->AddOnChangeListener(this, [&](TScriptTaskManager*) { ++told; });
  StopDevice(Device);
  DeviceManager()->DestroyDevice(std::exchange(Device, nullptr));
  EXPECT_EQ(told, 0);
  EXPECT_EQ(ScriptTaskManager()->GetCount(), 0);
}

}  // namespace
}  // namespace vt::test
