// The drive's oscilloscope behind the scope telegrams get 84, set 85 and act 86: 8
// channels and 2 triggers (a control asks for 9 channels), a 64,000-byte sample buffer,
// the field widths of any scope version. A channel samples a UPID (through the drive's
// signals, DriveClock.h, or the variable's value) or the RAM at an address every period
// increments. A started recording waits for its triggers (edges, comparisons, bits,
// AND or OR; none: at once; the synchronised trigger of set 04 at its millisecond of the
// drive clock) with the pretrigger filled, samples up to its end and keeps each channel's
// samples in a ring in the RAM at the address get 60 names, where block reads (30)
// fetch them; get 23, 24 and 25 name the oldest sample, the trigger's and the number
// taken.
//
// Requests and answers are payloads (command byte, status, little-endian data).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Options.h"

namespace drivesim {

class TDriveParameters;

// Where the channels' rings lie in the RAM: channel c from ScopeBufferAddress + c *
// ScopeChannelBytes, in bytes of the RAM (the drive turns them into word addresses).
inline constexpr std::uint32_t ScopeBufferBytes = 64000;
inline constexpr std::uint32_t ScopeRamByte = 0x00200000;

class TScopeRecorder {
 public:
  // WriteRam and ReadRam reach the drive's RAM at byte offsets; AddressOf turns a byte
  // offset into the address the drive names.
  struct TRam {
    std::function<void(std::uint64_t Byte, std::string_view Bytes)> Write;
    std::function<std::string(std::uint32_t Address, std::size_t Count)> Read;
    std::function<std::uint32_t(std::uint64_t Byte)> AddressOf;
  };
  TScopeRecorder(const TOptions& Options, const TDriveParameters& Parameters, TRam Ram);

  // The answer to a scope request (84, 85 or 86 and its payload).
  std::string Answer(std::string_view Request, TDriveState& State);
  // The drive restarts: its oscilloscope as at power-on, no recording held.
  void Reboot();

 private:
  struct TChannel {
    bool On = false;
    int Size = 0;          // bytes per sample
    std::uint16_t UPID = 0xFFFF;
    std::optional<std::uint32_t> Address;  // sampled from the RAM
  };
  struct TTrigger {
    bool On = false;
    std::uint32_t Event = 0;
    std::uint16_t UPID = 0xFFFF;
    std::optional<std::uint32_t> Address;
    int Size = 4;
    int Bit = 0;
    std::int64_t Level = 0;  // raw, as sent
  };
  enum class TPhase { Idle, Armed, Done, Aborted };

  std::string Get(std::string_view Fields, TDriveState& State);
  std::string Set(std::string_view Fields, TDriveState& State);
  std::string Act(std::string_view Fields, TDriveState& State);
  std::string SetTrigger(std::string_view Fields, bool OnAddress);
  void Arm(std::uint64_t Now);
  // Moves an armed recording on to the present: finds its trigger, and when its last
  // sample is due writes the rings.
  void Update(std::uint64_t Now);
  // The first tick from From to To at which the triggers fire, by the switches.
  std::optional<std::uint64_t> FindTrigger(std::uint64_t From, std::uint64_t To);
  bool Fires(const TTrigger& Trigger, std::uint64_t Tick) const;
  std::int64_t Value(std::uint16_t UPID, std::optional<std::uint32_t> Address, int Size, std::uint64_t Tick) const;
  void WriteRings();
  // A finished recording as if it had been taken some time ago: "stored", or one that
  // waits for a trigger that never comes: "waiting".
  void Prepare(const std::string& Kind);
  std::uint16_t StatusFlags() const;
  int PretriggerSamples() const { return FDelay < 0 ? -FDelay : 0; }
  int DelaySamples() const { return FDelay > 0 ? FDelay : 0; }
  std::uint32_t EnabledBytes() const;
  std::uint32_t ChannelByte(int Channel) const;

  const TDriveParameters& FParameters;
  const TRam FRam;
  const int FAddrSize;
  std::uint16_t FVersion;
  // From here to FNeverTriggers: as Reboot leaves them.
  std::uint8_t FSwitches;
  std::uint32_t FPeriod;
  std::int32_t FDelay;  // samples: positive a delay, negative a pretrigger
  std::uint16_t FSamples;
  std::vector<TChannel> FChannels;
  std::array<TTrigger, 2> FTriggers{};
  std::optional<std::uint64_t> FSyncTick;  // set 04, in increments
  TPhase FPhase;
  std::uint64_t FArmedAt = 0;
  std::optional<std::uint64_t> FTriggerTick;
  std::uint64_t FScannedTo = 0;  // the triggers are looked at up to here
  std::uint64_t FEndTick = 0;    // the last sample's
  std::uint16_t FFirstPos;
  std::uint16_t FSampled;
  std::uint64_t FDoneMs = 0;  // the drive time the recording ended at
  bool FNeverTriggers;
};

}  // namespace drivesim
