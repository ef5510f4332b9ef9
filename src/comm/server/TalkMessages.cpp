// Frame fields and message parameters; see TalkMessages.h.
#include "comm/server/TalkMessages.h"

#include <algorithm>

#include "comm/CommLimits.h"
#include "runtime/coding/Conversions.h"
#include "runtime/messages/MessageCoding.h"

namespace vt {

bool ReplyCarriesFrame(std::uint8_t Status) {
  return Status < StatusErrorFrom || Status == DriveStatusErrorWithData;
}

void FrmPutInt(std::int32_t Value, int Size, std::string& Frame) {
  auto v = static_cast<std::uint32_t>(Value);
  for (int i = 0; i < Size; ++i) {
    Frame += static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

std::int32_t FrmGetInt(const std::string& Frame, int& Pos, int Size) {
  if (Size <= 0) return 0;
  std::uint32_t v = 0;
  for (int p = Pos + Size - 1; p >= Pos; --p) {
    const bool inside = p >= 1 && static_cast<std::size_t>(p) <= Frame.size();
    v = v << 8 | (inside ? static_cast<std::uint8_t>(Frame[p - 1]) : 0u);
  }
  Pos += Size;
  return static_cast<std::int32_t>(v);
}

AnsiString IntToHexText(std::int32_t Value) { return UIntToHex(static_cast<std::uint32_t>(Value)); }

void MsgPutInt(std::int32_t Value, TMessageWriter& Writer) { Writer.PutParameter(IntToHexText(Value)); }

std::int32_t MsgGetInt(TMessageReader& Reader) { return static_cast<std::int32_t>(Hex32ToInt(Reader.GetParameter())); }

// Each byte a parameter of its own, spelt as MsgPutInt spells it; all in one append, as
// a frame of 255 bytes would otherwise cost 510 appends on the talk thread. Written
// through a pointer: a string append per character was a tenth of the talk thread's
// time in a block upload.
void MsgPutStr(const std::string& Str, TMessageWriter& Writer) {
  MsgPutInt(static_cast<std::int32_t>(Str.size()), Writer);
  if (Str.empty()) return;
  std::string coded(3 * Str.size(), '\0');
  char* out = coded.data();
  for (const unsigned char c : Str) {
    *out++ = '\t';
    if (c >= 0x10) *out++ = UpperHexDigits[c >> 4];
    *out++ = UpperHexDigits[c & 0x0F];
  }
  coded.resize(out - coded.data());
  Writer.PutParameters(coded);
}

std::string MsgGetStr(TMessageReader& Reader) {
  const auto count = static_cast<std::uint32_t>(MsgGetInt(Reader));
  std::string s;
  s.reserve(std::min<std::uint32_t>(count, MaxActorRecordSize));
  Reader.GetParameters(count, [&](std::string_view p) { s += static_cast<char>(Hex32ToInt(p)); });
  return s;
}

}  // namespace vt
