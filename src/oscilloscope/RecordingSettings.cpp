// The channel, trigger and general settings; see RecordingSettings.h.
#include "oscilloscope/RecordingSettings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/SettingsValues.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace vt {

namespace {

// Holds the settings of a recording and moves them between objects and SL dictionaries. For
// channels and triggers a single StoredFields list names every stored key with its field; a reader
// visitor fills the fields from it and a writer visitor stores them, so both directions stay in
// step. The general settings own their channel and trigger objects, handle their own values one by
// one and pass the two lists to the array helpers, which build and save each item through its own
// constructor and SaveToDict. The Assign methods copy whole objects and then put back the fields
// that belong to the target.
struct TNamedCode {
  std::int32_t Code;
  const char* Name;
};

// Combined events are sums of single ones: 17 is 16 + 1, 12 is 8 + 4, 10 is 8 + 2. NameOf compares
// the whole code, so a sum that is not listed has no name. Codes from 256 up lie beyond the low
// event byte and travel in the later bytes that EventBytes adds.
constexpr std::array<TNamedCode, 16> kNumericEvents{{{16, "Rising edge"},
                                                     {1, "Falling edge"},
                                                     {17, "Any edge"},
                                                     {8, "Greater than"},
                                                     {2, "Less than"},
                                                     {12, "Greater or equal"},
                                                     {6, "Less or equal"},
                                                     {4, "Equal"},
                                                     {10, "Not Equal"},
                                                     {11, "Change"},
                                                     {4096, "Difference greater or equal"},
                                                     {256, "Difference less or equal"},
                                                     {8192, "ABS difference greater or equal"},
                                                     {512, "ABS difference less or equal"},
                                                     {1024, "Masked Bits = False"},
                                                     {2048, "Masked Bits = True"}}};
// 16, 1 and 17 mean the same as for numbers, but 64 and 32 are named only here, so the variable's
// type must pick the table.
constexpr std::array<TNamedCode, 5> kBooleanEvents{
    {{16, "Rising edge"}, {1, "Falling edge"}, {17, "Any edge"}, {64, "True"}, {32, "False"}}};

// The stored texts of the acquisition modes and trigger conditions, by value.
constexpr std::array<const char*, 2> kAcqModes{"SingleShot", "Continuous"};
// The position is the value, so the order must follow TTrigCond: index 3 is tcTrigAAndB. The texts
// are also what dictionaries hold; a changed text would no longer match those already written.
constexpr std::array<const char*, 5> kTrigConds{"None", "TrigA", "TrigB", "TrigAAndB", "TrigAOrB"};

template <std::size_t N>
std::string NameOf(const std::array<TNamedCode, N>& Table, std::int32_t Code) {
  const auto it = std::find_if(Table.begin(), Table.end(), [Code](const TNamedCode& e) { return e.Code == Code; });
  // The end test must precede the access: a code not in the table, such as the 0 a new trigger
  // starts with, gives an empty name.
  return it == Table.end() ? std::string() : it->Name;
}

// The index of Text in Names (the mode's or condition's value), compared exactly or,
// with IgnoreCase, in upper case; -1 when none matches.
template <std::size_t N>
int IndexOfText(const std::array<const char*, N>& Names, const std::string& Text, bool IgnoreCase) {
  for (std::size_t i = 0; i < N; ++i)
    if (IgnoreCase ? UpperCaseAnsi(Text) == UpperCaseAnsi(Names[i]) : Text == Names[i]) return static_cast<int>(i);
  return -1;
}

// Value's stored text under Name; no key for a value without one.
template <std::size_t N>
void WriteNamedValue(TSLNamedCollection& Dict, const char16_t* Name, const std::array<const char*, N>& Names,
                     std::int32_t Value) {
  // The fields are plain integers, so both bounds are tested before Names is indexed. With the
  // five trigger conditions 4 is written as TrigAOrB and 5 writes nothing.
  if (Value >= 0 && static_cast<std::size_t>(Value) < N) WriteValue(Dict, Name, std::string(Names[Value]));
}

// Field takes the value whose text stands under Name; another text leaves it.
template <std::size_t N>
void ReadNamedValue(const TSLNamedCollection& Dict, const char16_t* Name, const std::array<const char*, N>& Names,
                    bool IgnoreCase, std::int32_t& Field) {
  std::string text;
  ReadValue(Dict, Name, text);
  // An empty text equals none of the names, so it leaves Field alone as well.
  if (const int value = IndexOfText(Names, text, IgnoreCase); value >= 0) Field = value;
}

// The dictionaries of Settings as an SL array.
template <class T>
TRef<TSLArray> SettingsArray(const std::vector<std::unique_ptr<T>>& Settings) {
  const TRef<TSLArray> array = MakeRef<TSLArray>();
  for (const auto& s : Settings) {
    // Every item uses the same keys, so each needs a dictionary of its own. Its place in the array
    // is its only number, as the channel number is not stored.
    const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
    s->SaveToDict(*dict);
    array->AddObject(dict.get());
  }
  return array;
}

// One settings object from each dictionary of the array under Name, appended in order.
template <class T>
void ReadSettingsArray(const TSLNamedCollection& Dict, const char16_t* Name, std::vector<std::unique_ptr<T>>& List) {
  // Without the name List stays as it is, which is not an error.
  if (!Dict.NameExists(Name)) return;
  const auto* array = CheckedCast<TSLCollection>(Dict.GetObjWithName(Name));
  // Items enter List one at a time, so if a later one raises, the earlier ones are already in it.
  for (int i = 0; i < array->GetCount(); ++i)
    List.push_back(std::make_unique<T>(CheckedCast<TSLNamedCollection>(array->GetObjAtIndex(i))));
}

template <class T>
T& ItemAt(const std::vector<std::unique_ptr<T>>& List, int Index) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (Index < 0 || static_cast<std::size_t>(Index) >= List.size()) throw EListError(Index);
  // Constness of the list does not reach the objects behind its pointers, which is how the const
  // getters return settings that can be changed.
  return *List[static_cast<std::size_t>(Index)];
}

}  // namespace

