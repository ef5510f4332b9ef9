// A downloaded package's change log and repository lines under arbitrary bytes. The first
// byte picks the repository date among a few; the rest are the log's lines. No entry that
// is taken may leave the package, the newest date never falls below the repository's,
// and a repository line either parses or raises the conversion error.
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "platform/Exceptions.h"
#include "update/MotorLog.h"
#include "update/Repositories.h"

namespace vt {

int FuzzMotorLog(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  static constexpr std::int32_t RepoDates[] = {0, 20240101, 20240301, -1};
  const std::int32_t repoDate = RepoDates[Data[0] % 4];
  std::vector<AnsiString> lines(1);
  for (std::size_t i = 1; i < Size; ++i) {
    const char c = static_cast<char>(Data[i]);
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  try {
    const TMotorLog log = EvaluateMotorLog(lines, repoDate);
    if (log.NewestDate < repoDate) throw std::logic_error("the repository date went back");
    for (const TMotorLogEntry& entry : log.Entries) {
      const AnsiString path = "/" + entry.Path + "/";
      for (const char* up : {"/../", "\\../", "/..\\", "\\..\\"})
        if (path.find(up) != AnsiString::npos) throw std::logic_error("an entry leaves the package: " + entry.Path);
    }
  } catch (const Exception&) {
  }
  for (const AnsiString& line : lines) {
    try {
      ParseRepoLine(DecryptString(line, 13));
    } catch (const Exception&) {
    }
    if (DecryptString(EncryptString(line, 13), 13).size() != line.size()) throw std::logic_error("length changed");
  }
  return 0;
}

}  // namespace vt
