// The command table's raw-data blocks on a logged-in drive's service: the golden block of
// an entry "Move" in both number forms, a round trip of the hexadecimal form, a raw
// header of unknown ids read as the custom command, and files the table refuses whole,
// leaving it as it was: an entry ID outside the table or missing, a block cut short, a
// lost or doubled word, the decimal form.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "CommandTableFixture.h"
#include "DamageSweep.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "parameters/data/RawDataImport.h"
#include "platform/AtomicFile.h"
#include "platform/TextConversion.h"
#include "runtime/files/TextLinesFile.h"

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
  // The table read from Lines, as the raw-data import takes it; false when they hold none.
  static bool Import(TCommandTableService& Table, const std::vector<std::string>& Lines) {
    const TRef<TSLDictionary> read = Table.ReadCTValue_PVL(Ansi(Lines));
    if (read) Table.LoadTableFromDict(*read);
    return static_cast<bool>(read);
  }
  // The top or the bottom raw value of a parameter type (an unsigned one's bottom is 2^31,
  // the first beyond the signed range); a float's bits.
  static std::int64_t Extreme(TParType Type, bool Top) {
    switch (Type) {
      case SInt32: return Top ? INT32_MAX : INT32_MIN;
      case UInt32: return Top ? 0xFFFFFFFF : 0x80000000;
      case SInt16: return Top ? 32767 : -32768;
      case Uint16: return Top ? 65535 : 0;
      default: return Top ? 0x7F7FFFFF : 0xFF7FFFFF;  // the largest finite floats
    }
  }
  static void Clear(TCommandTableService& Table) {
    for (int n = 1; n <= Table.GetMaxNumOfEntries(); ++n) Table.DeleteTableEntry(n);
  }
  // The absolute move, with its parameters as a new entry starts them.
  static std::pair<const TMotionCmd*, std::vector<TMotionCmdParValue>> NewMove(TCommandTableService& Table) {
    const TMotionCmd* move = Table.GetCTMotionCmdWithID(1, 0);
    std::vector<TMotionCmdParValue> values;
    Table.InitMotionCmdParListForNewCmd(move, values);
    return {move, values};
  }
  // Entry 1: "Move", an absolute move with every parameter byte 0 and no next entry.
  static void DefineMove(TCommandTableService& Table) {
    auto [move, values] = NewMove(Table);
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
}

TEST_F(CommandTableRawData, TheHexadecimalFormReadsBackAndABadEntryIDKeepsTheTable) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  auto [move, values] = NewMove(*table);
  values[0].FActInt64Value = -123456;
  values[1].FActInt64Value = 250000;
  table->SetTableEntryData(4, "A name of twenty ch", move, values, 9);
  table->SetTableEntryData(9, "Nine", move, values, -1);
  std::vector<std::string> lines = Written(*table, true);
  EXPECT_EQ(lines[2], "@EntryName,A name of twenty ch");
  table->DeleteTableEntry(9);
  table->SetTableEntryData(7, "Gone", move, values, -1);
  ASSERT_TRUE(Import(*table, lines));
  EXPECT_FALSE(table->GetCommandTableEntry(7).FCmdExistingOnPC);
  const TCommandTableEntry& four = table->GetCommandTableEntry(4);
  ASSERT_TRUE(four.FCmdExistingOnPC);
  EXPECT_EQ(four.FCmdName, "A name of twenty");
  EXPECT_EQ(four.FNextSeqCmdID, 9);
  // No next entry: FFFFh as written, above the table as every view takes it.
  EXPECT_EQ(table->GetCommandTableEntry(9).FNextSeqCmdID, 0xFFFF);
  EXPECT_EQ(four.FMotionCmd, move);
  EXPECT_EQ(four.FMotionCmdParValueList[0].FActInt64Value, -123456);
  EXPECT_EQ(four.FMotionCmdParValueList[1].FActInt64Value, values[1].FActInt64Value);
  EXPECT_TRUE(table->GetCommandTableEntry(9).FCmdExistingOnPC);

  // A raw header 1230h: ids the catalogue does not hold make the custom command.
  std::vector<std::string> custom = lines;
  custom.resize(24);
  custom[7] = "00001230h, LowWord: Motion Cmd Header";
  ASSERT_TRUE(Import(*table, custom));
  const TCommandTableEntry& raw = table->GetCommandTableEntry(4);
  ASSERT_TRUE(raw.FCmdExistingOnPC);
  EXPECT_EQ(raw.FMotionCmd, table->CustomMotionCmd());
  EXPECT_EQ(raw.FCustomMotionCmdMasterID, 0x12);
  EXPECT_EQ(raw.FCustomMotionCmdSubID, 3);
  EXPECT_FALSE(table->GetCommandTableEntry(9).FCmdExistingOnPC);

  // No block: the table stays.
  EXPECT_FALSE(Import(*table, {"@FileType,PVL", "@FormatVersion,1"}));
  EXPECT_TRUE(table->GetCommandTableEntry(4).FCmdExistingOnPC);
}

