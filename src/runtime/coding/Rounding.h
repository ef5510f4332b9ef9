// Doubles to integers the way curve formulas and scaled samples take them: rounded half to even, or
// cut toward zero. What is no integer of 64 bits (NaN, an infinity, a value beyond the
// range) gives the most negative integer, as a conversion with masked floating-point
// exceptions does, and never undefined behaviour: an infinite duration then proposes
// the fewest setpoints, and an index that is no number is out of bounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vt {

inline constexpr std::int64_t NoInteger = std::numeric_limits<std::int64_t>::min();

namespace detail {
inline std::int64_t ToInteger(double Whole) {
  constexpr double Two63 = 9223372036854775808.0;
  return std::fabs(Whole) < Two63 ? static_cast<std::int64_t>(Whole) : NoInteger;
}
}  // namespace detail

// Half to even in the default rounding mode.
inline std::int64_t RoundToInteger(double Value) { return detail::ToInteger(std::nearbyint(Value)); }
inline std::int64_t TruncToInteger(double Value) { return detail::ToInteger(std::trunc(Value)); }

}  // namespace vt
