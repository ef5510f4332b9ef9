// The motor-data package's change log "MotorLog.txt": sections "update_yyyymmdd", newest
// first, each listing "\Motors\<family>\<file>;<format version>" entries; "All" stands for
// the whole package. Reading stops at the first section not newer than the repository's
// last update.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

struct TMotorLogEntry {
  AnsiString Path;  // relative to the package's "trunk", beginning with a separator
  std::int32_t Min = 0;  // the entry's format version
};

struct TMotorLog {
  std::vector<TMotorLogEntry> Entries;  // in file order, no duplicate check but for "All"
  std::vector<AnsiString> Refused;      // paths that would leave the package
  std::int32_t NewestDate = 0;          // the repository date raised to the newest section
  bool NewDate = false;                 // a section newer than the repository date was read
};

// RepoDate: the date of the repository's last update. A section date or format version
// that is no integer raises "'TEXT' is not a valid integer value".
TMotorLog EvaluateMotorLog(const std::vector<AnsiString>& Lines, std::int32_t RepoDate);

// Whether the motor wizard reads files of that format version.
bool SupportedFormatVersion(std::int64_t Version);

}  // namespace vt
