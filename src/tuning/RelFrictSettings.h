// The correction-table wizard's settings as drive parameters: filled from the drive's
// current values or from defaults, and written back in one modify transaction while the
// drive program is stopped. Values travel as texts in the parameter's own display mode
// and the unit service's current unit system; choices as decimal codes.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/MasterUPIDs.h"
#include "platform/TextConversion.h"

namespace vt {

class TParameter;
class TParameterService;
class TServiceClient;
class TUnitService;

// The parameters, by device UPID.
inline constexpr std::int32_t MinPosUPID = 5951, MaxPosUPID = 5952, MaxVelUPID = 5954, AccUPID = 5955;
inline constexpr std::int32_t LinModeUPID = 5950, CompTypeUPID = 5967, CtrlSetUPID = 5941, StorageUPID = 5942;
inline constexpr std::int32_t RelLoadUPID = 122, FrictLoadUPID = 123, EnRelUPID = 4992, EnFrictUPID = 4993;
inline constexpr std::int32_t FrictModeUPID = 4994, FrictDecUPID = 5014, MeasFrictUPID = 5962, MeasRelUPID = 5963;
inline constexpr std::int32_t WizardFlagUPID = 5200;
inline constexpr std::int32_t RotRangeUPID = 4572, LinMinUPID = 5230, LinMaxUPID = 5231;

// The codes of the choices.
enum TLinMode : std::int32_t { lmNone = 0, lmMotorHall = 4, lmSystem = 6 };
enum TCompType : std::int32_t { ctLinear = 0, ctRotative = 1 };
enum tSaveState : std::int32_t { RAMValue = 0, ROMValue = 1 };
enum TTableLoad : std::int32_t { tlKeep = 0, tlClear = 1, tlMotorKeep = 16, tlMotorClear = 17 };
enum TFrictMode : std::int32_t { fmOff = 0, fmFiltered = 1, fmDemand = 2, fmPositive = 6, fmNegative = 7 };
enum TFrictDec : std::int32_t { fdOff = 0, fdOn = 3 };

struct TValueText {
  AnsiString Value, Unit;
};

struct TRelFrictSettings {
  TValueText MinPos, MaxPos, MaxVel, Acc;
  std::int32_t LinMode = lmSystem;
  std::int32_t CompType = ctLinear;
  std::int32_t CtrlSet = 0;  // 0 set A, 1 set B
  std::int32_t Storage = RAMValue;
  std::int32_t RelLoad = tlKeep, FrictLoad = tlKeep;
  bool EnRel = true, EnFrict = true;
  std::int32_t FrictMode = fmDemand;
  std::int32_t FrictDec = fdOff;
  bool MeasRel = true, MeasFrict = true;
};

// The drive's current values; a missing parameter reads as "0", a code not listed as
// its first choice. A value text that is no decimal integer where a code is expected
// raises its conversion error.
TRelFrictSettings GetLastSettings(const TParameterService& Parameters, const TUnitService& Units);
// The defaults: positions from the drive's limits (5230, 5231) or, for a rotative drive
// (4501 = 2), from 0 to ten times 4572; velocity and acceleration as the drive has them.
TRelFrictSettings SetDefaultSettings(const TParameterService& Parameters, const TUnitService& Units);
// Opens the client's modify transaction, sets every existing parameter of the settings
// (and 5200 to 1) and runs it; the parameters it writes, in order. A text a parameter
// refuses raises its message before anything is written.
std::vector<TParameter*> SetParameterValues(TParameterService& Parameters, const TUnitService& Units,
                                            TServiceClient& Client, const TRelFrictSettings& Settings);
// What the end of that transaction says: empty when every parameter of Written reached
// the drive; else the first failure ("Parameter '...' was not written: ..."), then which
// settings were written and which not, and that they are to be written again.
AnsiString WriteOutcomeText(const TParameterService& Parameters, const std::vector<TParameter*>& Written);

}  // namespace vt
