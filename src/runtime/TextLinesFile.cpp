// Text files of CR LF lines; see TextLinesFile.h.
#include "runtime/TextLinesFile.h"

#include <QFile>
#include <QSaveFile>

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

// Writes and reads whole text files as lists of lines, raising with the file name and Qt's reason
// on failure. Writing goes to a temporary file that replaces the target only at commit, so a
// failure before that leaves the old file as it was. The last line gets its CR LF too.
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

std::vector<AnsiString> ReadTextLines(const WideString& FileName) {
  QFile file(ToQString(FileName));
  const auto failed = [&] {
    return Exception(Format("Cannot read file \"%s\". %s", WideToUtf8(FileName), file.errorString().toStdString()));
  };
  if (!file.open(QIODevice::ReadOnly)) throw failed();
  const QByteArray bytes = file.readAll();
  // readAll has no failure result of its own, so a partial read shows only here.
  if (file.error() != QFileDevice::NoError) throw failed();
  std::vector<AnsiString> lines;
  for (qsizetype start = 0; start < bytes.size();) {
    // A file's final line break adds no empty line, and a last line without one still counts:
    // "a\r\n\r\nb" gives "a", "" and "b".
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
