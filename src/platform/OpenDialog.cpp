// See OpenDialog.h.
#include "platform/OpenDialog.h"

namespace vt {

namespace {

// Asks one shared handler, kept in a function-local static, for a file name; while it is empty the
// answer is an empty name.
TOpenDialogHandler& OpenHandler() {
  static TOpenDialogHandler handler;
  return handler;
}

}  // namespace

std::u16string ExecuteOpenDialog(const std::u16string& Filter, const std::u16string& InitialDir) {
  return OpenHandler() ? OpenHandler()(Filter, InitialDir) : std::u16string();
}

void SetOpenDialogHandler(TOpenDialogHandler Handler) { OpenHandler() = std::move(Handler); }

}  // namespace vt
