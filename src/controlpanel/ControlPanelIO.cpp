// The control panel service's IO forcing by firmware tree, its safety variables, the
// additional variables and the configuration data "ControlPanel"; see
// ControlPanelService.h.
#include "controlpanel/ControlPanelService.h"

#include <algorithm>

#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/tasks/ExecuteControls.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"
#include "variables/FloatVariables.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Decides from the low byte of the firmware tree ID which digital lines can be shown and forced
// and whether safety variables are read, and manages the list of additional variables.
// GetMCSWTreeID re-reads the ID and refills the X4 parameter arrays when it changes; the IO
// methods ask for the tree on each call and so follow a change. IsInputIndex and OutputBit turn
// line indexes into bits of the force and actual words. AppendSafetyVariables records the list
// positions that the safety accessors rely on. TCPDataInterFace saves the additional variables as
// UPIDs and looks them up again on load.
enum TTreeKind { tkNone, tkThreeIO, tkSixIO, tkSafety };

// A tree that is not listed has neither forced lines nor safety variables: 112 gives tkThreeIO,
// 113 gives tkNone. Each tree has one kind, so a safety tree offers no IO forcing.
TTreeKind KindOf(std::uint8_t Tree) {
  switch (Tree) {
    case 112: case 114: return tkThreeIO;
    case 128: case 144: case 145: return tkSixIO;
    case 33: case 41: case 81: case 89: return tkSafety;
    default: return tkNone;
  }
}

// The position in the arrays below is the Index of the IO methods, inputs first. IsInputIndex,
// GetIsDigOut, OutputBit, LineAt and GetNumberOfForceIO hold the same split and lengths as fixed
// numbers, so a line added here needs changes in them too.
struct TIOLine {
  const char* Caption;
  const char16_t* Kind;
};
constexpr TIOLine ThreeIO[] = {{"X4.5", u"Input"}, {"X4.6", u"Input"}, {"X4.4", u"Output"}};
constexpr TIOLine SixIO[] = {{"X4.5", u"Input"},      {"X4.6", u"Input"},   {"X4.9", u"/STO In A"},
                             {"X4.10", u"/STO In B"}, {"X4.4", u"Output"}, {"X3.6", u"Output"}};

// Null for an index outside the lines and for kinds without lines; the callers turn it into an
// empty text.
const TIOLine* LineAt(TTreeKind Kind, int Index) {
  if (Kind == tkThreeIO && Index >= 0 && Index < 3) return &ThreeIO[Index];
  if (Kind == tkSixIO && Index >= 0 && Index < 6) return &SixIO[Index];
  return nullptr;
}

constexpr std::int32_t SafetyCtrlVariables[] = {6044, 6045};
// The order here becomes the order in the cyclic read list, so 6091, if the drive has it, stands
// at position FSafetySystemState.
constexpr std::int32_t SafetyStateVariables[] = {6091, 6092, 6093, 6879};
constexpr std::int32_t SafetyIOVariables[] = {6072, 6073, 6074, 6075};
// Not in numerical order: 6868 stands before 6867, and 6136 comes last. SafetyStatesVarAtIndex
// counts in this order, so sorting would change which variable an index returns.
constexpr std::int32_t SafetyModuleVariables[] = {6083, 6084, 6085, 6086, 6087, 6088, 6089, 6090, 6864, 6865, 6866,
                                                  6868, 6867, 6137, 6138, 6139, 6140, 6141, 6142, 6143, 6136};

}  // namespace

std::int32_t TControlPanelService::GetMCSWTreeID() {
  // Without the parameter the last known ID stays in force.
  if (!FMCSWTreeID) return MCSWTreeIDValue;
  const auto value = static_cast<std::int32_t>(FMCSWTreeID->GetIntValue());
  if (value != MCSWTreeIDValue) {
    // Stored before the two calls, because they take the tree from MCSWTreeIDValue.
    MCSWTreeIDValue = value;
    InitMCIOX4ParArr();
    InitMCIOLogicX4ParArr();
  }
  return value;
}

// An ID of 880 (0x370) gives 0x70, that is 112, a three-IO tree.
std::uint8_t TControlPanelService::Tree() { return static_cast<std::uint8_t>(GetMCSWTreeID() & 0xFF); }

