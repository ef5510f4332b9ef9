// The correction-table wizard's settings; see RelFrictSettings.h.
#include "tuning/RelFrictSettings.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/tasks/Services.h"

namespace vt {

namespace {

constexpr std::int64_t WaitLongest = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t RotativeMotion = 2;
// The rotative range parameter counts tenths of the position unit.
constexpr double RotativeRangeFactor = 10;

// Reads parameters as display texts for GetLastSettings and SetDefaultSettings. It holds
// references only, so it must not outlive the two services.
class TReader {
 public:
  TReader(const TParameterService& Parameters, const TUnitService& Units) : FParameters(Parameters), FUnits(Units) {}

  // "0" and no unit for a parameter the drive lacks.
  TValueText Text(std::int32_t UPID) const {
    // These texts stay in place when no parameter is found. Code then parses "0", and Checked sees
    // something other than "True".
    TValueRec rec{"0", ""};
    if (TParameter* p = FParameters.FindParameterWithDeviceUPID(UPID))
      p->GetScaledValue(rec, FUnits.GetUnitSystem(), p->GetDisplayModeStr());
    return {rec.ValueStr, rec.UnitStr};
  }
  // The value text as a decimal integer; one of Codes, else the first.
  std::int32_t Code(std::int32_t UPID, std::initializer_list<std::int32_t> Codes) const {
    // A whole number outside the list falls back to the first code: "5" for LinModeUPID, which
    // allows 0, 4 and 6, gives lmNone. Codes must not be empty, because the fallback dereferences
    // its first element.
    const AnsiString text = Text(UPID).Value;
    const auto value = TryParseWhole<std::int32_t>(text);
    if (!value) throw EConvertError("'" + text + "' is not a valid integer value");
    for (const std::int32_t code : Codes)
      if (code == *value) return code;
    return *Codes.begin();
  }
  // Only the exact text "True" counts as set, so a missing parameter, read as "0", gives false.
  bool Checked(std::int32_t UPID) const { return Text(UPID).Value == "True"; }

