// The parameter telegrams: patterns by protocol family, modes by address usage, the
// changed-parameter answer; and single reads and writes of every value type against
// drivesim over a pseudo-terminal and UDP (the bundled description files' parameters and
// entries added to the drive's table), with the golden bytes of its log and the
// consistency of its parameter table with the bundled tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "DriveImage.h"
#include "StandInService.h"
#include "StorageFixture.h"
#include "TalkServiceFixture.h"
#include "comm/client/TalkActor.h"
#include "devices/DeviceManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/ParameterTelegrams.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameters.h"
#include "parameters/values/ParameterManager.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Dialogs.h"
#include "sl/values/Scalars.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

TEST(ParameterTelegramPatterns, OnlyForTheProtocolFamilies) {
  for (const std::uint8_t version : {0x80, 0x85, 0x90, 0xA3}) {
    const TParameterServiceCollection collection(nullptr, version);
    ASSERT_TRUE(collection.HasPatterns()) << int(version);
    EXPECT_EQ(collection.FGetRequest->TalkId(), 0x88);
    EXPECT_EQ(collection.FSetRequest->TalkId(), 0x89);
  }
  for (const std::uint8_t version : {0x00, 0x60, 0x7F, 0xB0}) {
    const TParameterServiceCollection collection(nullptr, version);
    EXPECT_FALSE(collection.FGetRequest || collection.FSetRequest) << int(version);
  }
}

TEST(ParameterTelegramPatterns, ModesByAddressUsage) {
  const struct {
    std::uint16_t usage;
    int read, write;  // -1: none
  } cases[] = {{0x05, 0x00, -1},   {0x01, 0x01, -1},   {0x04, 0x00, -1},   {0x08, -1, 0x00},  {0x02, -1, 0x01},
               {0x0A, -1, 0x02},  {0x0F, 0x00, 0x02}, {0x10F, 0x00, 0x02}, {0x03, 0x01, 0x01}, {0x100, -1, -1}};
  const auto mode = [](std::optional<std::uint8_t> Mode) { return Mode ? int{*Mode} : -1; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usage);
    EXPECT_EQ(mode(ReadModeOf(c.usage)), c.read);
    EXPECT_EQ(mode(WriteModeOf(c.usage)), c.write);
  }
  EXPECT_EQ(ParameterPayload(0x02, 0x1234, "\xCD\xAB"), "\x02\x34\x12\xCD\xAB");
  EXPECT_EQ(ChangedUPIDs("\xE8\x03\xE9\x03\x07"), (std::vector<std::uint16_t>{1000, 1001}));
  EXPECT_TRUE(ChangedUPIDs("").empty());
}

class ParameterTelegrams : public TalkServiceFixture {
 protected:
  void SetUp() override {
    TalkServiceFixture::SetUp();
    Storage.Start();
    SetShowMessageHandler([this](const std::u16string& Text) { Boxes.push_back(WideToUtf8(Text)); });
    for (const char* name : {"ModuleService", "StatusService"})
      DeviceManager()->RegisterServiceClass(name, DeviceServiceClassOf<test::TStandInService>());
    DeviceManager()->RegisterServiceClass("UnitService", DeviceServiceClassOf<TUnitService>());
    DeviceManager()->RegisterServiceClass("ParameterService", DeviceServiceClassOf<TParameterService>());
    CreateParameterManager();
    RegisterParameterClasses(*ParameterManager());
  }
  void TearDown() override {
    FreeDeviceManager();
    FreeParameterManager();
    SetShowMessageHandler(nullptr);
    Storage.Stop();
    TalkServiceFixture::TearDown();
  }

