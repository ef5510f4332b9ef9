// The decoding of event-log entries; see EventDecoding.h.
#include "logs/EventDecoding.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <utility>

#include "devices/services/ModuleService.h"
#include "logs/LogLimits.h"
#include "parameters/service/ParameterService.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Turns raw log entries into display texts. Event sources are built from the modules' data, and a
// raw entry is read into a TEventEntry, whose constructor checks the integer ranges.
// TMessageDecoder then takes the first source with the entry's id, looks the records up by value
// in an index the source builds on first use, and joins their expanded captions. Help texts are
// worked out once per record and cached under the record's address, so the sources must stay alive
// while a decoder is in use. Malformed fields raise an exception, whereas an unknown source id
// gives no message.
constexpr std::int64_t MsPerHour = 3600000;
constexpr std::int64_t SecondsPerHour = 3600;
constexpr std::uint32_t SecondsPerDay = 86400;
constexpr qint64 UnixEpochJulianDay = 2440588;  // 1 January 1970

// Value in decimal with at least Digits digits, zeros in front, written at To, which has
// room for 20 digits; returns the end.
char* PutPadded(char* To, std::uint64_t Value, std::ptrdiff_t Digits) {
  // The largest 64-bit value has 20 digits, so std::to_chars cannot run out of room here. With
  // Digits 3, 7 becomes 007, while a value with more digits than asked for is written in full.
  char digits[20];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), Value).ptr;
  if (end - digits < Digits) To = std::fill_n(To, Digits - (end - digits), '0');
  return std::copy(digits, end, To);
}

// A dictionary, as a log entry is, is searched once and without a copy of the name: a
// full log reads ten fields of each of thousands of entries.
TSLObject* Field(const TSLNamedCollection& Dict, const char16_t* Name) {
  if (const auto* dict = As<TSLDictionary>(&Dict)) return dict->FindObject(Name);
  // Other collections are asked for the name first, so that a missing field gives null instead of
  // reaching GetObjWithName.
  return Dict.NameExists(Name) ? Dict.GetObjWithName(Name) : nullptr;
}

// A missing field raises just as one of another type does; the optional readers return none in
// both cases.
std::int64_t RequiredInt(const TSLObject* Field, const char16_t* Key) {
  const auto* value = As<TSLLongint>(Field);
  if (!value) throw Exception(Format("event entry: no integer '%s'", WideToAnsi(Key)));
  return value->GetLongintValue();
}

std::optional<std::int64_t> OptionalInt(const TSLObject* Field) {
  const auto* value = As<TSLLongint>(Field);
  if (!value) return std::nullopt;
  return value->GetLongintValue();
}

std::optional<std::int64_t> OptionalInt(const TSLNamedCollection& Entry, const char16_t* Key) {
  return OptionalInt(Field(Entry, Key));
}

// The integer Field (read under Key) as Int; raises "<Key>: value out of range." for one it
// cannot hold.
template <class Int>
Int RequiredInt(const TSLObject* Field, const char16_t* Key) {
  // Int cannot be deduced from the arguments, so this call picks the plain overload, which reads
  // 64 bits; the range is checked on the full value before it is narrowed.
  return CheckedInt<Int>(RequiredInt(Field, Key), Key);
}

// None stands for an absent word only; a present one outside 0 to 65535 raises.
std::optional<std::uint16_t> OptionalWord(const TSLObject* Field, const char16_t* Key) {
  const auto value = OptionalInt(Field);
  if (!value) return std::nullopt;
  return CheckedInt<std::uint16_t>(*value, Key);
}

// The fields of an event entry, by their index in EntryFieldNames.
enum TEntryField { efID, efMsgValue, efTimeLow, efTimeMidLow, efTimeMidHigh, efTimeHigh, efRealTimeLow,
                   efRealTimeHigh, efUTCTimeOffset, efExtArray, EntryFieldCount };
// The order must match TEntryField, because a name's position here is the slot its value lands in.
// A name left out would still compile and leave an empty one at the end.
constexpr std::array<std::u16string_view, EntryFieldCount> EntryFieldNames{
    u"ID", u"MsgValue", u"TimeLow", u"TimeMidLow", u"TimeMidHigh", u"TimeHigh", u"RealTimeLow", u"RealTimeHigh",
    u"UTCTimeOffset", u"ExtArray"};
using TEntryFields = std::array<TSLObject*, EntryFieldCount>;

