// The drive's control panel side; see MotionControl.h.
#include "MotionControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "CommandTableMemory.h"
#include "Options.h"

namespace drivesim {

namespace {

constexpr std::uint16_t InterfaceWordUPID = 6002;  // what the command interface asks
constexpr std::uint16_t ErrorSourceUPID = 6011;
constexpr std::uint16_t ErrorCodeUPID = 6012;
constexpr std::uint16_t InputWordUPID = 6061, InputMaskUPID = 6062, InputValueUPID = 6063;
constexpr std::uint16_t OutputWordUPID = 6064, OutputMaskUPID = 6065, OutputValueUPID = 6066;
constexpr std::uint16_t CoilTempUPID = 6082, PcbTempUPID = 6083, CpuTempUPID = 6084;
constexpr std::uint16_t ForceUPID = 6086, PowerUPID = 6087, TorqueUPID = 6094;
constexpr std::uint16_t OperatingHoursUPID = 7274;
// The inputs X4.5 and X4.6 (bits 0 and 1 of the input word) with their function and
// inversion parameters: a function with bit 4 set drives the control word bit its bits 0
// to 3 name.
struct TInputFunction {
  int Bit;
  std::uint16_t FunctionUPID, InvertedUPID;
};
constexpr TInputFunction InputFunctions[] = {{0, 4192, 4171}, {1, 4193, 4172}};
constexpr std::int64_t FunctionDrivesControlWord = 0x10;
// What a motion variable shows of the one motion: positions in 0.1 µm, the velocity in
// µm/s, the current in mA.
enum class TQuantity { Demand, Actual, Difference, Velocity, Current };
struct TMotionVariable {
  std::uint16_t UPID;
  TQuantity Quantity;
};
// Every position, velocity and current variable of the firmware: the motion state's, the
// scaled demand (the demand position's raw value, which the program scales), the control
// panel's, the tuning recording's and the process monitor's axes.
constexpr TMotionVariable MotionVariables[] = {
    {0x1600, TQuantity::Actual}, {0x1601, TQuantity::Demand}, {0x1602, TQuantity::Velocity},
    {0x1603, TQuantity::Difference}, {0x1625, TQuantity::Demand},
    {6007, TQuantity::Actual}, {6008, TQuantity::Demand}, {6010, TQuantity::Current}, {6085, TQuantity::Velocity},
    {7050, TQuantity::Demand}, {7053, TQuantity::Actual}, {7056, TQuantity::Difference}, {7063, TQuantity::Current},
    {0x3600, TQuantity::Actual}, {0x3601, TQuantity::Current},
};
// The demand position the PC may write.
constexpr std::uint16_t WritableDemandUPID = 0x1601;
// The actual position trails the demand by this much time while the motor moves.
constexpr double FollowingLagS = 0.0005;
constexpr int TakenParWords = 8;

// Status word bits.
constexpr std::uint16_t StatusEnabled = 0x0001, StatusWordError = 0x0008, StatusInTarget = 0x0400,
                        StatusHomed = 0x0800, StatusMotion = 0x2000;
// Run mode bit under which the drive takes motion commands from the PC.
constexpr std::int64_t RunModeOverride = 0x10;
// Motion commands: master id and sub id of a version-7 header (count in bits 0 to 3).
constexpr int MasterMove = 0x01, MasterCurve = 0x04, MasterRunEntry = 0x05, MasterHome = 0x0D, MasterJog = 0x0E,
              MasterStop = 0x0F, MasterJerkMove = 0x3A;
// An entry's image: version word, sequenced entry, header, then the command's bytes from
// its byte 2 on.
constexpr std::uint16_t EntryVersion = 0xA701;
constexpr std::size_t EntryNextAt = 2, EntryHeaderAt = 4, EntryParsAt = 6;
constexpr int TableEntries = 255;
// Position increments (0.1 µm) per raw unit of a command's velocity (µm/s), acceleration
// (10 µm/s²) and jerk (100 µm/s³).
constexpr double PerVelocity = 10, PerAcceleration = 100, PerJerk = 1000;
constexpr double HomingSeconds = 0.5;
// The control word's home bit: its rise homes an enabled drive, as the home command does.
constexpr std::uint16_t ControlHome = 0x0800;
constexpr double JogAcceleration = 10000000;  // 1 m/s² in 0.1 µm/s²
// The current (mA) at rest and per 0.1 µm/s² of acceleration: the load the dashboard shows.
constexpr double RestCurrent = 150, CurrentPerAcceleration = 0.00005;
constexpr double Forever = std::numeric_limits<double>::infinity();
// Motions the recorder can look back on: far more than a recording spans.
constexpr std::size_t HistoryLength = 64;

std::optional<TQuantity> QuantityOf(std::uint16_t UPID) {
  for (const TMotionVariable& variable : MotionVariables)
    if (variable.UPID == UPID) return variable.Quantity;
  return std::nullopt;
}

float FloatOf(double Value) { return static_cast<float>(Value); }

}  // namespace

std::string DriveErrorText(const TDriveState& State) {
  if (State.DriveErrorCode == 0) return {};
  char text[48];
  std::snprintf(text, sizeof text, "Error %04llXh, source %lld",
                static_cast<unsigned long long>(State.DriveErrorCode & 0xFFFF),
                static_cast<long long>(State.DriveErrorSource));
  return text;
}

TMotionControl::TMotionControl(TRead Read, TWrite Write, TBytes Bytes)
    : FRead(std::move(Read)), FWrite(std::move(Write)), FBytes(std::move(Bytes)) {}

bool TMotionControl::Computes(std::uint16_t UPID) {
  switch (UPID) {
    case CtrlWordUPID: case StatusWordUPID: case StateWordUPID: case ErrorSourceUPID: case ErrorCodeUPID:
    case InputWordUPID: case OutputWordUPID: case CoilTempUPID: case PcbTempUPID: case CpuTempUPID:
    case ForceUPID: case PowerUPID: case TorqueUPID: case OperatingHoursUPID:
      return true;
    default:
      return QuantityOf(UPID).has_value();
  }
}

std::optional<std::int64_t> TMotionControl::RecorderValue(std::uint16_t UPID, double AtS) const {
  if (!QuantityOf(UPID)) return std::nullopt;
  const auto after = std::upper_bound(FHistory.begin(), FHistory.end(), AtS,
                                      [](double At, const TSnapshot& S) { return At < S.AtS; });
  TMotionControl then = after == FHistory.begin() ? *this : *std::prev(after)->Motion;
  then.FHistory.clear();
  then.Advance(AtS);
  return then.MotionVariable(UPID);
}

double TMotionControl::Current() const {
  return Enabled() ? RestCurrent + std::abs(FAcceleration) * CurrentPerAcceleration : 0;
}

std::int64_t TMotionControl::MotionVariable(std::uint16_t UPID) const {
  const std::int64_t demand = std::llround(FPosition);
  const std::int64_t actual = std::llround(FPosition - FVelocity * FollowingLagS);
  switch (*QuantityOf(UPID)) {
    case TQuantity::Demand: return demand;
    case TQuantity::Actual: return actual;
    case TQuantity::Difference: return demand - actual;
    case TQuantity::Velocity: return std::llround(FVelocity / PerVelocity);
    case TQuantity::Current: return std::llround(Current());
  }
  return 0;
}

void TMotionControl::Remember(double AtS) {
  auto motion = std::make_shared<TMotionControl>(*this);
  motion->FHistory.clear();
  FHistory.push_back({AtS, std::move(motion)});
  if (FHistory.size() > HistoryLength) FHistory.erase(FHistory.begin());
}

void TMotionControl::Boot() {
  std::int64_t mask = 0;
  for (int i = 0; i < 16; ++i)
    if (FRead(static_cast<std::uint16_t>(ForceMaskParUPID + i)) != 0) mask |= 1 << i;
  FWrite(ForceMaskUPID, mask);
  FWrite(ForcedWordUPID, 0);
  FWrite(RunModeUPID, FRead(RunModeParUPID));
  EndMove();
  FHomed = FHoming = FHomeBit = false;
  FNextEntry = 0;
  FHistory.clear();
  Remember(-Forever);
}

std::uint16_t TMotionControl::ControlWord() const {
  std::int64_t asked = FRead(InterfaceWordUPID);
  const std::int64_t inputs = FRead(InputWordUPID);
  for (const TInputFunction& input : InputFunctions) {
    const std::int64_t function = FRead(input.FunctionUPID);
    const bool level = ((inputs >> input.Bit) & 1) != (FRead(input.InvertedUPID) != 0);
    if ((function & FunctionDrivesControlWord) && level) asked |= std::int64_t{1} << (function & 0x0F);
  }
  const std::int64_t mask = FRead(ForceMaskUPID);
  return static_cast<std::uint16_t>((asked & ~mask) | (FRead(ForcedWordUPID) & mask));
}

bool TMotionControl::Enabled() const { return (ControlWord() & 0x0001) != 0; }

void TMotionControl::Written(std::uint16_t UPID, double NowS) {
  if (UPID == PCHeaderUPID) TakeHeader(NowS);
  if (UPID == WritableDemandUPID) TakeDemand(NowS);
}

// A demand the PC writes at rest is where the motor stands from then on; a moving drive
// keeps to its move.
void TMotionControl::TakeDemand(double NowS) {
  Advance(NowS);
  if (Moving() || FHoming) return;
  FPosition = static_cast<double>(FRead(WritableDemandUPID));
  Remember(NowS);
}

void TMotionControl::TakeHeader(double NowS) {
  Advance(NowS);
  const auto header = static_cast<std::uint16_t>(FRead(PCHeaderUPID));
  const auto taken = static_cast<std::uint16_t>(FRead(TakenHeaderUPID));
  // A command is new when its count differs from the last taken one's.
  if ((header & 0x0F) == (taken & 0x0F)) return;
  if (!Enabled() || (FRead(RunModeUPID) & RunModeOverride) == 0 || FRead(ErrorCodeUPID) != 0) return;
  FWrite(TakenHeaderUPID, header);
  FPars = FBytes(PCParsUPID);
  for (int i = 0; i < TakenParWords; ++i) FWrite(static_cast<std::uint16_t>(TakenParsUPID + i), ParWord(i));
  // A command of the PC ends a running sequence of table entries.
  FNextEntry = 0;
  TakeCommand(header, NowS);
  Remember(NowS);
}

std::int32_t TMotionControl::ParValue(std::size_t At, int Count) const {
  std::uint32_t word = 0;
  for (int i = Count - 1; i >= 0; --i) {
    const std::size_t at = At + static_cast<std::size_t>(i);
    word = word << 8 | (at < FPars.size() ? static_cast<std::uint8_t>(FPars[at]) : 0u);
  }
  // Sign-extended from its width.
  const int shift = 32 - 8 * Count;
  return static_cast<std::int32_t>(word << shift) >> shift;
}

void TMotionControl::TakeCommand(std::uint16_t Header, double NowS) {
  const int master = Header >> 8, sub = Header >> 4 & 0x0F;
  const auto par = [this](int Index) { return static_cast<double>(ParWord(Index)); };
  const auto upar = [this](int Index) { return static_cast<double>(static_cast<std::uint32_t>(ParWord(Index))); };
  const auto velocity = [&](int Index) { return upar(Index) * PerVelocity; };
  const auto acceleration = [&](int Index) { return upar(Index) * PerAcceleration; };
  if (master != MasterStop && master != MasterCurve) FCurve.clear();
  if (master == MasterMove) {
    const double target = sub == 0 ? par(0) : std::round(FPosition) + par(0);
    Trapezoid(target - FPosition, velocity(1), acceleration(2), acceleration(3), NowS);
  } else if (master == MasterJerkMove) {
    JerkLimited(par(0) - FPosition, velocity(1), acceleration(2), acceleration(3), upar(4) * PerJerk, NowS);
  } else if (master == MasterCurve) {
    // Curve ID (16 bits) at command byte 2, the offset (32 bits) at byte 4.
    PlayCurve(ParValue(0, 2) & 0xFFFF, ParValue(2, 4), NowS);
  } else if (master == MasterRunEntry) {
    RunEntry(ParValue(0, 2) & 0xFFFF, NowS);
  } else if (master == MasterStop) {
    FNextEntry = 0;
    Stop(acceleration(0), NowS);
  } else if (master == MasterJog) {
    const double v = velocity(0) * (sub == 0 ? 1 : -1);
    const double a = std::copysign(JogAcceleration, v);
    StartMove({{std::abs(v) / JogAcceleration, a}, {Forever, 0}}, sub == 0 ? msJoggingPlus : msJoggingMinus, NowS);
  } else if (master == MasterHome) {
    StartHoming(NowS);
  }
}

bool TMotionControl::TakeEntry(int Entry, double NowS) {
  FNextEntry = 0;
  const std::string image = FTableSource && Entry >= 1 && Entry <= TableEntries ? FTableSource(Entry) : std::string();
  if (image.size() < EntryParsAt + EntryParBytes) return false;
  const auto word = [&image](std::size_t At) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(image[At]) | static_cast<std::uint8_t>(image[At + 1])
                                                                                 << 8);
  };
  // An erased entry runs nothing, and neither does one that would run an entry itself.
  const std::uint16_t header = word(EntryHeaderAt);
  if (word(0) != EntryVersion || header >> 8 == MasterRunEntry) return false;
  FPars = image.substr(EntryParsAt, EntryParBytes);
  TakeCommand(header, NowS);
  Remember(NowS);
  const std::uint16_t next = word(EntryNextAt);
  FNextEntry = next >= 1 && next <= TableEntries ? next : 0;
  return true;
}

