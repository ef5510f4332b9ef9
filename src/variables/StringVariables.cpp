// The string variable; see StringVariables.h.
#include "variables/StringVariables.h"

#include "devices/ModelTree.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/Services.h"
#include "variables/VariableService.h"

namespace vt {

// Keeps a text of bounded length in the byte cache and converts between that cache, the shown text
// and the configuration record. FMaxSize governs each direction: shown text is cut and padded to
// it, and arriving bytes are cut to it. SetConfig therefore settles FMaxSize first, then sizes the
// cache and the template, and only then takes in the stored text. Data from a configuration and
// data from a read both end in SetDataCache, which marks the value valid.
TStringVarItem::TStringVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
    : TVarItem(AOwner, AParent, ASourceType) {
  FRecDef->SetIntWithName(u"MaxSize", DefaultStringVarSize);
  SetTemplateData();
  FPropList.FObjType = "String Variable";
  AddLongintProperty("MaxSize", VarPropMaxSize, !IsMemory());
}

AnsiString TStringVarItem::BinToDisp(const std::string&) const {
  // The bound is raised to 0 before the cast, as a negative length would turn into a huge unsigned
  // one.
  const std::string text = FData.substr(0, static_cast<std::size_t>(std::max(FMaxSize, 0)));
  // The bytes "AB", zero, "C" show as "AB"; without a zero byte the whole text stays.
  return text.substr(0, text.find('\0'));
}

std::string TStringVarItem::DispToBin(const AnsiString& Text) const {
  // With FMaxSize 4, "AB" becomes A, B, 0, 0 and "ABCDE" becomes "ABCD".
  std::string bytes = Text.substr(0, static_cast<std::size_t>(std::max(FMaxSize, 0)));
  bytes.resize(static_cast<std::size_t>(std::max(FMaxSize, 0)), '\0');
  return bytes;
}

void TStringVarItem::SetDataCache(const std::string& Bytes) {
  std::string data = Bytes;
  if (data.size() > static_cast<std::size_t>(std::max(FMaxSize, 0))) {
    data.resize(static_cast<std::size_t>(std::max(FMaxSize, 0)));
    if (!std::exchange(ApplicationState().ConfigTooLongString, true))
      ShowMessage(AnsiToWide(
          "There was at least one too long string in the configuration. It was truncated to the maximum length for "
          "the import. UPID: " +
          IntToStr(FMasterUPID)));
  }
  // Equal bytes still go through while the variable is invalid, since they have to set vfValid.
  if (data == FData && GetValid()) return;
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  FData = std::move(data);
  SetFlag(vfChanged);
  SetFlag(vfValid);
}

TRef<TSLDictionary> TStringVarItem::GetConfig() const {
  TRef<TSLDictionary> record = NewConfig();
  record->SetStrWithName(u"VarType", AnsiToWide(FVarType));
  record->SetStrWithName(u"Data", AnsiToWide(FData));
  record->SetIntWithName(u"MaxSize", FMaxSize);
  record->SetStrWithName(u"Caption", AnsiToWide(FCaption));
  record->SetIntWithName(u"Permission", FPermission);
  WriteAddressing(*record);
  return record;
}

void TStringVarItem::SetConfig(const TSLNamedCollection& Record) {
  ClearConfig();
  // Read in 64 bits, so that an oversized length is compared before it is narrowed.
  std::int64_t size = Record.GetIntWithName(u"MaxSize");
  if (size <= 0) throw Exception(Format("%s.SetConfig: MaxSize %d is no length", ClassName(), size));
  if (size > MaxStringVarSize) {
    // The length travels as one byte: a larger one would wrap around to a short text.
    LogWarning(Format("%s.SetConfig: MaxSize %d cut to %d", ClassName(), size, MaxStringVarSize));
    size = MaxStringVarSize;
  }
  FMaxSize = static_cast<std::int32_t>(size);
  // The template copies the cache's length, so the cache is sized first.
  SetDataLength(FMaxSize);
  SetTemplateData();
  ReadCommonConfig(Record);
  // Comes after ReadCommonConfig, because the message about a cut text names FMasterUPID.
  if (Record.NameExists(u"Data")) SetDataCache(WideToAnsi(Record.GetStrWithName(u"Data")));
  ReadAddress(Record);
}

}  // namespace vt
