// The drive's command table; see CommandTableMemory.h.
#include "CommandTableMemory.h"

#include <cstdio>

#include "DriveModel.h"

namespace drivesim {

std::vector<std::string> DecodeCommandTable(std::string_view Table) {
  std::vector<std::string> lines;
  for (int n = 1; n <= CommandTableEntries && static_cast<std::size_t>(n) * CommandTableEntrySize <= Table.size(); ++n) {
    const std::string_view entry = Table.substr(static_cast<std::size_t>(n - 1) * CommandTableEntrySize, CommandTableEntrySize);
    if (GetLittleEndian(entry, 2) != CommandTableEntryVersion) continue;
    char head[64];
    std::snprintf(head, sizeof head, "entry %d next %d header %04X name '", n,
                  static_cast<std::int16_t>(GetLittleEndian(entry.substr(EntryNextOffset), 2)),
                  GetLittleEndian(entry.substr(EntryHeaderOffset), 2));
    std::string name(entry.substr(EntryNameOffset, EntryNameBytes));
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    std::string line = head + name + "' pars";
    for (std::size_t i = 0; i < EntryParBytes / 4; ++i) {
      char word[12];
      std::snprintf(word, sizeof word, " %08X", GetLittleEndian(entry.substr(EntryParsOffset + 4 * i), 4));
      line += word;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace drivesim
