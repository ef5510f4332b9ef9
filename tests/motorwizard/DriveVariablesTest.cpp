// The two drive variables the wizard window shows, read through the variable service.
#include <gtest/gtest.h>

#include "VariableServiceClass.h"
#include "WizardFixture.h"
#include "variables/VariableItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

using namespace vt;

namespace {

class WizardVariables : public WizardFixture {
 protected:
  void SetUp() override {
    WizardFixture::SetUp();
    InstallVariableServiceClass();
  }
  void TearDown() override {
    WizardFixture::TearDown();
    FreeVariableManager();
  }
};

TEST_F(WizardVariables, ReadVarReadsBothIntoTheVariables) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  WriteDefinition("Motors_7\\motor.adf", "");
  ASSERT_TRUE(Init(device));
  auto* variables = device->Sibling<TVariableService>("VariableService");
  ASSERT_NE(variables, nullptr);
  TVarItem* voltage = variables->FindVarWithDeviceUPID(1700);
  TVarItem* temperature = variables->FindVarWithDeviceUPID(1702);
  ASSERT_TRUE(voltage && temperature);
  EXPECT_FALSE(voltage->GetValid());  // variables are read on demand only
  Manager->ReadVar(1700, 1702);
  ASSERT_TRUE(StepUntil([&] { return voltage->GetValid() && temperature->GetValid(); }));
  EXPECT_EQ(voltage->GetValueStr(), "48");
  EXPECT_EQ(temperature->GetValueStr(), "35");
  // A UPID without a variable is passed over.
  Manager->ReadVar(1700, 9999);
  Steps(20);
}

}  // namespace
