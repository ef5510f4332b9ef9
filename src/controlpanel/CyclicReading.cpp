// The control panel service's cyclic read list, its read cycle one variable at a time or
// through the multi-value reader, and the published values; see ControlPanelService.h.
#include "controlpanel/ControlPanelService.h"

#include <algorithm>

#include "devices/Device.h"
#include "devices/services/MultiValueReader.h"
#include "logs/ErrorsService.h"
#include "platform/Format.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Positions 0 to 14 of the list; the one at ForceFactorPosition may be missing.
constexpr std::int32_t FixedVariables[] = {6001, 6004, 6000, 6005, 6006, 6007, 6008, 6058,
                                           6010, 6011, 6012, 6013, 6014, 6015, 6020};
// Index of variable 6058 in FixedVariables; it must move along if that list is reordered.
constexpr int ForceFactorPosition = 7;
// Must equal the length of FixedVariables: the conversion reads these positions by number and
// treats what follows as optional.
constexpr int FixedCount = 15;
// The order must match the flags array in InitCyclicReadVarItemList, which pairs the two by index:
// 6088 goes with the serial number flag, 6094 with the torque flag.
constexpr std::int32_t DashboardVariables[] = {6082, 6083, 6084, 6085, 6086, 6087, 6088, 6094, 7274};
// Paired by index with the positions array below, so 6062 gives the input force mask and 6064 the
// output word.
constexpr std::int32_t IOVariables[] = {6062, 6063, 6065, 6066, 6061, 6064};
constexpr std::uint16_t StatusHomedBit = 0x0800;

// A null pointer or a variable that is no integer variable gives 0, since the cast then yields
// null.
double ScaledValue(const TVarItem* Var) {
  const auto* number = dynamic_cast<const TIntVarItem*>(Var);
  return number ? number->GetFloatValue() : 0;
}

// A value of 12.5 with the unit "mm" reads "12.50 mm". The variable must not be null here, as its
// unit is asked for directly.
AnsiString ValueText(const TVarItem* Var) {
  return Format("%0.2f ", ScaledValue(Var)) + Var->GetUnitStr();
}

}  // namespace

// Fixed variables keep their place even when missing, as null entries, because the conversion
// finds them by position. Optional ones are added only when found, so their positions differ
// between drives. The result is false if a fixed variable other than 6058 is missing.
bool TControlPanelService::InitCyclicReadVarItemList() {
  FCyclicReadVarItemList.clear();
  bool complete = true;
  for (int i = 0; i < FixedCount; ++i) {
    TVarItem* var = Variable(FixedVariables[i]);
    FCyclicReadVarItemList.push_back(var);
    complete = complete && (var || i == ForceFactorPosition);
  }
  bool* const flags[] = {&FMotorCoilTempUPIDExists, &FDrivePcbTempUPIDExists, &FDriveCpuTempUPIDExists,
                         &FVelocityUPIDExists,      &FForceUPIDExists,        &FInputPowerUPIDExists,
                         &FActuatorSerialUPIDExists, &FActualTorqueUPIDExists, &FDriveOpHoursUPIDExists};
  for (std::size_t i = 0; i < std::size(DashboardVariables); ++i) {
    *flags[i] = FVariableService->FindVarWithDeviceUPID(DashboardVariables[i]) != nullptr;
    if (*flags[i])
      if (TVarItem* var = Variable(DashboardVariables[i])) FCyclicReadVarItemList.push_back(var);
  }
  std::int32_t* const positions[] = {&DigInpForceMaskIndex, &DigInpForceValueIndex, &DigOutForceMaskIndex,
                                     &DigOutForceValueIndex, &DigInpWordIndex,       &DigOutWordIndex};
  for (std::size_t i = 0; i < std::size(IOVariables); ++i) {
    *positions[i] = -1;
    if (TVarItem* var = Variable(IOVariables[i])) {
      *positions[i] = static_cast<std::int32_t>(FCyclicReadVarItemList.size());
      // The position was noted before the append, so it is the index of this entry: with all nine
      // dashboard variables present, 6062 lands at 15 + 9 = 24.
      FCyclicReadVarItemList.push_back(var);
    }
  }
  AppendSafetyVariables();
  // Null selects reading one variable per step. The section is kept only if the reader exists and
  // has multi-value reading enabled for it.
  DirItemM = nullptr;
  TDirItem* dir = FVariableService->FindDir(ControlPanelSection);
  if (TReadMultValue* reader = FVariableService->ReadMultValue(); reader && dir && reader->GetMultValuesEnabled(dir))
    DirItemM = dir;
  return complete;
}