// The entry's fields, none where it has none. A dictionary, as the reader script's entries
// are, is walked once: a full log looked each of the ten names up in thousands of entries.
TEntryFields EntryFields(const TSLNamedCollection& Entry) {
  TEntryFields fields{};
  const auto* dict = As<TSLDictionary>(&Entry);
  if (!dict) {
    // data() can serve as a zero-terminated name because the names are string literals.
    for (std::size_t f = 0; f < EntryFieldCount; ++f) fields[f] = Field(Entry, EntryFieldNames[f].data());
    return fields;
  }
  dict->VisitEntries([&](std::u16string_view Name, TSLObject* Value) {
    for (std::size_t f = 0; f < EntryFieldCount; ++f) {
      if (Name.size() == EntryFieldNames[f].size() && SameTextWide(Name, EntryFieldNames[f])) {
        // Replaces what an earlier entry of a matching name left, so the one visited last counts.
        // The return ends only the visit of this entry, not the walk.
        fields[f] = Value;
        return;
      }
    }
  });
  return fields;
}

std::int64_t PlaceholderInt(std::string_view Text, const AnsiString& Caption) {
  const auto value = TryParseWhole<std::int64_t>(Text);
  if (!value) throw Exception(Format("caption '%s': placeholder field '%s' is no integer", Caption, AnsiString(Text)));
  return *value;
}

// The text of one placeholder's fields (between the two "#").
AnsiString PlaceholderValue(std::string_view Fields, const AnsiString& Caption, const TSLArray* ExtArray) {
  // The first three fields; the others are read by no one.
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  for (std::size_t from = 0; count < parts.size();) {
    const std::size_t comma = Fields.find(',', from);
    // Without a further comma the length is npos, which makes substr take the rest of the text.
    // "0,0,DEC,0,0" gives "0", "0" and "DEC", and the loop stops there.
    parts[count++] = Fields.substr(from, comma == std::string_view::npos ? comma : comma - from);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  if (count < 3)
    throw Exception(Format("caption '%s': placeholder '%s' has no format", Caption, AnsiString(Fields)));
  const std::int64_t index = PlaceholderInt(parts[0], Caption);
  // The second field has no effect on the result but must still be an integer, so "0,x,DEC"
  // raises.
  PlaceholderInt(parts[1], Caption);
  const std::string_view format = parts[2];
  // The comparison is exact, so "dec" gives an empty text. As this comes before the array is
  // looked at, an unknown format raises neither for a missing array nor for an index outside it.
  if (format != "DEC" && format != "HEX") return {};
  if (!ExtArray || index < 0 || index >= ExtArray->GetCount())
    throw Exception(Format("caption '%s': placeholder index %d outside \"ExtArray\"", Caption, index));
  // The range check above has bounded the index by an int count, so the cast loses nothing.
  const std::int64_t value =
      CheckedCast<TSLLongint>(ExtArray->GetObjAtIndex(static_cast<int>(index)))->GetLongintValue();
  char text[24];
  if (format == "DEC") return AnsiString(text, std::to_chars(std::begin(text), std::end(text), value).ptr);
  // "$" and the low 32 bits in at least four upper-case hex digits.
  char digits[8];
  // The cast drops the upper 32 bits, which is why eight digits are enough: -1 shows as $FFFFFFFF
  // and 10 as $000A.
  char* const end = std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(value), 16).ptr;
  // std::to_chars writes the digits above 9 as lower-case letters.
  std::transform(digits, end, digits, [](char c) { return c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c; });
  char* at = text;
  *at++ = '$';
  if (end - digits < 4) at = std::fill_n(at, 4 - (end - digits), '0');
  return AnsiString(text, std::copy(digits, end, at));
}

}  // namespace

TUPIDTagReference EventUPIDReference(TParameterService* Parameters, TVariableService* Variables) {
  // The returned function keeps the bare pointers, so both services must outlive it.
  return [Parameters, Variables](std::int32_t UPID) -> std::optional<AnsiString> {
    // When Variables is given its answer is final, even if it is none; Parameters is asked
    // directly only without it.
    if (Variables) return Variables->UPIDReference(UPID);
    return Parameters ? Parameters->UPIDReference(UPID) : std::nullopt;
  };
}

// ---- Sources ----

