// The drive oscilloscope's telegrams: the three free-form patterns (get 84h, set 85h,
// act 86h), the payload of every request by scope version, the decoding of every get
// answer and the texts of the answers' failure statuses. Pure byte work; the service
// decides what is sent when. All numbers are little-endian.
//
// A decoder given fewer bytes than its fields need answers nullopt and reads nothing past
// them: the drive is trusted, its answers' lengths are not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class TCustomPattern;
class TTalkServiceInterface;
class TChannelSettings;
class TTriggerSettings;

inline constexpr std::uint8_t ScopeGetCommand = 0x84;
inline constexpr std::uint8_t ScopeSetCommand = 0x85;
inline constexpr std::uint8_t ScopeActCommand = 0x86;

// The three patterns of one oscilloscope service; none unless the talk protocol is of
// the families 80h, 90h or A0h.
class TScopeServiceCollection {
 public:
  TScopeServiceCollection(TTalkServiceInterface* TalkService, std::uint8_t ProtocolVersion);
  ~TScopeServiceCollection();
  TScopeServiceCollection(const TScopeServiceCollection&) = delete;
  TScopeServiceCollection& operator=(const TScopeServiceCollection&) = delete;

  bool HasPatterns() const { return FGetRequest != nullptr; }
  const TCustomPattern* SetRequest() const { return FSetRequest.get(); }
  const TCustomPattern* GetRequest() const { return FGetRequest.get(); }
  const TCustomPattern* ActRequest() const { return FActRequest.get(); }

 private:
  std::unique_ptr<TCustomPattern> FSetRequest;
  std::unique_ptr<TCustomPattern> FGetRequest;
  std::unique_ptr<TCustomPattern> FActRequest;
};

// Sub-commands of the get requests.
enum TScopeGet : std::uint8_t {
  sgTriggerSwitches = 0x01,
  sgTiming = 0x02,
  sgSamples = 0x03,
  sgStatus = 0x20,
  sgDescriptor = 0x21,
  sgVersion = 0x22,
  sgFirstValue = 0x23,
  sgTriggerPosition = 0x24,
  sgRecorded = 0x25,
  sgIncrTime = 0x26,
  sgChannelUPIDs = 0x42,
  sgChannelAddress = 0x60,
  sgTriggers = 0x81,
};

// Sub-commands of the act requests.
enum TScopeAct : std::uint8_t { saStart = 0x00, saReset = 0x01, saAbort = 0x03 };

// ---- Versions ----

// The scope version's class: the low nibble cleared.
std::uint16_t ScopeClass(std::uint16_t ScopeVersion);
// 32-bit period and signed delay in set and get 02h (0x32 to 0x37 and 0x40).
bool HasWideTiming(std::uint16_t ScopeVersion);
// 16-bit period and delay in set 02h (0x10-0x15, 0x20-0x24, 0x30, 0x31).
bool HasNarrowTiming(std::uint16_t ScopeVersion);
// Three event bytes in the trigger definitions (0x36 and up, and 0x24).
bool HasWideEvent(std::uint16_t ScopeVersion);

// ---- Requests ----

std::string ScopeGetPayload(TScopeGet Sub);
// Get 42h and 81h: the mask of Count channels (triggers), its low 8 bits.
std::string ScopeMaskPayload(TScopeGet Sub, int Count);
// Get 60h: the buffer address of the 0-based channel.
std::string ChannelAddressPayload(int Channel);
std::string ScopeActPayload(TScopeAct Sub);
// Set 01h: 5 without a trigger condition, 0 for A or B, 4 for the others.
std::string TriggerSwitchesPayload(std::int32_t TrigCond);
// Set 02h: Delay is the delay samples minus the pretrigger samples.
std::string TimingPayload(std::uint16_t ScopeVersion, std::uint32_t Period, std::int32_t Delay);
// Set 03h: the drive takes 16 bits; a number beyond them raises.
std::string SamplesPayload(std::int32_t Samples);
std::string TriggerTimePayload(std::int64_t Time);
// Set 40h: the channel's mode and format, a single 00 when Channel is not sampled (nil).
std::string ChannelModePayload(int Channel, const TChannelSettings* Sampled);
// Set 41h for a channel on a memory address (empty in a class without one), 42h for one
// on a UPID.
std::string ChannelSourcePayload(std::uint16_t ScopeVersion, int Channel, const TChannelSettings& Settings);
// Set 80h (on a memory address) or 81h (on a UPID, or disabled).
std::string TriggerDefinitionPayload(std::uint16_t ScopeVersion, int Trigger, const TTriggerSettings& Settings);

