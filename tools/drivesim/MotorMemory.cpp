// The motor's memory behind the drive; see MotorMemory.h.
#include "MotorMemory.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace drivesim {

namespace {

// Models the motor's memory as two vectors of 8-byte strings and maps drive addresses onto them.
// The protocol's upper nibble picks the windows; Read and Write then turn an address into an index
// by subtracting a window's start, so both reach the same Entries through different addresses. The
// table blocks have a read path but no write path. LoadMotorMemory fills both vectors from a text
// file, and Dump turns them into log lines.
struct TWindows {
  std::uint32_t Read, Write, Table;
};

std::optional<TWindows> MemoryWindows(std::uint8_t Protocol) {
  const int nibble = Protocol >> 4;
  if (nibble == 5) return TWindows{0x0040E000, 0x00406000, 0x00D84000};
  if (nibble >= 6 && nibble <= 0xA) return TWindows{0xA600E000, 0xA6006000, 0x80810000};
  return std::nullopt;
}

std::string Hex(std::string_view Bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : Bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// 16 hex digits, blanks between them, as 8 bytes; none for anything else.
std::optional<std::string> EntryBytes(const std::string& Line) {
  std::string digits;
  for (const char c : Line) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  if (digits.size() != 2 * MotorEntryBytes) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

std::optional<std::string> TMotorMemory::Read(std::uint8_t Protocol, std::uint32_t Address, std::size_t Count) const {
  const auto w = MemoryWindows(Protocol);
  if (!w || Count != MotorEntryBytes) return std::nullopt;
  // Entries are counted per address, not per byte: A600E003h on protocol 60h is entry 3, while
  // table blocks lie 8 addresses apart, so 80810010h is block 2.
  if (Address >= w->Read && Address - w->Read < MotorWindowEntries) {
    const std::size_t k = Address - w->Read;
    return k < Entries.size() ? Entries[k] : std::string(MotorEntryBytes, '\xFF');
  }
  // An address inside a block, such as 80810004h, has no answer, and neither has a block past the
  // loaded ones, unlike an entry not held.
  if (Address >= w->Table && (Address - w->Table) % MotorEntryBytes == 0 &&
      (Address - w->Table) / MotorEntryBytes < TableBlocks.size())
    return TableBlocks[(Address - w->Table) / MotorEntryBytes];
  return std::nullopt;
}

bool TMotorMemory::Write(std::uint8_t Protocol, std::uint32_t Address, std::string_view Bytes) {
  const auto w = MemoryWindows(Protocol);
  if (!w || Address < w->Write || Address - w->Write >= MotorWindowEntries) return false;
  const std::size_t k = Address - w->Write;
  // Grows the vector up to the written entry and fills the gap with FF: a first write at entry 5
  // leaves six entries, five of them all FF. Short data is padded with FF, and bytes past the
  // eighth are dropped.
  if (Entries.size() <= k) Entries.resize(k + 1, std::string(MotorEntryBytes, '\xFF'));
  std::string entry(Bytes.substr(0, MotorEntryBytes));
  entry.resize(MotorEntryBytes, '\xFF');
  Entries[k] = entry;
  return true;
}

std::vector<std::string> TMotorMemory::Dump() const {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < Entries.size(); ++k)
    lines.push_back("motor-memory " + std::to_string(k) + ": " + Hex(Entries[k]));
  for (std::size_t n = 0; n < TableBlocks.size(); ++n)
    lines.push_back("motor-memory table " + std::to_string(n) + ": " + Hex(TableBlocks[n]));
  return lines;
}

TMotorMemory LoadMotorMemory(const std::string& File) {
  std::ifstream in(File);
  if (!in) throw std::invalid_argument("motor-memory: cannot read " + File);
  TMotorMemory memory;
  std::vector<std::string>* into = &memory.Entries;
  std::string line;
  // n counts blank and comment lines too, so the number in an error is the line's place in the
  // file.
  for (int n = 1; std::getline(in, line); ++n) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (line.substr(0, 5) == "table" && line.find_first_not_of(" \t\r", 5) == std::string::npos) {
      into = &memory.TableBlocks;
      continue;
    }
    const auto bytes = EntryBytes(line);
    if (!bytes)
      throw std::invalid_argument("motor-memory: " + File + " line " + std::to_string(n) + " is no 8-byte entry");
    into->push_back(*bytes);
  }
  return memory;
}

}  // namespace drivesim
