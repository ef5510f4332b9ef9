// The motor-data repositories: one record per repository and the list file "Repos.txt",
// one scrambled Windows-1252 line per repository, "Name;URL;UserName;Password;Date"
// before scrambling. The scrambling only keeps the passwords from plain sight; its key
// comes from a constant of the program and is never stored.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// The maker's repository, which can be neither edited nor deleted.
inline constexpr char MakerRepositoryName[] = "Vorlix Motors";

struct TRepoObj {
  AnsiString Name, UserName, URL, Password;
  std::int32_t Date = 0;  // yyyymmdd of the newest update taken from it; 0 none yet
};

// The key, 0 to 30, from the program's five-character constant.
std::int32_t GetKey();
// The key of any five-character text: the digit sums of its weighted character codes.
std::int32_t KeyOf(std::string_view Constant);

// Same length out as in; lines of characters 32 to 127 round-trip.
AnsiString EncryptString(std::string_view Line, std::int32_t Key);
AnsiString DecryptString(std::string_view Line, std::int32_t Key);

// Whether a field can be stored: the file splits at ";", and only characters 32 to 126
// survive the scrambling and the line ends.
bool RepoFieldStorable(std::string_view Field);

// The plain line of a record and back; a line with fewer fields leaves the rest empty,
// a Date that is no integer raises.
AnsiString RepoLine(const TRepoObj& Repo);
TRepoObj ParseRepoLine(std::string_view Line);

// Reads the list file. Missing: no list (Exists false). A line that does not parse ends
// the reading with the records read so far and raises after them (Error).
struct TRepoFile {
  bool Exists = false;
  std::vector<TRepoObj> Repos;
  std::string Error;
};
TRepoFile ReadRepoFile(const WideString& FileName, std::int32_t Key);
// Appends one record; the file is created when missing.
void SaveRepoInFile(const WideString& FileName, const TRepoObj& Repo, std::int32_t Key);
// Replaces the file's lines by Repos (the file goes when none is left).
void RewriteRepoFile(const WideString& FileName, const std::vector<TRepoObj>& Repos, std::int32_t Key);
// Raises when the file is there and cannot be removed.
void DeleteRepoFile(const WideString& FileName);

}  // namespace vt
