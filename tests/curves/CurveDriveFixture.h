// Curves on a drive of the bundled profile logged in to drivesim: the parameter drive
// tests' world with the curve manager of the bundled curve types and wizards, and the
// error dialogs the wizards show caught.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileText.h"
#include "Launcher.h"
#include "ParameterDriveFixture.h"
#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"

class CurveDrive : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    using namespace vt;
    ParameterDriveFixture::SetUp();
    for (const char* name : {"CurveTypes.stx", "CurveInfo.stx"}) {
      WriteFile(name, FileText(std::string(VT_DATA_DIR) + "/Archives/CurveCreator/" + name));
    }
    CurveManager = CreateCurveManager(At("CurveTypes.stx"), At("CurveInfo.stx"));
    // The wizards' error dialogs, with their one OK button, apart from what the login
    // may ask a slow drive's user, which goes with the link's boxes.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
      (Buttons == MsgDlgButton(mbOK) ? Dialogs : Boxes).push_back(WideToUtf8(Text));
      return mrOk;
    });
  }
  void TearDown() override {
    vt::SetMessageDlgHandler(nullptr);
    vt::CurveManager.reset();
    ParameterDriveFixture::TearDown();
  }

  // A device logged in to Sim over UDP, its unit system SI unless asked otherwise.
  vt::TDevice* Login(const drivesim::TDriveSim& Sim, vt::TUnitSystem System = vt::usSI) {
    vt::TDevice* device = LoginDevice(Udp4Link(Sim));
    Units(device)->SetUnitSystem(System);
    return device;
  }
  static vt::TUnitService* Units(vt::TDevice* Device) {
    return Device->Sibling<vt::TUnitService>("UnitService");
  }
  // A new curve of Device (through its unit service, as the curve service would hold it).
  static std::unique_ptr<vt::TCurve> NewCurve(vt::TDevice* Device) {
    auto curve = std::make_unique<vt::TCurve>();
    curve->SetCurveSrv(Units(Device));
    return curve;
  }
  // A curve of Device with the X and Y units of the curve type at TypeIndex, Count
  // setpoints from Raw, over XLength (SI).
  static std::unique_ptr<vt::TCurve> CurveOf(vt::TDevice* Device, int TypeIndex, const std::vector<std::int32_t>& Raw,
                                             double XLength) {
    auto curve = NewCurve(Device);
    const vt::TCurveManager& manager = vt::TheCurveManager();
    curve->SetObjType(manager.GetCurveXYDimCodeAtIndex(TypeIndex) * 256 + 3);
    curve->SetXDimUUID(manager.GetCurveXDimUUIDAtIndex(TypeIndex));
    curve->SetYDimUUID(manager.GetCurveYDimUUIDAtIndex(TypeIndex));
    curve->SetXLength(XLength);
    for (std::int32_t v : Raw) curve->AddNewIntData(v);
    return curve;
  }

  std::vector<std::string> Dialogs;  // the error dialogs' texts, UTF-8
};
