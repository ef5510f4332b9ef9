// The drive's oscilloscope; see ScopeRecorder.h.
#include "ScopeRecorder.h"

#include <algorithm>
#include <cstdlib>

#include "DriveClock.h"
#include "DriveModel.h"
#include "DriveParameters.h"

namespace drivesim {

namespace {

constexpr char ScopeGetCommand = '\x84';
constexpr char ScopeSetCommand = '\x85';
constexpr char ActCommand = '\x86';
constexpr int TriggerCount = 2;
constexpr std::uint8_t StatusSamplingTooLarge = 0xA4;

// Status flags of get 20.
constexpr std::uint16_t FlagValid = 0x01, FlagSampling = 0x02, FlagTriggered = 0x04, FlagStored = 0x08;
// Trigger switches of set and get 01.
constexpr std::uint8_t SwitchFreeRun = 0x01, SwitchAnd = 0x04;
// Address triggers: the marker of a bit in a 16-bit word.
constexpr std::uint8_t MarkerBit = 0x01;
// ChannelByte rounds each ring's size up to this, so 101 samples of 2 bytes, 202 bytes, take up
// 208.
constexpr std::uint32_t RingAlignment = 8;

// The trigger events the drive evaluates.
enum : std::uint32_t {
  // The combined comparisons are sums of the simple ones: 6 is less (2) plus equal (4), 17 is
  // rising (16) plus falling (1). Events from 256 up do not fit the telegram's event byte and need
  // the extra field that WideEvent versions carry.
  evFalling = 1, evLess = 2, evEqual = 4, evLessEqual = 6, evGreater = 8, evNotEqual = 10, evChange = 11,
  evGreaterEqual = 12, evRising = 16, evAnyEdge = 17, evFalse = 32, evTrue = 64, evDiffLessEqual = 256,
  evAbsDiffLessEqual = 512, evMaskedFalse = 1024, evMaskedTrue = 2048, evDiffGreaterEqual = 4096,
  evAbsDiffGreaterEqual = 8192,
};

// The variable whose value is one bit (a Bool).
bool IsBitVariable(std::uint16_t UPID) { return UPID == 0x161D; }

// Versions whose period and delay take 4 bytes each. A version that is neither wide nor narrow is
// answered with 2-byte fields, but its set 02 leaves the stored timing as it was.
bool WideTiming(std::uint16_t V) { return (V >= 0x32 && V <= 0x37) || V == 0x40; }
bool NarrowTiming(std::uint16_t V) {
  return (V >= 0x10 && V <= 0x15) || (V >= 0x20 && V <= 0x24) || V == 0x30 || V == 0x31;
}
// Not the same set as WideTiming: versions 32h and 33h have 4-byte timing but a 2-byte trigger
// position.
bool WidePosition(std::uint16_t V) { return (V >= 0x34 && V <= 0x37) || V == 0x40; }
bool WideEvent(std::uint16_t V) { return V >= 0x36 || V == 0x24; }

// Reads the low Size bytes as two's complement. For FFFEh in 2 bytes the sign bit is 8000h; the
// XOR gives 7FFEh and the subtraction -2. Sizes of 0 or less are returned unchanged, as the shift
// count would be negative.
std::int64_t SignExtend(std::uint64_t Value, int Size) {
  if (Size <= 0 || Size >= 8) return static_cast<std::int64_t>(Value);
  const std::uint64_t sign = std::uint64_t{1} << (8 * Size - 1);
  const std::uint64_t mask = (sign << 1) - 1;
  Value &= mask;
  return static_cast<std::int64_t>((Value ^ sign) - sign);
}

// Takes at most the first 8 bytes, the last of them as the highest; shorter input is zero-extended
// and empty input gives 0.
std::uint64_t LittleEndian64(std::string_view In) {
  std::uint64_t v = 0;
  for (std::size_t i = std::min<std::size_t>(In.size(), 8); i-- > 0;) v = v << 8 | static_cast<std::uint8_t>(In[i]);
  return v;
}

// The bytes of a sample by its mode and format (set 40).
int SampleSize(std::uint8_t Mode, std::uint8_t Format) {
  // Must come before the loop: A0h is 80h + 20h, which the loop would take for 5 bytes.
  if (Mode == 0xA0) return 4;
  if (Format == 1 || Format == 2) return 8;
  // Finds the size whose bit was added to 80h: 82h gives 1, 84h gives 2, 90h gives 4.
  for (int size = 0; size < 8; ++size)
    if (static_cast<std::uint8_t>(0x80 + (1u << size)) == Mode) return size;
  return 0;
}

// The number of the single bit set in the marker: 04h gives 2. Zero, or a marker with several
// bits, gives 8.
int Log2(std::uint8_t Marker) {
  int size = 0;
  while (size < 8 && (1u << size) != Marker) ++size;
  return size;
}

}  // namespace

TScopeRecorder::TScopeRecorder(const TOptions& Options, const TDriveParameters& Parameters, TRam Ram)
    : FParameters(Parameters),
      FRam(std::move(Ram)),
      FAddrSize(Options.Login.AddrFieldSize),
      FVersion(Options.State.ScopeVersion),
      FChannels(static_cast<std::size_t>(Options.State.ScopeChannels)) {
  // Gives the switches, timing, phase and positions their first values, as they have no
  // initialisers in the class.
  Reboot();
}

std::string TScopeRecorder::Answer(std::string_view Request, TDriveState& State) {
  // Version and channel count are taken anew for each request, so a change of the drive's state
  // counts at once. Channels that remain after the resize keep their settings.
  FVersion = State.ScopeVersion;
  FChannels.resize(static_cast<std::size_t>(std::max(State.ScopeChannels, 1)));
  // The exchange empties the order, so it is carried out once, and before Update, so that this
  // very request already sees the prepared recording.
  if (!State.ScopePrepareNext.empty()) Prepare(std::exchange(State.ScopePrepareNext, {}));
  const char command = Request[0];
  if (Request.size() < 2) return Reply(command, StatusError);
  // A planned error hits the next set or act and is then used up; gets pass by and leave it
  // waiting.
  if (command != ScopeGetCommand && State.ScopeErrorNext >= 0) {
    const auto status = static_cast<std::uint8_t>(std::exchange(State.ScopeErrorNext, -1));
    std::string greatest;
    // The greatest sample count that fits the buffer: two 4-byte channels give 64000 / 8 = 8000.
    // The lower bound of 1 avoids a division by zero when no channel is on.
    PutLittleEndian(greatest, ScopeBufferBytes / std::max<std::uint32_t>(EnabledBytes(), 1), 2);
    return Reply(command, status, status == StatusSamplingTooLarge ? greatest : std::string());
  }
  if (command == ScopeGetCommand && State.ScopeGetErrorNext >= 0)
    return Reply(command, static_cast<std::uint8_t>(std::exchange(State.ScopeGetErrorNext, -1)));
  // No timer drives the recording: it moves on only here, when a request arrives. Get and Act
  // therefore see the phase that belongs to the present clock.
  Update(FParameters.Clock().Increments());
  if (command == ScopeGetCommand) {
    std::string answer = Get(Request.substr(1), State);
    // Only an answer that carries data, beyond command and status, is shortened and counted.
    if (answer.size() > 2 && State.ShortNext > 0) {
      --State.ShortNext;
      answer.pop_back();
    }
    return answer;
  }
  return command == ScopeSetCommand ? Set(Request.substr(1), State) : Act(Request.substr(1), State);
}

std::string TScopeRecorder::Get(std::string_view F, TDriveState& State) {
  std::string d;
  switch (static_cast<std::uint8_t>(F[0])) {
    case 0x01: PutLittleEndian(d, FSwitches, 2); break;
    case 0x02:
      if (WideTiming(FVersion)) {
        PutLittleEndian(d, FPeriod, 4);
        PutLittleEndian(d, static_cast<std::uint32_t>(FDelay), 4);
      } else {
        PutLittleEndian(d, FPeriod, 2);
        PutLittleEndian(d, static_cast<std::uint16_t>(FDelay), 2);
      }
      break;
    case 0x03: PutLittleEndian(d, FSamples, 2); break;
    case 0x20: {
      // A finished recording reports the time it ended, however late the question comes; otherwise
      // the present time is given. It is sent as the milliseconds within the hour, then the hours.
      const std::uint64_t ms = FPhase == TPhase::Done ? FDoneMs : FParameters.Clock().Milliseconds();
      PutLittleEndian(d, StatusFlags(), 1);
      PutLittleEndian(d, ms % MsPerHour, 4);
      PutLittleEndian(d, ms / MsPerHour, 4);
      break;
    }
    case 0x21:
      PutLittleEndian(d, IncrementNs, 4);
      PutLittleEndian(d, ScopeBufferBytes, 2);
      PutLittleEndian(d, FChannels.size(), 1);
      PutLittleEndian(d, TriggerCount, 1);
      break;
    case 0x22: PutLittleEndian(d, FVersion, 2); break;
    case 0x23: PutLittleEndian(d, FFirstPos, 2); break;
    case 0x24: {
      // The trigger's place relative to the first sample: a pretrigger of 10 gives 10, a delay of
      // 25 gives -25, which goes out in 2 bytes as FFE7h.
      const std::int64_t position = PretriggerSamples() - DelaySamples();
      PutLittleEndian(d, static_cast<std::uint64_t>(position), WidePosition(FVersion) ? 4 : 2);
      break;
    }
    case 0x25: PutLittleEndian(d, FSampled, 2); break;
    case 0x26: PutLittleEndian(d, State.ScopeZeroIncrement ? 0 : IncrementNs, 4); break;
    case 0x42:
      for (const TChannel& c : FChannels) PutLittleEndian(d, c.On && !c.Address ? c.UPID : 0xFFFF, 2);
      break;
    case 0x60: {
      if (F.size() < 2 || static_cast<std::uint8_t>(F[1]) >= FChannels.size())
        return Reply(ScopeGetCommand, StatusError);
      // The offset is worked out from the present sample count and channel sizes, so it names the
      // ring WriteRings filled only while these stay as they were during the recording.
      PutLittleEndian(d, FRam.AddressOf(ChannelByte(static_cast<std::uint8_t>(F[1]))), FAddrSize);
      break;
    }
    case 0x81:
      for (const TTrigger& t : FTriggers) {
        // Event 256 is sent as 80h here, with its upper part, 1, in the wide field below;
        // SetTrigger puts the two together again.
        PutLittleEndian(d, (t.On ? 0x80 : 0) | (t.Event & 0x7F), 1);
        d += '\0';
        if (WideEvent(FVersion)) PutLittleEndian(d, t.Event >> 8, 2);
        PutLittleEndian(d, t.On && !t.Address ? t.UPID : 0xFFFF, 2);
        PutLittleEndian(d, static_cast<std::uint64_t>(t.Level), 4);
      }
      break;
    default: return Reply(ScopeGetCommand, StatusError);
  }
  return Reply(ScopeGetCommand, StatusOk, d);
}

std::string TScopeRecorder::Set(std::string_view F, TDriveState&) {
  const auto sub = static_cast<std::uint8_t>(F[0]);
  // Bytes the request lacks read as 0. The same holds for field, which gives 0 unless the whole
  // field is present.
  const auto byte = [&](std::size_t At) -> std::uint8_t {
    return At < F.size() ? static_cast<std::uint8_t>(F[At]) : 0;
  };
  const auto field = [&](std::size_t At, int Size) {
    return At + static_cast<std::size_t>(Size) <= F.size() ? GetLittleEndian(F.substr(At), Size) : 0;
  };
  switch (sub) {
    case 0x01: FSwitches = byte(1); break;
    case 0x02:
      if (WideTiming(FVersion)) {
        FPeriod = field(1, 4);
        FDelay = static_cast<std::int32_t>(field(5, 4));
      } else if (NarrowTiming(FVersion)) {
        FPeriod = field(1, 2);
        // The cast to 16 bits makes FFF6h a pretrigger of 10 samples instead of a delay of 65526.
        FDelay = static_cast<std::int16_t>(field(3, 2));
      }
      // A period of 0 would keep FindTrigger on the same tick for ever and divide by zero in
      // WriteRings.
      FPeriod = std::max<std::uint32_t>(FPeriod, 1);
      break;
    case 0x03: FSamples = static_cast<std::uint16_t>(field(1, 2)); break;
    case 0x04: {
      if (F.size() < 9) return Reply(ScopeSetCommand, StatusError);
      const auto ms = static_cast<std::int64_t>(LittleEndian64(F.substr(1, 8)));
      // Kept in increments, the unit of the ticks it is compared with; a negative time counts as
      // 0.
      FSyncTick = static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0)) * IncrementsPerMs;
      break;
    }
    case 0x40: {
      const int channel = Log2(byte(1));
      if (channel >= static_cast<int>(FChannels.size())) return Reply(ScopeSetCommand, StatusError);
      TChannel& c = FChannels[static_cast<std::size_t>(channel)];
      // Clears the channel's UPID and address too, so set 40 has to come before set 41 or 42. An
      // address, once set, takes precedence over a UPID until the next set 40.
      c = {};
      c.On = byte(2) != 0;
      c.Size = c.On ? SampleSize(byte(2), byte(3)) : 0;
      break;
    }
    case 0x41:
    case 0x42: {
      if (static_cast<std::size_t>(byte(1)) >= FChannels.size()) return Reply(ScopeSetCommand, StatusError);
      TChannel& c = FChannels[byte(1)];
      if (sub == 0x42) {
        c.UPID = static_cast<std::uint16_t>(field(2, 2));
      } else {
        c.Address = field(2, FVersion >= 0x30 ? 4 : 3);
      }
      break;
    }
    case 0x80:
    case 0x81: return SetTrigger(F, sub == 0x80);
    default: return Reply(ScopeSetCommand, StatusError);
  }
  return Reply(ScopeSetCommand, StatusOk);
}

