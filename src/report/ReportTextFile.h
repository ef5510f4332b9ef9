// The one writer of the parameter documents' text files: lines ended by CR LF, the
// characters in the system's 8-bit code page (Windows-1252) as the model holds them.
// A file is created (or emptied) or appended to; appending needs the file, which its
// caller created first with its head.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vt {

class TReportTextFile {
 public:
  enum TMode { fmCreate, fmAppend };

  // Raises the system's message with the file's name when the file cannot be opened
  // (for fmAppend: also when it does not exist).
  TReportTextFile(const std::filesystem::path& Path, TMode Mode);
  ~TReportTextFile();  // closes
  TReportTextFile(const TReportTextFile&) = delete;
  TReportTextFile& operator=(const TReportTextFile&) = delete;

  // One line and its CR LF; raises when the bytes cannot be written.
  void WriteLine(std::string_view Line);
  // Lines already ended by CR LF.
  void WriteLines(std::string_view Text);
  // Raises when what was buffered cannot be written; the file is closed in any case.
  void Close();

 private:
  [[noreturn]] void Fail(const char* What) const;

  std::filesystem::path FPath;
  std::FILE* FFile = nullptr;
};

// Creates or empties the file and writes the head lines (a file type and its version).
void CreateReportFile(const std::filesystem::path& Path, const std::vector<std::string_view>& Head);

}  // namespace vt
