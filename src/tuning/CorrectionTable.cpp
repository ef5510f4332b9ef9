// The blocks of a correction table and its grid; see CorrectionTable.h.
#include "tuning/CorrectionTable.h"

#include "platform/NumberText.h"
#include "runtime/Conversions.h"
#include "tuning/TuningLimits.h"

namespace vt {

std::string BlockText(const std::string& Bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(Bytes.size() * 3);
  for (const char c : Bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += Digits[b >> 4];
    text += Digits[b & 0x0F];
    text += ' ';
  }
  return text;
}

std::uint8_t TextByte(const std::string& Text, int K) {
  const std::size_t at = static_cast<std::size_t>(3 * K);
  if (at + 2 > Text.size()) return 0;
  return static_cast<std::uint8_t>(HexToInt(Text.substr(at, 2)));
}

std::int32_t TextLong(const std::string& Text, int K) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | TextByte(Text, K + i);
  return static_cast<std::int32_t>(v);
}

void EvalHeader(const std::map<int, std::string>& Headers, TTableHeader& Header) {
  Header.FReadLength = 0;
  const auto text = [&](int N) -> const std::string* {
    const auto it = Headers.find(N);
    return it == Headers.end() ? nullptr : &it->second;
  };
  if (const std::string* h = text(1); h && h->size() > 16) Header.FReadLength = TextByte(*h, 5) * 256u + TextByte(*h, 4);
  if (const std::string* h = text(2); h && h->size() > 4) Header.FLinRotValue = TextByte(*h, 0);
  if (const std::string* h = text(3); h && h->size() > 22) {
    Header.FEndPos = TextLong(*h, 4);
    Header.FStartPos = TextLong(*h, 0);
  }
}

TTableGrid FillTable(const TTableBlocks& Blocks, const TTableHeader& Header, double Scale,
                     std::vector<TValue>* Points) {
  const std::size_t n = Blocks.Data.size();
  TTableGrid grid;
  grid.Rows.resize(2 * n + 2 * TableHeaderBlocks);
  for (int i = 1; i <= TableHeaderBlocks; ++i) {
    const auto it = Blocks.Headers.find(i);
    const std::string text = it == Blocks.Headers.end() ? std::string() : it->second;
    grid.Rows[2 * i - 2][1] = IntToStr(TextLong(text, 0));
    grid.Rows[2 * i - 1][1] = IntToStr(TextLong(text, 4));
  }
  if (Points) Points->clear();
  const double start = Header.FStartPos * Scale;
  const double step = (static_cast<double>(Header.FEndPos) - Header.FStartPos) * Scale / (2.0 * n - 1);
  for (std::size_t i = 0; i < n; ++i)
    for (int half = 0; half < 2; ++half) {
      const std::size_t index = 2 * i + half;
      const double position = start + static_cast<double>(index) * step;
      const std::int32_t value = TextLong(Blocks.Data[i], 4 * half);
      auto& row = grid.Rows[index + 2 * TableHeaderBlocks];
      row[0] = FloatToStr(position);
      row[1] = IntToStr(value);
      if (Points) Points->push_back({position, static_cast<double>(value), static_cast<std::int32_t>(index)});
    }
  return grid;
}

}  // namespace vt
