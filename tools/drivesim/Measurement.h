// The drive's measurement of its correction tables, as the correction-table wizard
// commands it through four variables: the control word (6004, read back as 7500), the
// control mask (6001) and the status word (7505). A home command (control bits 0x080D)
// homes at once (status bit 0x0800); the linearisation bit (14) followed by enable
// (0x000D) starts the measurement, which runs its time with status bit 13 set; then
// bit 10 is set, bits 9 and 13 clear, and both tables are in the RAM (and in the ROM when
// parameter 5942 asks for it), over the range of 5951 to 5952. Mask 0x3F with control
// 0x3E stops a measurement that runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "MotionControl.h"
#include "Options.h"

namespace drivesim {

class TDriveParameters;

// The measurement is driven through the control panel's force mask and forced word
// (MotionControl.h) and answers in its own two words.
inline constexpr std::uint16_t ControlReadBackUPID = 0x1D4C;  // 7500
inline constexpr std::uint16_t MeasureStatusUPID = 0x1D51;    // 7505

class TMeasurement {
 public:
  // Write: bytes into the drive's memory at an address (RAM and ROM alike).
  using TWrite = std::function<void(std::uint32_t Address, std::string_view Bytes)>;
  // State: how long a measurement runs and how many data blocks each table gets.
  TMeasurement(const TDriveState& State, TDriveParameters& Parameters, TWrite Write);

  // A variable was written by telegram.
  void Written(std::uint16_t UPID);
  // Before each request: a measurement whose time is up ends.
  void Tick();
  // The ROM's tables as the last measurement with ROM storage left them, by address.
  std::function<void(std::uint32_t Address, const std::string& Bytes)> OnRomTable;
  // "measurement idle|running|done|stopped control C mask M status S".
  std::string Dump() const;

 private:
  void Finish();

  enum class TPhase { Idle, Running, Done, Stopped };
  const TDriveState& FState;
  TDriveParameters& FParameters;
  const TWrite FWrite;
  TPhase FPhase = TPhase::Idle;
  bool FLinearisation = false;  // the control word's bit 14 came before the enable
  std::chrono::steady_clock::time_point FEnd;
};

}  // namespace drivesim
