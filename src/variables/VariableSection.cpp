// Variable sections; see VariableSection.h.
#include "variables/VariableSection.h"

#include <algorithm>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/objects/FreedNotice.h"
#include "variables/EnumVariables.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace vt {

// The node comes from the tree the owner's device belongs to and points back to this section,
// which is why the destructor calls ForgetData before letting it go. It has no parent yet: AddDir
// or CreateDir hangs it in place.
TDirItem::TDirItem(TVariableService* AOwner, const AnsiString& AName, const AnsiString& ACaption,
                   std::uint8_t APermission, bool AUserDefined)
    : FUserDefined(AUserDefined), FCaption(ACaption), FPermission(APermission), FName(AName), FOwner(AOwner) {
  FModel = AOwner->Device()->Model()->Owner()->NewItem(TModelData(this));
  FModel->SetCaption(ACaption);
  FModel->SetImageIndex(VariableSectionImage);
  SetFlag(dfCreated);
  FPropList.FObjType = "Variable Section";
  auto* name = FPropList.Add<TStringProperty>("Name");
  name->Setup([this](TPropertyObject, std::int32_t) { return FCaption; }, nullptr, 0);
  name->FReadOnly = true;
}

TDirItem::~TDirItem() {
  TFreedNotice<TDirItem>::Tell(this);
  FVarList.clear();
  FDeletedVars.clear();
  // Subsections are freed here and not with the members after this body: each one's destructor
  // takes its node out of its parent node, which is this section's FModel, and that must still be
  // held then.
  FDirList.clear();
  // The trees show the node until their next update: a click, a drop or a search there
  // finds no section instead of a freed one.
  FModel->ForgetData();
  // Released also without a parent: the node must not outlive the section it names.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

TVariableReadService* TDirItem::Owner() const { return FOwner; }

// ---- Variables ----

TVarItem* TDirItem::CreateVar(const AnsiString& AName, const AnsiString& ACaption, const AnsiString& ATypeName,
                              int AIndex, std::uint8_t ASourceType) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  // The class look-up raises for an unknown type name before the list or the change info is
  // touched, so such a call leaves the section as it was.
  std::unique_ptr<TVarItem> item = VariableManager()->GetVariableClass(ATypeName)(FOwner, this, ASourceType);
  item->FCaption = ACaption;
  item->FName = AName;
  item->FVarType = ATypeName;
  TVarItem* result = item.get();
  // A position past the end is cut to an append. With three variables, AIndex 0 inserts at
  // position 1, and AIndex 7 gives min(8, 3), the end.
  const auto at = AIndex < 0 ? FVarList.end() : FVarList.begin() + std::min<std::ptrdiff_t>(AIndex + 1, GetCount());
  FVarList.insert(at, std::move(item));
  FOwner->AddChangeInfo(vciCreated);
  return result;
}

namespace {

// What a variable watching Parameter is made of: its class and its record; no class for
// a parameter that is no value.
struct TParameterVariable {
  AnsiString Class;
  TRef<TSLDictionary> Record = MakeRef<TSLDictionary>();
};

TParameterVariable DescribeParameter(TParameter* Parameter, TUnitSystem System) {
  TParameterVariable v;
  TSLDictionary& r = *v.Record;
  // Each branch that recognises the parameter comes through here, which writes the type to the
  // record and to Class alike. A parameter no branch takes keeps Class empty, and CreateVarFromPar
  // makes nothing of it.
  const auto kind = [&](const AnsiString& Mode, const AnsiString& Type) {
    r.SetStrWithName(u"DisplayMode", AnsiToWide(Mode));
    r.SetStrWithName(u"VarType", AnsiToWide(Type));
    v.Class = Type;
  };
  if (auto* integer = dynamic_cast<TGenericIntParameter*>(Parameter)) {
    kind(integer->GetDisplayModeStr(), integer->TypeStr());
    const TUnitInfo info = integer->DeviceUnit().GetUnitInfo(System);
    r.SetFloatWithName(u"Scale", info.Scale);
    r.SetFloatWithName(u"Offset", info.Offset);
    r.SetStrWithName(u"UnitStr", integer->DeviceUnit().Name());
    r.SetIntWithName(u"MinValue", integer->GetMinValueInt());
    r.SetIntWithName(u"MaxValue", integer->GetMaxValueInt());
    r.SetIntWithName(u"DefValue", integer->GetDefaultValue());
    r.SetIntWithName(u"UUID", integer->UUID());
  } else if (Parameter->IsString()) {
    kind(Parameter->GetDisplayModeStr(), Parameter->TypeStr());
    r.SetIntWithName(u"MaxSize", Parameter->GetSize());
    r.SetStrWithName(u"Value", u"");
  } else if (Parameter->IsBoolean() && !Parameter->IsChild()) {
    kind(Parameter->GetDisplayModeStr(), Parameter->TypeStr());
  } else if (dynamic_cast<TRadioDir16Parameter*>(Parameter) || dynamic_cast<TRadioDirBitParameter*>(Parameter)) {
    kind("DEC", "UInt16");
  } else if (dynamic_cast<TRadioDir32Parameter*>(Parameter)) {
    kind("DEC", "UInt32");
  }
  return v;
}

}  // namespace