  // A device logged in on Link with the parameter service started; Protocol stands for
  // the protocol version the login found.
  void Login(const TLink& Link, std::optional<std::uint8_t> Protocol = std::nullopt) {
    Talk = NewService(Link, "guest", "");
    StartUp(Talk, {dsStarting, dsStarted});
    if (Protocol) Talk->SetProtocolVersion(*Protocol);
    TDevice* device = Talk->Device();
    for (const char16_t* name : {u"UnitService", u"ModuleService", u"StatusService"})
      device->CreateService(WideToAnsi(name), test::NamedSettings(name).get());
    Service = static_cast<TParameterService*>(
        device->CreateService("ParameterService", test::NamedSettings(u"ParameterService").get()));
    bool wait = false;
    Service->StartUp(wait);
    ASSERT_EQ(Service->ServiceStatus(), dsStarting);
  }
  // The bundled description files in tree-level order, loaded as the module service would,
  // with the application of the release.
  void LoadBundled(drivesim::TRelease Release = drivesim::TRelease::Current) {
    const char* application = Release == drivesim::TRelease::Older     ? "OlderReleases/VXAPSERVO_VX2_V3S1_0"
                              : Release == drivesim::TRelease::ProcMon ? "VXAPPROCMON_VX2_V1S0_0"
                                                                       : "VXAPSERVO_VX2_V3S2_0";
    for (const char* name : {"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S1_0", "VXIFETH_VX2_V2S0_0", application}) {
      const fs::path file = fs::path(VT_DATA_DIR) / "Firmware" / (std::string(name) + ".IN2");
      TRef<TSLStorageObject> object(StorageManager->GetObject(file.string()));
      Service->LoadTree(name, *CheckedCast<TSLDictionary>(object->GetData()));
    }
    ASSERT_TRUE(Boxes.empty()) << Boxes.front();
  }
  // Name: the release as drivesim's --firmware names it.
  void BundledTreeAndDriveTableAgree(drivesim::TRelease Release, const char* Name);
  // Records of SL text as one module.
  void LoadRecords(const std::string& Records) {
    Service->LoadTree("Fixture", *CheckedCast<TSLDictionary>(Storage.Sl("[D /ParameterArray [A " + Records + "]]")));
  }
  // One single read or write, its answer processed; false when nothing went out.
  bool Read(TParameter* Node) {
    return Exchange([&](TActorEvent Done) { Node->RequestUpdate(Service->GetActor(), Talk, std::move(Done)); },
                    [&](TTalkActor* Actor) {
                      Answer = Service->GetResponse(*Actor);
                      Node->ProcessUpdate(Actor, Talk);
                    });
  }
  bool Write(TParameter* Node) {
    return Exchange([&](TActorEvent Done) { Node->RequestModify(Service->GetActor(), Talk, std::move(Done)); },
                    [&](TTalkActor* Actor) { Node->ProcessModify(Actor, Talk, dtOnline); });
  }
  bool Exchange(const std::function<void(TActorEvent)>& Request, const std::function<void(TTalkActor*)>& Process) {
    bool answered = false;
    Request([&](TTalkActor* Actor) {
      Actor->Reset();
      Result = Actor->GetResult();
      Process(Actor);
      answered = true;
    });
    if (!Service->GetActor()->IsBusy()) return false;
    EXPECT_TRUE(StepUntil([&] { return answered; }));
    return true;
  }
  TParameter* Find(std::int32_t UPID) const { return Service->FindParameter(UPID); }
  // The nodes of the tree that a single read reaches; options read through their directory.
  std::vector<TParameter*> ReadNodes() const {
    std::vector<TParameter*> nodes;
    Service->ForEachParameter([&](TParameter* Node, bool&) {
      if (ReadModeOf(Node->AddrUsage()) && !Node->IsChild()) nodes.push_back(Node);
    });
    return nodes;
  }

  test::TStorageEnvironment Storage;
  TBasicTalkService* Talk = nullptr;
  TParameterService* Service = nullptr;
  std::uint8_t Result = 0xFF;
  std::string Answer;
};

// The example of the telegrams: UPID 0x1234, 16 bits, ROM and RAM; read 00 34 12 and the
// answer 02 01 commit 0x0102; the pending 0xABCD is written 02 34 12 CD AB and committed.
TEST_F(ParameterTelegrams, GoldenBytesOfOneReadAndWrite) {
  drivesim::TDriveSim sim({"--pty"});
  Login(PtyLink(sim));
  LoadBundled();
  TParameter* window = Find(0x1234);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Read(window));
  EXPECT_EQ(NewFrames(sim, "pty0"), std::vector<std::string>{"88 00 34 12"});
  EXPECT_EQ(Answer, std::string("\x02\x01", 2));
  EXPECT_EQ(window->GetIntValue(), 0x0102);
  EXPECT_TRUE(window->GetAttrFlag(AttrChanged));
  window->SetIntValue(usSI, 0xABCD);
  EXPECT_EQ(window->GetIntValue(), 0x0102);  // pending until the drive confirms
  ASSERT_TRUE(Write(window));
  EXPECT_EQ(NewFrames(sim, "pty0"), std::vector<std::string>{"89 02 34 12 CD AB"});
  EXPECT_EQ(window->GetIntValue(), 0xABCD);
  window->ClrAttrFlag(AttrValid);
  ASSERT_TRUE(Read(window));
  EXPECT_EQ(window->GetIntValue(), 0xABCD);  // it landed in the drive's table
}

// The mode of each address usage on the wire; a parameter without the memory sends nothing.
TEST_F(ParameterTelegrams, ModeTableOnTheWire) {
  drivesim::TDriveSim sim({"--udp4"});
  Login(Udp4Link(sim));
  std::string records;
  const int usages[] = {0x05, 0x01, 0x08, 0x02, 0x0A, 0x00};
  for (int i = 0; i < 6; ++i) {
    const std::string usage = std::to_string(usages[i]);
    const std::string upid = std::to_string(100 + i);
    records += "[R [D:UInt16 /UPID " + upid + " /DEVICE_UPID 4660 /Level 1 /Caption 'M" + usage +
               "' /Permission 85 /AddrUsage " + usage + " /UseVFlag '' /UUID 0 /MinValue 0 /MaxValue 65535 /DefValue 0]"
               " [A " + upid + " 4660 1 'M' 85 " + usage + " '' 0 0 65535 0]] ";
  }
  LoadRecords(records);
  ASSERT_TRUE(Boxes.empty());
  const struct {
    int usage;
    const char* read;
    const char* write;
  } expected[] = {{0x05, "88 00 34 12", ""},          {0x01, "88 01 34 12", ""},
                  {0x08, "", "89 00 34 12 05 00"},    {0x02, "", "89 01 34 12 05 00"},
                  {0x0A, "", "89 02 34 12 05 00"},    {0x00, "", ""}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].usage);
    TParameter* node = Find(100 + i);
    node->SetIntValue(usSI, 5);
    EXPECT_EQ(Read(node), *expected[i].read != '\0');
    EXPECT_EQ(Write(node), *expected[i].write != '\0');
    std::vector<std::string> frames;
    for (const char* f : {expected[i].read, expected[i].write})
      if (*f) frames.push_back(f);
    EXPECT_EQ(NewFrames(sim, "udp4-0"), frames);
  }
}

