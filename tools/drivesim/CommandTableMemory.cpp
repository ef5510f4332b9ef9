// The drive's command table; see CommandTableMemory.h.
#include "CommandTableMemory.h"

#include <cstdio>

#include "LittleEndian.h"

namespace drivesim {

namespace {

// A little-endian number of an entry image, read as zeros past its end.
std::uint32_t Get(std::string_view In, int Count) {
  // The loop takes the highest byte first, so the first byte of the image ends up lowest: bytes 01
  // A7 give A701h.
  std::uint32_t value = 0;
  for (int i = Count - 1; i >= 0; --i)
    value = value << 8 |
            (static_cast<std::size_t>(i) < In.size() ? static_cast<std::uint8_t>(In[static_cast<std::size_t>(i)]) : 0u);
  return value;
}

}  // namespace

const std::vector<TSampleEntry>& SampleCommandTable() {
  // Absolute moves (01h/0) of target, velocity, acceleration and deceleration, and the
  // homing (0Dh/0), as the bundled motion command list defines them.
  static const std::vector<TSampleEntry> entries = {
      {20, 21, 0x0100, {300000, 200000, 200000, 200000}, "Sample Out"},
      {21, -1, 0x0100, {125000, 200000, 200000, 200000}, "Sample Back"},
      {22, -1, 0x0D00, {}, "Sample Home"},
  };
  return entries;
}

std::string CommandTableImage(const std::vector<TSampleEntry>& Entries) {
  // Erased flash reads FFh, so a slot that no entry fills keeps the version FFFFh and
  // DecodeCommandTable skips it.
  std::string table(CommandTableSize, '\xFF');
  for (const TSampleEntry& e : Entries) {
    std::string entry;
    PutLittleEndian(entry, CommandTableEntryVersion, 2);
    // A Next of -1 is stored as FFFFh; the decoder casts it back to a signed 16-bit number to show
    // -1 again.
    PutLittleEndian(entry, static_cast<std::uint16_t>(e.Next), 2);
    PutLittleEndian(entry, e.Header, 2);
    for (std::int32_t word : e.Words) PutLittleEndian(entry, static_cast<std::uint32_t>(word), 4);
    // Zeros fill the unused parameter words so that the name starts at byte 38: four words end at
    // byte 22 and get 16 zeros. More than eight words would be cut here.
    entry.resize(EntryNameOffset, '\0');
    entry += e.Name.substr(0, EntryNameBytes);
    entry.resize(EntryNameOffset + EntryNameBytes, '\0');
    // N counts from 1 and must be 1 to 255: entry 20 goes to byte 19 * 64 = 1216. The image is 54
    // bytes long, so the last 10 bytes of the slot stay FFh.
    table.replace(static_cast<std::size_t>(e.N - 1) * CommandTableEntrySize, entry.size(), entry);
  }
  return table;
}

std::vector<std::string> DecodeCommandTable(std::string_view Table) {
  std::vector<std::string> lines;
  // A table cut short gives only the entries it holds whole.
  for (int n = 1; n <= CommandTableEntries && static_cast<std::size_t>(n) * CommandTableEntrySize <= Table.size();
       ++n) {
    const std::string_view entry =
        Table.substr(static_cast<std::size_t>(n - 1) * CommandTableEntrySize, CommandTableEntrySize);
    if (Get(entry, 2) != CommandTableEntryVersion) continue;
    char head[64];
    std::snprintf(head, sizeof head, "entry %d next %d header %04X name '", n,
                  static_cast<std::int16_t>(Get(entry.substr(EntryNextOffset), 2)),
                  Get(entry.substr(EntryHeaderOffset), 2));
    std::string name(entry.substr(EntryNameOffset, EntryNameBytes));
    // A name that fills all 16 bytes has no zero to end it and is kept whole.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    std::string line = head + name + "' pars";
    for (std::size_t i = 0; i < EntryParBytes / 4; ++i) {
      char word[12];
      std::snprintf(word, sizeof word, " %08X", Get(entry.substr(EntryParsOffset + 4 * i), 4));
      line += word;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace drivesim
