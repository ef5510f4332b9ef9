// A handler's failure shown as its window's "Error code" text and logged with it; the
// window goes on.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

// Runs Step; false when it raised. Where names the handler in the log.
template <class F>
bool Guarded(const char16_t* ErrorCode, const std::string& Where, F&& Step) {
  try {
    Step();
    return true;
  } catch (const std::exception& e) {
    LogError(Where + ": " + e.what());
    ShowMessage(ErrorCode);
    return false;
  }
}

template <class F>
bool Guarded(const char16_t* ErrorCode, F&& Step) {
  return Guarded(ErrorCode, WideToUtf8(ErrorCode), std::forward<F>(Step));
}

}  // namespace vt
