// An integer from SL data taken into a narrower type: a number the type cannot hold is
// refused, never cut to another value.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/TextConversion.h"
#include "sl/values/Collections.h"

namespace vt {

// Raises "<Name>: value out of range.".
// Name is a view, so that a check that passes builds no string.
[[noreturn]] void RaiseOutOfRange(std::u16string_view Name);

// Value as Int; Name is the key it was read under, for the message.
template <class Int>
  requires std::is_integral_v<Int>
Int CheckedInt(std::int64_t Value, std::u16string_view Name) {
  if (!std::in_range<Int>(Value)) RaiseOutOfRange(Name);
  return static_cast<Int>(Value);
}

// The integer under Name in Dict as Int, checked the same way.
template <class Int>
  requires std::is_integral_v<Int>
Int CheckedIntWithName(const TSLNamedCollection& Dict, const WideString& Name) {
  return CheckedInt<Int>(Dict.GetIntWithName(Name), Name);
}

// Value as a bit pattern of Int (flags, a mask, an address, a limit), which files hold
// signed or unsigned alike: for 16 bits -32768 to 65535. A wider number is refused.
template <class Int>
  requires std::is_integral_v<Int>
Int CheckedBits(std::int64_t Value, std::u16string_view Name) {
  if (!std::in_range<std::make_signed_t<Int>>(Value) && !std::in_range<std::make_unsigned_t<Int>>(Value))
    RaiseOutOfRange(Name);
  return static_cast<Int>(Value);
}

template <class Int>
  requires std::is_integral_v<Int>
Int CheckedBitsWithName(const TSLNamedCollection& Dict, const WideString& Name) {
  return CheckedBits<Int>(Dict.GetIntWithName(Name), Name);
}

}  // namespace vt
