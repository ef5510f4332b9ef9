// The command table service on a drive of the bundled profile, logged in to drivesim
// over UDP with the bundled description files, motion command list and transfer
// scripts: the table read at login, three chained entries written into the drive's
// table memory and its flash as 64-byte images, which drivesim's own decoding of its
// flash shows word by word, read back after a reboot, and the
// question before a configuration is saved while the table on the PC differs.
#include <gtest/gtest.h>

#include <chrono>

#include "CommandTableFixture.h"
#include "CommandTableMemory.h"
#include "EventLoopWatchdog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/tasks/ExecuteControls.h"
#include "sl/values/Arrays.h"

namespace {

using namespace vt;

TEST_F(CommandTableDrive, DownloadedEntriesLieInTheFlashAndComeBackAfterAReboot) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetMaxNumOfEntries(), 255);
  EXPECT_FALSE(table->GetCommandTableEntry(1).FCmdExistingOnPC);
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

  // drivesim's own decoding of its flash: each entry's next, header, name and words;
  // entries 1 to 3, then the sample table's three.
  const std::vector<std::string> dumped = DriveTable(sim, "flash");
  ASSERT_EQ(dumped.size(), 6u);
  EXPECT_EQ(dumped[2].rfind("entry 3 next 1 header 0100 name 'Move3' pars 12345678 ", 0), 0u) << dumped[2];
  EXPECT_EQ(dumped, TableLines(*table));

  const std::string before = Text(*table);
  sim.Set("reboot=1");
  table->Upload(false);
  ASSERT_TRUE(StepUntil([&] { return table->GetReady(); }));
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  EXPECT_EQ(Text(*table), before);
  EXPECT_EQ(table->GetCommandTableEntry(2).FMotionCmdParValueList[0].FActInt64Value, -3000);
}

// A drive that reboots between the table's writes and its save keeps its old table in
// both memories: the download is a failure shown, and the table stays to be downloaded.
TEST_F(CommandTableDrive, ADownloadTheDriveLostBeforeItsSaveIsReportedFailed) {
  drivesim::TDriveSim sim({"--udp4", "--reboot-before-save=1"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  const std::vector<std::string> old = DriveTable(sim, "flash");
  Define(*table, 1, 5000, -1);
  auto* module = table->ModuleService();
  module->SetImportAborted(false);
  int responses = 0;
  table->Download(false, [&](void*) { ++responses; });
  ASSERT_TRUE(StepUntil([&] { return responses == 1 && table->GetReady(); }));
  EXPECT_TRUE(table->Modified());
  EXPECT_TRUE(module->ImportAborted());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("the drive does not hold the command table sent"), std::string::npos) << Messages[0];
  EXPECT_EQ(DriveTable(sim, "ram"), old);
  EXPECT_EQ(DriveTable(sim, "flash"), old);
  // Tried again, it is held.
  table->Download(false, [&](void*) { ++responses; });
  ASSERT_TRUE(StepUntil([&] { return responses == 2 && table->GetReady(); }));
  EXPECT_FALSE(table->Modified());
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(DriveTable(sim, "flash"), TableLines(*table));
}

// A logout under a long download (the whole table over a serial line at 38400 baud)
// stops it after the chunk on its way: the device goes at once, the caller hears the
// download ended unfinished, and the user is told of no failure.
TEST_F(CommandTableDrive, ALogoutStopsARunningDownloadAndCompletes) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400"});
  TCommandTableService* table = Login(PtyLink(sim), u"GUEST");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(StepUntil([&] { return table->GetReady(); }));
  Define(*table, 1, 5000, -1);
  auto* module = table->ModuleService();
  module->SetImportAborted(false);
  int responses = 0;
  bool aborted = false;  // the module service is gone with the device after the logout
  table->Download(false, [&](void*) {
    ++responses;
    aborted = module->ImportAborted();
  });
  ASSERT_TRUE(StepUntil([&] { return table->TransferPercent() > 0; }));
  const auto asked = std::chrono::steady_clock::now();
  LogOut(table->Device());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, test::MaxCancelTime);
  EXPECT_EQ(responses, 1);
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// The drive's sample table comes up at login with the bundled list's commands: a move
// out sequenced to a move back, and a homing; the entries before it are free.
TEST_F(CommandTableDrive, TheDrivesSampleTableIsReadAtLogin) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(StepUntil([&] { return table->GetReady(); }));
  EXPECT_FALSE(table->Modified());
  for (const drivesim::TSampleEntry& sample : drivesim::SampleCommandTable()) {
    SCOPED_TRACE(sample.Name);
    const TCommandTableEntry& entry = table->GetCommandTableEntry(sample.N);
    ASSERT_TRUE(entry.FCmdExistingOnPC);
    EXPECT_EQ(entry.FCmdName, sample.Name);
    ASSERT_NE(entry.FMotionCmd, table->CustomMotionCmd());
    EXPECT_EQ(entry.FMotionCmd->FMasterID << 8 | entry.FMotionCmd->FSubID << 4, sample.Header);
    EXPECT_EQ(entry.FNextSeqCmdID, sample.Next);
    for (std::size_t i = 0; i < sample.Words.size(); ++i)
      EXPECT_EQ(entry.FMotionCmdParValueList.at(i).FActInt64Value, sample.Words[i]);
  }
  for (int n = 1; n < drivesim::SampleCommandTable().front().N; ++n)
    EXPECT_FALSE(table->GetCommandTableEntry(n).FCmdExistingOnPC) << n;
}

TEST_F(CommandTableDrive, SavingAChangedTableAsksFirstAndADeletedTableEmptiesTheDrive) {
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
  Dialogs.clear();
  EXPECT_TRUE(table->DeleteTable());
  EXPECT_FALSE(table->GetCmdsExistingOnPC());
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();  // the window asks about the drive's table
  table->Download(false, nullptr);
  ASSERT_TRUE(StepUntil([&] { return table->GetReady() && !table->Modified(); }));
  EXPECT_EQ(Memory(sim, "flash", 0x140000, 4), "FFFFFFFF");
}

TEST_F(CommandTableDrive, ATableOfAnotherVersionIsNamedAndNotLoaded) {
  InstallScripts("[B pop pop pop pop pop /InfoDict /Type 'Command Table' /Version 2 2 cdict "
                 "/DataDict /CommandTableArray [A [D /EntryDefined #1 ] ] 1 cdict 2 cdict ]");
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Dialogs,
            (std::vector<std::string>{"There is a Command Table Object on the Drive. But Object Version is "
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
