// The print list; see PrintSettings.h.
#include "oscilloscope/PrintSettings.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "devices/Device.h"
#include "oscilloscope/SettingsValues.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ParameterKinds.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/CheckedInt.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The drive values a recording prints by default, in order; the motor's temperature
// variable is captioned as the motor's.
constexpr std::array<std::int32_t, 7> kDefaultUPIDs{0x0410, 0x03FC, 0x041A, 0x0424, 0x042E, 0x184C, 0x18A0};
// The same number as 0x18A0, the last entry of kDefaultUPIDs.
constexpr std::int32_t kMotorUPID = 6304;
constexpr std::int32_t kDriveSecondsUPID = 130;
constexpr std::int32_t kDriveHoursUPID = 131;
// Lists with this many items are no longer the defaults' to fill.
constexpr std::size_t kDefaultListFilled = 2;

// Dictionary keys are a letter and the item's index, so the value text of item 3 is "C3". A holds
// the UPID, B the caption and C the value text.
WideString NumberedKey(char16_t Letter, int Index) { return Letter + AnsiToWide(std::to_string(Index)); }

// Takes a null service as "no such parameter", so callers have one null result to test.
const TParameter* ParameterOf(const TParameterService* ParSrv, std::int32_t UPID) {
  return ParSrv ? ParSrv->FindParameterWithDeviceUPID(UPID) : nullptr;
}

// The directory types whose selected option's caption is their printed value.
constexpr std::array<std::string_view, 6> kChoiceTypes{"UInt16", "Bit", "UInt32", "UInt16 Enumerator",
                                                       "UInt32 Enumerator", "UInt8 Enumerator"};

// A parameter's printed value by its kind; other kinds print nothing.
std::string ParameterValueText(TParameter& P, TUnitSystem System) {
  if (P.IsString()) return P.GetStrValue();
  if (P.IsInteger()) {
    TValueRec value;
    P.GetScaledValue(value, System, P.GetDisplayModeStr());
    // The space is put in even when the unit is empty, so the text of a value without a unit ends
    // in a space.
    return value.ValueStr.str() + " " + value.UnitStr.str();
  }
  // True prints as -1, not 1.
  if (P.IsBoolean()) return P.GetBoolValue() ? "-1" : "0";
  // The type name must match an entry of kChoiceTypes exactly; other directories fall through to
  // the empty text, as does a choice with no selected option.
  if (P.IsDirectory() && std::find(kChoiceTypes.begin(), kChoiceTypes.end(), P.TypeStr()) != kChoiceTypes.end()) {
    const TParameter* selected = ChoiceOption(&P, TChoiceOption::Selected);
    return selected ? selected->Caption() : std::string();
  }
  return {};
}

}  // namespace

TPrintSettings::TPrintSettings(const TSLNamedCollection* Dict, const TParameterService* ParSrv,
                               const TVariableService* VarSrv) {
  if (Dict) SetPropertiesWithDict(*Dict, ParSrv, VarSrv);
}

// Empties the three lists together, since one index addresses an item in all of them.
// DefaultLength is left alone.
void TPrintSettings::Clear() {
  CommentAddresList.clear();
  CommentNameList.clear();
  CommentDataList.clear();
}

void TPrintSettings::Append(std::int32_t UPID, const std::string& Caption, const std::string& Value) {
  CommentAddresList.push_back(UPID);
  CommentNameList.push_back(Caption);
  CommentDataList.push_back(Value);
}

// The cast turns a negative index into a very large one, so it yields the empty text just like an
// index past the end.
std::string TPrintSettings::ValueText(int Index) const {
  return static_cast<std::size_t>(Index) < CommentDataList.size() ? CommentDataList[static_cast<std::size_t>(Index)]
                                                                   : std::string();
}

