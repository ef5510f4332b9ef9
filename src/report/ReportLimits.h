// The sizes the parameter documents are bound by: those of the value texts the parameter
// model hands out, and the grouping of a text into the four-character pieces that the
// drive numbers on UPIDs of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// Characters of one piece of a text ("stringlet"), the piece n on UPID + n.
inline constexpr std::size_t StringletChars = 4;
// A value text is cut to this many characters (the model's value record).
inline constexpr std::size_t MaxValueTextChars = 64;
// UPIDs at or above this one are left out of the reference document.
inline constexpr std::int32_t MaxDocumentedUPID = 0xFFFF;

}  // namespace vt
