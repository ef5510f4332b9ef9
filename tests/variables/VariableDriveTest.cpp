// The variable service of a drive of the bundled profile, logged in to drivesim with the
// bundled description files: the variables the descriptions give are those the drive
// holds, the modules are read up to the first without variables, the passes put list
// reads, single reads and writes on the wire and take their answers, short and failed
// ones too, the multi-value reader reads a section in groups beside a configuration
// save, variables watch parameters, and a configuration saved from the drive opens in
// an offline device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DriveImage.h"
#include "FileText.h"
#include "Launcher.h"
#include "ParameterDriveFixture.h"
#include "VariableServiceClass.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "devices/services/MultiValueReader.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableDataInterface.h"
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
    InstallVariableServiceClass();
    MultiReadSize = ApplicationState().MultiReadSize;
  }
  void TearDown() override {
    ParameterDriveFixture::TearDown();
    FreeVariableManager();
    ApplicationState().MultiReadSize = MultiReadSize;
  }

  TVariableService* LoginVariables(const drivesim::TDriveSim& Sim, bool Serial = false) {
    TDevice* device = LoginDevice(Serial ? PtyLink(Sim) : Udp4Link(Sim));
    auto* variables = device->Sibling<TVariableService>("VariableService");
    EXPECT_NE(variables, nullptr);
    if (!variables) return nullptr;
    EXPECT_EQ(variables->ServiceStatus(), dsStarted);
    return variables;
  }
  // One batch: Mark places the requests; steps until the pass has ended.
  void Pass(TVariableService* Variables, const std::function<void()>& Mark) {
    Variables->PrepareValueRequest();
    Mark();
    Variables->ExecuteValueRequest();
    EXPECT_TRUE(StepUntil([&] { return !Variables->UpdateRunning() && !Variables->UpdateRequested(); }));
  }
  // The reader has read what was queued, and no pass is waiting or running.
  static bool ReaderDone(TVariableService* Variables) {
    const TReadMultValue* reader = Variables->ReadMultValue();
    return reader->State() == TReadMultValue::wsTakeDict && reader->OneWayListCount() == 0 &&
           !Variables->UpdateRunning() && !Variables->UpdateRequested();
  }
  static TModuleService* Module(TVariableService* Variables) {
    return Variables->Device()->Sibling<TModuleService>("ModuleService");
  }
  static TDirItem* Section(TVariableService* Variables, const char* Caption) {
    TDirItem* dir = Variables->FindDirWithCaption(Caption);
    EXPECT_NE(dir, nullptr) << Caption;
    return dir;
  }
  // The UPIDs of each list read of working values (88 12) the drive received, in order.
  static std::vector<std::vector<std::int32_t>> ListReads(const drivesim::TDriveSim& Sim, const std::string& Drive) {
    std::vector<std::vector<std::int32_t>> reads;
    for (const std::string& frame : FramesIn(Sim, Drive)) {
      if (!frame.starts_with("88 12 ")) continue;
      std::vector<std::int32_t>& upids = reads.emplace_back();
      for (std::size_t at = 6; at + 5 <= frame.size(); at += 6)
        upids.push_back(std::stoi(frame.substr(at + 3, 2) + frame.substr(at, 2), nullptr, 16));
    }
    return reads;
  }
  static std::string Hex(const std::string& Bytes) {
    std::string out;
    char byte[4];
    for (unsigned char c : Bytes) {
      std::snprintf(byte, sizeof byte, "%s%02X", out.empty() ? "" : " ", c);
      out += byte;
    }
    return out;
  }

  std::int32_t MultiReadSize = 0;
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
  std::vector<AnsiString> captions;
  for (int i = 0; i < variables->DirCount(); ++i) captions.push_back(variables->GetDirItem(i)->FCaption);
  EXPECT_EQ(captions, (std::vector<AnsiString>{"User Defined", "Drive state", "Drive clock", "Configuration",
                                                "Motion state", "Service data", "Developer data", "Operating time",
                                                "Process monitor", "Control panel", "Motion command interface",
                                                "Word bits", "Correction move"}));
  EXPECT_EQ(variables->GetDirItem(4)->GetDirItem(0)->FCaption, "Position loop");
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
  // A variable sent under a device UPID of its own; the help texts name what they refer to.
  EXPECT_EQ(variables->FindVariable("5653")->FDeviceUPID, 0x1680);
  EXPECT_TRUE(variables->FindVariable("5669")->FIsUPIDScaled);
  EXPECT_EQ(variables->FindVariable("610")->PropList().GetInfoStr("English"),
            "Low half of the drive clock; the trigger time scales it by 080Eh (Time stamp factor).");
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

