// Text files of CR LF lines; see TextLinesFile.h.
#include "runtime/files/TextLinesFile.h"

#include <QFile>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"

namespace vt {

void WriteTextLines(const WideString& FileName, const std::vector<AnsiString>& Lines) {
  TAtomicFile file(WideToPath(FileName));
  for (const AnsiString& line : Lines) file.WriteLine(line);
  file.Commit();
}

std::vector<AnsiString> ReadTextLines(const WideString& FileName) {
  QFile file(ToQString(FileName));
  const auto failed = [&] {
    return Exception(Format("Cannot read file \"%s\". %s", WideToUtf8(FileName), file.errorString().toStdString()));
  };
  if (!file.open(QIODevice::ReadOnly)) throw failed();
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw failed();
  std::vector<AnsiString> lines;
  for (qsizetype start = 0; start < bytes.size();) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    AnsiString line(bytes.constData() + start, static_cast<std::size_t>(end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace vt