void TControlPanelService::InitMCIOX4ParArr() {
  const TTreeKind kind = KindOf(static_cast<std::uint8_t>(MCSWTreeIDValue & 0xFF));
  FMCIOX4ParArr.fill(nullptr);  // another tree's parameters go with it
  if (kind != tkThreeIO && kind != tkSixIO) return;
  const std::vector<std::int32_t> upids = kind == tkThreeIO ? std::vector<std::int32_t>{4208, 4192, 4193}
                                                            : std::vector<std::int32_t>{4208, 4210, 4192, 4193};
  for (std::size_t i = 0; i < upids.size(); ++i) FMCIOX4ParArr[3 + i] = Parameter(upids[i]);
}

void TControlPanelService::InitMCIOLogicX4ParArr() {
  const TTreeKind kind = KindOf(static_cast<std::uint8_t>(MCSWTreeIDValue & 0xFF));
  FMCIOLogicX4ParArr.fill(nullptr);  // another tree's parameters go with it
  if (kind != tkThreeIO && kind != tkSixIO) return;
  // Laid out like FMCIOX4ParArr: in the six-IO trees 4179 takes slot 4 and pushes 4171 and 4172 to
  // slots 5 and 6.
  const std::vector<std::int32_t> upids = kind == tkThreeIO ? std::vector<std::int32_t>{4178, 4171, 4172}
                                                            : std::vector<std::int32_t>{4178, 4179, 4171, 4172};
  for (std::size_t i = 0; i < upids.size(); ++i) FMCIOLogicX4ParArr[3 + i] = Parameter(upids[i]);
}

int TControlPanelService::GetNumberOfForceIO() {
  switch (KindOf(Tree())) {
    case tkThreeIO: return 3;
    case tkSixIO: return 6;
    default: return 0;
  }
}

AnsiString TControlPanelService::GetIOForceCaption(int Index) {
  const TIOLine* line = LineAt(KindOf(Tree()), Index);
  return line ? line->Caption : "";
}

WideString TControlPanelService::GetDigName(int Index) {
  const TIOLine* line = LineAt(KindOf(Tree()), Index);
  return line ? line->Kind : u"";
}

bool TControlPanelService::GetIsDigOut(int Index) {
  const TTreeKind kind = KindOf(Tree());
  // Index must be below GetNumberOfForceIO, as no upper limit is tested here or in OutputBit.
  return (kind == tkThreeIO && Index > 1) || (kind == tkSixIO && Index > 3);
}

bool TControlPanelService::IsInputIndex(int Index) {
  const TTreeKind kind = KindOf(Tree());
  // An input's index is also its bit in the input words, so the getters below shift by Index
  // directly.
  return (kind == tkThreeIO && Index >= 0 && Index < 2) || (kind == tkSixIO && Index >= 0 && Index < 4);
}

// The output's bit in the output words; -1 for none.
int TControlPanelService::OutputBit(int Index) {
  const TTreeKind kind = KindOf(Tree());
  if (kind == tkThreeIO && Index >= 2) return Index - 2;
  // Outputs count from bit 0 again: index 5 (X3.6) of a six-IO tree is bit 1, and index 2 (X4.4)
  // of a three-IO tree is bit 0.
  if (kind == tkSixIO && Index >= 4) return Index - 4;
  return -1;
}

bool TControlPanelService::GetIOForceMaskedOn(int Index) {
  // The shift binds tighter than the &, so one bit is tested: mask 4 with Index 2 in a six-IO tree
  // gives 4 >> 2 = 1, which is on.
  if (IsInputIndex(Index)) return (DigInpForceMask >> Index & 1) != 0;
  const int bit = OutputBit(Index);
  return bit >= 0 && (DigOutForceMask >> bit & 1) != 0;
}

bool TControlPanelService::GetIOForceValueOn(int Index) {
  // The mask is not consulted: the value bit is returned also for a line that is not being forced.
  if (IsInputIndex(Index)) return (DigInpForceValue >> Index & 1) != 0;
  const int bit = OutputBit(Index);
  return bit >= 0 && (DigOutForceValue >> bit & 1) != 0;
}

bool TControlPanelService::GetIOActualValueOn(int Index) {
  if (IsInputIndex(Index)) return (DigInpWord >> Index & 1) != 0;
  const int bit = OutputBit(Index);
  return bit >= 0 && (DigOutWord >> bit & 1) != 0;
}

