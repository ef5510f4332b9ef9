// The save and load sequence of the module service against drivesim: a save of
// everything into a file and its load into a running drive, which is stopped first; the
// selection of an advanced save and an RMA save after it; and commands that end as
// failed (an aborted import, a write that fails, an interface that raises), after which
// the service saves again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FileText.h"
#include "ParameterDriveFixture.h"
#include "RecordingInterface.h"
#include "devices/ConfigurationWindows.h"
#include "devices/ImportWarnings.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class ConfigurationSequence : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    AppDataDir = AnsiToWide((Folder / "user").string()) + u"/";
    SetShowMessageHandler([this](const std::u16string& Text) { Boxes.push_back(WideToUtf8(Text)); });
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Boxes.push_back(WideToUtf8(Text));
      return mrOk;
    });
    SetConfigLogWindows({[this](const WideString& Caption, std::function<void()> OnCancel) {
                           Windows.push_back("show " + WideToUtf8(Caption));
                           Cancel = std::move(OnCancel);
                           return static_cast<TConfigLogHandle>(this);
                         },
                         [](TConfigLogHandle, const AnsiString&) {},
                         [this](TConfigLogHandle) { Windows.push_back("hide"); }});
    ApplicationState().OnConfigLoadFinished = [this] { ++LoadsFinished; };
    ImportWarnings().Clear();
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    SetConfigLogWindows({});
    SetItemSelectionHandler(nullptr);
    ApplicationState().OnConfigLoadFinished = nullptr;
    ImportWarnings().Clear();
    ParameterDriveFixture::TearDown();
  }

  // A device on Link with the journal interface registered beside its parameters.
  TDevice* Login(const TLink& Link, test::TRecordingInterface& Journal) {
    TDevice* device = LoginDevice(Link);
    EXPECT_EQ(device->State(), dstStarted);
    Module(device)->RegisterDataInterface(&Journal);
    Journal.DataCount = 1;
    Journal.Module = Module(device);
    return device;
  }
  static TModuleService* Module(TDevice* Device) { return Device->Sibling<TModuleService>("ModuleService"); }
  static int ClassCount(TDevice* Device) {
    return Device->Sibling<TParameterService>("ParameterService")->GetClassCount();
  }
  std::string Value(TDevice* Device, std::int32_t UPID) {
    TValueRec value;
    Device->Sibling<TParameterService>("ParameterService")->FindParameter(UPID)->GetScaledValue(value, usSI, "DEC");
    return value.ValueStr.str();
  }
  int ItemCount(const std::string& File) {
    TRef<TSLStorageObject> stored(StorageManager->GetObject(File));
    return CheckedCast<TSLArray>(CheckedCast<TSLDictionary>(stored->GetData())->GetObjWithName(u"Items"))->GetCount();
  }
  // Runs a command without feedback until the service is idle again.
  void RunPlain(TModuleService* Module, const std::function<void()>& Start) {
    bool idle = false;
    Module->ResponseEvent = [&](void*) { idle = true; };
    Start();
    EXPECT_TRUE(StepUntil([&] { return idle; }));
  }

  // The writes of parameter values and the stops a drive got after its first Seen of them.
  static std::vector<std::string> NewWrites(const drivesim::TDriveSim& Sim, std::size_t& Seen) {
    std::vector<std::string> writes;
    for (const std::string& frame : FramesIn(Sim, "udp4-0"))
      if (frame.starts_with("89") || frame.starts_with("21")) writes.push_back(frame);
    std::vector<std::string> fresh(writes.begin() + static_cast<long>(std::min(Seen, writes.size())), writes.end());
    Seen = writes.size();
    return fresh;
  }

  std::vector<std::string> Journal;
  test::TRecordingInterface FromJournal{"Oscilloscope", Journal};
  std::vector<std::string> TargetJournal;
  test::TRecordingInterface ToJournal{"Oscilloscope", TargetJournal};
  std::vector<std::string> Boxes;
  std::vector<std::string> Windows;
  std::function<void()> Cancel;  // the log window's button
  int LoadsFinished = 0;
};