void TMotionControl::RunEntry(int Entry, double NowS) {
  if (TakeEntry(Entry, NowS)) RunSequencedEntry(NowS);
}

void TMotionControl::RunSequencedEntry(double NowS) {
  // Entries without motion chained in a loop run on at the next call: one call is
  // bounded by the table's size.
  for (int runs = 0; FNextEntry != 0 && !Moving() && !FHoming && runs < TableEntries; ++runs)
    TakeEntry(FNextEntry, NowS);
}

void TMotionControl::StartHoming(double NowS) {
  FPhases.clear();
  FCurve.clear();
  FVelocity = FAcceleration = 0;
  FHoming = true;
  FHomedAt = NowS + HomingSeconds;
}

void TMotionControl::TakeHomeBit(double NowS) {
  const bool home = (ControlWord() & ControlHome) != 0;
  if (home && !FHomeBit && Enabled()) {
    Advance(NowS);
    StartHoming(NowS);
    Remember(NowS);
  }
  FHomeBit = home;
}

void TMotionControl::StartMove(std::vector<TPhase> Phases, TMainState State, double NowS) {
  FPhases = std::move(Phases);
  FMoveState = State;
  FStartPosition = FPosition;
  FStartVelocity = FVelocity;
  FStartTime = NowS;
}