// ---- Answers ----

struct TScopeTiming {
  std::uint32_t Period = 0;  // drive increments per sample
  // Samples: positive a delay after the trigger, negative pretrigger samples, 0 neither;
  // none for the 16-bit value 7FFFh, which means nothing.
  std::optional<std::int32_t> Delay;
};
struct TScopeStatus {
  std::uint16_t Flags = 0;  // bits 0-3: data valid, sampling, triggered, stored
  bool HasDriveTime = false;
  std::uint32_t DriveMilliseconds = 0;
  std::uint32_t DriveHours = 0;
  bool operator==(const TScopeStatus&) const = default;
};
struct TScopeDescriptor {
  std::uint32_t IncrTimeNs = 0;
  std::uint16_t BufferSize = 0;  // bytes
  std::uint8_t Channels = 0;
  std::uint8_t Triggers = 0;
};
struct TScopeTrigger {
  bool Enabled = false;
  std::int32_t Event = 0;  // bits 0-6, and 8-23 where the version sends them
  std::uint16_t UPID = 0xFFFF;
  std::uint32_t Level = 0;  // a single's bits for a float variable, else a signed integer
};

// Status bits of get 20h.
inline constexpr std::uint16_t ScopeDataValid = 0x01;
inline constexpr std::uint16_t ScopeSampling = 0x02;
inline constexpr std::uint16_t ScopeTriggered = 0x04;
inline constexpr std::uint16_t ScopeStored = 0x08;
// Trigger switches of get 01h.
inline constexpr std::uint16_t ScopeFreeRun = 0x01;
inline constexpr std::uint16_t ScopeTriggersAnd = 0x04;

// Get 01h, 03h, 22h, 23h, 25h: one 16-bit value; get 26h a 32-bit one.
std::optional<std::uint16_t> DecodeWord(std::string_view Data);
std::optional<std::uint32_t> DecodeLong(std::string_view Data);
std::optional<TScopeTiming> DecodeTiming(std::uint16_t ScopeVersion, std::string_view Data);
std::optional<TScopeStatus> DecodeStatus(std::string_view Data);
std::optional<TScopeDescriptor> DecodeDescriptor(std::string_view Data);
std::optional<std::int32_t> DecodeTriggerPosition(std::uint16_t ScopeVersion, std::string_view Data);
std::optional<std::vector<std::uint16_t>> DecodeChannelUPIDs(std::string_view Data, int Channels);
std::optional<std::uint32_t> DecodeChannelAddress(std::string_view Data, int AddrFieldSize);
std::optional<std::vector<TScopeTrigger>> DecodeTriggers(std::uint16_t ScopeVersion, std::string_view Data,
                                                         int Triggers);
// A trigger's level in the variable's raw units: the single of a float variable (type
// 17), else the signed integer.
double TriggerLevel(const TScopeTrigger& Trigger, std::int32_t VarType);

// ---- Failure texts ----

// A set or act request answered with Status: empty for 0. The greatest sampling size of
// A4h is the answer's under wide timing, else the buffer over the enabled channels'
// bytes (0 when none is enabled).
std::string ScopeSetFailureText(std::uint8_t Status, std::uint16_t ScopeVersion, std::string_view Data,
                                std::uint32_t BufferSize, std::uint32_t EnabledChannelBytes);
// The text of a recording whose channels' samples exceed the buffer: Greatest fit.
std::string SamplingTooLargeText(std::uint32_t Greatest);
// A get request answered with Status: the talk error's text; empty for 0.
std::string ScopeGetFailureText(std::uint8_t Status);

}  // namespace vt
