// The texts the parameter dialogs take from the translation table when they open.
#pragma once

#include <QString>
#include <string_view>

#include "runtime/settings/Translations.h"

namespace vt {

// The keyword's text in the user's language; Current (the form's own text) while the
// table has none, so that a control never goes blank.
inline QString TranslatedText(std::u16string_view KeyWord, const QString& Current) {
  const WideString text = GetInfoSysText(KeyWord);
  return text.empty() ? Current : ToQString(text);
}

}  // namespace vt
