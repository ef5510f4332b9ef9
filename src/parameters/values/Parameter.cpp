// Parameter nodes; see Parameter.h.
#include "parameters/values/Parameter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/SiblingServices.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/ParameterTelegrams.h"
#include "parameters/values/DirectoryParameters.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Parameters the unit factor reads.
constexpr std::int32_t RotaryOnUPID = 4504;
// RotaryValue returns the value of this UPID. The partner below only has to exist and be a float;
// its number is not used.
constexpr std::int32_t RotaryValueUPID = 4505;
constexpr std::int32_t RotaryPartnerUPID = 4506;
// Factor UPIDs the gear ratio divides, multiplies, multiplies squared.
constexpr std::int32_t GearDividedFactor = 0x0801;
constexpr std::int32_t GearTimesFactor = 0x0803;
constexpr std::int32_t GearSquaredFactor = 0x0804;
// The high half of a factor lies this far above its low half.
constexpr std::int32_t FactorHighOffset = 4;

bool OneOf(std::int32_t Value, std::initializer_list<std::int32_t> List) {
  return std::find(List.begin(), List.end(), Value) != List.end();
}

}  // namespace

// No unit stands in both this list and the one of RotaryDividedUnit, so a factor gets at most one
// rotary correction.
bool RotaryMultipliedUnit(std::int32_t UnitUUID) { return OneOf(UnitUUID, {5, 6, 7, 29, 48, 49, 50, 84}); }
bool RotaryDividedUnit(std::int32_t UnitUUID) { return OneOf(UnitUUID, {17, 18, 19, 20, 22, 23, 24}); }

// The name is compared without regard to case. A name that matches none of the three, the empty
// one included, gets the guest mask.
std::uint8_t UserLevelMask(std::u16string_view UserName) {
  const WideString user = UpperCaseWide(UserName);
  if (user == u"USER") return UserMask;
  if (user == u"SERVICE") return ServiceMask;
  if (user == u"DEVELOPER") return DeveloperMask;
  return GuestMask;
}

// ReadRecord has to run before SetValueExists, which decides from the address usage the record
// supplies. A node without a record can only be read.
TParameter::TParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord) : FOwner(AOwner) {
  if (ARecord)
    ReadRecord(*ARecord);
  else
    FPermission = PermissionRead;
  // The node belongs to the tree added last, so the owner must add the tree's name before it
  // builds the nodes. With an empty list the cast gives 255, which GetTree answers with an empty
  // text.
  FTreeIndex = static_cast<std::uint8_t>(FOwner->TreeList().size() - 1);
  FPropList.FObjType = "Parameter";
  if (ARecord) SetInfoStrings(*ARecord);
  SetValueExists();
}

// A node owns its children, and through their destructors the whole subtree. It does not take
// itself out of its parent's chain; DeleteChildrenAfter cuts the chain before it deletes.
TParameter::~TParameter() {
  for (TParameter* child = FChild; child;) {
    TParameter* next = child->FNext;
    delete child;
    child = next;
  }
}

