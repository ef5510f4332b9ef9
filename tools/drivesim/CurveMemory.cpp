// The curve memory; see CurveMemory.h.
#include "CurveMemory.h"

#include "LittleEndian.h"

namespace drivesim {

namespace {

// Reads Count little-endian bytes from At without checking the end: callers first make sure that
// they lie inside In.
std::uint32_t Get(std::string_view In, std::size_t At, int Count) {
  std::uint32_t value = 0;
  for (int i = Count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(In[At + i]);
  return value;
}

// The order of the writes fixes the offsets that the readers below use: type at 2, point count at
// 4, setpoint size at 6, name at 8, ID at 30, X length at 32 and X dimension at 36.
std::string InfoBlock(const TSampleCurve& Curve) {
  std::string info;
  PutLittleEndian(info, CurveInfoSize, 2);
  PutLittleEndian(info, Curve.ObjType, 2);
  PutLittleEndian(info, Curve.Setpoints.size(), 2);
  PutLittleEndian(info, 4, 2);
  std::string name = Curve.Name.substr(0, 22);
  name.resize(22, '\0');
  info += name;
  PutLittleEndian(info, static_cast<std::uint64_t>(Curve.ID), 2);
  PutLittleEndian(info, static_cast<std::uint32_t>(Curve.XLength), 4);
  PutLittleEndian(info, Curve.XDimUUID, 2);
  PutLittleEndian(info, Curve.YDimUUID, 2);
  PutLittleEndian(info, Curve.WizardType, 2);
  // The manual wizards' one parameter: the curve's length.
  PutLittleEndian(info, static_cast<std::uint32_t>(Curve.XLength), 4);
  // The fields end at byte 46; zeros fill the block up to the 70 bytes that its first word
  // announces.
  info.resize(CurveInfoSize, '\0');
  return info;
}

}  // namespace

const std::vector<TSampleCurve>& SampleCurves() {
  // Position over time (type 1, manual wizard 0101h) and over master increments (type 2,
  // manual wizard 1101h), as the bundled curve types define them.
  static const std::vector<TSampleCurve> curves = {
      {1, "Sample Stroke", 0x0103, 2, 5, 0x0101, 100,
       {0, 1000, 4000, 9000, 16000, 25000, 34000, 41000, 46000, 49000, 50000}},
      {2, "Sample Cam", 0x0203, 27, 5, 0x1101, 4096, {0, 500, 2000, -4500, 8000}},
  };
  return curves;
}

std::string CurveBlock(const std::vector<TSampleCurve>& Curves) {
  std::string table(CurveOffsetTableSize, '\0'), body;
  for (const TSampleCurve& curve : Curves) {
    // Rounds the position in the whole block, not in body, up to a multiple of 4. The first sample
    // curve takes 70 + 44 = 114 bytes and ends at 178, so the second starts at 180.
    body.resize((CurveOffsetTableSize + body.size() + 3) / 4 * 4 - CurveOffsetTableSize, '\0');
    std::string offset;
    PutLittleEndian(offset, CurveOffsetTableSize + body.size(), 4);
    // The ID, from 1 to CurveSlots, picks the table slot; four bytes replace four, so the table
    // keeps its size and the offsets stay right.
    table.replace(static_cast<std::size_t>(curve.ID - 1) * 4, 4, offset);
    body += InfoBlock(curve);
    for (std::int32_t v : curve.Setpoints) PutLittleEndian(body, static_cast<std::uint32_t>(v), 4);
  }
  return table + body;
}

std::vector<std::string> DecodeCurveBlock(std::string_view Block) {
  std::vector<std::string> lines;
  for (int id = 1; id <= CurveSlots && Block.size() >= CurveOffsetTableSize; ++id) {
    const std::uint32_t offset = Get(Block, static_cast<std::size_t>(id - 1) * 4, 4);
    if (offset == 0) continue;
    const std::string head = "ID " + std::to_string(id);
    // The whole info block must fit before any of its fields is read.
    if (offset + CurveInfoSize > Block.size()) {
      lines.push_back(head + " bad offset " + std::to_string(offset));
      continue;
    }
    const std::uint32_t points = Get(Block, offset + 4, 2), size = Get(Block, offset + 6, 2);
    std::string name(Block.substr(offset + 8, 22));
    name = name.substr(0, name.find('\0'));
    std::int64_t sum = 0;
    // The setpoints start after the size the curve itself states, not after CurveInfoSize.
    const std::size_t data = offset + Get(Block, offset, 2);
    // Setpoints that are not 4 bytes wide are left out and give sum 0; a curve running past the
    // block's end is summed as far as it reaches.
    for (std::uint32_t i = 0; i < points && size == 4 && data + 4 * (i + 1) <= Block.size(); ++i)
      sum += static_cast<std::int32_t>(Get(Block, data + 4 * i, 4));
    lines.push_back(head + " '" + name + "' type " + std::to_string(Get(Block, offset + 2, 2)) + " points " +
                    std::to_string(points) + " size " + std::to_string(size) + " sum " + std::to_string(sum));
  }
  return lines;
}

std::optional<TPlayCurve> TimeCurve(std::string_view Block, int ID) {
  // The X dimension that marks a curve over time: "Sample Stroke" has it, while "Sample Cam" with
  // 27 gives no curve.
  constexpr std::uint32_t TimeUUID = 2;
  if (ID < 1 || ID > CurveSlots || Block.size() < CurveOffsetTableSize) return std::nullopt;
  const std::uint32_t offset = Get(Block, static_cast<std::size_t>(ID - 1) * 4, 4);
  if (offset == 0 || offset + CurveInfoSize > Block.size()) return std::nullopt;
  const std::uint32_t points = Get(Block, offset + 4, 2), size = Get(Block, offset + 6, 2);
  const std::size_t data = offset + Get(Block, offset, 2);
  // Unlike DecodeCurveBlock, this refuses a curve whose setpoints are cut off by the block's end,
  // so playing never starts on a partial one.
  if (size != 4 || Get(Block, offset + 36, 2) != TimeUUID || data + 4 * std::size_t{points} > Block.size())
    return std::nullopt;
  TPlayCurve curve{static_cast<std::int32_t>(Get(Block, offset + 32, 4)), {}};
  for (std::uint32_t i = 0; i < points; ++i)
    curve.Setpoints.push_back(static_cast<std::int32_t>(Get(Block, data + 4 * i, 4)));
  return curve;
}

}  // namespace drivesim
