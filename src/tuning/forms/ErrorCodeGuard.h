// The correction-table windows' handlers: a failure is logged and shown as the window's
// "Error code" text, and the window goes on.
#pragma once

#include <exception>
#include <string>

#include "platform/Dialogs.h"
#include "runtime/DebugLog.h"

namespace vt {

template <class TAction>
void Guarded(const char16_t* ErrorCode, const char* Where, TAction&& Action) {
  try {
    Action();
  } catch (const std::exception& e) {
    LogError(std::string(Where) + ": " + e.what());
    ShowMessage(ErrorCode);
  }
}

}  // namespace vt