// From rest: accelerate, cruise, decelerate; a triangle when the distance is too short
// to reach the velocity.
void TMotionControl::Trapezoid(double Distance, double Velocity, double Acceleration, double Deceleration,
                               double NowS) {
  if (Distance == 0 || Velocity <= 0 || Acceleration <= 0 || Deceleration <= 0) return;
  const double s = std::abs(Distance), sign = Distance < 0 ? -1 : 1;
  double v = Velocity;
  if (v * v / (2 * Acceleration) + v * v / (2 * Deceleration) > s)
    v = std::sqrt(2 * s * Acceleration * Deceleration / (Acceleration + Deceleration));
  const double cruise = (s - v * v / (2 * Acceleration) - v * v / (2 * Deceleration)) / v;
  FVelocity = 0;
  StartMove(
      {{v / Acceleration, sign * Acceleration}, {std::max(cruise, 0.0), 0}, {v / Deceleration, -sign * Deceleration}},
      msGoingToPosition, NowS);
}

namespace {

// How far a ramp from rest to V goes at most acceleration A, ramped at jerk J: the
// velocity rises point-symmetrically, so the ramp covers V times half its time.
double RampDistance(double V, double A, double J) {
  const double time = A * A / J >= V ? 2 * std::sqrt(V / J) : V / A + A / J;
  return V * time / 2;
}

// The phases of a ramp from rest to V as (duration, jerk) pairs; a ramp down to rest
// takes them with the jerks negated.
std::vector<std::pair<double, double>> RampPhases(double V, double A, double J) {
  if (A * A / J >= V) {
    const double t = std::sqrt(V / J);
    return {{t, J}, {t, -J}};
  }
  return {{A / J, J}, {V / A - A / J, 0}, {A / J, -J}};
}

}  // namespace

