// The update windows' handlers: an exception is logged and shown as the window's
// "Error code" text, and the window goes on.
#pragma once

#include "runtime/diagnostics/ErrorCodeGuard.h"

namespace vt {

// The motor-data update window and its repository list.
inline constexpr char16_t UpdateMotorErrorCode[] = u"Error code 5570649174654D6F746F72";
// The add-repository dialog.
inline constexpr char16_t AddRepoErrorCode[] = u"Error code 4164645265706F";

}  // namespace vt
