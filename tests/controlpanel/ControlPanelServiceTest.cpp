// The control panel service on a drive of the bundled profile, logged in to drivesim over
// UDP with the bundled description files and motion command list: what it looks up is in
// both, a connected client gets the words published each pass, a control word bit taken
// by the PC and set enables the drive, the override lets a relative move run its
// trapezoid, a command the drive would not see is refused with the warning, a forced
// input shows in the input word and, configured for it, drives a control word bit, a
// safety tree reads the safety module, drivesim's default command set 1 over a serial
// line fills the values, and the configuration data keeps the additional variables.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "ControlPanelFixture.h"
#include "DriveImage.h"
#include "Launcher.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/ExecuteControls.h"
#include "variables/VariableItem.h"

namespace {

using namespace vt;
using Panel = TControlPanelService;

class ControlPanelDrive : public ControlPanelFixture {
 protected:
  void TearDown() override {
    if (Client.GetConnected()) Client.Disconnect();
    ControlPanelFixture::TearDown();
  }

  // The started service of a drive logged in on the sim's first UDP drive, with the test's
  // client connected so that it reads.
  Panel* Login(const drivesim::TDriveSim& Sim) {
    TDevice* device = LoginDevice(Udp4Link(Sim));
    auto* panel = device->Sibling<Panel>("ControlPanelService");
    EXPECT_NE(panel, nullptr);
    if (!panel) return nullptr;
    EXPECT_EQ(panel->ServiceStatus(), dsStarted);
    Client.OnUpdate = [this](TServiceClient*) { ++Updates; };
    Client.Connect(&panel->Provider());
    return panel;
  }
  // Steps until a complete pass has published its values after the work state is ready.
  bool Pass(Panel* P) {
    EXPECT_TRUE(StepUntil([&] { return P->WorkState() == Panel::wsReady && P->PendingRequests() == 0; }));
    const int before = Updates;
    const bool passed =
        StepUntil([&] { return Updates > before + 1 && P->FAllVariablesValid && P->WorkState() == Panel::wsReady; });
    if (!passed) {
      std::string invalid;
      for (const TVarItem* var : P->CyclicReadVarItemList())
        if (var && !var->GetValid()) invalid += " " + var->GetVarName();
      ADD_FAILURE() << "state " << int(P->WorkState()) << ", not valid:" << invalid;
    }
    return passed;
  }
  static std::int64_t Raw(Panel* P, const char* Name) {
    const TVarItem* var = P->CyclicReadVarItemList()[0]->Owner()->FindVariable(Name);
    return var ? std::stoll(var->GetRawDataStr("DEC")) : -1;
  }
  // The parameter writes (89) of the drive's frames in order, as UPIDs.
  static std::vector<int> Writes(const drivesim::TDriveSim& Sim) {
    std::vector<int> upids;
    for (const std::string& frame : FramesIn(Sim, "udp4-0"))
      if (frame.starts_with("89 ") && frame.size() >= 11)
        upids.push_back(std::stoi(frame.substr(9, 2) + frame.substr(6, 2), nullptr, 16));
    return upids;
  }
  // Takes bit 0 into the PC's hands and sets it: the drive is enabled.
  bool Enable(Panel* P) {
    P->SetCtrlFixCopyMaskFlag(0);
    P->SetCtrlFixFlag(0);
    return StepUntil([&] { return (P->FOPStateWord >> 8) == 8 && P->WorkState() == Panel::wsReady; });
  }
  // The relative move of Increment at Velocity and Acceleration (also deceleration).
  static void ChooseRelativeMove(Panel* P, std::int64_t Increment, std::int64_t Velocity, std::int64_t Acceleration) {
    P->SetNewCategoryIndex(0);
    P->SetNewMotionCmdIndex(1);
    ASSERT_NE(P->FMotionCmd, nullptr);
    ASSERT_EQ(P->FMotionCmd->FCaption, "Relative Move");
    P->SetMotionCmdParInt64Value(0, Increment);
    P->SetMotionCmdParInt64Value(1, Velocity);
    P->SetMotionCmdParInt64Value(2, Acceleration);
    P->SetMotionCmdParInt64Value(3, Acceleration);
  }

  void PublishesTheWords();

