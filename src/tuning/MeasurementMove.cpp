// The measurement move; see MeasurementMove.h.
#include "tuning/MeasurementMove.h"

#include <cstdio>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// Bits 0 to 5, 11 and 14, which cover each bit that the homing, linearisation and enable steps set
// in the control word.
constexpr std::int32_t MoveMask = 0x483F;
constexpr std::int32_t HomeBits = 0x080D;
// The keep pattern clears bits 0, 11 and 14 and whatever lies above bit 15; bit 14 is then set
// again.
constexpr std::int32_t LinearisationKeep = 0xB7FE, LinearisationBit = 0x4000;
constexpr std::int32_t EnableBits = 0x000D;
constexpr std::int32_t StopMask = 0x003F, StopControl = 0x003E;
constexpr std::int32_t HomedBit = 0x0800;
constexpr std::int32_t DoneMask = 0x2600, DoneBits = 0x0400;

}  // namespace

// At most four hex digits are taken, so bits above 15 stay clear. Text that does not parse throws,
// and Update then remains in its update state because it goes to stVarIdle only afterwards.
std::int32_t TMeasurementMove::Value(const AnsiString& Text) {
  const AnsiString digits = Text.substr(0, 4);
  const auto value = TryParseWhole<std::uint32_t>(digits, 16);
  if (!value || digits.empty()) throw EConvertError("'$" + digits + "' is not a valid integer value");
  return static_cast<std::int32_t>(*value);
}

AnsiString TMeasurementMove::Text(std::int32_t Value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<std::uint32_t>(Value));
  return text;
}

// Only records the request; Execute sends it. A state without a request returns false and leaves
// FVarState and the stop flag untouched.
bool TMeasurementMove::Begin(TLinearizationState State) {
  switch (State) {
    case stReadControlWord: FVarState = stReadCtrlWordReq; break;
    case stReadControlMask: FVarState = stReadControlMaskReq; break;
    case stSetControlWordMask:
      FMaskWord = MoveMask;
      FVarState = stSetLinMaskReq;
      break;
    case stIsHomed:
      // Starts the check afresh, so that the next homed status leads to stLinearStart.
      // stWaitForFinishMove sends the same read but keeps the flag; clearing it there would start
      // the linearisation again on a poll.
      FIsHomedFlag = 0;
      FVarState = stReadStatusReq;
      break;
    case stWaitForFinishMove: FVarState = stReadStatusReq; break;
    case stHome:
      // The steps build on one word: 0x0006 becomes 0x080F here, 0x400E in stLinearStart and
      // 0x400F in stEnable.
      FControlWord |= HomeBits;
      FVarState = stHomeReq;
      break;
    case stLinearStart:
      FControlWord = (FControlWord & LinearisationKeep) | LinearisationBit;
      FVarState = stSetLinearizationReq;
      break;
    case stEnable:
      FControlWord |= EnableBits;
      FVarState = stSetEnableReq;
      break;
    case stSetBack: FVarState = stSetBackReq; break;
    case stStop:
      FStopped = true;
      FVarState = stStopReq;
      break;
    default: return false;
  }
  if (State != stStop) FStopped = false;
  return true;
}

// A request and its update state give the same UPID, so the answer holds before and after Execute.
// During a stop it changes from the mask to the control word with the second write.
std::int32_t TMeasurementMove::PendingUPID() const {
  switch (FVarState) {
    case stReadCtrlWordReq:
    case stReadCtrlWordUpdate: return ControlWordReadUPID;
    case stReadStatusReq:
    case stReadStatusUpdate: return StatusWordUPID;
    case stSetLinearizationReq:
    case stSetLinearizationUpdate:
    case stSetEnableReq:
    case stSetEnableUpdate:
    case stStop2Req:
    case stStop2Update:
    case stHomeReq:
    case stHomeUpdate: return ControlWordUPID;
    case stSetLinMaskReq:
    case stSetLinmaskUpdate:
    case stReadControlMaskReq:
    case stReadControlMaskUpdate:
    case stSetBackReq:
    case stSetBackUpdate:
    case stStopReq:
    case stStopUpdate: return ControlMaskUPID;
    default: return 0;
  }
}

// The state moves on after the call has returned, so a call that throws leaves the request
// pending.
void TMeasurementMove::Execute(TMoveVariables& V) {
  switch (FVarState) {
    case stReadCtrlWordReq: V.Read(ControlWordReadUPID), FVarState = stReadCtrlWordUpdate; break;
    case stSetLinearizationReq:
      V.Write(ControlWordUPID, Text(FControlWord)), FVarState = stSetLinearizationUpdate;
      break;
    case stSetEnableReq: V.Write(ControlWordUPID, Text(FControlWord)), FVarState = stSetEnableUpdate; break;
    case stSetLinMaskReq: V.Write(ControlMaskUPID, Text(FMaskWord)), FVarState = stSetLinmaskUpdate; break;
    case stReadStatusReq: V.Read(StatusWordUPID), FVarState = stReadStatusUpdate; break;
    case stReadControlMaskReq: V.Read(ControlMaskUPID), FVarState = stReadControlMaskUpdate; break;
    // The saved mask goes back as the text that was read, without a conversion.
    case stSetBackReq: V.Write(ControlMaskUPID, FOldControlMask), FVarState = stSetBackUpdate; break;
    case stStopReq: V.Write(ControlMaskUPID, Text(StopMask)), FVarState = stStopUpdate; break;
    case stStop2Req: V.Write(ControlWordUPID, Text(StopControl)), FVarState = stStop2Update; break;
    case stHomeReq: V.Write(ControlWordUPID, Text(FControlWord)), FVarState = stHomeUpdate; break;
    default: break;
  }
}

std::optional<TMeasurementMove::TLinearizationState> TMeasurementMove::Update(TMoveVariables& V) {
  TLinearizationState next;
  switch (FVarState) {
    case stReadCtrlWordUpdate:
      FControlWord = Value(V.ValueStr(ControlWordReadUPID));
      next = stReadControlMask;
      break;
    case stReadControlMaskUpdate:
      FOldControlMask = V.ValueStr(ControlMaskUPID);
      next = stSetControlWordMask;
      break;
    case stSetLinmaskUpdate: next = stIsHomed; break;
    case stReadStatusUpdate: next = StatusDecision(Value(V.ValueStr(StatusWordUPID))); break;
    case stHomeUpdate: next = stWaitForFinishMove; break;
    case stSetLinearizationUpdate: next = stEnable; break;
    case stSetEnableUpdate: next = stMoveNotFinished; break;
    case stSetBackUpdate: next = stMoveFinished; break;
    case stStopUpdate:
      // The stop needs two writes, mask before control word, so no task state is named yet and
      // StopAgain turns true.
      FVarState = stStop2Req;
      return std::nullopt;
    case stStop2Update: next = stIdle; break;
    default: return std::nullopt;
  }
  FVarState = stVarIdle;
  return next;
}

// The order of the tests matters: the first homed status starts the linearisation even if bit 10
// is already set, since that bit cannot yet speak for the measurement move.
TMeasurementMove::TLinearizationState TMeasurementMove::StatusDecision(std::int32_t StatusWord) {
  if ((StatusWord & HomedBit) == 0) return stHome;
  if (FIsHomedFlag == 0) {
    FIsHomedFlag = 1;
    return stLinearStart;
  }
  // 0x0C00 masked gives 0x0400 and is done; 0x0E00 gives 0x0600, bit 9 still being set, and is
  // not.
  if ((StatusWord & DoneMask) == DoneBits) return stSetBack;
  return stMoveNotFinished;
}

}  // namespace vt
