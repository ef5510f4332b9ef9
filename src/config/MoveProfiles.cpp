// The move record, motion command blocks and move times of the configuration service.
#include "config/MoveProfiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "parameters/values/ValueCoding.h"
#include "runtime/coding/Rounding.h"

namespace vt {

namespace {

// Turns a rise or fall move into the data of a motion command and estimates how long it takes.
// RiseHalf and FallHalf cut one direction out of the move record; BuildMoveCommand picks the
// header for its profile and lets SetDataStr scale and pack the values. The time functions work on
// the same halves but in metres, each move starting at the other one's end position. Failures come
// back as empty results, with an Error text only on the command path, and no state is kept between
// calls.
constexpr std::size_t BlockSize = 32;
constexpr double PositionFactor = 10000;    // mm to 0.1 µm
constexpr double SpeedFactor = 1000000;     // m/s to µm/s
constexpr double AccelFactor = 100000;      // m/s² to 10 µm/s²
constexpr double JerkFactor = 10000;        // m/s³ to 100 µm/s³
constexpr std::uint32_t VAIHeader = 0x0100;
constexpr std::uint32_t VAIJHeader = 0x3A00;

bool Positive(double Value) { return std::isfinite(Value) && Value > 0; }

}  // namespace

void InitMovePar(TMoveParameter& Par) {
  Par.FallPosition = 0;
  Par.RisePosition = 10;
  Par.FallSpeed = Par.RiseSpeed = 5;
  Par.FallAccelleration = Par.RiseAccelleration = 20;
  Par.FallDecceleration = Par.RiseDecceleration = 20;
  Par.FallJerk = Par.RiseJerk = 5000;
  Par.FallMove = Par.RiseMove = MoveTypeVAI;
}

TSingleMoveParameter RiseHalf(const TMoveParameter& Par) {
  return {Par.RisePosition, Par.RiseSpeed, Par.RiseAccelleration, Par.RiseDecceleration, Par.RiseJerk, Par.RiseMove};
}

TSingleMoveParameter FallHalf(const TMoveParameter& Par) {
  return {Par.FallPosition, Par.FallSpeed, Par.FallAccelleration, Par.FallDecceleration, Par.FallJerk, Par.FallMove};
}

AnsiString SetDataStr(int Type, const TSingleMoveParameter& Move, AnsiString& Error) {
  struct TScaled {
    double Value;
    double Factor;
    const char* Name;
  };
  const std::array<TScaled, 5> values{{{Move.Position, PositionFactor, "position"},
                                       {Move.Speed, SpeedFactor, "velocity"},
                                       {Move.Acceleration, AccelFactor, "acceleration"},
                                       {Move.Decceleration, AccelFactor, "deceleration"},
                                       {Move.Jerk, JerkFactor, "jerk"}}};
  // Only the VAIJ layout carries the jerk, so a jerk out of range does not stop a VAI move.
  const std::size_t count = Type == BlockTypeVAIJ ? 5 : 4;
  AnsiString block;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t scaled = RoundToInteger(values[i].Value * values[i].Factor);
    // The signed 32-bit limit allows positions up to about 214748 mm and speeds up to about 2147
    // m/s.
    if (scaled == NoInteger || scaled < std::numeric_limits<std::int32_t>::min() ||
        scaled > std::numeric_limits<std::int32_t>::max()) {
      Error = AnsiString("The move's ") + values[i].Name + " is out of the drive's range.";
      return {};
    }
    // A position of 10 mm is scaled to 100000, or 0x186A0, and stored as the bytes A0 86 01 00.
    block += EncodeLittleEndian(static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)), 4);
  }
  block.resize(BlockSize, '\0');
  return block;
}

// Wraps within four bits: a header ending in F gives 0, one ending in 3 gives 4.
std::int32_t NextCountNibble(std::int64_t ActualHeader) { return static_cast<std::int32_t>((ActualHeader + 1) & 0x0F); }

std::optional<TMoveCommand> BuildMoveCommand(const TSingleMoveParameter& Move, std::int32_t Count,
                                             AnsiString& Error) {
  TMoveCommand command;
  if (Move.Move == MoveTypeVAI) {
    command.Header = VAIHeader;
    command.Data = SetDataStr(BlockTypeVAI, Move, Error);
  } else if (Move.Move == MoveTypeVAIJ) {
    command.Header = VAIJHeader;
    command.Data = SetDataStr(BlockTypeVAIJ, Move, Error);
  } else {
    Error = "No move profile selected";
    return std::nullopt;
  }
  // A finished block is 32 bytes long, so empty data means that SetDataStr failed and has set
  // Error.
  if (command.Data.empty()) return std::nullopt;
  // Both base headers end in a zero nibble, so the masked count cannot carry into the ids: VAI
  // with count 3 gives 0x0103.
  command.Header += static_cast<std::uint32_t>(Count & 0x0F);
  return command;
}