void TMotionControl::JerkLimited(double Distance, double Velocity, double Acceleration, double Deceleration,
                                 double Jerk, double NowS) {
  if (Distance == 0 || Velocity <= 0 || Acceleration <= 0 || Deceleration <= 0 || Jerk <= 0) return;
  const double s = std::abs(Distance), sign = Distance < 0 ? -1 : 1;
  const auto reach = [&](double V) {
    return RampDistance(V, Acceleration, Jerk) + RampDistance(V, Deceleration, Jerk);
  };
  double v = Velocity;
  if (reach(v) > s) {
    // Too short to reach the velocity: the highest one whose ramps fit.
    double low = 0, high = Velocity;
    for (int i = 0; i < 100; ++i) {
      const double middle = (low + high) / 2;
      (reach(middle) > s ? high : low) = middle;
    }
    v = low;
  }
  std::vector<TPhase> phases;
  double a = 0;
  // Each phase starts at the acceleration the ones before it reached.
  const auto add = [&](double Duration, double PhaseJerk) {
    phases.push_back({Duration, a, PhaseJerk});
    a += PhaseJerk * Duration;
  };
  for (const auto& [duration, jerk] : RampPhases(v, Acceleration, Jerk)) add(duration, sign * jerk);
  add(std::max((s - reach(v)) / v, 0.0), 0);
  for (const auto& [duration, jerk] : RampPhases(v, Deceleration, Jerk)) add(duration, -sign * jerk);
  FVelocity = 0;
  StartMove(std::move(phases), msGoingToPosition, NowS);
}

