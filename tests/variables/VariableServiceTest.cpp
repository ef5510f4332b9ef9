// The variable service on a device in memory: the section tree a description's
// "VariableArray" builds, who sees which section, the look-ups by UPID and name, the
// caption search, the jobs of the section list, what an integer variable takes from its
// record, and records that go through a saved file and come back byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "VariableServiceFixture.h"
#include "devices/DataInterface.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "platform/Exceptions.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/ExecuteControls.h"
#include "sl/storage/StorageManager.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableDataInterface.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt::test {
namespace {

TEST_F(VariableServiceTest, SectionsNestByLevelAndHoldTheirVariables) {
  Build({Variable("UInt16", 300, "Early"),  // before any section: "User Defined"
         Section(70000, 1, "Motion"), Variable("SInt32", 301, "Position"), Section(70001, 2, "Loop"),
         Section(70002, 3, "Inner"), Variable("uint32", 302, "Deep", {{"DEVICE_UPID", "900"}}),
         Section(70003, 2, "Limits"),  // after a level-3 section: below the last level 1
         Variable("Bool16", 303, "Switch"), Variable("EnumChild16", 304, "Option"),
         Variable("UInt64", 305, "Counter")});
  ASSERT_EQ(Variables->DirCount(), 2);
  TDirItem* user = Variables->GetDirItem(0);
  TDirItem* motion = Variables->GetDirItem(1);
  EXPECT_EQ(user->FCaption, "User Defined");
  EXPECT_EQ(user->FLevel, 5);
  EXPECT_EQ(user->GetVarItem(0)->FCaption, "Early");
  ASSERT_EQ(motion->GetDirCount(), 2);
  EXPECT_EQ(motion->GetDirItem(0)->FCaption, "Loop");
  EXPECT_EQ(motion->GetDirItem(1)->FCaption, "Limits");
  EXPECT_EQ(motion->GetDirItem(0)->GetDirItem(0)->FCaption, "Inner");
  // The tree's nodes follow the sections.
  EXPECT_EQ(motion->Model()->Parent(), Variables->Model());
  EXPECT_EQ(motion->GetDirItem(1)->Model()->Parent(), motion->Model());
  // A word's bit and an option before any enumeration are passed over; a type in any
  // letter case is made and keeps its name as written.
  TDirItem* limits = motion->GetDirItem(1);
  ASSERT_EQ(limits->GetCount(), 1);
  EXPECT_EQ(limits->GetVarItem(0)->FCaption, "Counter");
  TVarItem* deep = ByDevice(900);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->FVarType, "uint32");
  EXPECT_EQ(deep->GetDataSize(), 4);
  EXPECT_EQ(deep->Parent()->FCaption, "Inner");
  EXPECT_EQ(deep->FTreeName, "VXMC_VX2_V4S1_0");
  EXPECT_EQ(Variables->GetDirItem(1)->FName, "70000");
  EXPECT_THROW(Variables->GetDirItem(2), Exception);

  // By name only in the top sections; by device UPID at any depth; UPIDs both ways.
  EXPECT_EQ(Variables->FindVariable("301")->FCaption, "Position");
  EXPECT_EQ(Variables->FindVariable("302"), nullptr);
  EXPECT_EQ(ByDevice(302), nullptr);
  std::int32_t upid = 0;
  EXPECT_TRUE(Variables->MasterOfDeviceUPID(900, upid));
  EXPECT_EQ(upid, 302);
  EXPECT_TRUE(Variables->DeviceOfMasterUPID(301, upid));
  EXPECT_EQ(upid, 301);
  EXPECT_FALSE(Variables->DeviceOfMasterUPID(302, upid));
  EXPECT_FALSE(Variables->MasterOfDeviceUPID(4711, upid));
  // A section found among the top sections and their direct subsections only.
  EXPECT_TRUE(Variables->DirExists("70001"));
  EXPECT_FALSE(Variables->DirExists("70002"));
}

