// The update windows' handlers: an exception is logged and shown as the window's
// "Error code" text, and the window goes on.
#pragma once

#include <exception>
#include <string>

#include "platform/Dialogs.h"
#include "runtime/DebugLog.h"

namespace vt {

// The motor-data update window and its repository list.
inline constexpr char16_t UpdateMotorErrorCode[] = u"Error code 5570649174654D6F746F72";
// The add-repository dialog.
inline constexpr char16_t AddRepoErrorCode[] = u"Error code 4164645265706F";

template <class F>
bool Guarded(const char16_t* ErrorCode, F&& Handler) {
  try {
    Handler();
    return true;
  } catch (const std::exception& e) {
    LogWarning(std::string("Update window: ") + e.what());
    ShowMessage(ErrorCode);
    return false;
  }
}

}  // namespace vt
