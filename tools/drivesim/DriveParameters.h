// The drive's parameters by UPID, as the get (0x88) and set (0x89) parameter telegrams
// reach them: the sample firmware's parameters (DriveImage.h) and those the options add,
// each with a stored (ROM) value, a working (RAM) value and a default, all of its size in
// bytes (texts: up to their size), and the passwords of the users USER (0x0CC0) and SERVICE (0x0CC5), text
// parameters here as on the drive; beside them the sample firmware's drive variables and
// those the options add, read in RAM lists. A value changed on the drive's side is named by the
// changed-parameter poll (get mode 0x13) until polled. Some variables are live: the
// drive clock's counters and signals (DriveClock.h) and a counter that every read of it
// advances (0x0643).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "DriveClock.h"
#include "MotionControl.h"
#include "Options.h"

namespace drivesim {

class TDriveParameters {
 public:
  explicit TDriveParameters(const TOptions& Options);

  // The answer to 88 <mode> <UPID>: modes 00 (stored) and 01 (working) of a parameter
  // that has that memory readable, 80 else or for a read State fails; C0 for an unknown
  // UPID. 88 13: the UPIDs changed on the drive's side since the last poll, 2 bytes
  // each, or C5 when State asks for it or they do not fit one answer; the poll clears
  // bit 6 of the status word. 88 11 (stored) and 88 12 (working) <UPID>...: the values
  // of the listed UPIDs back to back, each of its size, when the firmware reads such
  // lists (below), 80 else or when a listed UPID lacks that memory or fails by State; C0
  // when one is unknown.
  std::string Get(std::string_view Fields, TDriveState& State);
  // The answer to 89 <mode> <UPID> [value]: modes 02 (both), 00 (stored), 01 (working)
  // on the memories the parameter has writable, 03 (both to the default, no value); a
  // number takes exactly its size, a text at most; 80 for a write State fails, which
  // changes nothing.
  std::string Set(std::string_view Fields, TDriveState& State);
  // Every parameter of the software instance (0 OS, 1 MC, 2 INTF, 3 APP, 4 safety) back
  // to its default.
  void DefaultInstance(std::uint8_t Instance);
  // Takes the changes State holds from the controls: each sets a number parameter's
  // stored and working value and is named by the next poll.
  void TakeChanges(TDriveState& State);
  // The working values are loaded from the stored ones.
  void Reboot();
  // Where the run-curve command finds the RAM's curves.
  void SetCurveSource(TMotionControl::TCurveSource Source) { FMotion.SetCurveSource(std::move(Source)); }
  void SetTableSource(TMotionControl::TTableSource Source) { FMotion.SetTableSource(std::move(Source)); }
  // The bytes the oscilloscope samples of the UPID at the increment Tick: a live
  // variable's signal, a recorder variable as the motor moved then, another one's
  // working value (00 for an unknown UPID), Size bytes.
  std::string Sample(std::uint16_t UPID, std::uint64_t Tick, int Size) const;
  const TDriveClock& Clock() const { return FClock; }
  // The working value's bytes; empty for an unknown UPID.
  std::string WorkingValue(std::uint16_t UPID) const;
  // A number's working value (signed by its size), 0 for an unknown UPID; SetNumber
  // sets the working value alone (a variable the drive itself changes).
  std::int64_t Number(std::uint16_t UPID) const;
  void SetNumber(std::uint16_t UPID, std::int64_t Value);
  // The parameters written since the last call are named by the next changed-parameter
  // poll, as a drive names them once its program starts again; false when none were.
  bool MarkWrittenChanged();
  // Every parameter's values, by UPID.
  // The motion values as they stand now, while a move is under way: for a dump between
  // reads, which shows a move that ended by now ended.
  void RefreshMotion(const TDriveState& State);
  void ForEachValue(const std::function<void(std::uint16_t UPID, const std::string& Stored,
                                             const std::string& Working)>& Visit) const;

 private:
  struct TParameter {
    std::size_t Size = 0;
    std::uint16_t AddrUsage = 0;
    bool Text = false;
    std::string Default, Stored, Working;
    bool Variable = false;  // a drive variable: the working memory only
  };
  std::string ChangedAnswer(TDriveState& State);
  std::string ListAnswer(std::uint8_t Mode, std::string_view UPIDs, TDriveState& State);
  // Whether the firmware answers the list mode: stored lists from command set 2 on (from
  // 1 on for protocol 0x5x), working lists from 3 on for protocol 0x60 and up (from 2
  // on for 0x5x), lists of drive variables alone from 1 on for protocol 0x60 and up.
  bool ReadsList(std::uint8_t Mode, std::string_view UPIDs) const;
  // Whether every listed UPID names a drive variable.
  bool OnlyVariables(std::string_view UPIDs) const;
  // Brings a live variable up to date before it is read.
  void Refresh(std::uint16_t UPID, const TDriveState& State);
  std::int64_t WorkingNumber(std::uint16_t UPID) const;
  void SetWorkingNumber(std::uint16_t UPID, std::int64_t Value);
  // The drive time of an increment in seconds, to the millisecond the motion runs on.
  static double TickSeconds(std::uint64_t Tick) { return static_cast<double>(Tick / IncrementsPerMs) / 1000; }
  double ClockSeconds() const { return TickSeconds(FClock.Increments()); }

  const std::uint8_t FProtocolVersion;
  const int FCommandSetVersion;
  std::map<std::uint16_t, TParameter> FItems;
  std::vector<std::uint16_t> FChanged;  // in the order changed, each once
  std::vector<std::uint16_t> FWritten;  // parameters (not variables) set by telegram
  const TDriveClock FClock;
  TMotionControl FMotion;
};

}  // namespace drivesim