TEventSource::TEventSource(const TSLNamedCollection& Source) {
  // A field of another type counts as missing and leaves the default in place.
  if (const auto* name = As<TSLString>(Field(Source, u"Name"))) FName = WideToAnsi(name->StringValue());
  if (const auto* caption = As<TSLString>(Field(Source, u"Caption"))) FCaption = WideToAnsi(caption->StringValue());
  // An id that does not fit into 32 bits raises, so the source is not built.
  if (const auto* id = As<TSLLongint>(Field(Source, u"SourceID")))
    FSourceID = CheckedInt<std::int32_t>(id->GetLongintValue(), u"SourceID");
  // The source works on a copy made by CopyObject, not on the module's own array. The temporary
  // TRef holds that copy while its type is checked.
  if (auto* entries = As<TSLCollection>(Field(Source, u"MsgArr")))
    FMsgArr = TRef<TSLCollection>(CheckedCast<TSLCollection>(TRef<TSLObject>(entries->CopyObject()).get()));
}

TSLNamedCollection* TEventSource::EntryAt(int Index, const char* Method) const {
  // Count is 0 without an array, so this check also keeps the next line from using an empty
  // FMsgArr.
  if (Index < 0 || Index >= Count()) throw Exception(Format("%s.%s: Index out of bound.", ClassName(), Method));
  return CheckedCast<TSLNamedCollection>(FMsgArr->GetObjAtIndex(Index));
}

void TEventSource::ForEachRecord(const std::function<bool(const TSLRecord& Record)>& Visit,
                                 const std::function<void()>& OnEnumEntry) const {
  for (int i = 0; i < Count(); ++i) {
    const TSLNamedCollection& entry = *EntryAt(i, "ForEachRecord");
    // An entry without an integer "MSGType" also differs from the enumeration type and ends the
    // scan, so enumeration entries must stand in front of all others to be visited.
    if (OptionalInt(entry, u"MSGType") != EnumMessageType) return;
    const auto* records = As<TSLCollection>(Field(entry, u"EnumChildArray"));
    if (!records) continue;
    // Told before the first record, and also for an entry whose array is empty.
    if (OnEnumEntry) OnEnumEntry();
    // A false from Visit leaves the whole method, not just the records of this entry.
    for (int r = 0; r < records->GetCount(); ++r)
      if (!Visit(*CheckedCast<TSLRecord>(records->GetObjAtIndex(r)))) return;
  }
}

template <class TSource>
std::vector<std::unique_ptr<TSource>> BuildEventSources(const TModuleService& Modules) {
  std::vector<std::unique_ptr<TSource>> sources;
  for (int m = 0; m < Modules.GetModuleCount(); ++m) {
    const TSLDictionary* data = Modules.GetModule(m)->Data();
    const auto* list = data ? As<TSLCollection>(Field(*data, u"MessageSources")) : nullptr;
    if (!list) continue;
    // Sources of all modules go into one list, and two with the same id are both kept; lookups by
    // id take the first.
    for (int i = 0; i < list->GetCount(); ++i)
      sources.push_back(std::make_unique<TSource>(*CheckedCast<TSLNamedCollection>(list->GetObjAtIndex(i))));
  }
  return sources;
}

// The template's body is in this source file, so other units can link only the source types
// instantiated here. A new source type needs its own line.
template std::vector<std::unique_ptr<TMessageSource>> BuildEventSources(const TModuleService&);
template std::vector<std::unique_ptr<TErrorSource>> BuildEventSources(const TModuleService&);

bool RecordHasField(const TSLRecord& Record, const char16_t* Field) {
  // A name that exists but holds no object counts as absent.
  return Record.NameExists(Field) && Record.GetObjWithName(Field) != nullptr;
}

AnsiString RecordText(const TSLRecord& Record, const char16_t* Field) {
  const auto* text = RecordHasField(Record, Field) ? As<TSLString>(Record.GetObjWithName(Field)) : nullptr;
  return text ? WideToAnsi(text->StringValue()) : AnsiString();
}

std::optional<std::int64_t> RecordValue(const TSLRecord& Record) {
  const auto* value = As<TSLLongint>(RecordHasField(Record, u"Value") ? Record.GetObjWithName(u"Value") : nullptr);
  if (!value) return std::nullopt;
  return value->GetLongintValue();
}

