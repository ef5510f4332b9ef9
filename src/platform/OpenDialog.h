// The open dialog of an existing file, behind a replaceable handler as the save dialog of
// Dialogs.h: the program installs the window (forms/QtDialogs), tests choose for it.
//
// Threads: the GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace vt {

// Filter pairs captions and masks with "|" as the save dialog's; InitialDir is the folder
// shown first (the current one when empty). The chosen name, empty when cancelled.
using TOpenDialogHandler =
    std::function<std::u16string(const std::u16string& Filter, const std::u16string& InitialDir)>;

std::u16string ExecuteOpenDialog(const std::u16string& Filter, const std::u16string& InitialDir = {});
// Installs a handler; an empty one restores the default, which chooses nothing: without
// a window nobody can.
void SetOpenDialogHandler(TOpenDialogHandler Handler);

}  // namespace vt
