// The drive's parameters; see DriveParameters.h.
#include "DriveParameters.h"

#include <algorithm>

#include "DriveImage.h"
#include "DriveModel.h"

namespace drivesim {

namespace {

// Answers parameter reads, writes and change polls from one table by UPID, in which each entry
// holds a default, a stored and a working value as little-endian bytes. Get brings a value up to
// date through Refresh before it answers, so motion values, signals and the error text are
// computed on demand. Set checks the usage bits, changes the table and then tells the motion
// control, which itself reads and writes the table through callbacks. Written UPIDs wait in one
// list until MarkWrittenChanged moves them to a second, which a change poll sends and empties.
constexpr char GetCommand = '\x88';
constexpr char SetCommand = '\x89';
constexpr std::uint8_t ModeStored = 0x00;
constexpr std::uint8_t ModeWorking = 0x01;
constexpr std::uint8_t ModeBoth = 0x02;
constexpr std::uint8_t ModeDefault = 0x03;
constexpr std::uint8_t ModeChanged = 0x13;
constexpr std::uint8_t ModeStoredList = 0x11;
constexpr std::uint8_t ModeWorkingList = 0x12;
// UPIDs of one software instance: instance n holds n * 0x1000 up to the next.
constexpr std::uint32_t InstanceSpan = 0x1000;
// The drive cannot say which parameters changed.
constexpr std::uint8_t StatusChangesUnknown = 0xC5;
// Status word bit: parameters changed on the drive's side.
constexpr std::uint16_t ParametersChangedBit = 0x0040;
// UPIDs one poll answer holds: the answer's data of at most 253 bytes.
constexpr std::size_t MaxChangedUPIDs = 126;
// The counter that every read of it advances.
constexpr std::uint16_t ReadCounterUPID = 0x0643;

// The memories a mode reads or writes.
std::uint16_t GetUsage(std::uint8_t Mode) {
  // Any mode other than the two stored ones counts as a RAM read; the callers sort out invalid
  // modes beforehand.
  return Mode == ModeStored || Mode == ModeStoredList ? UsageRomRead : UsageRamRead;
}
// For both memories the result has two bits, so the caller must compare against the whole mask:
// testing for any common bit would let a RAM-only parameter accept a stored write.
std::uint16_t SetUsage(std::uint8_t Mode) {
  if (Mode == ModeStored) return UsageRomWrite;
  if (Mode == ModeWorking) return UsageRamWrite;
  return UsageRomWrite | UsageRamWrite;
}

}  // namespace

TDriveParameters::TDriveParameters(const TOptions& Options)
    : FProtocolVersion(Options.Login.ProtocolVersion),
      FCommandSetVersion(Options.Login.CommandSetVersion),
      FMotion([this](std::uint16_t UPID) { return WorkingNumber(UPID); },
              [this](std::uint16_t UPID, std::int64_t Value) { SetWorkingNumber(UPID, Value); },
              [this](std::uint16_t UPID) { return WorkingValue(UPID); }) {
  // Assignment replaces an entry with the same UPID, so the order of the calls below is a
  // precedence: options override the samples, and the extra parameters override the variables.
  // Without a default of its own, an entry takes its stored value as default.
  const auto add = [this](const std::vector<TImageParameter>& Items, bool Variables) {
    for (const TImageParameter& p : Items)
      FItems[p.UPID] = {p.Size, p.AddrUsage, p.Text, p.Default.value_or(p.Stored), p.Stored, p.Working, Variables};
  };
  add(SampleParameters(Options.Release), false);
  add(SampleVariables(), true);
  add(Options.Variables, true);
  add(Options.ExtraParameters, false);
  // The text is cut or zero-filled to 16 bytes, and default, stored and working start out equal.
  const auto password = [this](std::uint16_t UPID, std::string Text) {
    Text.resize(16, '\0');
    FItems[UPID] = {16, UsageRomRead | UsageRomWrite | UsageRamRead | UsageRamWrite, true, Text, Text, Text};
  };
  if (Options.PasswordParameters) {
    password(0x0CC0, Options.UserPassword);
    password(0x0CC5, Options.ServicePassword);
  }
  // After all additions, so that a UPID listed as missing stays missing whichever source supplied
  // it.
  for (std::uint16_t upid : Options.MissingParameters) FItems.erase(upid);
  // Last, because the motion control's callbacks look values up in the table filled above.
  FMotion.Boot();
}

std::string TDriveParameters::Get(std::string_view Fields, TDriveState& State) {
  // The change poll is the one request without a UPID, so it must be recognised before the length
  // check, which would refuse its single byte.
  if (!Fields.empty() && static_cast<std::uint8_t>(Fields[0]) == ModeChanged && Fields.size() == 1)
    return ChangedAnswer(State);
  if (Fields.size() < 3) return Reply(GetCommand, StatusError);
  const auto mode = static_cast<std::uint8_t>(Fields[0]);
  if (mode == ModeStoredList || mode == ModeWorkingList) return ListAnswer(mode, Fields.substr(1), State);
  if (mode > ModeWorking) return Reply(GetCommand, StatusError);
  const auto upid = static_cast<std::uint16_t>(GetLittleEndian(Fields.substr(1), 2));
  const auto it = FItems.find(upid);
  if (it == FItems.end()) return Reply(GetCommand, StatusUnknownParameter);
  if (!(it->second.AddrUsage & GetUsage(mode))) return Reply(GetCommand, StatusError);
  // A read that is made to fail returns before Refresh, so it does not advance the read counter.
  if (FailsNow(State.FailingReads, upid)) return Reply(GetCommand, StatusError);
  // Refresh alters the entry in place and neither adds nor erases any, so the iterator stays valid
  // for the answer.
  Refresh(upid, State);
  return Reply(GetCommand, StatusOk, mode == ModeStored ? it->second.Stored : it->second.Working);
}

// Whether the drive's versions know this list read. Protocols 50 to 5F have stored lists from
// command set 1 and working lists from 2. Later ones have stored lists from 2 and working lists
// from 3, or from 1 if the list names variables only. Protocol 90 with command set 2 thus answers
// a working list of variables but refuses one that includes a parameter.
bool TDriveParameters::ReadsList(std::uint8_t Mode, std::string_view UPIDs) const {
  const bool family5 = (FProtocolVersion & 0xF0) == 0x50;
  if (Mode == ModeStoredList) return FCommandSetVersion >= (family5 ? 1 : 2);
  if (family5) return FCommandSetVersion >= 2;
  if (FProtocolVersion < 0x60) return false;
  return FCommandSetVersion >= (OnlyVariables(UPIDs) ? 1 : 3);
}

// An unknown UPID counts as not a variable, and an empty list gives false. An odd last byte is
// ignored here; ListAnswer refuses such a list itself.
bool TDriveParameters::OnlyVariables(std::string_view UPIDs) const {
  for (std::size_t i = 0; i + 1 < UPIDs.size(); i += 2) {
    const auto it = FItems.find(static_cast<std::uint16_t>(GetLittleEndian(UPIDs.substr(i), 2)));
    if (it == FItems.end() || !it->second.Variable) return false;
  }
  return !UPIDs.empty();
}

// The answer is the bare values in the order asked, without UPIDs or lengths, so the reader must
// know each size. One bad entry fails the whole list.
std::string TDriveParameters::ListAnswer(std::uint8_t Mode, std::string_view UPIDs, TDriveState& State) {
  if (!ReadsList(Mode, UPIDs) || UPIDs.size() % 2 != 0) return Reply(GetCommand, StatusError);
  std::string values;
  // Remembered rather than returned at once, so that an unknown UPID further on still decides the
  // status: C0 takes precedence over 80.
  bool failed = false;
  for (std::size_t i = 0; i < UPIDs.size(); i += 2) {
    const auto upid = static_cast<std::uint16_t>(GetLittleEndian(UPIDs.substr(i), 2));
    const auto it = FItems.find(upid);
    if (it == FItems.end()) return Reply(GetCommand, StatusUnknownParameter);
    if (!(it->second.AddrUsage & GetUsage(Mode))) failed = true;
    if (FailsNow(State.FailingReads, upid)) failed = true;
    Refresh(upid, State);
    values += Mode == ModeStoredList ? it->second.Stored : it->second.Working;
  }
  // The answer holds command and status besides the values.
  if (failed || values.size() + 2 > 255) return Reply(GetCommand, StatusError);
  return Reply(GetCommand, StatusOk, values);
}

// A poll consumes what it reports: the status bit, the one-time request for an unknown answer and
// the list are all cleared, even when the list is too long to send. 126 UPIDs take 252 bytes and
// fit; a 127th would need 254.
std::string TDriveParameters::ChangedAnswer(TDriveState& State) {
  State.StatusWord &= ~ParametersChangedBit;
  const bool unknown = State.PollUnknownNext || FChanged.size() > MaxChangedUPIDs;
  State.PollUnknownNext = false;
  std::string upids;
  for (std::uint16_t upid : FChanged) PutLittleEndian(upids, upid, 2);
  FChanged.clear();
  return unknown ? Reply(GetCommand, StatusChangesUnknown) : Reply(GetCommand, StatusOk, upids);
}

std::string TDriveParameters::Set(std::string_view Fields, TDriveState& State) {
  if (Fields.size() < 3) return Reply(SetCommand, StatusError);
  const auto mode = static_cast<std::uint8_t>(Fields[0]);
  if (mode > ModeDefault) return Reply(SetCommand, StatusError);
  const auto it = FItems.find(static_cast<std::uint16_t>(GetLittleEndian(Fields.substr(1), 2)));
  if (it == FItems.end()) return Reply(SetCommand, StatusUnknownParameter);
  if (FailsNow(State.FailingWrites, it->first)) return Reply(SetCommand, StatusError);
  TParameter& p = it->second;
  // Needs no value bytes and no usage bits: both memories take the default.
  if (mode == ModeDefault) {
    p.Stored = p.Working = p.Default;
    return Reply(SetCommand, StatusOk);
  }
  const std::uint16_t needed = SetUsage(mode);
  if ((p.AddrUsage & needed) != needed) return Reply(SetCommand, StatusError);
  std::string value(Fields.substr(3));
  // A number must come in its exact size. A text may be shorter, even empty, and is zero-filled
  // below, so no rest of a longer old text remains.
  if (value.size() > p.Size || (!p.Text && value.size() != p.Size)) return Reply(SetCommand, StatusError);
  value.resize(p.Size, '\0');
  if (mode != ModeWorking) p.Stored = value;
  if (mode != ModeStored) p.Working = value;
  // Only after the new value is in place, since the motion control reads parameters back from the
  // table.
  FMotion.Written(it->first, ClockSeconds());
  // Entries that exist in RAM alone are not noted as written, and a UPID written twice is noted
  // once.
  if ((p.AddrUsage & (UsageRomRead | UsageRomWrite)) != 0 &&
      std::find(FWritten.begin(), FWritten.end(), it->first) == FWritten.end())
    FWritten.push_back(it->first);
  return Reply(SetCommand, StatusOk);
}

// Moves the noted writes to the poll's list, without duplicates. The result tells whether anything
// was written, even if the poll's list already held all of it.
bool TDriveParameters::MarkWrittenChanged() {
  for (const std::uint16_t upid : FWritten)
    if (std::find(FChanged.begin(), FChanged.end(), upid) == FChanged.end()) FChanged.push_back(upid);
  const bool any = !FWritten.empty();
  FWritten.clear();
  return any;
}

// The working value as a signed number of the parameter's own width; 0 for unknown UPIDs and
// texts. The bytes are joined from the last, the highest, down: 38 FF gives FF38, whose top bit is
// set, so the bits above 16 are filled with ones and the result is -200. At 64 bits there is
// nothing to fill, and a shift by 64 would be undefined.
std::int64_t TDriveParameters::Number(std::uint16_t UPID) const {
  const auto it = FItems.find(UPID);
  if (it == FItems.end() || it->second.Text || it->second.Working.empty()) return 0;
  const std::string& bytes = it->second.Working;
  std::uint64_t v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = (v << 8) | static_cast<std::uint8_t>(bytes[i]);
  const unsigned bits = static_cast<unsigned>(8 * bytes.size());
  if (bits < 64 && (v >> (bits - 1)) != 0) v |= ~std::uint64_t{0} << bits;  // sign
  return static_cast<std::int64_t>(v);
}

// Changes the working value only, so a reboot brings the stored one back.
void TDriveParameters::SetNumber(std::uint16_t UPID, std::int64_t Value) {
  const auto it = FItems.find(UPID);
  if (it == FItems.end() || it->second.Text) return;
  std::string bytes;
  PutLittleEndian(bytes, static_cast<std::uint64_t>(Value), static_cast<int>(it->second.Size));
  it->second.Working = bytes;
}

// The UPID's top hex digit is its instance: 1450 / 1000 (hex) gives 1, so instance 1 covers 1000
// to 1FFF.
void TDriveParameters::DefaultInstance(std::uint8_t Instance) {
  for (auto& [upid, p] : FItems)
    if (upid / InstanceSpan == Instance) p.Stored = p.Working = p.Default;
}

// Applies the changes queued by the controls to both memories, so they outlast a reboot. Unknown
// UPIDs and texts are dropped, and the queue is emptied so that each change is applied once.
void TDriveParameters::TakeChanges(TDriveState& State) {
  for (const auto& [upid, value] : State.ParameterChanges) {
    const auto it = FItems.find(upid);
    if (it == FItems.end() || it->second.Text) continue;
    std::string bytes;
    PutLittleEndian(bytes, static_cast<std::uint64_t>(value), static_cast<int>(it->second.Size));
    it->second.Stored = it->second.Working = bytes;
    // A variable's changes are its life: the poll names parameters only.
    if (!it->second.Variable && std::find(FChanged.begin(), FChanged.end(), upid) == FChanged.end())
      FChanged.push_back(upid);
  }
  State.ParameterChanges.clear();
}

// The bytes as they stand, without a Refresh; empty for an unknown UPID.
std::string TDriveParameters::WorkingValue(std::uint16_t UPID) const {
  const auto it = FItems.find(UPID);
  return it == FItems.end() ? std::string() : it->second.Working;
}

void TDriveParameters::ForEachValue(
    const std::function<void(std::uint16_t UPID, const std::string& Stored, const std::string& Working)>& Visit) const {
  for (const auto& [upid, item] : FItems) Visit(upid, item.Stored, item.Working);
}

// Takes at most the four lowest bytes of a longer value, unlike Number, which uses the full width.
std::int64_t TDriveParameters::WorkingNumber(std::uint16_t UPID) const {
  const auto it = FItems.find(UPID);
  if (it == FItems.end() || it->second.Text) return 0;
  return GetLittleEndian(it->second.Working, static_cast<int>(std::min<std::size_t>(it->second.Size, 4)));
}

// Unknown UPIDs (a drive without the variable) and texts are passed over.
void TDriveParameters::SetWorkingNumber(std::uint16_t UPID, std::int64_t Value) {
  const auto it = FItems.find(UPID);
  if (it == FItems.end() || it->second.Text) return;
  // PutLittleEndian appends, so the old bytes must go first or the value would grow with each
  // write.
  it->second.Working.clear();
  PutLittleEndian(it->second.Working, static_cast<std::uint64_t>(Value), static_cast<int>(it->second.Size));
}

void TDriveParameters::RefreshMotion(const TDriveState& State) {
  // Nothing to compute while no motion is underway; a read of a single value goes through Refresh
  // instead, which has no such shortcut.
  if (!FMotion.Underway()) return;
  FMotion.TakeHomeBit(ClockSeconds());
  FMotion.Refresh(ClockSeconds(), State);
}

// Brings one entry up to date before it is read. Entries that nothing computes keep their bytes.
void TDriveParameters::Refresh(std::uint16_t UPID, const TDriveState& State) {
  FMotion.TakeHomeBit(ClockSeconds());
  if (TMotionControl::Computes(UPID)) FMotion.Refresh(ClockSeconds(), State);
  const auto it = FItems.find(UPID);
  if (it == FItems.end()) return;
  TParameter& p = it->second;
  if (UPID == ErrorTextUPID && p.Text) {
    p.Working = DriveErrorText(State).substr(0, p.Size);
    p.Working.resize(p.Size, '\0');
    return;
  }
  std::optional<std::uint64_t> value = SignalValue(UPID, FClock.Increments());
  // The count includes the present read: a counter at 41 answers 42.
  if (UPID == ReadCounterUPID) value = GetLittleEndian(p.Working, static_cast<int>(p.Size)) + 1;
  if (!value) return;
  p.Working.clear();
  PutLittleEndian(p.Working, *value, static_cast<int>(p.Size));
  // Stored follows working, so both read modes give the same number and a reboot does not set the
  // counter back.
  p.Stored = p.Working;
}

// The value at a given tick, without changing the table, so sampling does not advance the read
// counter. A signal comes first, then a value the motion control can give for that time. Anything
// else yields its present working bytes, cut or zero-filled to Size, and an unknown UPID yields
// zeros.
std::string TDriveParameters::Sample(std::uint16_t UPID, std::uint64_t Tick, int Size) const {
  std::string bytes;
  if (const std::optional<std::uint64_t> signal = SignalValue(UPID, Tick)) {
    PutLittleEndian(bytes, *signal, Size);
    return bytes;
  }
  if (const std::optional<std::int64_t> recorded = FMotion.RecorderValue(UPID, TickSeconds(Tick))) {
    PutLittleEndian(bytes, static_cast<std::uint64_t>(*recorded), Size);
    return bytes;
  }
  const auto it = FItems.find(UPID);
  bytes = it == FItems.end() ? std::string() : it->second.Working;
  bytes.resize(static_cast<std::size_t>(Size), '\0');
  return bytes;
}

// Working values that were not stored are lost. The motion control boots afterwards, so that it
// finds the restored values.
void TDriveParameters::Reboot() {
  for (auto& [upid, p] : FItems) p.Working = p.Stored;
  FMotion.Boot();
}

}  // namespace drivesim