const std::vector<TMessageSource::TRecordTexts>& TMessageSource::RecordsOfValue(std::int64_t Value) const {
  if (!FByValue) {
    std::unordered_map<std::int64_t, std::vector<TRecordTexts>> byValue;
    ForEachRecord([&](const TSLRecord& Record) {
      // Records without an integer "Value" stay out of the index; records that share a value are
      // gathered under it in scan order.
      if (const auto value = RecordValue(Record))
        byValue[*value].push_back({RecordText(Record, u"Caption"), HelpTexts(Record)});
      return true;
    });
    // The index is stored only after a complete scan. If a record raises, FByValue stays unset and
    // the next call scans again instead of working with half an index.
    FByValue = std::move(byValue);
  }
  // An unknown value needs something to refer to, as the method returns a reference; find also
  // leaves the index unchanged, where operator[] would add an entry.
  static const std::vector<TRecordTexts> none;
  const auto found = FByValue->find(Value);
  return found == FByValue->end() ? none : found->second;
}

THelpTexts HelpTexts(const TSLRecord& Record) {
  THelpTexts found;
  const auto* texts = As<TSLNamedCollection>(
      RecordHasField(Record, u"HelpTextDict") ? Record.GetObjWithName(u"HelpTextDict") : nullptr);
  if (!texts) return found;
  for (int i = 0; i < texts->GetCount(); ++i) {
    // An entry of another type is passed over like an empty text.
    const auto* text = As<TSLString>(texts->GetObjAtIndex(i));
    if (text && !text->StringValue().empty())
      found.emplace_back(WideToAnsi(texts->GetNameAtIndex(i)), WideToAnsi(text->StringValue()));
  }
  return found;
}

// ---- Messages and errors ----

TMessage::TMessage() {
  FPropList.FObjType = "Message";
  // The getter captures this, so the object must stay where it is; a copy's properties would read
  // the first object's texts. The ids 1 and 2 tell the two properties apart in GetStrVarProp.
  const auto text = [this](TPropertyObject Obj, std::int32_t Id) { return GetStrVarProp(Obj, Id); };
  FPropList.Add<TStringProperty>("Msg Text")->Setup(text, nullptr, 1);
  FPropList.Add<TStringProperty>("Msg Source")->Setup(text, nullptr, 2);
}

AnsiString TMessage::GetStrVarProp(TPropertyObject, std::int32_t Id) const {
  if (Id == 1) return FMsgCaption;
  if (Id == 2) return FSourceCaption;
  return {};
}

void TMessage::SetInfoStrings(const TSLRecord* Record, const TUPIDTagReference& Reference) {
  if (Record) SetInfoStrings(HelpTexts(*Record), Reference);
}

void TMessage::SetInfoStrings(const THelpTexts& Texts, const TUPIDTagReference& Reference) {
  // Items are added to those already there, so the texts of several records can gather in one
  // message; TError::SetInfoStrings empties its list first.
  FPropList.AddInfoItems(MessageInfoItems(Texts, Reference));
}

std::vector<TInfoStringListItem> MessageInfoItems(const THelpTexts& Texts, const TUPIDTagReference& Reference) {
  std::vector<TInfoStringListItem> items;
  // Each pair is taken by value because the tags are replaced in place. The given texts may be the
  // ones a source keeps in its index, which must keep their tags.
  for (auto [language, text] : Texts) {
    TParameterService::ReplaceUPIDTags(text, Reference);
    items.push_back(TPropertyList::InfoItem(language, text));
  }
  return items;
}

TError::TError() {
  FPropList.FObjType = "Error";
  // Formats the code just as HexCodeText does; a change to one needs the same change to the other.
  FPropList.Add<TStringProperty>("Error Code")
      ->Setup([this](TPropertyObject,
                     std::int32_t) { return Format("%4.4x", static_cast<std::uint32_t>(FErrorCode)) + "h"; },
              nullptr, 1);
  FPropList.Add<TStringProperty>("Error Message")
      ->Setup([this](TPropertyObject, std::int32_t) { return FErrCaption; }, nullptr, 2);
  FPropList.Add<TStringProperty>("Source")->Setup([this](TPropertyObject, std::int32_t) { return FSourceCaption; },
                                                  nullptr, 3);
}

void TError::SetInfoStrings(const TSLRecord* Record) {
  // Clearing comes before the test for a record, so an error object filled again with an unknown
  // code does not keep the help texts of the previous one.
  FPropList.ClearInfoStringList();
  if (!Record) return;
  for (const auto& [language, text] : HelpTexts(*Record)) FPropList.AddInfoStringListItem(language, text);
}

