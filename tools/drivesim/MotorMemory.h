// The memory of the motor itself, which the drive makes reachable through windows of its
// address space: one 8-byte entry per address, entry k read at the read window's start
// + k and written at the write window's start + k; and the motor's position/angle table,
// 8-byte blocks at its address + 8n, read as plain memory. The windows lie at A600E000h,
// A6006000h and 80810000h, on protocols 5x at 0040E000h, 00406000h and 00D84000h.
//
// A motor-memory file holds one entry per line as 16 hex digits (blanks between them
// allowed), "#" starting a comment; the line "table" begins the table's blocks in the
// same form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drivesim {

inline constexpr std::size_t MotorEntryBytes = 8;
// Entries each window reaches.
inline constexpr std::uint32_t MotorWindowEntries = 0x2000;

struct TMotorMemory {
  std::vector<std::string> Entries;      // 8 bytes each
  std::vector<std::string> TableBlocks;  // 8 bytes each
  bool DumpNext = false;                 // the log gets every entry
  bool Silent = false;                   // reads of the motor go unanswered

  // A read of Count bytes at Address on a drive of the protocol: the entry or table block
  // there (an entry not held reads FF), none for an address outside the windows.
  std::optional<std::string> Read(std::uint8_t Protocol, std::uint32_t Address, std::size_t Count) const;
  // A write at Address: true when it went into the motor (the entry stored).
  bool Write(std::uint8_t Protocol, std::uint32_t Address, std::string_view Bytes);
  // "motor-memory K: BYTES" (K decimal, bytes as hex digits) per entry, then
  // "motor-memory table N: BYTES" per table block.
  std::vector<std::string> Dump() const;
};

// Reads a motor-memory file; raises std::invalid_argument naming the file and line.
TMotorMemory LoadMotorMemory(const std::string& File);

}  // namespace drivesim