// A section read whole puts its UPIDs into one list read and splits the answer by the
// variables' sizes; on a serial line as over UDP.
TEST_F(VariableDrive, ASectionIsReadInOneList) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial" : "udp");
    drivesim::TDriveSim sim({serial ? "--pty" : "--udp4", "--command-set=3"});
    TVariableService* variables = LoginVariables(sim, serial);
    ASSERT_NE(variables, nullptr);
    TDirItem* clock = Section(variables, "Drive clock");
    Pass(variables, [&] { clock->RequestRead(0, 0, 1); });
    const std::vector<std::string> frames = FramesIn(sim, serial ? "pty0" : "udp4-0");
    EXPECT_NE(std::find(frames.begin(), frames.end(), "88 12 63 02 62 02 43 06"), frames.end());
    for (int i = 0; i < clock->GetCount(); ++i) EXPECT_TRUE(clock->GetVarItem(i)->GetValid()) << i;
    EXPECT_FALSE(clock->HasMultiRead());
    // The counter counts the reads that reach it: this was the first.
    EXPECT_EQ(Hex(variables->FindVariable("1603")->GetDataCache()), "01 00");
    EXPECT_GT(static_cast<TIntVarItem*>(variables->FindVariable("610"))->GetFloatValue(), 0.0);
  }
}

// A value entered is written, then read back, in one pass; single reads and writes go by
// the device UPID.
TEST_F(VariableDrive, WriteThenReadInOnePass) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TVarItem* count = variables->FindVariable("5652");
  TVarItem* offset = variables->FindVariable("5653");  // device UPID 0x1680
  count->SetValueStr("654321");
  offset->FDisplayMode = "DEC";
  offset->SetValueStr("-1");
  NewFrames(sim, "udp4-0");
  Pass(variables, [&] {
    for (TVarItem* item : {count, offset}) {
      item->RequestWrite();
      item->RequestRead();
    }
  });
  EXPECT_EQ(NewFrames(sim, "udp4-0"), (std::vector<std::string>{"89 01 14 16 F1 FB 09 00", "88 01 14 16",
                                                                "89 01 80 16 FF FF FF FF", "88 01 80 16"}));
  EXPECT_EQ(DriveValue(sim, 0x1614, true), "F1 FB 09 00");
  EXPECT_EQ(DriveValue(sim, 0x1680, true), "FF FF FF FF");
  EXPECT_TRUE(count->GetValid());
  EXPECT_EQ(count->GetValueStr(), "654321");
  // A read of a value that takes no write is refused and leaves the rest of the pass.
  TVarItem* actual = variables->FindVariable("5632");
  actual->SetValueStr("1");
  Pass(variables, [&] {
    actual->RequestWrite();
    count->RequestRead();
  });
  EXPECT_FALSE(actual->GetValid());
  EXPECT_TRUE(count->GetValid());
}

// A value entered while its section is read as a list in the same pass is written before
// the list, which then shows it: the list's answer never replaces a value unsent.
TEST_F(VariableDrive, AWriteGoesBeforeItsSectionsListRead) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TVarItem* count = variables->FindVariable("5652");
  TDirItem* section = count->Parent();
  count->SetValueStr("654321");
  NewFrames(sim, "udp4-0");
  Pass(variables, [&] {
    count->RequestWrite();
    section->RequestRead(0, 0, 1);
  });
  const std::vector<std::string> frames = NewFrames(sim, "udp4-0");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), "89 01 14 16 F1 FB 09 00");
  EXPECT_EQ(DriveValue(sim, 0x1614, true), "F1 FB 09 00");
  EXPECT_FALSE(count->CheckFlag(vfWriteReq));
  EXPECT_TRUE(count->GetValid());
  EXPECT_EQ(count->GetValueStr(), "654321");
}

