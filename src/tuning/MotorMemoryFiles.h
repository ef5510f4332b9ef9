// The motor memory's data-block file: the header line "Virt. Address;UPID;Size;Flags;
// Name;HexValue", then one line per entry of the info, production and device lists
// (virtual address, UPID, size, flags, name, "$" and the data's hex digits). An import
// reads such a file into new lists, all or nothing.
//
// Threads: the GUI thread only.
#pragma once

#include <vector>

#include "platform/TextConversion.h"
#include "tuning/MotorMemory.h"

namespace vt {

inline constexpr const char* DataBlockFileHeader = "Virt. Address;UPID;Size;Flags;Name;HexValue";

std::vector<AnsiString> DataBlockFileLines(const TMotorMemoryBlocks& Blocks);

// The lists of a data-block file's lines: lines 2 to 33 the info block, 34 to 65 the
// production block, the rest the device block; scaled values of the parameters Names
// knows, "-" for the others. Raises "Line N: REASON" for a wrong first line, a line of
// fewer than six fields, a virtual address, UPID or size that is no integer, a virtual
// address other than the line's place (N - 2), or data that is not "$" and 8 hex digits.
TMotorMemoryBlocks ParseDataBlockFile(const std::vector<AnsiString>& Lines, const TMotorMemoryNames& Names);

}  // namespace vt
