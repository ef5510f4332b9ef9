// Text files that users keep (exports, reports, reference pages): 8-bit lines in the
// system's code page, each ending in CR LF, written whole or not at all
// (platform/AtomicFile.h), so that a failed save keeps what was there; read back line by
// line, whatever their line ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextConversion.h"

class QFile;

namespace vt {

// Raises "Cannot create file "NAME". REASON" when the file cannot be written.
void WriteTextLines(const WideString& FileName, const std::vector<AnsiString>& Lines);
// The lines without their CR LF or LF ends; raises "Cannot read file "NAME". REASON"
// when the file cannot be opened or read.
std::vector<AnsiString> ReadTextLines(const WideString& FileName);

// Reads a text file's lines a block at a time, so that a long file can be read between
// other events of the window: first the file's bytes, then its lines, which then take
// their room at once rather than moving as it grows. Raises as ReadTextLines does.
class TTextLinesReader {
 public:
  explicit TTextLinesReader(const WideString& FileName);
  ~TTextLinesReader();
  TTextLinesReader(const TTextLinesReader&) = delete;
  TTextLinesReader& operator=(const TTextLinesReader&) = delete;

  // Reads or splits up to Bytes more; true once every line is read.
  bool ReadBlock(std::int64_t Bytes);
  // How far: reading and splitting each go through the file's bytes once.
  std::int64_t Work() const { return 2 * FSize; }
  std::int64_t WorkDone() const { return FRead + static_cast<std::int64_t>(FSplit); }
  // The lines read, the reader's own given up.
  std::vector<AnsiString> TakeLines() { return std::move(FLines); }

 private:
  [[noreturn]] void Fail() const;
  void Read(std::int64_t Bytes);
  bool Split(std::int64_t Bytes);

  const WideString FFileName;
  std::unique_ptr<QFile> FFile;  // none once read
  std::int64_t FSize = 0;  // as opened, then as read
  std::int64_t FRead = 0;
  std::string FText;
  std::size_t FSplit = 0;  // where the lines not split yet begin
  std::vector<AnsiString> FLines;
};

}  // namespace vt