// An answer shorter or longer than the value is a failed read: nothing is committed and
// the log says which. An error answer commits nothing either, and neither does a write
// the drive refuses.
TEST_F(ParameterTelegrams, FailedAndShortAnswersCommitNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  Login(Udp4Link(sim));
  LoadRecords(
      "[R [D:UInt32 /UPID 200 /DEVICE_UPID 4660 /Level 1 /Caption 'Wide' /Permission 85 /AddrUsage 15 /UseVFlag ''"
      " /UUID 0 /MinValue 0 /MaxValue 99999 /DefValue 0] [A 200 4660 1 'Wide' 85 15 '' 0 0 99999 0]]"
      "[R [D:UInt16 /UPID 201 /DEVICE_UPID 4660 /Level 1 /Caption 'Narrow' /Permission 85 /AddrUsage 15 /UseVFlag ''"
      " /UUID 0 /MinValue 0 /MaxValue 65535 /DefValue 0] [A 201 4660 1 'Narrow' 85 15 '' 0 0 65535 0]]"
      "[R [D:UInt8 /UPID 202 /DEVICE_UPID 4660 /Level 1 /Caption 'Tiny' /Permission 85 /AddrUsage 15 /UseVFlag ''"
      " /UUID 0 /MinValue 0 /MaxValue 255 /DefValue 0] [A 202 4660 1 'Tiny' 85 15 '' 0 0 255 0]]");
  const struct {
    std::int32_t upid;
    const char* logged;
  } wrongSize[] = {{200, "the answer for UPID 1234h holds 2 bytes, not the 4 of 'Wide'"},
                   {202, "the answer for UPID 1234h holds 2 bytes, not the 1 of 'Tiny'"}};
  for (const auto& c : wrongSize) {
    SCOPED_TRACE(c.logged);
    ASSERT_TRUE(Read(Find(c.upid)));
    EXPECT_EQ(Result, 0);
    EXPECT_EQ(Answer.size(), 2u);
    EXPECT_FALSE(Find(c.upid)->GetValid());
    const auto lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(c.logged) != std::string::npos; }));
  }
  TParameter* wide = Find(200);
  // A drive that fails the next read, then a write of the wrong size.
  TParameter* narrow = Find(201);
  sim.Set("fail-reads=0x1234:1");
  ASSERT_TRUE(Read(narrow));
  EXPECT_EQ(Result, 0x80);
  EXPECT_FALSE(narrow->GetValid());
  wide->SetIntValue(usSI, 7);
  ASSERT_TRUE(Write(wide));
  EXPECT_EQ(Result, 0x80);
  EXPECT_FALSE(wide->GetValid());
  ASSERT_TRUE(Read(narrow));
  EXPECT_EQ(narrow->GetIntValue(), 0x0102);
}

// A drive outside the protocol families gets no parameter telegram; the error is logged.
TEST_F(ParameterTelegrams, NoTelegramsOutsideTheProtocolFamilies) {
  drivesim::TDriveSim sim({"--udp4"});
  Login(Udp4Link(sim), 0x60);
  LoadBundled();
  EXPECT_EQ(Service->ParServiceCollection()->FGetRequest, nullptr);
  EXPECT_FALSE(Read(Find(0x1234)));
  EXPECT_FALSE(Write(Find(0x1234)));
  EXPECT_TRUE(NewFrames(sim, "udp4-0").empty());
  const auto lines = LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("TParameterService.GetRequest: no parameter telegrams for this drive") != std::string::npos;
  }));
}