// An item is added even if no parameter has this UPID; its caption is then empty.
void TPrintSettings::AddItem(std::int32_t UPID, const TParameterService& ParSrv) {
  const TParameter* parameter = ParSrv.FindParameterWithDeviceUPID(UPID);
  Append(UPID, parameter ? parameter->Caption() : std::string(), {});
}

void TPrintSettings::DeletItem(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  const auto at = static_cast<std::ptrdiff_t>(Index);
  CommentAddresList.erase(CommentAddresList.begin() + at);
  CommentNameList.erase(CommentNameList.begin() + at);
  // The value list may be shorter than the other two, so an item can lack an entry to erase.
  if (static_cast<std::size_t>(Index) < CommentDataList.size()) CommentDataList.erase(CommentDataList.begin() + at);
}

// PrintSet must be another object, because Clear runs before the copy and would empty it too.
// ValueText fills in for missing texts, so the copy's three lists end up equally long.
void TPrintSettings::SetProperties(const TPrintSettings& PrintSet) {
  Clear();
  for (int i = 0; i < PrintSet.Count(); ++i)
    Append(PrintSet.CommentAddresList[static_cast<std::size_t>(i)],
           PrintSet.CommentNameList[static_cast<std::size_t>(i)], PrintSet.ValueText(i));
}

std::string TPrintSettings::ParameterInfoText(const TParameterService* ParameterSrv, int Index, int Value) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  const std::int32_t upid = CommentAddresList[static_cast<std::size_t>(Index)];
  switch (Value) {
    case 1: {
      // These three show the caption stored with the item. Other captions are looked up anew in
      // the service passed in, and a UPID without a parameter gives an empty one.
      if (upid == kDriveSecondsUPID || upid == kDriveHoursUPID || upid == kMotorUPID)
        return CommentNameList[static_cast<std::size_t>(Index)];
      const TParameter* parameter = ParameterOf(ParameterSrv, upid);
      return parameter ? parameter->Caption() : std::string();
    }
    // The hexadecimal form has at least four digits: UPID 1040 shows as "0410h", or as "1040" in
    // "DEC".
    case 2: return ApplicationState().UPIDDispMode == "DEC" ? std::to_string(upid) : Format("%4.4X", upid) + "h";
    case 3:
      if (upid == kDriveSecondsUPID) return std::to_string(DriveSeconds);
      if (upid == kDriveHoursUPID) return std::to_string(DriveHours);
      return ValueText(Index);
    default: return {};
  }
}

// Does nothing, and leaves DefaultLength as it is, when either service is missing.
void TPrintSettings::InitDefaultList(const TParameterService* ParSrv, const TVariableService* VarSrv) {
  if (CommentAddresList.size() >= kDefaultListFilled || !ParSrv || !VarSrv) return;
  // Starts at 6 for the seven defaults, and each one the drive lacks takes one off below. From an
  // empty list, two lacking give 4, the index of the last default item; none found gives -1.
  DefaultLength = static_cast<std::int32_t>(kDefaultUPIDs.size()) - 1;
  for (const std::int32_t upid : kDefaultUPIDs) {
    // A parameter is preferred to a variable of the same UPID; the "Mot " prefix is given only
    // when the caption comes from the variable.
    if (const TParameter* parameter = ParSrv->FindParameterWithDeviceUPID(upid)) {
      Append(upid, parameter->Caption(), {});
    } else if (const TVarItem* variable = VarSrv->FindVarWithDeviceUPID(upid)) {
      Append(upid, (upid == kMotorUPID ? std::string("Mot ") : std::string()) + variable->FCaption, {});
    } else {
      --DefaultLength;
    }
  }
}