// A read asked of one variable while its section is read as a list, over the whole section
// or over a part without it, is answered in that pass and leaves no request standing.
TEST_F(VariableDrive, AReadIsServedBesideItsSectionsListRead) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TVarItem* count = variables->FindVariable("5652");
  TDirItem* section = count->Parent();
  int at = 0;
  while (at < section->GetCount() && section->GetVarItem(at) != count) ++at;
  ASSERT_LT(at + 1, section->GetCount());
  count->SetValueStr("654321");
  Pass(variables, [&] { count->RequestWrite(); });
  for (const auto& [first, last] : {std::pair{0, 0}, std::pair{at + 1, at + 1}}) {
    SCOPED_TRACE("list " + std::to_string(first) + ".." + std::to_string(last));
    count->SetValueStr("0");
    Pass(variables, [&, first = first, last = last] {
      count->RequestRead();
      section->RequestRead(first, last, 1);
    });
    EXPECT_FALSE(count->CheckFlag(vfReadReq));
    EXPECT_FALSE(count->CheckFlag(vfReadExe));
    EXPECT_TRUE(count->GetValid());
    EXPECT_EQ(count->GetValueStr(), "654321");
  }
}

// A memory Bool16 changes its one bit (0x13 with the mask), which a block read (0x30) of
// the word then shows; a block write (0x31) puts the bytes.
TEST_F(VariableDrive, MemoryVariablesWriteTheirBitAndBlocks) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TDirItem* user = Section(variables, "User Defined");
  TVarItem* word = user->CreateVar("Word", "Word", "UInt16", -1, vstMemory);
  word->SetAddrStr("0100");
  word->SetValueStr("1201h");
  TVarItem* bit = user->CreateVar("Bit", "Bit", "Bool16", -1, vstMemory);
  bit->SetAddrStr("0100.3");
  Pass(variables, [&] { word->RequestWrite(); });
  bit->SetValueStr("TRUE");
  Pass(variables, [&] { bit->RequestWrite(); });
  Pass(variables, [&] { word->RequestRead(); });
  EXPECT_EQ(word->GetValueStr(), "1209h");
  const std::vector<std::string> frames = FramesIn(sim, "udp4-0");
  const auto has = [&](const std::string& Prefix) {
    return std::any_of(frames.begin(), frames.end(), [&](const std::string& f) { return f.starts_with(Prefix); });
  };
  EXPECT_TRUE(has("31 00 01")) << "block write";
  EXPECT_TRUE(has("13 00 01")) << "masked word";
  EXPECT_TRUE(has("30 00 01")) << "block read";
}

// A short list answer fills whole variables only; a failed single read or one answered
// short leaves its variable not valid, the cache as it was, and the pass ends.
TEST_F(VariableDrive, ShortAndFailedAnswersLeaveTheirVariablesNotValid) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TDirItem* clock = Section(variables, "Drive clock");
  TVarItem* high = variables->FindVariable("611");
  TVarItem* low = variables->FindVariable("610");
  TVarItem* counter = variables->FindVariable("1603");
  sim.Set("short-next=1");
  Pass(variables, [&] { clock->RequestRead(0, 0, 1); });
  EXPECT_TRUE(high->GetValid());
  EXPECT_TRUE(low->GetValid());
  EXPECT_FALSE(counter->GetValid());
  EXPECT_EQ(counter->GetDataCache().size(), 2u);

  TDirItem* drive = Section(variables, "Drive state");
  TVarItem* time = variables->FindVariable("1602");
  TVarItem* status = variables->FindVariable("1600");
  Pass(variables, [&] { time->RequestRead(); });
  ASSERT_TRUE(time->GetValid());
  const std::string before = time->GetDataCache();
  sim.Set("short-next=1 fail-reads=0x0640:1");
  Pass(variables, [&] {
    time->RequestRead();
    status->RequestRead();
  });
  EXPECT_FALSE(time->GetValid());
  EXPECT_FALSE(status->GetValid());
  EXPECT_EQ(time->GetDataCache(), before);
  Pass(variables, [&] { drive->RequestRead(0, 0, 1); });
  EXPECT_TRUE(time->GetValid());
  EXPECT_TRUE(status->GetValid());
}