TEST_F(VariableServiceTest, FaultyDescriptionsRaise) {
  try {
    Build({Section(70000, 1, "Motion"), Section(70000, 1, "Again")});
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TVariableService.CreateDir: variable section with name '70000' allready exists");
  }
  // Each record names its caption, UPID, level and permission.
  for (const char* key : {"Caption", "UPID", "Level", "Permission"}) {
    SCOPED_TRACE(key);
    EXPECT_THROW(Build({Variable("UInt16", 300, "Speed", {{key, ""}})}), Exception);
  }
  EXPECT_FALSE(Variables->LoadVariables(Dict("[D /ParameterArray [A]]"), "Tree"));
  // A number its field cannot hold is refused, not cut to another value.
  const std::pair<TField, const char*> narrow[] = {{{"Permission", "256"}, "Permission: value out of range."},
                                                   {{"Permission", "-1"}, "Permission: value out of range."},
                                                   {{"AddrUsage", "65536"}, "AddrUsage: value out of range."}};
  for (const auto& [field, error] : narrow) {
    SCOPED_TRACE(field.first + " " + field.second);
    EXPECT_THROW_MSG(Build({Section(70000, 1, "Motion"), Variable("UInt16", 301, "Speed", {field})}), error);
  }
}

TEST_F(VariableServiceTest, TheUserSeesTheSectionsHisLevelReads) {
  struct TCase {
    const char16_t* user;
    bool guest, service, developer;  // sections of permission 0x40, 0x04, 0x10
  };
  const TCase cases[] = {{u"GUEST", true, false, false},
                         {u"USER", true, false, false},
                         {u"SERVICE", true, true, false},
                         {u"DEVELOPER", true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.user));
    SetUser(c.user);
    Build({Section(70000, 1, "Everybody", 0x40), Section(70001, 1, "Service", 0x04),
           Section(70002, 1, "Developer", 0x10)});
    EXPECT_TRUE(Variables->GetDirItem(0)->Model()->GetVisible());  // "User Defined"
    EXPECT_EQ(Variables->GetDirItem(1)->Model()->GetVisible(), c.guest);
    EXPECT_EQ(Variables->GetDirItem(2)->Model()->GetVisible(), c.service);
    EXPECT_EQ(Variables->GetDirItem(3)->Model()->GetVisible(), c.developer);
  }
}

TEST_F(VariableServiceTest, AnIntegerVariableTakesItsRecord) {
  Build({Section(70000, 1, "Motion"),
         Variable("SInt32", 611, "Trigger",
                  {{"UUID", "1"}, {"DisplayMode", "'SCALED'"}, {"AddrUsage", "3"}, {"Permission", "127"},
                   {"AdditionalFunction", "'upidscale:1234'"}, {"AppFlags", "2048"}}),
         Variable("UInt32", 612, "Cut", {{"Data", "'ABCDEF'"}, {"AdditionalFunction", "'SCALE:1'"}}),
         Variable("UInt16", 613, "Plain", {{"UUID", "77"}})});
  TVarItem* trigger = ByDevice(611);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->FMasterUPID, 611);
  EXPECT_EQ(trigger->FUUID, 1);
  EXPECT_EQ(trigger->FAddrUsage, 3);
  EXPECT_EQ(trigger->FPermission, 127);
  EXPECT_EQ(trigger->FAppFlags, 2048);
  EXPECT_TRUE(trigger->FIsUPIDScaled);
  EXPECT_EQ(trigger->FUPIDScaleUPID, 1234);
  EXPECT_EQ(trigger->GetStrVarProp(VarPropDisplayMode), "SCALED");
  EXPECT_EQ(trigger->GetStrVarProp(VarPropUPID), "0263h");
  ApplicationState().UPIDDispMode = "DEC";
  EXPECT_EQ(trigger->GetStrVarProp(VarPropUPID), "611");
  EXPECT_FALSE(trigger->GetValid());
  // The stored data: cut to the variable's width, and valid.
  TVarItem* cut = ByDevice(612);
  EXPECT_EQ(cut->GetDataCache(), "ABCD");
  EXPECT_TRUE(cut->GetValid());
  EXPECT_FALSE(cut->FIsUPIDScaled);
  EXPECT_EQ(cut->GetStrVarProp(VarPropDisplayMode), "HEX");
  // The unit service's unit, none for a unit the device lacks.
  Units->Init(Dict("[D /Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 "
                   "/MetricCaption 'mm' /MetricOffset 0.0 /MetricScale 0.001 /ImperialCaption 'in' /ImperialOffset 0.0 "
                   "/ImperialScale 1.0]]]"));
  ASSERT_NE(trigger->GetDevUnit(), nullptr);
  EXPECT_EQ(trigger->GetDevUnit()->UUID(), 1);
  EXPECT_EQ(ByDevice(613)->GetDevUnit(), nullptr);
  // A scale reference that is no number.
  EXPECT_THROW(Build({Variable("UInt16", 614, "Bad", {{"AdditionalFunction", "'UPIDSCALE:x'"}})}), EConvertError);
}

