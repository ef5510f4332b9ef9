// Text files of CR LF lines; see TextLinesFile.h.
#include "runtime/TextLinesFile.h"

#include <QSaveFile>

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

void WriteTextLines(const WideString& FileName, const std::vector<AnsiString>& Lines) {
  QSaveFile file(ToQString(FileName));
  const auto failed = [&] {
    return Exception(Format("Cannot create file \"%s\". %s", WideToUtf8(FileName), file.errorString().toStdString()));
  };
  if (!file.open(QIODevice::WriteOnly)) throw failed();
  for (const AnsiString& line : Lines) {
    const AnsiString bytes = line + "\r\n";
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
      throw failed();
  }
  if (!file.commit()) throw failed();
}

}  // namespace vt