void TMotionControl::Stop(double Deceleration, double NowS) {
  if (!Moving() || Deceleration <= 0) return;
  FCurve.clear();
  StartMove({{std::abs(FVelocity) / Deceleration, -std::copysign(Deceleration, FVelocity)}}, FMoveState, NowS);
}

void TMotionControl::PlayCurve(int ID, std::int32_t Offset, double NowS) {
  const std::optional<TPlayCurve> curve = FCurveSource ? FCurveSource(ID) : std::nullopt;
  // A curve needs two setpoints and a length to be played over.
  if (!curve || curve->Setpoints.size() < 2 || curve->LengthMs <= 0) return;
  FPhases.clear();
  FCurve.clear();
  for (std::int32_t setpoint : curve->Setpoints) FCurve.push_back(static_cast<double>(setpoint) + Offset);
  FCurveStepS = curve->LengthMs / 1000.0 / static_cast<double>(FCurve.size() - 1);
  FMoveState = msGoingToPosition;
  FStartTime = NowS;
  FAcceleration = 0;
}

bool TMotionControl::AdvanceCurve(double NowS) {
  const double steps = (NowS - FStartTime) / FCurveStepS;
  const auto last = FCurve.size() - 1;
  if (steps >= static_cast<double>(last)) return false;
  const auto i = static_cast<std::size_t>(std::max(steps, 0.0));
  FVelocity = (FCurve[i + 1] - FCurve[i]) / FCurveStepS;
  FPosition = FCurve[i] + (FCurve[i + 1] - FCurve[i]) * (steps - static_cast<double>(i));
  return true;
}