// One parameter of each width read and written over a pseudo-terminal: the values of the
// drive's table, and the written values back from it.
TEST_F(ParameterTelegrams, EachWidthReadAndWritten) {
  drivesim::TDriveSim sim({"--pty"});
  Login(PtyLink(sim));
  LoadBundled();
  const struct {
    std::int32_t upid;
    const char* type;
    std::int64_t drive;    // the drive's stored value
    std::int64_t written;  // within the parameter's limits
  } cases[] = {
      {277, "UInt8", 1, 16},          {512, "SInt8", -3, -20},        {4096, "UInt16", 1000, 60000},
      {12291, "SInt16", 3000, -9999}, {8192, "UInt32", 0x7F000001, 0xC0A80001}, {4112, "SInt32", -5000, -999999},
      {12302, "UInt64", 1000000, 0},  {12303, "SInt64", -2, -9000000000000LL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TParameter* node = Find(c.upid);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->TypeStr(), c.type);
    ASSERT_TRUE(Read(node));
    EXPECT_EQ(node->GetIntValue(), c.drive);
    if (!WriteModeOf(node->AddrUsage())) continue;
    node->SetIntValue(usSI, c.written);
    ASSERT_TRUE(Write(node));
    EXPECT_EQ(Result, 0);
    node->ClrAttrFlag(AttrValid);
    ASSERT_TRUE(Read(node));
    EXPECT_EQ(node->GetIntValue(), c.written);
  }
  // The device UPID goes on the wire: 12292 is 3104h on the drive, whose FE FF is -2.
  ASSERT_TRUE(Read(Find(12292)));
  EXPECT_EQ(NewFrames(sim, "pty0").back(), "88 00 04 31");
  EXPECT_EQ(Find(12292)->GetIntValue(), -2);
  // The text folder's text, without its zeros.
  auto* label = dynamic_cast<TCapDirParameter*>(Find(272));
  ASSERT_TRUE(Read(label));
  EXPECT_EQ(label->GetStrValue(), "Axis 1");
  label->SetStrValue("Axis 2");
  ASSERT_TRUE(Write(label));
  EXPECT_EQ(NewFrames(sim, "pty0").back(), "89 02 10 01 41 78 69 73 20 32");
  EXPECT_EQ(label->GetStrValue(), "Axis 2");
}

// A description record of Type at UPID with the common keys, then Fields ("Key", "value").
std::string TypedRecord(const std::string& Type, int UPID, int Level, const std::string& Caption, int Usage,
                        const std::vector<std::pair<std::string, std::string>>& Fields = {}) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"UPID", std::to_string(UPID)}, {"Level", std::to_string(Level)}, {"Caption", "'" + Caption + "'"},
      {"Permission", "85"},           {"AddrUsage", std::to_string(Usage)}, {"UseVFlag", "''"}};
  fields.insert(fields.end(), Fields.begin(), Fields.end());
  std::string keys, values;
  for (const auto& [key, value] : fields) {
    keys += " /" + key + " " + value;
    values += " " + value;
  }
  return "[R [D:" + Type + keys + "] [A" + values + "]] ";
}