// A section read whole with a subsection two levels down read whole too: each list
// answer goes to the section that asked, also when the top section reads singly.
TEST_F(VariableDrive, SubsectionsAtEveryDepthTakeTheirOwnAnswers) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TDirItem* motion = Section(variables, "Motion state");
  TDirItem* loop = motion->GetDirItem(0);
  // Two levels below the top: a section of the user's own.
  auto inner = std::make_unique<TDirItem>(variables, "Inner", "Inner", 85, true);
  TDirItem* deep = inner.get();
  loop->AddDir(std::move(inner));
  // The loop diagnostics' value A5h shows where their answer went.
  TVarItem* copy = deep->CreateVarCopy(variables->FindVarWithDeviceUPID(5636));
  for (const bool wholeTop : {true, false}) {
    SCOPED_TRACE(wholeTop);
    Pass(variables, [&] {
      if (wholeTop)
        motion->RequestRead(0, 0, 1);
      else
        motion->GetVarItem(0)->RequestRead();
      loop->RequestRead(0, 0, 1);
      deep->RequestRead(0, 0, 1);
    });
    EXPECT_EQ(motion->GetVarItem(0)->GetValueStr(), "12.5 mm");
    // No following error at rest.
    EXPECT_EQ(Hex(loop->GetVarItem(0)->GetDataCache()), "00 00 00 00");
    EXPECT_EQ(Hex(loop->GetVarItem(1)->GetDataCache()), "A5 00");
    EXPECT_EQ(Hex(copy->GetDataCache()), "A5 00");
    EXPECT_TRUE(copy->GetValid());
  }
}

// A pass that answered the drive clock's section sets the trigger time from it through
// the drive's factor (1, the bundled 2062) and offset.
TEST_F(VariableDrive, TheDriveClockSetsTheTriggerTime) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  ASSERT_EQ(DeviceManager()->GlobalSyncTrigTimeLow(), 0u);
  TVarItem* low = variables->FindVariable("610");
  Pass(variables, [&] {
    variables->FindVariable("611")->RequestRead();
    low->RequestRead();
  });
  EXPECT_NE(DeviceManager()->GlobalSyncTrigTimeLow(), 0u);
  EXPECT_EQ(DeviceManager()->GlobalSyncTrigTimeLow(),
            static_cast<std::uint32_t>(static_cast<TIntVarItem*>(low)->GetFloatValue()));
}

// A configuration saved from the drive reads the configuration's identity and revision
// first and keeps the section that holds them, "Data" as the drive sent it; loaded into
// another drive, that section shows the saved values without a read.
TEST_F(VariableDrive, AConfigurationKeepsTheSectionOfItsIdentity) {
  std::vector<std::string> boxes;
  SetShowMessageHandler([&](const std::u16string& Text) { boxes.push_back(WideToUtf8(Text)); });
  drivesim::TDriveSim source({"--udp4", "--parameter=0x0083,4,3,0x12008081"});
  drivesim::TDriveSim target({"--udp4"});
  TVariableService* from = LoginVariables(source);
  TVariableService* to = LoginVariables(target);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(from)->SaveAllWithFeedback(file, Done); }));
  const std::vector<std::string> frames = FramesIn(source, "udp4-0");
  const auto first = [&](const std::string& Frame) { return std::find(frames.begin(), frames.end(), Frame); };
  ASSERT_NE(first("88 01 83 00"), frames.end());
  EXPECT_LT(first("88 01 83 00"), first("88 01 82 00"));

  EXPECT_TRUE(from->FindVariable("131")->GetValid());
  EXPECT_EQ(from->DataInterface().GetDataCount(), 1);
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  const std::string text = StorageManager->EncodeObjectToString(stored->GetData());
  EXPECT_NE(text.find("Configuration ID"), std::string::npos);
  EXPECT_EQ(text.find("Drive clock"), std::string::npos);  // only the identity's section

  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(to)->LoadAllWithFeedback(file, Done); }));
  TVarItem* identity = to->FindVariable("131");
  EXPECT_TRUE(identity->GetValid());
  EXPECT_EQ(Hex(identity->GetDataCache()), "81 80 00 12");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  SetShowMessageHandler(nullptr);
}