TEST_F(VariableServiceTest, EachIntegerClassHasItsWidth) {
  const std::pair<const char*, int> widths[] = {{"UInt8", 1},  {"SInt8", 1},  {"UInt16", 2}, {"SInt16", 2},
                                                {"UInt32", 4}, {"SInt32", 4}, {"UInt48", 6}, {"SInt48", 6},
                                                {"UInt64", 8}, {"SInt64", 8}};
  std::vector<std::string> records = {Section(70000, 1, "Widths")};
  int upid = 300;
  for (const auto& [type, width] : widths) records.push_back(Variable(type, upid++, type));
  Build(records);
  upid = 300;
  for (const auto& [type, width] : widths) {
    TVarItem* item = ByDevice(upid++);
    ASSERT_NE(item, nullptr) << type;
    EXPECT_EQ(item->GetDataSize(), width) << type;
    EXPECT_EQ(item->GetVarType(), StrToVarType(type)) << type;
  }
  EXPECT_EQ(StrToVarType("uint16"), 2);
  EXPECT_EQ(StrToVarType("UInt16 Enumerator"), 0);
}

// The gear ratio 2058 / 2057 scales a variable whose application flags ask for it even
// while the gear switch is off; the factor UPIDs give the base.
TEST_F(VariableServiceTest, UPIDFactorFollowsTheDrivesParameters) {
  const auto bits = std::bit_cast<std::uint64_t>(4.0);
  const auto value = [](int UPID, std::uint64_t Value) {
    return Record("Value", UPID, 1, "V", {{"Value", std::to_string(Value)}, {"Valid", "#1"}});
  };
  Load({value(0x0801, bits & 0xFFFFFFFF), value(0x0805, bits >> 32), value(2059, 0), value(2058, 3), value(2057, 2)});
  Build({Section(70000, 1, "Motion"), Variable("SInt32", 300, "Geared", {{"AppFlags", "2048"}}),
         Variable("SInt32", 301, "Plain")});
  TUnitInfo info;
  info.FUPID = 0x0801;
  EXPECT_DOUBLE_EQ(ByDevice(300)->GetUPIDFactor(info, 1), 4.0 / 1.5);
  EXPECT_TRUE(ByDevice(300)->FGearUsed);
  EXPECT_DOUBLE_EQ(ByDevice(301)->GetUPIDFactor(info, 1), 4.0);
  info.FUPID = 0x0A00;  // no factor UPIDs
  EXPECT_DOUBLE_EQ(ByDevice(301)->GetUPIDFactor(info, 1), 1.0);
}

// The class registry compares names without regard to case.
TEST_F(VariableServiceTest, TheClassRegistryRefusesTwinsAndUnknownNames) {
  EXPECT_TRUE(VariableManager()->VariableClassExists("sint32"));
  EXPECT_THROW_MSG(VariableManager()->RegisterVariableClass(VariableClassOf<TUInt16VarItem>(), "uint16"),
                   "TVariableManager.RegisterVariableClass: variable class with name uint16 already registered");
  EXPECT_THROW_MSG(VariableManager()->GetVariableClass("Bool32"),
                   "TVariableManager.GetVariableClass: variable class with name Bool32 doesn't exist");
  EXPECT_THROW_MSG(CreateVariableManager(), "CreateVariableManager: variable manager already exists");
}