  TServiceClient Client;
  int Updates = 0;
};

// Every variable and parameter the service looks up is in the description files and on
// the drive, each of the same size.
TEST_F(ControlPanelDrive, LookedUpObjectsAreInTheDataAndOnTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  std::vector<std::int32_t> variables = {6000, 6001, 6004, 6005, 6006, 6007, 6008, 6058, 6010, 6011, 6012, 6013,
                                         6014, 6015, 6020, 6048, 6049, 6100, 6061, 6062, 6063, 6064, 6065, 6066,
                                         6082, 6083, 6084, 6085, 6086, 6087, 6088, 6094, 7274,
                                         // the safety module's
                                         6044, 6045, 6091, 6092, 6093, 6879, 6072, 6073, 6074, 6075, 6089, 6090,
                                         6864, 6865, 6866, 6867, 6868};
  for (int i = 0; i < 8; ++i) variables.push_back(6050 + i);
  for (int i = 0; i < 8; ++i) variables.push_back(6136 + i);
  // 1377 and the IO functions and inversions of both IO trees.
  std::vector<std::int32_t> parameters = {1377, 5200, 5205, 5206, 5207, 5208, 4208,
                                          4210, 4192, 4193, 4178, 4179, 4171, 4172};
  for (int i = 0; i < 16; ++i) parameters.insert(parameters.end(), {5100 + i, 5120 + i});
  std::map<std::uint16_t, std::uint8_t> drive;
  for (const auto& list : {drivesim::SampleVariables(), drivesim::SampleParameters(drivesim::TRelease::Current)})
    for (const drivesim::TImageParameter& p : list) drive[p.UPID] = p.Size;
  const TVariableService* service = panel->CyclicReadVarItemList()[0]->Owner();
  for (std::int32_t upid : variables) {
    SCOPED_TRACE(upid);
    const TVarItem* var = service->FindVariable(std::to_string(upid));
    ASSERT_NE(var, nullptr);
    ASSERT_TRUE(drive.contains(static_cast<std::uint16_t>(var->FDeviceUPID)));
    EXPECT_EQ(drive[static_cast<std::uint16_t>(var->FDeviceUPID)], var->GetDataSize());
  }
  for (std::int32_t upid : parameters) {
    SCOPED_TRACE(upid);
    EXPECT_NE(service->ParameterService()->FindParameter(upid), nullptr);
    EXPECT_TRUE(drive.contains(static_cast<std::uint16_t>(upid)));
  }
  // The multi-value section holds the cyclic list in its order.
  EXPECT_EQ(panel->CyclicReadVarItemList().size(), 30u);
  EXPECT_EQ(panel->GetCtrlFlagCaption(14), "Reserved");
  EXPECT_EQ(panel->GetStatusFlagCaption(11), "Homed");
  EXPECT_EQ(panel->FNrOfMotionCmdPars, 8);
}

// A drive without the force factor 6058 has the control panel all the same; one without
// the motor current 6010 does not.
TEST_F(ControlPanelDrive, StartsWithoutTheForceFactorOnly) {
  for (const auto& [upid, starts] : {std::pair{6058, true}, std::pair{6010, false}}) {
    SCOPED_TRACE(upid);
    CopyFirmware([upid = upid](const std::string& Name, std::string& Contents) {
      if (Name.rfind("VXMC", 0) != 0) return;
      const std::string record = "  [R [D:SInt16 /UPID " + std::to_string(upid);
      const auto at = Contents.find(record);
      const auto end = Contents.find("]]\r\n", Contents.find("[A " + std::to_string(upid), at));
      if (at != std::string::npos && end != std::string::npos) Contents.erase(at, end + 4 - at);
    });
    drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
    TDevice* device = LoginDevice(Udp4Link(sim));
    auto* panel = device->Sibling<Panel>("ControlPanelService");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ServiceStatus() == dsStarted, starts);
    EXPECT_EQ(device->Sibling<TVariableService>("VariableService")->FindVariable(std::to_string(upid)), nullptr);
    if (!starts) continue;
    Client.OnUpdate = [this](TServiceClient*) { ++Updates; };
    Client.Connect(&panel->Provider());
    ASSERT_TRUE(Pass(panel));
    EXPECT_EQ(panel->FForceFactorValueString, "Motor not homed!");
    Client.Disconnect();
  }
}