// The fields after the index are the event byte with 80h for on, a marker (address triggers only),
// the event's upper part in wide versions, the address or UPID, and the level in whatever length
// remains.
std::string TScopeRecorder::SetTrigger(std::string_view F, bool OnAddress) {
  if (F.size() < 3 || static_cast<std::uint8_t>(F[1]) >= TriggerCount) return Reply(ScopeSetCommand, StatusError);
  TTrigger& t = FTriggers[static_cast<std::uint8_t>(F[1])];
  t = {};
  const auto e0 = static_cast<std::uint8_t>(F[2]);
  t.On = (e0 & 0x80) != 0;
  if (!t.On) return Reply(ScopeSetCommand, StatusOk);
  t.Event = static_cast<std::uint8_t>(e0 - 0x80);
  std::size_t at = 3;
  std::uint8_t marker = 0;
  if (OnAddress) marker = static_cast<std::uint8_t>(F.size() > at ? F[at++] : 0);
  // The address form has the upper event part only from 36h on, the UPID form in version 24h as
  // well.
  const bool wide = OnAddress ? (FVersion >= 0x36) : WideEvent(FVersion);
  if (wide && F.size() >= at + 2) {
    t.Event |= GetLittleEndian(F.substr(at), 2) << 8;
    at += 2;
  }
  const std::size_t key = OnAddress ? 4 : 2;
  if (F.size() < at + key) return Reply(ScopeSetCommand, StatusError);
  if (OnAddress) {
    t.Address = GetLittleEndian(F.substr(at), 4);
    t.Size = marker == MarkerBit ? 2 : marker == 0 ? 8 : Log2(marker);
    if (marker == 0x20) t.Size = 4;  // a single: F is one above its size
  } else {
    t.UPID = static_cast<std::uint16_t>(GetLittleEndian(F.substr(at), 2));
    t.Size = 4;
  }
  at += key;
  const std::string_view level = F.substr(at);
  // For a bit the last field is the bit's number. Otherwise it is a signed level whose sent length
  // sets the sign: FE FF is -2.
  if (marker == MarkerBit || (!OnAddress && IsBitVariable(t.UPID)))
    t.Bit = level.empty() ? 0 : static_cast<std::uint8_t>(level[0]);
  else
    t.Level = SignExtend(LittleEndian64(level), static_cast<int>(std::min<std::size_t>(level.size(), 8)));
  return Reply(ScopeSetCommand, StatusOk);
}

