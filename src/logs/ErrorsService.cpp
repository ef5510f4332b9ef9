// The error log service; see ErrorsService.h.
#include "logs/ErrorsService.h"

#include <algorithm>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/services/ModuleService.h"
#include "logs/ErrorReference.h"
#include "logs/LogLimits.h"
#include "logs/LogManagers.h"
#include "parameters/service/ParameterService.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Keeps a device's logged errors as texts ready to show. The list is filled from log entries by
// ConvertErr or from a stored dictionary by ImportFromDict, and ExportToDict writes it out. Both
// ways in call Init for each error, which looks up its source and code in ErrSourceList and sets
// the captions and help texts. Both build a new list aside and move it into ErrList at the end.
// FindSiblings must have succeeded before SiblingsStarted and RamInfoPosition are called, since
// these use the services without a null check.
TRef<TSLObject> Text(const AnsiString& Value) { return MakeRef<TSLString>(AnsiToWide(Value)); }
TRef<TSLObject> Number(std::int64_t Value) { return MakeRef<TSLLongint>(Value); }

// The operating time, with the real time in parentheses when the entry has all three of
// its keys and a time.
AnsiString ErrorTimeText(const TEventEntry& Entry) {
  AnsiString text = ConvertTimeToStr(Entry.Milliseconds);
  if (Entry.RealTimeLow && Entry.RealTimeHigh && Entry.UTCTimeOffset) {
    const AnsiString real = RealTimeText(*Entry.RealTimeLow, *Entry.RealTimeHigh, *Entry.UTCTimeOffset);
    if (!real.empty()) text += " (" + real + ")";
  }
  return text;
}

}  // namespace

TErrorsService::TErrorsService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TEventLogService(AOwner, AProfDict, {"ErrorService", "Error Service", "Error Service Actor", ErrorsImage}) {
  FDataInterface = std::make_unique<TEventLogDataIntf>(this, "Errors", "Errors List");
  FDataInterface->SetCaption("Errors");
  FDataInterface->SetImageIndex(ErrorsImage);
  // ErrorsManager may be null; the model then has no view.
  FModel->View = ErrorsManager ? ErrorsManager->ModelView() : nullptr;
}

TErrorsService::~TErrorsService() = default;

bool TErrorsService::FindSiblings() {
  FParameterService = FOwner->Sibling<TParameterService>("ParameterService");
  FModuleService = FOwner->Sibling<TModuleService>("ModuleService");
  FUnitService = FOwner->Sibling<TDeviceService>("UnitService");
  FVariableService = FOwner->Sibling<TVariableService>("VariableService");
  // The chain stops at the first missing service, so one message is logged even if several are
  // missing. Siblings that were found stay set after a failure.
  const char* failure = !FParameterService  ? "couldn't start errors service: parameter service does not exist"
                        : !FModuleService   ? "couldn't start errors service: module service not found"
                        : !FUnitService     ? "couldn't start errors service: unit service not found"
                        : !FVariableService ? "couldn't start Errors service: variable service does not exist"
                        : !TalkService()    ? "couldn't start errors service: talk service not found"
                                            : nullptr;
  if (failure) LogError(failure);
  return failure == nullptr;
}

bool TErrorsService::SiblingsStarted() const {
  // Only the module and variable services must have started; for the parameter and unit services
  // it is enough that FindSiblings found them.
  return FModuleService->ServiceStatus() == dsStarted && FVariableService->ServiceStatus() == dsStarted;
}

int TErrorsService::RamInfoPosition() const { return TalkService()->AddrFieldSize() + 3; }

std::optional<std::int64_t> TErrorsService::CounterValue(const TVarItem* Variable) const {
  // An empty result means that the count is unknown: no variable, no valid value, or a text that
  // is no whole number. Callers can thus tell it from a count of 0.
  if (!Variable || !Variable->GetValid()) return std::nullopt;
  return TryParseWhole<std::int64_t>(Variable->GetRawDataStr("DEC"));
}

TErrorSource* TErrorsService::SourceAtIndex(int Index) const {
  return ListItemAt(ErrSourceList, Index, ClassName(), "SourceAtIndex");
}

TError* TErrorsService::ErrAtIndex(int Index) const { return ListItemAt(ErrList, Index, ClassName(), "ErrAtIndex"); }

