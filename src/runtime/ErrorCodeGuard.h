// A handler's failure shown as its window's "Error code" text and logged with it; the
// window goes on.
#pragma once

#include <exception>
#include <string>

#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "runtime/DebugLog.h"

namespace vt {

// Runs Step; false when it raised.
template <class F>
bool Guarded(const char16_t* ErrorCode, F&& Step) {
  try {
    Step();
    return true;
  } catch (const std::exception& e) {
    LogWarning(WideToUtf8(ErrorCode) + ": " + e.what());
    ShowMessage(ErrorCode);
    return false;
  }
}

}  // namespace vt