// More parameter bytes than the eight read-back words hold are refused like a missing
// variable, and said in the log.
TEST_F(ControlPanelDrive, ParameterBytesBeyondTheReadBackAreRefused) {
  CopyFirmware([](const std::string& Name, std::string& Contents) {
    if (Name.rfind("VXMC", 0) != 0) return;
    for (const char* old :
         {"/UPID 6100 /Level 2 /Caption 'PC command parameters' /Permission 85 /AddrUsage 3 /MaxSize 32",
          "[A 6100 2 'PC command parameters' 85 3 32]"}) {
      std::string text = old;
      const auto at = Contents.find(text);
      ASSERT_NE(at, std::string::npos);
      Contents.replace(at + text.rfind("32"), 2, "36");
    }
  });
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  TDevice* device = LoginDevice(Udp4Link(sim));
  auto* panel = device->Sibling<Panel>("ControlPanelService");
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(panel->ServiceStatus(), dsStarted);
  EXPECT_TRUE(Logged("variable 6100 of 36 bytes is larger than the 32 bytes of the read-back"));
}

// Through the multi-value reader, and one variable a cycle where the device reads no
// lists.
TEST_F(ControlPanelDrive, PublishesTheWordsOfEachPass) {
  for (const bool lists : {true, false}) {
    SCOPED_TRACE(lists);
    ApplicationState().MultiReadActive = lists;
    PublishesTheWords();
    ApplicationState().MultiReadActive = true;
  }
}

void ControlPanelDrive::PublishesTheWords() {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FActPosValueString, "xxx");
  ASSERT_TRUE(Pass(panel));
  EXPECT_NE(panel->FActPosValueString, "xxx");
  EXPECT_EQ(panel->FActPosValueString, "12.50 mm");  // 125000 in 0.1 µm, in the settings' metric units
  EXPECT_EQ(panel->FActualPostionDouble, 12.5);
  EXPECT_EQ(panel->FForceFactorValueString, "Motor not homed!");
  EXPECT_EQ(panel->FOPStateWord >> 8, 2);
  EXPECT_EQ(panel->FMotSupVoltageDouble, 48);
  EXPECT_EQ(panel->FActuatorSerialNmbr, "LR-00042");
  EXPECT_FALSE(panel->FDriveOpHoursStr.empty());
  EXPECT_EQ(panel->FRunModeRamValue, 1);
  EXPECT_FALSE(panel->GetMotionCmdOverrideFlag());
  // An error the drive reports is described once.
  sim.Set("drive-error=3:0x1234");
  ASSERT_TRUE(StepUntil([&] { return panel->FError.FErrorCode == 0x1234; }));
  EXPECT_EQ(panel->FError.FSourceID, 3);
  ASSERT_TRUE(Pass(panel));
  EXPECT_EQ(panel->FOPStateWord >> 8, 4);
  Client.Disconnect();
}

// Taking bit 0 writes the forced word before the mask, so that the bit keeps its value;
// setting it then enables the drive.
TEST_F(ControlPanelDrive, ForcingBitZeroEnablesTheDrive) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Pass(panel));
  panel->SetCtrlFixCopyMaskFlag(0);
  ASSERT_TRUE(StepUntil([&] { return panel->GetCtrlFixCopyMaskRamFlag(0) && panel->WorkState() == Panel::wsReady; }));
  EXPECT_EQ(Writes(sim), (std::vector<int>{6004, 6001}));
  EXPECT_EQ(panel->GetCtrlSourceString(0), ". . . . . Manual Override");
  EXPECT_EQ(panel->GetCtrlSourceString(9), ". . . . . No Source Specified");
  EXPECT_EQ(panel->GetCtrlSourceString(1), ". . . . . Interface");
  ASSERT_TRUE(Enable(panel));
  EXPECT_TRUE(panel->GetCtrlFixRamFlag(0));
  EXPECT_EQ(panel->FActCtrlWord & 1, 1);
  // Handing the bit back leaves the forced word and drops the mask bit.
  panel->ClearCtrlFixCopyMaskFlag(0);
  ASSERT_TRUE(StepUntil([&] { return (panel->FOPStateWord >> 8) == 2; }));
  EXPECT_EQ(Writes(sim).back(), 6001);
}