void TParameter::ReadRecord(const TSLNamedCollection& ARecord) {
  FMasterUPID = CheckedIntWithName<std::int32_t>(ARecord, u"UPID");
  // Telegrams carry this UPID, while the array lookup compares the master UPID. Without an entry
  // of its own in the record the two are equal.
  FUPID = ARecord.NameExists(u"DEVICE_UPID") ? CheckedIntWithName<std::int32_t>(ARecord, u"DEVICE_UPID")
                                              : FMasterUPID;
  FLevel = CheckedIntWithName<std::uint8_t>(ARecord, u"Level");
  FCaption = WideToAnsi(ARecord.GetStrWithName(u"Caption"));
  FPermission = CheckedIntWithName<std::uint8_t>(ARecord, u"Permission");
  FHelpKeyWord = ARecord.NameExists(u"HelpKeyWord") ? WideToAnsi(ARecord.GetStrWithName(u"HelpKeyWord")) : "0";
  FAppFlags = ARecord.NameExists(u"AppFlags") ? CheckedBitsWithName<std::int32_t>(ARecord, u"AppFlags") : 0;
  FAddrUsage = CheckedIntWithName<std::uint16_t>(ARecord, u"AddrUsage");
  if (ARecord.NameExists(u"DisplayMode")) FDisplayMode = WideToAnsi(ARecord.GetStrWithName(u"DisplayMode"));
  const WideString flag = ARecord.GetStrWithName(u"UseVFlag");
  // Only a flag that is named is asked for; with an empty name FUseVFlag keeps its initial value.
  if (!flag.empty()) FUseVFlag = FOwner->VisibilityController().GetFlag(flag);
  if (ARecord.NameExists(u"WizardUPIDList")) {
    const auto* list = CheckedCast<TSLArray>(ARecord.GetObjWithName(u"WizardUPIDList"));
    for (int i = 0; i < list->GetCount(); ++i) {
      const std::int64_t upid = CheckedCast<TSLLongint>(list->GetObjAtIndex(i))->GetLongintValue();
      FWizardUPIDList.push_back(CheckedInt<std::int32_t>(upid, u"WizardUPIDList"));
    }
  }
  // The two safety entries are optional one by one, and a missing one leaves the field at its
  // initial value.
  if (IsSafetyParameter()) {
    if (ARecord.NameExists(u"SafetyParameterPosition"))
      FSafetyParPosition = CheckedIntWithName<std::int32_t>(ARecord, u"SafetyParameterPosition");
    if (ARecord.NameExists(u"SafetyParameterID"))
      FSafetyParIndex = CheckedIntWithName<std::int32_t>(ARecord, u"SafetyParameterID");
  }
}

void TParameter::SetInfoStrings(const TSLNamedCollection& ARecord) {
  if (!ARecord.NameExists(u"HelpTextDict")) return;
  const auto* texts = CheckedCast<TSLNamedCollection>(ARecord.GetObjWithName(u"HelpTextDict"));
  for (int i = 0; i < texts->GetCount(); ++i) {
    const WideString language = texts->GetNameAtIndex(i);
    const AnsiString text = WideToAnsi(texts->GetStrWithName(language));
    // A language whose text is empty gets no entry in the list.
    if (!text.empty()) FPropList.AddInfoStringListItem(WideToAnsi(language), text);
  }
}

// Drives from protocol 0x60 with command set 3, or 0x5x with command set 2, say which
// parameters have a RAM value; older ones have one exactly where no ROM value is.
void TParameter::SetValueExists() {
  FROMValueExists = (FAddrUsage & AddrRomRead) != 0;
  const auto* talk = FOwner->Device()->Sibling<TTalkServiceLink>("TalkService");
  // Without a talk service both versions count as 0, so the node is treated like one of an older
  // drive.
  const std::uint8_t protocol = talk ? talk->ProtocolVersion() : 0;
  const std::uint8_t commandSet = talk ? talk->CommandSetVersion() : 0;
  // The command set is tested per protocol family: set 2 is enough for protocol 0x5F but not for
  // 0x60, which needs 3.
  const bool reported =
      (protocol >= 0x60 && commandSet > 2) || (protocol >= 0x50 && protocol <= 0x5F && commandSet > 1);
  FRAMValueExists = reported ? (FAddrUsage & AddrRamRead) != 0 : !FROMValueExists;
}

void TParameter::Abstract() { throw Exception("Abstract Error"); }

// The base node holds no float. RotaryValue tests IsFloat32 before it calls this.
double TParameter::GetFloatValue() { throw EInvalidCast(); }

void TParameter::GetUnit(double& Scale, TUnitStr& Unit, TUnitSystem System) {
  Scale = 1.0;
  Unit = TUnitStr();
}

// The base node sends nothing and drops OnResponse, so a caller must not wait for the event.
void TParameter::RequestModify(TTalkActor* Actor, TBasicTalkService* TalkService, TActorEvent OnResponse) { Beep(); }

void TParameter::ProcessModify(TTalkActor* Actor, TBasicTalkService* TalkService, TDeviceType Type) { Beep(); }

// If the address usage allows no read, no telegram goes out and OnResponse is never called.
// ProcessValueUpdate derives the mode again from the same field, so the field must not change
// between request and answer.
void TParameter::RequestValueUpdate(TActorEvent OnResponse) {
  if (const auto mode = ReadModeOf(FAddrUsage))
    FOwner->GetRequest(ParameterPayload(*mode, FUPID), std::move(OnResponse));
}

