// The drive's control panel side: its control word with the PC's forcing and the inputs
// whose IO function drives a bit of it, its main state, the motion command interface and
// the moves it runs, the digital IO with forcing and the dashboard values. All of it lives in drive variables of the
// working memory (named by their UPIDs in decimal, 6000 on): writes of the PC are taken when they arrive, and the
// values the drive computes are brought up to date before each read. The model moves in
// position increments of 0.1 µm; the commands give velocities in µm/s, accelerations in
// 10 µm/s² and jerks in 100 µm/s³ (the raw units of the units 5, 6 and 7). Every position,
// velocity and current variable shows that one motion: positions in 0.1 µm (the actual one
// trailing the demand while the motor moves), velocities in µm/s, currents in mA.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drivesim {

struct TDriveState;

// The variables' and parameters' UPIDs.
inline constexpr std::uint16_t CtrlWordUPID = 6000;
inline constexpr std::uint16_t ForceMaskUPID = 6001;
inline constexpr std::uint16_t ForcedWordUPID = 6004;
inline constexpr std::uint16_t StatusWordUPID = 6005;
inline constexpr std::uint16_t StateWordUPID = 6006;
inline constexpr std::uint16_t RunModeUPID = 6020;
inline constexpr std::uint16_t PCHeaderUPID = 6048;
inline constexpr std::uint16_t TakenHeaderUPID = 6049;
inline constexpr std::uint16_t TakenParsUPID = 6050;  // 6050 to 6057, 4 bytes each
inline constexpr std::uint16_t PCParsUPID = 6100;     // 32 bytes
inline constexpr std::uint16_t ForceMaskParUPID = 5100;  // 5100 to 5115, one per bit
inline constexpr std::uint16_t RunModeParUPID = 5200;

// Main states of the state word's high byte.
enum TMainState : std::uint8_t {
  msReadyToSwitchOn = 2,
  msError = 4,
  msOperationEnabled = 8,
  msHoming = 9,
  msGoingToPosition = 15,
  msJoggingPlus = 16,
  msJoggingMinus = 17,
};

// The drive's error text (variable 7579): its code and source while it has an error,
// empty otherwise.
inline constexpr std::uint16_t ErrorTextUPID = 7579;
std::string DriveErrorText(const TDriveState& State);

// A curve of the RAM as the run-curve command plays it: setpoints evenly spaced over
// the curve's length in ms.
struct TPlayCurve {
  std::int32_t LengthMs = 0;
  std::vector<std::int32_t> Setpoints;
};

class TMotionControl {
 public:
  // How the model reaches the working values of the drive's variables and parameters.
  using TRead = std::function<std::int64_t(std::uint16_t UPID)>;
  using TWrite = std::function<void(std::uint16_t UPID, std::int64_t Value)>;
  using TBytes = std::function<std::string(std::uint16_t UPID)>;
  // The time curve of an ID in the drive's RAM; none for a free slot or another curve.
  using TCurveSource = std::function<std::optional<TPlayCurve>(int ID)>;
  // The 64-byte image of a command table entry (1 to 255) in the drive's RAM.
  using TTableSource = std::function<std::string(int Entry)>;
  TMotionControl(TRead Read, TWrite Write, TBytes Bytes);
  void SetCurveSource(TCurveSource Source) { FCurveSource = std::move(Source); }
  void SetTableSource(TTableSource Source) { FTableSource = std::move(Source); }

  // At start and after a reboot: the force mask from the parameters 5100 to 5115, the
  // run mode from 5200, the drive at rest, not homed.
  void Boot();
  // The PC wrote the variable's working value: a header is taken at once, with the
  // parameter bytes 6100 holds then, as a drive does.
  void Written(std::uint16_t UPID, double NowS);
  // Homes on the rise of the control word's home bit, which inputs drive too: looked at
  // before each read.
  void TakeHomeBit(double NowS);
  // Brings every computed variable up to NowS, the drive clock in seconds.
  void Refresh(double NowS, const TDriveState& State);
  // Whether a read of the UPID is answered from the model's values.
  static bool Computes(std::uint16_t UPID);
  // The value of a position, velocity or current variable at the drive time AtS, as the
  // motor moved then, which the oscilloscope samples after the fact; none for another
  // UPID.
  std::optional<std::int64_t> RecorderValue(std::uint16_t UPID, double AtS) const;