// The other value types over a pseudo-terminal, each against an entry added to the
// drive's table: the golden bytes of a read and a write, and the written value read back.
TEST_F(ParameterTelegrams, EachValueTypeReadAndWritten) {
  drivesim::TDriveSim sim({"--pty", "--parameter=0x0400,2,0x0F,0", "--parameter=0x0401,2,0x03,1",
                           "--parameter=0x0402,2,0x01,0x1234",
                           "--text-parameter=0x0123,4,0x0F,ABC", "--parameter=0x0500,4,0x0F,0x12345678",
                           "--parameter=0x0600,2,0x0F,1", "--parameter=0x0700,4,0x0F,0x3F800000",
                           "--text-parameter=1000,16,0x0F,Axis A"});
  Login(PtyLink(sim));
  LoadRecords(
      TypedRecord("Bool", 0x0400, 1, "Brake", 15, {{"DefValue", "0"}}) +
      TypedRecord("Bool", 0x0401, 1, "Live", 3, {{"DefValue", "0"}}) +
      TypedRecord("UInt16", 0x0402, 1, "Trace", 1,
                  {{"UUID", "0"}, {"MinValue", "0"}, {"MaxValue", "65535"}, {"DefValue", "0"}}) +
      TypedRecord("String", 0x0123, 1, "Tag", 15, {{"DefValue", "''"}, {"MaxSize", "4"}}) +
      TypedRecord("EnumDir32", 0x0500, 1, "Code", 15, {{"DefValue", "0"}}) +
      TypedRecord("EnumChild32", 0x0501, 2, "Other", 15, {{"ChildValue", "16909060"}}) +
      TypedRecord("RadioDir16", 0x0600, 1, "Power", 15, {{"DefValue", "0"}}) +
      TypedRecord("RadioChild", 0x0601, 2, "Off", 15, {{"ChildValue", "0"}}) +
      TypedRecord("RadioChild", 0x0602, 2, "On", 15, {{"ChildValue", "1"}}) +
      TypedRecord(
          "FLOATIEEE754", 0x0700, 1, "Gain", 15,
          {{"UUID", "0"}, {"MinValue", "3240099840"}, {"MaxValue", "1092616192"}, {"DefValue", "0"}}) +  // -10 to 10
      TypedRecord("String", 1000, 1, "Name", 15, {{"DefValue", "''"}, {"MaxSize", "16"}}));
  ASSERT_TRUE(Boxes.empty()) << Boxes.front();

  // Boolean: a word of 0 or 1.
  TParameter* brake = Find(0x0400);
  ASSERT_TRUE(Read(brake));
  EXPECT_EQ(NewFrames(sim, "pty0"), std::vector<std::string>{"88 00 00 04"});
  EXPECT_FALSE(brake->GetBoolValue());
  brake->SetBoolValue(true);
  ASSERT_TRUE(Write(brake));
  EXPECT_EQ(NewFrames(sim, "pty0"), std::vector<std::string>{"89 02 00 04 01 00"});
  EXPECT_TRUE(brake->GetBoolValue());
  // Parameters of the working memory alone are read from it and show the drive's value
  // there, where the view looks for it (they have no stored value to show).
  auto* live = static_cast<TBoolParameter*>(Find(0x0401));
  TParameter* trace = Find(0x0402);
  ASSERT_TRUE(Read(live));
  ASSERT_TRUE(Read(trace));
  EXPECT_EQ(NewFrames(sim, "pty0"), (std::vector<std::string>{"88 01 01 04", "88 01 02 04"}));
  ASSERT_TRUE(live->GetValid());
  EXPECT_TRUE(live->GetRAMBoolValue());
  ASSERT_TRUE(trace->GetValid());
  const auto ramText = [](TParameter* Node, const char* Mode) {
    TValueRec value;
    Node->GetScaledRAMValue(value, usSI, Mode);
    return value.ValueStr.str();
  };
  EXPECT_EQ(ramText(live, "SCALED"), "True");
  EXPECT_EQ(ramText(trace, "DEC"), "4660");
  EXPECT_EQ(ramText(trace, "HEX"), "1234h");
  TValueRec stored;
  trace->GetScaledValue(stored, usSI, "DEC");
  EXPECT_EQ(stored.ValueStr.str(), "***");

  // String: the drive's "ABC" then NUL; a write carries the text alone, cut to MaxSize.
  TParameter* tag = Find(0x0123);
  ASSERT_TRUE(Read(tag));
  EXPECT_EQ(Answer, std::string("ABC\0", 4));
  EXPECT_EQ(tag->GetStrValue(), "ABC");
  tag->SetStrValue("XY");
  ASSERT_TRUE(Write(tag));
  tag->SetStrValue("Longer");
  ASSERT_TRUE(Write(tag));
  EXPECT_EQ(NewFrames(sim, "pty0"),
            (std::vector<std::string>{"88 00 23 01", "89 02 23 01 58 59", "89 02 23 01 4C 6F 6E 67"}));
  EXPECT_EQ(tag->GetStrValue(), "Long");  // what the drive took, not what was typed
  tag->ClrAttrFlag(AttrValid);
  ASSERT_TRUE(Read(tag));
  EXPECT_EQ(tag->GetStrValue(), "Long");
  // The drive's name renames the device when read.
  ASSERT_TRUE(Read(Find(1000)));
  EXPECT_EQ(Talk->Device()->Caption(), "Axis A");

  // 32-bit enumeration: four value bytes.
  auto* code = static_cast<TEnumDir32Parameter*>(Find(0x0500));
  ASSERT_TRUE(Read(code));
  EXPECT_EQ(Answer, std::string("\x78\x56\x34\x12", 4));
  EXPECT_EQ(code->GetValue(), 0x12345678u);
  EXPECT_EQ(code->GetSelectedChild(), nullptr);
  code->SetValue(0x01020304);
  ASSERT_TRUE(Write(code));
  EXPECT_EQ(NewFrames(sim, "pty0").back(), "89 02 00 05 04 03 02 01");
  code->ClrAttrFlag(AttrValid);
  ASSERT_TRUE(Read(code));
  EXPECT_EQ(code->GetSelectedChild(), Find(0x0501));

  // Radio: the drive's 1 selects On; selecting Off writes the directory's value 0.
  auto* power = static_cast<TRadioDir16Parameter*>(Find(0x0600));
  ASSERT_TRUE(Read(power));
  EXPECT_TRUE(Find(0x0602)->GetBoolValue());
  Find(0x0601)->SetScaledValue("true", usSI, "SCALED");
  ASSERT_TRUE(Write(power));
  EXPECT_EQ(NewFrames(sim, "pty0").back(), "89 02 00 06 00 00");
  power->ClrAttrFlag(AttrValid);
  ASSERT_TRUE(Read(power));
  EXPECT_TRUE(Find(0x0601)->GetBoolValue());
  EXPECT_FALSE(Find(0x0602)->GetBoolValue());

  // Single-precision float: 00 00 80 3F is 1.0.
  TParameter* gain = Find(0x0700);
  ASSERT_TRUE(Read(gain));
  EXPECT_EQ(Answer, std::string("\x00\x00\x80\x3F", 4));
  EXPECT_EQ(gain->GetFloatValue(), 1.0);
  gain->SetScaledValue("2.5", usSI, "SCALED");
  ASSERT_TRUE(Write(gain));
  EXPECT_EQ(NewFrames(sim, "pty0").back(), "89 02 00 07 00 00 20 40");
  gain->ClrAttrFlag(AttrValid);
  ASSERT_TRUE(Read(gain));
  EXPECT_EQ(gain->GetFloatValue(), 2.5);
}

