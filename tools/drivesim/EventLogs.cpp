// The drive's message and error logs; see EventLogs.h.
#include "EventLogs.h"

#include <stdexcept>
#include <utility>

#include "DriveClock.h"
#include "LittleEndian.h"

namespace drivesim {

namespace {

// Keeps the two logs as rings: the 32-byte entries go to the drive's memory through FMemory, while
// pointer and count stay in the TRing objects. TakeControls and BeforeRead turn requested entries
// into appended ones, all through Append, which encodes, writes and advances. Answer reports the
// layout and the current pointers and counts, so a reader can fetch the entries by block reads.
// TakeControls has to run before Answer for a request to see newly ordered entries.
constexpr std::uint8_t StatusOkByte = 0x00;
constexpr std::uint8_t StatusErrorByte = 0x80;
// What generated entries name: the sample firmware's operating-system source, whose
// code 1 is a message ("Drive started") and code A8h an error ("Following error").
constexpr std::uint16_t FillSource = 0x1001;
constexpr std::uint32_t FillMessageCode = 1;
constexpr std::uint32_t FillErrorCode = 0xA8;

// Base 0 takes C notation: 0x10 gives 16, 010 gives 8. Trailing characters are refused, so 12x
// raises instead of passing as 12.
std::uint64_t Number(const std::string& Text) {
  std::size_t end = 0;
  const unsigned long long v = std::stoull(Text, &end, 0);
  if (end != Text.size()) throw std::invalid_argument("bad number: " + Text);
  return v;
}

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one, so the number of
// fields is the number of separators plus one.
std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = Text.find(Separator, from)) != std::string::npos; from = at + 1)
    parts.push_back(Text.substr(from, at - from));
  parts.push_back(Text.substr(from));
  return parts;
}

// The fixed fields take 20 bytes and three extra values 12 more, which fills the entry. With fewer
// values the resize pads with zeros; with more it would cut them while the count byte still named
// them, so the limit in ParseLogEntry matters.
std::string EntryBytes(const TLogEntry& Entry, std::uint64_t Ms) {
  std::string bytes;
  PutLittleEndian(bytes, Entry.Source, 2);
  PutLittleEndian(bytes, Entry.Code, 4);
  PutLittleEndian(bytes, Ms % MsPerHour, 4);
  PutLittleEndian(bytes, Ms / MsPerHour, 4);
  PutLittleEndian(bytes, Entry.RealTime.value_or(0xFFFFFFFF), 4);
  PutLittleEndian(bytes, static_cast<std::uint8_t>(Entry.UTCOffset), 1);
  PutLittleEndian(bytes, Entry.Extra.size(), 1);
  for (std::uint32_t v : Entry.Extra) PutLittleEndian(bytes, v, 4);
  bytes.resize(LogEntrySize, '\0');
  return bytes;
}

}  // namespace

TLogEntry ParseLogEntry(const std::string& Text) {
  const std::vector<std::string> f = Split(Text, ',');
  if (f.size() < 2 || f.size() > 6) throw std::invalid_argument("bad log entry: " + Text);
  try {
    TLogEntry e;
    e.Source = static_cast<std::uint16_t>(Number(f[0]));
    e.Code = static_cast<std::uint32_t>(Number(f[1]));
    // With "now" or no time field OperatingMs stays empty, and Append takes the clock when the
    // entry is written, not when it is parsed.
    if (f.size() > 2 && f[2] != "now") {
      const std::vector<std::string> time = Split(f[2], ':');
      if (time.size() != 2) throw std::invalid_argument("bad time");
      e.OperatingMs = Number(time[0]) * MsPerHour + Number(time[1]);
    }
    if (f.size() > 3 && f[3] != "none") e.RealTime = static_cast<std::uint32_t>(Number(f[3]));
    if (f.size() > 4) e.UTCOffset = static_cast<std::int8_t>(std::stoi(f[4]));
    // An empty field means no extra values; splitting it would give one empty part, which Number
    // refuses.
    if (f.size() > 5 && !f[5].empty())
      for (const std::string& v : Split(f[5], ':')) e.Extra.push_back(static_cast<std::uint32_t>(Number(v)));
    if (e.Extra.size() > LogExtraValues) throw std::invalid_argument("too many extra values");
    return e;
  } catch (const std::logic_error&) {
    // The standard conversions raise invalid_argument or out_of_range, both logic errors; callers
    // get the one promised type, with the whole entry in its text.
    throw std::invalid_argument("bad log entry: " + Text);
  }
}

