// "UnitService" and "ModuleService" on a device logged in to drivesim: the bundled units
// in each unit system, the placeholders that take nothing, the calls before "Connect",
// and a configuration load started twice.
#include <gtest/gtest.h>

#include "DeviceScriptFixture.h"
#include "runtime/settings/ApplicationState.h"

namespace vt::test {
namespace {

class UnitServiceScriptTest : public LoggedInScriptTest {
 protected:
  // U: a unit service object connected to the device.
  std::string Prelude() const { return "/U Create:UnitService def '" + Device->Name() + "' U.Connect "; }
};

// UUID 5 is the bundled position unit: 1E-6 m, 0.001 mm per increment. The system name
// goes first, the UUID on top.
TEST_F(UnitServiceScriptTest, ScalesOffsetsAndCaptions) {
  const struct {
    std::string script, result;
  } cases[] = {
      {"'SI' 5 U.GetScale 'Metric' 5 U.GetScale 'SI' 5 U.GetOffset", "1E-7 0.0001 0.0"},
      {"'English' 5 U.GetScale 'English' 5 U.GetOffset 'SI' 999 U.GetScale 'SI' 999 U.GetOffset", "1.0 0.0 1.0 0.0"},
      {"5 U.GetCaption 999 U.GetCaption", "'Position' ''"},
      {"5 U.GetBaseUnit 5 U.GetSize 7 U.SetOffset 8 U.SetScale 9 U.DataToValue", "7 8 9"},
      {"[B 'si' 5 U.GetScale] [B /Msg get] tryexcept",
       "'StrToUnitSystem: unit system with ID @'si@' not found'"},
      {"'" + Device->Name() + "' U.Connect U.Disconnect [B 'SI' 5 U.GetScale] [B /Msg get] tryexcept",
       "'TUnitScriptObject.GetScale: not connected'"},
      {"[B 'NOBODY' U.Connect] [B /Msg get] tryexcept",
       "'TDeviceManager.GetDevice: device with name @'NOBODY@' not found'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Run(Prelude() + c.script), c.result);
  }
}

// The second load comes while the first is pending and starts none of its own.
TEST_F(UnitServiceScriptTest, LoadVXCFileStartsOneLoad) {
  const std::string file = (Folder / "drive.vxc2").string();
  EXPECT_EQ(Run("/D Create:Device def '" + Device->Name() + "' D.AssignDevice '" + file + "' D.SaveConfiguration"),
            "#1");
  int loads = 0;
  ApplicationState().OnConfigLoadFinished = [&] { ++loads; };
  const std::string load = "'" + Device->Name() + "' '" + file + "' M.LoadVXCFile ";
  EXPECT_EQ(Run("/M Create:ModuleService def " + load + load + "'after'"), "'after'");
  auto* module = Device->Sibling<TModuleService>("ModuleService");
  EXPECT_TRUE(StepUntil([&] { return loads > 0 && module->ExecuteIdle(); }));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Run("/M Create:ModuleService def [B 'NOBODY' 'x' M.LoadVXCFile] [B /Msg get] tryexcept"),
            "'TDeviceManager.GetDevice: device with name @'NOBODY@' not found'");
  ApplicationState().OnConfigLoadFinished = nullptr;
}

}  // namespace
}  // namespace vt::test