std::string TScopeRecorder::Act(std::string_view F, TDriveState&) {
  switch (static_cast<std::uint8_t>(F[0])) {
    case 0x00:
      // Multiplied in 64 bits so the product cannot wrap. With 12 bytes per sample point, 6000
      // samples need 72000 bytes and are refused with 5333 as the greatest count. The division is
      // sound, as a product above the limit rules out 0 bytes.
      if (static_cast<std::uint64_t>(FSamples) * EnabledBytes() > ScopeBufferBytes) {
        std::string greatest;
        PutLittleEndian(greatest, ScopeBufferBytes / EnabledBytes(), 2);
        return Reply(ActCommand, StatusSamplingTooLarge, greatest);
      }
      FNeverTriggers = false;
      Arm(FParameters.Clock().Increments());
      break;
    case 0x01:
      FPhase = TPhase::Idle;
      FSyncTick.reset();
      break;
    // Aborting touches only a running recording; a finished one stays readable.
    case 0x03:
      if (FPhase == TPhase::Armed) FPhase = TPhase::Aborted;
      break;
    default: return Reply(ActCommand, StatusError);
  }
  return Reply(ActCommand, StatusOk);
}

void TScopeRecorder::Reboot() {
  // Free run (1) plus AND (4): a recording started after a reboot needs no trigger.
  FSwitches = 5;
  FPeriod = 1;
  FDelay = 0;
  FSamples = 100;
  for (TChannel& c : FChannels) c = {};
  FTriggers = {};
  FSyncTick.reset();
  FPhase = TPhase::Idle;
  FTriggerTick.reset();
  FFirstPos = FSampled = 0;
  FNeverTriggers = false;
}