TEST_F(VariableServiceTest, StartsOnlyBesideTheServicesItNeeds) {
  // The fixture's device has no module service.
  bool wait = false;
  Variables->StartUp(wait);
  EXPECT_EQ(Variables->ServiceStatus(), dsError);
}

// The drive's clock (611 high, 610 low) through the factor 2062 in millionths (11.111111
// without it) and the offset 2061:2060; nothing while a half is missing, and a trigger
// time once set stays.
TEST_F(VariableServiceTest, TheDriveClockBecomesTheTriggerTime) {
  Units->Init(Dict("[D /Units [A [D /UUID 4 /UnitName 'Number' /SICaption '' /SIOffset 0.0 /SIScale 1.0 "
                   "/MetricCaption '' /MetricOffset 0.0 /MetricScale 1.0 /ImperialCaption '' /ImperialOffset 0.0 "
                   "/ImperialScale 1.0]]]"));
  const auto clock = [&](bool WithLow) {
    std::vector<std::string> records = {Section(70000, 1, "Clock"), Variable("UInt32", 611, "High", {{"UUID", "4"}})};
    if (WithLow) records.push_back(Variable("UInt32", 610, "Low", {{"UUID", "4"}}));
    Build(records);
  };
  clock(false);
  ByDevice(611)->SetDataCache(std::string(4, '\0'));
  Variables->EvalGlobalTriggerValue();
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeLow(), 0u);
  clock(true);
  ByDevice(611)->SetDataCache(std::string(4, '\0'));
  ByDevice(610)->SetDataCache(std::string("\x84\x03\0\0", 4));  // 900
  Variables->EvalGlobalTriggerValue();
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeHigh(), 0u);
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeLow(), 10000u);
  ByDevice(610)->SetDataCache(std::string("\x85\x03\0\0", 4));
  Variables->EvalGlobalTriggerValue();
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeLow(), 10000u);
}

TEST_F(VariableServiceTest, TheDrivesFactorAndOffsetShiftTheTriggerTime) {
  Units->Init(Dict("[D /Units [A [D /UUID 4 /UnitName 'Number' /SICaption '' /SIOffset 0.0 /SIScale 1.0 "
                   "/MetricCaption '' /MetricOffset 0.0 /MetricScale 1.0 /ImperialCaption '' /ImperialOffset 0.0 "
                   "/ImperialScale 1.0]]]"));
  const auto value = [](int UPID, std::int64_t Value) {
    return Record("Value", UPID, 1, "V", {{"Value", std::to_string(Value)}, {"Valid", "#1"}});
  };
  Load({value(2062, 1000000), value(2061, 1), value(2060, 5)});
  Build({Section(70000, 1, "Clock"), Variable("UInt32", 611, "High", {{"UUID", "4"}}),
         Variable("UInt32", 610, "Low", {{"UUID", "4"}})});
  ByDevice(611)->SetDataCache(std::string("\x02\0\0\0", 4));
  ByDevice(610)->SetDataCache(std::string("\x07\0\0\0", 4));
  Variables->EvalGlobalTriggerValue();
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeHigh(), 3u);
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeLow(), 12u);
}

// "<UPID>" and five digits name a parameter, else a variable; a tag naming neither loses
// only the tag. A parameter's help text names variables too.
TEST_F(VariableServiceTest, HelpTextsNameWhatTheirUPIDsReferTo) {
  Load({Record("Value", 1234, 1, "Speed",
               {{"Value", "1"},
                {"Valid", "#1"},
                {"HelpTextDict", "[D /English 'Read <UPID>00610 and <UPID>04711.']"}})});
  Build({Section(70000, 1, "Clock"), Variable("UInt32", 611, "High"),
         Variable("UInt32", 610, "Low",
                  {{"HelpTextDict", "[D /English 'See <UPID>00611, <UPID>01234, <UPID>abcde and <UPID>04711.' "
                                    "/German ''] "}})});
  TParameter* speed = Find(1234);
  ASSERT_NE(speed, nullptr);
  Variables->ReplaceMasterUPID();
  EXPECT_EQ(ByDevice(610)->PropList().GetInfoStr("English"),
            "See 0263h (High), " + speed->GetStrVarProp(speed, 2) + " (Speed), abcde and 04711.");
  EXPECT_EQ(ByDevice(610)->PropList().GetNoOfInfoStr(), 1);  // the empty text left out
  EXPECT_EQ(speed->PropList().GetInfoStr("English"), "Read 0262h (Low) and 04711.");
}

