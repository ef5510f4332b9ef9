// Value bytes and raw texts; see ValueCoding.h.
#include "parameters/values/ValueCoding.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/Format.h"
#include "runtime/coding/Conversions.h"

namespace vt {

// Converts between numbers, telegram bytes and raw display texts, without any state. A wrong
// length is refused before Value is written, so the caller's variable then keeps its old content.
bool DecodeLittleEndian(std::string_view Data, int Size, std::uint64_t& Value) {
  if (Size < 0 || Data.size() != static_cast<std::size_t>(Size)) return false;
  Value = static_cast<std::uint64_t>(DataToValue(Data, Size));
  return true;
}

AnsiString EncodeLittleEndian(std::uint64_t Value, int Size) {
  return ValueToData(static_cast<std::int64_t>(Value), Size);
}

AnsiString CutAtNul(std::string_view Data) { return AnsiString(Data.substr(0, Data.find('\0'))); }

AnsiString HexValueText(std::uint64_t Value, int Digits) {
  // Written in place: a list refresh writes one for every row.
  char hex[16];
  // Sixteen digits, the most a 64-bit value needs, just fill the buffer; to_chars adds no
  // terminator, hence the end pointer.
  const char* end = std::to_chars(hex, hex + sizeof hex, Value, 16).ptr;
  const int count = static_cast<int>(end - hex);
  // The max stops a negative difference from becoming a huge length. Value 26 with four digits
  // gives "00", then "1A" and "h".
  AnsiString text(static_cast<std::size_t>(std::max(Digits - count, 0)), '0');
  text.reserve(text.size() + count + 1);
  for (const char* c = hex; c != end; ++c) text += *c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c;
  return text += 'h';
}

AnsiString RawValueText(std::int64_t Value, std::uint64_t Pattern, int Digits, const AnsiString& Mode) {
  // Value and Pattern are separate so that a signed -1 can show as "-1" but, given the pattern
  // 0xFFFF, as "FFFFh".
  if (Mode == "HEX") return HexValueText(Pattern, Digits);
  if (Mode == "DEC") return Format("%d", Value);
  return {};
}

}  // namespace vt