// Inputs 2 and 3 of the six-IO trees are shown only: a force of them changes nothing.
void TControlPanelService::IOForceStep(TCPWorkState State) {
  BeginBracket();
  // One routine serves both requests: any state other than wsReqSetIOForceMask is treated as the
  // value request.
  const bool mask = State == wsReqSetIOForceMask;
  const int k = mask ? SetIOForceMaskIndex : SetIOForceValueIndex;
  const TTreeKind kind = KindOf(Tree());
  std::int32_t* word = nullptr;
  std::int32_t position = -1;
  int bit = -1;
  // In a six-IO tree k of 2 or 3 fails here and gets -1 from OutputBit, so word stays null. In a
  // three-IO tree k of 2 is the output, bit 0.
  if ((kind == tkThreeIO || kind == tkSixIO) && k >= 0 && k < 2) {
    word = mask ? &DigInpForceMask : &DigInpForceValue;
    position = mask ? DigInpForceMaskIndex : DigInpForceValueIndex;
    bit = k;
  } else if ((bit = OutputBit(k)) >= 0) {
    word = mask ? &DigOutForceMask : &DigOutForceValue;
    position = mask ? DigOutForceMaskIndex : DigOutForceValueIndex;
  }
  std::vector<TVarItem*> write;
  // The bit is toggled, not set: DigOutForceMask 1 with bit 1 becomes 3, and the same request
  // again makes it 1. With a negative position there is no variable to write, so the local word
  // stays unchanged too.
  if (word && position >= 0) {
    *word ^= 1 << bit;
    SetHexValue(FCyclicReadVarItemList[position], *word);
    write.push_back(FCyclicReadVarItemList[position]);
  }
  // The next state is found by adding 1, so in TCPWorkState each request must be directly followed
  // by its successor. The step goes on with an empty write list when nothing changed.
  WorkState_ = static_cast<TCPWorkState>(State + 1);
  ValueRequest({}, write);
}

// ---- Safety ----

void TControlPanelService::AppendSafetyVariables() {
  // Each group's start is the list size just before it is appended, and variables the drive lacks
  // are skipped, so later groups move up. With 10 entries before, both control and three of four
  // state variables found, FSafetySystemState is 12 and FSafetyIOStartIndex 15. Outside a safety
  // tree nothing is added and both counts are 0.
  const bool safety = KindOf(Tree()) == tkSafety;
  const auto append = [this, safety](const auto& Names) {
    int found = 0;
    for (std::int32_t name : Names)
      if (TVarItem* var = safety ? Variable(name) : nullptr) {
        FCyclicReadVarItemList.push_back(var);
        ++found;
      }
    return found;
  };
  const auto at = [this] { return static_cast<std::int32_t>(FCyclicReadVarItemList.size()); };
  // Held as pointers besides the list, since a skipped variable shifts the positions behind it.
  // Null when the tree is no safety tree or the drive lacks the variable.
  FSafetyCtrlWordValue = safety ? Variable(6044) : nullptr;
  FSafetyCtrlWordMask = safety ? Variable(6045) : nullptr;
  append(SafetyCtrlVariables);
  FSafetySystemStateVar = safety ? Variable(6091) : nullptr;
  FSafetyErrorStateVar = safety ? Variable(6092) : nullptr;
  FSafetyErrorCodeVar = safety ? Variable(6093) : nullptr;
  FSafetyCyclicCommLostVar = safety ? Variable(6879) : nullptr;
  FSafetySystemState = at();
  append(SafetyStateVariables);
  FSafetyIOStartIndex = at();
  FSafetyIOCount = append(SafetyIOVariables);
  FSafetyStatesStartIndex = at();
  FSafetyStatesCount = append(SafetyModuleVariables);
}

TVarItem* TControlPanelService::SafetyIOVarAtIndex(int Index) const {
  // Index must stay below FSafetyIOCount: at() raises only past the end of the whole list, and an
  // index equal to the count would reach into the module states appended next.
  return FCyclicReadVarItemList.at(static_cast<std::size_t>(FSafetyIOStartIndex + Index));
}

TVarItem* TControlPanelService::SafetyStatesVarAtIndex(int Index) const {
  return FCyclicReadVarItemList.at(static_cast<std::size_t>(FSafetyStatesStartIndex + Index));
}

bool TControlPanelService::GetSafetyCyclicCommLost() const {
  // The pointer is looked up in the cyclic list before it is used, so a variable that is not read
  // cyclically reports no loss, whatever value it holds.
  const TVarItem* var = FSafetyCyclicCommLostVar;
  if (!var || std::find(FCyclicReadVarItemList.begin(), FCyclicReadVarItemList.end(), var) ==
                  FCyclicReadVarItemList.end())
    return false;
  const auto* number = dynamic_cast<const TIntVarItem*>(var);
  return number && number->GetFloatValue() == 1.0;
}

