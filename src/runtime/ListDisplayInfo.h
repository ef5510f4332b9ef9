// The "DisplayInfo" of a data list in the program settings (the parameter and variable
// lists): whether the list shows details, and the "Width" of each record of
// "WidthsArray", one per column from the first.
//
// Threads: any; it reads only what it is given.
#pragma once

#include <cstdint>
#include <span>

namespace vt {

class TSLDictionary;

// Reads Settings' "DisplayInfo" into ShowDetails and the first Widths (records past them
// are passed over). Without the dictionary or the key nothing changes; settings it cannot
// read, or a width that no 32-bit number holds, raise and change nothing.
void ReadListDisplayInfo(const TSLDictionary* Settings, bool& ShowDetails, std::span<std::int32_t> Widths);

}  // namespace vt
