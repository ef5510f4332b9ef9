// An integer from SL data taken into a narrower type: a number the type cannot hold is
// refused, never cut to another value.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/TextConversion.h"

namespace vt {

// Raises "<Name>: value out of range.".
[[noreturn]] void RaiseOutOfRange(const WideString& Name);

// Value as Int; Name is the key it was read under, for the message.
template <class Int>
  requires std::is_integral_v<Int>
Int CheckedInt(std::int64_t Value, const WideString& Name) {
  if (!std::in_range<Int>(Value)) RaiseOutOfRange(Name);
  return static_cast<Int>(Value);
}

}  // namespace vt
