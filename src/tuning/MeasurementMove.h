// The measurement move of the correction-table wizard through four drive variables: the
// control word read back (7500), the control word (6004), the control mask (6001) and
// the status word (7505). It saves the mask, widens it to 0x483F, homes the motor when
// the status word says it is not homed, switches the drive into linearisation and
// enables it, polls the status word until the move is done (bit 10 set, bits 9 and 13
// clear) and restores the mask; an emergency stop writes mask 0x3F and control 0x3E.
//
// The wizard's task asks for one request at a time (Begin), the variable client runs it
// (Execute) and the completed transfer is evaluated (Update), which names the task's
// next state. Values are written as "$" and eight hex digits and read from the first four
// characters of the variable's display text.
#pragma once

#include <cstdint>
#include <optional>

#include "devices/MasterUPIDs.h"
#include "platform/TextConversion.h"

namespace vt {

inline constexpr std::int32_t ControlWordReadUPID = 7500;
inline constexpr std::int32_t ControlWordUPID = 6004;
inline constexpr std::int32_t StatusWordUPID = 7505;

// What the move reads and writes: the wizard's variable client on the variable service.
class TMoveVariables {
 public:
  virtual ~TMoveVariables() = default;
  // One batch with one read or one write of the variable with that device UPID.
  virtual void Read(std::int32_t UPID) = 0;
  virtual void Write(std::int32_t UPID, const AnsiString& Text) = 0;
  // The variable's display text after the batch.
  virtual AnsiString ValueStr(std::int32_t UPID) const = 0;
};

class TMeasurementMove {
 public:
  // The wizard task's states (stored in one byte, in this order).
  enum TLinearizationState : std::uint8_t {
    stIdle,
    stEnable,
    stLinearStart,
    stReadControlWord,
    stSetControlWordMask,
    stWaitForFinishMove,
    stMoveNotFinished,
    stMoveFinished,
    stCancel,
    stReadControlMask,
    stSetBack,
    stStop,
    stIsHomed,
    stHome,
    stStartReadTables,
    stReadTable,
    stReadHeader,
    stRead,
    stRec,
    stReadData,
    stWait,
    stError,
    stSetData,
    stStopFw,
    stStartFw
  };

  enum tVarState : std::uint8_t {
    stReadCtrlWordReq,
    stReadCtrlWordUpdate,
    stSetLinearizationReq,
    stSetLinearizationUpdate,
    stSetHoming,
    stSetEnableReq,
    stSetEnableUpdate,
    stVarIdle,
    stSetLinMaskReq,
    stSetLinmaskUpdate,
    stReadStatusReq,
    stReadStatusUpdate,
    stReadControlMaskReq,
    stReadControlMaskUpdate,
    stSetBackReq,
    stSetBackUpdate,
    stStopReq,
    stStopUpdate,
    stStop2Req,
    stStop2Update,
    stHomeReq,
    stHomeUpdate
  };

  // The request of the task state; true when the variable client is to be asked for
  // service (every state of the move and the emergency stop).
  bool Begin(TLinearizationState State);
  // The client's turn: the request's batch; nothing outside a request state.
  void Execute(TMoveVariables& Variables);
  // A transfer completed: the task's next state, none outside an update state. An
  // emergency stop's first write asks to be executed again (StopAgain).
  std::optional<TLinearizationState> Update(TMoveVariables& Variables);
  // The first write of the emergency stop is done: the client is to run once more.
  bool StopAgain() const { return FVarState == stStop2Req; }

  tVarState VarState() const { return FVarState; }
  // Whether the request's variable is the one UPID names: the update of a transfer is
  // the wizard's own only when that variable's request has been served.
  std::int32_t PendingUPID() const;
  std::int32_t ControlWord() const { return FControlWord; }
  const AnsiString& OldControlMask() const { return FOldControlMask; }
  bool EmergencyStopped() const { return FStopped; }

 private:
  static std::int32_t Value(const AnsiString& Text);
  static AnsiString Text(std::int32_t Value);
  TLinearizationState StatusDecision(std::int32_t StatusWord);

  tVarState FVarState = stReadCtrlWordReq;
  std::int32_t FControlWord = 0;
  std::int32_t FMaskWord = 0;
  AnsiString FOldControlMask;
  std::int32_t FIsHomedFlag = 0;
  bool FStopped = false;
};

}  // namespace vt
