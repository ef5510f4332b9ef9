// The repository list; see Repositories.h.
#include "update/Repositories.h"

#include <filesystem>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"
#include "runtime/files/TextLinesFile.h"

namespace vt {

namespace {

// Any five characters do; lists written with another constant cannot be read.
constexpr char KeyConstant[] = "Vx7Rq";

// Codes wrap within 32 to 127.
char Shift(unsigned char C, int By) {
  // The 96 codes form a ring and By must be smaller than that, as only one turn is corrected. With
  // By 10, code 122 gives 132 and wraps to 36; with By -10, 36 gives 26 and returns to 122.
  int code = C + By;
  if (By > 0 && code > 127) code -= 96;
  if (By < 0 && code < 32) code += 96;
  return static_cast<char>(code);
}

// The shift repeats every three characters: Key, -5, -Key. With Key 10 "abc" becomes "k]Y" (97+10,
// 98-5, 99-10). Direction -1 negates each shift and so undoes it.
AnsiString Scramble(std::string_view Line, std::int32_t Key, int Direction) {
  AnsiString out(Line);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t position = i + 1;
    const int by = position % 3 == 1 ? Key : position % 3 == 2 ? -5 : -Key;
    out[i] = Shift(static_cast<unsigned char>(out[i]), by * Direction);
  }
  return out;
}

}  // namespace

// Odd positions add the code, even ones 255 minus the code. "AB" gives 65 + 189 = 254. The digits
// 4 and 5 are then taken off, the leading 2 stays, and 2 + 9 = 11 is the key.
std::int32_t KeyOf(std::string_view Constant) {
  std::int32_t sum = 0;
  for (std::size_t k = 1; k <= Constant.size(); ++k) {
    const int code = static_cast<unsigned char>(Constant[k - 1]);
    sum += k % 2 == 1 ? code : 255 - code;
  }
  while (sum > 30) {
    std::int32_t digits = 0;
    // Stops at 10 or below, so what is left may be 10 itself and not a single digit. Changing the
    // limit would change the key and make existing lists unreadable.
    while (sum > 10) {
      digits += sum % 10;
      sum /= 10;
    }
    sum += digits;
  }
  return sum;
}

std::int32_t GetKey() {
  static const std::int32_t key = KeyOf(KeyConstant);
  return key;
}

AnsiString EncryptString(std::string_view Line, std::int32_t Key) { return Scramble(Line, Key, 1); }
AnsiString DecryptString(std::string_view Line, std::int32_t Key) { return Scramble(Line, Key, -1); }

bool RepoFieldStorable(std::string_view Field) {
  for (char c : Field) {
    const auto code = static_cast<unsigned char>(c);
    if (c == ';' || code < 32 || code > 126) return false;
  }
  return true;
}

// The fields are joined without escaping. A ";" inside one would shift those behind it on reading,
// so callers check with RepoFieldStorable first.
AnsiString RepoLine(const TRepoObj& Repo) {
  return Repo.Name + ";" + Repo.URL + ";" + Repo.UserName + ";" + Repo.Password + ";" + IntToStr(Repo.Date);
}

TRepoObj ParseRepoLine(std::string_view Line) {
  std::vector<AnsiString> fields;
  // Splits off four fields at most; everything behind the fourth ";" is the date, so a further ";"
  // there makes the conversion raise.
  for (int i = 0; i < 4; ++i) {
    const std::size_t semicolon = Line.find(';');
    if (semicolon == std::string_view::npos) break;
    fields.emplace_back(Line.substr(0, semicolon));
    Line.remove_prefix(semicolon + 1);
  }
  fields.emplace_back(Line);
  fields.resize(5);
  // The record holds UserName before URL but the line has the URL first, hence index 2 before 1.
  TRepoObj repo{fields[0], fields[2], fields[1], fields[3]};
  repo.Date = StrToInt32(fields[4]);
  return repo;
}

TRepoFile ReadRepoFile(const WideString& FileName, std::int32_t Key) {
  TRepoFile file;
  if (!FileExists(FileName)) return file;
  // Set before the reading, so that a file that cannot be read differs from a missing one.
  file.Exists = true;
  try {
    for (const AnsiString& line : ReadTextLines(FileName))
      file.Repos.push_back(ParseRepoLine(DecryptString(line, Key)));
  } catch (const std::exception& e) {
    file.Error = e.what();
  }
  return file;
}

void SaveRepoInFile(const WideString& FileName, const TRepoObj& Repo, std::int32_t Key) {
  // Existing lines are written back in their scrambled form without being decoded, so one that
  // does not parse survives the append.
  std::vector<AnsiString> lines = FileExists(FileName) ? ReadTextLines(FileName) : std::vector<AnsiString>{};
  lines.push_back(EncryptString(RepoLine(Repo), Key));
  WriteTextLines(FileName, lines);
}

void RewriteRepoFile(const WideString& FileName, const std::vector<TRepoObj>& Repos, std::int32_t Key) {
  if (Repos.empty()) return DeleteRepoFile(FileName);
  std::vector<AnsiString> lines;
  for (const TRepoObj& repo : Repos) lines.push_back(EncryptString(RepoLine(repo), Key));
  WriteTextLines(FileName, lines);
}

void DeleteRepoFile(const WideString& FileName) {
  const std::filesystem::path file = ResolvePath(FileName);
  // For a missing file remove returns false with no error code, which is no failure here; only a
  // real error raises.
  std::error_code ec;
  // A list that stays would bring the removed repositories back at the next start.
  if (!std::filesystem::remove(file, ec) && ec) throw Exception("Cannot delete " + file.string() + ": " + ec.message());
}

}  // namespace vt