// An answer of another size than the description's fails the read of every value type
// alike: nothing is committed. The drive's entries are narrower (from 0x0400), then wider
// (from 0x0410: a 16-bit value answered in four bytes, as another parameter's answer
// would be).
TEST_F(ParameterTelegrams, AnswersOfAnotherSizeFailEveryValueType) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x0400,1,0x0F,1", "--parameter=0x0401,2,0x0F,7",
                           "--parameter=0x0402,1,0x0F,1", "--parameter=0x0403,2,0x0F,0", "--parameter=0x0404,1,0x0F,7",
                           "--parameter=0x0410,4,0x0F,1", "--parameter=0x0411,8,0x0F,7", "--parameter=0x0412,4,0x0F,1",
                           "--parameter=0x0413,8,0x0F,0", "--parameter=0x0414,4,0x0F,0x00020001"});
  Login(Udp4Link(sim));
  std::string records;
  for (const int base : {0x0400, 0x0410})
    records += TypedRecord("Bool", base, 1, "Brake", 15, {{"DefValue", "0"}}) +
               TypedRecord("EnumDir32", base + 1, 1, "Code", 15, {{"DefValue", "0"}}) +
               TypedRecord("RadioDir16", base + 2, 1, "Power", 15, {{"DefValue", "0"}}) +
               TypedRecord("FLOATIEEE754", base + 3, 1, "Gain", 15,
                           {{"UUID", "0"}, {"MinValue", "3240099840"}, {"MaxValue", "1092616192"}, {"DefValue", "0"}}) +
               TypedRecord("UInt16", base + 4, 1, "Speed", 15,
                           {{"UUID", "0"}, {"MinValue", "0"}, {"MaxValue", "65535"}, {"DefValue", "0"}});
  LoadRecords(records);
  ASSERT_TRUE(Boxes.empty()) << Boxes.front();
  for (const int base : {0x0400, 0x0410})
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(base + i);
      TParameter* node = Find(base + i);
      ASSERT_TRUE(Read(node));
      EXPECT_EQ(Result, 0);
      EXPECT_NE(Answer.size(), static_cast<std::size_t>(node->GetSize()));
      EXPECT_FALSE(node->GetValid());
      EXPECT_FALSE(node->GetAttrFlag(AttrChanged));
    }
}

// The entries the tests add to the drive's table: numbers little-endian in their size,
// texts cut to theirs and padded with zeros; a malformed entry is refused.
TEST(DriveTableEntries, TakenAndRefused) {
  const struct {
    const char* text;
    bool isText;
    std::string stored;
  } taken[] = {{"0x0400,2,0x0F,258", false, std::string("\x02\x01", 2)},
               {"7,4,3,-2", false, "\xFE\xFF\xFF\xFF"},
               {"0x0123,4,15,A,B", true, std::string("A,B\0", 4)},
               {"0x0123,2,15,ABC", true, "AB"}};
  for (const auto& t : taken) {
    SCOPED_TRACE(t.text);
    drivesim::TImageParameter p;
    ASSERT_TRUE(drivesim::ParseParameter(t.text, t.isText, p));
    EXPECT_EQ(p.Text, t.isText);
    EXPECT_EQ(p.Stored, t.stored);
    EXPECT_EQ(p.Working, t.stored);
    EXPECT_EQ(p.Size, t.stored.size());
  }
  const std::pair<const char*, bool> refused[] = {{"1,9,15,0", false},  {"1,0,15,0", false}, {"1,2,15", false},
                                                  {"1,2,15,x", false},  {"0x10000,2,15,0", false},
                                                  {"1,2,15,", false},   {"1,0,15,A", true}, {"1,2,0x10000,A", true}};
  for (const auto& [text, isText] : refused) {
    drivesim::TImageParameter p;
    EXPECT_FALSE(drivesim::ParseParameter(text, isText, p)) << text;
  }
}

// The bundled firmware's applications, as drivesim's --firmware names them.
const std::pair<drivesim::TRelease, const char*> BundledReleases[] = {
    {drivesim::TRelease::Current, "current"}, {drivesim::TRelease::Older, "older"},
    {drivesim::TRelease::ProcMon, "procmon"}};

// Every parameter of the bundled tree that its node reads is answered with status 0 and
// exactly its value's size (a text folder: its text's), one single read each, and every
// parameter of the drive's table (the passwords among them) is in the tree under its
// device UPID. Options read through their directory. The same for the older release and
// the process-monitor application.
TEST_F(ParameterTelegrams, BundledTreeAndDriveTableAgree) {
  for (const auto& [release, name] : BundledReleases) {
    SCOPED_TRACE(name);
    BundledTreeAndDriveTableAgree(release, name);
  }
}