// Decoding fills the pending value only. On a false result the caller commits nothing, and the
// committed value stays as it was.
bool TParameter::TakeAnswer(const TTalkActor& Actor) {
  const std::string data = FOwner->GetResponse(Actor);
  if (DecodePendingValue(data)) return true;
  LogError(Format("%s.ProcessUpdate: the answer for UPID %4.4xh holds %d bytes, not the %d of '%s'", ClassName(), FUPID,
                  static_cast<int>(data.size()), GetSize(), AnsiString(FCaption)));
  return false;
}

// The answer is decoded only after the mode and the status have passed. False means that nothing
// was committed.
bool TParameter::ProcessValueUpdate(TTalkActor* Actor) {
  const auto mode = ReadModeOf(FAddrUsage);
  if (!mode || Actor->GetResult() != ParStatusOk || !TakeAnswer(*Actor)) return false;
  CommitRead();
  // A value read from RAM is also the RAM value. The copy takes it from the pending value, which
  // must still hold the answer here.
  if (*mode == GetModeRAM) CopyTempRAMToData();
  return true;
}

// The pending value is encoded now, so it has to be set before the call. Without a write mode
// nothing is sent and OnResponse is not called.
void TParameter::RequestValueModify(TActorEvent OnResponse) {
  if (const auto mode = WriteModeOf(FAddrUsage))
    FOwner->SetRequest(ParameterPayload(*mode, FUPID, EncodePendingValue()), std::move(OnResponse));
}

void TParameter::ProcessValueModify(TTalkActor* Actor, TDeviceType Type) {
  const bool writable = WriteModeOf(FAddrUsage).has_value();
  // Offline, the value is committed without an answer and even without a write mode, and Actor is
  // not touched. Online, it takes a write mode and a good status; any other type commits nothing.
  if (Type != dtOffline && (Type != dtOnline || !writable || Actor->GetResult() != ParStatusOk)) return;
  CommitWrite();
  // Written to the working memory while the drive runs, the value is in use at once.
  if ((FAddrUsage & AddrWriteWhileRunning) && (FAddrUsage & AddrRamWrite)) CopyTempRAMToData();
}

// Update, Modify and Invalidate of a child act on its direct parent, so the parent and its
// children are handled as one.
TParameter* TParameter::TransactionNode() { return IsChild() ? FParent : this; }

void TParameter::Update(TServiceClient* Client) { FOwner->ParameterUpdate(TransactionNode(), Client); }

void TParameter::Modify(TServiceClient* Client) { FOwner->ParameterModify(TransactionNode(), Client); }

void TParameter::Invalidate(TServiceClient* Client) { FOwner->ParameterInvalidate(TransactionNode(), Client); }

TParameter* TParameter::LastChild() const {
  TParameter* child = FChild;
  while (child && child->FNext) child = child->FNext;
  return child;
}

// Takes ownership and appends at the end. The child arrives as a leaf because its links are
// cleared, so its own children must be added after this call. Its level follows the parent's and
// replaces the one from its record.
void TParameter::AddChild(std::unique_ptr<TParameter> Child) {
  TParameter* child = Child.release();
  child->FParent = this;
  child->FLevel = static_cast<std::uint8_t>(FLevel + 1);
  child->FNext = nullptr;
  child->FChild = nullptr;
  if (TParameter* last = LastChild())
    last->FNext = child;
  else
    FChild = child;
}

// Last must be a child of this node; null deletes all children. The chain is cut off first, so the
// node never points at a child being deleted.
void TParameter::DeleteChildrenAfter(TParameter* Last) {
  TParameter*& first = Last ? Last->FNext : FChild;
  for (TParameter* child = std::exchange(first, nullptr); child;) delete std::exchange(child, child->FNext);
}

// The UPID comes from the owner's index at FIndex, not from FUPID or FMasterUPID, so FIndex must
// match the node's place there.
std::int32_t TParameter::GetUPID() const { return FOwner->ParameterList().At(FIndex).UPID; }

AnsiString TParameter::GetTree() const {
  const auto& trees = FOwner->TreeList();
  return FTreeIndex < trees.size() ? trees[FTreeIndex] : AnsiString();
}

// Ancestors without a caption are left out: "Drive", an unnamed group and "Gain" give
// "Drive\Gain".
AnsiString TParameter::GetPath() const {
  AnsiString path = FCaption;
  for (const TParameter* node = FParent; node; node = node->FParent)
    if (!node->FCaption.empty()) path = node->FCaption.str() + "\\" + path;
  return path;
}

