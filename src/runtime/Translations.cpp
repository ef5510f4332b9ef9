// The translation table; see Translations.h.
#include "runtime/Translations.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"

namespace vt {

// Loads a semicolon-separated table of texts, one row per keyword and one column per language, and
// looks texts up in it. InitWithFile fills the manager; the free functions then ask it for the
// current language, and English steps in where that language has no text. Without a manager the
// plain lookup gives an empty text, and the formatted one its fallback.
std::unique_ptr<TLanguageManager> LanguageManager;
std::function<WideString()> OnGetInfoSysLang;

// English is also the answer as long as no callback is set.
WideString InfoSysLang() { return OnGetInfoSysLang ? OnGetInfoSysLang() : WideString(u"English"); }

WideString GetInfoSysText(std::u16string_view AKeyWord) {
  return LanguageManager ? LanguageManager->Get(AKeyWord, InfoSysLang()) : WideString();
}

WideString GetInfoSysTextFmt(std::u16string_view AKeyWord, std::initializer_list<FormatArg> Args,
                             std::u16string_view Fallback) {
  WideString text;
  try {
    if (LanguageManager) text = LanguageManager->GetFmt(AKeyWord, Args, InfoSysLang());
  } catch (const EConvertError&) {
    // A text whose placeholders do not fit the arguments counts as missing, so the caller gets
    // Fallback, or the keyword itself when Fallback is empty.
    text.clear();
  }
  if (!text.empty()) return text;
  return WideString(Fallback.empty() ? AKeyWord : Fallback);
}

namespace {

constexpr std::string_view kLanguageHead = "LANGUAGE:";

std::size_t FindText(std::string_view Text, std::string_view Pattern, bool IgnoreCase, std::size_t From = 0) {
  if (!IgnoreCase) return Text.find(Pattern, From);
  // Needed because Text.begin() + From must not pass the end; the plain find above checks this
  // itself.
  if (From > Text.size()) return std::string_view::npos;
  const auto same = [](char A, char B) { return UpCaseAnsiChar(A) == UpCaseAnsiChar(B); };
  const auto at = std::search(Text.begin() + From, Text.end(), Pattern.begin(), Pattern.end(), same);
  return at == Text.end() && !Pattern.empty() ? std::string_view::npos : at - Text.begin();
}

// One pass suffices: no replacement can form its pattern anew (a program name that
// holds "<PRGNAME>" would otherwise never end).
void ReplaceText(AnsiString& Text, std::string_view Pattern, std::string_view By, bool IgnoreCase) {
  for (std::size_t at = FindText(Text, Pattern, IgnoreCase); at != std::string::npos;
       at = FindText(Text, Pattern, IgnoreCase, at + By.size()))
    Text.replace(at, Pattern.size(), By);
}

bool ReadLine(std::istream& In, AnsiString& Line) {
  if (!std::getline(In, Line)) return false;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return true;
}

}  // namespace

const TLanguageItem* TLanguageObj::Find(std::u16string_view ALanguage) const {
  for (const auto& item : FDataList)
    if (SameTextWide(item.LanguageName, ALanguage)) return &item;
  return nullptr;
}

// Cuts the first field off Line, so successive calls walk along the row: "KEY;x;Text" gives "KEY"
// and leaves "x;Text". An exhausted line keeps giving empty fields, which lets short rows pass.
// The program name goes in last, so that marks inside it are not replaced by the steps before.
AnsiString TLanguageManager::GetNextCSVItem(AnsiString& Line) const {
  const std::size_t sep = Line.find(';');
  AnsiString item = Line.substr(0, sep);
  Line.erase(0, sep == AnsiString::npos ? AnsiString::npos : sep + 1);
  ReplaceText(item, "\\c", ",", false);
  ReplaceText(item, "<BR>", "\r", true);
  ReplaceText(item, "<PRGNAME>", ProgramName, true);
  return item;
}

void TLanguageManager::InitWithFile(const WideString& AFileName) {
  try {
    ReadFile(AFileName);
  } catch (const Exception& e) {
    // Rows stored before the error stay in the table.
    ShowMessage(Utf8ToWide(e.Message()) + u": " + AFileName);
  }
}

void TLanguageManager::ReadFile(const WideString& AFileName) {
  std::ifstream in(ResolvePath(AFileName), std::ios::binary);
  if (!in) throw Exception(Format("Cannot open file. %s", std::strerror(errno)));
  AnsiString line;
  if (!ReadLine(in, line)) throw Exception("Wrong File Format");
  const AnsiString fileType = GetNextCSVItem(line);
  // The order matters, as each GetNextCSVItem call consumes a field: the first was taken above,
  // the second is taken here.
  if (!SameTextAnsi(fileType, "FILETYPE") || !SameTextAnsi(GetNextCSVItem(line), "LANGUAGEDEFFILE"))
    throw Exception("Wrong File Format");
  if (!ReadLine(in, line) || !SameTextAnsi(GetNextCSVItem(line), "FORMATVERSION"))
    throw Exception("Wrong File Format");
  // Text that is no number gives an empty optional, which differs from 1 and is refused as well.
  if (TryStrToInt64(GetNextCSVItem(line)) != 1) throw Exception("Incompatible File Format Version");

  std::vector<WideString> languages;
  if (!ReadLine(in, line)) throw Exception("Wrong File Format");
  while (!line.empty()) {
    const AnsiString head = GetNextCSVItem(line);
    if (head.empty()) break;
    // "LANGUAGE:German" adds "German"; other headings add nothing. Rows are read by position:
    // keyword, one field passed over, then one text per language in this order.
    if (FindText(head, kLanguageHead, true) != std::string_view::npos)
      languages.push_back(AnsiToWide(head.substr(std::min(head.size(), kLanguageHead.size()))));
  }

  while (ReadLine(in, line)) {
    const WideString keyword = AnsiToWide(GetNextCSVItem(line));
    if (keyword.empty()) continue;
    GetNextCSVItem(line);  // a field the program does not read
    auto obj = std::make_unique<TLanguageObj>(keyword);
    for (const WideString& language : languages) obj->AddItem({language, AnsiToWide(GetNextCSVItem(line))});
    // The first row of a keyword wins, and a repeated one is dropped with its object. The list
    // owns the objects while the index holds bare pointers, which stay good when the list grows.
    if (FIndex.emplace(keyword, obj.get()).second) FLanguageObjList.push_back(std::move(obj));
  }
  // The end of the file sets only the eof and fail bits; bad means that reading itself broke off.
  if (in.bad()) throw Exception(Format("Read error. %s", std::strerror(errno)));
}

const TLanguageObj* TLanguageManager::Find(std::u16string_view AKeyWord) const {
  auto it = FIndex.find(AKeyWord);
  return it == FIndex.end() ? nullptr : it->second;
}

WideString TLanguageManager::Get(std::u16string_view AKeyWord, std::u16string_view ALanguage) const {
  const TLanguageObj* obj = Find(AKeyWord);
  if (!obj) return {};
  // An empty translation counts as missing, so an untranslated cell shows the English text.
  if (const TLanguageItem* item = obj->Find(ALanguage); item && !item->Text.empty()) return item->Text;
  const TLanguageItem* english = obj->Find(u"English");
  return english ? english->Text : WideString();
}

// Falls back to English as Get does, but judges the formatted text. An EConvertError passes
// through to the caller, before English is tried if the first text raised it.
WideString TLanguageManager::GetFmt(std::u16string_view AKeyWord, std::initializer_list<FormatArg> Args,
                                    std::u16string_view ALanguage) const {
  const TLanguageObj* obj = Find(AKeyWord);
  if (!obj) return {};
  auto format = [&](const TLanguageItem* item) {
    return item ? Utf8ToWide(FormatArgsStrict(WideToUtf8(item->Text), Args.begin(), Args.size())) : WideString();
  };
  WideString text = format(obj->Find(ALanguage));
  if (text.empty()) text = format(obj->Find(u"English"));
  return text;
}

}  // namespace vt