  // A move or a homing under way: its values change with the time, not only with reads.
  bool Moving() const { return !FPhases.empty() || !FCurve.empty(); }
  bool Underway() const { return Moving() || FHoming; }

 private:
  // One phase of a move: this long, from this acceleration on, changing at this jerk.
  struct TPhase {
    double Duration, Acceleration, Jerk = 0;
  };
  std::uint16_t ControlWord() const;
  bool Enabled() const;
  void TakeCommand(std::uint16_t Header, double NowS);
  // Starts phases from where the drive stands now.
  void StartMove(std::vector<TPhase> Phases, TMainState State, double NowS);
  void Trapezoid(double Distance, double Velocity, double Acceleration, double Deceleration, double NowS);
  // From rest to rest with the acceleration and deceleration ramped at the jerk.
  void JerkLimited(double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                   double NowS);
  void Stop(double Deceleration, double NowS);
  void StartHoming(double NowS);
  // Takes the header 6048 the PC wrote when its count is new.
  void TakeHeader(double NowS);
  // Plays the curve from its first setpoint plus Offset.
  void PlayCurve(int ID, std::int32_t Offset, double NowS);
  // Takes a defined entry's command with its parameter bytes and keeps its sequenced
  // entry for when that command is done; false for an erased entry.
  bool TakeEntry(int Entry, double NowS);
  // Runs the entry, and those sequenced after it that need not wait.
  void RunEntry(int Entry, double NowS);
  // Starts the sequenced entry once the drive has finished the command before it.
  void RunSequencedEntry(double NowS);
  void EndMove();
  // Position and velocity of the curve being played; false past its end.
  bool AdvanceCurve(double NowS);
  // Position and velocity at NowS; ends the move past its last phase, then starts the
  // sequenced table entry.
  void Advance(double NowS);
  void AdvanceMove(double NowS);
  std::int32_t ParWord(int Index) const { return ParValue(static_cast<std::size_t>(Index) * 4, 4); }
  // A position, velocity or current variable of the motion as it stands.
  std::int64_t MotionVariable(std::uint16_t UPID) const;
  // The motor current in mA: a rest current while enabled, more while accelerating.
  double Current() const;
  void TakeDemand(double NowS);
  // Keeps the motion as it stands from AtS on, for the recorder's look back.
  void Remember(double AtS);
  // Count bytes of the running command's parameters from At, low byte first.
  std::int32_t ParValue(std::size_t At, int Count) const;

  TRead FRead;
  TWrite FWrite;
  TBytes FBytes;
  TCurveSource FCurveSource;
  TTableSource FTableSource;
  // The parameter bytes of the command being taken: the PC's or a table entry's.
  std::string FPars;
  int FNextEntry = 0;  // the table entry to run when the drive is done; 0 for none
  double FPosition = 125000;  // 0.1 µm
  double FVelocity = 0, FAcceleration = 0;
  double FStartPosition = 0, FStartVelocity = 0, FStartTime = 0;
  std::vector<TPhase> FPhases;
  std::vector<double> FCurve;  // absolute positions of the curve being played
  double FCurveStepS = 0;
  TMainState FMoveState = msOperationEnabled;
  double FHomedAt = -1;  // the homing's end
  bool FHomed = false;
  bool FHoming = false;
  bool FHomeBit = false;  // the control word's home bit as last seen
  // The motion right after each command and stop, oldest first, each valid from its
  // time until the next; the last ones only.
  struct TSnapshot {
    double AtS;
    std::shared_ptr<const TMotionControl> Motion;
  };
  std::vector<TSnapshot> FHistory;
};

}  // namespace drivesim
