// The control panel service's motion command interface: the command being edited, its
// header and values, and the sequences that switch the override, read the drive's last
// command back and send one; see ControlPanelService.h.
#include "controlpanel/ControlPanelService.h"

#include "controlpanel/ControlPanelManagers.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Translations.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr std::int32_t OverrideRunMode = 16;
// The interface's read-back holds eight 4-byte words.
constexpr int MaxParBytes = TControlPanelService::MotionCmdParVars * 4;

// What a send that failed says of the drive, and why.
constexpr const char* NotTaken = "The drive did not take the motion command";
constexpr const char* MayHaveTaken = "The drive may have taken the motion command";
constexpr const char* NoReadAnswer = "it did not answer the read of its last command";

std::string Said(const char* Outcome, const std::string& Reason) { return std::string(Outcome) + ": " + Reason + "."; }

// Shifting a 32-bit value by 32 is undefined, so the full width of a version 8 header is handled
// apart. Mask(4) is 0xF; Mask(0), which applies before a catalogue file has set the layout, is 0.
std::uint32_t Mask(std::int32_t Bits) { return Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1; }

}  // namespace

bool TControlPanelService::InitMotionCmdPar() {
  FRunModePar = Parameter(5200);
  F16BitPosScalePar = Parameter(5205);
  F16BitVelScalePar = Parameter(5206);
  F16BitAccScalePar = Parameter(5207);
  F16BitJerkScalePar = Parameter(5208);
  return FRunModePar && F16BitPosScalePar && F16BitVelScalePar && F16BitAccScalePar && F16BitJerkScalePar;
}

bool TControlPanelService::InitMotionCmdVars() {
  FOPStateVar = Variable(6006);
  FRunModeVar = Variable(6020);
  FPCMotionCmdHeaderVar = Variable(6048);
  FPCMotionCmdParDataStrVar = Variable(6100);
  FActMotionCmdHeaderVar = Variable(6049);
  // The size of variable 6100 sets how many 4-byte words a command carries: 16 bytes make 4. Only
  // that many read-back words must exist; the others may stay null.
  FNrOfMotionCmdPars = FPCMotionCmdParDataStrVar ? FPCMotionCmdParDataStrVar->GetDataSize() / 4 : 0;
  for (int i = 0; i < MotionCmdParVars; ++i) FActMotionCmdParDataArr[i] = Variable(6050 + i);
  if (!FOPStateVar || !FRunModeVar || !FPCMotionCmdHeaderVar || !FPCMotionCmdParDataStrVar || !FActMotionCmdHeaderVar)
    return false;
  // More parameter words than the read-back has would be read from beyond it.
  if (FNrOfMotionCmdPars > MotionCmdParVars) {
    LogError(Format("%s: variable 6100 of %d bytes is larger than the %d bytes of the read-back", ClassName(),
                    FPCMotionCmdParDataStrVar->GetDataSize(), MaxParBytes));
    return false;
  }
  for (int i = 0; i < FNrOfMotionCmdPars; ++i)
    if (!FActMotionCmdParDataArr[i]) return false;
  return true;
}

// ---- Header arithmetic, unsigned ----

std::uint32_t TControlPanelService::HeaderMask() const { return Mask(FCatalogue->FMotCmdHeaderSize); }
// Needs no shift, because the toggle starts at bit 0 in both layouts: 0xF in version 7, 0xFF in
// version 8.
std::uint32_t TControlPanelService::ToggleMask() const { return Mask(FCatalogue->FMotCmdToggleSize); }
// All bits below the sub id: 0xF in version 7, 0xFFFF in version 8. HeaderMask minus this leaves
// just the two ids.
std::uint32_t TControlPanelService::SubMask() const { return Mask(FCatalogue->FMotCmdSubIDOffset); }

// Joins the ids as they stand in a header shifted down to the sub id: master 0x0A and sub 0x01
// give 0xA1 in version 7 and 0x0A01 in version 8. The sub id must fit its field, or it would run
// into the master id.
std::uint32_t TControlPanelService::CommandKey(const TMotionCmd& Cmd) const {
  return static_cast<std::uint32_t>(Cmd.FMasterID) << FCatalogue->FMotCmdSubIDSize |
         static_cast<std::uint32_t>(Cmd.FSubID);
}

