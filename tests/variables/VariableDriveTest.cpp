// The variable service of a drive of the bundled profile, logged in to drivesim with the
// bundled description files: the variables the descriptions give are those the drive
// holds, and the modules are read up to the first without variables.
#include <gtest/gtest.h>

#include <string>

#include "DriveImage.h"
#include "Launcher.h"
#include "ParameterDriveFixture.h"
#include "variables/VariableItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace {

using namespace vt;

class VariableDrive : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    CreateVariableManager();
    RegisterVariableClasses(*VariableManager());
    DeviceManager()->RegisterServiceClass("VariableService", DeviceServiceClassOf<TVariableService>());
    // The online profile with the variable service as its last service.
    TSLDictionary* devices = ProgramRegistry->GetDictKey("Devices");
    CheckedCast<TSLDictionary>(devices->GetObjWithName(u"Services"))
        ->SetObjWithName(u"VariableService", Sl("[D /Name 'VariableService' /Caption 'Variables']"));
    auto* profile = CheckedCast<TSLDictionary>(
        CheckedCast<TSLDictionary>(devices->GetObjWithName(u"Profiles"))->GetObjWithName(u"VorlixOnline"));
    CheckedCast<TSLArray>(profile->GetObjWithName(u"Services"))
        ->AddObject(Sl("[D /Name 'VariableService' /Profile 'Devices\\Services\\VariableService']"));
  }
  void TearDown() override {
    ParameterDriveFixture::TearDown();
    FreeVariableManager();
  }

  TVariableService* LoginVariables(const drivesim::TDriveSim& Sim) {
    TDevice* device = LoginDevice(Udp4Link(Sim));
    auto* variables = device->Sibling<TVariableService>("VariableService");
    EXPECT_NE(variables, nullptr);
    if (!variables) return nullptr;
    EXPECT_EQ(variables->ServiceStatus(), dsStarted);
    return variables;
  }
};

int CountVariables(const TDirItem& Dir) {
  int count = Dir.GetCount();
  for (int i = 0; i < Dir.GetDirCount(); ++i) count += CountVariables(*Dir.GetDirItem(i));
  return count;
}

TEST_F(VariableDrive, BundledVariablesAreThoseTheDriveHolds) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  ASSERT_EQ(variables->DirCount(), 3);
  EXPECT_EQ(variables->GetDirItem(1)->FCaption, "Drive state");
  EXPECT_EQ(variables->GetDirItem(2)->FCaption, "Motion state");
  EXPECT_EQ(variables->GetDirItem(2)->GetDirItem(0)->FCaption, "Position loop");
  int count = 0;
  for (int i = 0; i < variables->DirCount(); ++i) count += CountVariables(*variables->GetDirItem(i));
  const std::vector<drivesim::TImageParameter> drive = drivesim::SampleVariables();
  EXPECT_EQ(count, static_cast<int>(drive.size()));
  for (const drivesim::TImageParameter& v : drive) {
    SCOPED_TRACE(v.UPID);
    const TVarItem* item = variables->FindVarWithDeviceUPID(v.UPID);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetDataSize(), v.Size);
    EXPECT_EQ(item->FAddrUsage & 0x0F, v.AddrUsage);
    // Variables are values of the working memory, no parameters.
    EXPECT_EQ(item->Owner()->ParameterService()->FindParameterWithDeviceUPID(v.UPID), nullptr);
  }
  EXPECT_EQ(variables->FindVarWithDeviceUPID(0x1600)->FTreeName, "VXMC_VX2_V4S1_0");
}

// The interface module has no variables: the application's, after it, are read only
// when it gets some (an empty list will do).
TEST_F(VariableDrive, ModulesAreReadUpToTheFirstWithoutVariables) {
  for (const bool interfaceHasVariables : {false, true}) {
    SCOPED_TRACE(interfaceHasVariables);
    CopyFirmware([&](const std::string& Name, std::string& Contents) {
      const auto end = Contents.rfind(']');
      if (Name.rfind("VXAPSERVO", 0) == 0)
        Contents.insert(end, " /VariableArray [A [R [D:Directory /UPID 70100 /Level 1 /Caption 'Servo' /Permission 85] "
                             "[A 70100 1 'Servo' 85]] [R [D:UInt16 /UPID 12800 /Level 2 /Caption 'Servo state' "
                             "/Permission 85] [A 12800 2 'Servo state' 85]]]\n");
      if (Name.rfind("VXIFETH", 0) == 0 && interfaceHasVariables) Contents.insert(end, " /VariableArray [A]\n");
    });
    drivesim::TDriveSim sim({"--udp4"});
    TVariableService* variables = LoginVariables(sim);
    ASSERT_NE(variables, nullptr);
    ASSERT_NE(variables->ParameterService()->FindParameter(0x3000), nullptr);  // the edited file was read
    EXPECT_NE(variables->FindVarWithDeviceUPID(0x1600), nullptr);
    EXPECT_EQ(variables->FindVarWithDeviceUPID(12800) != nullptr, interfaceHasVariables);
    EXPECT_EQ(variables->FindDir("70100") != nullptr, interfaceHasVariables);
  }
}

}  // namespace
