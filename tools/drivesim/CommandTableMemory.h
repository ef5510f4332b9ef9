// The drive's command table: 255 entries of 64 bytes each from CommandTableAddress in
// the RAM, which the drive copies to the same address of its flash on the command table
// save (94 08) and reloads from the flash at a reboot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drivesim {

inline constexpr std::uint32_t CommandTableAddress = 0x140000;
inline constexpr int CommandTableEntries = 255;
inline constexpr std::size_t CommandTableEntrySize = 64;
inline constexpr std::size_t CommandTableSize = CommandTableEntries * CommandTableEntrySize;
// The sub-command of 94 that saves the command table to the flash.
inline constexpr std::uint8_t CommandTableSaveSubCommand = 0x08;
// An entry's image: the version word (A701h for a defined entry, erased FFFFh else), the
// sequenced entry, the motion command header, 32 parameter bytes and a 16-byte name.
inline constexpr std::uint16_t CommandTableEntryVersion = 0xA701;
inline constexpr std::size_t EntryNextOffset = 2, EntryHeaderOffset = 4, EntryParsOffset = 6, EntryNameOffset = 38;
inline constexpr std::size_t EntryParBytes = 32, EntryNameBytes = 16;

// One entry of the sample firmware's table: its number, the sequenced entry (-1: none),
// the motion command header and the command's 4-byte words from its byte 2 on.
struct TSampleEntry {
  int N;
  std::int16_t Next;
  std::uint16_t Header;
  std::vector<std::int32_t> Words;
  std::string Name;  // at most 16 characters
};

// The sample table the flash holds from the start: a move out sequenced to a move back,
// and a homing, from entry 20 on, so that the first entries are free to fill.
const std::vector<TSampleEntry>& SampleCommandTable();
// The whole table with Entries in their slots, the other slots erased.
std::string CommandTableImage(const std::vector<TSampleEntry>& Entries);

// One line per defined entry of the table's bytes, in entry order: "entry N next X
// header HHHH name 'NAME' pars W0 ... W7", the parameter words in hexadecimal.
std::vector<std::string> DecodeCommandTable(std::string_view Table);

}  // namespace drivesim