// A configuration in which a section's item could not be told from another's is refused
// whole before anything loads, with the reason: a user's section saved under a drive
// section's caption (as the drive's section twice), or under a drive section's name.
// Every section keeps its variables and values; the file as saved, its user's section of
// a caption of its own, loads.
TEST_F(VariableDrive, ASectionNamedAsAnotherRefusesTheLoad) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  TDirItem* state = Section(variables, "Drive state");
  Pass(variables, [&] {
    for (int i = 0; i < state->GetCount(); ++i) state->GetVarItem(i)->RequestRead();
  });
  TDirItem* user = variables->CreateDir("Mine", "Mine", 3, true, 1);
  TVarItem* mine = user->CreateVar("Speed", "Speed", "UInt16", -1, vstMemory);
  mine->SetDataCache("\x01\x02");
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(variables)->SaveAllWithFeedback(file, Done); }));
  const std::string saved = FileText(file);
  ASSERT_NE(saved.find("/Name 'Mine'"), std::string::npos);
  // The load would give both back.
  mine->SetDataCache("\x03\x04");
  TVarItem* status = state->GetVarItem(0);
  const std::string read = status->GetDataCache();
  status->SetDataCache(std::string(read.size(), '\x7F'));
  const auto sections = [&] {
    std::vector<AnsiString> captions;
    for (int i = 0; i < variables->DirCount(); ++i) captions.push_back(variables->GetDirItem(i)->FCaption);
    return captions;
  };
  const std::vector<AnsiString> before = sections();

  for (const AnsiString& taken : {AnsiString("Drive state"), state->FName}) {
    SCOPED_TRACE(taken);
    std::string text = saved;
    text.replace(text.find("/Name 'Mine'"), 12, "/Name '" + taken + "'");
    const std::string refused = (Folder / "refused.vxc").string();
    std::ofstream(refused, std::ios::binary | std::ios::trunc) << text;
    Boxes.clear();
    EXPECT_FALSE(Run([&](TConfigFeedback Done) { Module(variables)->LoadAllWithFeedback(refused, Done); }));
    ASSERT_FALSE(Boxes.empty());
    const std::string reason = "TVariableService.CreateDir: variable section with name '" + taken + "' allready exists";
    EXPECT_EQ(Boxes[0], "Importing aborted: '" + refused + "' (" + reason + ")");
    EXPECT_EQ(sections(), before);
    EXPECT_EQ(mine->GetDataCache(), "\x03\x04");
    EXPECT_EQ(status->GetDataCache(), std::string(read.size(), '\x7F'));
  }

  Boxes.clear();
  EXPECT_TRUE(Run([&](TConfigFeedback Done) { Module(variables)->LoadAllWithFeedback(file, Done); }));
  EXPECT_EQ(sections(), before);
  TDirItem* loaded = Section(variables, "Mine");
  ASSERT_EQ(loaded->GetCount(), 1);
  EXPECT_EQ(loaded->GetVarItem(0)->GetDataCache(), "\x01\x02");
  EXPECT_EQ(status->GetDataCache(), read);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The reader cuts a section into groups of at most "MultiReadSize" bytes of values, each
