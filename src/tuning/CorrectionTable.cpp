// The blocks of a correction table and its grid; see CorrectionTable.h.
#include "tuning/CorrectionTable.h"

#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "tuning/TuningLimits.h"

namespace vt {

// Decodes the raw blocks of a correction table into header values and a grid of texts, with points
// on request. Bytes are read through BlockByte, which gives 0 for an index outside the block,
// negative ones included, so FillTable shows short or absent blocks as zeros. Its positions come
// from the start and end that EvalHeader reads.
std::uint8_t BlockByte(const std::string& Block, int K) {
  const auto at = static_cast<std::size_t>(K);
  return at < Block.size() ? static_cast<std::uint8_t>(Block[at]) : 0;
}

std::int32_t BlockLong(const std::string& Block, int K) {
  std::uint32_t v = 0;
  // Lowest byte first: the bytes 78 56 34 12 (hex) give 0x12345678. Shifting is done unsigned, so
  // a set top bit does no harm.
  for (int i = 3; i >= 0; --i) v = (v << 8) | BlockByte(Block, K + i);
  return static_cast<std::int32_t>(v);
}

void EvalHeader(const std::map<int, std::string>& Headers, TTableHeader& Header) {
  // Only this field is cleared; the others keep their values when their block is missing or too
  // short.
  Header.FReadLength = 0;
  const auto block = [&](int N) -> const std::string* {
    const auto it = Headers.find(N);
    return it == Headers.end() ? nullptr : &it->second;
  };
  if (const std::string* h = block(1); h && h->size() >= 6)
    Header.FReadLength = BlockByte(*h, 5) * 256u + BlockByte(*h, 4);
  if (const std::string* h = block(2); h && h->size() >= 2) Header.FLinRotValue = BlockByte(*h, 0);
  if (const std::string* h = block(3); h && h->size() >= 8) {
    Header.FEndPos = BlockLong(*h, 4);
    Header.FStartPos = BlockLong(*h, 0);
  }
}

TTableGrid FillTable(const TTableBlocks& Blocks, const TTableHeader& Header, double Scale,
                     std::vector<TValue>* Points) {
  const std::size_t n = Blocks.Data.size();
  TTableGrid grid;
  grid.Rows.resize(2 * n + 2 * TableHeaderBlocks);
  for (int i = 1; i <= TableHeaderBlocks; ++i) {
    const auto it = Blocks.Headers.find(i);
    const std::string block = it == Blocks.Headers.end() ? std::string() : it->second;
    // Header block i fills rows 2i - 2 and 2i - 1; their column 0 stays empty.
    grid.Rows[2 * i - 2][1] = IntToStr(BlockLong(block, 0));
    grid.Rows[2 * i - 1][1] = IntToStr(BlockLong(block, 4));
  }
  if (Points) Points->clear();
  const double start = Header.FStartPos * Scale;
  // 2n values have 2n - 1 gaps, so the last lands on the end: n = 2 from 0 to 30 at scale 1 steps
  // by 10. For n = 0 the loop below does not run.
  const double step = (static_cast<double>(Header.FEndPos) - Header.FStartPos) * Scale / (2.0 * n - 1);
  for (std::size_t i = 0; i < n; ++i)
    for (int half = 0; half < 2; ++half) {
      const std::size_t index = 2 * i + half;
      const double position = start + static_cast<double>(index) * step;
      const std::int32_t value = BlockLong(Blocks.Data[i], 4 * half);
      auto& row = grid.Rows[index + 2 * TableHeaderBlocks];
      row[0] = FloatToStr(position);
      row[1] = IntToStr(value);
      if (Points) Points->push_back({position, static_cast<double>(value), static_cast<std::int32_t>(index)});
    }
  return grid;
}

}  // namespace vt
