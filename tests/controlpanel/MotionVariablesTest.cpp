// Every position, velocity and current variable the bundled description files list shows
// the one motion of a drive moved from the control panel, logged in to drivesim over UDP:
// before, during and after a relative move read through the variable service in their
// units, and sampled by the bundled default recording of the oscilloscope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ControlPanelFixture.h"
#include "Launcher.h"
#include "OsciDriveFixture.h"
#include "oscilloscope/ChannelData.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"

namespace {

using namespace vt;
using Panel = TControlPanelService;

// What a variable shows of the motion, by its caption in the description files.
enum class TRole { Actual, Demand, Difference, Velocity, Current, NotMotion };

const std::map<std::string, TRole>& Roles() {
  static const std::map<std::string, TRole> roles = {
      {"Actual position", TRole::Actual},
      {"Recorder actual position", TRole::Actual},
      {"Process position", TRole::Actual},
      {"Demand position", TRole::Demand},
      {"Recorder demand position", TRole::Demand},
      {"Scaled demand", TRole::Demand},
      {"Following error", TRole::Difference},
      {"Recorder position difference", TRole::Difference},
      {"Actual velocity", TRole::Velocity},
      {"Motor current", TRole::Current},
      {"Recorder current", TRole::Current},
      {"Process current", TRole::Current},
      // A sawtooth of the drive clock the oscilloscope triggers on, and a setting.
      {"Position signal", TRole::NotMotion},
      {"Position offset", TRole::NotMotion},
  };
  return roles;
}

// The units of position, table position, velocity and current.
bool MotionUnit(std::int32_t UUID) { return UUID == 5 || UUID == 79 || UUID == 6 || UUID == 3; }

bool NamesACurrent(std::string Caption) {
  std::transform(Caption.begin(), Caption.end(), Caption.begin(), [](unsigned char c) { return std::tolower(c); });
  return Caption.find("current") != std::string::npos;
}

struct TMotionVar {
  TIntVarItem* Item;
  TRole Role;
};

class MotionVariables : public ControlPanelFixture {
 protected:
  void SetUp() override {
    ControlPanelFixture::SetUp();
    DeviceManager()->RegisterServiceClass("OsciService", DeviceServiceClassOf<TOsciService>());
    OsciManager = std::make_unique<TOsciManager>();
    WriteFile("Configurations\\VXC\\Default.vxc2", BundledDefaults());
  }
  void TearDown() override {
    if (Client.GetConnected()) Client.Disconnect();
    ControlPanelFixture::TearDown();
    OsciManager.reset();
  }

  // Every variable of a motion unit or named a current, with its role; a caption the
  // table does not know fails.
  static std::vector<TMotionVar> Collect(TVariableService& Variables) {
    std::vector<TMotionVar> found;
    Variables.ForEachSection([&](TDirItem& Dir) {
      for (int i = 0; i < Dir.GetCount(); ++i) {
        auto* item = dynamic_cast<TIntVarItem*>(Dir.GetVarItem(i));
        if (!item || !(MotionUnit(item->FUUID) || NamesACurrent(item->FCaption))) continue;
        const auto role = Roles().find(item->FCaption);
        if (role == Roles().end()) {
          ADD_FAILURE() << "a motion variable of unknown role: " << item->FCaption;
          continue;
        }
        if (role->second != TRole::NotMotion) found.push_back({item, role->second});
      }
    });
    return found;
  }
  // Reads them all in one pass.
  bool ReadAll(TVariableService& Variables, const std::vector<TMotionVar>& Vars) {
    Variables.PrepareValueRequest();
    for (const TMotionVar& var : Vars) var.Item->RequestRead();
    Variables.ExecuteValueRequest();
    return StepUntil([&] {
      return !Variables.UpdateRunning() && !Variables.UpdateRequested() &&
             std::all_of(Vars.begin(), Vars.end(), [](const TMotionVar& V) { return V.Item->GetValid(); });
    });
  }
  // Positions in m and velocities in m/s through their units; currents in mA as the drive
  // gives them (the motor current is a plain number).
  static double Value(const TMotionVar& Var) {
    return Var.Role == TRole::Current ? static_cast<double>(Var.Item->BinToInt(Var.Item->GetDataCache()))
                                      : Var.Item->GetSIValue();
  }
  // At rest at Position (m): every position there, no following error, no velocity, one
  // current.
  static void ExpectAtRest(const std::vector<TMotionVar>& Vars, double Position) {
    const double current = Value(*std::find_if(Vars.begin(), Vars.end(), [](const TMotionVar& V) {
      return V.Role == TRole::Current;
    }));
    for (const TMotionVar& var : Vars) {
      SCOPED_TRACE(var.Item->FCaption);
      const double expected = var.Role == TRole::Actual || var.Role == TRole::Demand ? Position
                              : var.Role == TRole::Current                           ? current
                                                                                     : 0.0;
      EXPECT_NEAR(Value(var), expected, 1e-9);
    }
  }
  Panel* Login(const drivesim::TDriveSim& Sim) {
    TDevice* device = LoginDevice(Udp4Link(Sim));
    auto* panel = device->Sibling<Panel>("ControlPanelService");
    EXPECT_NE(panel, nullptr);
    if (panel) Client.Connect(&panel->Provider());
    return panel;
  }
  TServiceClient Client;
};

// The relative move of 40 mm at 10 mm/s and 0.1 m/s², as the control panel sends it:
// 4.1 s long, so that a loaded machine still records and reads within it. The default recording taken at its start
// shows both positions rising, the demand ahead. Read in the middle, every position lies between start and target, the
// velocities forward at most 10 mm/s, the following errors small; afterwards all stand
// at the target.
TEST_F(MotionVariables, EveryPositionVelocityAndCurrentVariableFollowsTheMove) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  auto* variables = panel->Device()->Sibling<TVariableService>("VariableService");
  ASSERT_NE(variables, nullptr);
  const std::vector<TMotionVar> vars = Collect(*variables);
  // The motion state's, the control panel's, the recorder's and the process monitor's.
  EXPECT_EQ(vars.size(), 15u);