// Parked while a sequence runs; the second bit replaces the first.
TEST_F(ControlPanelDrive, RequestsMadeDuringASequenceAreParked) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Pass(panel));
  panel->SetMotionCmdOverrideFlag();
  ASSERT_NE(panel->WorkState(), Panel::wsReady);
  panel->SetCtrlFixFlag(3);
  panel->SetCtrlFixFlag(5);
  EXPECT_EQ(panel->PendingRequests(), 1 << prSetCtrlFixFlag);
  ASSERT_TRUE(StepUntil([&] { return panel->PendingRequests() == 0 && panel->WorkState() == Panel::wsReady; }));
  ASSERT_TRUE(Pass(panel));
  EXPECT_FALSE(panel->GetCtrlFixRamFlag(3));
  EXPECT_TRUE(panel->GetCtrlFixRamFlag(5));
  EXPECT_TRUE(panel->GetMotionCmdOverrideFlag());
  panel->ClearMotionCmdOverrideFlag();
  ASSERT_TRUE(StepUntil([&] { return !panel->GetMotionCmdOverrideFlag() && panel->WorkState() == Panel::wsReady; }));
  EXPECT_EQ(panel->FRunModeRamValue, 1);
}

// Parked requests run in the order they were made, and one made while others still wait
// queues behind them: the copy mask's sequence takes the bit's present value into the
// forced word, so forcing the bit before taking it over would be undone.
TEST_F(ControlPanelDrive, ParkedRequestsRunInTheOrderMade) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Pass(panel));
  const auto settled = [&] {
    return StepUntil([&] { return panel->WorkState() == Panel::wsReady && panel->PendingRequests() == 0; }) &&
           Pass(panel);
  };
  panel->SetMotionCmdOverrideFlag();
  ASSERT_NE(panel->WorkState(), Panel::wsReady);
  panel->SetCtrlFixCopyMaskFlag(0);
  panel->SetCtrlFixFlag(0);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->FOPStateWord >> 8, 8);
  EXPECT_TRUE(panel->GetCtrlFixRamFlag(0));

  // Cleared, then set again once the running sequence has ended but before the cleared
  // one was taken up: the drive stays enabled.
  panel->ClearMotionCmdOverrideFlag();
  panel->ClearCtrlFixFlag(0);
  ASSERT_TRUE(StepUntil([&] { return panel->WorkState() == Panel::wsReady && panel->PendingRequests() != 0; }));
  panel->SetCtrlFixFlag(0);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel->FOPStateWord >> 8, 8);
  EXPECT_TRUE(panel->GetCtrlFixRamFlag(0));
}

// With the override on, a relative move sent with automatic counting is taken (the drive
// reports its header) and runs its trapezoid: 100000 raw of 0.1 µm are 10 mm, at 20 mm/s
// (20000 µm/s) and 0.1 m/s² (10000 of 10 µm/s²) S/v + v/a = 0.7 s long.
TEST_F(ControlPanelDrive, RelativeMoveRunsUnderTheOverride) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Enable(panel));
  ASSERT_TRUE(Pass(panel));
  const std::int64_t start = Raw(panel, "6007");
  EXPECT_EQ(panel->FActPosValueString, "12.50 mm");
  // The catalogue's defaults are SI values: 0.1 m/s and 10 m/s² in the drive's raw units.
  panel->SetNewCategoryIndex(0);
  panel->SetNewMotionCmdIndex(1);
  ASSERT_EQ(panel->FMotionCmdParValueList.size(), 4u);
  EXPECT_EQ(panel->FMotionCmdParValueList[1].FActInt64Value, 100000);
  EXPECT_EQ(panel->FMotionCmdParValueList[2].FActInt64Value, 1000000);
  // Without the override the drive takes nothing, and the user is told.
  ChooseRelativeMove(panel, 100000, 20000, 10000);
  panel->SetAutoIncCountNibble();
  panel->SendMotionCmd();
  ASSERT_TRUE(StepUntil([&] { return panel->WorkState() == Panel::wsReady && !panel->BlockCyclicRead(); }));
  EXPECT_EQ(panel->FActMotionCmdHeader, 0);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0],
            "The drive did not take the motion command: it reports 0000h as the header of its last command.");
  Dialogs.clear();
  panel->SetMotionCmdOverrideFlag();
  panel->SendMotionCmd();
  ASSERT_TRUE(StepUntil([&] { return panel->FActMotionCmdHeader != 0 && panel->WorkState() == Panel::wsReady; }));
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(panel->FActMotionCmdHeader, 0x0111);  // the drive's count 0, plus 1
  EXPECT_EQ(panel->GetMotionCmdCaption(), "011xh: Relative Move");
  ASSERT_TRUE(StepUntil([&] { return Pass(panel) && Raw(panel, "6007") == start + 100000; }));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_GE(seconds, 0.7 - 0.05);
  EXPECT_EQ(panel->FActPosValueString, "22.50 mm");
  EXPECT_EQ(panel->FOPStateWord >> 8, 8);
  // The drive's last command read back into the editor.
  panel->SetNewMotionCmdIndex(0);
  panel->ReadMotionCmd();
  ASSERT_TRUE(StepUntil([&] { return panel->FMotionCmdIndex == 1 && panel->WorkState() == Panel::wsReady; }));
  ASSERT_EQ(panel->FMotionCmdParValueList.size(), 4u);
  EXPECT_EQ(panel->FMotionCmdParValueList[0].FActInt64Value, 100000);
  EXPECT_EQ(panel->FMotionCmdParValueList[1].FActInt64Value, 20000);
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
}

