// The motor memory's data-block file; see MotorMemoryFiles.h.
#include "tuning/MotorMemoryFiles.h"

#include <charconv>
#include <stdexcept>

#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"

namespace vt {

namespace {

constexpr int FieldsBeforeData = 5;

[[noreturn]] void Refuse(std::size_t Line, const AnsiString& Reason) {
  throw std::runtime_error("Line " + std::to_string(Line) + ": " + Reason);
}

std::int32_t Integer(const AnsiString& Text, std::size_t Line, const char* What) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || error != std::errc() || end != Text.data() + Text.size())
    Refuse(Line, AnsiString(What) + " \"" + Text + "\" is no integer");
  return value;
}

// The entry's bytes hold the UPID in two bytes and the size in one: a larger number
// would be cut without a word.
std::int32_t Bounded(const AnsiString& Text, std::int32_t Max, std::size_t Line, const char* What) {
  const std::int32_t value = Integer(Text, Line, What);
  if (value < 0 || value > Max)
    Refuse(Line, AnsiString(What) + " \"" + Text + "\" is not in 0.." + std::to_string(Max));
  return value;
}

// The flags byte as the file writes it: one or two hex digits.
AnsiString FlagsHex(const AnsiString& Text, std::size_t Line) {
  if (Text.empty() || Text.size() > 2 || Text.find_first_not_of("0123456789ABCDEFabcdef") != AnsiString::npos)
    Refuse(Line, "the flags \"" + Text + "\" are not one or two hex digits");
  return Text;
}

// The data as the file writes it, all four bytes: a value cut short would be padded with
// zeros in front on its way to the motor, another value than the one saved.
AnsiString DataHex(const AnsiString& Text, std::size_t Line) {
  const bool hex = Text.size() == 9 && Text[0] == '$' &&
                   Text.find_first_not_of("0123456789ABCDEFabcdef", 1) == AnsiString::npos;
  if (!hex) Refuse(Line, "the data \"" + Text + "\" is not $ and 8 hex digits");
  return Text.substr(1);
}

TMotParameter ParseEntry(const AnsiString& Text, std::size_t Line, const TMotorMemoryNames& Names) {
  std::vector<AnsiString> fields;
  std::size_t from = 0;
  for (int i = 0; i < FieldsBeforeData; ++i) {
    const std::size_t semi = Text.find(';', from);
    if (semi == AnsiString::npos) Refuse(Line, "fewer than six fields");
    fields.push_back(Text.substr(from, semi - from));
    from = semi + 1;
  }
  TMotParameter e;
  e.FVirtAddr = Integer(fields[0], Line, "the virtual address");
  // The write-back sends an entry to its place in the file: a place its address does
  // not name means a line lost or doubled above it.
  if (const auto place = static_cast<std::int32_t>(Line - 2); e.FVirtAddr != place)
    Refuse(Line, "the virtual address \"" + fields[0] + "\" is not the line's " + std::to_string(place) +
                     ": a line is missing or doubled");
  e.FUPID = Bounded(fields[1], 0xFFFF, Line, "the UPID");
  e.FSize = Bounded(fields[2], 0xFF, Line, "the size");
  e.FFlags = FlagsHex(fields[3], Line);
  e.FName = fields[4];
  e.FDataHex = DataHex(Text.substr(from), Line);
  e.FData = static_cast<std::int32_t>(Hex32ToInt(e.FDataHex));
  const auto p = Names.Parameter(e.FUPID);
  e.FScaleData = p ? FloatToStr(e.FData * p->Factor) + " " + p->Unit : "-";
  return e;
}

}  // namespace

std::vector<AnsiString> DataBlockFileLines(const TMotorMemoryBlocks& Blocks) {
  std::vector<AnsiString> lines{DataBlockFileHeader};
  for (const TMotParameterList* list : {&Blocks.InfoBlockList, &Blocks.ProdBlockList, &Blocks.DeviceBlockList})
    for (const TMotParameter& e : *list)
      lines.push_back(std::to_string(e.FVirtAddr) + ";" + std::to_string(e.FUPID) + ";" + std::to_string(e.FSize) +
                      ";" + e.FFlags + ";" + e.FName + ";$" + e.FDataHex);
  return lines;
}

TMotorMemoryBlocks ParseDataBlockFile(const std::vector<AnsiString>& Lines, const TMotorMemoryNames& Names) {
  if (Lines.empty() || Lines[0] != DataBlockFileHeader)
    Refuse(1, "not the header \"" + AnsiString(DataBlockFileHeader) + "\"");
  TMotorMemoryBlocks blocks;
  std::size_t end = Lines.size();
  while (end > 1 && Lines[end - 1].empty()) --end;  // an editor's blank last lines
  for (std::size_t n = 1; n < end; ++n) {
    TMotParameter e = ParseEntry(Lines[n], n + 1, Names);
    if (n <= MotorInfoEntries)
      blocks.InfoBlockList.push_back(std::move(e));
    else if (n <= MotorInfoEntries + MotorProdEntries)
      blocks.ProdBlockList.push_back(std::move(e));
    else
      blocks.DeviceBlockList.push_back(std::move(e));
  }
  return blocks;
}

}  // namespace vt
