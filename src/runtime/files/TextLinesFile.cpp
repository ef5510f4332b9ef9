// Text files of CR LF lines; see TextLinesFile.h.
#include "runtime/files/TextLinesFile.h"

#include <QFile>

#include <algorithm>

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
  TTextLinesReader reader(FileName);
  while (!reader.ReadBlock(std::max<std::int64_t>(reader.Work(), kAtomicFileBufferSize))) {
  }
  return reader.TakeLines();
}

TTextLinesReader::TTextLinesReader(const WideString& FileName)
    : FFileName(FileName), FFile(std::make_unique<QFile>(ToQString(FileName))) {
  if (!FFile->open(QIODevice::ReadOnly)) Fail();
  FSize = FFile->size();
  FText.reserve(static_cast<std::size_t>(FSize));
}

TTextLinesReader::~TTextLinesReader() = default;

void TTextLinesReader::Fail() const {
  throw Exception(Format("Cannot read file \"%s\". %s", WideToUtf8(FFileName), FFile->errorString().toStdString()));
}

bool TTextLinesReader::ReadBlock(std::int64_t Bytes) {
  if (!FFile) return Split(Bytes);
  Read(Bytes);
  return false;
}

// The file's next bytes; at its end the room for every line is taken.
void TTextLinesReader::Read(std::int64_t Bytes) {
  // Straight into the text, no more than the file has left unless it grew since.
  const std::int64_t left = std::max<std::int64_t>(FSize - FRead, kAtomicFileBufferSize);
  const std::int64_t want = std::min(std::max<std::int64_t>(Bytes, 1), left);
  const std::size_t before = FText.size();
  FText.resize(before + static_cast<std::size_t>(want));
  const qint64 read = FFile->read(FText.data() + before, want);
  if (read < 0) Fail();
  FText.resize(before + static_cast<std::size_t>(read));
  FRead += read;
  if (read > 0 && !FFile->atEnd()) return;
  FFile.reset();
  FSize = FRead;
  FLines.reserve(static_cast<std::size_t>(std::count(FText.begin(), FText.end(), '\n')) + 1);
}

// The lines of the next Bytes of text, the last one's end included.
bool TTextLinesReader::Split(std::int64_t Bytes) {
  const std::string_view text(FText);
  const std::size_t until = std::min(text.size(), FSplit + static_cast<std::size_t>(std::max<std::int64_t>(Bytes, 1)));
  while (FSplit < until) {
    std::size_t end = text.find('\n', FSplit);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(FSplit, end - FSplit);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FLines.emplace_back(line);
    FSplit = end + 1;
  }
  if (FSplit < text.size()) return false;
  FSplit = text.size();
  std::string().swap(FText);  // the lines hold it now
  return true;
}

}  // namespace vt
