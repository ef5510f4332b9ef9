// The name of the project file a drive was exported to or imported from, which the drive
// keeps in a parameter of its own: the commander's export and the open-project dialog
// write it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/TextConversion.h"

namespace vt {

// The drive parameter (device UPID) that holds the name, and how many characters it holds.
inline constexpr std::int32_t ProjectFileUPID = 720;
inline constexpr std::size_t ProjectFileNameChars = 32;

// The file's name without folder ("\" or "/"), cut to what the parameter holds.
AnsiString ProjectFileNameOnly(const AnsiString& Path);

}  // namespace vt