TVarItem* TDirItem::CreateVarFromPar(TParameter* Parameter, std::uint8_t ASourceType) {
  if (!Parameter) return nullptr;
  const TUnitService* units = FOwner->UnitService();
  TParameterVariable v = DescribeParameter(Parameter, units ? units->GetUnitSystem() : usSI);
  if (v.Class.empty()) return nullptr;
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  TSLDictionary& r = *v.Record;
  std::uint8_t permission = Parameter->Permission();
  // Only a live value may be written as a variable.
  if (!(Parameter->AddrUsage() & VarAddrUsageLive)) permission &= static_cast<std::uint8_t>(~VarWriteBits);
  r.SetIntWithName(u"Permission", permission);
  r.SetIntWithName(u"AddrUsage", Parameter->AddrUsage());
  r.SetIntWithName(u"UPID", Parameter->MasterUPID());
  // The variable travels under the parameter's device UPID.
  if (Parameter->UPID() != Parameter->MasterUPID()) r.SetIntWithName(u"DEVICE_UPID", Parameter->UPID());
  // The UPID is padded to four hex digits: a parameter captioned Speed with UPID 26 becomes
  // "Speed_(001ah)".
  const AnsiString caption = Parameter->Caption() + "_(" + Format("%4.4x", Parameter->UPID()) + "h)";
  r.SetStrWithName(u"Caption", AnsiToWide(caption));
  // The name is the master UPID in decimal, the form in which UPIDReference and DeviceOfMasterUPID
  // ask FindVariable for it.
  TVarItem* item = CreateVar(IntToStr(Parameter->MasterUPID()), caption, v.Class, -1, ASourceType);
  item->SetConfig(r);
  item->PropList().SetInfoStr(Parameter->PropList());
  return item;
}

TVarItem* TDirItem::CreateVarCopy(const TVarItem* AVar) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  // The copy gets the source's type name and hence the same registered class; the cast that adds
  // an enumeration's children below depends on that.
  TVarItem* item = CreateVar(AVar->GetVarName(), AVar->FCaption, AVar->FVarType, -1, AVar->FVarSourceType);
  item->SetConfig(*AVar->GetConfig());
  // This comes after SetConfig, so that whatever the configuration set, the copy starts as not
  // valid.
  item->ClearFlag(vfValid);
  item->PropList().SetInfoStr(AVar->PropList());
  item->FIsUPIDScaled = AVar->FIsUPIDScaled;
  item->FUPIDScaleUPID = AVar->FUPIDScaleUPID;
  // An enumeration without its children could take no entry.
  if (const auto* source = dynamic_cast<const TEnumDirVarItem*>(AVar))
    for (const TEnumChildVarItem* child = source->FirstChild(); child; child = child->FNext.get())
      static_cast<TEnumDirVarItem*>(item)->AddChild(child->FChildName, child->FChildValue, child->FPermission);
  return item;
}

TVarItem* TDirItem::FindVar(const AnsiString& AName) const {
  for (const auto& item : FVarList)
    if (item->GetVarName() == AName) return item.get();
  return nullptr;
}

TVarItem* TDirItem::FindVarwithCaption(const AnsiString& ACaption) const {
  for (const auto& item : FVarList)
    if (item->FCaption == ACaption) return item.get();
  return nullptr;
}

