// The Intel-HEX reader on files in a temporary folder: a table of files and the records
// read from them (addresses with the extended linear address, the end record, CR LF and
// CR alone, every kind of damage as an error), records that the chunks of the file's
// reads cut, and the progress of an empty file.
#include "update/IntelHexReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "TempFolder.h"

using namespace vt;

namespace {

// What one call read: the record type, and for data the address and the bytes.
struct TRead {
  THexRecordType Type;
  std::uint32_t Address = 0;
  std::string Data{};
  bool operator==(const TRead&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TRead& R) {
  return Out << "{" << int(R.Type) << ", " << std::hex << R.Address << ", " << R.Data.size() << " bytes}";
}

std::vector<TRead> ReadAll(const std::filesystem::path& File) {
  TIntelHexReader reader;
  EXPECT_TRUE(reader.Open(QString::fromStdString(File.string())));
  std::vector<TRead> reads;
  for (;;) {
    const THexRecordType type = reader.GetNextHexLine();
    reads.push_back(type == hrtData ? TRead{type, reader.Address(), reader.Buffer()} : TRead{type});
    if (type == hrtEndOfFile || type == hrtError) break;
  }
  return reads;
}

const std::string Data16 = "0123456789ABCDEF";
const std::string Rec = HexRecord(0x00, 0x1234, Data16);  // 16 bytes at 1234h
const std::string Eof = HexRecord(0x01, 0, "");
const std::string Ext8 = HexRecord(0x04, 0, std::string("\x00\x08", 2));

// The record with one digit changed (a corrupted byte, the checksum left).
std::string Corrupted(std::string Record, std::size_t Digit) {
  Record[Digit] = Record[Digit] == '0' ? '1' : '0';
  return Record;
}

}  // namespace

TEST(IntelHexReaderTest, RecordsOfFiles) {
  const TRead data{hrtData, 0x1234, Data16}, end{hrtEndOfFile}, error{hrtError}, offset{hrtOffset};
  std::string lower = HexRecord(0x00, 0xABCD, "\xFE\xED");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string tooLong = Rec;
  tooLong.replace(1, 2, "11");  // 17 bytes named, 16 there
  const struct {
    const char* name;
    std::string text;
    std::vector<TRead> reads;
  } cases[] = {
      {"CR LF", Rec + "\r\n" + Eof + "\r\n", {data, end}},
      {"CR alone", Rec + "\r" + Eof + "\r", {data, end}},
      {"extended linear address 8", Ext8 + "\r\n" + Rec + "\r\n" + Eof + "\r\n",
       {offset, {hrtData, 0x81234, Data16}, end}},
      {"empty file", "", {error}},
      {"data without an end record", Rec + "\r\n", {data, error}},
      {"cut after a record's CR", Ext8 + "\r\n" + Rec + "\r", {offset, {hrtData, 0x81234, Data16}, error}},
      {"a last line without CR", Rec + "\r\n" + Eof, {data, error}},
      {"lines ended by LF alone", Rec + "\n" + Eof + "\n", {error}},
      {"lower-case digits", lower + "\r\n", {error}},
      {"a blank line", Rec + "\r\n\r\n" + Eof + "\r\n", {data, error}},
      {"two line feeds", Rec + "\r\n\n" + Eof + "\r\n", {data, error}},
      {"fewer than 10 digits", ":00000001\r\n", {error}},
      {"byte count longer than the line", tooLong + "\r\n", {error}},
      {"wrong checksum", Corrupted(Rec, 12) + "\r\n", {error}},
      {"odd number of digits", Rec + "0\r\n", {error}},
      {"extended segment address 02", HexRecord(0x02, 0, std::string("\x10\x00", 2)) + "\r\n", {error}},
      {"start segment address 03", HexRecord(0x03, 0, "ABCD") + "\r\n", {error}},
      {"start linear address 05", HexRecord(0x05, 0, "ABCD") + "\r\n", {error}},
      {"unknown type 06", HexRecord(0x06, 0, "") + "\r\n", {error}},
      {"text before the colon", "x" + Rec + "\r\n", {error}},
      {"a record longer than the longest", ":" + std::string(HexMaxRecordDigits + 2, '0') + "\r\n", {error}},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.Path() / "image.h86";
    std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(ReadAll(file), c.reads);
  }
}

// The file is read in chunks: records that a chunk's end cuts, at every place of the
// record (colon, digits, CR, LF), read as whole ones.
TEST(IntelHexReaderTest, RecordsAcrossChunks) {
  TempFolder folder;
  const auto file = folder.Path() / "image.h86";
  // The record of 16 bytes is 45 characters long: first records of 0 to 44 bytes (13 to
  // 101 characters) move the chunk's end through each place of it.
  for (std::size_t first = 0; first < Rec.size() + 2; ++first) {
    SCOPED_TRACE(first);
    std::string text = HexRecord(0x00, 0, std::string(first, '\x5A')) + "\r\n";
    std::vector<TRead> expected{{hrtData, 0, std::string(first, '\x5A')}};
    while (text.size() < static_cast<std::size_t>(2 * HexReadChunkSize)) {
      text += Rec + "\r\n";
      expected.push_back({hrtData, 0x1234, Data16});
    }
    expected.push_back({hrtEndOfFile});
    std::ofstream(file, std::ios::binary) << text << Eof << "\r\n";
    ASSERT_EQ(ReadAll(file), expected);
  }
}

// An empty file has read all of nothing, and lacks its end record; a file is read as far
// as its last record.
TEST(IntelHexReaderTest, ProgressOfTheFile) {
  TempFolder folder;
  const auto empty = folder.Path() / "empty.h86";
  std::ofstream(empty, std::ios::binary).flush();
  TIntelHexReader reader;
  ASSERT_TRUE(reader.Open(QString::fromStdString(empty.string())));
  EXPECT_EQ(reader.GetNextHexLine(), hrtError);
  EXPECT_EQ(reader.Progress(), 100);
  const auto two = folder.Path() / "two.h86";
  std::ofstream(two, std::ios::binary) << Rec << "\r\n" << Rec << "\r\n";
  ASSERT_TRUE(reader.Open(QString::fromStdString(two.string())));
  EXPECT_EQ(reader.GetNextHexLine(), hrtData);
  // The LF after the first CR is not read yet.
  EXPECT_EQ(reader.Progress(), static_cast<int>((Rec.size() + 1) * 100 / (2 * Rec.size() + 4)));
  EXPECT_FALSE(reader.Open(QString::fromStdString((folder.Path() / "missing.h86").string())));
}
