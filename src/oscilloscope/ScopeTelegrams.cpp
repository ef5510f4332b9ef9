// The drive oscilloscope's telegrams; see ScopeTelegrams.h.
#include "oscilloscope/ScopeTelegrams.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "comm/client/TelegramPatterns.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/RecordingSettings.h"
#include "parameters/service/ParameterTelegrams.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Conversions.h"
#include "runtime/coding/Rounding.h"

namespace vt {

namespace {

// Builds the payloads of the drive oscilloscope's set, get and act requests and decodes the data
// that comes back. A payload starts with its subcommand byte, and the scope version decides which
// fields follow and how wide they are, so building and decoding must use the version of the same
// drive. ScopeClass and the Has functions for timing and events make that choice for both
// directions. The decoders check the length before they read and return no value for data that is
// too short. Only TScopeServiceCollection keeps objects, the three request patterns; the other
// functions hold no state.
constexpr std::uint8_t SetTriggerSwitches = 0x01, SetTiming = 0x02, SetSamples = 0x03, SetTriggerTime = 0x04;
constexpr std::uint8_t SetChannelMode = 0x40, SetChannelAddress = 0x41, SetChannelUPID = 0x42;
constexpr std::uint8_t SetTriggerAddress = 0x80, SetTriggerUPID = 0x81;
constexpr std::uint8_t SourceMemory = 1;  // a trigger's source type on a memory address
// The widest value a "size bytes" field carries.
constexpr int MaxValueBytes = 8;
constexpr std::uint8_t StatusSamplingTooLarge = 0xA4, StatusPretriggerTooLarge = 0xA5;

std::string Bytes(std::initializer_list<std::uint32_t> Values) {
  std::string out;
  // Only the low byte of each value is kept; EventBytes relies on this when it passes an event
  // shifted by 8 and by 16.
  for (std::uint32_t v : Values) out += static_cast<char>(v & 0xFF);
  return out;
}

// The lowest Size bytes of Value, 00 beyond its width.
std::string SizedValue(std::uint64_t Value, std::int32_t Size) {
  // A size of 0 or less gives an empty field and one above 8 gives 8 bytes. At size 2 the value
  // 0x12345678 leaves 0x5678.
  const int size = std::clamp(Size, 0, MaxValueBytes);
  return ValueToData(static_cast<std::int64_t>(Value), size);
}

// Count must not be negative, as the cast would make it a huge length; the callers pass constants
// or clamped sizes.
std::string Zeros(int Count) { return std::string(static_cast<std::size_t>(Count), '\0'); }

// The level in the variable's raw units: V − O, over the scale for an address trigger;
// a zero scale gives 0 rather than an infinity.
double RawLevel(const TTriggerSettings& T, bool Scaled) {
  // A level of 25 with offset 5 and scale 0.5 gives 40 for an address trigger and 20 for a UPID
  // trigger.
  const double level = T.FVarValue - T.FVarOffset;
  if (!Scaled) return level;
  return T.FVarScale == 0.0 ? 0.0 : level / T.FVarScale;
}

// Negative levels wrap to two's complement: -2 becomes 0xFFFFFFFE, and its lowest byte alone,
// 0xFE, still reads as -2.
std::uint32_t Int32Bits(double Value) { return static_cast<std::uint32_t>(RoundToInteger(Value)); }
// The value is first rounded to single precision and then taken as its bit pattern: 1.0 gives
// 0x3F800000.
std::uint32_t SingleBits(double Value) { return std::bit_cast<std::uint32_t>(static_cast<float>(Value)); }

// The event bytes: E0 with the enable bit, then E1 and E2 where the version sends them.
std::string EventBytes(std::int32_t Event, bool Wide) {
  // None of the named events uses bit 7, so adding 0x80 just sets the enable bit. Event 16 gives
  // 0x90; event 4096 gives 0x80 here and 0x10, 0x00 in the two wide bytes.
  const std::string e0 = Bytes({(static_cast<std::uint32_t>(Event) & 0xFF) + 0x80});
  return Wide ? e0 + Bytes({static_cast<std::uint32_t>(Event) >> 8, static_cast<std::uint32_t>(Event) >> 16}) : e0;
}

std::string UPIDTrigger(std::uint16_t V, int Trigger, const TTriggerSettings& T) {
  // From version 40 on the level field is always 8 bytes wide, padded where the value is shorter;
  // before that it has the variable's own size.
  const bool class40 = V >= ScopeVersion40;
  const bool wide = class40 || HasWideEvent(V);
  const std::string head = Bytes({SetTriggerUPID, static_cast<std::uint32_t>(Trigger)});
  const std::string upid = ValueToData(T.FVarUPID, 2);
  const std::string event = EventBytes(T.FTrigEvent, wide);
  const double level = RawLevel(T, false);
  switch (T.FVarType) {
    case ovtBool:
      // A boolean has no level, as the event alone states the condition. Version 40 still needs
      // the 8 bytes, filled with the bit number and seven zeros.
      return class40 ? head + event + upid + Bytes({static_cast<std::uint32_t>(T.FBitValue)}) + Zeros(7)
                     : head + event + upid;
    case ovtFloat:
      return head + event + upid +
             (class40 ? ValueToData(SingleBits(level), 4) + Zeros(4) : SizedValue(SingleBits(level), T.FVarSize));
    case ovtDouble:
      // A double has a level layout only from version 40 on; below it just the two head bytes are
      // returned.
      return class40 ? head + event + upid + ValueToData(std::bit_cast<std::int64_t>(level), 8) : head;
    default:
      return head + event + upid +
             (class40 ? ValueToData(RoundToInteger(level), 8) : SizedValue(Int32Bits(level), T.FVarSize));
  }
}

std::string AddressTrigger(std::uint16_t V, int Trigger, const TTriggerSettings& T) {
  const std::uint16_t scopeClass = ScopeClass(V);
  const std::string head = Bytes({SetTriggerAddress, static_cast<std::uint32_t>(Trigger)});
  const std::string address = ValueToData(T.FVarAddress, 4);
  const std::string e0 = EventBytes(T.FTrigEvent, false);
  // The address layout puts the size byte between E0 and the other two event bytes, so E0 is cut
  // off here and placed separately.
  const std::string e12 = EventBytes(T.FTrigEvent, true).substr(1);
  // The size is sent as a bit position: 2 bytes give 4, and 4 bytes give 16. The clamp keeps the
  // shift defined for any FVarSize.
  const std::string s = Bytes({1u << std::clamp(T.FVarSize, 0, 31)});
  // Floating point takes the next bit up, so a 4-byte float gives 32 where a 4-byte integer gives
  // 16.
  const std::string f = Bytes({1u << std::clamp(T.FVarSize + 1, 0, 31)});
  const double level = RawLevel(T, true);
  // A Bool16 is tested by bit: the size byte is fixed at 1 and the bit number stands in place of a
  // level.
  if (T.FVarType == ovtBool16) {
    const std::string bit = Bytes({static_cast<std::uint32_t>(T.FBitValue)});
    if (scopeClass == ScopeClass30 && V <= ScopeVersionLastNarrow) return head + e0 + Bytes({1}) + address + bit;
    if (scopeClass == ScopeClass30) return head + e0 + Bytes({1}) + e12 + address + bit;
    if (scopeClass == ScopeClass40) return head + e0 + Bytes({1}) + e12 + address + bit + Zeros(7);
    return head;
  }
  if (scopeClass == ScopeClass30) {
    if (V >= ScopeVersionWideEvent) return head + e0 + s + e12 + address + SizedValue(Int32Bits(level), T.FVarSize);
    if (V >= ScopeVersionFloatLevel && T.FVarType == ovtFloat)
      return head + e0 + f + address + SizedValue(SingleBits(level), T.FVarSize);
    return head + e0 + s + address + SizedValue(Int32Bits(level), T.FVarSize);
  }
  if (scopeClass == ScopeClass40) {
    if (T.FVarType == ovtFloat) {
      const std::uint32_t bits = SingleBits(level);
      // The upper half of the 8-byte field repeats the float's sign bit: -1.0 is 0xBF800000
      // followed by 0xFFFFFFFF, while 1.0 is followed by zeros.
      const std::uint32_t sign = (bits & 0x80000000u) ? 0xFFFFFFFFu : 0;
      return head + e0 + f + e12 + address + ValueToData(bits, 4) + ValueToData(sign, 4);
    }
    if (T.FVarType == ovtDouble)
      return head + e0 + f + e12 + address + ValueToData(std::bit_cast<std::int64_t>(level), 8);
    return head + e0 + s + e12 + address + ValueToData(RoundToInteger(level), 8);
  }
  return head + Zeros(std::clamp(T.FVarSize, 0, MaxValueBytes));
}

// The decoders must call this before Unsigned, whose substr throws when the offset lies past the
// end. Bytes is the count here and hides the function of that name.
bool Has(std::string_view Data, std::size_t Bytes) { return Data.size() >= Bytes; }

std::uint32_t Unsigned(std::string_view Data, std::size_t At, int Count) {
  return static_cast<std::uint32_t>(DataToValue(Data.substr(At), Count));
}

}  // namespace

TScopeServiceCollection::TScopeServiceCollection(TTalkServiceInterface* TalkService, std::uint8_t ProtocolVersion) {
  // Without service telegrams the three requests stay null, so users of the collection must test
  // them first.
  if (!HasServiceTelegrams(ProtocolVersion)) return;
  FSetRequest = std::make_unique<TCustomPattern>(TalkService, ScopeSetCommand);
  FGetRequest = std::make_unique<TCustomPattern>(TalkService, ScopeGetCommand);
  FActRequest = std::make_unique<TCustomPattern>(TalkService, ScopeActCommand);
}

TScopeServiceCollection::~TScopeServiceCollection() = default;

// Drops the lowest four bits, the step within a class: 0x34 and 0x31 both give 0x30.
std::uint16_t ScopeClass(std::uint16_t ScopeVersion) { return ScopeVersion & 0xFFF0; }

bool HasWideTiming(std::uint16_t V) {
  // Version 40 is matched as a single value, not as a class.
  return (V >= ScopeVersionWideTiming && V <= ScopeVersionLast30) || V == ScopeVersion40;
}

bool HasNarrowTiming(std::uint16_t V) {
  // The narrow form covers the first six versions of class 10, class 20 up to its wide-event
  // version and the first two of class 30. A version in neither timing group gets no timing fields
  // from TimingPayload.
  return (V >= ScopeClass10 && V <= ScopeClass10 + 5) || (V >= ScopeClass20 && V <= ScopeVersionWideEvent24) ||
         V == ScopeClass30 || V == ScopeClass30 + 1;
}

// One version outside the range has the wide event too, so a plain comparison with the threshold
// is not enough.
bool HasWideEvent(std::uint16_t V) { return V >= ScopeVersionWideEvent || V == ScopeVersionWideEvent24; }

std::string ScopeGetPayload(TScopeGet Sub) { return Bytes({Sub}); }

std::string ScopeMaskPayload(TScopeGet Sub, int Count) {
  // One bit for each of the first Count channels or triggers: 3 gives 7 and 8 gives 255, the most
  // a single byte holds.
  return Bytes({Sub, (1u << std::clamp(Count, 0, 8)) - 1});
}

std::string ChannelAddressPayload(int Channel) {
  return Bytes({sgChannelAddress, static_cast<std::uint32_t>(Channel)});
}

std::string ScopeActPayload(TScopeAct Sub) { return Bytes({Sub}); }

std::string TriggerSwitchesPayload(std::int32_t TrigCond) {
  // Trigger A, trigger B and both together all send 4, so this byte does not tell them apart; each
  // trigger's own definition carries its enable bit.
  const std::uint32_t switches = TrigCond == tcNone ? 5 : TrigCond == tcTrigAOrB ? 0 : 4;
  return Bytes({SetTriggerSwitches, switches});
}

std::string TimingPayload(std::uint16_t ScopeVersion, std::uint32_t Period, std::int32_t Delay) {
  const std::string sub = Bytes({SetTiming});
  // Two bytes carry a period up to 65535; the caller must keep to that, as nothing is checked
  // here.
  if (HasNarrowTiming(ScopeVersion)) return sub + ValueToData(Period, 2) + ValueToData(Delay, 2);
  if (HasWideTiming(ScopeVersion)) return sub + ValueToData(Period, 4) + ValueToData(Delay, 4);
  return sub;
}

std::string SamplesPayload(std::int32_t Samples) {
  // Tested before the cast to 16 bits, which would turn 65536 into 0.
  if (Samples < 0 || Samples > 0xFFFF)
    throw Exception("The number of samples " + std::to_string(Samples) +
                    " is out of the oscilloscope's range (0 to 65535).");
  return Bytes({SetSamples}) + ValueToData(static_cast<std::uint16_t>(Samples), 2);
}

std::string TriggerTimePayload(std::int64_t Time) { return Bytes({SetTriggerTime}) + ValueToData(Time, 8); }

std::string ChannelModePayload(int Channel, const TChannelSettings* Sampled) {
  // The channel is sent as a bit, so channel 3 is 0x08.
  const std::string head = Bytes({SetChannelMode, 1u << std::clamp(Channel, 0, 7)});
  // A null pointer means the channel is not sampled; the mode is then one zero byte instead of two
  // bytes.
  if (!Sampled) return head + Bytes({0});
  switch (Sampled->FVarType) {
    case ovtFloat: return head + Bytes({0xA0, 0x00});
    // Eight bytes would need bit 8, which the first byte cannot hold, so it appears as 0x01 in the
    // second; the double's next bit up is 0x02 there.
    case ovtSInt64:
    case ovtUInt64: return head + Bytes({0x80, 0x01});
    case ovtDouble: return head + Bytes({0x80, 0x02});
    // The size is a bit position added to 0x80: 2 bytes give 0x84 and 4 bytes give 0x90.
    default: return head + Bytes({0x80 + (1u << std::clamp(Sampled->FVarSize, 0, 31)), 0x00});
  }
}

std::string ChannelSourcePayload(std::uint16_t ScopeVersion, int Channel, const TChannelSettings& Settings) {
  const auto channel = static_cast<std::uint32_t>(Channel);
  if (Settings.FVarSourceType == 0) return Bytes({SetChannelUPID, channel}) + ValueToData(Settings.FVarUPID, 2);
  const std::uint16_t scopeClass = ScopeClass(ScopeVersion);
  const int addressBytes = scopeClass == ScopeClass10 || scopeClass == ScopeClass20   ? 3
                           : scopeClass == ScopeClass30 || scopeClass == ScopeClass40 ? 4
                                                                                      : 0;
  // Other classes have no address form. The empty result has no subcommand either, so the caller
  // must test for it.
  if (addressBytes == 0) return {};
  return Bytes({SetChannelAddress, channel}) + ValueToData(Settings.FVarRamAddr, addressBytes) + Bytes({0});
}

std::string TriggerDefinitionPayload(std::uint16_t ScopeVersion, int Trigger, const TTriggerSettings& Settings) {
  // A trigger that is off is sent in the UPID form whatever its source; its event byte 0 has the
  // enable bit clear.
  if (!Settings.FTriggerOn) return Bytes({SetTriggerUPID, static_cast<std::uint32_t>(Trigger), 0, 0, 0});
  return Settings.FVarSourceType == SourceMemory ? AddressTrigger(ScopeVersion, Trigger, Settings)
                                                 : UPIDTrigger(ScopeVersion, Trigger, Settings);
}

std::optional<std::uint16_t> DecodeWord(std::string_view Data) {
  if (!Has(Data, 2)) return std::nullopt;
  return static_cast<std::uint16_t>(Unsigned(Data, 0, 2));
}

std::optional<std::uint32_t> DecodeLong(std::string_view Data) {
  if (!Has(Data, 4)) return std::nullopt;
  return Unsigned(Data, 0, 4);
}

std::optional<TScopeTiming> DecodeTiming(std::uint16_t ScopeVersion, std::string_view Data) {
  TScopeTiming timing;
  if (HasWideTiming(ScopeVersion)) {
    if (!Has(Data, 8)) return std::nullopt;
    timing.Period = Unsigned(Data, 0, 4);
    timing.Delay = static_cast<std::int32_t>(Unsigned(Data, 4, 4));
    return timing;
  }
  // Every version without wide timing is read in the 2-byte form, including those for which
  // HasNarrowTiming is false.
  if (!Has(Data, 4)) return std::nullopt;
  timing.Period = Unsigned(Data, 0, 2);
  const std::uint32_t delay = Unsigned(Data, 2, 2);
  // Values above 0x7FFF are negative: 0xFFFF gives -1. Exactly 0x7FFF takes neither branch and
  // leaves Delay at its initial value.
  if (delay < 0x7FFF)
    timing.Delay = static_cast<std::int32_t>(delay);
  else if (delay > 0x7FFF)
    timing.Delay = static_cast<std::int32_t>(delay) - 0x10000;
  return timing;
}

std::optional<TScopeStatus> DecodeStatus(std::string_view Data) {
  if (!Has(Data, 1)) return std::nullopt;
  TScopeStatus status;
  // Byte 1 is both the flags' high byte and the drive time's lowest byte.
  status.Flags = static_cast<std::uint16_t>(Unsigned(Data, 0, std::min<int>(2, static_cast<int>(Data.size()))) & 0x0F);
  if (Data.size() == 1) return status;
  // With a drive time the answer needs 1 + 4 + 4 bytes; lengths from 2 to 8 are rejected.
  if (!Has(Data, 9)) return std::nullopt;
  status.HasDriveTime = true;
  status.DriveMilliseconds = Unsigned(Data, 1, 4);
  status.DriveHours = Unsigned(Data, 5, 4);
  return status;
}

std::optional<TScopeDescriptor> DecodeDescriptor(std::string_view Data) {
  if (!Has(Data, 8)) return std::nullopt;
  return TScopeDescriptor{Unsigned(Data, 0, 4), static_cast<std::uint16_t>(Unsigned(Data, 4, 2)),
                          static_cast<std::uint8_t>(Data[6]), static_cast<std::uint8_t>(Data[7])};
}

std::optional<std::int32_t> DecodeTriggerPosition(std::uint16_t ScopeVersion, std::string_view Data) {
  if ((ScopeVersion >= ScopeVersionWidePosition && ScopeVersion <= ScopeVersionLast30) ||
      ScopeVersion == ScopeVersion40) {
    if (!Has(Data, 4)) return std::nullopt;
    return static_cast<std::int32_t>(Unsigned(Data, 0, 4));
  }
  if (!Has(Data, 2)) return std::nullopt;
  // The older position is a signed word, so the cast goes through 16 bits: 0xFFFE becomes -2 and
  // not 65534.
  return static_cast<std::int16_t>(Unsigned(Data, 0, 2));
}

std::optional<std::vector<std::uint16_t>> DecodeChannelUPIDs(std::string_view Data, int Channels) {
  // The sign is tested first, since a negative count cast to size_t would spoil the length check.
  if (Channels < 0 || !Has(Data, 2 * static_cast<std::size_t>(Channels))) return std::nullopt;
  std::vector<std::uint16_t> upids;
  for (int i = 0; i < Channels; ++i)
    upids.push_back(static_cast<std::uint16_t>(Unsigned(Data, 2 * static_cast<std::size_t>(i), 2)));
  return upids;
}

std::optional<std::uint32_t> DecodeChannelAddress(std::string_view Data, int AddrFieldSize) {
  // The result has 32 bits, so at most four address bytes are accepted.
  if (AddrFieldSize < 1 || AddrFieldSize > 4 || !Has(Data, static_cast<std::size_t>(AddrFieldSize)))
    return std::nullopt;
  return Unsigned(Data, 0, AddrFieldSize);
}

std::optional<std::vector<TScopeTrigger>> DecodeTriggers(std::uint16_t ScopeVersion, std::string_view Data,
                                                         int Triggers) {
  const bool wide = HasWideEvent(ScopeVersion);
  // A record is E0, one byte that is not read, E1 and E2 only in the wide form, two bytes of UPID
  // and four of level.
  const std::size_t record = wide ? 10 : 8;
  if (Triggers < 0 || !Has(Data, record * static_cast<std::size_t>(Triggers))) return std::nullopt;
  std::vector<TScopeTrigger> triggers;
  for (std::size_t at = 0; triggers.size() < static_cast<std::size_t>(Triggers); at += record) {
    TScopeTrigger t;
    const std::uint32_t e0 = Unsigned(Data, at, 1);
    t.Enabled = (e0 & 0x80) != 0;
    // Reverses EventBytes: 0x80 in E0 and 0x10 in E1 give 0x10 shifted by 8, which is event 4096
    // with the enable bit removed.
    t.Event = static_cast<std::int32_t>((e0 & 0x7F) | (wide ? Unsigned(Data, at + 2, 2) << 8 : 0));
    const std::size_t upidAt = at + (wide ? 4 : 2);
    t.UPID = static_cast<std::uint16_t>(Unsigned(Data, upidAt, 2));
    t.Level = Unsigned(Data, upidAt + 2, 4);
    triggers.push_back(t);
  }
  return triggers;
}

double TriggerLevel(const TScopeTrigger& Trigger, std::int32_t VarType) {
  // The same four bytes depend on the type: 0x3F800000 is 1.0 for a float, and 0xFFFFFFFE is -2
  // for the others. No scale or offset is applied.
  if (VarType == ovtFloat) return std::bit_cast<float>(Trigger.Level);
  return static_cast<std::int32_t>(Trigger.Level);
}

std::string ScopeSetFailureText(std::uint8_t Status, std::uint16_t ScopeVersion, std::string_view Data,
                                std::uint32_t BufferSize, std::uint32_t EnabledChannelBytes) {
  if (Status == 0) return {};
  if (Status == StatusPretriggerTooLarge) return "Error: Pretrigger value too large.";
  if (Status != StatusSamplingTooLarge) return "Error: Actor result = " + std::to_string(Status);
  std::uint32_t greatest = 0;
  // Drives with wide timing send the limit in the answer; data shorter than two bytes is shown as
  // 0. For narrow timing it is worked out: a buffer of 8192 bytes and 8 bytes per sample give
  // 1024. The test for enabled bytes prevents a division by zero.
  if (HasWideTiming(ScopeVersion))
    greatest = DecodeWord(Data).value_or(0);
  else if (HasNarrowTiming(ScopeVersion) && EnabledChannelBytes > 0)
    greatest = BufferSize / EnabledChannelBytes;
  return SamplingTooLargeText(greatest);
}

std::string SamplingTooLargeText(std::uint32_t Greatest) {
  return "Error: Sampling size too large. The maximal sampling size is: " + std::to_string(Greatest);
}

std::string ScopeGetFailureText(std::uint8_t Status) {
  return Status == 0 ? std::string() : GetTalkErrorMessage(Status);
}

}  // namespace vt