TVarItem* TDirItem::FindVarWithDeviceUpid(std::int32_t UPID) const {
  for (const auto& item : FVarList)
    if (item->FDeviceUPID == UPID) return item.get();
  return nullptr;
}

TVarItem* TDirItem::GetVarItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw Exception(AnsiString(ClassName()) + ".GetVarItem: index out of bounds");
  return FVarList[static_cast<std::size_t>(Index)].get();
}

const AnsiString& TDirItem::GetVarName(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Exception(AnsiString(ClassName()) + ".GetVarName: VarIndex out of bounds");
  return FVarList[static_cast<std::size_t>(Index)]->FCaption;
}

// ---- Subsections ----

TDirItem* TDirItem::GetDirItem(int Index) const {
  if (Index < 0 || Index >= GetDirCount())
    throw Exception(AnsiString(ClassName()) + ".GetDirItem: index out of bounds");
  return FDirList[static_cast<std::size_t>(Index)].get();
}

void TDirItem::AddDir(std::unique_ptr<TDirItem> ADir) {
  if (!ADir) return;
  ADir->FParent = this;
  FModel->AddChild(ADir->FModel);
  FDirList.push_back(std::move(ADir));
}

// ---- Reading ----

void TDirItem::MarkRequest() {
  // A pass works from the top down and enters a section only when its FUpdateRequest is set. A
  // request in a section at depth 3 therefore also marks the two around it; otherwise PutSection
  // would not reach it.
  for (TDirItem* dir = this; dir; dir = dir->FParent) dir->FUpdateRequest = true;
  FOwner->SetUpdateRequest();
}

void TDirItem::RequestRead(int First, int Last, int Mode) {
  // During a pass FMultString and the range describe the telegram under way, and GetData splits
  // its answer by them; changing them now would hand bytes to the wrong variables.
  if (FOwner->UpdateRunning()) throw Exception("internal error");
  // With 12 variables, 0 and 0 become 0 to 11. In an empty section Last becomes -1 and the loop
  // adds nothing.
  if (First == 0 && Last == 0) Last = GetCount() - 1;
  if (Mode == SectionReadRAM) FMultString.assign(1, '\x12');
  if (Mode == SectionReadROM) FMultString.assign(1, '\x11');
  for (int i = std::max(First, 0); i <= Last && i < GetCount(); ++i) {
    const std::int32_t upid = FVarList[static_cast<std::size_t>(i)]->FDeviceUPID;
    // Only the low 16 bits travel, low byte first: UPID 0x1234 adds 0x34, then 0x12.
    FMultString += static_cast<char>(upid & 0xFF);
    FMultString += static_cast<char>((upid >> 8) & 0xFF);
  }
  // The answer is split over the range just asked for, whoever set it before.
  FDataStart = First;
  FDataEnd = Last;
  MarkRequest();
}

// The string is left in place, because TakeSection asks HasMultiRead to know that an answer is
// due; GetData empties it when the answer is taken.
void TDirItem::SetData(TTalkActor& Actor, const TBasicTalkService& Talk) const {
  Talk.FGetParWithUPID->Put(Actor, FMultString, 0);
}

// The end is cut to the present list, which Clear may have emptied since the request. With 10
// variables, FDataEnd 0 gives 9, 4 gives 4 and 25 gives 9.
int TDirItem::LastListed() const { return std::min(FDataEnd == 0 ? GetCount() - 1 : FDataEnd, GetCount() - 1); }