// Each broken block refuses the whole file with a message naming its entry, and the
// table stays as it was. Block 1 is entry 4's, block 2 entry 9's (lines 24 to 47).
TEST_F(CommandTableRawData, ABrokenBlockRefusesTheWholeFile) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  auto [move, values] = NewMove(*table);
  Clear(*table);
  table->SetTableEntryData(4, "Four", move, values, 9);
  table->SetTableEntryData(9, "Nine", move, values, -1);
  const std::vector<std::string> lines = Written(*table, true);
  ASSERT_EQ(lines.size(), 48u);
  table->SetTableEntryData(5, "Kept", move, values, -1);
  const std::string before = Text(*table);
  using TEdit = std::function<void(std::vector<std::string>&)>;
  const struct {
    const char* Case;
    TEdit Edit;
    const char* Message;
  } cases[] = {
      {"no entry ID: not entry 4's again", [](auto& L) { L.erase(L.begin() + 27); },
       "Entry block 2 could not be imported! Missing Entry ID!"},
      {"an entry ID beyond the table", [](auto& L) { L[3] = "@EntryID,300"; },
       "Entry with ID 300 could not be imported! Invalid Entry ID!"},
      {"a lost word", [](auto& L) { L.erase(L.begin() + 10); },
       "Entry with ID 4 could not be imported! 15 data words instead of 16!"},
      {"a doubled word", [](auto& L) { L.insert(L.begin() + 40, L[40]); },
       "Entry with ID 9 could not be imported! 17 data words instead of 16!"},
      {"no \"@EndData\"", [](auto& L) { L.erase(L.begin() + 22); },
       "Entry with ID 4 could not be imported! The block ends before its data!"},
      {"no \"@EndObject\"", [](auto& L) { L.erase(L.begin() + 23); },
       "Entry with ID 4 could not be imported! The block has no end mark!"},
      {"the last block cut", [](auto& L) { L.pop_back(); },
       "Entry with ID 9 could not be imported! The block has no end mark!"},
      {"the decimal form, which is not read back",
       [this, table](auto& L) { L = Written(*table, false); },
       "Entry with ID 4 could not be imported! Line 7 is no data word of eight hexadecimal digits and \"h,\"!"},
      {"a digit of a word damaged to a letter", [](auto& L) { L[8][4] = 'x'; },
       "Entry with ID 4 could not be imported! Line 9 is no data word of eight hexadecimal digits and \"h,\"!"},
      {"a digit of a word damaged to a blank", [](auto& L) { L[8][4] = ' '; },
       "Entry with ID 4 could not be imported! Line 9 is no data word of eight hexadecimal digits and \"h,\"!"},
      {"a version other than A701h", [](auto& L) { L[6][4] = '8'; },
       "Entry with ID 4 could not be imported! Unknown Entry Version ID!"},
      {"an entry ID given twice", [](auto& L) { L[27] = "@EntryID,4"; },
       "Entry with ID 4 could not be imported! The entry is in the file twice!"},
      {"an entry ID with a blank", [](auto& L) { L[27] = "@EntryID, 9"; },
       "Entry with ID 0 could not be imported! Invalid Entry ID!"},
      {"block 2's start line lost", [](auto& L) { L.erase(L.begin() + 25); },
       "The command table could not be imported! Line 26 stands outside an entry block: @EntryName,Nine"},
      {"block 2's start line damaged", [](auto& L) { L[25][1] = 'q'; },
       "The command table could not be imported! Line 27 stands outside an entry block: @EntryName,Nine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    std::vector<std::string> broken = lines;
    c.Edit(broken);
    try {
      Import(*table, broken);
      ADD_FAILURE() << "taken";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    EXPECT_EQ(Text(*table), before);
  }
}

// A table of five entries exported and cut after every line: every cut inside a block is
// refused, the table staying as it was; a cut between blocks leaves whole blocks, which
// only the raw-data file's end mark tells from a whole export.
TEST_F(CommandTableRawData, EveryCutInsideABlockIsRefused) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  Clear(*table);
  for (int n : {1, 2, 3, 7, 12}) Define(*table, n, 1000 * n, n == 12 ? -1 : n + 1);
  const std::vector<std::string> lines = Written(*table, true);
  ASSERT_EQ(lines.size(), 5 * 24u);
  ASSERT_TRUE(Import(*table, lines));
  const std::string before = Text(*table);
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> cut(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
    const bool between = n % 24 == 0 || n % 24 == 1;
    if (between) continue;
    EXPECT_THROW(Import(*table, cut), Exception) << "cut after line " << n;
    ASSERT_EQ(Text(*table), before) << "cut after line " << n;
  }
}