// Leaves FSyncTick alone, so a time given by set 04 before the start still counts.
void TScopeRecorder::Arm(std::uint64_t Now) {
  FPhase = TPhase::Armed;
  FArmedAt = Now;
  FTriggerTick.reset();
  FScannedTo = 0;
  FFirstPos = FSampled = 0;
}

void TScopeRecorder::Update(std::uint64_t Now) {
  if (FPhase != TPhase::Armed) return;
  // The pretrigger's samples are taken before a trigger counts.
  const std::uint64_t earliest = FArmedAt + static_cast<std::uint64_t>(PretriggerSamples()) * FPeriod;
  // The trigger tick is settled once and kept for later requests. A synchronised time goes before
  // free run, and free run before the trigger conditions.
  if (!FTriggerTick) {
    if (FSyncTick)
      FTriggerTick = *FSyncTick <= Now ? std::optional(std::max(*FSyncTick, earliest)) : std::nullopt;
    else if (FNeverTriggers)
      return;
    else if (FSwitches & SwitchFreeRun)
      FTriggerTick = earliest;
    else
      FTriggerTick = FindTrigger(std::max(earliest, FScannedTo), Now);
    if (!FTriggerTick) return;
  }
  // Periods from the trigger to the last sample: 100 samples with a pretrigger of 10 leave 89,
  // with a delay of 25 they make 124.
  const std::uint64_t samplesAfter = static_cast<std::uint64_t>(FSamples - 1 - PretriggerSamples() + DelaySamples());
  FEndTick = *FTriggerTick + samplesAfter * FPeriod;
  if (Now >= FEndTick) WriteRings();
}

