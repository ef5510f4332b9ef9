// The control panel service's drive words: their captions, the source of a control word
// bit, and the four sequences that force a control word bit or hand it back; see
// ControlPanelService.h.
#include "controlpanel/ControlPanelService.h"

#include "devices/MasterUPIDs.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Each of these base numbers starts a run of 16, one per bit of the word, so the force mask
// parameter of bit 3 is 5103 and its caption variable 7513.
constexpr std::int32_t ForceMaskParUPID = 5100;
constexpr std::int32_t IntfCopyMaskParUPID = 5120;
constexpr std::int32_t CtrlCaptionUPID = 7510, StatusCaptionUPID = 7530, WarnCaptionUPID = 7550;
constexpr std::int32_t SafetyCaptionUPID = 7511;
constexpr char SourcePrefix[] = ". . . . . ";

bool OneOf(std::uint8_t Tree, std::initializer_list<std::uint8_t> Trees) {
  for (std::uint8_t t : Trees)
    if (t == Tree) return true;
  return false;
}

}  // namespace

// The lookup goes through all 16 bits even after a miss, so the entries that exist are still
// filled. A single missing parameter makes the result false.
bool TControlPanelService::InitCtrlWordParForceMaskParArr() {
  bool all = true;
  for (int i = 0; i < WordBits; ++i) {
    FCtrlWordParForceMaskParArr[i] = Parameter(ForceMaskParUPID + i);
    all = all && FCtrlWordParForceMaskParArr[i];
  }
  return all;
}

// Reports no failure, unlike the force masks: a missing parameter stays null, and
// GetCtrlSourceString then passes over the "Interface" source for that bit.
void TControlPanelService::InitCtrlWordIntfCopyMaskParArr() {
  for (int i = 0; i < WordBits; ++i) FCtrlWordIntfCopyMaskParArr[i] = Parameter(IntfCopyMaskParUPID + i);
}

// The bit sequences read and write these three variables, so the result is true only when all of
// them were found. BitAnswer relies on FActCtrlVarItem being set.
bool TControlPanelService::InitCtrlVars() {
  FCtrlFixVarItem = Variable(6004);
  FCtrlFixCopyMaskVarItem = Variable(ControlMaskUPID);
  FActCtrlVarItem = Variable(6000);
  return FCtrlFixVarItem && FCtrlFixCopyMaskVarItem && FActCtrlVarItem;
}

void TControlPanelService::InitCaptions() {
  // Cleared first, so that a missing variable 7511 leaves no caption of an earlier call. The same
  // variable also gives the caption of control bit 1 (7510 + 1).
  FSafetyCaption.clear();
  if (const TVarItem* safety = Variable(SafetyCaptionUPID)) FSafetyCaption = AnsiToWide(safety->FCaption);
  for (int i = 0; i < WordBits; ++i) {
    const TVarItem* ctrl = Variable(CtrlCaptionUPID + i);
    FCtrlFlagCaptionArr[i] = ctrl ? ctrl->FCaption : "Reserved";
    const TVarItem* status = Variable(StatusCaptionUPID + i);
    FStatusFlagCaptionArr[i] = status ? status->FCaption : "Reserved";
    FWarningArr[i].Init(Variable(WarnCaptionUPID + i), i);
  }
}

// A warn word of 0x0028 has bits 3 and 5 set, so entry 3 is returned. The pointer leads into
// FWarningArr, whose entries InitCaptions sets up anew.
const TWarning* TControlPanelService::GetFirstWarning() const {
  for (int i = 0; i < WordBits; ++i)
    if (FWarnCodeValue >> i & 1) return &FWarningArr[i];
  return nullptr;
}

// With a mask of 0x14 and a value of 0x10, bit 2 is held and bit 4 is not. The null tests must
// stay ahead of the GetValid calls.
bool TControlPanelService::GetSafetyCtrlWordHeld(int Bit) const {
  return (Bit == 2 || Bit == 4) && FSafetyCtrlWordValue && FSafetyCtrlWordMask && FSafetyCtrlWordValue->GetValid() &&
         FSafetyCtrlWordMask->GetValid() && (DecValue(FSafetyCtrlWordMask) >> Bit & 1) &&
         !(DecValue(FSafetyCtrlWordValue) >> Bit & 1);
}

