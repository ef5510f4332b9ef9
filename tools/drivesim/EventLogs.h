// The drive's message and error logs: two ring buffers of 32-byte entries in its RAM,
// which the event-log telegram 04 places and counts (01: service version and entry size;
// 02: start address (A bytes) and size (2) of the message buffer, then of the error
// buffer; 03: pointer to the next entry (2) and number of entries (2) of each), and which
// block reads (30) fetch. One entry, little-endian, as the reader script
// "Archives/Messages/MsgReader.sct" decodes it:
//   0 source id (2)   2 code (4)   6 ms into the hour, low and high word (2 + 2)
//   10 hours, low and high word (2 + 2)   14 real time in seconds since 1970, low and
//   high word (2 + 2; FFFF FFFF: none)   18 UTC offset in hours (1, signed)
//   19 number of extra values (1, at most 3)   20 extra values (3 x 4)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drivesim {

inline constexpr std::size_t LogEntrySize = 32;
inline constexpr std::size_t LogExtraValues = 3;
inline constexpr std::uint32_t MessageLogAddress = 0x00300000;
inline constexpr std::size_t MessageLogEntries = 64;
inline constexpr std::uint32_t ErrorLogAddress = 0x00301000;
inline constexpr std::size_t ErrorLogEntries = 32;

struct TLogEntry {
  std::uint16_t Source = 0;
  std::uint32_t Code = 0;
  std::optional<std::uint64_t> OperatingMs;  // none: the drive clock's time
  std::optional<std::uint32_t> RealTime;     // none: FFFF FFFF
  std::int8_t UTCOffset = 0;
  std::vector<std::uint32_t> Extra;
};

// "SOURCE,CODE[,HOURS:MS|now[,REAL|none[,UTC[,EXTRA:EXTRA...]]]]", numbers in C notation;
// raises std::invalid_argument.
TLogEntry ParseLogEntry(const std::string& Text);

// What the controls ask of the logs (TDriveState).
struct TLogControls {
  std::uint8_t Version = 3;                       // 04 01's service version
  std::vector<TLogEntry> NewMessages, NewErrors;  // entries to append before the next request
  int FillMessages = 0, FillErrors = 0;           // so many generated entries to append
  // So many generated entries appended when the next block read within the buffer comes,
  // as if the drive logged them while the reader read.
  int MessagesDuringRead = 0, ErrorsDuringRead = 0;
  int FailNext = -1;      // the next 04 request of this sub-request answers 80
  int ShortNext = 0;      // so many next 04 answers lose their last byte
  bool DumpNext = false;  // the log gets both buffers with their pointers and counts
};

class TEventLogs {
 public:
  struct TMemory {
    std::function<void(std::uint32_t Address, std::string_view Bytes)> Write;
    std::function<std::string(std::uint32_t Address, std::size_t Count)> Read;
    // The drive clock's operating time in ms.
    std::function<std::uint64_t()> Now;
    // Address units from a buffer's start to a byte in it.
    std::function<std::uint32_t(std::size_t Bytes)> Units;
  };
  explicit TEventLogs(TMemory Memory) : FMemory(std::move(Memory)) {}

  // Takes the entries the controls asked for.
  void TakeControls(TLogControls& Controls);
  // The answer's status and data to 04 with Fields after the command byte; A the address
  // field size.
  std::string Answer(std::string_view Fields, TLogControls& Controls, int A);
  // Before a block read from Address.
  void BeforeRead(std::uint32_t Address, TLogControls& Controls);
  // The lines of the dump: name and bytes.
  std::vector<std::pair<std::string, std::string>> Dump() const;
  // A reboot cleared the RAM: the logs start empty.
  void Clear();

 private:
  struct TRing {
    std::uint32_t Address;
    std::size_t Capacity;
    std::size_t Pointer = 0;  // byte position of the next entry
    std::size_t Count = 0;
  };
  void Append(TRing& Ring, const TLogEntry& Entry);
  void Fill(TRing& Ring, int Count, std::uint16_t Source);
  bool Within(const TRing& Ring, std::uint32_t Address) const;

  TMemory FMemory;
  TRing FMessages{MessageLogAddress, MessageLogEntries};
  TRing FErrors{ErrorLogAddress, ErrorLogEntries};
};

}  // namespace drivesim
