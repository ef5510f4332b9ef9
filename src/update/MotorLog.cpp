// The change log; see MotorLog.h.
#include "update/MotorLog.h"

#include "motorwizard/MotorWizardManager.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// A path with a ".." level would copy from and to places outside the package and the
// motor folder.
bool InsidePackage(std::string_view Path) {
  // Splits at both separators and compares whole levels, so "\Motors\..\x" is refused while "a..b"
  // passes as an ordinary name.
  std::size_t start = 0;
  while (start <= Path.size()) {
    std::size_t end = Path.find_first_of("\\/", start);
    // The last level has no separator behind it. Taking the text's end instead lets it be checked
    // too, and start then lies past the size and ends the loop.
    if (end == std::string_view::npos) end = Path.size();
    if (Path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  // A colon anywhere refuses the path, since a drive such as "C:" would make it absolute.
  return Path.find(':') == std::string_view::npos;
}

}  // namespace

// The range is checked first because the cast would turn a negative version into a huge index.
bool SupportedFormatVersion(std::int64_t Version) {
  return Version >= 0 && Version < 256 && AcceptedDefinitionFileVersions().test(static_cast<std::size_t>(Version));
}

TMotorLog EvaluateMotorLog(const std::vector<AnsiString>& Lines, std::int32_t RepoDate) {
  TMotorLog log;
  log.NewestDate = RepoDate;
  std::int32_t section = 0;
  bool all = false;
  for (const AnsiString& line : Lines) {
    if (const std::size_t at = line.find("update_"); at != AnsiString::npos) {
      // 7 is the length of "update_": the rest of the line must be the bare date.
      section = StrToInt32(line.substr(at + 7));
    } else if (line.find("Path;Min") != AnsiString::npos) {
    } else if (line.size() > 10) {
      const std::size_t semicolon = line.find(';');
      const AnsiString path = line.substr(0, semicolon);
      const std::int32_t min = StrToInt32(semicolon == AnsiString::npos ? AnsiString() : line.substr(semicolon + 1));
      if (InsidePackage(path))
        log.Entries.push_back({path, min});
      else
        log.Refused.push_back(path);
    } else if (line == "All" && !all) {
      all = true;
      log.Entries.push_back({"All", 25});
    }
    // Checked after each line, not only after section lines. With RepoDate 20240105, the line
    // "update_20240210" goes on and a following "update_20240105" ends the reading before its
    // entries.
    if (section <= RepoDate) break;
    if (section > log.NewestDate) {
      log.NewestDate = section;
      log.NewDate = true;
    }
  }
  return log;
}

}  // namespace vt
