// The motor-data copy list; see MotorCopyList.h.
#include "update/MotorCopyList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"
#include "runtime/coding/Conversions.h"
#include "runtime/files/TextLinesFile.h"
#include "update/MotorLog.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// The folder must hold this text with forward slashes. AddToCopyList cuts it out to get the
// target: "D:/Temp/trunk/Motors/A/" becomes "D:/A/".
constexpr std::u16string_view PackageMotors = u"/Temp/trunk/Motors";

// Takes the text between the last underscore and the next point: "M12_20240115.mot" gives
// "20240115". Without an underscore the name's start is taken, so the caller still has to check
// length and century.
AnsiString DateTextOf(const AnsiString& Name) {
  const std::size_t underscore = Name.rfind('_');
  const AnsiString rest = underscore == AnsiString::npos ? Name : Name.substr(underscore + 1);
  return rest.substr(0, rest.find('.'));
}

// The date of a version found in the target folder: the eight characters after the base
// name and "_", whether or not a motor name was inserted after them.
std::optional<AnsiString> FoundDateText(const AnsiString& Found, const AnsiString& Base) {
  // Ten more characters are the "_", eight for the date and the separator behind it, which keeps
  // the read at Base.size() + 9 inside the text.
  if (Found.size() < Base.size() + 10 || Found[Base.size()] != '_') return std::nullopt;
  const AnsiString text = Found.substr(Base.size() + 1, 8);
  const char after = Found[Base.size() + 9];
  if (text[0] != '2' || (after != '_' && after != '.')) return std::nullopt;
  return text;
}

// The size test stops base and extension from overlapping in a short name, as the mask
// base*extension demands.
bool MatchesPattern(const AnsiString& Name, const AnsiString& Base, const AnsiString& Extension) {
  return Name.size() >= Base.size() + Extension.size() && SameTextAnsi(Name.substr(0, Base.size()), Base) &&
         SameTextAnsi(Name.substr(Name.size() - Extension.size()), Extension);
}