// The order of the tests is the order of precedence: the first source to fill the text wins,
// except that a bit held by safety replaces a manual override or a forcing parameter.
AnsiString TControlPanelService::GetCtrlSourceString(int Bit) {
  const std::uint8_t t = Tree();
  AnsiString text;
  TParameter* force = FCtrlWordParForceMaskParArr.at(Bit);
  // The parameter does not force the bit, yet the mask last read from or written to the drive has
  // it set: the forcing was done at run time.
  if (force && !force->GetBoolValue() && GetCtrlFixCopyMaskRamFlag(Bit)) text = "Manual Override";
  if (text.empty() && force && force->GetBoolValue())
    text = Bit == 1 && OneOf(t, {33, 81, 128}) ? "X4.9/X4.10" : "Forced by Parameter";
  if (OneOf(t, {33, 41, 81, 89}) && GetSafetyCtrlWordHeld(Bit)) return AnsiString(SourcePrefix) + "Safety";
  if (text.empty() && Bit == 1) {
    if (OneOf(t, {33, 41, 81, 89})) return AnsiString(SourcePrefix) + "Safety and CtrlWord.1";
    if (OneOf(t, {128, 144, 145})) return AnsiString(SourcePrefix) + "X4.9/X4.10 and CtrlWord.1";
  }
  for (int i = 0; text.empty() && i < IOParCount; ++i) {
    TParameter* io = FMCIOX4ParArr[i];
    if (!io) continue;
    const std::int64_t value = io->GetIntValue();
    // The value carries an enable flag in 0x10 and the control bit in the low four bits: 0x13
    // assigns the input to bit 3, while 0x03 assigns nothing.
    if (!(value & 0x10) || (value & 0x0F) != Bit) continue;
    text = io->Caption();
    if (FMCIOLogicX4ParArr[i] && FMCIOLogicX4ParArr[i]->GetBoolValue()) text += " (INV)";
  }
  TParameter* intf = FCtrlWordIntfCopyMaskParArr.at(Bit);
  if (text.empty() && intf && intf->GetBoolValue()) text = "Interface";
  if (text.empty()) text = "No Source Specified";
  return AnsiString(SourcePrefix) + text;
}

// ---- The bit sequences ----

void TControlPanelService::BitStep(TCPWorkState State) {
  switch (State) {
    case wsReqSetCtrlFix:
    case wsReqClearCtrlFix:
      // A request state plus one is the state that waits for its answer: wsReqSetCtrlFix (2) gives
      // wsSetCtrlFix1 (3). Inserting a state between such a pair breaks this arithmetic.
      WorkState_ = static_cast<TCPWorkState>(State + 1);
      return ValueRequest({FCtrlFixVarItem});
    case wsReqSetCtrlFix2:
    case wsReqClearCtrlFix2: {
      BeginBracket();
      const std::int32_t read = DecValue(FCtrlFixVarItem);
      // Only the chosen bit changes in the word just read: 0x0005 becomes 0x000D when bit 3 is
      // set, and 0x0001 when bit 2 is cleared.
      FActCtrlForce = State == wsReqSetCtrlFix2 ? read | ModifyBit() : read & ~ModifyBit();
      SetHexValue(FCtrlFixVarItem, FActCtrlForce);
      WorkState_ = static_cast<TCPWorkState>(State + 1);
      return ValueRequest({}, {FCtrlFixVarItem});
    }
    case wsReqSetCtrlFix3:
    case wsReqClearCtrlFix3:
    case wsReqClearCtrlFixCopyMask:
      WorkState_ = static_cast<TCPWorkState>(State + 1);
      return ValueRequest({State == wsReqClearCtrlFixCopyMask ? FCtrlFixCopyMaskVarItem : FActCtrlVarItem});
    case wsReqSetCtrlFixCopyMask:
      WorkState_ = wsSetCtrlFixCopyMask1;
      // All three are read at once because the next step merges the forced and the present word,
      // and the one after it changes the mask without reading again.
      return ValueRequest({FCtrlFixCopyMaskVarItem, FCtrlFixVarItem, FActCtrlVarItem});
    case wsReqSetCtrlFixCopyMask2:
      // The forced word takes the bit's present value before the mask hands it over.
      BeginBracket();
      FActCtrlWord = DecValue(FActCtrlVarItem);
      FActCtrlForce = (DecValue(FCtrlFixVarItem) & ~ModifyBit()) | (FActCtrlWord & ModifyBit());
      SetHexValue(FCtrlFixVarItem, FActCtrlForce);
      WorkState_ = wsSetCtrlFixCopyMask2;
      return ValueRequest({}, {FCtrlFixVarItem});
    case wsReqSetCtrlFixCopyMask3:
    case wsReqClearCtrlFixCopyMask2: {
      // When setting, the bracket is already open from the step that wrote the forced word; when
      // clearing, this is the first write.
      if (State == wsReqClearCtrlFixCopyMask2) BeginBracket();
      const std::int32_t read = DecValue(FCtrlFixCopyMaskVarItem);
      FActCtrlWordParForceMask = State == wsReqSetCtrlFixCopyMask3 ? read | ModifyBit() : read & ~ModifyBit();
      SetHexValue(FCtrlFixCopyMaskVarItem, FActCtrlWordParForceMask);
      WorkState_ = static_cast<TCPWorkState>(State + 1);
      return ValueRequest({}, {FCtrlFixCopyMaskVarItem});
    }
    default:
      return;
  }
}

void TControlPanelService::BitAnswer(TCPWorkState State) {
  switch (State) {
    case wsSetCtrlFix3:
    case wsClearCtrlFix3:
      // A read-back that is not valid leaves the published control word as it was; the sequence
      // ends either way.
      if (FActCtrlVarItem->GetValid()) FActCtrlWord = DecValue(FActCtrlVarItem);
      return EndSequence();
    case wsSetCtrlFixCopyMask3:
    case wsClearCtrlFixCopyMask2:
      return EndSequence();
    default:
      // The next step of the sequence.
      WorkState_ = static_cast<TCPWorkState>(State + 1);
      // The next step is not run here but asked for through the variable client. Adding one to a
      // wait state gives the next request state, for example 3 to 4.
      return FVariableClient->Request();
  }
}

}  // namespace vt