// one list read of the service's passes: the groups cover the section in order, and every
// variable holds the drive's working value. Groups queued while no pass can start (the
// provider held, as an import holds it) wait for it: none takes the place of the one
// before.
TEST_F(VariableDrive, TheReaderReadsASectionInGroups) {
  constexpr int Budget = 16;
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "provider held" : "provider free");
    drivesim::TDriveSim sim({"--udp4", "--command-set=3"});
    TVariableService* variables = LoginVariables(sim);
    ASSERT_NE(variables, nullptr);
    ApplicationState().MultiReadSize = Budget;
    TDirItem* data = Section(variables, "Service data");
    TReadMultValue* reader = variables->ReadMultValue();
    ASSERT_TRUE(reader->GetMultValuesEnabled(data));
    TServiceClient* holder =
        held ? variables->Provider().RequestClient([](TServiceClient* Client) { Client->Wait(csNoTimeout); }) : nullptr;
    ASSERT_TRUE(StepUntil([&] { return variables->Provider().CurrentClient() == holder; }));
    const std::size_t before = ListReads(sim, "udp4-0").size();
    reader->AddOneWayList(data);
    if (holder) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
      StepUntil([&] { return std::chrono::steady_clock::now() > end; });
      EXPECT_EQ(ListReads(sim, "udp4-0").size(), before);
      holder->Release();
    }
    ASSERT_TRUE(StepUntil([&] { return ReaderDone(variables); }));

    std::vector<std::vector<std::int32_t>> groups = ListReads(sim, "udp4-0");
    groups.erase(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_GT(groups.size(), 1u);
    std::vector<std::int32_t> read;
    for (const std::vector<std::int32_t>& group : groups) {
      int bytes = 0;
      for (const std::int32_t upid : group) {
        const TVarItem* item = data->FindVarWithDeviceUpid(upid);
        ASSERT_NE(item, nullptr) << upid;
        bytes += item->GetDataSize();
      }
      EXPECT_TRUE(bytes <= Budget || group.size() == 1) << bytes;
      read.insert(read.end(), group.begin(), group.end());
    }
    std::vector<std::int32_t> expected;
    for (int i = 0; i < data->GetCount(); ++i) expected.push_back(data->GetVarItem(i)->FDeviceUPID);
    EXPECT_EQ(read, expected);
    const auto values = DriveValues(sim);
    for (int i = 0; i < data->GetCount(); ++i) {
      const TVarItem* item = data->GetVarItem(i);
      EXPECT_TRUE(item->GetValid()) << item->FCaption;
      EXPECT_EQ(Hex(item->GetDataCache()), values.at(static_cast<std::uint16_t>(item->FDeviceUPID)).second)
          << item->FCaption;
    }
  }
}

// A configuration saved while the reader reads sections: the save's own read of the
// configuration's identity joins the passes, the save ends with the identity's section,
// and every section the reader was given is read whole.
TEST_F(VariableDrive, TheReaderAndAConfigurationSaveShareThePasses) {
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--parameter=0x0083,4,3,0x12008081"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  ApplicationState().MultiReadSize = 16;
  std::vector<TDirItem*> sections;
  for (const char* caption : {"Drive state", "Service data", "Motion state"})
    sections.push_back(Section(variables, caption));
  for (TDirItem* dir : sections) variables->ReadMultValue()->AddOneWayList(dir);
  const std::string file = (Folder / "drive.vxc").string();
  EXPECT_TRUE(Run([&](TConfigFeedback Done) { Module(variables)->SaveAllWithFeedback(file, Done); }));
  ASSERT_TRUE(StepUntil([&] { return ReaderDone(variables); }));
  for (TDirItem* dir : sections)
    for (int i = 0; i < dir->GetCount(); ++i)
      EXPECT_TRUE(dir->GetVarItem(i)->GetValid()) << dir->GetVarItem(i)->FCaption;
  EXPECT_EQ(Hex(variables->FindVariable("131")->GetDataCache()), "81 80 00 12");
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  EXPECT_NE(StorageManager->EncodeObjectToString(stored->GetData()).find("Configuration ID"), std::string::npos);
  EXPECT_FALSE(Logged("TReadMultValue.Senden"));
}