void TError::ReplaceMasterUPID(const TUPIDTagReference& Reference) {
  TParameterService::ReplaceMasterUPID(FPropList, Reference);
}

// ---- Entries and texts ----

TEventEntry::TEventEntry(const TSLNamedCollection& Entry) {
  const TEntryFields fields = EntryFields(Entry);
  ID = RequiredInt<std::int32_t>(fields[efID], u"ID");
  MsgValue = RequiredInt<std::int32_t>(fields[efMsgValue], u"MsgValue");
  // Each pair of words forms a 32-bit number: TimeLow 1000 and TimeMidLow 1 give 66536 ms. The LL
  // suffix matters, as 65535 * 65536 would overflow an int.
  const std::int64_t withinHour = RequiredInt<std::uint16_t>(fields[efTimeLow], u"TimeLow") +
                                  RequiredInt<std::uint16_t>(fields[efTimeMidLow], u"TimeMidLow") * 65536LL;
  const std::int64_t hours = RequiredInt<std::uint16_t>(fields[efTimeMidHigh], u"TimeMidHigh") +
                             RequiredInt<std::uint16_t>(fields[efTimeHigh], u"TimeHigh") * 65536LL;
  // With 2 hours the example becomes 66536 + 7200000 = 7266536 ms. Even the largest hour count
  // stays far below the 64-bit limit.
  Milliseconds = withinHour + hours * MsPerHour;
  RealTimeLow = OptionalWord(fields[efRealTimeLow], u"RealTimeLow");
  RealTimeHigh = OptionalWord(fields[efRealTimeHigh], u"RealTimeHigh");
  UTCTimeOffset = OptionalInt(fields[efUTCTimeOffset]);
  // Holds the entry's own array, not a copy of it.
  if (auto* ext = As<TSLArray>(fields[efExtArray])) ExtArray = TRef<TSLArray>(ext);
}

// Put together digit by digit: a full log's thousands of times spent an eighth of their
// decoding in the general formatter.
AnsiString ConvertTimeToStr(std::int64_t Milliseconds) {
  const auto ms = static_cast<std::uint64_t>(Milliseconds);
  const std::uint64_t withinHour = ms % MsPerHour;
  char text[40];  // at most 20 digits of hours, then 9 characters
  // 7266536 ms has 2 full hours and 66536 ms left over, which the steps below split into 1 minute,
  // 6 seconds and 536 ms: 000002:01:06.536. Hours beyond six digits are not cut off.
  char* at = PutPadded(text, ms / MsPerHour, 6);
  *at++ = ':';
  at = PutPadded(at, withinHour / 60000, 2);
  *at++ = ':';
  at = PutPadded(at, withinHour % 60000 / 1000, 2);
  *at++ = '.';
  at = PutPadded(at, withinHour % 1000, 3);
  return AnsiString(text, at);
}

// The date and time of day are taken straight from the count of seconds, as no zone applies;
// the text is joined in one buffer.
AnsiString RealTimeText(std::uint16_t Low, std::uint16_t High, std::int64_t UTCOffsetHours) {
  // Tested on the raw words before the offset is added, since afterwards neither pair could be
  // recognised. A single word of 0 or FFFFh is an ordinary value.
  if ((Low == 0xFFFF && High == 0xFFFF) || (Low == 0 && High == 0)) return {};
  // The sum is formed in 64 bits and then reduced to 32, so a result below zero or above the range
  // wraps around. Low 20864 and High 1 give 86400 seconds; an offset of 2 hours makes it 93600,
  // which is 2 January 1970, 02:00:00.
  const auto seconds = static_cast<std::uint32_t>(Low + High * 65536LL + UTCOffsetHours * SecondsPerHour);
  const QDate date = QDate::fromJulianDay(UnixEpochJulianDay + seconds / SecondsPerDay);
  // At most 86399 * 1000 ms, which fits into an int.
  const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds % SecondsPerDay) * 1000);
  std::u16string text = DateText(date);
  const std::u16string clock = TimeText(time);
  text.reserve(text.size() + 1 + clock.size());
  return WideToAnsi(text.append(1, u' ').append(clock));
}

