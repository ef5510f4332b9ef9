// The drive's command table: 255 entries of 64 bytes each from CommandTableAddress in
// the RAM, which the drive copies to the same address of its flash on the command table
// save (94 08) and reloads from the flash at a reboot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drivesim {

inline constexpr std::uint32_t CommandTableAddress = 0x140000;
inline constexpr int CommandTableEntries = 255;
inline constexpr std::size_t CommandTableEntrySize = 64;
inline constexpr std::size_t CommandTableSize = CommandTableEntries * CommandTableEntrySize;
// The sub-command of 94 that saves the command table to the flash.
inline constexpr std::uint8_t CommandTableSaveSubCommand = 0x08;

}  // namespace drivesim
