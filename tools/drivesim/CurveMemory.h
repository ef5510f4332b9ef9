// The drive's curve memory: one block at CurveBlockAddress in the RAM, which the drive
// copies to the same address of its flash on the curve save (90 0D) and reloads from
// the flash at a reboot. The block begins with a table of one 4-byte offset per curve ID
// (1 to CurveSlots; 0: no curve), each offset counted in bytes from the block's start to
// the curve: its 70-byte info block, then its setpoints. The drive's sample firmware
// carries two curves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MotionControl.h"

namespace drivesim {

inline constexpr std::uint32_t CurveBlockAddress = 0x120000;
inline constexpr std::size_t CurveBlockSize = 65536;
inline constexpr int CurveSlots = 16;
inline constexpr std::size_t CurveOffsetTableSize = CurveSlots * 4;
inline constexpr std::size_t CurveInfoSize = 70;
// The sub-command of 90 that saves the curves to the flash.
inline constexpr std::uint8_t CurveSaveSubCommand = 0x0D;

// One curve as the info block describes it.
struct TSampleCurve {
  int ID;
  std::string Name;  // at most 22 characters
  std::uint16_t ObjType;
  std::uint16_t XDimUUID, YDimUUID, WizardType;
  std::int32_t XLength;
  std::vector<std::int32_t> Setpoints;  // 4 bytes each
};

// The curves of the sample firmware.
const std::vector<TSampleCurve>& SampleCurves();
// The block holding Curves, from its offset table to the end of the last curve, each
// curve on a whole 4-byte word, as the program's writer lays them out.
std::string CurveBlock(const std::vector<TSampleCurve>& Curves);
// One line per curve the block's table lists: "ID N 'NAME' type T points P size S
// sum X" (the setpoints' sum), in ID order; a table entry that points outside the block
// gives "ID N bad offset O".
std::vector<std::string> DecodeCurveBlock(std::string_view Block);
// The curve of the ID when the block holds one over time (X in ms) with 4-byte setpoints
// that lie inside the block.
std::optional<TPlayCurve> TimeCurve(std::string_view Block, int ID);

}  // namespace drivesim