std::optional<std::uint64_t> TScopeRecorder::FindTrigger(std::uint64_t From, std::uint64_t To) {
  for (std::uint64_t tick = From; tick <= To; tick += FPeriod) {
    // The next request resumes at this tick, so the time already searched is not gone through
    // again.
    FScannedTo = tick;
    bool any = false, all = true;
    for (const TTrigger& t : FTriggers) {
      if (!t.On) continue;
      const bool fires = Fires(t, tick);
      any = any || fires;
      all = all && fires;
    }
    // With no trigger on, all is still true; requiring any as well keeps AND from firing then.
    if ((FSwitches & SwitchAnd) ? all && any : any) return tick;
  }
  return std::nullopt;
}

bool TScopeRecorder::Fires(const TTrigger& T, std::uint64_t Tick) const {
  // Near the clock's start the previous tick is held at 0, as the unsigned subtraction would wrap.
  const std::uint64_t previousTick = Tick >= FPeriod ? Tick - FPeriod : 0;
  std::int64_t v = Value(T.UPID, T.Address, T.Size, Tick);
  std::int64_t prev = Value(T.UPID, T.Address, T.Size, previousTick);
  std::int64_t level = T.Level;
  const bool bit = IsBitVariable(T.UPID) || (T.Address && T.Size == 2 && T.Bit > 0);
  // Both values are reduced to the chosen bit and the level to 1, so the edge and comparison
  // events below work on it: 0 then 1 is a rising edge.
  if (bit) {
    v = (v >> T.Bit) & 1;
    prev = (prev >> T.Bit) & 1;
    level = 1;
  }
  switch (T.Event) {
    // Fires only on the crossing: with level 100, 99 then 100 fires, 100 then 100 does not.
    case evRising: return prev < level && v >= level;
    case evFalling: return prev >= level && v < level;
    case evAnyEdge: return (prev < level) != (v < level);
    case evGreater: return v > level;
    case evLess: return v < level;
    case evGreaterEqual: return v >= level;
    case evLessEqual: return v <= level;
    case evEqual: return v == level;
    case evNotEqual:
    case evChange: return v != level;
    case evTrue: return v != 0;
    case evFalse: return v == 0;
    case evDiffGreaterEqual: return v - prev >= level;
    case evDiffLessEqual: return v - prev <= level;
    case evAbsDiffGreaterEqual: return std::llabs(v - prev) >= level;
    case evAbsDiffLessEqual: return std::llabs(v - prev) <= level;
    case evMaskedFalse: return (v & level) == 0;
    // Needs every bit of the mask: with level 6, a value of 7 fires, 2 does not.
    case evMaskedTrue: return (v & level) == level;
    default: return false;  // the synchronised trigger's event waits for set 04
  }
}