bool TControlPanelService::KeyMatches(const TMotionCmd& Cmd) const {
  return CommandKey(Cmd) == FMotionCmdHeader >> FCatalogue->FMotCmdSubIDOffset;
}

std::int32_t TControlPanelService::GetMotionCmdMasterID() const {
  // Needs no mask, because the master id is the topmost field in both layouts.
  return static_cast<std::int32_t>(FMotionCmdHeader >> FCatalogue->FMotCmdMasterIDOffset);
}

std::int32_t TControlPanelService::GetMotionCmdSubID() const {
  return static_cast<std::int32_t>(FMotionCmdHeader >> FCatalogue->FMotCmdSubIDOffset &
                                   Mask(FCatalogue->FMotCmdSubIDSize));
}

AnsiString TControlPanelService::GetMotionCmdCaption() const {
  if (!FMotionCmd) return "Unknown Command Type";
  return FCatalogue->GetHeaderValStr(*FMotionCmd) + ": " + FMotionCmd->FCaption;
}

std::int32_t TControlPanelService::Get16BitScale(std::int32_t UUID) const {
  TParameter* const pars[] = {F16BitPosScalePar, F16BitVelScalePar, F16BitAccScalePar, F16BitJerkScalePar};
  // -1 to -4 pick the position, velocity, acceleration and jerk scale, in the order
  // Get16BitWorkUUID uses for the units. Another UUID or an absent parameter counts as scale 1.
  // The parameter itself may hold 0, so a caller must check before dividing.
  if (UUID > -1 || UUID < -4 || !pars[-UUID - 1]) return 1;
  return static_cast<std::int32_t>(pars[-UUID - 1]->GetIntValue());
}

std::int32_t TControlPanelService::Get16BitWorkUUID(std::int32_t UUID) {
  switch (UUID) {
    case -1: return 5;
    case -2: return 6;
    case -3: return 7;
    case -4: return 29;
    default: return 0;
  }
}

// ---- Editing ----

void TControlPanelService::InitMotionCmdParListForNewCmd(const TMotionCmd* Cmd) {
  FMotionCmdParValueList.clear();
  // Null means that no catalogue command is selected; the custom command's parameters are then
  // listed instead.
  const TMotionCmd* cmd = Cmd ? Cmd : FCatalogue->CustomMotionCmd();
  if (!cmd) return;
  for (const auto& par : cmd->FParList) {
    const std::int32_t uuid = par->FUUID < 0 ? Get16BitWorkUUID(par->FUUID) : par->FUUID;
    // Default texts are read in SI units, whatever system is on display. For a 16-bit quantity the
    // result is divided by its scale: 1000 with scale 10 becomes 100, and a zero scale leaves it
    // as read.
    std::int64_t raw = FUnitService->GetUnitWithUUID(uuid).ValStrToInt(par->FDefaultValueStr, usSI);
    if (par->FUUID < 0) {
      const std::int32_t scale = Get16BitScale(par->FUUID);
      raw = scale == 0 ? raw : raw / scale;
    }
    FMotionCmdParValueList.push_back({par.get(), raw});
  }
}

// If the new category also lists the current command, only the index changes and the edited values
// stay. Otherwise its first command is taken with its defaults. An empty or unknown category gives
// no command, leaves the header as it was and lists the custom parameters.
void TControlPanelService::SetNewCategoryIndex(int Index) {
  BeginBracket();
  FCategoryIndex = Index;
  const auto* commands = FCatalogue->GetMotionCmdListOfCPCategory(Index);
  FMotionCmdIndex = -1;
  for (std::size_t i = 0; commands && i < commands->size(); ++i)
    if (KeyMatches(*(*commands)[i])) {
      FMotionCmdIndex = static_cast<std::int32_t>(i);
      break;
    }
  if (FMotionCmdIndex < 0) {
    FMotionCmdIndex = 0;
    FMotionCmd = commands && !commands->empty() ? commands->front() : nullptr;
    // The toggle bits survive the change: in version 7, header 0x0A13 and a command with ids 0x0B
    // and 2 give 0x0B23.
    if (FMotionCmd)
      FMotionCmdHeader = (FMotionCmdHeader & ToggleMask()) | CommandKey(*FMotionCmd) << FCatalogue->FMotCmdSubIDOffset;
    InitMotionCmdParListForNewCmd(FMotionCmd);
  }
  EndBracket();
}

