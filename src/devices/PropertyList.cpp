// Property lists and their items; see PropertyList.h.
#include "devices/PropertyList.h"

#include <limits>

#include "devices/ListIndex.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/objects/FreedNotice.h"

namespace vt {

namespace {

// Every occurrence of Tag (ASCII, upper case) in any letter case replaced by With.
AnsiString ReplaceAllNoCase(const AnsiString& Text, const AnsiString& Tag, const AnsiString& With) {
  // Matches are looked up in this upper-cased copy but the text is taken from the original, so an
  // offset must mean the same byte in both.
  const AnsiString upper = UpperCaseAnsi(Text);
  AnsiString out;
  std::size_t from = 0;
  // Searching goes on behind the replaced tag in the source, so inserted text is not searched
  // again. For "a<br>b" and "<BR>" the match is at 1, the output becomes "a\r" and the search
  // resumes at 5. Tag must not be empty, or the loop would never advance.
  for (std::size_t at; (at = upper.find(Tag, from)) != AnsiString::npos; from = at + Tag.size())
    out.append(Text, from, at - from).append(With);
  return out.append(Text, from);
}

}  // namespace

void RaiseNoAccessFunction(const AnsiString& AName, const char* AAccess) {
  throw Exception(Format("Property Access Error for '%s': no %s access function defined", AName, AAccess));
}

TPropertyItem::TPropertyItem(TPropertyList* AOwner, AnsiString AName) : FName(std::move(AName)), FOwner(AOwner) {}

TPropertyItem::~TPropertyItem() = default;

void TStringProperty::SetValue(TPropertyObject Obj, const AnsiString& Text) {
  CheckWriteAccess();
  // The sign is tested first because a negative limit cast to size_t would turn into a huge one;
  // zero or less means no limit.
  if (FMaxSize > 0 && Text.size() > static_cast<std::size_t>(FMaxSize))
    throw Exception(
        Format("Property Value Error for '%s': AnsiString max size is %d AnsiCharacters", Name(), FMaxSize));
  FOnSetProp(Obj, FId, Text);
}

AnsiString TStringProperty::GetValue(TPropertyObject Obj) const {
  CheckReadAccess();
  return FOnGetProp(Obj, FId);
}

void TLongintProperty::SetValue(TPropertyObject Obj, const AnsiString& Text) {
  CheckWriteAccess();
  // Parsed in 64 bits so that the range check below sees the real number: 2147483648 is refused
  // instead of wrapping to -2147483648 in the cast.
  const std::int64_t value = StrToInt64(Text);
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError(Format("'%s' is not a valid integer value", Text));
  FOnSetProp(Obj, FId, static_cast<std::int32_t>(value));
}

AnsiString TLongintProperty::GetValue(TPropertyObject Obj) const {
  CheckReadAccess();
  return IntToStr(FOnGetProp(Obj, FId));
}

void TDoubleProperty::SetValue(TPropertyObject Obj, const AnsiString& Text) {
  CheckWriteAccess();
  // The text is converted before the setter is called, so a conversion that raises leaves the
  // object as it was.
  FOnSetProp(Obj, FId, StrToFloat(Text));
}

AnsiString TDoubleProperty::GetValue(TPropertyObject Obj) const {
  CheckReadAccess();
  return FloatToStr(FOnGetProp(Obj, FId));
}

TPropertyList::TPropertyList() = default;

// The notice goes out in the destructor's body, while the items and texts still exist.
TPropertyList::~TPropertyList() { TFreedNotice<TPropertyList>::Tell(this); }

TPropertyItem* TPropertyList::Add(TPropertyItemClass AClass, const AnsiString& AName) {
  const AnsiString key = UpperCaseAnsi(AName);
  // Checked before anything is stored, so a refused duplicate leaves both containers unchanged.
  if (FNameList.count(key)) throw Exception(Format("Property with Name '%s' already exists", AName));
  FItemList.push_back(AClass(this, AName));
  // The plain pointer stays good when the vector grows, since only the owning pointers move, not
  // the items. The name map owns nothing.
  TPropertyItem* item = FItemList.back().get();
  FNameList.emplace(key, item);
  return item;
}

TPropertyItem* TPropertyList::GetItemAtIndex(int Index) const {
  CheckListIndex(Index, GetCount());
  return FItemList[Index].get();
}

TPropertyItem* TPropertyList::GetItemWithName(const AnsiString& AName) const {
  const auto it = FNameList.find(UpperCaseAnsi(AName));
  if (it == FNameList.end()) throw Exception(Format("Property with Name '%s' not found", AName));
  return it->second;
}

void TPropertyList::AddInfoStringListItem(const AnsiString& ALanguage, const AnsiString& AText) {
  FInfoStringList.push_back(InfoItem(ALanguage, AText));
}

TInfoStringListItem TPropertyList::InfoItem(const AnsiString& ALanguage, const AnsiString& AText) {
  return {ALanguage, ReplaceAllNoCase(AText, "<BR>", "\r")};
}

void TPropertyList::AddInfoItems(const std::vector<TInfoStringListItem>& Items) {
  FInfoStringList.insert(FInfoStringList.end(), Items.begin(), Items.end());
}

void TPropertyList::SetInfoStr(const TPropertyList& AOther) {
  // Clearing first would empty the source too if a list were given itself.
  if (&AOther == this) return;
  ClearInfoStringList();
  for (const auto& info : AOther.FInfoStringList) AddInfoStringListItem(info.FLanguage, info.FInfoStr);
}

const AnsiString& TPropertyList::GetLanguageWithIndex(int Index) const {
  CheckListIndex(Index, GetNoOfInfoStr());
  return FInfoStringList[Index].FLanguage;
}

// Searches from the front, so of several texts for one language the one added first wins.
int TPropertyList::FindInfo(const AnsiString& ALanguage) const {
  for (int i = 0; i < GetNoOfInfoStr(); ++i)
    if (SameTextAnsi(FInfoStringList[i].FLanguage, ALanguage)) return i;
  return -1;
}

AnsiString TPropertyList::GetInfoStr(const AnsiString& ALanguage) const {
  int index = FindInfo(ALanguage);
  // A missing language falls back to English; only when that is missing too is the answer empty.
  if (index < 0) index = FindInfo("English");
  return index < 0 ? AnsiString() : FInfoStringList[index].FInfoStr;
}

AnsiString TPropertyList::GetHtmlInfoStr(const AnsiString& ALanguage) const {
  // Works on a copy that may already be the English fallback; the stored text keeps its carriage
  // returns.
  return ReplaceAllNoCase(GetInfoStr(ALanguage), "\r", "<p>");
}

void TPropertyList::ReplaceInfoStr(const AnsiString& ALanguage, const AnsiString& AText) {
  const int index = FindInfo(ALanguage);
  // There is no English fallback here, otherwise a text for an unknown language would overwrite
  // the English one.
  if (index < 0) throw Exception(Format("Language '%s' not found", ALanguage));
  FInfoStringList[index].FInfoStr = AText;
}

}  // namespace vt
