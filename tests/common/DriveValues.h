// What a drivesim drive holds, from its own dump of its values ("values=1"): per device
// UPID the stored and the working value's bytes ("D4 30"). The drivesim serves one drive.
// And a range of a drive's memory, from its dump of the range ("memory=...").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "Launcher.h"

namespace vt::test {

inline std::map<std::uint16_t, std::pair<std::string, std::string>> DriveValues(drivesim::TDriveSim& Sim) {
  Sim.Set("values=1");
  std::map<std::uint16_t, std::pair<std::string, std::string>> values;
  for (const std::string& line : Sim.LogLines()) {
    const auto at = line.find(" value ");
    unsigned upid = 0;
    char memory[8] = {};
    if (at == std::string::npos || std::sscanf(line.c_str() + at, " value %4x %7[a-z]:", &upid, memory) != 2) continue;
    const auto colon = line.find(':', at);
    const std::string bytes = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    auto& entry = values[static_cast<std::uint16_t>(upid)];
    (std::string(memory) == "stored" ? entry.first : entry.second) = bytes;
  }
  return values;
}

// The stored (or working) value's bytes; "<none>" for a UPID the drive does not list.
inline std::string DriveValue(drivesim::TDriveSim& Sim, std::uint16_t UPID, bool Working = false) {
  const auto values = DriveValues(Sim);
  const auto it = values.find(UPID);
  if (it == values.end()) return "<none>";
  return Working ? it->second.second : it->second.first;
}

// The bytes the drive Drive (as drivesim names it: "pty0", "udp4-0") holds in its Kind
// memory ("flash", "ram") from Address, in hexadecimal pairs ("01 02").
inline std::string DriveMemory(drivesim::TDriveSim& Sim, const std::string& Drive, const char* Kind,
                               std::uint32_t Address, std::size_t Count) {
  char line[64];
  std::snprintf(line, sizeof line, "memory=%s,0x%X,%zu", Kind, Address, Count);
  Sim.Set(line);
  char mark[48];
  std::snprintf(mark, sizeof mark, " %s memory %08X: ", Drive.c_str(), Address);
  std::string found;
  for (const std::string& l : Sim.LogLines())
    if (const auto at = l.find(mark); at != std::string::npos) found = l.substr(at + std::strlen(mark));
  return found;
}

}  // namespace vt::test
