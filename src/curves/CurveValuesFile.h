// The curve values files users keep: one value per line, as the value grid exports them
// and the file wizards and the grid's import read them. A file another program holds a
// write lock on is refused as the drive tools always did, with "I/O Error 32".
#pragma once

#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// The lines of the file; raises "I/O Error 32" while another program holds a write
// lock on it, and the reading error when it cannot be read.
std::vector<AnsiString> ReadCurveValueLines(const AnsiString& FileName);
// Whether an error's text is the lock refusal (letter case ignored).
bool IsFileInUseError(const std::string& Message);
// "File: NAME is already open by an other program! Please close it and than start again."
WideString FileInUseMessage(const AnsiString& FileName);

}  // namespace vt