// The raw-data file of the table's blocks alone, as "Export Raw Data" writes it without
// parameters and curves: the head, the blocks, the end mark.
std::string RawDataFileOf(const std::vector<std::string>& Blocks) {
  std::string text = "@FileType,PVL\r\n@FormatVersion,2\r\n";
  for (const std::string& line : Blocks) text += line + "\r\n";
  return text + "@EndOfFile\r\n";
}

// A file of four entries (a target of 12.5 mm, the 32-bit limits, the last entry ID),
// damaged one way at a time and imported as the raw-data import does, the whole file
// checked first, into the online drive: each variant is refused, the table and the
// drive's flash as they were, or gives the valid file's table and has the drive hold it.
// A digit changed to another in a data word or an entry ID is another value the format
// carries no check for: those variants are left out.
TEST_F(CommandTableRawData, ADamagedFileIsRefusedOrReadAsTheValidFile) {
  drivesim::TDriveSim sim({"--udp4"});
  TCommandTableService* table = Login(sim);
  ASSERT_NE(table, nullptr);
  // The table and what the drive holds, once the import's download is through.
  const auto held = [&] {
    EXPECT_TRUE(StepUntil([&] { return table->GetReady() && !table->Modified(); }));
    std::string text = Text(*table);
    for (const std::string& entry : DriveTable(sim, "flash")) text += "\n" + entry;
    return text;
  };
  Clear(*table);
  Define(*table, 1, 12500, 2);
  Define(*table, 2, INT32_MIN, 255);
  Define(*table, 255, INT32_MAX, -1);
  auto [move, values] = NewMove(*table);
  table->SetCustomCmdTableEntryData(7, "Custom", 0xFF, 0x0F, values, 1);
  const std::vector<std::string> blocks = Written(*table, true);
  const std::string valid = RawDataFileOf(blocks);
  table->ImportRawData(table->ReadCTValue_PVL(Ansi(blocks)));
  const std::string fromValid = held();
  Clear(*table);
  table->SetTableEntryData(5, "Kept", move, values, -1);
  auto kept = MakeRef<TSLDictionary>();
  table->SaveTableToDict(*kept);
  table->ImportRawData(kept);
  const std::string before = held();
  const std::string file = (Folder / "damaged.pvl").string();
  test::TDamageTally tally("command table raw data");
  // Every fifth line: the blocks' 24 lines each come in one of the four blocks.
  for (const test::TDamage& damage : test::DamagedVariants(valid, 5)) {
    const std::size_t digit = test::DigitToDigitLine(damage);
    if (digit >= 3 && digit - 3 < blocks.size() &&
        (blocks[digit - 3].starts_with("@EntryID,") || blocks[digit - 3].find("h,") == 8))
      continue;
    SCOPED_TRACE(damage.What);
    std::ofstream(file, std::ios::binary) << damage.Text;
    bool refused = false;
    try {
      const std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(file));
      CheckRawDataFile(lines);
      const TRef<TSLDictionary> read = table->ReadCTValue_PVL(lines);
      refused = !read;
      table->ImportRawData(read);
    } catch (const std::exception&) {
      refused = true;
    }
    test::ExpectRefusedOrSame(refused, before, fromValid, held());
    tally.Add(refused);
    if (HasFailure()) break;
    if (!refused) table->ImportRawData(kept);
  }
}