// Everything into a file through the save's steps, then into a running drive: the load
// stops it and waits until it stands before any item is put; a save asked for meanwhile
// is ignored.
TEST_F(ConfigurationSequence, SaveAndLoadIntoARunningDrive) {
  drivesim::TDriveSim source({"--udp4", "--parameter=0x3000,2,0x0F,650"});
  drivesim::TDriveSim target({"--udp4"});
  TDevice* from = Login(Udp4Link(source), FromJournal);
  TDevice* to = Login(Udp4Link(target), ToJournal);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(from)->SaveAllWithFeedback(file, Done); }));
  EXPECT_EQ(Journal, (std::vector<std::string>{"Oscilloscope 4", "Oscilloscope 2 Data 0", "Oscilloscope 7"}));
  EXPECT_EQ(ItemCount(file), ClassCount(from) + 1);
  EXPECT_EQ(Windows, (std::vector<std::string>{"show Save", "hide"}));
  EXPECT_EQ(from->DataDict()->GetCount(), 2);
  // The safety parameters, which only the safety service reads, leave their class empty:
  // the save's log says so.
  EXPECT_EQ(LoggedCount("Parameter Data Safety: no parameter value saved"), 1);

  auto* status = to->Sibling<TStatusService>("StatusService");
  ASSERT_TRUE(StepUntil([&] { return status->GetRunning(); }));
  bool runningAtPut = true;
  ToJournal.OnCommand = [&](std::int32_t Command) {
    if (Command == dcPutData) runningAtPut = status->GetRunning();
  };
  bool readyCalled = false;
  Module(to)->DataReady = [&](void*) { readyCalled = true; };
  Windows.clear();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) {
    Module(to)->LoadAllWithFeedback(file, Done);
    Module(to)->Save();
    EXPECT_EQ(Module(to)->ExecuteCommand(), ecLoad);
  }));
  EXPECT_FALSE(runningAtPut);
  EXPECT_EQ(TargetJournal, (std::vector<std::string>{"Oscilloscope 4", "Oscilloscope 5 Data 0", "Oscilloscope 3 Data 0",
                                                     "Oscilloscope 7"}));
  EXPECT_EQ(Windows, (std::vector<std::string>{"show Load", "hide"}));
  Steps(20);
  EXPECT_FALSE(readyCalled);
  EXPECT_EQ(Module(to)->ExecuteCommand(), ecIdle);
  EXPECT_EQ(Value(to, 12288), "650");
  EXPECT_EQ(ImportWarnings().FileName().rfind((Folder / "user" / "LOG" / "ImpLog_").string(), 0), 0u)
      << ImportWarnings().FileName();
  EXPECT_TRUE(fs::exists(ImportWarnings().FileName()));
  EXPECT_EQ(LoadsFinished, 0);  // a load with feedback reports there only
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// An advanced save lets the user choose; an RMA save after it takes everything without
// asking, and the next plain save keeps the choice; a cancelled choice writes nothing.
TEST_F(ConfigurationSequence, SelectionOfAnAdvancedSave) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim), FromJournal);
  device->SetCaption("Drive");
  TModuleService* module = Module(device);
  const AnsiString label = "001Drive ETH127.0.0.1";
  ASSERT_EQ(device->GetDeviceLabel(), label);
  int asked = 0;
  TModalResult answer = mrOk;
  std::vector<std::string> listed;
  SetItemSelectionHandler([&](TIntNameList& List, const std::vector<TDevice*>& Devices) {
    ++asked;
    EXPECT_EQ(Devices, std::vector<TDevice*>{device});
    listed.clear();
    for (const TIntNameEntry& entry : List) {
      listed.push_back(entry.Name);
      entry.Interface->ClearImpExpList();
      for (int i = 0; i < entry.Interface->GetDataCount(); ++i) entry.Interface->AddToImpExpList("TRUE");
    }
    List.front().Interface->SetImpExpDataAt(0, false);
    return answer;
  });
  const std::string chosen = (Folder / "chosen.vxc").string();
  RunPlain(module, [&] {
    module->SetAdvSaveFlag(true);
    module->SetFileName(chosen);
    module->Save();
  });
  EXPECT_EQ(listed, (std::vector<std::string>{label + "Parameters", label + "Oscilloscope"}));
  EXPECT_EQ(ItemCount(chosen), ClassCount(device));  // one class less, the journal's item more

  const std::string rma = (Folder / "rma.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedbackRMA(rma, Done); }));
  EXPECT_EQ(ItemCount(rma), ClassCount(device) + 1);
  RunPlain(module, [&] { module->Save(); });
  EXPECT_EQ(CheckedCast<TSLArray>(device->DataDict()->GetObjWithName(u"Items"))->GetCount(), ClassCount(device));
  EXPECT_EQ(asked, 1);

  answer = mrCancel;
  Journal.clear();
  const std::string cancelled = (Folder / "cancelled.vxc").string();
  bool ready = false;
  module->DataReady = [&](void*) { ready = true; };
  RunPlain(module, [&] {
    module->SetAdvSaveFlag(true);
    module->SetFileName(cancelled);
    module->Save();
  });
  EXPECT_TRUE(ready);
  EXPECT_TRUE(module->SaveAbort());
  EXPECT_FALSE(fs::exists(cancelled));
  EXPECT_EQ(Journal, (std::vector<std::string>{"Oscilloscope 4", "Oscilloscope 7"}));
}