// Unlike SetNewCategoryIndex, this loads the defaults even when the same command is chosen again.
// An index outside the category gives no command and leaves the header unchanged.
void TControlPanelService::SetNewMotionCmdIndex(int Index) {
  BeginBracket();
  FMotionCmdIndex = Index;
  const auto* commands = FCatalogue->GetMotionCmdListOfCPCategory(FCategoryIndex);
  FMotionCmd = commands && Index >= 0 && Index < static_cast<int>(commands->size()) ? (*commands)[Index] : nullptr;
  if (FMotionCmd)
    FMotionCmdHeader = (FMotionCmdHeader & ToggleMask()) | CommandKey(*FMotionCmd) << FCatalogue->FMotCmdSubIDOffset;
  InitMotionCmdParListForNewCmd(FMotionCmd);
  EndBracket();
}

void TControlPanelService::SetNewMotionCmdCountNibble(std::int32_t Value) {
  BeginBracket();
  // Value is joined without a mask, so it must fit the toggle field: 0 to 15 in version 7, 0 to
  // 255 in version 8. A larger one would spill into the bits above.
  FMotionCmdHeader = (FMotionCmdHeader & (HeaderMask() - ToggleMask())) | static_cast<std::uint32_t>(Value);
  EndBracket();
}

void TControlPanelService::SetMotionCmdHeaderIntValue(std::int32_t Header) {
  BeginBracket();
  const auto header = static_cast<std::uint32_t>(Header);
  // Must come before the old header is overwritten. Only the ids are compared: going from 0x0A13
  // to 0x0A14 in version 7 changes the count alone, so the edited values stay.
  const bool changed = ((FMotionCmdHeader ^ header) & (HeaderMask() - SubMask())) != 0;
  FMotionCmdHeader = header;
  FMotionCmdIndex = -1;
  FMotionCmd = nullptr;
  const auto find = [this](int Category) {
    const auto* commands = FCatalogue->GetMotionCmdListOfCPCategory(Category);
    for (std::size_t i = 0; commands && i < commands->size(); ++i)
      if (KeyMatches(*(*commands)[i])) {
        FMotionCmd = (*commands)[i];
        FMotionCmdIndex = static_cast<std::int32_t>(i);
        return true;
      }
    return false;
  };
  // The current category is searched first, so that a command listed in several does not move the
  // selection to another one.
  if (!find(FCategoryIndex))
    for (int c = 0; c < FCatalogue->GetNoOfCPCategories(); ++c)
      if (c != FCategoryIndex && find(c)) {
        FCategoryIndex = c;
        break;
      }
  // Finds commands that no panel category lists; FMotionCmdIndex then stays -1. If this fails too,
  // the caption is "Unknown Command Type".
  if (!FMotionCmd)
    FMotionCmd = FCatalogue->GetMotionCmdWithID(
        static_cast<std::int32_t>(header >> FCatalogue->FMotCmdMasterIDOffset & Mask(FCatalogue->FMotCmdMasterIDSize)),
        GetMotionCmdSubID());
  if (changed) InitMotionCmdParListForNewCmd(FMotionCmd);
  EndBracket();
}

void TControlPanelService::SetMotionCmdParInt64Value(int Index, std::int64_t Value) {
  // Tested before the bracket opens, so the exception leaves none open. The value's range is not
  // checked here; the entry functions of MotionCmdEntry do that.
  if (Index < 0 || Index >= static_cast<int>(FMotionCmdParValueList.size()))
    throw Exception(Format("%s.SetMotionCmdParInt64Value: index (%d) out of bounds", ClassName(), Index));
  BeginBracket();
  FMotionCmdParValueList[Index].FActInt64Value = Value;
  EndBracket();
}