void ParameterTelegrams::BundledTreeAndDriveTableAgree(drivesim::TRelease Release, const char* Name) {
  drivesim::TDriveSim sim({"--udp4", std::string("--firmware=") + Name});
  Login(Udp4Link(sim));
  LoadBundled(Release);
  std::set<std::int32_t> read;
  for (TParameter* node : ReadNodes()) {
    SCOPED_TRACE(AnsiString(node->Caption()));
    ASSERT_TRUE(Read(node));
    EXPECT_EQ(Result, 0);
    const auto* text = dynamic_cast<TCapDirParameter*>(node);
    EXPECT_EQ(Answer.size(), static_cast<std::size_t>(text ? text->MaxSize() : node->GetSize()));
    EXPECT_TRUE(node->GetValid());
    read.insert(node->UPID());
  }
  std::set<std::int32_t> table = {0x0CC0, 0x0CC5};
  const std::vector<drivesim::TImageParameter> image =
      drivesim::SampleParameters(Release);
  for (const drivesim::TImageParameter& p : image) {
    table.insert(p.UPID);
    EXPECT_NE(Service->FindParameterWithDeviceUPID(p.UPID), nullptr) << p.UPID;
  }
  EXPECT_EQ(read, table);
  // A drive set to its defaults holds the description's defaults (texts up to their end).
  const auto text = [](const std::string& Bytes) { return Bytes.substr(0, Bytes.find('\0')); };
  for (const drivesim::TImageParameter& p : image) {
    TParameter* node = Service->FindParameterWithDeviceUPID(p.UPID);
    if (!node || !(p.AddrUsage & drivesim::UsageRomWrite)) continue;
    node->SetDefaultValue(usSI);
    const std::string drive = p.Default.value_or(p.Stored);
    EXPECT_EQ(p.Text ? text(node->EncodePendingValue()) : node->EncodePendingValue(), p.Text ? text(drive) : drive)
        << p.UPID;
  }
}

// A text parameter's characters travel in raw-data files under the UPIDs after its own,
// one for each four of its bytes: the bundled trees and the drive's tables of both
// releases put no other parameter or variable there, or its import would take the
// characters for that parameter's value. Variables travel in no such file, so a variable
// text's next UPIDs are free to use.
TEST_F(ParameterTelegrams, NoParameterWhereATextKeepsItsCharacters) {
  const auto pieces = [](std::size_t Bytes) { return static_cast<std::int32_t>((Bytes + 3) / 4); };
  for (const auto& [release, name] : BundledReleases) {
    SCOPED_TRACE(name);
    drivesim::TDriveSim sim({"--udp4", std::string("--firmware=") + name});
    Login(Udp4Link(sim));
    LoadBundled(release);
    std::vector<std::pair<std::int32_t, std::size_t>> texts;
    Service->ForEachParameter([&](TParameter* Node, bool&) {
      if (!Node->AddrUsage()) return;  // the safety module's, kept in its image
      if (auto* text = dynamic_cast<TStringParameter*>(Node)) texts.emplace_back(Node->UPID(), text->MaxSize());
      if (auto* folder = dynamic_cast<TCapDirParameter*>(Node)) texts.emplace_back(Node->UPID(), folder->MaxSize());
    });
    ASSERT_GT(texts.size(), 10u);
    for (const auto& [upid, bytes] : texts)
      for (std::int32_t n = 1; n <= pieces(bytes); ++n)
        EXPECT_EQ(Service->FindParameterWithDeviceUPID(upid + n), nullptr) << upid << " piece " << n;

    const std::vector<drivesim::TImageParameter> parameters = drivesim::SampleParameters(release);
    std::set<std::int32_t> held;
    for (const auto& list : {parameters, drivesim::SampleVariables()})
      for (const drivesim::TImageParameter& p : list) held.insert(p.UPID);
    for (const drivesim::TImageParameter& p : parameters)
      for (std::int32_t n = 1; p.Text && n <= pieces(p.Size); ++n)
        EXPECT_EQ(held.count(p.UPID + n), 0u) << p.UPID << " piece " << n;
  }
}

// Each release's application module tells the tree it names, with that tree's version
// and sub-version (0x05AA, 0x05AB).
TEST(DriveImage, TheApplicationModuleTellsItsTreesVersion) {
  const struct {
    drivesim::TRelease release;
    const char* tree;
    int version, subVersion;
  } cases[] = {{drivesim::TRelease::Current, "VXAPSERVO_VX2_V3S2_0", 3, 2},
               {drivesim::TRelease::Older, "VXAPSERVO_VX2_V3S1_0", 3, 1},
               {drivesim::TRelease::ProcMon, "VXAPPROCMON_VX2_V1S0_0", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tree);
    const std::vector<drivesim::TImageParameter> parameters = drivesim::SampleParameters(c.release);
    const auto working = [&](std::uint16_t UPID) {
      for (const drivesim::TImageParameter& p : parameters)
        if (p.UPID == UPID) return p.Working;
      ADD_FAILURE() << "no parameter " << UPID;
      return std::string();
    };
    EXPECT_EQ(working(drivesim::ApplicationModuleUPID).c_str(), std::string(c.tree));
    EXPECT_EQ(working(0x05AA), std::string({static_cast<char>(c.version), '\0'}));
    EXPECT_EQ(working(0x05AB), std::string({static_cast<char>(c.subVersion), '\0'}));
  }
}

