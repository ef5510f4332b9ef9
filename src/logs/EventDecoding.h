// The rules that turn one entry of a drive's message or error ring buffer into texts: the
// event sources that the module descriptions define ("MessageSources"), the keys of one
// entry as the reader script returns it, the operating-time and real-time texts, the
// value placeholders of a caption, and the decoded message and error with their help
// texts and "<UPID>" tags. Pure data: the services own the lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devices/PropertyList.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Record.h"

namespace vt {

class TModuleService;
class TParameterService;
class TVariableService;

// What a "<UPID>" tag of a UPID becomes; none: the tag alone goes.
using TUPIDTagReference = std::function<std::optional<AnsiString>(std::int32_t UPID)>;
// Parameters first, then the variable named by the UPID in decimal; either may be none.
TUPIDTagReference EventUPIDReference(TParameterService* Parameters, TVariableService* Variables);

// A record's non-empty help texts, language and text, in its "HelpTextDict"'s order.
using THelpTexts = std::vector<std::pair<AnsiString, AnsiString>>;
THelpTexts HelpTexts(const TSLRecord& Record);

// One source of a module description's "MessageSources"; the message and error logs read
// the same dictionaries (TMessageSource, TErrorSource).
class TEventSource {
 public:
  // Missing texts stay empty, a missing id 0, a missing "MsgArr" leaves no entries.
  explicit TEventSource(const TSLNamedCollection& Source);
  virtual ~TEventSource() = default;
  TEventSource(const TEventSource&) = delete;
  TEventSource& operator=(const TEventSource&) = delete;

  virtual const char* ClassName() const = 0;

  const AnsiString& Name() const { return FName; }
  const AnsiString& Caption() const { return FCaption; }
  std::int32_t SourceID() const { return FSourceID; }
  int Count() const { return FMsgArr ? FMsgArr->GetCount() : 0; }
  // Visits the records of the enumeration entries in entry and array order; the scan
  // ends at the first entry whose "MSGType" is not 13, or when Visit returns false.
  // Entries without "EnumChildArray" are passed over; OnEnumEntry, when given, is told
  // of each entry that has one. A record that is no SL record raises.
  void ForEachRecord(const std::function<bool(const TSLRecord& Record)>& Visit,
                     const std::function<void()>& OnEnumEntry = {}) const;

 protected:
  // Entry Index; raises "<class>.<Method>: Index out of bound.".
  TSLNamedCollection* EntryAt(int Index, const char* Method) const;

 private:
  AnsiString FName, FCaption;
  std::int32_t FSourceID = 0;
  TRef<TSLCollection> FMsgArr;
};

class TMessageSource : public TEventSource {
 public:
  using TEventSource::TEventSource;
  const char* ClassName() const override { return "TMessageSource"; }
  TSLNamedCollection* Messages(int Index) const { return EntryAt(Index, "Messages"); }
  // A record as decoding reads it: its caption and its non-empty help texts.
  struct TRecordTexts {
    AnsiString Caption;
    THelpTexts HelpTexts;
  };
  // The records whose "Value" is Value, in ForEachRecord's order: every entry of a log
  // looks its records up by value, thousands in a full log. Indexed on the first call,
  // on the thread of the service that owns the source; raises as ForEachRecord does.
  const std::vector<TRecordTexts>& RecordsOfValue(std::int64_t Value) const;

 private:
  mutable std::optional<std::unordered_map<std::int64_t, std::vector<TRecordTexts>>> FByValue;
};

class TErrorSource : public TEventSource {
 public:
  using TEventSource::TEventSource;
  const char* ClassName() const override { return "TErrorSource"; }
  TSLNamedCollection* Errors(int Index) const { return EntryAt(Index, "Errors"); }
};

// The sources of every module description that has "MessageSources", in module order and
// array order.
template <class TSource>
std::vector<std::unique_ptr<TSource>> BuildEventSources(const TModuleService& Modules);

// A record's optional text field; empty when the record has no such field or no text.
AnsiString RecordText(const TSLRecord& Record, const char16_t* Field);
bool RecordHasField(const TSLRecord& Record, const char16_t* Field);
// A record's integer "Value"; none without one.
std::optional<std::int64_t> RecordValue(const TSLRecord& Record);

// One decoded message; it keeps no link to its source.
class TMessage {
 public:
  TMessage();
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;

