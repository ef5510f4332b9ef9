// Text files that users keep (exports, reports, reference pages): 8-bit lines in the
// system's code page, each ending in CR LF, written whole or not at all
// (platform/AtomicFile.h), so that a failed save keeps what was there; read back line by
// line, whatever their line ends.
#pragma once

#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// Raises "Cannot create file "NAME". REASON" when the file cannot be written.
void WriteTextLines(const WideString& FileName, const std::vector<AnsiString>& Lines);
// The lines without their CR LF or LF ends; raises "Cannot read file "NAME". REASON"
// when the file cannot be opened or read.
std::vector<AnsiString> ReadTextLines(const WideString& FileName);

}  // namespace vt
