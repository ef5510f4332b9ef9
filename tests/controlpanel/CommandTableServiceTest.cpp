// The command table service on a drive of the bundled profile, logged in to drivesim
// over UDP with the bundled description files, motion command list and transfer
// scripts: the table read at login, three chained entries written into the drive's
// table memory and its flash as 64-byte images, read back after a reboot, and the
// question before a configuration is saved while the table on the PC differs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Launcher.h"
#include "LogDriveFixture.h"
#include "controlpanel/CommandTableService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "platform/Dialogs.h"
#include "runtime/ExecuteControls.h"
#include "runtime/ProgramFolders.h"
#include "runtime/SettingsTree.h"
#include "sl/values/Arrays.h"

namespace {

using namespace vt;

std::string Bundled(const std::filesystem::path& Name) {
  std::ifstream in(std::filesystem::path(VT_DATA_DIR) / Name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CommandTableDrive : public LogDriveFixture {
 protected:
  void SetUp() override {
    LogDriveFixture::SetUp();
    ControlPanelManager = std::make_unique<TControlPanelManager>();
    CommandTableManager = std::make_unique<TCommandTableManager>();
    DeviceManager()->RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TControlPanelService>());
    DeviceManager()->RegisterServiceClass("CommandTableService", DeviceServiceClassOf<TCommandTableService>());
    WriteFile("MCData\\MotionCmdList.csv", Bundled("MCData/MotionCmdList.csv"));
    InstallScripts(Script("CommandTableReader.sct"));
    // The drive's profile names the service here; the bundled one does not yet.
    auto* services = CheckedCast<TSLArray>(ProgramRegistry->GetDictKey("Devices\\Profiles\\VorlixOnline")
                                               ->GetObjWithName(u"Services"));
    auto entry = MakeRef<TSLDictionary>();
    entry->SetStrWithName(u"Name", u"CommandTableService");
    entry->SetStrWithName(u"Profile", u"Devices\\Services\\CommandTableService");
    services->AddObject(entry.get());
    AppDataDirLocal = WorkDir;
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Dialogs.push_back(WideToUtf8(Text));
      return Answer;
    });
  }
  void TearDown() override {
    SetMessageDlgHandler(nullptr);
    LogDriveFixture::TearDown();
    CommandTableManager.reset();
    ControlPanelManager.reset();
  }

  static std::string Script(const char* Name) {
    return Bundled(std::filesystem::path("Archives/CommandTable") / Name);
  }
  void InstallScripts(const std::string& Reader) {
    WriteFile("Archives\\CommandTable.sla", test::ArchiveEntryBytes("CommandTableReader.sct", Reader) +
                                                 test::ArchiveEntryBytes("CommandTableWriter.sct",
                                                                         Script("CommandTableWriter.sct")));
  }
  TCommandTableService* Login(const drivesim::TDriveSim& Sim) {
    TDevice* device = LoginDevice(Udp4Link(Sim));
    auto* table = device->Sibling<TCommandTableService>("CommandTableService");
    EXPECT_NE(table, nullptr);
    if (table) EXPECT_EQ(table->ServiceStatus(), dsStarted);
    return table;
  }
  // Entry N: an absolute move to Target, then entry Next.
  static void Define(TCommandTableService& Table, int N, std::int64_t Target, std::int32_t Next) {
    const TMotionCmd* move = Table.GetCTMotionCmdWithID(1, 0);
    ASSERT_NE(move, nullptr);
    std::vector<TMotionCmdParValue> values;
    Table.InitMotionCmdParListForNewCmd(move, values);
    values[0].FActInt64Value = Target;
    Table.SetTableEntryData(N, "Move" + std::to_string(N), move, values, Next);
  }
  static std::string Text(const TCommandTableService& Table) {
    auto dict = MakeRef<TSLDictionary>();
    Table.SaveTableToDict(*dict);
    return StorageManager->EncodeObjectToString(dict.get());
  }
  // The bytes of a memory range of the drive, as drivesim logs them, without blanks.
  static std::string Memory(drivesim::TDriveSim& Sim, const char* Kind, std::uint32_t Address, std::size_t Count) {
    char line[64];
    std::snprintf(line, sizeof line, "memory=%s,0x%X,%zu", Kind, Address, Count);
    Sim.Set(line);
    char mark[48];
    std::snprintf(mark, sizeof mark, "memory %08X: ", Address);
    std::string found;
    for (const std::string& l : Sim.LogLines())
      if (const auto at = l.find(mark); at != std::string::npos) found = l.substr(at + std::strlen(mark));
    std::erase(found, ' ');
    return found;
  }

  std::vector<std::string> Dialogs;
  TModalResult Answer = mrOk;
};

