// Manuals, help files and the firmware-folder comparison; see HelpDocuments.h.
#include "shell/commander/HelpDocuments.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "devices/HelpFiles.h"
#include "platform/FileOperations.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/ShellLimits.h"

namespace vt {

// Finds manuals and help files on disk and compares two firmware folders. Most searches are walks
// from a folder downwards through WalkFolders, where a callback collects results and decides
// whether to go deeper; RelevantDocuments looks only at the patterns it is given. HelpPath and
// ProcMonHelpFile are shared by the program and stay empty until GetHelpPath fills them from
// WorkDir.
AnsiString HelpPath;
AnsiString ProcMonHelpFile;

namespace {

// The sub-folders of Folder that are searched, by name.
std::vector<WideString> SubFolders(const WideString& Folder) {
  // Skipping names that begin with a dot drops "." and "..", which would make the walk circle, and
  // also folders such as ".git".
  std::vector<WideString> names;
  for (const TSearchEntry& entry : FindFiles(Folder + u"\\*", faDirectory))
    if ((entry.Attr & faDirectory) && !entry.Name.empty() && entry.Name[0] != u'.') names.push_back(entry.Name);
  return names;
}

// The plain files of the pattern's folder matching its last part.
std::vector<WideString> FilesMatching(const WideString& Pattern) {
  std::vector<WideString> names;
  for (const TSearchEntry& entry : FindFiles(Pattern, 0))
    if (!(entry.Attr & faDirectory)) names.push_back(entry.Name);
  return names;
}

// Visit (folder, depth) decides whether to go below the folder; a folder tree deeper
// than the limit (a link pointing back up) is not followed further.
void WalkFolders(const WideString& Folder, int Depth, const std::function<bool(const WideString&)>& Visit) {
  // Visit runs before the sub-folders are listed, so a parent comes before its children. A false
  // result prunes that branch only; siblings are still visited.
  if (Depth > MaxDocumentFolderDepth || !Visit(Folder)) return;
  for (const WideString& sub : SubFolders(Folder)) WalkFolders(Folder + u'\\' + sub, Depth + 1, Visit);
}

// Empty parts vanish, so leading, doubled and trailing separators do no harm: "\Doc\\English/"
// gives "Doc" and "English".
std::vector<WideString> SplitFolders(const WideString& Path) {
  std::vector<WideString> parts;
  WideString part;
  for (char16_t c : Path) {
    if (c == u'\\' || c == u'/') {
      if (!part.empty()) parts.push_back(std::exchange(part, {}));
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

// The folder names are appended directly, so WorkDir has to end with a backslash.
void GetHelpPath() {
  const AnsiString program = WideToAnsi(WorkDir);
  HelpPath = GetHelpPathWithArtNr("5100-2210", program + "Doc\\English\\General\\");
  ProcMonHelpFile = GetHelpPathWithArtNr("5100-2214", program + "Doc\\English\\Application\\");
}

WideString SearchFileWithName(const WideString& Folder, const WideString& Name) {
  WideString found;
  WalkFolders(Folder, 0, [&](const WideString& Current) {
    // The walk has no overall stop, so once a file is found the remaining siblings are turned away
    // here, which also preserves the first hit.
    if (!found.empty()) return false;
    if (const auto files = FilesMatching(Current + u'\\' + Name); !files.empty())
      found = Current + u'\\' + files.front();
    return found.empty();
  });
  return found;
}

std::vector<TFoundDocument> SearchPDFDocuments(const WideString& Root, const WideString& SubFolder,
                                               const WideString& Pattern) {
  std::vector<TFoundDocument> documents;
  const std::size_t rootLength = Root.size();
  WalkFolders(Root + u'\\' + SubFolder, 0, [&](const WideString& Current) {
    const auto files = FilesMatching(Current + u'\\' + Pattern);
    // Cutting off Root leaves the menu path: for Root "C:\P" and the folder "C:\P\Doc\English" it
    // is "Doc", "English", with SubFolder included.
    const std::vector<WideString> menus = SplitFolders(Current.substr(rootLength));
    for (const WideString& file : files) documents.push_back({menus, file});
    return files.empty();  // a folder with documents is not searched further
  });
  return documents;
}

// Adds to Found without clearing it. A hit ends the search below that folder only, so copies in
// sibling folders are reported as well.
void SearchFileLocation(const WideString& Folder, const WideString& Name, std::vector<WideString>& Found) {
  WalkFolders(Folder, 0, [&](const WideString& Current) {
    const WideString path = Current + u'\\' + Name;
    if (FileGetAttr(path) < 0) return true;
    Found.push_back(path);
    return false;
  });
}

// The parts are joined without separators, so Root must end with one and each name begin with one.
// The fallback to English is decided name by name, and matching folders count as documents too.
std::vector<WideString> RelevantDocuments(const WideString& Root, const AnsiString& Language,
                                          const std::vector<WideString>& Names) {
  std::vector<WideString> found;
  const auto matches = [](const WideString& Pattern) {
    std::vector<WideString> names;
    for (const TSearchEntry& entry : FindFiles(Pattern, faDirectory))
      if (entry.Name != u"." && entry.Name != u"..") names.push_back(entry.Name);
    return names;
  };
  for (const WideString& name : Names) {
    std::vector<WideString> here = matches(Root + AnsiToWide(Language) + name);
    if (here.empty()) here = matches(Root + u"English" + name);
    found.insert(found.end(), here.begin(), here.end());
  }
  return found;
}

// Base must be a leading part of Folder, since its length is cut from each path; that makes names
// from two different trees comparable.
void FindAllFiles(const WideString& Base, const WideString& Folder, std::vector<TStampedFile>& List) {
  WalkFolders(Folder, 0, [&](const WideString& Current) {
    // The starting folder is exempt, so it is listed even if it bears that name itself.
    if (Current != Folder && SplitFolders(Current).back() == u"OlderReleases") return false;
    const WideString relative = Current.substr(Base.size());
    for (const TSearchEntry& entry : FindFiles(Current + u"\\*", 0))
      if (!(entry.Attr & faDirectory)) List.push_back({relative + u'\\' + entry.Name, entry.Time});
    return true;
  });
}

// Returns the first program file that is missing from the user folder or has another time there,
// whether older or newer. Extra user files are ignored, and an empty result means there is nothing
// to report.
WideString TestFirmwareFolders(bool FirmwareFolderFlag, const WideString& ProgramFolder, const WideString& UserFolder) {
  if (!FirmwareFolderFlag) return {};
  std::vector<TStampedFile> program, user;
  FindAllFiles(ProgramFolder, ProgramFolder, program);
  FindAllFiles(UserFolder, UserFolder, user);
  // Without this an empty user folder would report the first program file as missing.
  if (user.empty()) return {};
  for (const TStampedFile& file : program) {
    const auto same = [&](const TStampedFile& Other) { return Other.Name == file.Name; };
    const auto found = std::find_if(user.begin(), user.end(), same);
    if (found == user.end() || found->Time != file.Time) return file.Name;
  }
  return {};
}

}  // namespace vt