// ---- TChannelSettings ----

template <class Self, class Visitor>
void TChannelSettings::StoredFields(Self& S, const Visitor& V) {
  // Self is const when saving and not const when reading, so one list fits both. Captions, source
  // type, display mode and channel number are not listed: after reading they hold their initial
  // values, and source type 0 makes ChannelSourcePayload address the variable by UPID.
  V(u"Enabled", S.FEnabled);
  V(u"ChannelOn", S.FChannelOn);
  V(u"DirName", S.FDirName);
  V(u"VarName", S.FVarName);
  V(u"VarRamAddr", S.FVarRamAddr);
  V(u"VarUPID", S.FVarUPID);
  V(u"VarMasterUPID", S.FVarMasterUPID);
  V(u"VarScale", S.FVarScale);
  V(u"VarOffset", S.FVarOffset);
  // The unit goes through the visitor's separate Unit call, which the reader and the writer must
  // both offer.
  V.Unit(u"VarUnit", S.FVarUnit);
  V(u"VarType", S.FVarType);
  V(u"BitValue", S.FBitValue);
  V(u"VarSize", S.FVarSize);
  V(u"MathOn", S.FMathChannelOn);
  V(u"MathFunction", S.FMathFunction);
  V(u"MathChannel1", S.FMathChannel1);
  V(u"MathChannel2", S.FMathChannel2);
}

TChannelSettings::TChannelSettings(const TSLNamedCollection* Dict) {
  // Without a dictionary the member initialisers stand.
  if (Dict) StoredFields(*this, TSettingsReader{*Dict});
}

void TChannelSettings::SaveToDict(TSLNamedCollection& Dict) const { StoredFields(*this, TSettingsWriter{Dict}); }

void TChannelSettings::Assign(const TChannelSettings& Source, bool WithMath) {
  // The whole object is copied below, so a field added to the class is copied without a change
  // here. One that must stay with the target has to be saved before the copy and put back after
  // it.
  const std::int32_t channelNr = FChannelNr;
  const bool mathOn = FMathChannelOn;
  const std::int32_t function = FMathFunction, operand1 = FMathChannel1, operand2 = FMathChannel2;
  *this = Source;
  FChannelNr = channelNr;
  // Here the math fields already hold Source's values; only the channel number had to be restored.
  if (WithMath) return;
  FMathChannelOn = mathOn;
  FMathFunction = function;
  FMathChannel1 = operand1;
  FMathChannel2 = operand2;
}

// ---- TTriggerSettings ----

