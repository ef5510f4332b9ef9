// A device in memory with a parameter tree and the variable service, its tree built from
// small SL descriptions: the fixture of the variable service's and item classes' tests.
#pragma once

#include <string>
#include <vector>

#include "ParameterTreeFixture.h"
#include "VariableServiceClass.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt::test {

class VariableServiceTest : public ParameterTreeTest {
 protected:
  void SetUp() override {
    ParameterTreeTest::SetUp();
    InstallVariableServiceClass();
    auto settings = MakeRef<TSLDictionary>();
    settings->SetStrWithName(u"Name", u"VariableService");
    settings->SetStrWithName(u"Caption", u"Variables");
    Variables = static_cast<TVariableService*>(Device->CreateService("VariableService", settings.get()));
  }
  void TearDown() override {
    ParameterTreeTest::TearDown();
    FreeVariableManager();
  }

  // The tree afresh: "User Defined", then the records as one module's variables.
  void Build(const std::vector<std::string>& Records) {
    Variables->LoadVariableFromTrees();
    std::string text = "[D /VariableArray [A";
    for (const std::string& record : Records) text += " " + record;
    ASSERT_TRUE(Variables->LoadVariables(Dict(text + "]]"), "VXMC_VX2_V4S1_0"));
  }
  static std::string Section(int UPID, int Level, const std::string& Caption, int Permission = 85) {
    return Record("Directory", UPID, Level, Caption, {{"Permission", std::to_string(Permission)}});
  }
  static std::string Variable(const std::string& Type, int UPID, const std::string& Caption,
                              const std::vector<TField>& Fields = {}) {
    return Record(Type, UPID, 2, Caption, Fields);
  }
  TVarItem* ByDevice(std::int32_t UPID) const { return Variables->FindVarWithDeviceUPID(UPID); }

  TVariableService* Variables = nullptr;
};

}  // namespace vt::test