// Commands that end as failed, each followed by one that works: an import aborted by
// an interface (no item is put, every interface hears the end), a configuration without
// items, a file that cannot be written (a folder is in its place), an interface that raises.
TEST_F(ConfigurationSequence, FailedCommandsLeaveTheServiceUsable) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim), FromJournal);
  TModuleService* module = Module(device);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedback(file, Done); }));
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  auto* dict = CheckedCast<TSLDictionary>(stored->GetData());

  FromJournal.AbortIn = dcPrepareImport;
  Journal.clear();
  ApplicationState().ImportSuccessFlag = true;
  module->SetDataDict(dict);
  RunPlain(module, [&] { module->LoadDict(); });
  EXPECT_EQ(Journal, (std::vector<std::string>{"Oscilloscope 4", "Oscilloscope 5 Data 0", "Oscilloscope 7"}));
  EXPECT_EQ(Boxes,
            std::vector<std::string>{"Error by configuration download!\rThe drive holds its previous configuration."});
  EXPECT_EQ(LoadsFinished, 1);
  EXPECT_FALSE(ApplicationState().ImportSuccessFlag);
  EXPECT_FALSE(module->ImportAborted());

  // A damaged item is named in the load's one box: a box of its own would come up on it.
  FromJournal.AbortIn = 0;
  FromJournal.Raise = dcPrepareImport;
  Boxes.clear();
  module->SetFileName(file);
  RunPlain(module, [&] { module->LoadDict(); });
  EXPECT_EQ(Boxes, std::vector<std::string>{"Error by configuration download!\rImporting aborted: '" + file +
                                            "' (broken data)\rThe drive holds its previous configuration."});

  FromJournal.Raise = 0;
  Journal.clear();
  Boxes.clear();
  CheckedCast<TSLArray>(dict->GetObjWithName(u"Items"))->Clear();
  RunPlain(module, [&] { module->LoadDict(); });
  EXPECT_EQ(Journal, (std::vector<std::string>{"Oscilloscope 4", "Oscilloscope 7"}));
  EXPECT_TRUE(module->ActionSuccess());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(LoadsFinished, 3);

  EXPECT_FALSE(Run([&](TConfigFeedback Done) {
    module->SaveAllWithFeedback(Folder.string(), Done);
  }));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("couldn't save file '", 0), 0u) << Boxes[0];

  FromJournal.Raise = dcGetData;
  EXPECT_FALSE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedback(file, Done); }));
  FromJournal.Raise = 0;
  fs::remove(file);
  EXPECT_TRUE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedback(file, Done); }));
  EXPECT_EQ(ItemCount(file), ClassCount(device) + 1);
}