 private:
  const TParameterService& FParameters;
  const TUnitService& FUnits;
};

}  // namespace

// Every field of the settings is overwritten, so the defaults in TRelFrictSettings never show
// through here. The first code text that is no integer raises and ends the whole read.
TRelFrictSettings GetLastSettings(const TParameterService& Parameters, const TUnitService& Units) {
  const TReader r(Parameters, Units);
  TRelFrictSettings s;
  s.MinPos = r.Text(MinPosUPID);
  s.MaxPos = r.Text(MaxPosUPID);
  s.MaxVel = r.Text(MaxVelUPID);
  s.Acc = r.Text(AccUPID);
  s.LinMode = r.Code(LinModeUPID, {lmNone, lmMotorHall, lmSystem});
  s.CompType = r.Code(CompTypeUPID, {ctLinear, ctRotative});
  s.CtrlSet = r.Code(CtrlSetUPID, {0, 1});
  s.Storage = r.Code(StorageUPID, {RAMValue, ROMValue});
  s.MeasFrict = r.Checked(MeasFrictUPID);
  s.MeasRel = r.Checked(MeasRelUPID);
  s.RelLoad = r.Code(RelLoadUPID, {tlKeep, tlClear, tlMotorKeep, tlMotorClear});
  s.FrictLoad = r.Code(FrictLoadUPID, {tlKeep, tlClear, tlMotorKeep, tlMotorClear});
  s.EnRel = r.Checked(EnRelUPID);
  s.EnFrict = r.Checked(EnFrictUPID);
  s.FrictMode = r.Code(FrictModeUPID, {fmOff, fmFiltered, fmDemand, fmPositive, fmNegative});
  s.FrictDec = r.Code(FrictDecUPID, {fdOff, fdOn});
  return s;
}

// Sets only positions, compensation type, velocity and acceleration. The other fields keep the
// initial values of TRelFrictSettings, such as lmSystem and fmDemand.
TRelFrictSettings SetDefaultSettings(const TParameterService& Parameters, const TUnitService& Units) {
  const TReader r(Parameters, Units);
  TRelFrictSettings s;
  TParameter* kind = Parameters.FindParameterWithDeviceUPID(MotionKindUPID);
  // A drive without the motion kind parameter is treated as linear.
  if (kind && kind->GetIntValue() == RotativeMotion) {
    const TValueText range = r.Text(RotRangeUPID);
    // A range text of "36" gives a maximum of 360 in the same unit. StrToFloat raises when the
    // text is no number.
    s.MaxPos = {FloatToStr(StrToFloat(range.Value) * RotativeRangeFactor), range.Unit};
    s.MinPos = {"0", range.Unit};
    s.CompType = ctRotative;
  } else {
    s.MinPos = r.Text(LinMinUPID);
    s.MaxPos = r.Text(LinMaxUPID);
    s.CompType = ctLinear;
  }
  s.MaxVel = r.Text(MaxVelUPID);
  s.Acc = r.Text(AccUPID);
  return s;
}

std::vector<TParameter*> SetParameterValues(TParameterService& Parameters, const TUnitService& Units,
                                            TServiceClient& Client, const TRelFrictSettings& Settings) {
  const auto code = [](std::int32_t Code) { return IntToStr(Code); };
  const auto flag = [](bool On) { return AnsiString(On ? "1" : "0"); };
  // The order here is the order of writing and of the returned list. Only the value texts are
  // passed on, not their units, so they must fit the unit system that is current when this runs.
  const std::pair<std::int32_t, AnsiString> values[] = {
      {MinPosUPID, Settings.MinPos.Value},       {MaxPosUPID, Settings.MaxPos.Value},
      {MaxVelUPID, Settings.MaxVel.Value},       {AccUPID, Settings.Acc.Value},
      {LinModeUPID, code(Settings.LinMode)},     {CompTypeUPID, code(Settings.CompType)},
      {CtrlSetUPID, code(Settings.CtrlSet)},     {StorageUPID, code(Settings.Storage)},
      {RelLoadUPID, code(Settings.RelLoad)},     {FrictLoadUPID, code(Settings.FrictLoad)},
      {EnRelUPID, flag(Settings.EnRel)},         {EnFrictUPID, flag(Settings.EnFrict)},
      {FrictModeUPID, code(Settings.FrictMode)}, {FrictDecUPID, code(Settings.FrictDec)},
      {WizardFlagUPID, "1"}};
  std::vector<TParameter*> written;
  Parameters.PrepareModify(&Client);
  try {
    // A parameter the drive lacks is skipped and left out of the returned list, so
    // WriteOutcomeText doesn't mention it.
    for (const auto& [upid, text] : values)
      if (TParameter* p = Parameters.FindParameterWithDeviceUPID(upid)) {
        p->SetScaledValue(text, Units.GetUnitSystem(), p->GetDisplayModeStr());
        p->Modify(&Client);
        written.push_back(p);
      }
  } catch (...) {
    // A refused text: nothing goes to the drive.
    Parameters.DiscardModify(&Client);
    // Passes the parameter's own exception on to the caller once the client's transaction has been
    // dropped.
    throw;
  }
  Client.Wait(WaitLongest);
  Parameters.ExecuteModify(&Client);
  // The list names what was handed to the transaction, not what reached the drive.
  // WriteOutcomeText tells the two apart once the transaction has ended.
  return written;
}

// Matches failures to Written by pointer, so failures of parameters outside Written are ignored.
AnsiString WriteOutcomeText(const TParameterService& Parameters, const std::vector<TParameter*>& Written) {
  const std::vector<TParameterFailure>& failures = Parameters.FailedParameters();
  const auto failed = [&](const TParameter* P) {
    return std::any_of(failures.begin(), failures.end(), [P](const TParameterFailure& F) { return F.Parameter == P; });
  };
  // The failure reported in detail is the first in writing order, which need not be the first in
  // the service's failure list.
  const auto first = std::find_if(Written.begin(), Written.end(), failed);
  if (first == Written.end()) return {};
  AnsiString done, left;
  for (const TParameter* p : Written) {
    // Builds both lists in one pass, as 'A', 'B'; only the first name in each goes without the
    // comma.
    AnsiString& list = failed(p) ? left : done;
    list += (list.empty() ? "'" : ", '") + AnsiString(p->Caption()) + "'";
  }
  // The search can't come up empty: first was chosen because a failure with this parameter exists,
  // so dereferencing the result is valid.
  const std::uint8_t status = std::find_if(failures.begin(), failures.end(), [&](const TParameterFailure& F) {
                                return F.Parameter == *first;
                              })->Status;
  return WriteFailureText(**first, status) + "\nWritten: " + (done.empty() ? AnsiString("none") : done) +
         ".\nNot written: " + left + ".\nWrite the settings again.";
}

}  // namespace vt