// "Length" holds the last index, not the count, so an empty list writes -1 and nothing else. With
// DefaultLength 6 and eight items, it writes Length 7, C0 to C6 for the defaults, then A7, B7 and
// C7. SetPropertiesWithDict relies on this layout.
void TPrintSettings::SaveDataToDict(TSLNamedCollection& Dict) const {
  const int n = Count();
  WriteValue(Dict, u"Length", std::int64_t{n - 1});
  if (n < 1) return;
  for (int i = 0; i <= DefaultLength && i < n; ++i) WriteValue(Dict, NumberedKey(u'C', i), ValueText(i));
  for (int i = std::max(DefaultLength + 1, 0); i < n; ++i) {
    WriteValue(Dict, NumberedKey(u'A', i), std::int64_t{CommentAddresList[static_cast<std::size_t>(i)]});
    WriteValue(Dict, NumberedKey(u'B', i), CommentNameList[static_cast<std::size_t>(i)]);
    WriteValue(Dict, NumberedKey(u'C', i), ValueText(i));
  }
}

// Defaults are rebuilt from the drive's services and take their stored texts by position; the
// items after them are read whole from the dictionary.
void TPrintSettings::SetPropertiesWithDict(const TSLNamedCollection& Dict, const TParameterService* ParSrv,
                                           const TVariableService* VarSrv) {
  Clear();
  InitDefaultList(ParSrv, VarSrv);
  // InitDefaultList has added an empty text per default. They must go, or the stored texts pushed
  // below would land behind them and belong to the wrong items.
  CommentDataList.clear();
  // A saved empty list has "Length" as its single entry, so there is nothing more to read; the
  // defaults stay, without texts.
  if (Dict.GetCount() <= 1) return;
  const std::int64_t last = Dict.GetIntWithName(u"Length");
  // Stops at the shorter of the two: with Length 3 and DefaultLength 6, only C0 to C3 are read.
  for (std::int64_t i = 0; i <= std::min<std::int64_t>(last, DefaultLength); ++i)
    CommentDataList.push_back(WideToAnsi(Dict.GetStrWithName(NumberedKey(u'C', static_cast<int>(i)))));
  for (std::int64_t b = DefaultLength + 1; b <= last; ++b) {
    const int index = static_cast<int>(b);
    // The three keys are read before the parameter is looked up, so an absent key raises even for
    // an item that would be dropped. Without a parameter service every added item is dropped.
    const auto upid = CheckedIntWithName<std::int32_t>(Dict, NumberedKey(u'A', index));
    const WideString caption = Dict.GetStrWithName(NumberedKey(u'B', index));
    const WideString value = Dict.GetStrWithName(NumberedKey(u'C', index));
    if (ParameterOf(ParSrv, upid)) Append(upid, WideToAnsi(caption), WideToAnsi(value));
  }
}

void TPrintSettings::SavePrintText(const TParameterService* ParameterSrv, const TVariableService* VarSrv) {
  // The unit system comes from the unit service on the parameter service's own device; metric
  // stands in when there is none.
  const auto* units = ParameterSrv ? ParameterSrv->Device()->Sibling<TUnitService>("UnitService") : nullptr;
  const TUnitSystem system = units ? units->GetUnitSystem() : usMetric;
  // Discards the earlier texts and gives each item one empty text, which is what remains where
  // neither service knows the UPID or the reading fails.
  CommentDataList.assign(CommentAddresList.size(), std::string());
  for (std::size_t i = 0; i < CommentAddresList.size(); ++i) {
    const std::int32_t upid = CommentAddresList[i];
    // A value the drive has not given (an unread choice) prints empty; the others still print.
    try {
      if (TParameter* parameter = ParameterSrv ? ParameterSrv->FindParameterWithDeviceUPID(upid) : nullptr) {
        CommentDataList[i] = ParameterValueText(*parameter, system);
      } else if (const TVarItem* variable = VarSrv ? VarSrv->FindVarWithDeviceUPID(upid) : nullptr) {
        CommentDataList[i] = variable->GetValueStr();
      }
    } catch (const std::exception& e) {
      LogError("TPrintSettings.SavePrintText: " + std::to_string(upid) + ": " + e.what());
    }
  }
}

}  // namespace vt
