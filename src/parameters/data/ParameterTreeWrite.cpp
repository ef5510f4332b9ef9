// Writing a parameter data set into a drive, with its import warnings, and the parameter
// service's data interface "Parameters"; see ParameterTreeData.h.
#include <optional>
#include <unordered_map>
#include <vector>

#include "devices/Device.h"
#include "devices/ImportWarnings.h"
#include "devices/services/ModuleService.h"
#include "parameters/data/ParameterTreeData.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ChoiceParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/Compatibility.h"
#include "runtime/tasks/ExecuteControls.h"

namespace vt {

namespace {

constexpr std::size_t MaxValueText = 64;

void Warn(std::int32_t Type, const AnsiString& Path, std::int32_t UPID, const char* Text) {
  ImportWarnings().Add(Type, Path, UPID, Text);
}

void Warn(std::int32_t Type, TParameter* Node, const char* Text) {
  Warn(Type, Node->GetPath(), Node->MasterUPID(), Text);
}

constexpr const char* NotWrittenText = "The parameter could not be written to the destination system!";

// A value this side could not take (a hand-edited file, a conversion that fails) is a
// warning like a write the drive refuses, so the load cannot end as a plain success.
void NotSet(const AnsiString& Path, std::int32_t UPID, const std::exception& Error) {
  LogError("can't set parameter '" + Path + "': " + Error.what());
  Warn(iwWarning, Path, UPID, NotWrittenText);
}

// The class root's caption: a path's first part.
AnsiString ClassOfPath(const AnsiString& Path) { return Path.substr(0, Path.find('\\')); }

const TParameter* LevelOneFolder(const TParameter* Node) {
  while (Node && Node->Level() > 1) Node = Node->Parent();
  return Node;
}

bool Is64(const TParameter* Node) { return Node->IsUInt64() || Node->IsSInt64(); }

// 64-bit values travel as exact decimal raw values: a scaled text goes through a double.
AnsiString ValueMode(const TParameter* Node) { return Is64(Node) ? "DEC" : "SCALED"; }

AnsiString DefaultText(TParameter* Node, const AnsiString& Mode) {
  TValueRec value;
  Node->GetDefaultStr(value, usSI, Mode);
  return value.ValueStr.str();
}

// "...h" without its "h" as a hexadecimal number.
std::optional<std::int64_t> TryHexValue(const AnsiString& Text) {
  std::string_view digits(Text);
  if (!digits.empty()) digits.remove_suffix(1);
  const auto value = TryParseWhole<std::uint64_t>(digits, 16);
  if (!value) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

std::int64_t HexValue(const AnsiString& Text) {
  if (const auto value = TryHexValue(Text)) return *value;
  throw Exception("'" + Text + "' is not a valid integer value");
}

template <class... Classes>
bool IsAnyOf(TParameter* Node) {
  return (... || (dynamic_cast<Classes*>(Node) != nullptr));
}

// Whether Text is a number where the node's type reads one: 64-bit integers as
// hexadecimal digits before an "h", other integers and floats as decimal numbers (floats
// also as the texts this program writes for the patterns that are none), booleans as a
// truth value, radio and enumeration directories as their option's number or empty.
bool ReadsAsNumber(TParameter* Node, const AnsiString& Text) {
  if (Node->IsInteger()) return Is64(Node) ? TryHexValue(Text).has_value() : TryStrToFloat(Text).has_value();
  if (Node->IsFloat()) {
    const AnsiString upper = UpperCaseAnsi(Text);
    return TryStrToFloat(Text) || upper == "NAN" || upper == "INF" || upper == "-INF";
  }
  if (Node->IsBoolean()) {
    const AnsiString upper = UpperCaseAnsi(Text);
    return upper == "TRUE" || upper == "FALSE" || upper == "1" || upper == "0" || upper == "ON" || upper == "OFF";
  }
  if (IsAnyOf<TRadioDir8Parameter, TRadioDir16Parameter, TRadioDir32Parameter, TRadioDirBitParameter,
              TEnumDir8Parameter, TEnumDir16Parameter, TEnumDir32Parameter>(Node))
    return Text.empty() || TryStrToInt64(Text).has_value();
  return true;  // texts
}

// Compares raw values as the parameter's type does: unsigned 64-bit values unsigned.
bool RawLess(std::int64_t A, std::int64_t B, bool Unsigned) {
  return Unsigned ? static_cast<std::uint64_t>(A) < static_cast<std::uint64_t>(B) : A < B;
}

template <class Traits>
bool RadioCheck(TParameter* Node, const AnsiString& Text, AnsiString& Default) {
  auto* directory = dynamic_cast<TRadioDirParameterOf<Traits>*>(Node);
  if (!directory) return false;
  bool found = false;
  directory->ForEachChild([&](TParameter* Child, bool& Stop) {
    if (dynamic_cast<TRadioChildParameterOf<Traits>*>(Child) && std::to_string(Child->GetChildValue()) == Text)
      found = Stop = true;
  });
  Default = found ? Text : std::to_string(directory->DefaultValue());
  return !found;
}

}  // namespace

void TParameterTreeData::CheckValues() const {
  for (std::size_t i = 0; i < FDataList.size(); ++i) {
    const TParameterDataItem& entry = *FDataList[i];
    TParameter* node = FParameterService->FindParameter(entry.FUPID);
    if (!node) continue;  // never written: its texts are not read
    std::vector<const AnsiString*> texts;
    if (entry.FData != "***") texts.push_back(&entry.FData);
    // The range of a source that had none (another type there) is not compared.
    if (node->IsInteger())
      for (const AnsiString* limit : {&entry.FMin, &entry.FMax})
        if (!limit->empty()) texts.push_back(limit);
    for (const AnsiString* text : texts)
      if (!ReadsAsNumber(node, *text))
        throw Exception(Format("entry %d (%s %s): '%s' is not a number", static_cast<int>(i + 1),
                               TImportWarnings::UPIDText(entry.FUPID), entry.FCaption, *text));
  }
}

void TParameterTreeData::OpenModify(bool& ModifyOpen) {
  if (ModifyOpen) return;
  FParameterService->PrepareModify(&FServiceClient);
  ModifyOpen = true;
}

bool TParameterTreeData::WriteParameters() {
  TParameterService& service = *FParameterService;
  if (FUnitSystem) SetUnitSystemOf(&service, *FUnitSystem);
  const std::int32_t level = service.Device()->GetUserPermission();
  // The writable parameters of the set's tree and class; those the set names leave the
  // list, the rest are defaulted. Only the set's own class: several classes share a tree,
  // and each is written by a set of its own, which must not default the others.
  const TParameter* classRoot =
      FDataList.empty() ? nullptr : service.FindClassRoot(ClassOfPath(FDataList.front()->FCaption));
  std::vector<TParameter*> missing;
  std::unordered_map<std::int32_t, std::size_t> position;
  const TParameterIndex& index = service.ParameterList();
  for (int i = 0; i < index.Count(); ++i) {
    const TParameterIndex::TEntry& entry = index.At(i);
    if (!entry.Keyed || entry.UPID > MaxEntryUPID || position.contains(entry.UPID)) continue;
    if (!(entry.Node->AddrUsage() & AddrRomWrite) && !entry.Node->IsSafetyParameter()) continue;
    if (!classRoot || LevelOneFolder(entry.Node) != classRoot) continue;
    bool newer = false;
    if (!AreTreesCompatible(FTreeName, entry.Node->GetTree(), level, newer, false)) continue;
    position.emplace(entry.UPID, missing.size());
    missing.push_back(entry.Node);
  }
  bool modifyOpen = false;
  for (const auto& entry : FDataList) {
    TParameter* node = service.FindParameter(entry->FUPID);
    if (const auto it = position.find(entry->FUPID); it != position.end()) missing[it->second] = nullptr;
    try {
      WriteEntry(*entry, node, modifyOpen);
    } catch (const std::exception& e) {
      NotSet(node ? node->GetPath() : entry->FCaption, node ? node->MasterUPID() : entry->FUPID, e);
    }
  }
  DefaultMissing(missing, modifyOpen);
  if (!modifyOpen) return false;
  FServiceClient.Wait(csNoTimeout);
  service.ExecuteModify(&FServiceClient);
  return true;
}

bool TParameterTreeData::WriteEntry(const TParameterDataItem& Entry, TParameter* Node, bool& ModifyOpen) {
  if (!Node) {
    if (Entry.FAttribute & AddrRomWrite)
      Warn(iwWarning, Entry.FCaption, Entry.FUPID, "Parameter does not exist in the destination system!");
    return false;
  }
  const bool offline = DeviceOffline();
  const bool romWritable = Node->AddrUsage() & AddrRomWrite;
  if (Entry.FUPID > MaxEntryUPID || !(offline || romWritable || Node->IsSafetyParameter())) {
    if (!offline && !romWritable && (Entry.FAttribute & AddrRomWrite)) {
      if (DefaultText(Node, "SCALED") == Entry.FData)
        Warn(iwInfo, Node, "The parameter is read only in the destination system!");
      else
        Warn(iwWarning, Node,
             "The parameter is read only in the destination system! The value in the source and destination system "
             "are different!");
    }
    return false;
  }
  if (Entry.FUnresolvedUPID) {
    // Written as it stands the value would point at another parameter.
    Warn(iwChange, Node,
         "The UPID the value names does not exist in the destination system! The parameter has been left unchanged!");
    return false;
  }
  if (Entry.FData == "***") {
    // The source had no value to read: the destination keeps its own, and only changes
    // of an integer's definition are reported.
    if (Node->IsInteger()) CheckInteger(Entry, Node, Entry.FData);
    return false;
  }
  OpenModify(ModifyOpen);
  const AnsiString mode = Is64(Node) ? "HEX" : "SCALED";
  AnsiString text = Entry.FData.substr(0, MaxValueText);
  if (Entry.FData == Entry.FDefault && DefaultText(Node, mode) != Entry.FDefault)
    Warn(iwWarning, Node,
         "Parameter was set to default value in the source system. The default value in the destination system is "
         "not the same! This will impact the pvl list.");
  if (Node->IsInteger()) {
    text = CheckInteger(Entry, Node, text);
  } else if (Node->IsString() && Node->GetSize() > 0 &&
             Entry.FData.size() > static_cast<std::size_t>(Node->GetSize())) {
    Warn(iwChange, Node, TextTruncatedWarning);
    text = Entry.FData.substr(0, static_cast<std::size_t>(Node->GetSize()));
  } else {
    text = CheckRadio(Node, text);
  }
  if (Node->IsSafetyParameter()) {
    Node->SetScaledNewValue(text, usSI, ValueMode(Node));
    Node->ClrAttrFlag(AttrWritePending);
  } else {
    Node->SetScaledValue(text, usSI, ValueMode(Node));
    Node->Modify(&FServiceClient);
  }
  return true;
}

AnsiString TParameterTreeData::CheckInteger(const TParameterDataItem& Entry, TParameter* Node, AnsiString Text) {
  auto& integer = dynamic_cast<TGenericIntParameter&>(*Node);
  const bool wide = Is64(Node);
  const bool unsignedValue = Node->IsUInt64();
  const auto raw = [&](const AnsiString& Value) {
    return wide ? HexValue(Value) : integer.DeviceUnit().ValStrToInt(Value, usSI);
  };
  const auto limitText = [&](bool Minimum) -> AnsiString {
    if (wide) {
      const std::int64_t limit = Minimum ? integer.GetMinValueInt() : integer.GetMaxValueInt();
      return unsignedValue ? std::to_string(static_cast<std::uint64_t>(limit)) : std::to_string(limit);
    }
    TValueRec value;
    if (Minimum)
      integer.GetMinValueStr(value, usSI, "SCALED");
    else
      integer.GetMaxValueStr(value, usSI, "SCALED");
    return value.ValueStr.str();
  };
  const std::int64_t minimum = integer.GetMinValueInt();
  const std::int64_t maximum = integer.GetMaxValueInt();
  if (raw(Entry.FMin) != minimum) Warn(iwInfo, Node, "Minimal value has changed!");
  if (raw(Entry.FMax) != maximum) Warn(iwInfo, Node, "Maximal value has changed!");
  if (Entry.FData != "***") {
    const std::int64_t value = raw(Entry.FData);
    if (wide) Text = unsignedValue ? std::to_string(static_cast<std::uint64_t>(value)) : std::to_string(value);
    if (!FParameterService->SuppressParRangeCheck) {
      if (RawLess(value, minimum, unsignedValue)) {
        Warn(iwChange, Node, "Parameter value too small! It has been set to the minimal value!");
        Text = limitText(true);
      } else if (RawLess(maximum, value, unsignedValue)) {
        Warn(iwChange, Node, "Parameter value too big! It has been set to the maximal value!");
        Text = limitText(false);
      }
    }
  }
  if (integer.UUID() != Entry.FUUID) Warn(iwInfo, Node, "Unit changed!");
  return Text;
}

AnsiString TParameterTreeData::CheckRadio(TParameter* Node, AnsiString Text) {
  AnsiString result;
  if (RadioCheck<TRadio8Traits>(Node, Text, result) || RadioCheck<TRadio16Traits>(Node, Text, result) ||
      RadioCheck<TRadio32Traits>(Node, Text, result)) {
    Warn(iwChange, Node,
         "The selected child in the source system does not exist in the destination system! The parameter has been "
         "set to default!");
    return result;
  }
  return Text;
}

void TParameterTreeData::DefaultMissing(std::vector<TParameter*>& Missing, bool& ModifyOpen) {
  const auto* units = FParameterService->Device()->Sibling<TUnitService>("UnitService");
  const TUnitSystem system = units ? units->GetUnitSystem() : usSI;
  for (TParameter* node : Missing) {
    if (!node) continue;
    try {
      OpenModify(ModifyOpen);
      node->SetDefaultValue(system);
      node->Modify(&FServiceClient);
      Warn(iwChange, node,
           "The parameter exists in the destination system but not in the source system. The parameter has been set "
           "to default!");
    } catch (const std::exception& e) {
      NotSet(node->GetPath(), node->MasterUPID(), e);
    }
  }
}

// ---- The data interface ----

TParameterDataInterface::TParameterDataInterface(TParameterService* AOwner) : FOwner(AOwner) {
  SetMinUserPermissionImport(1);
}

AnsiString TParameterDataInterface::GetTypeName(int AIndex) const {
  if (AIndex != 0) throw Exception("index out of bounds");
  return "Parameters";
}

int TParameterDataInterface::GetDataCount() const { return FOwner->GetClassCount(); }

void TParameterDataInterface::GetDataInfo(int AIndex, TDataItem* ADataItem) {
  ADataItem->SetTypeName(u"Parameters");
  ADataItem->SetVersion(2);
  ADataItem->SetDataName(AnsiToWide(FOwner->GetClassRoot(AIndex)->Caption()));
  ADataItem->SetDataPath(u"Configuration");
}

void TParameterDataInterface::Execute(TExecuteControl* ExecCtrl) {
  auto* item = static_cast<TDataItem*>(ExecCtrl->Data());
  if (ExecCtrl->Command() == dcGetData)
    GetItemData(*ExecCtrl, *item);
  else if (ExecCtrl->Command() == dcPrepareImport)
    PrepareItem(*ExecCtrl, *item);
  else if (ExecCtrl->Command() == dcPutData)
    PutItemData(*ExecCtrl, *item);
  else
    ExecCtrl->SetStatus(0);
}

void TParameterDataInterface::GetItemData(TExecuteControl& Control, TDataItem& Item) {
  TParameterTreeData& set = ParameterTreeData();
  if (Control.Status() != 0) {
    Control.SetStatus(0);
    // The item stays without data and the save fails: no file with a class cut short.
    if (!set.Failure().empty()) {
      const AnsiString failure = set.Failure();
      set.Clear();
      throw Exception(failure);
    }
    set.WriteToDict(Item.DataDict());
    // A class none of whose values could be read (the safety parameters before the safety
    // service read them) is saved empty: the log says so.
    if (set.Count() == 0)
      Control.LogMessage("Parameter Data " + WideToAnsi(Item.GetDataName()) + ": no parameter value saved");
    set.Clear();
    return;
  }
  const AnsiString name = WideToAnsi(Item.GetDataName());
  TParameter* root = FOwner->FindClassRoot(name);
  if (!root) throw Exception(Format("%s: no parameter class '%s'", Caption(), name));
  Control.Wait(this);
  Control.SetStatus(1);
  Control.LogMessage("Get Parameter Data " + name);
  set.Clear();
  set.GetData(FOwner, root, [this](TParameterTreeData* Sender) { ExecuteDone(Sender); });
}

void TParameterDataInterface::PrepareItem(TExecuteControl& Control, TDataItem& Item) {
  TParameterTreeData& set = ParameterTreeData();
  const AnsiString name = WideToAnsi(Item.GetDataName());
  Control.LogMessage("Check Parameter Data " + name);
  set.Clear();
  try {
    set.ReadFromDict(FOwner, Item.DataDict());
    set.CheckValues();
  } catch (const std::exception& e) {
    set.Clear();
    throw Exception(Format("item '%s' of type '%s', %s", name, Caption(), AnsiString(e.what())));
  }
  set.Clear();
  Control.SetStatus(0);
}

void TParameterDataInterface::PutItemData(TExecuteControl& Control, TDataItem& Item) {
  TParameterTreeData& set = ParameterTreeData();
  if (Control.Status() != 0) {
    // Every write the drive did not take fails the load, which names it; the rest of the
    // class went on to the drive.
    auto* module = FOwner->Device()->Sibling<TModuleService>("ModuleService");
    for (const TParameterFailure& failure : set.Unwritten()) {
      Warn(iwWarning, failure.Parameter, NotWrittenText);
      if (module) module->NotLoaded(WriteFailureText(*failure.Parameter, failure.Status));
    }
    FOwner->SetLoadingConfiguration(false);
    set.Clear();
    Control.SetStatus(0);
    return;
  }
  Control.LogMessage("Set Parameter Data " + WideToAnsi(Item.GetDataName()));
  set.Clear();
  set.ReadFromDict(FOwner, Item.DataDict());
  Control.Wait(this);
  Control.SetStatus(1);
  set.PutData(FOwner, [this](TParameterTreeData* Sender) { ExecuteDone(Sender); });
  FOwner->SetLoadingConfiguration(true);
}

void TParameterDataInterface::CancelPut() {
  if (FOwner->LoadingConfiguration()) FOwner->CancelWrite();
}

void TParameterDataInterface::ExecuteDone(TParameterTreeData*) { CurrentExecCtrl()->Continue(this); }

}  // namespace vt