template <class Self, class Visitor>
void TTriggerSettings::StoredFields(Self& S, const Visitor& V) {
  // Some keys differ from their fields: VarRamAddr is FVarAddress and Level is FVarValue. The
  // captions, source type, master UPID, unit factor and the two change members are not stored.
  V(u"TriggerOn", S.FTriggerOn);
  V(u"DirName", S.FDirName);
  V(u"VarName", S.FVarName);
  V(u"VarRamAddr", S.FVarAddress);
  V(u"VarUPID", S.FVarUPID);
  V(u"VarScale", S.FVarScale);
  V(u"VarOffset", S.FVarOffset);
  V.Unit(u"VarUnit", S.FVarUnit);
  V(u"VarType", S.FVarType);
  V(u"BitValue", S.FBitValue);
  V(u"TrigEvent", S.FTrigEvent);
  V(u"VarSize", S.FVarSize);
  V(u"Level", S.FVarValue);
}

TTriggerSettings::TTriggerSettings(const TSLNamedCollection* Dict) {
  if (Dict) StoredFields(*this, TSettingsReader{*Dict});
}

void TTriggerSettings::SaveToDict(TSLNamedCollection& Dict) const { StoredFields(*this, TSettingsWriter{Dict}); }

void TTriggerSettings::Assign(const TTriggerSettings& Source) {
  // Saved before the copy overwrites them, as in the channel's Assign.
  const bool changed = FChangeFlag;
  const std::int32_t counter = FChangeCounter;
  *this = Source;
  FChangeFlag = changed;
  FChangeCounter = counter;
}

std::string TTriggerSettings::GetTrigEventStr() const {
  switch (FVarType) {
    case ovtSInt16:
    case ovtUInt16:
    case ovtSInt32:
    case ovtUInt32:
    case ovtSInt48:
    case ovtUInt48:
    case ovtSInt8:
    case ovtUInt8:
    case ovtUInt16Enum:
    case ovtUInt8Enum:
    case ovtFloat:
    case ovtUInt32Enum: return NameOf(kNumericEvents, FTrigEvent);
    case ovtBool16:
    case ovtBool: return NameOf(kBooleanEvents, FTrigEvent);
    // Doubles and 64-bit integers end here, so they have no event name even when the code is in
    // the numeric table.
    default: return {};
  }
}

// ---- TGeneralSettings ----

TGeneralSettings::TGeneralSettings(const TSLNamedCollection* Dict) {
  SetDefaults();
  // The default counts apply only here. With a dictionary the lists hold just what it contains,
  // which may be nothing.
  if (!Dict) {
    for (int i = 0; i < kDefaultChannelCount; ++i) AddChannelSettings(std::make_unique<TChannelSettings>());
    for (int i = 0; i < kDefaultTriggerCount; ++i) AddTriggerSettings(std::make_unique<TTriggerSettings>());
    return;
  }
  try {
    ReadFromDict(*Dict);
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
    // SetDefaults does not touch the lists, so items read before the exception remain.
    SetDefaults();
  }
}

TGeneralSettings TGeneralSettings::ReadWhole(const TSLNamedCollection& Dict) {
  // The tag constructor sets the defaults but adds no channels or triggers; otherwise the items
  // read would be appended behind blank ones. An exception leaves through here and takes the
  // partly filled object with it.
  TGeneralSettings settings{TEmptyLists{}};
  settings.ReadFromDict(Dict);
  return settings;
}

void TGeneralSettings::ReadFromDict(const TSLNamedCollection& Dict) {
  ReadValue(Dict, u"RecTimeDispUnit", FRecTimeDispUnit);
  ReadValue(Dict, u"RecTime", FRecordingTime);
  // The mode must match exactly while the condition ignores case: "continuous" leaves FAcqMode
  // alone, but "triga" sets FTrigCond to 1.
  ReadNamedValue(Dict, u"AcqMode", kAcqModes, false, FAcqMode);
  ReadValue(Dict, u"ShowResult", FShowResult);
  ReadValue(Dict, u"NrOfSamples", FNrOfSamples);
  ReadValue(Dict, u"Pretrigger", FPretrigger);
  ReadValue(Dict, u"PretValue", FPretValue);
  ReadValue(Dict, u"Delay", FDelay);
  ReadValue(Dict, u"DelValue", FDelValue);
  ReadValue(Dict, u"IncrTime", FIncrTime);
  ReadValue(Dict, u"DelTimeDispUnit", FDelTimeDispUnit);
  ReadNamedValue(Dict, u"TrigCond", kTrigConds, true, FTrigCond);
  // The lists come last, so a single value that raises does so before any item is added. Items are
  // appended, so the lists must be empty when this runs.
  ReadSettingsArray(Dict, u"Channels", ChanSetLst);
  ReadSettingsArray(Dict, u"Triggers", TrigSetLst);
}