// A write the drive refuses keeps nothing after it from the drive: the rest of its class
// and the load go on, which then fails naming it and what the drive holds. A script's
// load reports false; the project's open does not succeed and shows why.
TEST_F(ConfigurationSequence, ARefusedWriteFailsTheLoadAndTheRestArrives) {
  drivesim::TDriveSim source(
      {"--udp4", "--running=0", "--parameter=0x1000,2,0x0F,777", "--parameter=0x1234,2,0x0F,300"});
  drivesim::TDriveSim target({"--udp4", "--running=0"});
  TDevice* from = Login(Udp4Link(source), FromJournal);
  TDevice* to = Login(Udp4Link(target), ToJournal);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(from)->SaveAllWithFeedback(file, Done); }));
  const std::string refused = "Parameter 'Maximum acceleration' (UPID 1001h) was not written: status 80h";
  const std::string box =
      "Error by configuration download!\r" + refused + "\rThe drive holds part of the configuration.";

  target.Set("fail-writes=4097:1");
  EXPECT_FALSE(Run([&](TConfigFeedback Done) { Module(to)->LoadAllWithFeedback(file, Done); }));
  EXPECT_EQ(DriveValue(target, 0x1000), "09 03");  // 777, before the refused one
  EXPECT_EQ(DriveValue(target, 0x1234), "2C 01");  // 300, after it
  EXPECT_EQ(LoggedCount(box), 1);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  target.Set("fail-writes=4097:1");
  ApplicationState().ImportSuccessFlag = true;
  RunPlain(Module(to), [&] {
    Module(to)->SetDataDict(CheckedCast<TSLDictionary>(stored->GetData()));
    Module(to)->LoadDict();
  });
  EXPECT_FALSE(ApplicationState().ImportSuccessFlag);
  EXPECT_EQ(Boxes, std::vector<std::string>{box});
  EXPECT_EQ(ImportWarnings().Items().back().Msg, "The parameter could not be written to the destination system!");
}

// A load waits for the drive it stopped to stand, up to its time-out: a drive that keeps
// running fails the load, which says so; the user's Cancel ends the wait at once. Nothing
// is written either way.
TEST_F(ConfigurationSequence, ALoadWaitsForTheStopUntilItsTimeOutOrTheUsersCancel) {
  drivesim::TDriveSim source({"--udp4", "--running=0"});
  drivesim::TDriveSim target({"--udp4"});
  TDevice* from = Login(Udp4Link(source), FromJournal);
  TDevice* to = Login(Udp4Link(target), ToJournal);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(from)->SaveAllWithFeedback(file, Done); }));
  TModuleService* module = Module(to);
  module->StopTimeout = 300;
  // The user lets the load stop the drive.
  SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
    if (Buttons & MsgDlgButton(mbYes)) return mrYes;
    Boxes.push_back(WideToUtf8(Text));
    return mrOk;
  });
  std::size_t writes = 0;
  NewWrites(target, writes);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "time-out");
    Boxes.clear();
    bool idle = false;
    module->ResponseEvent = [&](void*) { idle = true; };
    module->SetFileName(file);
    module->LoadAll();
    EXPECT_TRUE(StepUntil([&] {
      target.Set("running=1");
      if (cancel && module->ExecuteState() == 6) Cancel();  // while it waits for the stop
      return idle;
    }));
    EXPECT_EQ(Boxes, std::vector<std::string>{std::string("Error by configuration download!\r") +
                                              (cancel ? "The load was cancelled." : "The drive did not stop.") +
                                              "\rThe drive holds its previous configuration."});
    for (const std::string& frame : NewWrites(target, writes)) EXPECT_EQ(frame.rfind("21", 0), 0u) << frame;
  }
}

