// The drive's software instances: operating system, motion control, interface,
// application and the safety module's software. Each has its bit in the masks that pick
// instances (defaults, documents), the parameters that name its software and its
// parameter tree, and its own range of UPIDs and variable names, in this table's order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

struct TSoftwareInstance {
  std::uint8_t Bit;
  std::int32_t SoftwareUPID;  // the software's name; none (0) for the safety module
  std::int32_t TreeUPID;      // the parameter tree's name
  const char* Abbreviation;   // in action and document names: "OS", "MC", "Intf", "Appl", "Safety"
  const char* Caption;        // the menu caption
};

enum TSoftwareInstanceIndex : std::size_t { siOS, siMC, siIntf, siAppl, siSafety };

inline constexpr TSoftwareInstance SoftwareInstances[] = {
    {0x01, 1070, 1300, "OS", "OS"},
    {0x02, 1120, 1340, "MC", "MC"},
    {0x04, 1180, 1380, "Intf", "Interface"},
    {0x08, 1240, 1420, "Appl", "Application"},
    {0x10, 0, 1458, "Safety", "Safety"},
};

// Each instance's UPIDs and variable names: the instance's index times this on.
inline constexpr std::int32_t SoftwareInstanceSpan = 0x1000;

}  // namespace vt