// A device that is online but cannot be reached keeps its requests without stepping the
// scheduler meanwhile; one offline by type drops them and tells its clients once.
TEST_F(VariableServiceTest, RequestsWaitWithoutSpinningAndAnOfflineDeviceDropsThem) {
  Build({Section(70000, 1, "Values"), Variable("UInt16", 300, "Speed")});
  TVarItem* speed = ByDevice(300);
  int updates = 0;
  TServiceClient client;
  client.OnUpdate = [&](TServiceClient*) { ++updates; };
  client.Connect(&Variables->Provider());
  Variables->PrepareValueRequest();
  speed->RequestRead();
  Variables->ExecuteValueRequest();
  Steps(20);
  EXPECT_TRUE(MxScheduler()->AppIdleExecute());  // nothing ready: the retry sleeps
  EXPECT_TRUE(Variables->UpdateRequested());
  EXPECT_TRUE(speed->CheckFlag(vfReadReq));
  Device->SetDeviceType(dtOffline);
  updates = 0;
  EXPECT_TRUE(StepUntil([&] { return !Variables->UpdateRequested(); }));
  Steps(20);
  EXPECT_FALSE(speed->CheckFlag(vfReadReq));
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(MxScheduler()->AppIdleExecute());
  client.Disconnect();
}

// The caption search walks the top sections' variables, letter case ignored, forwards or
// backwards from a variable, without wrapping around and without looking into
// subsections; from a variable of a subsection it starts over at the top.
TEST_F(VariableServiceTest, TheCaptionSearchWalksTheTopSections) {
  Build({Section(70000, 1, "Axis"), Variable("UInt16", 300, "Speed"), Variable("UInt16", 301, "Max SPEED"),
         Variable("UInt16", 302, "Torque"), Section(70001, 2, "Limits"), Variable("UInt16", 303, "Speed limit"),
         Section(70002, 1, "Spindle"), Variable("UInt16", 304, "Spindle speed"), Variable("UInt16", 305, "Current")});
  struct TCase {
    int from;  // device UPID; 0 for none
    bool forward;
    const char* text;
    int found;  // device UPID; 0 for none
  };
  const TCase cases[] = {
      {0, true, "speed", 300},    {300, true, "speed", 301},   {301, true, "speed", 304},
      {304, true, "speed", 0},    {0, false, "speed", 304},    {304, false, "speed", 301},
      {300, false, "speed", 0},   {0, true, "nothing", 0},     {303, true, "speed", 300},
      {302, true, "", 304},       {305, false, "TOR", 302},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.forward ? " next " : " previous ") + c.text);
    const TVarItem* from = c.from ? ByDevice(c.from) : nullptr;
    TVarItem* found = c.forward ? Variables->FindNextWithCaption(from, c.text)
                                : Variables->FindPreviousWithCaption(from, c.text);
    EXPECT_EQ(found, c.found ? ByDevice(c.found) : nullptr);
  }
}

