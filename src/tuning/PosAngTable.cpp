// The motor's position/angle table; see PosAngTable.h.
#include "tuning/PosAngTable.h"

#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"

namespace vt {

namespace {

constexpr const char* Degree = "\xB0";  // one byte in the code page

// Decodes Count bytes at offset From. substr raises std::out_of_range when From lies past the
// answer's end.
std::int32_t Field(std::string_view Answer, int From, int Count) {
  return static_cast<std::int32_t>(DataToValue(Answer.substr(static_cast<std::size_t>(From)), Count));
}

// The unsigned cast shows a negative value as its 32-bit pattern, so the text has at most 8 digits
// and the padding length can't go below zero: 17 gives "00000011h", -1 gives "FFFFFFFFh".
AnsiString Hex8(std::int32_t Value) {
  AnsiString text = UIntToHex(static_cast<std::uint32_t>(Value));
  return AnsiString(8 - text.size(), '0') + text + "h";
}

AnsiString Dec(std::int32_t Value) { return std::to_string(Value); }

// Real numbers keep the 32-bit angles from overflowing on the way to degrees.
AnsiString Angle(std::int32_t Raw) { return FloatToStr(Raw * 360.0 / 65536.0); }

// Integer division cuts the angle to whole hundredths of a degree instead of rounding: raw 100
// gives 3600000 / 65536 = 54, shown as 0.54. The product needs 64 bits, because 65535 * 36000 is
// already past the 32-bit signed range.
AnsiString NotCorrected(std::int32_t Raw) {
  const std::int64_t hundredths = static_cast<std::int64_t>(Raw) * 36000 / 65536;
  return Dec(Raw) + " (" + FloatToStr(hundredths / 100.0) + Degree + ")";
}

}  // namespace

// The answers must come in order from 1: the second relies on the table type and size that the
// first one stored in Header. Each call fills just its own part and leaves the other fields as
// they were.
void EvalPosAngTbl(TPosAngHeader& Header, int Counter, std::string_view Answer, std::vector<AnsiString>& Values,
                   int& BlockSize) {
  switch (Counter) {
    case 1:
      Header.FTableType = Field(Answer, 0, 1);
      Header.FHeaderVersion = Field(Answer, 1, 1);
      Header.FHeaderSize = Field(Answer, 2, 2);
      Header.FTableSize = Field(Answer, 4, 2);
      Header.FChecksum = Field(Answer, 6, 2);
      return;
    case 2:
      Header.FRotLin = Field(Answer, 0, 1);
      Header.FCompression = Field(Answer, 1, 1);
      Header.FCyclic = Field(Answer, 2, 1);
      Header.FBitNum = Field(Answer, 3, 1);
      Header.FShiftNum = Field(Answer, 4, 1);
      Header.FCorPerPeriod = Field(Answer, 5, 1);
      Header.FAngleNotCorrected = Field(Answer, 6, 2);
      // The table size counts data blocks, so the three headers are added: size 10 makes 13
      // blocks. For another table type or an empty table, BlockSize keeps the value the caller
      // gave it.
      if (Header.FTableType == PosAngValueTableType && Header.FTableSize != 0)
        BlockSize = Header.FTableSize + PosAngHeaderBlocks;
      return;
    case 3:
      Header.FTotalAngle = Field(Answer, 0, 4);
      Header.FStartAngle = Field(Answer, 4, 4);
      return;
    default:
      // Each value arrives low byte first, so the odd byte is put in front: bytes 34 12 become
      // "1234". at() raises on an answer shorter than 8 bytes, and values appended before that
      // point stay in Values.
      for (int i = 0; i < 4; ++i) {
        AnsiString hex;
        AppendHexByte(hex, static_cast<std::uint8_t>(Answer.at(static_cast<std::size_t>(2 * i + 1))));
        AppendHexByte(hex, static_cast<std::uint8_t>(Answer.at(static_cast<std::size_t>(2 * i))));
        Values.push_back(hex);
      }
  }
}

// One list per header block, in the order EvalPosAngTbl reads them. Codes are shown in hex, sizes
// and counts in decimal, and the two 32-bit angles in degrees.
std::array<TPosAngHeaderCells, 3> PosAngHeaderCells(const TPosAngHeader& H) {
  return {TPosAngHeaderCells{{"Table Type", Hex8(H.FTableType)},
                             {"Header Version", Hex8(H.FHeaderVersion)},
                             {"Header Size", Dec(H.FHeaderSize)},
                             {"Table Size", Dec(H.FTableSize)},
                             {"Checksum", Hex8(H.FChecksum)}},
          TPosAngHeaderCells{{"rotativ/linear", Hex8(H.FRotLin)},
                             {"Compression", Hex8(H.FCompression)},
                             {"Cyclic", Hex8(H.FCyclic)},
                             {"Bit number", Dec(H.FBitNum)},
                             {"shift number", Dec(H.FShiftNum)},
                             {"values/period", Dec(H.FCorPerPeriod)},
                             {"not corrected Angel", NotCorrected(H.FAngleNotCorrected)}},
          TPosAngHeaderCells{{"total angle of the table", Angle(H.FTotalAngle) + Degree},
                             {"start angle", Angle(H.FStartAngle) + Degree}}};
}

// The cast to 16 bits restores the sign: "4000" is 16384 and gives 90 degrees, while "C000" is
// 49152, becomes -16384 and gives -90.
AnsiString PosAngDegrees(const AnsiString& HexValue) {
  return FloatToStr(static_cast<std::int16_t>(HexToInt(HexValue)) * 360.0 / 65536.0);
}

// Rows are numbered from 1, so row n shows Values[n - 1]. The hex text is passed on unchanged.
std::vector<std::array<AnsiString, 3>> PosAngTableRows(const std::vector<AnsiString>& Values) {
  std::vector<std::array<AnsiString, 3>> rows;
  rows.reserve(Values.size());
  for (std::size_t i = 0; i < Values.size(); ++i)
    rows.push_back({Dec(static_cast<std::int32_t>(i + 1)), Values[i], PosAngDegrees(Values[i]) + Degree});
  return rows;
}

// Header fields go to the file as raw decimal numbers, the angles included, unlike the grid texts
// of PosAngHeaderCells. Only the value lines carry degrees: a first value of "4000" is written as
// number 1, "$4000" and its 90 degrees.
std::vector<AnsiString> PosAngTableFileLines(const TPosAngHeader& H, const std::vector<AnsiString>& Values) {
  std::vector<AnsiString> lines{
      "Table Type: " + Dec(H.FTableType) + ";Header Version: " + Dec(H.FHeaderVersion) +
          ";Header Size: " + Dec(H.FHeaderSize) + ";Table Size: " + Dec(H.FTableSize) +
          ";Checksum: " + Dec(H.FChecksum),
      "Rotativ/Linear: " + Dec(H.FRotLin) + ";Compression: " + Dec(H.FCompression) + ";Cyclic: " + Dec(H.FCyclic) +
          ";Bit number: " + Dec(H.FBitNum) + ";Shift number: " + Dec(H.FShiftNum) +
          ";values /period: " + Dec(H.FCorPerPeriod) + ";not corrected Angel: " + Dec(H.FAngleNotCorrected) + ";",
      "Total angle of the table: " + Dec(H.FTotalAngle) + ";Start angle: " + Dec(H.FStartAngle),
      "Virt. Address;HexValue;Scaled value"};
  for (std::size_t i = 0; i < Values.size(); ++i)
    lines.push_back(Dec(static_cast<std::int32_t>(i + 1)) + ";$" + Values[i] + ";" + PosAngDegrees(Values[i]) + Degree);
  return lines;
}

}  // namespace vt