// What follows the last placeholder is kept: a caption such as "Axis #0,0,DEC,0,0# stopped"
// would otherwise lose its end.
AnsiString ExpandPlaceholders(const AnsiString& Caption, const TSLArray* ExtArray) {
  AnsiString text;
  std::size_t at = 0;
  for (std::size_t open = Caption.find('#'); open != AnsiString::npos; open = Caption.find('#', at)) {
    // The "#" signs pair up from left to right, so a caption cannot show a "#" of its own; an odd
    // number of them raises.
    const std::size_t close = Caption.find('#', open + 1);
    if (close == AnsiString::npos)
      throw Exception(Format("caption '%s': placeholder without its closing '#'", Caption));
    text.append(Caption, at, open - at);
    // With 3 at index 0, "Axis #0,0,DEC,0,0# stopped" becomes "Axis 3 stopped". The search runs
    // over Caption, not over text, so inserted values are never searched for placeholders.
    text += PlaceholderValue(std::string_view(Caption).substr(open + 1, close - open - 1), Caption, ExtArray);
    // Steps past the closing "#", which would otherwise be taken as the start of the next
    // placeholder.
    at = close + 1;
  }
  return text.append(Caption, at);
}

std::unique_ptr<TMessage> DecodeMessage(const TEventEntry& Entry,
                                        const std::vector<std::unique_ptr<TMessageSource>>& Sources,
                                        const TUPIDTagReference& Reference) {
  // The decoder and its cached help texts last for this one entry only; for many entries one
  // shared TMessageDecoder saves the repeated work.
  return TMessageDecoder(Sources, Reference).Decode(Entry);
}

const std::vector<TInfoStringListItem>& TMessageDecoder::InfoItems(const TMessageSource::TRecordTexts& Record) {
  // The address can serve as the key because a source does not change its index once built.
  // References to the map's values stay valid when it grows, so the result may be returned by
  // reference.
  const auto [at, added] = FInfoItems.try_emplace(&Record);
  if (added) at->second = MessageInfoItems(Record.HelpTexts, FReference);
  return at->second;
}

std::unique_ptr<TMessage> TMessageDecoder::Decode(const TEventEntry& Entry) {
  const auto source =
      std::find_if(FSources.begin(), FSources.end(), [&](const auto& S) { return S->SourceID() == Entry.ID; });
  if (source == FSources.end()) return nullptr;
  auto message = std::make_unique<TMessage>();
  message->FSourceCaption = (*source)->Caption();
  message->FMsgTime = ConvertTimeToStr(Entry.Milliseconds);
  // Both words are needed for a real time, while a missing offset counts as 0 hours.
  if (Entry.RealTimeLow && Entry.RealTimeHigh)
    message->FMsgRealTime = RealTimeText(*Entry.RealTimeLow, *Entry.RealTimeHigh, Entry.UTCTimeOffset.value_or(0));
  // A known source without a record for the value still gives a message, with its times and source
  // but an empty caption.
  for (const TMessageSource::TRecordTexts& record : (*source)->RecordsOfValue(Entry.MsgValue)) {
    message->FPropList.AddInfoItems(InfoItems(record));
    // Tests the text gathered so far, so an empty first caption leaves no leading comma; "A" and
    // "B" give "A, B".
    if (!message->FMsgCaption.empty()) message->FMsgCaption += ", ";
    message->FMsgCaption += ExpandPlaceholders(record.Caption, Entry.ExtArray.get());
  }
  return message;
}

const TSLRecord* GetMsgRecFromMsg(const TMessage& Message,
                                  const std::vector<std::unique_ptr<TMessageSource>>& Sources) {
  const auto source = std::find_if(Sources.begin(), Sources.end(),
                                   [&](const auto& S) { return S->Caption() == Message.FSourceCaption; });
  if (source == Sources.end()) return nullptr;
  // Points into the source's own entries, so the result must not be used after the source is gone.
  const TSLRecord* found = nullptr;
  (*source)->ForEachRecord([&](const TSLRecord& Record) {
    if (RecordText(Record, u"Caption") == Message.FMsgCaption) found = &Record;
    // Going on after a match is what makes the last matching record win.
    return true;
  });
  return found;
}

// The cast shows a negative value by its 32-bit pattern instead of a sign; 16 gives 0010h.
AnsiString HexCodeText(std::int32_t Value) { return Format("%4.4x", static_cast<std::uint32_t>(Value)) + "h"; }

}  // namespace vt