// The run-curve command plays the RAM's time curve shifted by its offset: the drive ends
// at the offset plus the curve's last setpoint (the sample stroke's 50000); an ID without
// a curve moves nothing.
TEST_F(ControlPanelDrive, RunCurvePlaysTheRamCurve) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Enable(panel));
  panel->SetMotionCmdOverrideFlag();
  panel->SetAutoIncCountNibble();
  ASSERT_TRUE(Pass(panel));
  const TMotionCmdCatalogue* catalogue = panel->Catalogue();
  int category = 0;
  while (category < catalogue->GetNoOfCPCategories() && catalogue->GetCPCategoryCaption(category) != "Curves")
    ++category;
  panel->SetNewCategoryIndex(category);
  panel->SetNewMotionCmdIndex(0);
  ASSERT_NE(panel->FMotionCmd, nullptr);
  ASSERT_EQ(panel->FMotionCmd->FCaption, "Run Curve");
  const std::int64_t start = Raw(panel, "6007");
  const auto run = [&](std::int64_t ID, std::int64_t Offset) {
    panel->SetMotionCmdParInt64Value(0, ID);
    panel->SetMotionCmdParInt64Value(1, Offset);
    const std::int32_t before = panel->FActMotionCmdHeader;
    panel->SendMotionCmd();
    return StepUntil([&] { return panel->FActMotionCmdHeader != before && panel->WorkState() == Panel::wsReady; });
  };
  ASSERT_TRUE(run(9, 1000));
  ASSERT_TRUE(Pass(panel) && Pass(panel));
  EXPECT_EQ(Raw(panel, "6007"), start);
  ASSERT_TRUE(run(1, 20000));
  EXPECT_TRUE(StepUntil([&] { return Pass(panel) && Raw(panel, "6007") == 70000; }));
  EXPECT_EQ(panel->FOPStateWord >> 8, 8);
}