// The section list's jobs: 2 makes a section of the user's own at the top, 1 deletes one,
// which is gone with its node after the clients were told; another tag is logged, and a
// job that fails is shown while the provider goes on.
TEST_F(VariableServiceTest, JobsMakeAndDeleteSectionsOfTheUsersOwn) {
  SetUser(u"USER");
  Build({Section(70000, 1, "Axis")});
  const auto job = [&](std::int32_t Tag, const char* Text) {
    auto* announced = new TServiceJob;
    announced->InfoTag = Tag;
    announced->InfoStr = Text;
    announced->Announce(&Variables->Provider());
    EXPECT_TRUE(StepUntil([&] { return Variables->Provider().Status() == psIdle && MxScheduler()->AppIdleExecute(); }));
  };
  job(2, "Tests");
  TDirItem* tests = Variables->FindDir("Tests");
  ASSERT_NE(tests, nullptr);
  EXPECT_EQ(Variables->GetDirItem(2), tests);
  EXPECT_EQ(tests->FCaption, "Tests");
  EXPECT_TRUE(tests->FUserDefined);
  EXPECT_EQ(tests->FPermission, 3);
  EXPECT_EQ(tests->FLevel, 1);
  EXPECT_TRUE(tests->Model()->GetVisible());
  EXPECT_EQ(Variables->Model()->GetChildCount(), 3);

  job(2, "Tests");
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], "TVariableService.CreateDir: variable section with name 'Tests' allready exists");
  job(7, "Tests");
  EXPECT_TRUE(Logged("undefined job info tag in TVariableService.ProviderExecuteJob"));
  EXPECT_EQ(Variables->DirCount(), 3);

  job(1, "Tests");
  EXPECT_EQ(Variables->FindDir("Tests"), nullptr);
  EXPECT_EQ(Variables->DirCount(), 2);
  EXPECT_EQ(Variables->Model()->GetChildCount(), 2);
  job(1, "Tests");  // none left: nothing happens
  EXPECT_EQ(Variables->DirCount(), 2);
}