AnsiString HeaderValueText(std::uint32_t Header) {
  char text[16];
  std::snprintf(text, sizeof text, "$%02X", Header);
  return text;
}

std::optional<double> CalculateVAITime(double Start, double End, double V, double A, double B) {
  const double d = std::fabs(End - Start);
  if (!Positive(V) || !Positive(A) || !Positive(B) || !std::isfinite(d)) return std::nullopt;
  const double sa = V * V / (2 * A);
  const double sb = V * V / (2 * B);
  // With V = 5 and A = B = 20 each ramp takes 0.625 m, so a move of 2 m has 0.75 m left at full
  // speed and lasts 0.25 + 0.25 + 0.15 = 0.65 s.
  if (d > sa + sb) return V / A + V / B + (d - sa - sb) / V;
  // Too short to reach V, so V drops out: 0.01 m at 20 m/s² both ways takes about 0.045 s, and a
  // zero distance takes 0.
  return std::sqrt(2 * d * (A / B + 1) / A);
}

std::optional<double> CalculateVAJITime(double Start, double End, double V, double A, double B, double J) {
  const double d = std::fabs(End - Start);
  // A zero distance would make the peak speed 0 and the final sum divide 0 by 0.
  if (!Positive(V) || !Positive(A) || !Positive(B) || !Positive(J) || !Positive(d)) return std::nullopt;
  const double amin = std::min(A, B);
  const double amax = std::max(A, B);
  // vg1, vg2 and vg3 are the peak speeds that length d permits when neither, only the smaller or
  // both of the acceleration limits are reached.
  const double vg1 = std::pow(d / 2 * J * J, 2.0 / 3.0) / J;
  const double vg2 =
      std::pow(std::sqrt(amin * amin + 4 * std::sqrt(2.0) * J * std::sqrt(d * amin)) - amin, 2) / (4 * J);
  const double k = amax * amin * amin + amin * amax * amax;
  const double vg3 = -(k - std::sqrt(amin * amax * (amax + amin) * (k + 8 * d * J * J))) / (2 * J * (amax + amin));
  // A ramp needs a speed of at least a²/J to reach its limit a. For d = 0.01, J = 5000 and A = B =
  // 20 that is 0.08, below vg1 = 0.5 and vg2 of about 0.44, so vg3 of about 0.41 applies.
  const double vg = amin * amin / J > vg1 ? vg1 : (amax * amax / J > vg2 ? vg2 : vg3);
  const double vp = std::min(vg, V);
  const auto ramp = [&](double Acc) {
    return Acc * Acc / J > vp ? std::pow(J * vp, 1.5) / (J * J) : (Acc * Acc * vp + J * vp * vp) / (2 * J * Acc);
  };
  // When V exceeds vg the two ramps use up the whole distance, so there is no stretch at constant
  // speed.
  const double scon = V > vg ? 0 : d - ramp(A) - ramp(B);
  const double ag = std::sqrt(J * vp);
  const double ap1 = std::min(ag, A);
  const double ap2 = std::min(ag, B);
  // Each ramp lasts vp / ap + ap / J; the example above gives about 0.049 s in total.
  return vp / ap1 + ap1 / J + scon / vp + vp / ap2 + ap2 / J;
}

namespace {

std::optional<double> HalfTime(const TSingleMoveParameter& Move, double From) {
  const double start = From / 1000;
  const double end = Move.Position / 1000;
  if (Move.Move == MoveTypeVAIJ)
    return CalculateVAJITime(start, end, Move.Speed, Move.Acceleration, Move.Decceleration, Move.Jerk);
  // A move without a profile is timed as VAI too, although BuildMoveCommand refuses it.
  return CalculateVAITime(start, end, Move.Speed, Move.Acceleration, Move.Decceleration);
}

}  // namespace

std::optional<double> CalculateRiseTime(const TMoveParameter& Par) { return HalfTime(RiseHalf(Par), Par.FallPosition); }
std::optional<double> CalculateFallTime(const TMoveParameter& Par) { return HalfTime(FallHalf(Par), Par.RisePosition); }

std::optional<double> CalculateUpDownMoveTime(const TMoveParameter& Par) {
  const auto rise = CalculateRiseTime(Par);
  const auto fall = CalculateFallTime(Par);
  if (!rise || !fall) return std::nullopt;
  return 0.2 + *rise + *fall;
}

std::optional<double> CalculateUpMoveTime(const TMoveParameter& Par) {
  const auto rise = CalculateRiseTime(Par);
  if (!rise) return std::nullopt;
  return *rise + (Par.RiseMove == MoveTypeVAIJ ? 0.3 : 0.1);
}

}  // namespace vt