// The run-entry command runs entry 1 from the drive's table, then entry 2 sequenced after
// it once the first move has ended: an absolute move to 30 mm and then a relative one of
// 20 mm end at 50 mm only in that order. An erased entry moves nothing.
TEST_F(ControlPanelDrive, RunTableEntryRunsTheEntryAndItsSequence) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", ChainedTable()});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Enable(panel));
  panel->SetMotionCmdOverrideFlag();
  panel->SetAutoIncCountNibble();
  ASSERT_TRUE(Pass(panel));
  panel->SetMotionCmdHeaderIntValue(0x0500);
  ASSERT_NE(panel->FMotionCmd, nullptr);
  ASSERT_EQ(panel->FMotionCmd->FCaption, "Run Table Entry");
  ASSERT_EQ(panel->FMotionCmdParValueList.size(), 1u);
  const auto run = [&](std::int64_t Entry) {
    panel->SetMotionCmdParInt64Value(0, Entry);
    const std::int32_t before = panel->FActMotionCmdHeader;
    panel->SendMotionCmd();
    return StepUntil([&] { return panel->FActMotionCmdHeader != before && panel->WorkState() == Panel::wsReady; });
  };
  const std::int64_t start = Raw(panel, "6007");
  ASSERT_TRUE(run(9));
  ASSERT_TRUE(Pass(panel) && Pass(panel));
  EXPECT_EQ(Raw(panel, "6007"), start);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(run(1));
  EXPECT_EQ(panel->FActMotionCmdHeader & 0xFFF0, 0x0500);
  // The entry's number went out as the command's two parameter bytes.
  EXPECT_TRUE(StepUntil([&] { return Pass(panel) && Raw(panel, "6007") == 500000; })) << Raw(panel, "6007");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  // 0.2 m/s (µm/s) reached at 2 m/s² (10 µm/s²), distances in 0.1 µm.
  const auto trapezoid = [](double Distance) { return Distance / 2000000 + 0.2 / 2; };
  EXPECT_GE(seconds, trapezoid(std::abs(300000.0 - static_cast<double>(start))) + trapezoid(200000) - 0.05);
  EXPECT_EQ(panel->FOPStateWord >> 8, 8);
  EXPECT_TRUE(Dialogs.empty());
}

// Automatic counting keeps the command's ids and puts the drive's count plus one in the
// count bits, wrapping at their size; a header naming no command reads as unknown.
TEST_F(ControlPanelDrive, AutomaticCountingWrapsTheDrivesCount) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Enable(panel));
  panel->SetMotionCmdOverrideFlag();
  const auto send = [&](std::int32_t Header, bool Auto) {
    panel->SetMotionCmdHeaderIntValue(Header);
    Auto ? panel->SetAutoIncCountNibble() : panel->ClearAutoIncCountNibble();
    panel->SendMotionCmd();
    return StepUntil([&] { return panel->WorkState() == Panel::wsReady && panel->PendingRequests() == 0; });
  };
  ASSERT_TRUE(send(0x0A1F, false));
  EXPECT_EQ(panel->FActMotionCmdHeader, 0x0A1F);
  EXPECT_EQ(panel->GetMotionCmdCaption(), "Unknown Command Type");
  ASSERT_TRUE(send(0x0A13, true));
  EXPECT_EQ(panel->FMotionCmdHeader, 0x0A10u);
  EXPECT_EQ(panel->FActMotionCmdHeader, 0x0A10);
  ASSERT_TRUE(send(0x0A13, true));
  EXPECT_EQ(panel->FActMotionCmdHeader, 0x0A11);
  panel->SetNewMotionCmdCountNibble(5);
  EXPECT_EQ(panel->FMotionCmdHeader, 0x0A15u);
  EXPECT_EQ(panel->GetMotionCmdMasterID(), 0x0A);
  EXPECT_EQ(panel->GetMotionCmdSubID(), 1);
  EXPECT_EQ(panel->Get16BitScale(-3), 100);
  EXPECT_EQ(panel->Get16BitScale(2), 1);
  EXPECT_EQ(Panel::Get16BitWorkUUID(-3), 7);
  EXPECT_TRUE(Dialogs.empty());
}

// Without automatic counting a count the drive has taken already is not sent.
TEST_F(ControlPanelDrive, UnchangedCountIsRefusedWithTheWarning) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Pass(panel));
  ChooseRelativeMove(panel, 1000, 1000, 100000);
  panel->SetNewMotionCmdCountNibble(0);
  panel->SendMotionCmd();
  ASSERT_TRUE(StepUntil([&] { return !Dialogs.empty() && panel->WorkState() == Panel::wsReady; }));
  EXPECT_NE(Dialogs[0].find("0h already"), std::string::npos) << Dialogs[0];
  EXPECT_FALSE(panel->BlockCyclicRead());
  EXPECT_TRUE(Writes(sim).empty());
}

