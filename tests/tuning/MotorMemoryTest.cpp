// The motor memory's entries, their naming, their write-back bytes, the addresses by
// protocol, the position/angle table and the two CSV files, on a small stand-in of the
// drive's descriptions.
#include <gtest/gtest.h>

#include <map>

#include "runtime/coding/Conversions.h"
#include "tuning/MotorMemory.h"
#include "tuning/MotorMemoryFiles.h"
#include "tuning/PosAngTable.h"

using namespace vt;

namespace {

// UPID 42 an unsigned 32-bit "Force" in N x 0.5, 100 an SInt16 "Offset", 200 an SInt8
// "Trim", 300 a string "Motor Name" of 10 bytes; variable 500 a string of 6, 600 a number.
class TNames final : public TMotorMemoryNames {
 public:
  std::optional<TMotParInfo> Parameter(std::int32_t UPID) const override {
    const auto it = Parameters.find(UPID);
    return it == Parameters.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<TMotVarInfo> Variable(std::int32_t UPID) const override {
    const auto it = Variables.find(UPID);
    return it == Variables.end() ? std::nullopt : std::optional(it->second);
  }
  // The fourth value is 0 for the unsigned Force, 2 for the SInt16 and 1 for the SInt8; the sign
  // extension test rests on it. The fifth is the factor and the sixth the unit of the scaled text.
  std::map<std::int32_t, TMotParInfo> Parameters{{42, {"Force", false, 0, 0, 0.5, "N"}},
                                                 {100, {"Offset", false, 0, 2, 1, "um"}},
                                                 {200, {"Trim", false, 0, 1, 1, ""}},
                                                 {300, {"Motor Name", true, 10, 0, 1, ""}}};
  // 600 is there as the counter-case: it is known, but its type is not MotVarTypeString, so a UPID
  // just after it must not be named as a piece of a string.
  std::map<std::int32_t, TMotVarInfo> Variables{{500, {"Serial", MotVarTypeString, 6}}, {600, {"Count", 3, 4}}};
};

// Turns spaced hex pairs into raw bytes, so the tests can write an entry in the order in which it
// is stored.
std::string Bytes(const char* Hex) { return BufToStr(Hex); }

// A configuration block of 32 production entries of UPID 7 and then Device.
TMotorMemoryBlocks Config(const std::vector<std::string>& Production, const std::vector<std::string>& Device) {
  // The number n runs on from Production into Device, since EvalConfig tells the two blocks apart
  // by it: 1 to 32 are production entries, 33 and up device entries. Production must therefore
  // hold exactly 32 entries, or the device entries land in the wrong list.
  TNames names;
  TMotorMemoryBlocks blocks;
  int n = 0;
  for (const auto* list : {&Production, &Device})
    for (const std::string& hex : *list) blocks.EvalConfig(++n, Bytes(hex.c_str()), names);
  return blocks;
}

// UPID 7 is in neither map of TNames, so these entries take up places without naming a parameter.
std::vector<std::string> Filler(int Count) { return std::vector<std::string>(Count, "01 00 00 00 07 00 00 04"); }

}  // namespace

// An entry is eight bytes: four of data, two of UPID, one of flags, one of size, with the low byte
// first in data and UPID. 78 56 34 12 is thus 0x12345678 = 305419896, and 2A 00 is UPID 42.
TEST(MotorMemory, InfoEntriesKeepEveryByte) {
  TNames names;
  TMotorMemoryBlocks b;
  b.EvalInfo(1, Bytes("78 56 34 12 2A 00 05 04"), names);
  // UPIDs FFFF and 0 both count as empty and are named "-", which keeps them apart from a UPID
  // that is set but not described, named "unknown".
  b.EvalInfo(2, Bytes("FF FF FF FF FF FF FF FF"), names);
  b.EvalInfo(3, Bytes("00 00 00 00 00 00 00 00"), names);
  b.EvalInfo(4, Bytes("01 02 03 04 39 30 11 02"), names);  // UPID 12345 is unknown
  const TMotParameter& known = b.InfoBlockList[0];
  EXPECT_EQ(known.FUPID, 42);
  // The virtual address counts from 0, the entry number from 1.
  EXPECT_EQ(known.FVirtAddr, 0);
  EXPECT_EQ(known.FName, "Force");
  EXPECT_EQ(known.FData, 305419896);
  EXPECT_EQ(known.FDataHex, "12345678");
  EXPECT_EQ(known.FFlags, "05");
  EXPECT_EQ(known.FSize, 4);
  const TMotParameter& empty = b.InfoBlockList[1];
  EXPECT_EQ(empty.FUPID, 0xFFFF);
  EXPECT_EQ(empty.FName, "-");
  EXPECT_EQ(empty.FDataHex, "FFFFFFFF");
  // FData is signed, so four bytes FF read as -1 even without a parameter; FDataHex keeps the bit
  // pattern.
  EXPECT_EQ(empty.FData, -1);
  EXPECT_EQ(empty.FFlags, "FF");
  EXPECT_EQ(empty.FSize, 255);
  EXPECT_EQ(b.InfoBlockList[2].FName, "-");
  EXPECT_EQ(b.InfoBlockList[3].FName, "unknown");
  EXPECT_EQ(b.InfoBlockList[3].FDataHex, "04030201");
  // Whatever the name, the write-back gives the bytes read.
  for (const auto& [entry, hex] : {std::pair{&b.InfoBlockList[1], "FF FF FF FF FF FF FF FF"},
                                   {&b.InfoBlockList[2], "00 00 00 00 00 00 00 00"},
                                   {&b.InfoBlockList[3], "01 02 03 04 39 30 11 02"}})
    EXPECT_EQ(DataforWriteBlock(*entry), Bytes(hex));
  // Three bytes are no whole entry: it is refused rather than filled up.
  EXPECT_THROW(b.EvalInfo(5, Bytes("01 02 03"), names), std::exception);
}

TEST(MotorMemory, SignExtensionOnlyInTheDeviceBlock) {
  // 31 fillers put the next entry at number 32, the last of the production block. The first device
  // entry carries the same bytes, so the two differ by their block alone.
  std::vector<std::string> production = Filler(31);
  production.push_back("FF FF 00 00 64 00 00 02");
  const TMotorMemoryBlocks b =
      Config(production, {"FF FF 00 00 64 00 00 02", "80 00 00 00 C8 00 00 01", "FF FF 00 00 2A 00 00 04",
                          "FF FF 00 00 07 00 00 02"});
  EXPECT_EQ(b.ProdBlockList.back().FData, 65535);
  // Configuration entries follow the 32 info entries: number 32 has address 31 + 32 = 63, and the
  // device block starts at 64.
  EXPECT_EQ(b.ProdBlockList.back().FVirtAddr, 63);
  EXPECT_EQ(b.DeviceBlockList[0].FData, -1);
  EXPECT_EQ(b.DeviceBlockList[0].FVirtAddr, 64);
  EXPECT_EQ(b.DeviceBlockList[0].FScaleData, "-1 um");
  // The SInt8 takes its sign from bit 7: 0x80 becomes -128.
  EXPECT_EQ(b.DeviceBlockList[1].FData, -128);
  EXPECT_EQ(b.DeviceBlockList[2].FData, 65535);           // unsigned
  // 65535 x 0.5 = 32767.5.
  EXPECT_EQ(b.DeviceBlockList[2].FScaleData, "32767.5 N");
  // The size of 2 bytes alone does not bring a sign extension; it takes a parameter of a signed
  // type.
  EXPECT_EQ(b.DeviceBlockList[3].FData, 65535);           // names no parameter
  EXPECT_EQ(b.DeviceBlockList[3].FName, "-");
  EXPECT_EQ(b.DeviceBlockList[3].FScaleData, "");
  const auto rows = MotorBlockRows(b.DeviceBlockList, false);
  EXPECT_EQ(rows[0], (TMotGridRow{"VirtAddr", "UPID", "Name", "Data", "DataHex", "Flags", "Size"}));
  EXPECT_EQ(rows[1], (TMotGridRow{"64", "100", "Offset", "-1 um", "0000FFFF", "00", "2"}));
  // With no scaled text the Data column falls back to FData. Row 0 is the heading, so row 4 is
  // entry 3.
  EXPECT_EQ(rows[4][3], "65535");
}

// A string is stored in pieces of four bytes whose UPIDs are the string's own plus 1, 2 and so on.
// 10 bytes need three pieces (301 to 303), 6 bytes need two (501 and 502).
TEST(MotorMemory, StringsSpanEntries) {
  // A parameter string of 10 bytes in the device block, a variable string of 6 bytes in
  // the production block, which a known parameter does not interrupt there.
  std::vector<std::string> production = Filler(28);
  // The UPIDs here are 501, 42, 502 and 601; after 28 fillers they stand at indexes 28 to 31.
  for (const char* e : {"53 4E 2D 31 F5 01 00 00", "2A 00 00 00 2A 00 00 04", "32 33 00 00 F6 01 00 00",
                        "05 00 00 00 59 02 00 04"})
    production.push_back(e);
  // The device UPIDs are 301 to 304. 304 would be a fourth piece, beyond the 10 bytes of Motor
  // Name, and so must stay unnamed.
  const TMotorMemoryBlocks b = Config(production, {"4C 49 4E 45 2D 01 00 00", "41 52 20 31 2E 01 00 00",
                                                   "30 00 00 00 2F 01 00 00", "01 00 00 00 30 01 00 00"});
  const auto& p = b.ProdBlockList;
  EXPECT_EQ(p[28].FName, "Serial(1)");
  EXPECT_EQ(p[28].FStringData, "SN-1");
  EXPECT_EQ(p[29].FName, "Force");
  EXPECT_EQ(p[30].FName, "Serial(2)");
  EXPECT_EQ(p[31].FName, "-");  // the variable 600 is no string
  const auto& d = b.DeviceBlockList;
  ASSERT_EQ(d.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d[i].FName, "Motor Name(" + std::to_string(i + 1) + ")");
    EXPECT_TRUE(d[i].FStringFlag);
  }
  EXPECT_EQ(d[0].FStringData, "LINE");
  // The stored piece keeps its zero bytes, while the grid text ends before them.
  EXPECT_EQ(d[2].FStringData, std::string("0\0\0\0", 4));
  EXPECT_EQ(MotorBlockRows(d, false)[2][3], "AR 1");
  EXPECT_EQ(MotorBlockRows(d, false)[3][3], "0");
  EXPECT_EQ(d[3].FName, "-");
  EXPECT_FALSE(d[3].FStringFlag);
  EXPECT_EQ(DataforWriteBlock(d[0]), Bytes("4C 49 4E 45 2D 01 00 00"));
}

