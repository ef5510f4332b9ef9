// The wizard's page catalogue: 32 pages, each a page id (its place in the catalogue,
// by which definition files name it), a caption keyword and the tab sheet of its kind.
// The window binds each page's handlers to its own; a file's "WizardPages" decides which
// pages are shown and in which order.
//
// Threads: the GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/TextConversion.h"
#include "sl/values/Arrays.h"
#include "sl/values/RefCounting.h"

namespace vt {

inline constexpr int WizardPageCount = 32;

class TWizardPage {
 public:
  // The language text of the keyword when LanguageDependentCaption is set, else the
  // fixed caption.
  AnsiString GetPageCaption() const;

  AnsiString FPageCaption;
  AnsiString FPageCaptionKeyWord;
  bool LanguageDependentCaption = true;
  bool FVisible = false;
  std::int32_t FPagePos = 0;
  // The page's place among those the file shows this user; -1: the file does not show it.
  std::int32_t FFilePos = -1;
  AnsiString FSheetName;   // the window's tab sheet of this page kind
  TRef<TSLArray> FInfoArray;
  bool FCancelEn = true, FHelpEn = false;
  std::function<void()> InitPage;
  std::function<void()> UpdateVisibility;  // may be unassigned
  std::function<bool()> FinishCheck;       // may be unassigned: the page always passes
};

// One row of the catalogue: the page key, the tab sheet, and which handlers the window
// gives (the init handler always).
struct TWizardPageKind {
  const char* KeyWord;
  const char* Sheet;
  const char* InitPage;
  const char* UpdateVisibility;  // nullptr: none
  const char* FinishCheck;       // nullptr: none
};

// The catalogue by page id.
const std::array<TWizardPageKind, WizardPageCount>& WizardPageKinds();

}  // namespace vt
