// The rise and fall move of the configuration service page: the move record, the
// 32-byte parameter block and header of a motion command, and the estimated move times
// with which the tuning recording is sized. Pure data and arithmetic: the service sends
// what is built here through the drive's motion command interface.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/TextConversion.h"

namespace vt {

// Move types as the page's radio buttons set them; 0 when neither is checked.
inline constexpr std::int32_t MoveTypeNone = 0;
inline constexpr std::int32_t MoveTypeVAI = 1;
inline constexpr std::int32_t MoveTypeVAIJ = 3;
// The block layouts of SetDataStr.
inline constexpr int BlockTypeVAI = 4;
inline constexpr int BlockTypeVAIJ = 5;

// Positions in mm, speeds in m/s, accelerations in m/s², jerks in m/s³; the times are the
// waits after each move.
struct TMoveParameter {
  double FallPosition = 0, FallSpeed = 0, FallAccelleration = 0, FallDecceleration = 0, FallJerk = 0, FallTime = 0;
  std::int32_t FallMove = 0;
  double RisePosition = 0, RiseSpeed = 0, RiseAccelleration = 0, RiseDecceleration = 0, RiseJerk = 0, RiseTime = 0;
  std::int32_t RiseMove = 0;
  AnsiString PositionUnit, SpeedUnit, AccelerationUnit, DecelerationUnit, JerkUnit, TimeUnit;
};

// One half of the move record in the form in which it is sent.
struct TSingleMoveParameter {
  double Position = 0, Speed = 0, Acceleration = 0, Decceleration = 0, Jerk = 0;
  std::int32_t Move = 0;
};

// A 10 mm stroke at 5 m/s, 20 m/s², 5000 m/s³, VAI both ways; the times stay as they are.
void InitMovePar(TMoveParameter& Par);
TSingleMoveParameter RiseHalf(const TMoveParameter& Par);
TSingleMoveParameter FallHalf(const TMoveParameter& Par);

// The 32-byte block of variable 6100: little-endian int32 values in 0.1 µm, µm/s,
// 10 µm/s² (and 100 µm/s³ for the VAIJ layout), zero bytes after them. Empty, with Error
// set, when a scaled value is not finite or does not fit 32 bits: the drive would
// otherwise get the low bits of it and move somewhere else.
AnsiString SetDataStr(int Type, const TSingleMoveParameter& Move, AnsiString& Error);

struct TMoveCommand {
  std::uint32_t Header = 0;  // master id, sub id and count nibble of variable 6048
  AnsiString Data;           // the block of variable 6100
};

// The count nibble of the next command: one above the drive's actual header's.
std::int32_t NextCountNibble(std::int64_t ActualHeader);
// The command for one half of the move with the given count nibble; nothing, with Error
// set, for a move without a profile or with a value the drive cannot take.
std::optional<TMoveCommand> BuildMoveCommand(const TSingleMoveParameter& Move, std::int32_t Count,
                                             AnsiString& Error);
// "$" and the header in upper-case hexadecimal, at least two digits.
AnsiString HeaderValueText(std::uint32_t Header);

// Move times in seconds from points in metres; nothing where the move has no defined time
// (a zero or non-finite speed, acceleration, deceleration or jerk, or a jerk-limited move
// of zero length).
std::optional<double> CalculateVAITime(double Start, double End, double V, double A, double B);
std::optional<double> CalculateVAJITime(double Start, double End, double V, double A, double B, double J);
std::optional<double> CalculateRiseTime(const TMoveParameter& Par);
std::optional<double> CalculateFallTime(const TMoveParameter& Par);
// Rise and fall plus 0.2 s.
std::optional<double> CalculateUpDownMoveTime(const TMoveParameter& Par);
// The rise plus 0.3 s for a VAIJ rise, 0.1 s otherwise.
std::optional<double> CalculateUpMoveTime(const TMoveParameter& Par);

}  // namespace vt
