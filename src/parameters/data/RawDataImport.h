// How the raw-data reader (".pvl" files) takes one line apart: everything from an "@"
// on is ignored, fields are separated by commas, blanks and the lower-case "h" are
// dropped from fields 1 (the master UPID) and 2 (the value), and the line's last
// character (its end mark) never belongs to a field. The lines that frame curve and
// command-table blocks begin with "@". The fields are hexadecimal, unless the line is
// in the decimal form of the parameter text export: fields separated by ", " and no
// "h" in the first two.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

struct TRawDataFields {
  AnsiString UPID;   // field 1
  AnsiString Value;  // field 2
  int Base = 16;     // of both fields
};

// Fields 1 and 2 of Line; false when the line carries no parameter (field 1 empty or
// longer than five characters, or field 2 empty), which the reader skips.
bool RawDataFields(std::string_view Line, TRawDataFields& Fields);

// The head of the raw-data export's files; their format version 2 ends a file with the
// end mark, so that a file cut short between two blocks is told from a whole one.
// Version 1 files carry no end mark.
inline constexpr std::string_view RawDataFileType = "@FileType,PVL";
inline constexpr std::string_view RawDataFormatVersion = "@FormatVersion,2";
inline constexpr std::string_view RawDataFormatVersion1 = "@FormatVersion,1";
inline constexpr std::string_view RawDataEndMark = "@EndOfFile";

// Raises "File corrupted! ..." for lines that do not begin with a raw-data file's head,
// for a format version other than 1 and 2, and for a file of version 2 whose last line
// (blank lines aside) is not the end mark.
void CheckRawDataFile(const std::vector<AnsiString>& Lines);

// A value field: a 32-bit pattern, which a parameter reads by its width and sign; or,
// written with more digits than a 32-bit field has, the 64-bit pattern of a 64-bit
// parameter's value (Wide), which no other parameter takes.
struct TRawDataValue {
  std::uint64_t Pattern = 0;
  bool Wide = false;
};
constexpr std::size_t RawDataNarrowDigits(int Base) { return Base == 16 ? 8 : 10; }

// A field's value; raises EConvertError "'%s' is not a valid integer value" for a text
// that is not a number of that base or needs more than 64 bits.
TRawDataValue RawDataNumber(const AnsiString& Field, int Base = 16);

}  // namespace vt