void TGeneralSettings::SaveDataToDict(TSLNamedCollection& Dict) const {
  WriteValue(Dict, u"RecTimeDispUnit", FRecTimeDispUnit);
  WriteValue(Dict, u"RecTime", FRecordingTime);
  WriteNamedValue(Dict, u"AcqMode", kAcqModes, FAcqMode);
  WriteValue(Dict, u"ShowResult", FShowResult);
  WriteValue(Dict, u"NrOfSamples", std::int64_t{FNrOfSamples});
  WriteValue(Dict, u"Pretrigger", FPretrigger);
  WriteValue(Dict, u"PretValue", std::int64_t{FPretValue});
  WriteValue(Dict, u"Delay", FDelay);
  WriteValue(Dict, u"DelValue", FDelValue);
  WriteValue(Dict, u"IncrTime", FIncrTime);
  WriteValue(Dict, u"DelTimeDispUnit", FDelTimeDispUnit);
  WriteNamedValue(Dict, u"TrigCond", kTrigConds, FTrigCond);
  // The temporary array reference lives until the call has ended, which keeps the raw pointer
  // valid during it.
  PutObject(Dict, u"Channels", SettingsArray(ChanSetLst).get());
  PutObject(Dict, u"Triggers", SettingsArray(TrigSetLst).get());
}

// Acquisition mode, result flag, buffer size and increment count are not set here: a new object
// has them from its initialisers, and a later call leaves them alone.
void TGeneralSettings::SetDefaults() {
  FName = "Untitled";
  FVersion = 1;
  FRecordingTime = 1.0;
  FRecTimeDispUnit = "ms";
  FNrOfSamples = 100;
  FIncrTime = 1.0;
  FPretrigger = false;
  // A percentage, so with the 100 samples above it stands for 10 of them.
  FPretValue = 10;
  FDelay = false;
  FDelValue = 100.0;
  FDelTimeDispUnit = "s";
  FTrigCond = tcNone;
  FAdvRecTimeUnit = "s";
}

// Takes ownership. ChanSet must not be null, since reading and saving dereference it. References
// obtained earlier survive a growing list because the vector moves only pointers.
void TGeneralSettings::AddChannelSettings(std::unique_ptr<TChannelSettings> ChanSet) {
  ChanSetLst.push_back(std::move(ChanSet));
}

void TGeneralSettings::AddTriggerSettings(std::unique_ptr<TTriggerSettings> TrigSet) {
  TrigSetLst.push_back(std::move(TrigSet));
}

TChannelSettings& TGeneralSettings::GetChannelSettings(int Index) const { return ItemAt(ChanSetLst, Index); }

TTriggerSettings& TGeneralSettings::GetTriggerSettings(int Index) const { return ItemAt(TrigSetLst, Index); }

void TGeneralSettings::SetChannelSettings(int Index, const TChannelSettings& NewChannelSettings) {
  // A bad Index raises before anything is copied.
  GetChannelSettings(Index).Assign(NewChannelSettings, false);
}

// Name, version and buffer size are not copied and remain the target's own.
void TGeneralSettings::SetProperties(const TGeneralSettings& GenSet) {
  FAcqMode = GenSet.FAcqMode;
  FShowResult = GenSet.FShowResult;
  FNrOfSamples = GenSet.FNrOfSamples;
  FIncrTime = GenSet.FIncrTime;
  FPretrigger = GenSet.FPretrigger;
  FPretValue = GenSet.FPretValue;
  FDelay = GenSet.FDelay;
  FDelValue = GenSet.FDelValue;
  FDelTimeDispUnit = GenSet.FDelTimeDispUnit;
  FTrigCond = GenSet.FTrigCond;
  FNrOfIncr = GenSet.FNrOfIncr;
  FRecordingTime = GenSet.FRecordingTime;
  FRecTimeDispUnit = GenSet.FRecTimeDispUnit;
  FAdvRecTimeUnit = GenSet.FAdvRecTimeUnit;
  // With 8 channels here and 4 in GenSet, channels 0 to 3 are copied and 4 to 7 stay. Unlike
  // SetChannelSettings this takes the math fields too.
  for (int i = 0; i < std::min(GetChanSetCount(), GenSet.GetChanSetCount()); ++i)
    GetChannelSettings(i).Assign(GenSet.GetChannelSettings(i), true);
  for (int i = 0; i < std::min(GetTrigSetCount(), GenSet.GetTrigSetCount()); ++i)
    GetTriggerSettings(i).Assign(GenSet.GetTriggerSettings(i));
}

}  // namespace vt
