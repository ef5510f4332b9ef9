// The translation table; see Translations.h.
#include "runtime/settings/Translations.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"

namespace vt {

// Loads semicolon-separated tables of texts and answers lookups by keyword and language. Loading
// keeps a file's whole text in memory and indexes one entry per keyword, which only views its part
// of that text; the fields are cut, unescaped and converted at the entry's first lookup. A lookup
// goes from the index to the entry's items and picks the requested language, else English. The
// free functions wrap this for callers that may run before a table exists. ProgramName must be set
// before loading, as each file keeps its own copy.
std::unique_ptr<TLanguageManager> LanguageManager;
std::function<WideString()> OnGetInfoSysLang;

WideString InfoSysLang() { return OnGetInfoSysLang ? OnGetInfoSysLang() : WideString(u"English"); }

WideString GetInfoSysText(std::u16string_view AKeyWord) {
  return LanguageManager ? LanguageManager->Get(AKeyWord, InfoSysLang()) : WideString();
}

WideString GetInfoSysTextFmt(std::u16string_view AKeyWord, std::initializer_list<FormatArg> Args,
                             std::u16string_view Fallback) {
  // An empty text stands for no table, an unknown keyword, an empty entry and unfitting Args
  // alike, so one test below picks the fallback. Exceptions other than EConvertError pass on.
  WideString text;
  try {
    if (LanguageManager) text = LanguageManager->GetFmt(AKeyWord, Args, InfoSysLang());
  } catch (const EConvertError&) {
    text.clear();
  }
  if (!text.empty()) return text;
  // The fallback is returned as it stands; Args are not put into its placeholders.
  return WideString(Fallback.empty() ? AKeyWord : Fallback);
}

namespace {

constexpr std::string_view kLanguageHead = "LANGUAGE:";

std::size_t FindText(std::string_view Text, std::string_view Pattern, bool IgnoreCase, std::size_t From = 0) {
  if (!IgnoreCase) return Text.find(Pattern, From);
  if (From > Text.size()) return std::string_view::npos;
  const auto same = [](char A, char B) { return UpCaseAnsiChar(A) == UpCaseAnsiChar(B); };
  const auto at = std::search(Text.begin() + From, Text.end(), Pattern.begin(), Pattern.end(), same);
  // The search yields the end both for no match and for an empty pattern looked for at the end;
  // only the first is npos, as with string_view::find.
  return at == Text.end() && !Pattern.empty() ? std::string_view::npos : at - Text.begin();
}

// One pass suffices: no replacement can form its pattern anew (a program name that
// holds "<PRGNAME>" would otherwise never end).
void ReplaceText(AnsiString& Text, std::string_view Pattern, std::string_view By, bool IgnoreCase) {
  // The search resumes behind the inserted text: in "a\cb" the match at 1 gives "a,b" and the next
  // look starts at 2.
  for (std::size_t at = FindText(Text, Pattern, IgnoreCase); at != std::string::npos;
       at = FindText(Text, Pattern, IgnoreCase, at + By.size()))
    Text.replace(at, Pattern.size(), By);
}

// The line up to the next line end of Rest (without a CR before it), which then starts
// after it; false at the end of the text, as a trailing line end starts no line.
bool NextLine(std::string_view& Rest, std::string_view& Line) {
  if (Rest.empty()) return false;
  const std::size_t end = Rest.find('\n');
  Line = Rest.substr(0, end);
  Rest.remove_prefix(end == std::string_view::npos ? Rest.size() : end + 1);
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  return true;
}

// The field up to the next ";" of Line, which then starts after it.
std::string_view NextField(std::string_view& Line) {
  // An empty field is kept and a used-up line goes on giving empty ones: "a;;b" yields "a", "",
  // "b", then "" at every further call.
  const std::size_t sep = Line.find(';');
  const std::string_view field = Line.substr(0, sep);
  Line.remove_prefix(sep == std::string_view::npos ? Line.size() : sep + 1);
  return field;
}

// The whole file, read at once: the table is read field by field from memory.
std::string FileText(const WideString& AFileName) {
  std::ifstream in(ResolvePath(AFileName), std::ios::binary | std::ios::ate);
  if (!in) throw Exception(Format("Cannot open file. %s", std::strerror(errno)));
  // The file was opened at its end, so tellg is its size; a negative result must not turn into a
  // huge unsigned one.
  std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw Exception(Format("Read error. %s", std::strerror(errno)));
  return text;
}

}  // namespace

namespace {

// The item of that language (any letter case), nil when there is none.
const TLanguageItem* ItemOf(const std::vector<TLanguageItem>& Items, std::u16string_view ALanguage) {
  for (const auto& item : Items)
    if (SameTextWide(item.LanguageName, ALanguage)) return &item;
  return nullptr;
}

}  // namespace

AnsiString TLanguageManager::Unescaped(std::string_view Item, const AnsiString& Name) const {
  AnsiString item(Item);
  // Most texts hold no mark at all; they are taken as they are.
  if (Item.find_first_of("\\<") == std::string_view::npos) return item;
  // The program name goes in last, so a "\c" or "<BR>" within it stays as it is.
  ReplaceText(item, "\\c", ",", false);
  ReplaceText(item, "<BR>", "\r", true);
  ReplaceText(item, "<PRGNAME>", Name, true);
  return item;
}

AnsiString TLanguageManager::GetNextCSVItem(AnsiString& Line) const {
  std::string_view rest = Line;
  AnsiString item = Unescaped(NextField(rest), ProgramName);
  // The item is a copy by now, so erasing may shift the bytes that rest views. For "a;b" rest is
  // "b" and 3 - 1 = 2 characters go, the separator included.
  Line.erase(0, Line.size() - rest.size());
  return item;
}

void TLanguageManager::InitWithFile(const WideString& AFileName) {
  try {
    ReadFile(AFileName);
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()) + u": " + AFileName);
  }
}