void TControlPanelService::InitMotionCmdAfterRead(const AnsiString& HeaderText, const std::string& ParBytes) {
  BeginBracket();
  SetMotionCmdHeaderIntValue(static_cast<std::int32_t>(StrToInt64(HeaderText)));
  // The header setter keeps the list when the ids are unchanged, so it is rebuilt here to fit
  // FMotionCmd before the loop fills it.
  InitMotionCmdParListForNewCmd(FMotionCmd);
  if (!FMotionCmdParValueList.empty()) {
    const std::int32_t first = FMotionCmdParValueList.front().FMotionCmdPar->FByteOffset;
    for (TMotionCmdParValue& value : FMotionCmdParValueList) {
      // Positions count from 1 and from the first parameter, because ParBytes does not contain the
      // header: offsets 2, 6 and 10 become 1, 5 and 9.
      const int pos = value.FMotionCmdPar->FByteOffset - first + 1;
      switch (value.FMotionCmdPar->FParType) {
        case SInt32: value.FActInt64Value = ControlPanelManager->RawDataStrToSInt32Val(ParBytes, pos); break;
        case SInt16: value.FActInt64Value = ControlPanelManager->RawDataStrToSInt16Val(ParBytes, pos); break;
        case Uint16: value.FActInt64Value = ControlPanelManager->RawDataStrToUInt16Val(ParBytes, pos); break;
        default: value.FActInt64Value = ControlPanelManager->RawDataStrToUInt32Val(ParBytes, pos); break;
      }
    }
  }
  EndBracket();
}

// ---- The sequences ----

void TControlPanelService::MotionStep(TCPWorkState State) {
  // Each request state sets WorkState_ to the state under which MotionAnswer takes the answer,
  // then issues its request. A complete send passes here four times: read the drive's header,
  // write the parameters, write the header, read the drive's header again.
  switch (State) {
    case wsReqSetMotionCmdOverride:
    case wsReqClearMotionCmdOverride:
      BeginBracket();
      FRunModeRamValue = State == wsReqSetMotionCmdOverride ? OverrideRunMode : FRunModeRomValue;
      SetHexValue(FRunModeVar, FRunModeRamValue);
      // Relies on the enumeration placing each answer state directly after its request state.
      WorkState_ = static_cast<TCPWorkState>(State + 1);
      return ValueRequest({}, {FRunModeVar});
    case wsReqReadCommand: {
      // The first word is requested even when the count is 0; the std::max(FNrOfMotionCmdPars, 1)
      // in MotionAnswer covers the same set.
      std::vector<TVarItem*> read = {FActMotionCmdHeaderVar, FActMotionCmdParDataArr[0]};
      for (int i = 1; i < FNrOfMotionCmdPars; ++i) read.push_back(FActMotionCmdParDataArr[i]);
      WorkState_ = wsReadCommand;
      return ValueRequest(read);
    }
    case wsReqSendCommand1:
      // Stays set through the steps of a send until the final header read has been requested.
      FBlockCyclicRead = true;
      WorkState_ = wsReadActMotionCmdHeaderBeforeSend;
      return ValueRequest({FActMotionCmdHeaderVar});
    // A drive takes a command as its header arrives, with the parameter bytes it holds
    // then: the parameters go first, in a request of their own, and the header only once
    // the drive has them.
    case wsReqSendCommand2:
      FPCMotionCmdParDataStrVar->SetDataCache(
          ControlPanelManager->CreateMotionCmdParRawDataStr(FMotionCmdParValueList, FNrOfMotionCmdPars * 4));
      WorkState_ = wsSendCommand;
      return ValueRequest({}, {FPCMotionCmdParDataStrVar});
    case wsReqSendCommandHeader:
      // Two bytes in version 7 and four in version 8; the lower limit of 1 covers a catalogue that
      // has no layout yet.
      SetHexValue(FPCMotionCmdHeaderVar, FMotionCmdHeader, std::max(FCatalogue->FMotCmdHeaderSize / 8, 1));
      WorkState_ = wsSendCommandHeader;
      return ValueRequest({}, {FPCMotionCmdHeaderVar});
    case wsReqReadActMotionCmdHeader:
      WorkState_ = wsReadActMotionCmdHeader;
      ValueRequest({FActMotionCmdHeaderVar});
      FBlockCyclicRead = false;
      return;
    default:
      return;
  }
}