  // 1: the message text, 2: the source text, else empty.
  AnsiString GetStrVarProp(TPropertyObject Obj, std::int32_t Id) const;
  // Adds each non-empty help text of the record's "HelpTextDict" with its UPID tags
  // replaced; none without a record.
  void SetInfoStrings(const TSLRecord* Record, const TUPIDTagReference& Reference);
  // The same of help texts read before.
  void SetInfoStrings(const THelpTexts& HelpTexts, const TUPIDTagReference& Reference);

  AnsiString FSourceCaption, FMsgTime, FMsgRealTime, FMsgCaption;
  TPropertyList FPropList;
};

// One decoded error; the control panel keeps one of its own.
class TError {
 public:
  TError();
  TError(const TError&) = delete;
  TError& operator=(const TError&) = delete;

  // Empties the help texts, then adds the record's non-empty ones as they stand.
  void SetInfoStrings(const TSLRecord* Record);
  // The UPID tags of every help text replaced.
  void ReplaceMasterUPID(const TUPIDTagReference& Reference);

  AnsiString FSourceCaption, FErrTime, FErrRealTime, FErrCaption;
  std::int32_t FErrorCode = 0;
  std::int32_t FSourceID = 0;
  AnsiString FClassification;
  TPropertyList FPropList;
};

// One entry as the reader script returns it. Raises for a missing "ID", "MsgValue" or
// time word.
struct TEventEntry {
  explicit TEventEntry(const TSLNamedCollection& Entry);

  std::int32_t ID = 0;
  std::int32_t MsgValue = 0;
  std::int64_t Milliseconds = 0;  // operating time
  std::optional<std::uint16_t> RealTimeLow, RealTimeHigh;
  std::optional<std::int64_t> UTCTimeOffset;
  TRef<TSLArray> ExtArray;  // none when the entry has none
};

// "%6.6u:%2.2u:%2.2u.%3.3u" of hours, minutes, seconds and milliseconds.
AnsiString ConvertTimeToStr(std::int64_t Milliseconds);
// The user's short date and long time of seconds since 1 January 1970 (UTC, no zone
// correction) after adding the offset's hours; empty for FFFFh/FFFFh and 0/0.
AnsiString RealTimeText(std::uint16_t Low, std::uint16_t High, std::int64_t UTCOffsetHours);
// The caption with every "#index,second,format,fourth,fifth#" placeholder replaced by the
// "ExtArray" value at index: "DEC" decimal, "HEX" "$" and at least four upper-case digits,
// any other format nothing. Raises for a field that is no integer, an index outside the
// array or a placeholder without its closing "#".
AnsiString ExpandPlaceholders(const AnsiString& Caption, const TSLArray* ExtArray);

// The help texts as a message keeps them: UPID tags replaced, lines ended.
std::vector<TInfoStringListItem> MessageInfoItems(const THelpTexts& HelpTexts, const TUPIDTagReference& Reference);

// Decodes the message entries of one read with the sources. All messages of a record get
// the same help texts, and a full log holds thousands of messages: each record's are
// worked out once. Sources and Reference must outlast the decoder.
class TMessageDecoder {
 public:
  TMessageDecoder(const std::vector<std::unique_ptr<TMessageSource>>& Sources, const TUPIDTagReference& Reference)
      : FSources(Sources), FReference(Reference) {}
  // None when no source has the entry's id.
  std::unique_ptr<TMessage> Decode(const TEventEntry& Entry);

 private:
  const std::vector<TInfoStringListItem>& InfoItems(const TMessageSource::TRecordTexts& Record);

  const std::vector<std::unique_ptr<TMessageSource>>& FSources;
  const TUPIDTagReference& FReference;
  std::unordered_map<const TMessageSource::TRecordTexts*, std::vector<TInfoStringListItem>> FInfoItems;
};

// One message entry decoded with the sources; none when no source has its id.
std::unique_ptr<TMessage> DecodeMessage(const TEventEntry& Entry,
                                        const std::vector<std::unique_ptr<TMessageSource>>& Sources,
                                        const TUPIDTagReference& Reference);
// The record of a stored message: in the first source whose caption is the message's
// source text, the last record whose caption is the message text; none else.
const TSLRecord* GetMsgRecFromMsg(const TMessage& Message, const std::vector<std::unique_ptr<TMessageSource>>& Sources);

// "%4.4x" followed by "h": how an unknown code or source shows.
AnsiString HexCodeText(std::int32_t Value);

}  // namespace vt