// The encoder must give eight bytes whatever the fields hold: short data is filled with leading
// zeros (1234 becomes 34 12 00 00), one flag digit becomes 0A, and of size 300 = 0x12C the low
// byte 2C remains.
TEST(MotorMemory, EncodingAndHexText) {
  TMotParameter e;
  e.FDataHex = "1234";
  e.FUPID = 0x0102;
  e.FFlags = "A";
  e.FSize = 300;
  EXPECT_EQ(DataforWriteBlock(e), Bytes("34 12 00 00 02 01 0A 2C"));
  // Flags that are no hex number are written as 0.
  e.FFlags = "-";
  EXPECT_EQ(DataforWriteBlock(e)[6], '\0');
  // A single digit counts as a byte, a longer group gives its last two digits (456 becomes 56),
  // and a group that is not hex is dropped.
  EXPECT_EQ(BufToStr("1 23 456 x "), Bytes("01 23 56"));
  EXPECT_EQ(StrToBuf(Bytes("01 AB")), "01 AB ");
  // 300 bytes go in; the result is capped at 255.
  std::string many;
  for (int i = 0; i < 300; ++i) many += "11 ";
  EXPECT_EQ(BufToStr(many).size(), 255u);
}

TEST(MotorMemory, AddressesByProtocol) {
  struct TCase {
    std::uint8_t Protocol;
    // An empty optional means that the protocol has no such address. Reading and writing differ:
    // 0x70 and 0x90 have the three read addresses but none to write to.
    std::optional<std::uint32_t> Info, Config, Table, Write;
  };
  const TCase cases[] = {
      {0x52, 0x0040E000, 0x0040E020, 0x00D84000, 0x00406000},
      {0x60, 0xA600E000, 0xA600E020, 0x80810000, 0xA6006000},
      {0x8F, 0xA600E000, 0xA600E020, 0x80810000, 0xA6006000},
      {0xA1, 0xA600E000, 0xA600E020, 0x80810000, 0xA6006000},
      {0x70, 0xA600E000, 0xA600E020, 0x80810000, std::nullopt},
      {0x90, 0xA600E000, 0xA600E020, 0x80810000, std::nullopt},
      {0x40, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {0xB0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const TCase& c : cases) {
    // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.Protocol));
    EXPECT_EQ(MotorMemoryAddress(mtInfo, c.Protocol), c.Info);
    EXPECT_EQ(MotorMemoryAddress(mtConfig, c.Protocol), c.Config);
    EXPECT_EQ(MotorMemoryAddress(mtTable, c.Protocol), c.Table);
    EXPECT_EQ(MotorMemoryAddress(mtWrite, c.Protocol), c.Write);
  }
}

TEST(MotorMemory, PositionAngleTable) {
  TPosAngHeader h;
  std::vector<AnsiString> values;
  // The block count goes in and out: it starts with the headers alone, and the evaluation raises
  // it once the table's length is known, here to 3 + 100 = 103.
  int blocks = PosAngHeaderBlocks;
  EvalPosAngTbl(h, 1, Bytes("11 02 18 00 64 00 34 12"), values, blocks);
  EvalPosAngTbl(h, 2, Bytes("01 00 01 10 02 07 64 00"), values, blocks);
  EXPECT_EQ(blocks, 103);
  EvalPosAngTbl(h, 3, Bytes("00 00 01 00 00 40 00 00"), values, blocks);
  // From block 4 on, each block holds four 16-bit values, low byte first, appended as hex text.
  EvalPosAngTbl(h, 4, Bytes("FF FF 00 40 34 12 00 80"), values, blocks);
  EXPECT_EQ(values, (std::vector<AnsiString>{"FFFF", "4000", "1234", "8000"}));
  EXPECT_EQ(h.FTotalAngle, 65536);
  EXPECT_EQ(h.FStartAngle, 0x4000);
  EXPECT_EQ(h.FChecksum, 0x1234);
  const auto cells = PosAngHeaderCells(h);
  EXPECT_EQ(cells[0][0], (std::pair<AnsiString, AnsiString>{"Table Type", "00000011h"}));
  EXPECT_EQ(cells[0][3].second, "100");
  EXPECT_EQ(cells[1][0].first, "rotativ/linear");
  // 100 x 360 / 65536 is 0.549...; the text is cut after two decimals, not rounded to 0.55.
  EXPECT_EQ(cells[1][6], (std::pair<AnsiString, AnsiString>{"not corrected Angel", "100 (0.54\xB0)"}));
  EXPECT_EQ(cells[2][0].second, "360\xB0");
  EXPECT_EQ(cells[2][1].second, "90\xB0");
  const auto rows = PosAngTableRows(values);
  // The values are signed 16-bit numbers with 65536 to the full turn: FFFF is -1, so -360 / 65536
  // degrees, and 8000 is -32768, so -180.
  EXPECT_EQ(rows[0], (std::array<AnsiString, 3>{"1", "FFFF", "-0.0054931640625\xB0"}));
  EXPECT_EQ(rows[1][2], "90\xB0");
  EXPECT_EQ(rows[3][2], "-180\xB0");
  // Any other type ends after the headers.
  TPosAngHeader other;
  blocks = PosAngHeaderBlocks;
  // The header again names 100 blocks, but with type 05 the count must stay at the headers.
  EvalPosAngTbl(other, 1, Bytes("05 02 18 00 64 00 00 00"), values, blocks);
  EvalPosAngTbl(other, 2, Bytes("01 00 01 10 02 07 64 00"), values, blocks);
  EXPECT_EQ(blocks, PosAngHeaderBlocks);
}

TEST(MotorMemory, TableFile) {
  TPosAngHeader h;
  h.FTableType = 17;
  h.FTableSize = 100;
  h.FCorPerPeriod = 7;
  h.FAngleNotCorrected = 100;
  h.FTotalAngle = 65536;
  // 100 blocks of four values, which with the four heading lines make 404 lines.
  const std::vector<AnsiString> values(400, "4000");
  const auto lines = PosAngTableFileLines(h, values);
  ASSERT_EQ(lines.size(), 404u);
  // The file gives the type in decimal, 17, where the grid shows 00000011h.
  EXPECT_EQ(lines[0], "Table Type: 17;Header Version: 0;Header Size: 0;Table Size: 100;Checksum: 0");
  EXPECT_EQ(lines[1],
            "Rotativ/Linear: 0;Compression: 0;Cyclic: 0;Bit number: 0;Shift number: 0;values /period: 7;"
            "not corrected Angel: 100;");
  EXPECT_EQ(lines[2], "Total angle of the table: 65536;Start angle: 0");
  EXPECT_EQ(lines[3], "Virt. Address;HexValue;Scaled value");
  EXPECT_EQ(lines[4], "1;$4000;90\xB0");
  EXPECT_EQ(lines[403], "400;$4000;90\xB0");
}

TEST(MotorMemory, DataBlockFileRoundTrip) {
  TNames names;
  // 32 production and 8 device entries make 40 = 0x28, the count that info entry 9 names below;
  // the two must agree for the write-back to be accepted.
  TMotorMemoryBlocks b = Config(Filler(32), std::vector<std::string>(8, "FF FF 00 00 64 00 03 02"));
  for (int i = 1; i <= 32; ++i)
    b.EvalInfo(i, Bytes(i == 9 ? "28 00 00 00 2A 00 01 04" : "FF FF FF FF FF FF FF FF"), names);
  const auto lines = DataBlockFileLines(b);
  // One heading, 32 info and 40 configuration lines.
  ASSERT_EQ(lines.size(), 73u);
  EXPECT_EQ(lines[0], "Virt. Address;UPID;Size;Flags;Name;HexValue");
  EXPECT_EQ(lines[9], "8;42;4;01;Force;$00000028");
  // The file holds the raw bits, 0000FFFF, not the -1 that this device entry shows, so nothing is
  // lost on the way back.
  EXPECT_EQ(lines[72], "71;100;2;03;Offset;$0000FFFF");
  // The file does not name its blocks; the parser splits the lines by position: 32 info, 32
  // production, the rest device.
  const TMotorMemoryBlocks back = ParseDataBlockFile(lines, names);
  ASSERT_EQ(back.InfoBlockList.size(), 32u);
  ASSERT_EQ(back.ProdBlockList.size(), 32u);
  ASSERT_EQ(back.DeviceBlockList.size(), 8u);
  EXPECT_EQ(back.ConfigCount(), 40);
  // The lists are compared by the bytes to be written, since the display texts differ between a
  // read and an import.
  for (std::size_t n = 0; n < b.EntryCount(); ++n)
    EXPECT_EQ(DataforWriteBlock(back.WriteEntry(n)), DataforWriteBlock(b.WriteEntry(n)));
  EXPECT_EQ(back.ProdBlockList[0].FScaleData, "-");  // UPID 7 names no parameter
  EXPECT_EQ(MotorBlockRows(back.ProdBlockList, false)[1][3], "-");
  // An import does not extend the sign: the entry that was read as "-1 um" comes back as "65535
  // um", with the same bytes.
  EXPECT_EQ(back.DeviceBlockList[0].FScaleData, "65535 um");

  // 41 lines: 32 info and 8 production entries, which the write-back refuses.
  const TMotorMemoryBlocks shortened = ParseDataBlockFile({lines.begin(), lines.begin() + 41}, names);
  EXPECT_EQ(shortened.InfoBlockList.size(), 32u);
  EXPECT_EQ(shortened.ProdBlockList.size(), 8u);
  EXPECT_TRUE(shortened.DeviceBlockList.empty());
  // Parsing takes a short file; it is WriteBackRefusal that demands complete lists, and an empty
  // text from it means that writing may go ahead.
  EXPECT_EQ(shortened.WriteBackRefusal(),
            "The data blocks are written only with 32 info and 32 production entries; these lists hold 32 and 8.");
  EXPECT_EQ(back.WriteBackRefusal(), "");
  // Cut in the device block: the info block's count is the authority.
  TMotorMemoryBlocks cut = back;
  // 40 named entries less 32 production entries leave 8 for the device list, which now holds 7.
  cut.DeviceBlockList.pop_back();
  EXPECT_EQ(cut.WriteBackRefusal(),
            "The info data block names 40 configuration entries, so 8 device entries; the device list holds 7.");
  // The device list is still one short, but the count's range is checked first, so the message
  // names the range.
  cut.InfoBlockList[8].FData = 31;
  EXPECT_EQ(cut.WriteBackRefusal(), "The info data block names 31 configuration entries; a motor holds 32 to 4096.");

  // The empty last line is no entry and no error.
  const TMotorMemoryBlocks wide = ParseDataBlockFile({DataBlockFileHeader, "0;42;4;05;Force;$0001FFFF", ""}, names);
  ASSERT_EQ(wide.InfoBlockList.size(), 1u);
  EXPECT_EQ(wide.InfoBlockList[0].FDataHex, "0001FFFF");
  EXPECT_EQ(wide.InfoBlockList[0].FData, 131071);
  // 0x1FFFF = 131071, and 131071 x 0.5 = 65535.5.
  EXPECT_EQ(wide.InfoBlockList[0].FScaleData, "65535.5 N");
}

TEST(MotorMemory, BadDataBlockFilesAreRefusedWithTheirLine) {
  TNames names;
  const AnsiString good = "0;42;4;05;Force;$00000001";
  const std::pair<std::vector<AnsiString>, const char*> cases[] = {
      {{"Virt. Address;UPID;Size;Flags;Name", good}, "Line 1: "},
      {{}, "Line 1: "},
      {{DataBlockFileHeader, good, "1;42;4;05;$00000001"}, "Line 3: fewer than six fields"},
      {{DataBlockFileHeader, "x;42;4;05;Force;$00000001"}, "Line 2: the virtual address \"x\" is no integer"},
      {{DataBlockFileHeader, good, "1;42;4;05;Force;$00000001", "2;4.2;4;05;Force;$00000001"}, "Line 4: the UPID"},
      {{DataBlockFileHeader, good, good}, "Line 3: the virtual address \"0\" is not the line's 1: a line is missing"},
      {{DataBlockFileHeader, "1;42;4;05;Force;$00000001"}, "Line 2: the virtual address \"1\" is not the line's 0"},
      {{DataBlockFileHeader, "0;42;;05;Force;$00000001"}, "Line 2: the size"},
      {{DataBlockFileHeader, "0;42;4;05;Force;00000001"}, "Line 2: the data"},
      {{DataBlockFileHeader, "0;42;4;05;Force;$123456789"}, "Line 2: the data"},
      {{DataBlockFileHeader, "0;42;4;05;Force;$12G4"}, "Line 2: the data"},
      {{DataBlockFileHeader, "0;42;4;05;Force;$"}, "Line 2: the data"},
      // A value cut short would be padded to another one on its way to the motor.
      {{DataBlockFileHeader, "0;42;4;05;Force;$00028"}, "Line 2: the data \"$00028\" is not $ and 8 hex digits"},
      {{DataBlockFileHeader, "0;42;4;05;Force;$1"}, "Line 2: the data"},
      {{DataBlockFileHeader, "0;65536;4;05;Force;$00000001"}, "Line 2: the UPID \"65536\" is not in 0..65535"},
      {{DataBlockFileHeader, "0;42;256;05;Force;$00000001"}, "Line 2: the size \"256\" is not in 0..255"},
      {{DataBlockFileHeader, "0;42;-1;05;Force;$00000001"}, "Line 2: the size"},
      {{DataBlockFileHeader, "0;42;4;zz;Force;$00000001"}, "Line 2: the flags \"zz\""},
      {{DataBlockFileHeader, "0;42;4;abc;Force;$00000001"}, "Line 2: the flags"},
      {{DataBlockFileHeader, "0;42;4;;Force;$00000001"}, "Line 2: the flags"},
  };
  for (const auto& [lines, message] : cases) {
    try {
      ParseDataBlockFile(lines, names);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const std::exception& e) {
      // rfind from position 0 can match nowhere but at the start, so 0 means that the message
      // begins with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}
