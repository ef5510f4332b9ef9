// See ReportTextFile.h.
#include "report/ReportTextFile.h"

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

// Writes the report files through a buffered C stream opened in binary mode, so the CR LF pairs
// reach the disk unchanged. Failed opens, writes and flushes end in Fail, which builds its message
// from errno, so the code before it has to keep errno intact. Writing has to happen before Close,
// which leaves no stream behind.
TReportTextFile::TReportTextFile(const std::filesystem::path& Path, TMode Mode) : FPath(Path) {
  // "r+b" and a seek to the end: "ab" would create a file the caller did not.
  FFile = std::fopen(Path.c_str(), Mode == fmCreate ? "wb" : "r+b");
  if (!FFile) Fail("open");
  if (Mode == fmAppend && std::fseek(FFile, 0, SEEK_END) != 0) {
    // fclose can change errno, so the seek's error is kept across it. The stream is closed here
    // because a constructor that throws gets no destructor call.
    const int error = errno;
    std::fclose(FFile);
    FFile = nullptr;
    errno = error;
    Fail("open");
  }
}

TReportTextFile::~TReportTextFile() {
  if (FFile) std::fclose(FFile);
}

void TReportTextFile::WriteLine(std::string_view Line) {
  if (std::fwrite(Line.data(), 1, Line.size(), FFile) != Line.size() || std::fwrite("\r\n", 1, 2, FFile) != 2)
    Fail("write");
}

void TReportTextFile::WriteLines(std::string_view Text) {
  if (std::fwrite(Text.data(), 1, Text.size(), FFile) != Text.size()) Fail("write");
}

void TReportTextFile::Close() {
  if (!FFile) return;
  const bool failed = std::fflush(FFile) != 0;
  const int error = errno;
  std::fclose(FFile);
  FFile = nullptr;
  errno = error;
  if (failed) Fail("write");
}

void TReportTextFile::Fail(const char* What) const {
  throw Exception(Format("Cannot %s file \"%s\". %s", What, FPath.string(), std::strerror(errno)));
}

void CreateReportFile(const std::filesystem::path& Path, const std::vector<std::string_view>& Head) {
  TReportTextFile file(Path, TReportTextFile::fmCreate);
  for (std::string_view line : Head) file.WriteLine(line);
  file.Close();
}

}  // namespace vt
