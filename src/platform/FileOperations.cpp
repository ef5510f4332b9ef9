// File and folder operations of scripts; see FileOperations.h.
#include "platform/FileOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "platform/TextConversion.h"

namespace fs = std::filesystem;

namespace vt {

namespace {

// stat follows links and fails on one whose target is gone; lstat then describes the link itself,
// so a listing still shows it.
bool StatOf(const fs::path& Path, struct stat& St) {
  return ::stat(Path.c_str(), &St) == 0 || ::lstat(Path.c_str(), &St) == 0;
}

// The result is never 0, as an empty set becomes faNormal; FindFiles relies on this to tell a real
// entry from a failed one. A writable folder ".config" gives 16 + 2 = 18.
std::int32_t Attributes(const struct stat& St, std::u16string_view Name) {
  std::int32_t attr = 0;
  if (S_ISDIR(St.st_mode))
    attr |= faDirectory;
  else if (!S_ISREG(St.st_mode))
    attr |= faSysFile;
  if (!(St.st_mode & S_IWUSR)) attr |= faReadOnly;
  if (!Name.empty() && Name[0] == u'.' && Name != u"." && Name != u"..") attr |= faHidden;
  return attr == 0 ? faNormal : attr;
}

TSearchEntry EntryOf(const fs::path& Path, std::u16string Name) {
  TSearchEntry entry;
  struct stat st {};
  // The entry may have vanished since the folder was read; its Attr stays 0 and FindFiles drops
  // it.
  if (!StatOf(Path, st)) return entry;
  entry.Attr = Attributes(st, Name);
  entry.Size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
  entry.Time = QDateTime::fromSecsSinceEpoch(st.st_mtime);
  entry.Name = std::move(Name);
  return entry;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Walks both texts once and, on a mismatch, goes back to the last star and lets it take one more
// character. For "aab" and "*ab" the star first takes nothing, "b" then fails against the second
// "a", and with the star taking one "a" the rest matches.
bool Matches(std::u16string_view Name, std::u16string_view Mask) {
  std::size_t n = 0, m = 0;
  std::size_t starAt = std::u16string_view::npos, resumeAt = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && Mask[m] == u'*') {
      starAt = m++;
      resumeAt = n;
    } else if (m < Mask.size() && (Mask[m] == u'?' || UpCaseWideChar(Mask[m]) == UpCaseWideChar(Name[n]))) {
      ++m;
      ++n;
    } else if (starAt != std::u16string_view::npos) {
      m = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == u'*') ++m;
  return m == Mask.size();
}

}  // namespace

std::int32_t FileGetAttr(std::u16string_view Name) {
  const fs::path path = ResolvePath(Name);
  struct stat st {};
  // Unlike StatOf there is no second try with lstat, so a link without a target counts as not
  // existing.
  if (::stat(path.c_str(), &st) != 0) return -1;
  return Attributes(st, PathToWide(path.filename()));
}

int ChangeDir(std::u16string_view Name) { return ::chdir(ResolvePath(Name).c_str()) == 0 ? 0 : errno; }

std::u16string GetCurrentDir() {
  std::error_code ec;
  return PathToWide(fs::current_path(ec));
}

bool CreateDir(std::u16string_view Name) { return ::mkdir(ResolvePath(Name).c_str(), 0777) == 0; }

bool ForceDirectories(std::u16string_view Name) {
  if (Name.empty()) throw Exception("Unable to create directory");
  const fs::path path = ResolvePath(Name);
  std::error_code ec;
  fs::create_directories(path, ec);
  // The folder's presence decides, not the result of create_directories, which is false when the
  // folder was already there.
  return fs::is_directory(path, ec);
}

bool RemoveDir(std::u16string_view Name) { return ::rmdir(ResolvePath(Name).c_str()) == 0; }

bool DeleteFile(std::u16string_view Name) { return ::unlink(ResolvePath(Name).c_str()) == 0; }

bool RenameFile(std::u16string_view OldName, std::u16string_view NewName) {
  const fs::path from = ResolvePath(OldName);
  fs::path to = ResolvePath(NewName);
  std::error_code ec;
  // The system's rename would silently replace an existing file, so the target is checked first.
  // symlink_status does not follow links, so a link without a target also counts as existing.
  if (fs::exists(fs::symlink_status(to, ec))) {
    // The resolver found the file itself under another spelling: a change of case.
    if (!fs::equivalent(from, to, ec)) return false;
    // The resolved path carries the spelling on disk, and renaming to it would change nothing. For
    // "readme.txt" to "README.TXT" the last part is therefore taken from NewName as written.
    to = to.parent_path() / WideToPath(ToSlashes(NewName)).filename();
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::u16string FileSearch(std::u16string_view Name, std::u16string_view Folders) {
  if (FileExists(Name)) return std::u16string(Name);
  std::size_t start = 0;
  // The last part sets start to size + 1, which ends the loop. Empty parts, as in "a;;b" or an
  // empty list, are skipped.
  while (start <= Folders.size()) {
    std::size_t end = Folders.find(u';', start);
    if (end == std::u16string_view::npos) end = Folders.size();
    std::u16string candidate(Folders.substr(start, end - start));
    start = end + 1;
    if (candidate.empty()) continue;
    if (!IsSeparator(candidate.back())) {
      // "src/lib" gets "/", while "src" and a mixed "a\b/c" get "\".
      const bool slashesOnly =
          candidate.find(u'/') != std::u16string::npos && candidate.find(u'\\') == std::u16string::npos;
      candidate += slashesOnly ? u'/' : u'\\';
    }
    candidate += Name;
    if (FileExists(candidate)) return candidate;
  }
  return {};
}

std::u16string FolderOfFile(std::u16string_view File) {
  // Without a separator npos + 1 wraps to 0, which gives the empty text.
  return std::u16string(File.substr(0, File.find_last_of(u"\\/") + 1));
}

bool MatchesMask(std::u16string_view Name, std::u16string_view Mask) {
  if (Matches(Name, Mask)) return true;
  // The ending is cut off and the rest tried again: "make.*" becomes "make", and "*.*" becomes
  // "*", which matches "makefile".
  return Mask.size() >= 2 && Mask.substr(Mask.size() - 2) == u".*" && Name.find(u'.') == std::u16string_view::npos &&
         Matches(Name, Mask.substr(0, Mask.size() - 2));
}

std::vector<TSearchEntry> FindFiles(std::u16string_view Pattern, std::int32_t Attr) {
  const std::size_t sep = Pattern.find_last_of(u"\\/");
  const std::u16string_view mask = sep == std::u16string_view::npos ? Pattern : Pattern.substr(sep + 1);
  const fs::path folder = sep == std::u16string_view::npos ? fs::path(".") : ResolvePath(Pattern.substr(0, sep + 1));
  // The bits that keep an entry out. With Attr = faDirectory this is 2 + 4 = 6, so folders are
  // listed but hidden and system entries are not; read-only never excludes.
  const std::int32_t excluded = (faHidden | faSysFile | faDirectory) & ~Attr;
  std::vector<TSearchEntry> found;
  std::error_code ec;
  // An error on opening or advancing ends the loop without raising, and the entries found so far
  // are kept.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::u16string name = PathToWide(it->path().filename());
    if (!MatchesMask(name, mask)) continue;
    TSearchEntry entry = EntryOf(it->path(), std::move(name));
    if (entry.Attr != 0 && !(entry.Attr & excluded)) found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(), [](const TSearchEntry& a, const TSearchEntry& b) {
    const int c = CompareTextWide(a.Name, b.Name);
    // Names that differ only in case can stand side by side on Linux; the exact comparison gives
    // them a fixed order.
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  // The directory iterator leaves out "." and "..", so they are made here, and after the sort so
  // that they stay in front.
  if (Attr & faDirectory && fs::is_directory(folder, ec)) {
    std::vector<TSearchEntry> dots;
    for (const char16_t* dot : {u".", u".."})
      if (MatchesMask(dot, mask)) dots.push_back(EntryOf(folder / WideToPath(dot), dot));
    found.insert(found.begin(), dots.begin(), dots.end());
  }
  return found;
}

}  // namespace vt