// A source found without an enumeration entry leaves the source text as it was: the
// control panel's error keeps the last one it showed.
void TErrorsService::Init(TError& AError, std::int32_t AErrorCode, std::int32_t ASourceID,
                          const AnsiString& ATimeStr) const {
  AError.FErrorCode = AErrorCode;
  AError.FSourceID = ASourceID;
  AError.FErrTime = ATimeStr;
  // The first source with this ID is taken; a later one with the same ID is not looked at.
  const auto source = std::find_if(ErrSourceList.begin(), ErrSourceList.end(),
                                   [&](const auto& S) { return S->SourceID() == ASourceID; });
  const TSLRecord* match = nullptr;
  if (source == ErrSourceList.end()) {
    // Without a source there is no record to match either, so the source and the error both show
    // as hex codes.
    AError.FSourceCaption = HexCodeText(ASourceID);
  } else {
    (*source)->ForEachRecord(
        [&](const TSLRecord& Record) {
          // A record without a value compares as unequal and is passed over. Returning false below
          // ends the walk at the first match.
          if (RecordValue(Record) != AErrorCode) return true;
          match = &Record;
          return false;
        },
        [&] { AError.FSourceCaption = (*source)->Caption(); });
  }
  AError.FErrCaption = match ? RecordText(*match, u"Caption") : HexCodeText(AErrorCode);
  // match is null for an unknown code, so SetInfoStrings must accept null. The UPID replacement
  // comes after it because it works on the error just filled.
  AError.SetInfoStrings(match);
  ReplaceMasterUPID(AError);
}

void TErrorsService::CreateHtmlErrorListDoc(const std::u16string& FileName, TParameterService* AParameterService,
                                            std::int32_t FirmwareLayers) const {
  // The vt:: is needed: inside the class the plain name finds this method, not the free function.
  vt::CreateHtmlErrorListDoc(*this, FileName, AParameterService, FirmwareLayers);
}

void TErrorsService::ConvertErr(const TSLArray& Entries, std::int32_t Skip) {
  // Decoded aside: an entry that fails leaves the list as it was.
  TErrList decoded;
  // Runs from the last entry down to index Skip, so the list is in reverse order of the array:
  // five entries with a Skip of 2 give indexes 4, 3, 2. A Skip at or above the count gives an
  // empty list.
  for (int i = Entries.GetCount() - 1; i >= Skip; --i) {
    const TEventEntry entry(*CheckedCast<TSLNamedCollection>(Entries.GetObjAtIndex(i)));
    // Each entry gets a new TError, so a source text that Init leaves alone is the initial one
    // here, not that of the entry before.
    auto error = std::make_unique<TError>();
    Init(*error, entry.MsgValue, entry.ID, ErrorTimeText(entry));
    decoded.push_back(std::move(error));
  }
  ErrList = std::move(decoded);
}

void TErrorsService::ExportToDict(TSLDictionary& Dict) const {
  auto list = MakeRef<TSLArray>();
  for (const auto& error : ErrList) {
    auto entry = MakeRef<TSLDictionary>();
    // The array's references keep the new objects alive until AddObject has received their raw
    // pointers. Source and Caption are written too, though ImportFromDict doesn't read them back.
    const std::pair<const char16_t*, TRef<TSLObject>> fields[] = {
        {u"Time", Text(error->FErrTime)},        {u"Source", Text(error->FSourceCaption)},
        {u"Caption", Text(error->FErrCaption)},  {u"ErrorCode", Number(error->FErrorCode)},
        {u"SourceID", Number(error->FSourceID)},
    };
    for (const auto& [key, value] : fields) entry->AddObject(key, value.get());
    list->AddObject(entry.get());
  }
  // ImportFromDict looks for this array inside the item's "Data" entry, so the key must be the
  // same in both methods.
  Dict.AddObject(u"ErrArray", list.get());
}

void TErrorsService::ImportFromDict(const TSLNamedCollection& ItemDict) {
  ChangeList([&] {
    // Read aside: an entry that fails leaves the list as it was.
    TErrList imported;
    const auto& data = *CheckedCast<TSLNamedCollection>(ItemDict.GetObjWithName(u"Data"));
    const auto& list = *CheckedCast<TSLCollection>(data.GetObjWithName(u"ErrArray"));
    // The stored order is kept, so an exported list comes back in the same order; only ConvertErr
    // reverses.
    for (int i = 0; i < list.GetCount(); ++i) {
      const auto& stored = *CheckedCast<TSLNamedCollection>(list.GetObjAtIndex(i));
      auto error = std::make_unique<TError>();
      // Only the code, the source ID and the time come from storage. Captions and help texts are
      // looked up again, so they follow the sources known now and can differ from those exported.
      Init(*error, CheckedIntWithName<std::int32_t>(stored, u"ErrorCode"),
           CheckedIntWithName<std::int32_t>(stored, u"SourceID"), WideToAnsi(stored.GetStrWithName(u"Time")));
      imported.push_back(std::move(error));
    }
    ErrList = std::move(imported);
  });
}

}  // namespace vt