// ---- The read cycle ----

void TControlPanelService::CyclicReadStep() {
  WorkState_ = wsCyclicRead;
  // Stays false when the reader is given nothing, as without a client or during a save of all
  // variables; MultiValueReadDone then reports done at once instead of waiting.
  FMultiReadSeen = false;
  if (DirItemM) {
    // The variable service's reader goes with its shut-down, which a device's end may
    // bring before this service stops.
    TReadMultValue* reader = FVariableService->ReadMultValue();
    if (reader && FServiceProvider.GetClientCount() > 0 && !ApplicationState().SaveAllVariablesActive) {
      reader->AddOneWayList(DirItemM);
      FMultiReadSeen = true;
    }
  } else {
    // A missing variable 6058 leaves its position empty: the pass goes on to the next.
    while (!FCyclicReadVarItemList[CyclicReadIndex] &&
           CyclicReadIndex + 1 < static_cast<int>(FCyclicReadVarItemList.size()))
      ++CyclicReadIndex;
    ValueRequest({FCyclicReadVarItemList[CyclicReadIndex]});
  }
  // The additional variables are requested in each step, in both ways of reading, so with single
  // reads they are refreshed far more often than a listed variable.
  ValueRequest(FAddVarList);
}

// The reader has read the section once it has taken it from its queue, none of its
// variables waits for a pass and the reader is idle again. Its last answer comes while it
// still waits, so the work task looks again after each pause.
bool TControlPanelService::MultiValueReadDone() const {
  if (!FMultiReadSeen || !DirItemM) return true;
  const TReadMultValue* reader = FVariableService->ReadMultValue();
  // A reader that has gone can no longer finish the section, so the wait ends.
  if (!reader) return true;
  if (reader->OneWayListCount() > 0) return false;
  if (reader->State() != TReadMultValue::wsIdle && reader->State() != TReadMultValue::wsTakeDict) return false;
  // The section is looked through by its own index; the cyclic list only limits how many of its
  // variables are checked.
  const int n = std::min(DirItemM->GetCount(), static_cast<int>(FCyclicReadVarItemList.size()));
  for (int i = 0; i < n; ++i) {
    const TVarItem* var = DirItemM->GetVarItem(i);
    if (var->CheckFlag(vfReadReq) || var->CheckFlag(vfReadExe)) return false;
  }
  return true;
}

// With the multi-value reader each answer completes a pass. With single reads an answer only moves
// the index on, and the pass completes after the last entry: of 24 variables, the answer at index
// 23 sets it back to 0.
void TControlPanelService::CyclicReadAnswer() {
  if (DirItemM) {
    // Only what the reader read counts: a variable it could not read stays not valid.
    CompletePass(true);
    WorkState_ = wsWaitforReady;
    ReadyCounter = 0;
    return Wake();
  }
  if (CyclicReadIndex + 1 < static_cast<int>(FCyclicReadVarItemList.size())) {
    ++CyclicReadIndex;
  } else {
    CyclicReadIndex = 0;
    // With single reads one variable that is not valid holds back the conversion of the whole
    // pass, and the published values stay as they were. Null entries do not count against it.
    const bool valid = std::all_of(FCyclicReadVarItemList.begin(), FCyclicReadVarItemList.end(),
                                   [](const TVarItem* v) { return !v || v->GetValid(); });
    CompletePass(valid);
  }
  ReadyCounter = 0;
  WorkState_ = wsReady;
  Wake();
}

// The pass is counted even when nothing is converted. Validity is checked again here because the
// multi-value path asks for conversion without having checked it, so values can be published while
// FAllVariablesValid is false.
void TControlPanelService::CompletePass(bool Convert) {
  ++FPassCount;
  BeginBracket();
  if (Convert) UpdateCyclicReadVars();
  FAllVariablesValid = Convert && std::all_of(FCyclicReadVarItemList.begin(), FCyclicReadVarItemList.end(),
                                              [](const TVarItem* v) { return !v || v->GetValid(); });
  EndBracket();
}