void TDirItem::GetData(TActorCursor& Answers, const TBasicTalkService& Talk) {
  // One answer is taken for the one request SetData put, failed or not, so that the answers of the
  // sections after this one stay in step.
  const TTalkActor& actor = Answers.Take();
  const bool answered = actor.GetResult() == 0;
  const std::string data = answered ? Talk.FGetParWithUPID->GetResponse(actor) : std::string();
  std::size_t at = 0;
  for (int i = std::max(FDataStart, 0); i <= LastListed(); ++i) {
    TVarItem* item = FVarList[static_cast<std::size_t>(i)].get();
    std::size_t size = item->GetDataCache().size();
    // A string's length comes from its declared size instead of its cache: from the first variable
    // in the whole service with this device UPID, else from the parameter, else 0. The lower bound
    // of 0 keeps a negative size from turning into a huge unsigned one.
    if (item->GetVarType() == VarTypeString) {
      const TVarItem* first = FOwner->FindVarWithDeviceUPID(item->FDeviceUPID);
      const TParameterService* parameters = FOwner->ParameterService();
      TParameter* parameter = parameters ? parameters->FindParameterWithDeviceUPID(item->FDeviceUPID) : nullptr;
      size = static_cast<std::size_t>(std::max(first ? first->FMaxSize : parameter ? parameter->GetSize() : 0, 0));
    }
    // A failed answer, or one too short for this variable, leaves it without a value;
    // nothing after it is read from the wrong place.
    if (!answered || at + size > data.size()) {
      item->ClearFlag(vfValid);
      item->SetFlag(vfReadFailed);
      // Moving to the end fails every later variable that needs a byte. With 5 bytes for sizes 2,
      // 4 and 1, the first gets bytes 0 and 1, the second would need 6, and the third fails as
      // well although bytes were left.
      at = data.size();
      continue;
    }
    item->SetDataCache(data.substr(at, size));
    item->ClearFlag(vfReadFailed);
    at += size;
  }
  FMultString.clear();
}

void TDirItem::ClearPass() {
  // Only this section's own variables are covered; the service reaches the subsections by calling
  // ClearPass through ForEachSection. The range is marked before the string is cleared, since
  // HasMultiRead tests the string.
  for (auto& item : FVarList) item->ClearExecution();
  // A list read that got no answer leaves its range unread.
  if (HasMultiRead())
    for (int i = std::max(FDataStart, 0); i <= LastListed(); ++i)
      FVarList[static_cast<std::size_t>(i)]->SetFlag(vfReadFailed);
  FMultString.clear();
  FUpdateRequest = false;
}

void TDirItem::DropRequests() {
  for (auto& item : FVarList) {
    // The failed mark depends on the read request, so it is set before the request is cleared. A
    // dropped write gets no mark here.
    if (item->CheckFlag(vfReadReq)) item->SetFlag(vfReadFailed);
    item->ClearFlag(vfReadReq);
    item->ClearFlag(vfWriteReq);
  }
  ClearPass();
}

// ---- Life ----

void TDirItem::Clear() {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  for (auto& item : FVarList) {
    item->SetFlag(vfDeleted);
    // Moved, not freed: pointers that clients hold stay good through the notification, until
    // UpdateDone empties FDeletedVars.
    FDeletedVars.push_back(std::move(item));
  }
  FVarList.clear();
  FOwner->AddChangeInfo(vciDeleted);
}

void TDirItem::Delete() {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  // Unlike in Clear, the variables stay in the list, so clients still find the section whole when
  // they are notified. Subsections are not marked; they go with the section that owns them.
  for (auto& item : FVarList) item->SetFlag(vfDeleted);
  SetFlag(dfDeleted);
  FOwner->AddChangeInfo(vciDirChange);
}

void TDirItem::UpdateDone() {
  // The clients have been notified by now. What is marked deleted is erased before the others'
  // marks are cleared and, further down, before the descent, so only remaining subsections are
  // visited.
  std::erase_if(FVarList, [](const auto& Item) { return Item->CheckFlag(vfDeleted); });
  FDeletedVars.clear();
  for (auto& item : FVarList)
    for (TVarFlag flag : {vfCreated, vfModified, vfChanged}) item->ClearFlag(flag);
  ClearFlag(dfCreated);
  ClearFlag(dfModified);
  std::erase_if(FDirList, [](const auto& Dir) { return Dir->CheckFlag(dfDeleted); });
  for (auto& dir : FDirList) dir->UpdateDone();
}

// The range test comes first because shifting by a negative or too large count is undefined.
// dfDeleted, value 2, tests mask 4.
bool TDirItem::CheckFlag(int Flag) const { return Flag >= 0 && Flag <= 7 && (FFlagSet & (1u << Flag)) != 0; }

void TDirItem::SetInfoStrings(const TSLNamedCollection& Record) { AddHelpTexts(FPropList, Record); }

}  // namespace vt