// A write of the motion command interface the drive refuses, or a read it does not
// answer, ends the sequence with the user told; the next one goes through.
TEST_F(ControlPanelDrive, RefusedWritesAndUnansweredReadsAreSaid) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(Pass(panel));
  ChooseRelativeMove(panel, 1000, 1000, 100000);
  panel->SetAutoIncCountNibble();
  const struct {
    const char* Fault;
    void (Panel::*Ask)();
    const char* Said;
  } cases[] = {
      {"fail-writes=0x1784:5", &Panel::SetMotionCmdOverrideFlag,
       "The drive did not confirm the run mode 16: the motion command override may not be switched on."},
      {"fail-reads=0x17A1:100", &Panel::ReadMotionCmd,
       "The drive's last command was not read: the drive did not answer."},
      {"fail-writes=0x17D4:5", &Panel::SendMotionCmd,
       "The drive did not take the motion command: it did not take the command's parameters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    Dialogs.clear();
    sim.Set(c.Fault);
    (panel->*c.Ask)();
    ASSERT_TRUE(StepUntil([&] { return !Dialogs.empty() && panel->WorkState() == Panel::wsReady; }));
    EXPECT_EQ(Dialogs, std::vector<std::string>{c.Said});
    EXPECT_FALSE(panel->BlockCyclicRead());
    sim.Set("fail-writes=0x1784:0 fail-writes=0x17D4:0 fail-reads=0x17A1:0");
  }
  Dialogs.clear();
  panel->SetMotionCmdOverrideFlag();
  panel->ReadMotionCmd();
  ASSERT_TRUE(StepUntil([&] { return panel->PendingRequests() == 0 && panel->WorkState() == Panel::wsReady; }));
  EXPECT_TRUE(panel->GetMotionCmdOverrideFlag());
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
}

// A drive of tree 128 forces its inputs: mask and value of input 0 show in the input word.
TEST_F(ControlPanelDrive, ForcedInputShowsInTheInputWord) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--parameter=0x0561,2,4,128"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetNumberOfForceIO(), 6);
  EXPECT_EQ(panel->GetIOForceCaption(3), "X4.10");
  ASSERT_TRUE(Pass(panel));
  sim.Set("inputs=0x0008");
  ASSERT_TRUE(StepUntil([&] { return Pass(panel) && panel->GetIOActualValueOn(3); }));
  panel->SetIOForceMask(0);
  panel->SetIOForceValue(0);
  ASSERT_TRUE(StepUntil([&] { return Pass(panel) && panel->GetIOActualValueOn(0); }));
  EXPECT_TRUE(panel->GetIOForceMaskedOn(0));
  EXPECT_TRUE(panel->GetIOForceValueOn(0));
  // An input that is shown only writes nothing.
  const std::size_t writes = Writes(sim).size();
  panel->SetIOForceMask(3);
  ASSERT_TRUE(StepUntil([&] { return panel->WorkState() == Panel::wsReady; }));
  EXPECT_EQ(Writes(sim).size(), writes);
}

// An input whose IO function drives control word bit 0 (X4.5 function 10h) is the bit's
// source; forcing the input on enables the drive, and inverted (X4.5 inverted) the input
// enables it while low.
TEST_F(ControlPanelDrive, InputConfiguredForTheControlWordDrivesItsBit) {
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted);
    drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--parameter=0x0561,2,4,128",
                             "--parameter=0x1060,2,0x0F,0x10",
                             "--parameter=0x104B,2,0x0F," + std::string(inverted ? "1" : "0")});
    Panel* panel = Login(sim);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Pass(panel));
    EXPECT_EQ(panel->GetCtrlSourceString(0), inverted ? ". . . . . X4.5 function (INV)" : ". . . . . X4.5 function");
    EXPECT_EQ(panel->GetCtrlSourceString(9), ". . . . . No Source Specified");
    EXPECT_EQ(panel->FOPStateWord >> 8, inverted ? 8 : 2);
    panel->SetIOForceMask(0);
    panel->SetIOForceValue(0);
    ASSERT_TRUE(StepUntil([&] { return Pass(panel) && panel->GetIOActualValueOn(0); }));
    EXPECT_TRUE(StepUntil([&] { return Pass(panel) && (panel->FOPStateWord >> 8) == (inverted ? 2 : 8); }));
    EXPECT_EQ(panel->FActCtrlWord & 1, inverted ? 0 : 1);
    Client.Disconnect();
  }
}