// A configuration damaged anywhere is refused whole, before anything reaches the running
// drive: cut off at any of four places, or with one record of any item spoilt (its
// message names the item and the entry). The drive keeps its values and unit system and
// goes on running; the same file whole then loads.
TEST_F(ConfigurationSequence, ADamagedConfigurationIsRefusedBeforeAnythingReachesTheDrive) {
  drivesim::TDriveSim source({"--udp4", "--running=0", "--parameter=0x3000,2,0x0F,650", "--parameter=0x0800,2,0x0F,3"});
  drivesim::TDriveSim target({"--udp4"});
  TDevice* from = Login(Udp4Link(source), FromJournal);
  TDevice* to = Login(Udp4Link(target), ToJournal);
  const std::string file = (Folder / "drive.vxc").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(from)->SaveAllWithFeedback(file, Done); }));
  const std::string whole = FileText(file);
  auto* status = to->Sibling<TStatusService>("StatusService");
  auto* units = to->Sibling<TUnitService>("UnitService");
  ASSERT_TRUE(StepUntil([&] { return status->GetRunning(); }));
  const TUnitSystem system = units->GetUnitSystem();
  ASSERT_NE(system, usImperial);
  const std::string gain = Value(to, 12288);
  ASSERT_NE(gain, "650");
  std::size_t writes = 0;
  NewWrites(target, writes);
  const std::string damaged = (Folder / "damaged.vxc").string();
  // Loads Text, which the load must refuse with a box that names the file and each of
  // Reasons.
  const auto refused = [&](const std::string& Text, const std::vector<std::string>& Reasons) {
    SCOPED_TRACE(Reasons.front());
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << Text;
    Boxes.clear();
    EXPECT_FALSE(Run([&](TConfigFeedback Done) { Module(to)->LoadAllWithFeedback(damaged, Done); }));
    const std::string box = Boxes.empty() ? std::string("(no box)") : Boxes[0];
    EXPECT_EQ(box.rfind("Importing aborted: '" + damaged + "' (", 0), 0u) << box;
    for (const std::string& reason : Reasons) EXPECT_NE(box.find(reason), std::string::npos) << box;
    Steps(20);
    EXPECT_EQ(NewWrites(target, writes), std::vector<std::string>{});
    EXPECT_TRUE(status->GetRunning());
    EXPECT_EQ(units->GetUnitSystem(), system);
    EXPECT_EQ(Value(to, 12288), gain);
  };
  for (double share : {0.1, 0.5, 0.9, 0.999})
    refused(whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * share)), {"File corrupted!"});

  // One record of each parameter item spoilt, a different way for each.
  const struct {
    const char* What;
    bool OfAnInteger;  // spoils a record of an integer parameter, else the last record
    std::function<void(TSLDictionary& Record)> Spoil;
    const char* Reason;
  } spoils[] = {
      {"a value that is no number", true, [](TSLDictionary& R) { R.SetStrWithName(u"Data", u"12x"); },
       "'12x' is not a number"},
      {"a key missing", false, [](TSLDictionary& R) { R.RemoveObject(u"UUID"); }, "no object named UUID"},
      {"a minimum that is no number", true, [](TSLDictionary& R) { R.SetStrWithName(u"Min", u"low"); },
       "'low' is not a number"},
      {"a key of another type", false,
       [](TSLDictionary& R) { R.DefineObject(u"Attribute", MakeRef<TSLString>(u"15").get()); },
       "Invalid class typecast"},
  };
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  auto* items = CheckedCast<TSLArray>(CheckedCast<TSLDictionary>(stored->GetData())->GetObjWithName(u"Items"));
  const auto recordsOf = [](TSLObject* Item) {
    return CheckedCast<TSLArray>(CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(Item)->GetObjWithName(
                                                                u"ParameterTreeData"))
                                     ->GetObjWithName(u"DataArray"));
  };
  int spoilt = 0;
  for (int i = 0; i < items->GetCount(); ++i) {
    TDataItem item(CheckedCast<TSLDictionary>(items->GetObjAtIndex(i)));
    // A class saved empty (the safety parameters) names no tree and is never loaded.
    if (item.GetTypeName() != u"Parameters" || recordsOf(items->GetObjAtIndex(i))->GetCount() == 0) continue;
    // The last record, or the last of an integer parameter: the load would have written
    // every entry before it.
    TSLArray* records = recordsOf(items->GetObjAtIndex(i));
    int entry = records->GetCount() - 1;
    const auto* spoil = &spoils[spoilt++ % std::size(spoils)];
    if (spoil->OfAnInteger) {
      while (entry >= 0 && CheckedCast<TSLDictionary>(records->GetObjAtIndex(entry))->GetStrWithName(u"Min").empty())
        --entry;
      if (entry < 0) {  // a class without integers
        spoil = &spoils[1];
        entry = records->GetCount() - 1;
      }
    }
    SCOPED_TRACE(spoil->What);
    TRef<TSLDictionary> copy(CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(stored->GetData())->CopyObject()));
    TSLArray* copyRecords = recordsOf(CheckedCast<TSLArray>(copy->GetObjWithName(u"Items"))->GetObjAtIndex(i));
    spoil->Spoil(*CheckedCast<TSLDictionary>(copyRecords->GetObjAtIndex(entry)));
    const std::string name = WideToUtf8(item.GetDataName());
    refused(Text(copy.get()),
            {"item '" + name + "' of type 'Parameters', entry " + std::to_string(entry + 1), spoil->Reason});
  }
  EXPECT_GE(spoilt, 4);

  // Whole, the same file loads: the drive stops first and takes every value.
  EXPECT_TRUE(Run([&](TConfigFeedback Done) { Module(to)->LoadAllWithFeedback(file, Done); }));
  EXPECT_EQ(Value(to, 12288), "650");
  EXPECT_EQ(units->GetUnitSystem(), usImperial);
}