// The pointer counts bytes, and Units turns it into an address offset. The 64th message goes to
// byte 2016 and the pointer wraps to 0; the 65th overwrites the oldest while the count stays at
// 64.
void TEventLogs::Append(TRing& Ring, const TLogEntry& Entry) {
  FMemory.Write(Ring.Address + FMemory.Units(Ring.Pointer),
                EntryBytes(Entry, Entry.OperatingMs.value_or(FMemory.Now())));
  Ring.Pointer = (Ring.Pointer + LogEntrySize) % (Ring.Capacity * LogEntrySize);
  if (Ring.Count < Ring.Capacity) ++Ring.Count;
}

// Each a millisecond after the one before, so that no two share a time.
void TEventLogs::Fill(TRing& Ring, int Count, std::uint16_t Source) {
  // The clock is read once, so the spacing holds however fast the loop runs; the last of several
  // entries lies Count - 1 ms ahead of it.
  const std::uint64_t now = FMemory.Now();
  for (int i = 0; i < Count; ++i) {
    TLogEntry e;
    e.Source = Source;
    e.Code = &Ring == &FMessages ? FillMessageCode : FillErrorCode;
    e.OperatingMs = now + static_cast<std::uint64_t>(i);
    Append(Ring, e);
  }
}

void TEventLogs::TakeControls(TLogControls& Controls) {
  for (const TLogEntry& e : Controls.NewMessages) Append(FMessages, e);
  for (const TLogEntry& e : Controls.NewErrors) Append(FErrors, e);
  Controls.NewMessages.clear();
  Controls.NewErrors.clear();
  // The exchange zeroes the request as it is served, so the next call does not append the same
  // entries again.
  Fill(FMessages, std::exchange(Controls.FillMessages, 0), FillSource);
  Fill(FErrors, std::exchange(Controls.FillErrors, 0), FillSource);
}

std::string TEventLogs::Answer(std::string_view Fields, TLogControls& Controls, int A) {
  if (Fields.size() != 1) return std::string(1, static_cast<char>(StatusErrorByte));
  const auto sub = static_cast<std::uint8_t>(Fields[0]);
  // The failure is spent only by the sub-request it names; others pass and leave it waiting. The
  // idle value -1 equals no byte.
  if (Controls.FailNext == sub) {
    Controls.FailNext = -1;
    return std::string(1, static_cast<char>(StatusErrorByte));
  }
  std::string a(1, static_cast<char>(StatusOkByte));
  switch (sub) {
    case 0x01:
      PutLittleEndian(a, Controls.Version, 1);
      PutLittleEndian(a, LogEntrySize, 1);
      break;
    case 0x02:
      for (const TRing* r : {&FMessages, &FErrors}) {
        // The address takes A bytes and the size is in bytes, 64 x 32 = 2048 for messages. With A
        // = 4 the answer has 1 + 2 x (4 + 2) = 13 bytes.
        PutLittleEndian(a, r->Address, A);
        PutLittleEndian(a, r->Capacity * LogEntrySize, 2);
      }
      break;
    case 0x03:
      for (const TRing* r : {&FMessages, &FErrors}) {
        PutLittleEndian(a, r->Pointer, 2);
        PutLittleEndian(a, r->Count, 2);
      }
      break;
    default:
      return std::string(1, static_cast<char>(StatusErrorByte));
  }
  // Error answers have returned before this, so only good answers use up the count.
  if (Controls.ShortNext > 0) {
    --Controls.ShortNext;
    a.pop_back();
  }
  return a;
}

// The end is exclusive and measured in address units, as the memory may not count in bytes.
bool TEventLogs::Within(const TRing& Ring, std::uint32_t Address) const {
  return Address >= Ring.Address && Address < Ring.Address + FMemory.Units(Ring.Capacity * LogEntrySize);
}

void TEventLogs::BeforeRead(std::uint32_t Address, TLogControls& Controls) {
  // Must run before the bytes are fetched, so that the read already shows the new entries while a
  // pointer asked for earlier lags behind. A read elsewhere leaves the request pending.
  if (Within(FMessages, Address)) Fill(FMessages, std::exchange(Controls.MessagesDuringRead, 0), FillSource);
  if (Within(FErrors, Address)) Fill(FErrors, std::exchange(Controls.ErrorsDuringRead, 0), FillSource);
}

// Each buffer is given whole and in memory order, unused places included; the pointer in the name
// tells where the next entry goes.
std::vector<std::pair<std::string, std::string>> TEventLogs::Dump() const {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& [name, r] : {std::pair{"message log", &FMessages}, std::pair{"error log", &FErrors}})
    lines.emplace_back(
        std::string(name) + " pointer " + std::to_string(r->Pointer) + " count " + std::to_string(r->Count),
        FMemory.Read(r->Address, r->Capacity * LogEntrySize));
  return lines;
}

void TEventLogs::Clear() {
  for (TRing* r : {&FMessages, &FErrors}) r->Pointer = r->Count = 0;
}

}  // namespace drivesim