// The search starts at the parent, so a class directory finds the one around it and not itself.
TParameter* TParameter::GetClassRoot() const {
  for (TParameter* node = FParent; node; node = node->FParent)
    if (dynamic_cast<TClassDirParameter*>(node)) return node;
  return nullptr;
}

// Visits the subtree in depth-first order, parents before children, without recursion by climbing
// the parent links. The callback must not delete the node it is given, whose links are read
// afterwards; children it adds there are visited too.
void TParameter::ForEach(const TParameterCallback& Callback, bool IncludeRoot) {
  bool stop = false;
  if (IncludeRoot) Callback(this, stop);
  TParameter* node = FChild;
  while (node && node != this && !stop) {
    Callback(node, stop);
    if (node->FChild) {
      node = node->FChild;
      continue;
    }
    while (node != this && !node->FNext) node = node->FParent;
    // If the climb ended at the root, the loop condition ends the walk, so the root's own siblings
    // are not visited.
    if (node != this) node = node->FNext;
  }
}

// Direct children only. The next link is read after the callback, so the callback must leave the
// child alive.
void TParameter::ForEachChild(const TParameterCallback& Callback) {
  bool stop = false;
  for (TParameter* child = FChild; child && !stop; child = child->FNext) Callback(child, stop);
}

TParameter* TParameter::GetArrayFirst() const { return FOwner->FindParameter(GetUPID()); }

// Array elements are neighbours in the owner's index. The first entry that is not keyed or has
// another UPID ends the array.
TParameter* TParameter::GetArrayNext() const {
  const TParameterIndex& index = FOwner->ParameterList();
  if (FIndex + 1 >= index.Count()) return nullptr;
  const TParameterIndex::TEntry& next = index.At(FIndex + 1);
  return next.Keyed && next.UPID == FMasterUPID ? next.Node : nullptr;
}

// Counting starts at the first element, so every element gives the same number.
std::int32_t TParameter::GetArrayCount() const {
  std::int32_t count = 0;
  for (const TParameter* node = GetArrayFirst(); node; node = node->GetArrayNext()) ++count;
  return count;
}

namespace {

// The factor of UPIDs F (low half) and F + 4 (high half); none unless both are valid.
bool FactorOfUPIDs(const TParameterService& Service, std::int32_t F, double& Factor) {
  TParameter* low = Service.FindParameter(F);
  TParameter* high = Service.FindParameter(F + FactorHighOffset);
  if (!low || !high || !low->GetValid() || !high->GetValid()) return false;
  // The two halves are the bit pattern of a double: low 0 and high 0x3FF00000 give 1.0. The low
  // half must come widened with zeros, as the unsigned 32-bit class does; a sign extension would
  // change the high half.
  const std::uint64_t bits =
      static_cast<std::uint64_t>(low->GetIntValue()) + (static_cast<std::uint64_t>(high->GetIntValue()) << 32);
  std::memcpy(&Factor, &bits, sizeof Factor);
  return true;
}

// The gear ratio 2058 / 2057, when the gear switch or the value's own flag asks for it.
// A gear of 0 teeth on the motor side gives no ratio rather than an infinite one. A gear
// switch not read yet is off: its value would raise.
bool GearRatio(const TParameterService& Service, bool FollowsGearSwitch, bool GearScaled, double& Ratio,
               bool& GearUsed) {
  TParameter* gearOn = Service.FindParameter(GearOnUPID);
  const bool gear = gearOn && FollowsGearSwitch && gearOn->GetValid() && gearOn->GetBoolValue();
  GearUsed = false;
  // The value's own flag is enough, even if the gear switch is off or does not exist.
  if (!gear && !GearScaled) return false;
  TParameter* numerator = Service.FindParameter(GearNumeratorUPID);
  TParameter* denominator = Service.FindParameter(GearMotorSideUPID);
  if (!numerator || !denominator) return false;
  const auto divisor = static_cast<double>(denominator->GetIntValue());
  if (divisor == 0) return false;
  Ratio = static_cast<double>(numerator->GetIntValue()) / divisor;
  // A ratio of exactly 1 is still returned but does not count as a gear in use.
  GearUsed = Ratio != 1;
  return true;
}

}  // namespace