std::int64_t TScopeRecorder::Value(std::uint16_t UPID, std::optional<std::uint32_t> Address, int Size,
                                   std::uint64_t Tick) const {
  // A UPID is sampled at the given tick, whereas the RAM is read as it stands now.
  const std::string bytes = Address ? FRam.Read(*Address, static_cast<std::size_t>(Size))
                                    : FParameters.Sample(UPID, Tick, Size);
  return SignExtend(LittleEndian64(bytes), Size);
}

void TScopeRecorder::WriteRings() {
  const int n = FSamples;
  const std::uint64_t first =
      *FTriggerTick - static_cast<std::uint64_t>(PretriggerSamples()) * FPeriod +
      static_cast<std::uint64_t>(DelaySamples()) * FPeriod;
  // The ring has run since the start: the oldest sample lies where the next would go.
  const std::uint64_t written = (FEndTick - FArmedAt) / FPeriod + 1;
  FSampled = static_cast<std::uint16_t>(n);
  // With 100 samples and 250 written, the oldest lies at 50: samples 0 to 49 fill places 50 to 99,
  // samples 50 to 99 places 0 to 49.
  FFirstPos = static_cast<std::uint16_t>(n > 0 ? written % static_cast<std::uint64_t>(n) : 0);
  for (std::size_t c = 0; c < FChannels.size(); ++c) {
    const TChannel& channel = FChannels[c];
    if (!channel.On || channel.Size == 0) continue;
    std::string ring(static_cast<std::size_t>(n * channel.Size), '\0');
    for (int i = 0; i < n; ++i) {
      const std::uint64_t tick = first + static_cast<std::uint64_t>(i) * FPeriod;
      const std::string sample = channel.Address ? FRam.Read(*channel.Address, static_cast<std::size_t>(channel.Size))
                                                 : FParameters.Sample(channel.UPID, tick, channel.Size);
      const std::size_t position = (FFirstPos + static_cast<std::size_t>(i)) % static_cast<std::size_t>(n);
      ring.replace(position * static_cast<std::size_t>(channel.Size), sample.size(), sample);
    }
    FRam.Write(ChannelByte(static_cast<int>(c)), ring);
  }
  FPhase = TPhase::Done;
  // Taken from the last sample's tick, not from the clock, as the request that finds the recording
  // finished may come much later.
  FDoneMs = FEndTick / IncrementsPerMs;
}