// A class with a value that cannot be given in its file (a double of 1E10 in a unit
// scaled by 1E300 goes past the largest number) fails the whole save: the message names
// the parameter, the save ends failed and writes no file, where a class cut short at
// that value once went into the file as a success.
TEST_F(ConfigurationSequence, AClassWithAValueThatCannotBeSavedFailsTheSave) {
  CopyFirmware([](const std::string& Name, std::string& Contents) {
    if (!Name.starts_with("VXAPSERVO")) return;
    const std::string units = "/Units [A\r\n";
    Contents.insert(Contents.find(units) + units.size(),
                    "  [D /UUID 90 /UnitName 'Huge' /SICaption 'h' /SIOffset 0.0 /SIScale 1.0E300\r\n"
                    "      /MetricCaption 'h' /MetricOffset 0.0 /MetricScale 1.0\r\n"
                    "      /ImperialCaption 'h' /ImperialOffset 0.0 /ImperialScale 1.0]\r\n");
    const std::string root = "[A 65584 1 'Servo' 255 0 '']]\r\n";
    Contents.insert(Contents.find(root) + root.size(),
                    "  [R [D:DOUBLEIEEE754 /UPID 12321 /Level 2 /Caption 'Huge ratio' /Permission 127 /AddrUsage 15 "
                    "/UseVFlag '' /UUID 90 /MinValue -4503599627370496 /MaxValue 9218868437227405312 /DefValue 0]\r\n"
                    "     [A 12321 2 'Huge ratio' 127 15 '' 90 -4503599627370496 9218868437227405312 0]]\r\n");
  });
  drivesim::TDriveSim sim({"--udp4", "--parameter=12321,8,0x0F,0x4202A05F20000000"});
  TDevice* device = Login(Udp4Link(sim), FromJournal);
  const std::string file = (Folder / "cut.vxc").string();
  EXPECT_FALSE(Run([&](TConfigFeedback Done) { Module(device)->SaveAllWithFeedback(file, Done); }));
  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Parameter 'Servo\\Huge ratio' (UPID 3021h) could not be saved: ", 0), 0u) << Boxes[0];
  EXPECT_TRUE(Logged("could not be saved"));
}

}  // namespace