void TControlPanelService::MotionAnswer(TCPWorkState State) {
  switch (State) {
    // The cyclic reading shows the run mode the drive holds from its next pass on.
    case wsSetMotionCmdOverride:
    case wsClearMotionCmdOverride:
      if (!FRunModeVar->GetValid())
        return EndWithError(Format("The drive did not confirm the run mode %d: the motion command override may not be "
                                  "switched %s.",
                                  FRunModeRamValue, State == wsSetMotionCmdOverride ? "on" : "off"));
      return EndSequence();
    case wsReadCommand: {
      // A value the drive did not give would pass for its command.
      bool answered = FActMotionCmdHeaderVar->GetValid();
      for (int i = 0; i < std::max(FNrOfMotionCmdPars, 1); ++i)
        answered = answered && (!FActMotionCmdParDataArr[i] || FActMotionCmdParDataArr[i]->GetValid());
      if (!answered) return EndWithError(Said("The drive's last command was not read", "the drive did not answer"));
      BeginBracket();
      std::string bytes;
      // Joined in word order with nothing between, as the positions in InitMotionCmdAfterRead
      // require.
      for (int i = 0; i < std::max(FNrOfMotionCmdPars, 1); ++i)
        if (FActMotionCmdParDataArr[i]) bytes += FActMotionCmdParDataArr[i]->GetDataCache();
      FActMotionCmdHeader = DecValue(FActMotionCmdHeaderVar);
      // A header with its top bit set is written as a negative number; the casts on the other side
      // restore the same 32 bits.
      InitMotionCmdAfterRead(Format("%d", FActMotionCmdHeader), bytes);
      return EndSequence();
    }
    case wsReadActMotionCmdHeaderBeforeSend: {
      // A count made from a header the drive did not give may be one it has taken already.
      if (!FActMotionCmdHeaderVar->GetValid()) return EndWithError(Said(NotTaken, NoReadAnswer));
      BeginBracket();
      FActMotionCmdHeader = DecValue(FActMotionCmdHeaderVar);
      const auto drive = static_cast<std::uint32_t>(FActMotionCmdHeader);
      // The automatic count is the drive's plus one, cut to the toggle field, so in version 7 0xF
      // is followed by 0. A count set by hand goes out as it is, but one equal to the drive's ends
      // the sequence before anything is written.
      if (FAutoIncCountNibble) {
        FMotionCmdHeader = (FMotionCmdHeader & (HeaderMask() - SubMask())) | ((drive + 1) & ToggleMask());
      } else if ((FMotionCmdHeader & ToggleMask()) == (drive & ToggleMask())) {
        EndBracket();
        WarnCountUnchanged();
        return EndSequence();
      }
      EndBracket();
      WorkState_ = wsReqSendCommand2;
      return FVariableClient->Request();
    }
    case wsSendCommand:
      // The header has not gone out at this point, so the message can say outright that the
      // command was not taken.
      if (!FPCMotionCmdParDataStrVar->GetValid())
        return EndWithError(Said(NotTaken, "it did not take the command's parameters"));
      WorkState_ = wsReqSendCommandHeader;
      return FVariableClient->Request();
    // Confirmed or not, the header the drive reports next tells whether it took the command.
    case wsSendCommandHeader:
      WorkState_ = wsReqReadActMotionCmdHeader;
      return FVariableClient->Request();
    case wsReadActMotionCmdHeader: {
      if (!FActMotionCmdHeaderVar->GetValid()) return EndWithError(Said(MayHaveTaken, NoReadAnswer));
      BeginBracket();
      FActMotionCmdHeader = DecValue(FActMotionCmdHeaderVar);
      const auto drive = static_cast<std::uint32_t>(FActMotionCmdHeader) & HeaderMask();
      if (drive != (FMotionCmdHeader & HeaderMask())) {
        // One hexadecimal digit for each four header bits: four digits in version 7, eight in
        // version 8.
        const std::string digits = std::to_string(std::max(FCatalogue->FMotCmdHeaderSize / 4, 1));
        return EndWithError(
            Said(NotTaken, Format("it reports %." + digits + "xh as the header of its last command", drive)));
      }
      return EndSequence();
    }
    default:
      return EndSequence();
  }
}

void TControlPanelService::EndWithError(const std::string& Text) {
  LogError(Format("%s: %s", ClassName(), Text));
  // The sequence ends before the message box opens, so it is not left unfinished while the box
  // waits for the user.
  EndSequence();
  MessageDlg(AnsiToWide(Text), mtError, MsgDlgButton(mbOK));
}

void TControlPanelService::WarnCountUnchanged() const {
  // MotionAnswer stores the drive's header first and calls this only when both counts are equal,
  // so the number shown is also the count of the edited command.
  const auto count = static_cast<std::uint32_t>(FActMotionCmdHeader) & ToggleMask();
  MessageDlg(GetInfoSysText(u"Msg_CPCountNibblenotChanged") + AnsiToWide(Format("%x", count)) +
                 GetInfoSysText(u"Msg_CPCountNibblenotChanged2"),
             mtWarning, MsgDlgButton(mbOK));
}

}  // namespace vt
