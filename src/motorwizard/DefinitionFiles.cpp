// Finding definition files; see DefinitionFiles.h.
#include "motorwizard/DefinitionFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "sl/storage/StorageManager.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Folds A to Z only; other letters, accented ones included, must agree exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// An empty folder stays empty, as adding a slash would turn a relative search into one from the
// root.
WideString WithSlash(const WideString& Folder) {
  if (Folder.empty() || Folder.back() == u'/' || Folder.back() == u'\\') return Folder;
  return Folder + u"/";
}

// The entries of a folder, files and folders apart, each sorted by name.
void ListFolder(const WideString& Folder, std::vector<WideString>& Files, std::vector<WideString>& Folders) {
  // With error codes instead of exceptions, a folder that cannot be opened simply adds nothing,
  // and a failing step ends the listing with what it has so far.
  std::error_code ec;
  for (fs::directory_iterator it(ResolvePath(Folder), ec), end; !ec && it != end; it.increment(ec)) {
    const WideString name = Utf8ToWide(it->path().filename().string());
    std::error_code kind;
    if (it->is_directory(kind))
      Folders.push_back(name);
    else if (it->is_regular_file(kind))
      Files.push_back(name);
  }
  // The file system gives entries in no fixed order.
  std::sort(Files.begin(), Files.end());
  std::sort(Folders.begin(), Folders.end());
}

// Depth first: a folder's own files enter List before those of its subfolders. The start folder
// has depth 0.
template <class Keep>
void SearchTree(const WideString& Folder, const Keep& KeepName, std::vector<WideString>& List, int Depth) {
  // Folder trees of motor data are shallow; a link loop must not run away.
  constexpr int MaxFolderDepth = 32;
  if (Depth > MaxFolderDepth) return;
  std::vector<WideString> files, folders;
  ListFolder(Folder, files, folders);
  const WideString base = WithSlash(Folder);
  for (const WideString& name : files)
    if (KeepName(name)) List.push_back(base + name);
  for (const WideString& name : folders)
    if (!name.starts_with(u".")) SearchTree(base + name, KeepName, List, Depth + 1);
}

// True for an empty text too; AnalyzeList checks the length of eight first.
bool IsDigits(std::u16string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool MatchesFilePattern(std::u16string_view Name, std::u16string_view Pattern) {
  // star is the place of the last "*" met and mark the place in Name where the text after it is
  // being tried. On a mismatch that "*" takes one character more and the rest is tried again. For
  // "a_b.x" and "*.x", mark moves from 0 to 3, where ".x" fits.
  std::size_t n = 0, p = 0, star = std::u16string_view::npos, mark = 0;
  while (n < Name.size()) {
    if (p < Pattern.size() && Pattern[p] != u'*' && Lower(Pattern[p]) == Lower(Name[n])) {
      ++n;
      ++p;
    } else if (p < Pattern.size() && Pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < Pattern.size() && Pattern[p] == u'*') ++p;
  // Pattern text left over after the trailing stars means that Name was too short.
  return p == Pattern.size();
}

void SearchAllADFFilesWithName(const WideString& Folder, const WideString& FileName, std::vector<WideString>& List) {
  WideString pattern = FileName;
  // Without a "*", one goes before the first dot, or at the end if there is none: "AB.mdf" becomes
  // "AB*.mdf".
  if (pattern.find(u'*') == WideString::npos) {
    const auto dot = pattern.find(u'.');
    pattern.insert(dot == WideString::npos ? pattern.size() : dot, u"*");
  }
  // The count of characters before the "*". For "AB*.mdf" it is 2, so "AB.mdf" and
  // "AB_29991231.mdf" are kept, but "ABC.mdf" is not, since its third character is neither "." nor
  // the start of "_2".
  const std::size_t stem = pattern.find(u'*');
  const auto keep = [&](const WideString& Name) {
    // The length test also keeps Name[stem] within the name.
    if (!MatchesFilePattern(Name, pattern) || Name.size() <= stem) return false;
    return Name[stem] == u'.' || (Name[stem] == u'_' && Name.size() > stem + 1 && Name[stem + 1] == u'2');
  };
  SearchTree(Folder, keep, List, 0);
}

void SearchAllFileWithExt(const WideString& Folder, const WideString& Pattern, std::vector<WideString>& List) {
  // An empty Pattern gives "*", which matches every file.
  const WideString pattern = u"*" + Pattern;
  SearchTree(Folder, [&](const WideString& Name) { return MatchesFilePattern(Name, pattern); }, List, 0);
}

WideString AnalyzeList(const std::vector<WideString>& List) {
  WideString kept;
  // -1 means no dated name yet; from the first dated one on, undated paths no longer replace the
  // kept one.
  long long newest = -1;
  for (const WideString& path : List) {
    const WideString file =
        path.substr(path.find_last_of(u"/\\") == WideString::npos ? 0 : path.find_last_of(u"/\\") + 1);
    const WideString name = file.substr(0, file.find(u'.'));
    const auto underscore = name.find(u"_2");
    // In "AB_29991231" the underscore is at 2 and the length is 11, which is 2 + 1 + 8.
    const bool dated = underscore != WideString::npos && name.size() == underscore + 1 + 8 &&
                       IsDigits(std::u16string_view(name).substr(underscore + 1));
    if (dated) {
      const long long date = std::stoll(WideToAnsi(name.substr(underscore + 1)));
      // Eight digits in year, month, day order compare as plain numbers; of two equal dates the
      // first path stays.
      if (date > newest) {
        newest = date;
        kept = path;
      }
    } else if (newest < 0) {
      kept = path;
    }
  }
  return kept;
}

TRef<TSLDictionary> ReadDefinitionFile(const WideString& Path) {
  return TheStorageManager().ReadDictionary(WideToAnsi(Path));
}

// Cuts at the first dot, so "A.B.mdf" gives "A".
WideString DefinitionFileName(const WideString& Path) {
  const auto slash = Path.find_last_of(u"/\\");
  const WideString file = slash == WideString::npos ? Path : Path.substr(slash + 1);
  return file.substr(0, file.find(u'.'));
}

WideString FolderOf(const WideString& Path) {
  const auto slash = Path.find_last_of(u"/\\");
  return slash == WideString::npos ? WideString() : Path.substr(0, slash + 1);
}

}  // namespace vt