void TMotionControl::EndMove() {
  FPhases.clear();
  FCurve.clear();
  FVelocity = FAcceleration = 0;
}

void TMotionControl::Advance(double NowS) {
  AdvanceMove(NowS);
  RunSequencedEntry(NowS);
}

void TMotionControl::AdvanceMove(double NowS) {
  if (FHoming && NowS >= FHomedAt) {
    FHoming = false;
    FHomed = true;
    FPosition = 0;
  }
  if (!FCurve.empty()) {
    if (AdvanceCurve(NowS)) return;
    FPosition = FCurve.back();
    EndMove();
    return;
  }
  if (FPhases.empty()) return;
  double t = NowS - FStartTime, x = FStartPosition, v = FStartVelocity;
  for (const TPhase& phase : FPhases) {
    const double d = std::min(t, phase.Duration);
    x += v * d + phase.Acceleration * d * d / 2 + phase.Jerk * d * d * d / 6;
    v += phase.Acceleration * d + phase.Jerk * d * d / 2;
    FAcceleration = phase.Acceleration + phase.Jerk * d;
    if (t <= phase.Duration) {
      FPosition = x;
      FVelocity = v;
      return;
    }
    t -= phase.Duration;
  }
  // Past the end: exactly at the target, at rest.
  FPosition = std::round(x);
  EndMove();
}

void TMotionControl::Refresh(double NowS, const TDriveState& State) {
  // The inputs first: the control word follows the ones that drive its bits.
  FWrite(InputWordUPID, (State.Inputs & ~FRead(InputMaskUPID)) | (FRead(InputValueUPID) & FRead(InputMaskUPID)));
  Advance(NowS);
  const bool error = State.DriveErrorCode != 0;
  // The drive stops at once on an error or when the control word's bit 0 falls.
  if (error || !Enabled()) FNextEntry = 0;
  if ((error || !Enabled()) && Moving()) {
    EndMove();
    FPosition = std::round(FPosition);
    Remember(NowS);
  }
  TMainState state = error ? msError : Enabled() ? msOperationEnabled : msReadyToSwitchOn;
  if (state == msOperationEnabled && FHoming) state = msHoming;
  if (state == msOperationEnabled && Moving()) state = FMoveState;
  const bool moving = Moving() || FHoming;
  std::int64_t status = (Enabled() ? StatusEnabled : 0) | (error ? StatusWordError : 0) | (FHomed ? StatusHomed : 0) |
                        (moving ? StatusMotion : StatusInTarget);
  const double current = Current();
  const double hours = NowS / 3600;
  std::uint32_t hourBits;
  const float hoursFloat = FloatOf(hours);
  std::memcpy(&hourBits, &hoursFloat, sizeof hourBits);
  const std::pair<std::uint16_t, std::int64_t> values[] = {
      {CtrlWordUPID, ControlWord()},
      {StatusWordUPID, status},
      {StateWordUPID, static_cast<std::int64_t>(state) << 8},
      {ErrorSourceUPID, error ? State.DriveErrorSource : 0},
      {ErrorCodeUPID, State.DriveErrorCode},
      {OutputWordUPID, FRead(OutputValueUPID) & FRead(OutputMaskUPID)},
      {CoilTempUPID, std::llround(30 + current / 50)},
      {PcbTempUPID, 35},
      {CpuTempUPID, 42},
      {ForceUPID, std::llround(current / 10)},
      {PowerUPID, std::llround(std::abs(FVelocity / PerVelocity) * current / 1e6)},
      {TorqueUPID, std::llround(current / 20)},
      {OperatingHoursUPID, hourBits},
  };
  for (const auto& [upid, value] : values) FWrite(upid, value);
  for (const TMotionVariable& variable : MotionVariables) FWrite(variable.UPID, MotionVariable(variable.UPID));
}

}  // namespace drivesim