// The drive's rotary correction (4504 on, 4505 the factor) scales the bundled tree's
// positions, velocities and accelerations alike, and leaves plain numbers.
TEST_F(ParameterTelegrams, RotaryCorrectionScalesTheBundledMotionUnits) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x1198,2,0x0F,1", "--parameter=0x1199,4,0x0F,0x40000000"});
  Login(Udp4Link(sim));
  LoadBundled();
  for (const std::int32_t upid : {4504, 4505, 4506}) ASSERT_TRUE(Read(Find(upid))) << upid;
  const std::pair<std::int32_t, double> factors[] = {{4112, 2.0}, {4096, 2.0}, {4097, 2.0}, {4114, 1.0}};
  for (const auto& [upid, factor] : factors) {
    TParameter* node = Find(upid);
    const auto* value = dynamic_cast<TUnitValueRecord*>(node);
    ASSERT_NE(value, nullptr) << upid;
    EXPECT_EQ(node->GetUPIDFactor(value->DeviceUnit().GetUnitInfo(usMetric), value->UUID()), factor) << upid;
  }
}

// The bundled tree read from a drive whose options give it its own name, gear, module
// identity and guest switch in place of the firmware's: every type takes the drive's
// value, the device is named after the drive, and the booleans' flags decide what shows.
TEST_F(ParameterTelegrams, BundledTreeReadFromADriveOfItsOwn) {
  drivesim::TDriveSim sim({"--udp4", "--text-parameter=1000,16,0x0F,Axis 7", "--parameter=0x080B,2,0x0F,1",
                           "--parameter=6338,2,4,12", "--parameter=6339,2,4,35", "--parameter=6340,2,4,7",
                           "--text-parameter=6341,4,4,B2", "--text-parameter=6255,16,0x0F,VX-Module"});
  Login(Udp4Link(sim));
  LoadBundled();
  for (TParameter* node : ReadNodes()) {
    SCOPED_TRACE(AnsiString(node->Caption()));
    ASSERT_TRUE(Read(node));
    ASSERT_TRUE(node->GetValid());
  }
  EXPECT_EQ(Talk->Device()->Caption(), "Axis 7");
  EXPECT_EQ(Find(1060)->GetStrValue(), "VX2 4.1.0 Sim");
  EXPECT_EQ(Find(1420)->GetStrValue(), "VXAPSERVO_VX2_V3S2_0");
  EXPECT_EQ(Find(6220)->GetStrValue(), "VX-LM2040");
  EXPECT_EQ(Service->ADFOldName, "VX-LM2040");
  EXPECT_EQ(Service->MDFOldName, "VX-Module");
  const std::pair<std::int32_t, std::int64_t> numbers[] = {{6338, 12}, {6339, 35}, {6340, 7}};
  for (const auto& [upid, value] : numbers) EXPECT_EQ(Find(upid)->GetIntValue(), value) << upid;
  EXPECT_EQ(Find(6341)->GetStrValue(), "B2");
  EXPECT_TRUE(Find(2059)->GetBoolValue());
  EXPECT_EQ(Find(4505)->GetFloatValue(), 1.0);
  EXPECT_EQ(Find(12311)->GetFloatValue(), 1.25);
  // Options and choices by the drive's values.
  EXPECT_EQ(static_cast<TRadioDir16Parameter*>(Find(2048))->GetSelectedChild()->Caption(), "Metric");
  EXPECT_EQ(static_cast<TRadioDir8Parameter*>(Find(4140))->GetSelectedChild()->Caption(), "Limit switch");
  EXPECT_EQ(static_cast<TRadioDir32Parameter*>(Find(12310))->GetSelectedChild()->Caption(), "Auto phasing");
  EXPECT_EQ(static_cast<TRadioDirBitParameter*>(Find(514))->GetBitClearedValueStr("SCALED"), "Fan automatic");
  EXPECT_EQ(static_cast<TEnumDir8Parameter*>(Find(4141))->GetSelectedChild()->Caption(), "Ramp");
  EXPECT_EQ(static_cast<TEnumDir16Parameter*>(Find(4142))->GetSelectedChild()->Caption(), "None");
  EXPECT_EQ(static_cast<TEnumDir32Parameter*>(Find(8200))->GetSelectedChild()->Caption(), "100 Mbit/s");

  // The gear, jog and static-address switches are on, tuning and expert mode off.
  Service->UpdateVisibility();
  const std::pair<std::int32_t, bool> shown[] = {{2057, true},  {4113, true},  {4115, false},
                                                 {8192, true},  {12290, false}, {12302, true}, {768, true}};
  for (const auto& [upid, visible] : shown) EXPECT_EQ(Find(upid)->GetAttrFlag(AttrVisible), visible) << upid;
  // The guest sees the tree while the drive's guest switch, 3274, is on.
  EXPECT_TRUE(Service->TreeRoot()->Model()->GetVisible());
  sim.Set("change=0x0CCA:0");
  Find(3274)->ClrAttrFlag(AttrValid);
  ASSERT_TRUE(Read(Find(3274)));
  Service->UpdateVisibility();
  EXPECT_FALSE(Service->TreeRoot()->Model()->GetVisible());
}

}  // namespace
