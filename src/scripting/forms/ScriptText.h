// The 8-bit text of script class methods (the system's code page) as Qt's and back.
#pragma once

#include <QString>

#include "platform/TextConversion.h"

namespace vt {

inline QString ToQt(const AnsiString& Text) { return ToQString(AnsiToWide(Text)); }
inline AnsiString FromQt(const QString& Text) { return WideToAnsi(Text.toStdU16String()); }

}  // namespace vt
