// The drive's measurement of its correction tables; see Measurement.h.
#include "Measurement.h"

#include <cstdio>

#include "CorrectionTables.h"
#include "DriveParameters.h"

namespace drivesim {

namespace {

// Plays a timed measurement run, driven by parameter writes. Written follows the control and mask
// words and keeps the status word in step: one control write arms the linearisation, a later one
// starts it, and a stop pattern ends it early. Tick has to be called repeatedly, as only it
// notices that the time is up; Finish then computes both tables, places them in memory and reports
// done. The phase and the armed flag carry the state between calls.
constexpr std::int64_t HomeBits = 0x080D, EnableBits = 0x000D, LinearisationBit = 0x4000;
constexpr std::int64_t StopMask = 0x003F, StopControl = 0x003E;
constexpr std::int64_t Homed = 0x0800, Done = 0x0400, Error = 0x0200, Busy = 0x2000;
constexpr std::uint16_t StorageUPID = 0x1736, MinPosUPID = 0x173F, MaxPosUPID = 0x1740, CompTypeUPID = 0x174F;

}  // namespace

// State and Parameters are held by reference and must outlive this object.
TMeasurement::TMeasurement(const TDriveState& State, TDriveParameters& Parameters, TWrite Write)
    : FState(State), FParameters(Parameters), FWrite(std::move(Write)) {}

void TMeasurement::Written(std::uint16_t UPID) {
  if (UPID != ForcedWordUPID && UPID != ForceMaskUPID) return;
  // Number extends the sign, so a 2-byte 0xC00D would come back negative; the mask restores the
  // plain 16 bits for the comparisons.
  const std::int64_t control = FParameters.Number(ForcedWordUPID) & 0xFFFF;
  const std::int64_t mask = FParameters.Number(ForceMaskUPID) & 0xFFFF;
  std::int64_t status = FParameters.Number(MeasureStatusUPID) & 0xFFFF;
  if (UPID == ForcedWordUPID) {
    FParameters.SetNumber(ControlReadBackUPID, control);
    if ((control & HomeBits) == HomeBits) status |= Homed;
    if (control & LinearisationBit) {
      if (!FLinearisation) {
        // Starting takes two control writes: the first 0x400D only arms, a second one starts the
        // run. Writes during a run do not restart its time.
        FLinearisation = true;  // switched into linearisation: the enable starts it
      } else if ((control & EnableBits) == EnableBits && FPhase != TPhase::Running) {
        FPhase = TPhase::Running;
        FEnd = std::chrono::steady_clock::now() + std::chrono::seconds(FState.LinearSeconds);
        status = (status | Busy) & ~(Done | Error);
      }
    } else {
      // Dropping the bit disarms, but a run already under way goes on until its time or the stop
      // pattern.
      FLinearisation = false;
    }
  }
  // Checked after a write of either word, so mask and control may come in any order; both must
  // match exactly.
  if (mask == StopMask && control == StopControl && FPhase == TPhase::Running) {
    FPhase = TPhase::Stopped;
    FLinearisation = false;
    status &= ~Busy;
  }
  FParameters.SetNumber(MeasureStatusUPID, status);
}

void TMeasurement::Tick() {
  if (FPhase == TPhase::Running && std::chrono::steady_clock::now() >= FEnd) Finish();
}

void TMeasurement::Finish() {
  // Leaving Running first makes this happen once per run, however often Tick is called.
  FPhase = TPhase::Done;
  FLinearisation = false;
  // The tables count the positions' 0.1 µm.
  const auto start = static_cast<std::int32_t>(FParameters.Number(MinPosUPID));
  const auto end = static_cast<std::int32_t>(FParameters.Number(MaxPosUPID));
  const std::uint8_t kind = FParameters.Number(CompTypeUPID) == 1 ? TableKindRotary : TableKindLinear;
  // The RAM tables are written in either case, the ROM copies only when the storage parameter is
  // 1.
  const bool rom = FParameters.Number(StorageUPID) == 1;
  const std::pair<TCorrectionTable, std::pair<std::uint32_t, std::uint32_t>> tables[] = {
      {SampleReluctance(FState.LinearBlocks, start, end, kind), {RelTableRamAddress, RelTableRomAddress}},
      {SampleFriction(FState.LinearBlocks, start, end, kind), {FrictTableRamAddress, FrictTableRomAddress}}};
  for (const auto& [table, places] : tables) {
    const std::string bytes = TableBytes(table);
    PlaceTable(FWrite, places.first, bytes);
    if (rom) {
      PlaceTable(FWrite, places.second, bytes);
      if (OnRomTable) OnRomTable(places.second, bytes);
    }
  }
  // Read afresh and changed bit by bit, so that the homed bit survives.
  const std::int64_t status = FParameters.Number(MeasureStatusUPID) & 0xFFFF;
  FParameters.SetNumber(MeasureStatusUPID, (status | Done) & ~(Busy | Error));
}

std::string TMeasurement::Dump() const {
  // Indexed by the phase's number, so the names must keep the order of TPhase.
  static const char* const phases[] = {"idle", "running", "done", "stopped"};
  char line[96];
  std::snprintf(line, sizeof line, "measurement %s control %04X mask %04X status %04X",
                phases[static_cast<int>(FPhase)], static_cast<unsigned>(FParameters.Number(ForcedWordUPID) & 0xFFFF),
                static_cast<unsigned>(FParameters.Number(ForceMaskUPID) & 0xFFFF),
                static_cast<unsigned>(FParameters.Number(MeasureStatusUPID) & 0xFFFF));
  return line;
}

}  // namespace drivesim
