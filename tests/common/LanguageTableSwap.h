// A language table of English and German texts in place of the program's while the
// object lives; the program's table and information language come back when it ends,
// also when a check fails on the way.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "platform/PathResolver.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"

class TLanguageTableSwap {
 public:
  // Lines: "KEYWORD;COMMENT;English;German", one per line.
  explicit TLanguageTableSwap(const std::string& Lines) { Load(Lines); }
  ~TLanguageTableSwap() {
    vt::ApplicationState().InfoSysLang = FLanguage;
    vt::LanguageManager = std::move(FKept);
  }
  TLanguageTableSwap(const TLanguageTableSwap&) = delete;
  TLanguageTableSwap& operator=(const TLanguageTableSwap&) = delete;

  // Another table in place of the last one.
  void Load(const std::string& Lines) {
    std::ofstream(FTable) << "FILETYPE;LANGUAGEDEFFILE\nFORMATVERSION;1\n"
                             "KEYWORD;COMMENT;LANGUAGE:English;LANGUAGE:German\n"
                          << Lines;
    vt::LanguageManager = std::make_unique<vt::TLanguageManager>();
    vt::LanguageManager->InitWithFile(vt::PathToWide(FTable));
  }

 private:
  TempFolder FFiles;
  const std::filesystem::path FTable = FFiles.Path() / "LanguageDef.csv";
  std::unique_ptr<vt::TLanguageManager> FKept = std::move(vt::LanguageManager);
  const vt::AnsiString FLanguage = vt::ApplicationState().InfoSysLang;
};
