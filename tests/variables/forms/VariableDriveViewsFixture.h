// Drives of the bundled profile logged in to drivesim with their variable services, whose
// nodes open the program's variable views: the fixture of the views' and the save-all
// dialog's drive tests.
#pragma once

#include "ParameterDriveFixture.h"
#include "VariableServiceClass.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"
#include "variables/forms/VariableViews.h"

class VariableDriveViewsFixture : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    using namespace vt;
    TestApp();
    ParameterDriveFixture::SetUp();
    InstallVariableServiceClass();
    // The bundled settings' column widths.
    VariableManager()->Initialize(ProgramRegistry->GetDictKey("Variable"));
    InstallVariableViews();
    SetLoginInfoHandler([](const WideString&) {});
    SetLoginInfoAppendHandler([](const WideString&) {});
    MultiReadActive = ApplicationState().MultiReadActive;
  }
  void TearDown() override {
    using namespace vt;
    ParameterDriveFixture::TearDown();
    RemoveVariableViews();
    FreeVariableManager();
    ApplicationState().MultiReadActive = MultiReadActive;
  }

  bool MultiReadActive = true;
};