TEST_F(CommandTableDrive, DownloadedEntriesLieInTheFlashAndComeBackAfterAReboot) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetMaxNumOfEntries(), 255);
  EXPECT_FALSE(table->GetCmdsExistingOnPC());
  Define(*table, 1, 5000, 2);
  Define(*table, 2, -3000, -1);
  Define(*table, 3, 0x12345678, 1);
  EXPECT_TRUE(table->Modified());
  int responses = 0;
  table->Download(false, [&](void*) { ++responses; });
  ASSERT_TRUE(StepUntil([&] { return responses == 1 && table->GetReady(); }));
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  EXPECT_FALSE(table->Modified());

  // Entry 3 in the third slot: version, next 1, header 0100h, the target 12345678h at
  // parameter byte 0, the name at word 9's high half, the reserved words.
  const std::string flash = Memory(sim, "flash", 0x140000, 192).substr(2 * 128);
  ASSERT_EQ(flash.size(), 128u) << Memory(sim, "flash", 0x140000, 192);
  EXPECT_EQ(flash.substr(0, 16), "01A701000001" "7856");
  EXPECT_EQ(flash.substr(16, 4), "3412");
  EXPECT_EQ(flash.substr(76, 20), "4D6F766533000000" "0000");
  EXPECT_EQ(flash.substr(108), std::string(20, 'F'));

  const std::string before = Text(*table);
  sim.Set("reboot=1");
  table->Upload(false);
  ASSERT_TRUE(StepUntil([&] { return table->GetReady(); }));
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  EXPECT_EQ(Text(*table), before);
  EXPECT_EQ(table->GetCommandTableEntry(2).FMotionCmdParValueList[0].FActInt64Value, -3000);
}

TEST_F(CommandTableDrive, SavingAChangedTableAsksFirstAndDeletingOffersTheDrive) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->SaveAbortCheck());
  Define(*table, 1, 1, -1);
  for (const auto& [answer, goesOn] : {std::pair{mrYes, true}, {mrAbort, false}}) {
    Answer = answer;
    Dialogs.clear();
    EXPECT_EQ(table->SaveAbortCheck(), goesOn);
    EXPECT_EQ(Dialogs.size(), 1u);
  }
  Answer = mrYes;
  table->DeleteTable();
  EXPECT_FALSE(table->GetCmdsExistingOnPC());
  ASSERT_TRUE(StepUntil([&] { return table->GetReady() && !table->Modified(); }));
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 4), "FFFFFFFF");
}

TEST_F(CommandTableDrive, ATableOfAnotherVersionIsNamedAndNotLoaded) {
  InstallScripts("[B pop pop pop pop pop /InfoDict /Type 'Command Table' /Version 2 2 cdict "
                 "/DataDict /CommandTableArray [A [D /EntryDefined #1 ] ] 1 cdict 2 cdict ]");
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Dialogs, (std::vector<std::string>{"There is a Command Table Object on the Drive. But Object Version is "
                                               "not compatible!\r\rVersion on the drive: 2\rExpected Version : 1 (or older)"}));
  EXPECT_FALSE(table->GetCmdsExistingOnPC());
  EXPECT_FALSE(table->Modified());
}

// A configuration's table loaded into an online drive is written into it once, at the
// load's end, which waits for it.
TEST_F(CommandTableDrive, AConfigurationLoadWritesTheTableOnceAtItsEnd) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  Define(*table, 7, 700, -1);
  TDataInterface* data = table->DataInterface();
  TDataItem item;
  item.CreateDataDict();
  data->GetDataInfo(0, &item);
  EXPECT_EQ(WideToAnsi(item.GetDataName()), "Command Table");
  TExecuteControl control;
  control.SetData(&item);
  control.SetCommand(dcGetData);
  data->Execute(&control);
  table->DeleteTableEntry(7);
  for (TDataCommand command : {dcBegin, dcPutData, dcEnd}) {
    control.SetCommand(command);
    data->Execute(&control);
  }
  EXPECT_TRUE(table->Modified());
  EXPECT_EQ(control.Status(), 1);
  EXPECT_NE(control.WaitingObject(), nullptr);
  ASSERT_TRUE(StepUntil([&] { return table->GetReady() && !table->Modified(); }));
  EXPECT_EQ(control.WaitingObject(), nullptr);
  data->Execute(&control);
  EXPECT_EQ(control.Status(), 0);
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 7 * 64).substr(2 * 6 * 64, 4), "01A7");
  int saves = 0;
  for (const std::string& frame : FramesIn(sim, "udp4-0")) saves += frame.starts_with("94 08") ? 1 : 0;
  EXPECT_EQ(saves, 1);
}

}  // namespace
