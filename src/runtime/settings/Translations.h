// The translation table: user-visible texts looked up by keyword and language from
// LanguageDef.csv, falling back to English. Filled once at start-up, then only read (a
// line's texts are converted when first looked up, which a start need not pay for every
// line); GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Format.h"
#include "platform/TextConversion.h"

namespace vt {

struct TLanguageItem {
  WideString LanguageName;
  WideString Text;
};

// A file read, kept for the lines whose texts are not read yet.
struct TLanguageFile {
  std::string Text;
  std::vector<WideString> Languages;  // of its columns
  AnsiString ProgramName;             // for "<PRGNAME>", as it was when the file was read
};

// A keyword's line of the table; its texts are read from the line when first asked for.
struct TLanguageObj {
  WideString Name;
  const TLanguageFile* File = nullptr;
  std::string_view Fields;  // the texts' fields, in File's text
  mutable std::once_flag Read;
  mutable std::vector<TLanguageItem> Items;  // column order of the file, once read
};

class TLanguageManager {
 public:
  // Reads the table; a missing or malformed file is reported in one message and
  // leaves what was read so far.
  void InitWithFile(const WideString& AFileName);

  // The text, the English text when that one is missing or empty, else empty.
  WideString Get(std::u16string_view AKeyWord, std::u16string_view ALanguage) const;
  // The same text used as a format ("%s", "%d"); empty for an unknown keyword. Raises
  // EConvertError when Args do not fit the text's placeholders.
  WideString GetFmt(std::u16string_view AKeyWord, std::initializer_list<FormatArg> Args,
                    std::u16string_view ALanguage) const;

  // Cuts the first ";"-separated field off Line and returns it with "\c" as ",", "<BR>"
  // as CR and "<PRGNAME>" as the program name (any letter case).
  AnsiString GetNextCSVItem(AnsiString& Line) const;

  // The product's name for "<PRGNAME>"; set by the shell before InitWithFile.
  AnsiString ProgramName;

  int Count() const { return static_cast<int>(FLanguageObjList.size()); }

 private:
  void ReadFile(const WideString& AFileName);
  // A field with "\c", "<BR>" and "<PRGNAME>" (as Name) replaced (see GetNextCSVItem).
  AnsiString Unescaped(std::string_view Item, const AnsiString& Name) const;
  const TLanguageObj* Find(std::u16string_view AKeyWord) const;
  // The keyword's texts, read from its line the first time.
  const std::vector<TLanguageItem>& Items(const TLanguageObj& Obj) const;

  std::deque<TLanguageFile> FFiles;  // which the lines point into: never moved
  std::vector<std::unique_ptr<TLanguageObj>> FLanguageObjList;  // file order
  // By the lines' own names; the first line of a keyword wins.
  std::unordered_map<std::u16string_view, const TLanguageObj*, TWideTextHash, TWideTextEqual> FIndex;
};

// Created by the start-up of the device world right before InitWithFile.
extern std::unique_ptr<TLanguageManager> LanguageManager;

// The user-interface language the program shows its texts in (the main form's
// FInfoSysLang); the shell installs the getter, until then the language is English.
extern std::function<WideString()> OnGetInfoSysLang;
WideString InfoSysLang();
// The keyword's text in that language; empty while there is no table.
WideString GetInfoSysText(std::u16string_view AKeyWord);
// The same text with Args in its placeholders; Fallback (none given: the keyword) while
// there is no table, for an unknown keyword and when Args do not fit the placeholders.
WideString GetInfoSysTextFmt(std::u16string_view AKeyWord, std::initializer_list<FormatArg> Args,
                             std::u16string_view Fallback = {});

}  // namespace vt