// Every command of the catalogue as two entries, its parameters at the top and at the
// bottom of their types, with full-length names and next entries at the ends of the
// table, and a custom command of the highest ids, defined on drive A and downloaded,
// exported as raw data and imported into drive B: B holds A's table byte for byte.
TEST_F(CommandTableRawData, AnExportedTableComesBackWholeOnAnotherDrive) {
  drivesim::TDriveSim simA({"--udp4"}), simB({"--udp4"});
  TCommandTableService* a = Login(simA);
  TCommandTableService* b = Login(simB);
  ASSERT_TRUE(a && b);
  Clear(*a);
  const TMotionCmdCatalogue& catalogue = *a->Catalogue();
  int n = 0;
  for (int c = 0; c < catalogue.GetNoOfCTCategories(); ++c)
    for (const TMotionCmd* command : *catalogue.GetMotionCmdListOfCTCategory(c))
      for (bool top : {true, false}) {
        if (++n > 254) break;
        std::vector<TMotionCmdParValue> values;
        a->InitMotionCmdParListForNewCmd(command, values);
        for (TMotionCmdParValue& value : values) value.FActInt64Value = Extreme(value.FMotionCmdPar->FParType, top);
        const std::string name = std::to_string(n) + (top ? " top ~~~~~~~~~~~~~~" : " bottom ~~~~~~~~~~");
        a->SetTableEntryData(n, name, command, values, top ? 255 : n % 2 ? -1 : 1);
      }
  ASSERT_GT(n, 10);
  std::vector<TMotionCmdParValue> values;
  a->InitMotionCmdParListForNewCmd(a->GetCTMotionCmdWithID(1, 0), values);
  a->SetCustomCmdTableEntryData(255, "Custom ~~~~~~~~~~", 0xFF, 0x0F, values, 1);
  int responses = 0;
  a->Download(false, [&](void*) { ++responses; });
  ASSERT_TRUE(StepUntil([&] { return responses == 1 && a->GetReady(); }));

  const std::vector<std::string> lines = Written(*a, true);
  const TRef<TSLDictionary> read = b->ReadCTValue_PVL(Ansi(lines));
  ASSERT_TRUE(read);
  b->ImportRawData(read);
  ASSERT_TRUE(StepUntil([&] { return b->GetReady() && !b->Modified(); }));
  EXPECT_TRUE(Dialogs.empty()) << Dialogs.front();
  for (const char* memory : {"ram", "flash"}) {
    SCOPED_TRACE(memory);
    EXPECT_EQ(DriveTable(simB, memory), DriveTable(simA, memory));
    EXPECT_EQ(DriveTable(simB, memory).size(), std::min(n, 254) + 1u);
    const std::string bytes = Memory(simA, memory, 0x140000, 255 * 64);
    EXPECT_EQ(bytes.size(), 2 * 255 * 64u);
    EXPECT_EQ(Memory(simB, memory, 0x140000, 255 * 64), bytes);
  }
}

}  // namespace