// ---- Conversion ----

void TControlPanelService::UpdateCyclicReadVars() {
  const auto& list = FCyclicReadVarItemList;
  // Both helpers leave the field untouched when the entry is missing or not valid, so the last
  // good value stays published.
  const auto word = [&](int Position, std::int32_t& Field) {
    if (list[Position] && list[Position]->GetValid()) Field = DecValue(list[Position]);
  };
  const auto text = [&](int Position, AnsiString& Field) {
    if (list[Position] && list[Position]->GetValid()) Field = ValueText(list[Position]);
  };
  std::int32_t* const words[] = {&FActCtrlWordParForceMask, &FActCtrlForce, &FActCtrlWord, &FActStatWord,
                                 &FOPStateWord};
  // Positions 0 to 4 come first because the homed test below needs the status word of this pass.
  for (int i = 0; i < 5; ++i) word(i, *words[i]);
  text(5, FActPosValueString);
  if (list[5] && list[5]->GetValid()) FActualPostionDouble = ScaledValue(list[5]);
  text(6, FDemPosValueString);
  // The force factor is shown only when bit 11 of the status word is set: 0x4C37 contains 0x0800,
  // 0x4437 does not.
  if (FActStatWord & StatusHomedBit)
    text(ForceFactorPosition, FForceFactorValueString);
  else
    FForceFactorValueString = "Motor not homed!";
  text(8, FMotorCurrentString);
  TakeErrorCode();
  word(11, FWarnCodeValue);
  text(12, FLogSupVoltageString);
  text(13, FMotSupVoltageString);
  if (list[13] && list[13]->GetValid()) FMotSupVoltageDouble = ScaledValue(list[13]);
  word(14, FRunModeRamValue);
  // From here on positions depend on what the drive has, so each variable is told by its master
  // UPID. The IO words match no case and are taken by their noted positions afterwards.
  for (std::size_t i = FixedCount; i < list.size(); ++i) {
    const TVarItem* var = list[i];
    if (!var || !var->GetValid()) continue;
    switch (var->FMasterUPID) {
      case 6082: FMotorCoilTempDouble = ScaledValue(var); break;
      case 6083: FDrivePcbTempDouble = ScaledValue(var); break;
      case 6084: FDriveCpuTempDouble = ScaledValue(var); break;
      case 6085: FVelocityDouble = ScaledValue(var); break;
      case 6086: FForceDouble = ScaledValue(var); break;
      case 6087: FInputPowerDouble = ScaledValue(var); break;
      case 6094: FActualTorqueDouble = ScaledValue(var); break;
      case 6088: FActuatorSerialNmbr = var->GetValueStr(); break;
      case 7274: FDriveOpHoursStr = AnsiToWide(OperatingHoursText(ScaledValue(var))); break;
      default: break;
    }
  }
  std::pair<std::int32_t, std::int32_t*> io[] = {{DigInpForceMaskIndex, &DigInpForceMask},
                                                 {DigInpForceValueIndex, &DigInpForceValue},
                                                 {DigOutForceMaskIndex, &DigOutForceMask},
                                                 {DigOutForceValueIndex, &DigOutForceValue},
                                                 {DigInpWordIndex, &DigInpWord},
                                                 {DigOutWordIndex, &DigOutWord}};
  // A position of -1 marks a variable that was not found; its field keeps its value.
  for (auto& [position, field] : io)
    if (position >= 0) word(position, *field);
}

// Unlike the other fields, source and code fall back to 0 when their variable is missing or not
// valid.
void TControlPanelService::TakeErrorCode() {
  const auto value = [this](int Position) {
    const TVarItem* var = FCyclicReadVarItemList[Position];
    return var && var->GetValid() ? DecValue(var) : 0;
  };
  const std::int32_t source = value(9), code = value(10);
  // The error is set up anew only when the source or the code differs from the one held, not in
  // each pass.
  if (source != FError.FSourceID || code != FError.FErrorCode) FErrorsService->Init(FError, code, source, "");
}

}  // namespace vt