void TLanguageManager::ReadFile(const WideString& AFileName) {
  // The text is read before the deque grows, so an unreadable file adds no entry. The entries made
  // below view file.Text, which must therefore stay unchanged.
  TLanguageFile& file = FFiles.emplace_back(TLanguageFile{FileText(AFileName), {}, ProgramName});
  std::string_view rest = file.Text, line;
  // Each call cuts the next field off the current line, so the order of the calls is the order of
  // the columns.
  const auto field = [&] { return Unescaped(NextField(line), ProgramName); };
  if (!NextLine(rest, line)) throw Exception("Wrong File Format");
  const AnsiString fileType = field();
  if (!SameTextAnsi(fileType, "FILETYPE") || !SameTextAnsi(field(), "LANGUAGEDEFFILE"))
    throw Exception("Wrong File Format");
  if (!NextLine(rest, line) || !SameTextAnsi(field(), "FORMATVERSION")) throw Exception("Wrong File Format");
  if (TryStrToInt64(field()) != 1) throw Exception("Incompatible File Format Version");

  std::vector<WideString>& languages = file.Languages;
  if (!NextLine(rest, line)) throw Exception("Wrong File Format");
  while (!line.empty()) {
    // "KEY;INFO;LANGUAGE:English;LANGUAGE:German" gives English and German; fields without the
    // head are passed over and an empty one ends the list. The order matters: the first language
    // found belongs to the third field of each later line, the second to the fourth.
    const AnsiString head = field();
    if (head.empty()) break;
    if (FindText(head, kLanguageHead, true) != std::string_view::npos)
      languages.push_back(AnsiToWide(head.substr(std::min(head.size(), kLanguageHead.size()))));
  }

  // An upper bound that counts a last line without a line end: "a\nb" has one line end and two
  // lines.
  const auto lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
  FLanguageObjList.reserve(lines);
  FIndex.reserve(lines);
  while (NextLine(rest, line)) {
    WideString keyword = AnsiToWide(field());
    if (keyword.empty()) continue;
    NextField(line);  // a field the program does not read
    auto obj = std::make_unique<TLanguageObj>();
    obj->Name = std::move(keyword);
    obj->File = &file;
    obj->Fields = line;
    // The key views the Name inside the heap object, so it stays valid when the pointer moves into
    // the list. For a repeated keyword emplace inserts nothing, and the new object is freed at the
    // end of this turn.
    if (FIndex.emplace(obj->Name, obj.get()).second) FLanguageObjList.push_back(std::move(obj));
  }
}

const TLanguageObj* TLanguageManager::Find(std::u16string_view AKeyWord) const {
  auto it = FIndex.find(AKeyWord);
  return it == FIndex.end() ? nullptr : it->second;
}

const std::vector<TLanguageItem>& TLanguageManager::Items(const TLanguageObj& Obj) const {
  // Once, also when two threads ask at the same time.
  std::call_once(Obj.Read, [&] {
    // A copy of the view is consumed; Fields itself stays whole.
    std::string_view line = Obj.Fields;
    Obj.Items.reserve(Obj.File->Languages.size());
    // Each language gets one item, even when the line is too short: with English and German, the
    // fields "Yes" give German an empty text, for which Get then answers "Yes". Surplus fields are
    // ignored.
    for (const WideString& language : Obj.File->Languages)
      Obj.Items.push_back({language, AnsiToWide(Unescaped(NextField(line), Obj.File->ProgramName))});
  });
  return Obj.Items;
}

WideString TLanguageManager::Get(std::u16string_view AKeyWord, std::u16string_view ALanguage) const {
  const TLanguageObj* obj = Find(AKeyWord);
  if (!obj) return {};
  const std::vector<TLanguageItem>& items = Items(*obj);
  if (const TLanguageItem* item = ItemOf(items, ALanguage); item && !item->Text.empty()) return item->Text;
  const TLanguageItem* english = ItemOf(items, u"English");
  return english ? english->Text : WideString();
}

WideString TLanguageManager::GetFmt(std::u16string_view AKeyWord, std::initializer_list<FormatArg> Args,
                                    std::u16string_view ALanguage) const {
  const TLanguageObj* obj = Find(AKeyWord);
  if (!obj) return {};
  auto format = [&](const TLanguageItem* item) {
    return item ? Utf8ToWide(FormatArgsStrict(WideToUtf8(item->Text), Args.begin(), Args.size())) : WideString();
  };
  const std::vector<TLanguageItem>& items = Items(*obj);
  WideString text = format(ItemOf(items, ALanguage));
  // The formatted result decides, so a text of just "%s" with an empty argument also moves on to
  // English. Unfitting Args raise in the requested language before English is tried.
  if (text.empty()) text = format(ItemOf(items, u"English"));
  return text;
}

}  // namespace vt