// ---- Additional variables ----

void TControlPanelService::AddVarToAddVarList(TVariableEntry* Variable) {
  auto* var = dynamic_cast<TVarItem*>(Variable);
  if (!var) return;
  // Variables with FMasterUPID 0 are not compared, as 0 does not tell them apart; several of them
  // can be in the list.
  const bool known =
      var->FMasterUPID != 0 && std::any_of(FAddVarList.begin(), FAddVarList.end(),
                                           [&](const TVarItem* v) { return v->FMasterUPID == var->FMasterUPID; });
  if (known) return;
  BeginBracket();
  FAddVarList.push_back(var);
  EndBracket();
}

void TControlPanelService::DeleteVarFromAddVarList(const TVarItem* Variable) {
  // Removal goes by caption, not by identity: if two variables share a caption, the first in the
  // list goes.
  if (Variable) DeleteVarfromAddVarListwithCaption(Variable->FCaption);
}

void TControlPanelService::DeleteVarfromAddVarListwithCaption(const AnsiString& Caption) {
  const auto it = std::find_if(FAddVarList.begin(), FAddVarList.end(), [&](const TVarItem* v) {
    return SameTextAnsi(v->FCaption, Caption);
  });
  if (it == FAddVarList.end()) return;
  BeginBracket();
  FAddVarList.erase(it);
  EndBracket();
}

// ---- The configuration data ----

TCPDataInterFace::TCPDataInterFace(TControlPanelService* AOwner) : FOwner(AOwner) {}

AnsiString TCPDataInterFace::GetTypeName(int AIndex) const {
  if (AIndex != 0) throw Exception("index out of bounds");
  return "ControlPanel";
}

void TCPDataInterFace::GetDataInfo(int AIndex, TDataItem* ADataItem) {
  ADataItem->SetDataPath(u"ControlPanel");
  // GetTypeName raises for an index other than 0, so this method does too.
  ADataItem->SetTypeName(AnsiToWide(GetTypeName(AIndex)));
  ADataItem->SetDataName(u"Variable List");
  ADataItem->SetVersion(1);
}

void TCPDataInterFace::Execute(TExecuteControl* ExecCtrl) {
  switch (ExecCtrl->Command()) {
    case dcGetData: {
      TSLDictionary& item = *static_cast<TDataItem*>(ExecCtrl->Data())->DataDict();
      auto data = MakeRef<TSLArray>();
      // Each variable is saved as the decimal text of its UPID, for example 6044 as "6044", in
      // list order.
      for (const TVarItem* var : FOwner->FAddVarList)
        data->AddObject(MakeRef<TSLString>(AnsiToWide(IntToStr(var->FMasterUPID))).get());
      if (item.NameExists(u"Data")) item.RemoveObject(u"Data");
      item.AddObject(u"Data", data.get());
      break;
    }
    case dcPutData: {
      const TDataItem& item = *static_cast<TDataItem*>(ExecCtrl->Data());
      // The cast comes before the clear, so data of the wrong type raises while the present list
      // is still whole.
      const auto& data = *CheckedCast<TSLArray>(item.DataDict()->GetObjWithName(u"Data"));
      FOwner->FAddVarList.clear();
      for (int i = 0; i < data.Count(); ++i) {
        // A text that is no number and a UPID this drive does not know are skipped, so a list from
        // another drive loads as far as it fits. AddVarToAddVarList drops repeated UPIDs.
        const auto upid = TryStrToInt64(WideToAnsi(CheckedCast<TSLString>(data.GetObjAtIndex(i))->StringValue()));
        if (TVarItem* var = upid ? FOwner->FVariableService->FindVarWithDeviceUPID(static_cast<std::int32_t>(*upid))
                                 : nullptr)
          FOwner->AddVarToAddVarList(var);
      }
      break;
    }
    case dcBegin: FOwner->Provider().BeginUpdate(); break;
    case dcEnd: FOwner->Provider().EndOfUpdate(); break;
    default: break;
  }
  // Reached also for commands that do nothing here; an exception above leaves the status as it
  // was.
  ExecCtrl->SetStatus(0);
}

}  // namespace vt
