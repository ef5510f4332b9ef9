// The command table's raw-data blocks on a logged-in drive's service: the golden block of
// an entry "Move" in both number forms, a round trip of the hexadecimal form, a raw
// header of unknown ids read as the custom command, and a file whose entry ID lies
// outside the table, which leaves the table as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CommandTableFixture.h"
#include "platform/AtomicFile.h"
#include "platform/TextConversion.h"

namespace {

using namespace vt;

class CommandTableRawData : public CommandTableDrive {
 protected:
  // The lines the service writes into a new file.
  std::vector<std::string> Written(const TCommandTableService& Table, bool Hex) {
    const std::string file = (Folder / "table.pvl").string();
    TAtomicFile out(file);
    Table.WriteRawDataToFile(out, Hex);
    out.Commit();
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static std::vector<AnsiString> Ansi(const std::vector<std::string>& Lines) { return {Lines.begin(), Lines.end()}; }
  // Entry 1: "Move", an absolute move with every parameter byte 0 and no next entry.
  static void DefineMove(TCommandTableService& Table) {
    const TMotionCmd* move = Table.GetCTMotionCmdWithID(1, 0);
    std::vector<TMotionCmdParValue> values;
    Table.InitMotionCmdParListForNewCmd(move, values);
    for (TMotionCmdParValue& value : values) value.FActInt64Value = 0;
    Table.SetTableEntryData(1, "Move", move, values, -1);
  }
};

TEST_F(CommandTableRawData, AMoveEntryIsWrittenAsItsWordsInBothForms) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  DefineMove(*table);
  const std::vector<std::string> hex = Written(*table, true);
  const std::vector<std::string> expected = {
      "",
      "@StartObject,CommandTableEntry",
      "@EntryName,Move",
      "@EntryID,1",
      "@StartData",
      "@Value, @Description",
      "FFFFA701h, LowWord = Entry Version ID (fix A701h)/ HighWord = Sequenced Entry ID(None)",
      "00000100h, LowWord: Motion Cmd Header(010xh=Absolute Move)/ HighWord: Motion Cmd Par Byte 0..1",
      "00000000h, Motion Cmd Par Byte 2..5",
      "00000000h, Motion Cmd Par Byte 6..9",
      "00000000h, Motion Cmd Par Byte 10..13",
      "00000000h, Motion Cmd Par Byte 14..17",
      "00000000h, Motion Cmd Par Byte 18..21",
      "00000000h, Motion Cmd Par Byte 22..25",
      "00000000h, Motion Cmd Par Byte 26..29",
      "6F4D0000h, LowWord: Motion Cmd Par Byte 30..31/ HighWord: Entry Name AnsiCharacter 0..1",
      "00006576h, Entry Name AnsiCharacter 2..5",
      "00000000h, Entry Name AnsiCharacter 6..9",
      "00000000h, Entry Name AnsiCharacter 10..13",
      "FFFF0000h, LowWord: Entry Name AnsiCharacter 14..15/ HighWord: Reserved for future use",
      "FFFFFFFFh, Reserved for future use",
      "FFFFFFFFh, Reserved for future use",
      "@EndData",
      "@EndObject"};
  // The Move block, then those of the drive's sample table from entry 20 on.
  ASSERT_EQ(hex.size(), 4 * expected.size());
  EXPECT_EQ(std::vector<std::string>(hex.begin(), hex.begin() + 24), expected);
  EXPECT_EQ(hex[24 + 2], "@EntryName,Sample Out");
  EXPECT_EQ(hex[24 + 6].substr(0, 10), "0015A701h,");
  const std::vector<std::string> dec = Written(*table, false);
  ASSERT_EQ(dec.size(), hex.size());
  EXPECT_EQ(dec[6], "4294944513, LowWord = Entry Version ID (fix A701h)/ HighWord = Sequenced Entry ID(None)");
  EXPECT_EQ(dec[7].substr(0, 4), "256,");
  EXPECT_EQ(dec[8], "0, Motion Cmd Par Byte2..5");
  // Decimal words are no data for the reader: the entry comes back without its command.
  ASSERT_TRUE(table->SetCTValue_PVL(Ansi(dec)));
  const TCommandTableEntry& back = table->GetCommandTableEntry(1);
  EXPECT_NE(back.FMotionCmd, table->GetCTMotionCmdWithID(1, 0));
}

TEST_F(CommandTableRawData, TheHexadecimalFormReadsBackAndABadEntryIDKeepsTheTable) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  const TMotionCmd* move = table->GetCTMotionCmdWithID(1, 0);
  std::vector<TMotionCmdParValue> values;
  table->InitMotionCmdParListForNewCmd(move, values);
  values[0].FActInt64Value = -123456;
  values[1].FActInt64Value = 250000;
  table->SetTableEntryData(4, "A name of twenty ch", move, values, 9);
  table->SetTableEntryData(9, "Nine", move, values, -1);
  std::vector<std::string> lines = Written(*table, true);
  EXPECT_EQ(lines[2], "@EntryName,A name of twenty ch");
  table->DeleteTableEntry(9);
  table->SetTableEntryData(7, "Gone", move, values, -1);
  ASSERT_TRUE(table->SetCTValue_PVL(Ansi(lines)));
  EXPECT_FALSE(table->GetCommandTableEntry(7).FCmdExistingOnPC);
  const TCommandTableEntry& four = table->GetCommandTableEntry(4);
  ASSERT_TRUE(four.FCmdExistingOnPC);
  EXPECT_EQ(four.FCmdName, "A name of twenty");
  EXPECT_EQ(four.FNextSeqCmdID, 9);
  EXPECT_EQ(four.FMotionCmd, move);
  EXPECT_EQ(four.FMotionCmdParValueList[0].FActInt64Value, -123456);
  EXPECT_EQ(four.FMotionCmdParValueList[1].FActInt64Value, values[1].FActInt64Value);
  EXPECT_TRUE(table->GetCommandTableEntry(9).FCmdExistingOnPC);

  // A raw header 1230h: ids the catalogue does not hold make the custom command.
  std::vector<std::string> custom = lines;
  custom.resize(24);
  custom[7] = "00001230h, LowWord: Motion Cmd Header";
  ASSERT_TRUE(table->SetCTValue_PVL(Ansi(custom)));
  const TCommandTableEntry& raw = table->GetCommandTableEntry(4);
  ASSERT_TRUE(raw.FCmdExistingOnPC);
  EXPECT_EQ(raw.FMotionCmd, table->CustomMotionCmd());
  EXPECT_EQ(raw.FCustomMotionCmdMasterID, 0x12);
  EXPECT_EQ(raw.FCustomMotionCmdSubID, 3);
  EXPECT_FALSE(table->GetCommandTableEntry(9).FCmdExistingOnPC);

  // An entry ID beyond the table: named, and nothing changes.
  std::vector<std::string> bad = lines;
  bad[3] = "@EntryID,300";
  EXPECT_THROW(
      {
        try {
          table->SetCTValue_PVL(Ansi(bad));
        } catch (const Exception& e) {
          EXPECT_NE(std::string(e.what()).find("300"), std::string::npos) << e.what();
          throw;
        }
      },
      Exception);
  EXPECT_EQ(table->GetCommandTableEntry(4).FMotionCmd, table->CustomMotionCmd());
  // No block: the table stays.
  EXPECT_FALSE(table->SetCTValue_PVL({"@FileType,PVL", "@FormatVersion,1"}));
  EXPECT_TRUE(table->GetCommandTableEntry(4).FCmdExistingOnPC);
}

}  // namespace
