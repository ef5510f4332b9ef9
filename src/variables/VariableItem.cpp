// The variable base and the integer items; see VariableItem.h.
#include "variables/VariableItem.h"

#include <algorithm>
#include <utility>

#include "devices/ModelTree.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterService.h"
#include "parameters/UnitService.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/ApplicationState.h"
#include "sl/values/Collections.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Marks a UPID-scaled value in "AdditionalFunction".
constexpr std::string_view UPIDScalePrefix = "UPIDSCALE:";

std::int32_t IntOf(const TSLNamedCollection& Record, const char16_t* Name) {
  return static_cast<std::int32_t>(Record.GetIntWithName(Name));
}

AnsiString TextOf(const TSLNamedCollection& Record, const char16_t* Name) {
  return WideToAnsi(Record.GetStrWithName(Name));
}

}  // namespace

int StrToVarType(const AnsiString& Name) {
  static const std::pair<const char*, int> codes[] = {
      {"SINT16", 1},     {"UINT16", 2},       {"SINT32", 3},       {"UINT32", 4},        {"SINT48", 5},
      {"UINT48", 6},     {"BOOL16", 7},       {"STRING", 8},       {"BOOL", 10},         {"SINT8", 11},
      {"UINT8", 12},     {"ENUMDIR16", 13},   {"ENUMCHILD16", 14}, {"ENUMDIR8", 15},     {"ENUMCHILD8", 16},
      {"FLOATIEEE754", 17}, {"ENUMDIR32", 18}, {"ENUMCHILD32", 19}, {"SINT64", 20},      {"UINT64", 21},
      {"DOUBLEIEEE754", 22}};
  const AnsiString upper = UpperCaseAnsi(Name);
  for (const auto& [text, code] : codes)
    if (upper == text) return code;
  return 0;
}

// ---- TVarItem ----

TVarItem::TVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
    : FVarSourceType(ASourceType), FOwner(AOwner), FParent(AParent) {}

void TVarItem::ClearConfig() {
  FCaption.clear();
  FUUID = -1;
  FDeviceUPID = -1;
  FValid = false;
}

void TVarItem::SetDataLength(int Length) {
  FData.resize(static_cast<std::size_t>(std::max(Length, 0)), '\0');
}

void TVarItem::SetDataCache(const std::string& Bytes) {
  std::string data = Bytes.substr(0, FData.size());
  data.resize(FData.size(), '\0');
  if (data == FData && FValid) return;
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  FData = std::move(data);
  FValid = true;
}

const TDeviceUnit* TVarItem::GetDevUnit() const {
  if (FVarSourceType == vstMemory) return nullptr;
  const TUnitService* units = FOwner->UnitService();
  if (!units) return nullptr;
  const TDeviceUnit& unit = units->GetUnitWithUUID(FUUID);
  return &unit == &TDeviceUnit::Neutral() ? nullptr : &unit;
}

double TVarItem::GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID) {
  const TParameterService* parameters = FOwner->ParameterService();
  if (!parameters) return 1.0;
  return UnitUPIDFactor(*parameters, Info, UnitUUID, true, (FAppFlags & AppGearScaled) != 0, FGearUsed);
}

AnsiString TVarItem::GetStrVarProp(std::int32_t Ident) const {
  switch (Ident) {
    case VarPropCaption: return FCaption;
    case VarPropDisplayMode: return FDisplayMode;
    case VarPropUPID:
      return ApplicationState().UPIDDispMode == "HEX" ? Format("%4.4x", FDeviceUPID) + "h" : IntToStr(FDeviceUPID);
    default: return {};
  }
}

bool TVarItem::CanRead(std::uint8_t Mask) const {
  return (Mask & FPermission) != 0 && FParent && (Mask & FParent->FPermission) != 0;
}

int TVarItem::GetVarType() const { return StrToVarType(FVarType); }

void TVarItem::ReadCommonConfig(const TSLNamedCollection& Record) {
  if (Record.NameExists(u"Caption")) FCaption = TextOf(Record, u"Caption");
  if (Record.NameExists(u"AddrUsage")) FAddrUsage = static_cast<std::uint16_t>(IntOf(Record, u"AddrUsage"));
  if (Record.NameExists(u"Permission")) FPermission = static_cast<std::uint8_t>(IntOf(Record, u"Permission"));
  if (Record.NameExists(u"VarType")) FVarType = TextOf(Record, u"VarType");
  FHelpKeyWord = Record.NameExists(u"HelpKeyWord") ? TextOf(Record, u"HelpKeyWord") : AnsiString("0");
  if (FVarSourceType != vstDrive) return;
  FMasterUPID = IntOf(Record, u"UPID");
  FDeviceUPID = Record.NameExists(u"DEVICE_UPID") ? IntOf(Record, u"DEVICE_UPID") : FMasterUPID;
}

// ---- TIntVarItem ----

TIntVarItem::TIntVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int Width)
    : TVarItem(AOwner, AParent, ASourceType) {
  SetDataLength(Width);
}

void TIntVarItem::SetConfig(const TSLNamedCollection& Record) {
  ClearConfig();
  ReadCommonConfig(Record);
  if (Record.NameExists(u"DisplayMode")) FDisplayMode = TextOf(Record, u"DisplayMode");
  if (Record.NameExists(u"Data")) SetDataCache(TextOf(Record, u"Data"));
  FIsUPIDScaled = false;
  if (Record.NameExists(u"AdditionalFunction")) {
    const AnsiString text = TextOf(Record, u"AdditionalFunction");
    if (UpperCaseAnsi(text.substr(0, UPIDScalePrefix.size())) == UPIDScalePrefix) {
      FUPIDScaleUPID = static_cast<std::int32_t>(StrToInt64(text.substr(UPIDScalePrefix.size())));
      FIsUPIDScaled = true;
    }
  }
  if (FVarSourceType != vstDrive) return;
  for (const auto& [name, field] : {std::pair{u"DefValue", &FDefaultValue}, std::pair{u"MinValue", &FMinValue},
                                    std::pair{u"MaxValue", &FMaxValue}, std::pair{u"UUID", &FUUID}})
    if (Record.NameExists(name)) *field = IntOf(Record, name);
}

}  // namespace vt