// Any kind other than "waiting" gets the recording in the past.
void TScopeRecorder::Prepare(const std::string& Kind) {
  const std::uint64_t now = FParameters.Clock().Increments();
  FSwitches = 0;
  FPeriod = 10;
  FDelay = -10;
  FSamples = 100;
  for (TChannel& c : FChannels) c = {};
  FChannels[0] = {true, 4, SampleClockUPID, std::nullopt};
  FChannels[1] = {true, 4, PositionSignalUPID, std::nullopt};
  FTriggers = {};
  // Rising through level 0; with the switches at 0 this trigger alone decides.
  FTriggers[0] = {true, evRising, PositionSignalUPID, std::nullopt, 4, 0, 0};
  FSyncTick.reset();
  if (Kind == "waiting") {
    // Makes Update return before it looks for a trigger, so the status stays at sampling until act
    // 00 clears the flag, or act 01 or 03 ends the recording.
    FNeverTriggers = true;
    return Arm(now);
  }
  // Taken a minute and a half ago.
  constexpr std::uint64_t Ago = 90 * 1000 * IncrementsPerMs;
  FNeverTriggers = false;
  Arm(now - Ago);
  // Plays one second from that past start, in which the trigger is sought and, once the last
  // sample is due, the rings are written.
  Update(now - Ago + 1000 * IncrementsPerMs);
}

std::uint16_t TScopeRecorder::StatusFlags() const {
  switch (FPhase) {
    // A known trigger tick with samples still due shows as both sampling and triggered.
    case TPhase::Armed: return FTriggerTick ? FlagSampling | FlagTriggered : FlagSampling;
    case TPhase::Done: return FlagValid | FlagTriggered | FlagStored;
    default: return 0;
  }
}

// The bytes one sample point takes over the enabled channels. It can be 0, so callers must guard a
// division by it.
std::uint32_t TScopeRecorder::EnabledBytes() const {
  std::uint32_t bytes = 0;
  for (const TChannel& c : FChannels)
    if (c.On) bytes += static_cast<std::uint32_t>(c.Size);
  return bytes;
}

// Rings are packed in channel order and channels that are off take no room, so switching one on or
// off moves the rings behind it.
std::uint32_t TScopeRecorder::ChannelByte(int Channel) const {
  std::uint32_t at = ScopeRamByte;
  for (int c = 0; c < Channel && c < static_cast<int>(FChannels.size()); ++c)
    if (FChannels[static_cast<std::size_t>(c)].On) {
      const std::uint32_t bytes = static_cast<std::uint32_t>(FSamples) *
                                  static_cast<std::uint32_t>(FChannels[static_cast<std::size_t>(c)].Size);
      // Each ring begins on a whole word of any address unit.
      at += (bytes + RingAlignment - 1) / RingAlignment * RingAlignment;
    }
  return at;
}

}  // namespace drivesim