  panel->SetCtrlFixCopyMaskFlag(0);
  panel->SetCtrlFixFlag(0);
  ASSERT_TRUE(StepUntil([&] { return (panel->FOPStateWord >> 8) == 8 && panel->WorkState() == Panel::wsReady; }));
  panel->SetMotionCmdOverrideFlag();
  ASSERT_TRUE(StepUntil([&] { return panel->GetMotionCmdOverrideFlag() && panel->WorkState() == Panel::wsReady; }));
  ASSERT_TRUE(ReadAll(*variables, vars));
  ExpectAtRest(vars, 0.0125);
  panel->SetNewCategoryIndex(0);
  panel->SetNewMotionCmdIndex(1);
  ASSERT_EQ(panel->FMotionCmd->FCaption, "Relative Move");
  for (const auto& [index, value] : {std::pair{0, 400000}, {1, 10000}, {2, 10000}, {3, 10000}})
    panel->SetMotionCmdParInt64Value(index, value);
  panel->SetAutoIncCountNibble();
  panel->SendMotionCmd();
  ASSERT_TRUE(StepUntil([&] { return panel->FActMotionCmdHeader != 0 && panel->WorkState() == Panel::wsReady; }));

  auto* scope = panel->Device()->Sibling<TOsciService>("OsciService");
  ASSERT_NE(scope, nullptr);
  TOsciClient& recording = *scope->GetClient(0);
  ASSERT_EQ(recording.FName, "Default");
  recording.Start();
  ASSERT_TRUE(StepUntil([&] { return recording.ClientState == csReady && !recording.IsCurrentClient(); }));
  const TChanData& actual = *recording.ChannelLst[0];
  const TChanData& demand = *recording.ChannelLst[1];
  ASSERT_EQ(actual.GetNumberOfValues(), 320);
  const auto at = [](const TChanData& Channel, int I) {
    return static_cast<std::int32_t>(Channel.DataArray.GetValue(I, 0));
  };
  EXPECT_GT(at(actual, 319), at(actual, 0));
  EXPECT_GT(at(demand, 319), at(demand, 0));
  for (int i = 0; i < 320; ++i) EXPECT_GE(at(demand, i), at(actual, i)) << i;

  ASSERT_TRUE(ReadAll(*variables, vars));
  for (const TMotionVar& var : vars) {
    SCOPED_TRACE(var.Item->FCaption);
    const double value = Value(var);
    switch (var.Role) {
      case TRole::Actual: case TRole::Demand:
        EXPECT_GT(value, 0.0125);
        EXPECT_LT(value, 0.0525);
        break;
      case TRole::Difference:
        EXPECT_GT(value, 0.0);
        EXPECT_LT(value, 0.0001);
        break;
      case TRole::Velocity:
        EXPECT_GT(value, 0.0);
        EXPECT_LE(value, 0.01 + 1e-9);
        break;
      default:
        EXPECT_GT(value, 0.0);
    }
  }
  ASSERT_TRUE(StepUntil([&] { return (panel->FActStatWord & 0x0400) != 0; }));
  ASSERT_TRUE(ReadAll(*variables, vars));
  ExpectAtRest(vars, 0.0525);
}

// Variables read right after login keep the panel busy with its first passes when it is
// asked to switch the drive on: both requests wait, and run as made, so the drive is
// enabled rather than left with the bit taken over but not set.
TEST_F(MotionVariables, ReadRightAfterLoginLeavesThePanelsSwitchOnWorking) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  auto* variables = panel->Device()->Sibling<TVariableService>("VariableService");
  ASSERT_NE(variables, nullptr);
  ASSERT_TRUE(ReadAll(*variables, Collect(*variables)));
  panel->SetCtrlFixCopyMaskFlag(0);
  panel->SetCtrlFixFlag(0);
  ASSERT_TRUE(StepUntil([&] { return (panel->FOPStateWord >> 8) == 8 && panel->WorkState() == Panel::wsReady; }))
      << "state word " << std::hex << panel->FOPStateWord;
  EXPECT_TRUE(panel->GetCtrlFixCopyMaskRamFlag(0));
  EXPECT_TRUE(panel->GetCtrlFixRamFlag(0));
}

}  // namespace