// A configuration saved from the drive opens in an offline device: the identity's
// section holds the drive's values without a read. Reads asked of the offline device
// are dropped at once instead of keeping the service busy, so the scheduler idles and
// the load that follows them gets the service and ends.
TEST_F(VariableDrive, AConfigurationSavedFromTheDriveOpensOffline) {
  std::vector<std::string> boxes;
  SetShowMessageHandler([&](const std::u16string& Text) { boxes.push_back(WideToUtf8(Text)); });
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x0083,4,3,0x12008081", "--parameter=0x0082,4,3,7"});
  TVariableService* drive = LoginVariables(sim);
  ASSERT_NE(drive, nullptr);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(drive)->SaveAllWithFeedback(file, Done); }));
  StopDevice(drive->Device());  // its status polls would keep the scheduler busy

  auto* offline = OpenOffline(file)->Sibling<TVariableService>("VariableService");
  ASSERT_NE(offline, nullptr);
  ASSERT_EQ(offline->ServiceStatus(), dsStarted);
  TDirItem* identity = Section(offline, "Configuration");
  EXPECT_FALSE(identity->GetVarItem(0)->GetValid());
  offline->PrepareValueRequest();
  for (int i = 0; i < identity->GetCount(); ++i) identity->GetVarItem(i)->RequestRead();
  offline->ExecuteValueRequest();
  EXPECT_TRUE(Run([&](TConfigFeedback Done) { Module(offline)->LoadAllWithFeedback(file, Done); }));
  EXPECT_EQ(Hex(offline->FindVariable("131")->GetDataCache()), "81 80 00 12");
  EXPECT_EQ(offline->FindVariable("130")->GetValueStr(), "7");
  for (int i = 0; i < identity->GetCount(); ++i) EXPECT_TRUE(identity->GetVarItem(i)->GetValid()) << i;
  EXPECT_FALSE(offline->UpdateRequested());
  // Nothing is left to step: no task of the offline device runs again by itself.
  StepUntil([&] { return MxScheduler()->AppIdleExecute(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(MxScheduler()->AppIdleExecute());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  SetShowMessageHandler(nullptr);
}

// A variable made to watch a parameter takes the class of its kind (radio folders as
// words) and a caption with its UPID, may be written only where the value is live, and
// reads the parameter's working value under its UPID; a folder or an 8-bit radio folder
// gives none, and the section keeps its own permission.
TEST_F(VariableDrive, AVariableWatchesAParameter) {
  drivesim::TDriveSim sim({"--udp4"});
  TVariableService* variables = LoginVariables(sim);
  ASSERT_NE(variables, nullptr);
  auto* parameters = variables->Device()->Sibling<TParameterService>("ParameterService");
  TDirItem* user = Section(variables, "User Defined");
  const struct {
    std::int32_t UPID;
    const char* VarType;
    std::uint8_t Permission;  // the parameter's without the write bits unless live
  } cases[] = {
      {4112, "SInt32", 0x55}, {4113, "SInt16", 0x7F}, {1000, "String", 0x55}, {4131, "Bool", 0x55},
      {5930, "UInt16", 0x55}, {514, "UInt16", 0x04},  {12310, "UInt32", 0x55},
  };
  std::vector<TVarItem*> items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.UPID);
    TParameter* parameter = parameters->FindParameter(c.UPID);
    ASSERT_NE(parameter, nullptr);
    TVarItem* item = user->CreateVarFromPar(parameter, vstDrive);
    ASSERT_NE(item, nullptr);
    items.push_back(item);
    EXPECT_EQ(item->FVarType, c.VarType);
    EXPECT_EQ(item->FPermission, c.Permission);
    EXPECT_EQ(item->FCaption, parameter->Caption() + Format("_(%4.4xh)", c.UPID));
    EXPECT_EQ(item->FName, std::to_string(c.UPID));
    EXPECT_EQ(item->FDeviceUPID, c.UPID);
  }
  for (const std::int32_t none : {4140, 65538}) {  // an 8-bit radio folder, a folder
    ASSERT_NE(parameters->FindParameter(none), nullptr) << none;
    EXPECT_EQ(user->CreateVarFromPar(parameters->FindParameter(none), vstDrive), nullptr) << none;
  }
  EXPECT_EQ(user->FPermission, 255);
  EXPECT_EQ(variables->FindVariable("4112")->GetStrVarProp(VarPropUnit), "mm");

  Pass(variables, [&] {
    for (TVarItem* item : items) item->RequestRead();
  });
  const auto values = DriveValues(sim);
  for (TVarItem* item : items) {
    SCOPED_TRACE(item->FCaption);
    EXPECT_TRUE(item->GetValid());
    if (item->FVarType != "String") {
      EXPECT_EQ(Hex(item->GetDataCache()), values.at(static_cast<std::uint16_t>(item->FDeviceUPID)).second);
    }
  }
  EXPECT_EQ(variables->FindVariable("1000")->GetValueStr(), "Axis 1");
}

}  // namespace