// A folder that is absent or can't be read gives an empty list instead of an exception, so a
// target folder not yet created simply has no older versions.
std::vector<AnsiString> FileNamesIn(const WideString& Folder) {
  std::vector<AnsiString> names;
  std::error_code ec;
  for (fs::directory_iterator it(ResolvePath(Folder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) names.push_back(WideToAnsi(PathToWide(it->path().filename())));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TArtNameList FillArtNameList(const WideString& FileName) {
  TArtNameList names;
  if (!FileExists(FileName)) return names;
  for (const AnsiString& line : ReadTextLines(FileName)) {
    const std::size_t semicolon = line.find(';');
    // A line without a semicolon gets an empty name, which TargetFileName treats like an unknown
    // key.
    AnsiString name = semicolon == AnsiString::npos ? AnsiString() : line.substr(semicolon + 1);
    // The name becomes part of a file name, where a slash would start a subfolder: "A/B" is kept
    // as "A_B".
    std::replace(name.begin(), name.end(), '/', '_');
    names.emplace(line.substr(0, semicolon), name);
  }
  return names;
}

// The first line holding "/Version" decides; later ones are not read. A missing file or one
// without the marker is refused.
bool TestVersion(const WideString& Folder, const AnsiString& FileName) {
  const WideString file = Folder + AnsiToWide(FileName);
  if (!FileExists(file)) return false;
  for (const AnsiString& line : ReadTextLines(file)) {
    const std::size_t marker = line.find("/Version");
    if (marker == AnsiString::npos) continue;
    AnsiString value = line.substr(marker + 8);
    if (value.empty()) return false;
    value = value.substr(0, value.find('%'));
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    std::int64_t version = 0;
    if (value.find('$') != AnsiString::npos) {
      // The padding keeps both substr calls inside a short value. "$0102" gives 1 * 65536 + 2 =
      // 65538; the "$" has to come first for these positions to fit.
      const AnsiString digits = value + "     ";
      version = std::int64_t{HexToInt(digits.substr(1, 2))} * 65536 + HexToInt(digits.substr(3, 2));
    } else {
      version = StrToInt64(value);
    }
    return SupportedFormatVersion(version);
  }
  return false;
}

// Gives no job for a name without a date, a folder outside the motor tree or a target that already
// has a later date. Nothing on disk changes here.
std::optional<TMotorObject> AddToCopyList(const WideString& Folder, const AnsiString& FileName) {
  const AnsiString dateText = DateTextOf(FileName);
  if (dateText.size() != 8 || dateText.compare(0, 2, "20") != 0) return std::nullopt;
  const std::int32_t date = StrToInt32(dateText);
  // "M12_20240115.mot" gives the base "M12" and, with the extension, the mask "M12*.mot".
  const AnsiString base = FileName.substr(0, FileName.find("_" + dateText));
  const std::size_t point = FileName.find('.');
  const AnsiString extension = point == AnsiString::npos ? AnsiString() : FileName.substr(point);
  const WideString folder = ToSlashes(Folder);
  const std::size_t motors = folder.find(PackageMotors);
  if (motors == WideString::npos) return std::nullopt;
  TMotorObject job{FileName, folder, date, base + "*" + extension,
                   folder.substr(0, motors) + folder.substr(motors + PackageMotors.size()), {}};
  for (const AnsiString& found : FileNamesIn(job.FDestPath)) {
    if (!MatchesPattern(found, base, extension)) continue;
    const std::optional<AnsiString> foundDate = FoundDateText(found, base);
    if (!foundDate) continue;
    if (StrToInt32(*foundDate) > date) return std::nullopt;  // a newer version is there already
    // A file of the same date lands here too, so it doesn't block the job. These files are only
    // noted; Arrived removes them once the copy has succeeded.
    job.FOlderFiles.push_back(job.FDestPath + AnsiToWide(found));
  }
  return job;
}

// Walks the tree depth first and appends to Jobs. Trunk stays the same while Relative grows by
// "name/"; the joined path must end in a slash because file names are appended to it directly.
void CopyAllNewFiles(const WideString& Trunk, const WideString& Relative, std::vector<TMotorObject>& Jobs,
                     const std::function<void(const AnsiString&, const std::string&)>& OnError) {
  const WideString folder = Trunk + Relative;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(ResolvePath(folder), ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  // Directory iteration has no fixed order; sorting makes the order of the jobs repeatable.
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const WideString name = PathToWide(entry.path().filename());
    std::error_code typeError;
    // Links are not followed: a package could point them anywhere.
    if (entry.is_symlink(typeError)) continue;
    if (entry.is_directory(typeError)) {
      CopyAllNewFiles(Trunk, Relative + name + u'/', Jobs, OnError);
      continue;
    }
    const AnsiString file = WideToAnsi(name);
    // A version or date that can't be converted costs this file only: the error is reported and
    // the walk goes on.
    try {
      if (!TestVersion(folder, file)) continue;
      if (auto job = AddToCopyList(folder, file)) Jobs.push_back(std::move(*job));
    } catch (const std::exception& e) {
      if (OnError) OnError(file, e.what());
    }
  }
}

// The key is the text before the first underscore. With the name "Pump", "M12_20240115.mot"
// becomes "M12_20240115_Pump.mot", a form FoundDateText still recognises. Refused is only ever set
// to true, so the caller clears it first.
AnsiString TargetFileName(const AnsiString& FileName, const TArtNameList& ArtNames, bool* Refused) {
  const auto name = ArtNames.find(FileName.substr(0, FileName.find('_')));
  if (name == ArtNames.end() || name->second.empty()) return FileName;
  if (name->second.find_first_of("\\/") != AnsiString::npos || name->second == "..") {
    if (Refused) *Refused = true;
    return FileName;
  }
  // The last four characters count as the extension, point included; in a shorter name the
  // insertion goes to the front.
  const std::size_t at = FileName.size() >= 4 ? FileName.size() - 4 : 0;
  return FileName.substr(0, at) + "_" + name->second + FileName.substr(at);
}

TMotorCopyChain::TMotorCopyChain(std::vector<TMotorObject> Jobs, TArtNameList ArtNames, TCopy Copy)
    : FJobs(std::move(Jobs)), FArtNames(std::move(ArtNames)), FCopy(std::move(Copy)) {}

// Starts one copy and returns; Arrived calls it again for the next. Missing sources are passed
// over in the loop, and Finished is called when the jobs run out, at once for an empty list.
void TMotorCopyChain::CopyListWork() {
  while (FCopyIndex < FJobs.size()) {
    // The index moves on before FCopy is called, so an answer given inside that call already
    // continues with the next job.
    const std::size_t index = FCopyIndex++;
    const TMotorObject& job = FJobs[index];
    const WideString source = job.FSourcePath + AnsiToWide(job.FFileName);
    bool refused = false;
    const WideString target = job.FDestPath + AnsiToWide(TargetFileName(job.FFileName, FArtNames, &refused));
    if (refused) FRefused.push_back(job.FFileName);
    std::error_code ec;
    fs::create_directories(ResolvePath(job.FDestPath), ec);
    if (Progress) Progress(static_cast<int>(index));
    // A file the change log lists but the package lacks did not arrive either.
    if (!FileExists(source)) {
      FFailed.push_back(job.FFileName);
      continue;
    }
    // An answer that comes after the chain is gone is dropped. The chain has to be held by a
    // shared_ptr, or the lock fails and no further job starts.
    std::weak_ptr<TMotorCopyChain> chain = weak_from_this();
    FCopy(FileUrl(source), target, [chain, index, target](bool Ok) {
      if (auto alive = chain.lock()) alive->Arrived(index, target, Ok);
    });
    return;
  }
  if (Finished) Finished(FFailed, FRefused);
}

// Older versions go only after a successful copy, so a failed one leaves the previous file in
// place. Either way the chain continues.
void TMotorCopyChain::Arrived(std::size_t Job, const WideString& Target, bool Ok) {
  if (Ok) {
    // An older file of the same date and name has the very path just written; the comparison keeps
    // it from being deleted.
    const fs::path target = ResolvePath(Target);
    std::error_code ec;
    for (const WideString& older : FJobs[Job].FOlderFiles)
      if (ResolvePath(older) != target) fs::remove(ResolvePath(older), ec);
  } else {
    FFailed.push_back(FJobs[Job].FFileName);
  }
  CopyListWork();
}

AnsiString FileUrl(const WideString& Path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  AnsiString url = "file://";
  // Works byte by byte, so a space becomes "%20" and a multi-byte character several groups. The
  // bytes must be unsigned: a negative value would be invalid for isalnum and as an index into
  // hex.
  for (unsigned char c : ResolvePath(Path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

}  // namespace vt