// A section's records go into a configuration file and come back byte for byte: "Data"
// holds every byte from 0x00 to 0xFF, which the file keeps through the 8-bit code page.
TEST_F(VariableServiceTest, RecordsKeepEveryByteThroughASavedFile) {
  Build({Variable("String", 300, "Low", {{"MaxSize", "128"}}), Variable("String", 301, "High", {{"MaxSize", "128"}}),
         Variable("UInt16", 302, "Word")});
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  ByDevice(300)->SetDataCache(bytes.substr(0, 128));
  ByDevice(301)->SetDataCache(bytes.substr(128));
  ByDevice(302)->SetDataCache("\r\n");
  const auto run = [&](std::int32_t Command, TDataItem& Item) {
    TExecuteControl control;
    control.SetData(&Item);
    control.SetCommand(Command);
    control.OnExecute = [&](TExecuteControl* Control) { Variables->DataInterface().Execute(Control); };
    control.Execute(this);
    EXPECT_TRUE(StepUntil([&] { return control.WorkState() == wsIdle; }));
  };
  TDataItem saved;
  saved.CreateDataDict();
  ASSERT_EQ(Variables->DataInterface().GetDataCount(), 1);
  Variables->DataInterface().GetDataInfo(0, &saved);
  run(dcGetData, saved);
  const std::string file = (Folder / "variables.vxc").string();
  {
    const TRef<TSLStorageObject> object(StorageManager->CreateObject(file));
    object->SetData(saved.DataDict());
    object->Write();
  }

  Build({});  // the tree afresh: "User Defined" is empty
  const TRef<TSLStorageObject> object(StorageManager->GetObject(file));
  TDataItem loaded(CheckedCast<TSLDictionary>(object->GetData()));
  run(dcPutData, loaded);
  TDirItem* user = Variables->GetDirItem(0);
  ASSERT_EQ(user->GetCount(), 3);
  EXPECT_EQ(user->GetVarItem(0)->GetDataCache() + user->GetVarItem(1)->GetDataCache(), bytes);
  EXPECT_EQ(user->GetVarItem(2)->GetDataCache(), "\r\n");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(user->GetVarItem(i)->GetValid()) << i;
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// Every record carries the template's keys in the template's order ("AppFlags" 0, "UUID"
// -1 where the class writes none) with the family's own written over them: an
// enumeration's "Data" comes from the drive, not from its description; a text writes no
// "AddrUsage"; a memory variable is addressed by "Address", a drive variable by its
// device UPID.
TEST_F(VariableServiceTest, EachFamilyWritesItsKeysOverTheTemplate) {
  Build({Variable("Bool", 300, "Brake", {{"AppFlags", "4"}, {"DEVICE_UPID", "900"}}),
         Variable("EnumDir16", 301, "Mode", {{"DisplayMode", "'SCALED'"}, {"Data", "'AB'"}}),
         Variable("String", 302, "Label", {{"MaxSize", "4"}}), Variable("UInt16", 303, "Speed", {{"UUID", "7"}})});
  TDirItem* user = Variables->GetDirItem(0);
  TVarItem* bit = user->CreateVar("Bit", "Bit", "Bool16", -1, vstMemory);
  bit->SetAddrStr("0001:2345.3");
  bit->SetDataCache("\x08");
  TVarItem* word = user->CreateVar("Word", "Word", "UInt16", -1, vstMemory);
  word->SetAddrStr("00AB");
  using namespace std::string_literals;
  const std::pair<TVarItem*, std::string> cases[] = {
      {ByDevice(900),
       "[D /Name '' /Address '' /Caption 'Brake' /Data '\0\0' /VarType 'Bool' /DisplayMode '' /Permission 85 "
       "/AddrUsage 5 /UPID 900 /UUID -1 /MaxValue 0 /MinValue 0 /DefValue 0 /AppFlags 0 ] "s},
      {ByDevice(301),
       "[D /Name '' /Address '' /Caption 'Mode' /Data '\0\0' /VarType 'EnumDir16' /DisplayMode 'SCALED' "
       "/Permission 85 /AddrUsage 5 /UPID 301 /UUID -1 /MaxValue 0 /MinValue 0 /DefValue 0 /AppFlags 0 ] "s},
      {ByDevice(302),
       "[D /Name '' /Address '' /Caption 'Label' /Data '\0\0\0\0' /VarType 'String' /DisplayMode '' "
       "/Permission 85 /AddrUsage 0 /UPID 302 /UUID -1 /MaxValue 0 /MinValue 0 /DefValue 0 /AppFlags 0 "
       "/MaxSize 4 ] "s},
      {ByDevice(303),
       "[D /Name '' /Address '' /Caption 'Speed' /Data '\0\0' /VarType 'UInt16' /DisplayMode 'HEX' "
       "/Permission 85 /AddrUsage 5 /UPID 303 /UUID 7 /MaxValue 0 /MinValue 0 /DefValue 0 /AppFlags 0 "
       "/Offset 0.0 /Scale 1.0 /UnitStr '' ] "s},
      {bit,
       "[D /Name '' /Address '0001:2345.3' /Caption 'Bit' /Data '\b\0' /VarType 'Bool16' /DisplayMode '' "
       "/Permission 3 /AddrUsage 0 /UPID -1 /UUID -1 /MaxValue 0 /MinValue 0 /DefValue 0 /AppFlags 0 ] "s},
      {word,
       "[D /Name '' /Address '00AB' /Caption 'Word' /Data '\0\0' /VarType 'UInt16' /DisplayMode 'HEX' "
       "/Permission 3 /AddrUsage 257 /UPID -1 /UUID -1 /MaxValue 0 /MinValue 0 /DefValue 0 /AppFlags 0 "
       "/Offset 0.0 /Scale 1.0 /UnitStr '' ] "s},
  };
  for (const auto& [item, text] : cases) EXPECT_EQ(Text(item->GetConfig().get()), text) << item->FCaption;
}

// Batches nest; a close without an open batch is refused.
TEST_F(VariableServiceTest, BatchesNest) {
  EXPECT_THROW_MSG(Variables->ExecuteValueRequest(), "TVariableService.EndOfUpdate: missing previous BeginUpdate");
  Variables->PrepareValueRequest();
  Variables->PrepareValueRequest();
  Variables->ExecuteValueRequest();
  Variables->ExecuteValueRequest();
  EXPECT_THROW_MSG(Variables->ExecuteValueRequest(), "TVariableService.EndOfUpdate: missing previous BeginUpdate");
}

}  // namespace
}  // namespace vt::test
