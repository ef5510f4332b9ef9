// The curve values files users keep: one value per line, as the value grid exports them
// and the file wizards and the grid's import read them. A file another program holds a
// write lock on is refused as the drive tools always did, with "I/O Error 32".
#pragma once

#include <cstdint>
#include <vector>

#include "parameters/units/DeviceUnit.h"
#include "platform/TextConversion.h"

namespace vt {

// The lines of the file; raises "I/O Error 32" while another program holds a write
// lock on it, and the reading error when it cannot be read.
std::vector<AnsiString> ReadCurveValueLines(const AnsiString& FileName);
// The raw setpoints of the lines, each a value in Unit of System. A line that is no
// number raises the number parser's error; a value the drive's 32 bits cannot hold
// raises "Line N: Value is too large. Max value is M" (or "too small. Min value is"),
// M in the file's unit. Either refuses the whole file.
std::vector<std::int32_t> CurveValuesToRaw(const std::vector<AnsiString>& Lines, const TDeviceUnit& Unit,
                                           TUnitSystem System);
// Whether an error's text is the lock refusal (letter case ignored).
bool IsFileInUseError(const std::string& Message);
// "File: NAME is already open by an other program! Please close it and than start again."
WideString FileInUseMessage(const AnsiString& FileName);

}  // namespace vt