// A drive of the safety tree 33 reads the safety module's words, states, IO and function
// states in each pass; a lost cyclic link to the module is said.
TEST_F(ControlPanelDrive, SafetyTreeReadsTheSafetyModule) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--parameter=0x0561,2,4,33"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetNumberOfForceIO(), 0);
  EXPECT_EQ(panel->FSafetyIOCount, 4);
  // 6083 to 6090, 6864 to 6868 and 6136 to 6143.
  EXPECT_EQ(panel->FSafetyStatesCount, 21);
  EXPECT_EQ(panel->FSafetyStatesStartIndex, panel->FSafetyIOStartIndex + 4);
  ASSERT_TRUE(Pass(panel));
  EXPECT_EQ(panel->SafetySystemStateVar()->GetValueStr(), "4");
  EXPECT_EQ(panel->SafetyIOVarAtIndex(0)->FCaption, "STO input A");
  EXPECT_EQ(panel->SafetyIOVarAtIndex(0)->GetValueStr(), "TRUE");
  EXPECT_EQ(panel->SafetyIOVarAtIndex(3)->GetValueStr(), "FALSE");
  // After the dashboard's 6083 to 6088.
  EXPECT_EQ(panel->SafetyStatesVarAtIndex(6)->FCaption, "Safe torque off");
  EXPECT_FALSE(panel->GetSafetyCyclicCommLost());
  sim.Set("change=0x1ADF:1");
  EXPECT_TRUE(StepUntil([&] { return Pass(panel) && panel->GetSafetyCyclicCommLost(); }));
}

// Drivesim's default command set 1 over a serial line: the drive reads lists of its
// variables, so the multi-value reader fills the control panel's values.
TEST_F(ControlPanelDrive, CommandSetOneOverASerialLineReadsTheValues) {
  drivesim::TDriveSim sim({"--pty"});
  TDevice* device = LoginDevice(PtyLink(sim));
  auto* panel = device->Sibling<Panel>("ControlPanelService");
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->ServiceStatus(), dsStarted);
  Client.OnUpdate = [this](TServiceClient*) { ++Updates; };
  Client.Connect(&panel->Provider());
  ASSERT_TRUE(Pass(panel));
  EXPECT_EQ(panel->FActPosValueString, "12.50 mm");
  EXPECT_EQ(panel->FOPStateWord >> 8, 2);
}

TEST_F(ControlPanelDrive, ConfigurationDataKeepsTheAdditionalVariables) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  Panel* panel = Login(sim);
  ASSERT_NE(panel, nullptr);
  TDataInterface* data = panel->DataInterface();
  EXPECT_EQ(data->GetDataCount(), 0);
  EXPECT_THROW(
      try { data->GetTypeName(1); } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "index out of bounds");
        throw;
      },
      Exception);
  const TVariableService* variables = panel->CyclicReadVarItemList()[0]->Owner();
  panel->AddVarToAddVarList(variables->FindVariable("5632"));
  panel->AddVarToAddVarList(variables->FindVariable("5632"));
  panel->AddVarToAddVarList(variables->FindVariable("5653"));
  ASSERT_EQ(panel->AddVarList().size(), 2u);
  TDataItem item;
  item.CreateDataDict();
  data->GetDataInfo(0, &item);
  EXPECT_EQ(WideToAnsi(item.GetDataName()), "Variable List");
  TExecuteControl control;
  control.SetCommand(dcGetData);
  control.SetData(&item);
  data->Execute(&control);
  panel->ClearAddVarList();
  // Found again by device UPID: 5653's is 5760, so only 5632 comes back.
  control.SetCommand(dcPutData);
  data->Execute(&control);
  ASSERT_EQ(panel->AddVarList().size(), 1u);
  EXPECT_EQ(panel->AddVarList()[0]->FMasterUPID, 5632);
  // The additional variables are read in every pass.
  ASSERT_TRUE(Pass(panel));
  EXPECT_TRUE(panel->AddVarList()[0]->GetValid());
}

TEST(ControlPanelText, OperatingHoursRoundTheMinutesFirst) {
  const std::pair<double, const char*> cases[] = {{12.5, "12:30"}, {3.999, "4:00"}, {0, "0:00"}, {1.0 / 60, "0:01"}};
  for (const auto& [hours, text] : cases) EXPECT_EQ(OperatingHoursText(hours), text) << hours;
}

}  // namespace