bool RotaryValue(const TParameterService& Service, double& Value) {
  TParameter* on = Service.FindParameter(RotaryOnUPID);
  // Validity is tested first because reading a value that is not valid raises. Any number other
  // than 1 means off.
  if (!on || !on->GetValid() || on->GetIntValue() != 1) return false;
  TParameter* value = Service.FindParameter(RotaryValueUPID);
  TParameter* partner = Service.FindParameter(RotaryPartnerUPID);
  if (!value || !partner) return false;
  // A parameter of the wrong type raises, while a missing one only means that there is no rotary
  // value.
  if (!value->IsFloat32() || !partner->IsFloat32()) throw EInvalidCast();
  Value = value->GetFloatValue();
  return true;
}

double UnitUPIDFactor(const TParameterService& Service, const TUnitInfo& Info, std::int32_t UnitUUID,
                      bool FollowsGearSwitch, bool GearScaled, bool& GearUsed) {
  const std::int32_t f = Info.FUPID;
  double factor = 1.0;
  if (FactorOfUPIDs(Service, f, factor)) {
    double ratio = 1.0;
    if (GearRatio(Service, FollowsGearSwitch, GearScaled, ratio, GearUsed)) {
      // With 3 and 2 teeth the ratio is 1.5: the first factor is divided by 1.5, the second
      // multiplied by 1.5 and the third by 2.25. Other factors stay unchanged.
      if (f == GearDividedFactor) factor /= ratio;
      if (f == GearTimesFactor) factor *= ratio;
      if (f == GearSquaredFactor) factor *= ratio * ratio;
    }
  }
  double rotary = 0;
  // The rotary correction does not depend on the factor UPIDs: if they gave nothing, it is applied
  // to 1.0.
  if (!RotaryValue(Service, rotary)) return factor;
  if (RotaryMultipliedUnit(UnitUUID)) factor *= rotary;
  // A rotary value of 0 would make the shown value infinite: no correction then.
  if (RotaryDividedUnit(UnitUUID) && rotary != 0) factor /= rotary;
  return factor;
}

double TParameter::GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID) {
  // The node's own validity is passed as the permission to follow the gear switch. Without a valid
  // value only AppGearScaled can bring in the gear.
  return UnitUPIDFactor(*FOwner, Info, UnitUUID, GetValid(), (FAppFlags & AppGearScaled) != 0, FGearUsed);
}

// The texts are those of Obj, which must be a TParameter since the cast is not checked. The
// parent's texts are empty at a root, and an unknown Ident gives an empty text.
AnsiString TParameter::GetStrVarProp(TPropertyObject Obj, std::int32_t Ident) {
  auto* node = static_cast<TParameter*>(Obj);
  const auto upidText = [](std::int32_t UPID) {
    // UPID 4504 reads "1198h" in hexadecimal and "4504" in decimal.
    return UPIDsInHex() ? Format("%4.4x", UPID) + "h" : Format("%d", UPID);
  };
  const TParameter* parent = node->FParent;
  switch (Ident) {
    case 1: return node->FCaption;
    case 2: return upidText(node->FUPID);
    case 3: return parent ? upidText(parent->FUPID) : AnsiString();
    case 4: return node->GetChildValueStr(ApplicationState().RawDataDispMode);
    case 5: return parent ? parent->FCaption.str() : AnsiString();
    default: return {};
  }
}

// The text is not stored and the node stays unchanged; the provider only gets a paired begin and
// end of an update.
void TParameter::SetStrVarProp(TPropertyObject Obj, std::int32_t Ident, const AnsiString& Text) {
  TServiceProvider& provider = FOwner->Provider();
  provider.BeginUpdate();
  provider.EndOfUpdate();
}

// Ident selects the case in GetStrVarProp. The callbacks keep a pointer to this node, so the
// property must not be used after the node is gone.
void TParameter::AddStringProperty(const AnsiString& AName, std::int32_t Ident) {
  auto* item = FPropList.Add<TStringProperty>(AName);
  item->Setup([this](TPropertyObject Obj, std::int32_t Id) { return GetStrVarProp(Obj, Id); },
              [this](TPropertyObject Obj, std::int32_t Id, const AnsiString& Text) { SetStrVarProp(Obj, Id, Text); },
              Ident);
  item->FReadOnly = true;
}

}  // namespace vt
