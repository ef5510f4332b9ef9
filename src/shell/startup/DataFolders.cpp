// The data folders and the first start's copy; see DataFolders.h.
#include "shell/startup/DataFolders.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "motorwizard/MotorWizardManager.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/files/FileFunctions.h"
#include "runtime/files/ProgramFolders.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

bool FolderExists(const WideString& Folder) {
  std::error_code ec;
  return fs::is_directory(ResolvePath(Folder), ec);
}

AnsiString Trim(const AnsiString& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == AnsiString::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

// Beside Folder, with Suffix: the temporary copy and the old folder of a replacement.
fs::path Beside(const fs::path& Folder, const char* Suffix) {
  return Folder.parent_path() / (Folder.filename().string() + Suffix);
}

void SyncFolder(const fs::path& Folder) {
  const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Puts the complete copy Fresh in Target's place: in one exchange of the two names where
// the file system offers it, so that Target always names a whole folder, else in two
// renames whose gap the next copy closes (the old folder is kept beside until then).
void PutFolderInPlace(const fs::path& Fresh, const fs::path& Target) {
  std::error_code ec;
  if (!fs::exists(Target, ec)) {
    fs::rename(Fresh, Target);
  } else if (::renameat2(AT_FDCWD, Fresh.c_str(), AT_FDCWD, Target.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(Fresh, ec);  // the old folder now
  } else {
    const fs::path old = Beside(Target, ".old");
    fs::remove_all(old, ec);
    fs::rename(Target, old);
    fs::rename(Fresh, Target);
    fs::remove_all(old, ec);
  }
  SyncFolder(Target.parent_path());
}

// Copies Source into Target through a temporary folder beside it, which takes Target's
// place only when complete. What a killed copy left beside Target goes first; an old
// folder whose place stayed empty comes back.
void CopyFolderInPlace(const WideString& Source, const WideString& Target) {
  fs::path target = ResolvePath(Target);
  if (!target.has_filename()) target = target.parent_path();
  const fs::path fresh = Beside(target, ".new"), old = Beside(target, ".old");
  std::error_code ec;
  fs::remove_all(fresh, ec);
  if (!fs::exists(target, ec) && fs::exists(old, ec)) fs::rename(old, target, ec);
  fs::remove_all(old, ec);
  if (!FolderExists(Source)) {
    CopyAllFiles(Source, PathToWide(fresh));  // reports the missing source, copies nothing
    return;
  }
  fs::create_directories(fresh.parent_path(), ec);
  CopyAllFiles(Source, PathToWide(fresh) + u"/");
  try {
    PutFolderInPlace(fresh, target);
  } catch (const fs::filesystem_error& e) {
    ShowMessage(u"Directory " + Target + u" could not be replaced (" + AnsiToWide(e.what()) + u")");
  }
}

// The oscilloscope's default recordings, which the user may change in the copy.
const char16_t* const DefaultRecordingsFile = u"Configurations/VXC/Default.vxc2";

// Copies Source to a missing Target through a temporary file beside it, which takes
// Target's place only when complete; a missing Source copies nothing.
void CopyFileIfMissing(const WideString& Source, const WideString& Target) {
  const fs::path source = ResolvePath(Source), target = ResolvePath(Target);
  std::error_code ec;
  if (fs::exists(target, ec) || !fs::exists(source, ec)) return;
  const fs::path fresh = Beside(target, ".new");
  fs::create_directories(target.parent_path(), ec);
  fs::copy_file(source, fresh, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(fresh, target, ec);
  if (ec) ShowMessage(u"File " + Target + u" could not be copied (" + AnsiToWide(ec.message()) + u")");
}

}  // namespace

TDataFolders DataFoldersIn(bool InAppDataDir) {
  const WideString& base = InAppDataDir ? AppDataDir : WorkDir;
  return {base + u"Motors_7/", base + u"Firmware/", base + u"RepoData/", base + u"Motors/"};
}

void SetMotorWizardFolders(const TDataFolders& Folders) {
  if (MotWizardManager)
    MotWizardManager->Folders = TWizardFolders{Folders.MotorFiles, WorkDir, Folders.MotorDefinitions};
}

void CopyFirstStartData(bool InAppDataDir, const std::function<void(bool Show)>& ShowStartUp) {
  // The program folder's own data are the source: there is nothing to copy into it.
  if (!InAppDataDir) return;
  const TDataFolders folders = DataFoldersIn(true);
  const fs::path marker = ResolvePath(AppDataDir + u"CopyFile.txt");
  std::error_code ec;
  const bool interrupted = fs::exists(marker, ec);
  if (!FolderExists(folders.MotorFiles) || !FolderExists(folders.Firmware) || interrupted) {
    ShowStartUp(true);
    if (!interrupted) std::ofstream{marker};
    for (const auto& [target, source] : {std::pair{folders.MotorFiles, WorkDir + u"Motors_7/"},
                                         std::pair{folders.Firmware, WorkDir + u"Firmware/"}})
      if (interrupted || !FolderExists(target)) CopyFolderInPlace(source, target);
    fs::remove(marker, ec);
    ShowStartUp(false);
  }
  if (!FolderExists(folders.Repository)) CopyFolderInPlace(WorkDir + u"RepoData/", folders.Repository);
  // The motion command lists, which the control panel reads below the data folder.
  const WideString motionCommands = AppDataDir + u"MCData/";
  if (FolderExists(WorkDir + u"MCData/") && !FolderExists(motionCommands))
    CopyFolderInPlace(WorkDir + u"MCData/", motionCommands);
  CopyFileIfMissing(WorkDir + DefaultRecordingsFile, AppDataDir + DefaultRecordingsFile);
}

void FillDictFrom2ColumnCsv(std::map<AnsiString, AnsiString>& Dict, const WideString& FileName) {
  std::ifstream in(ResolvePath(FileName), std::ios::binary);
  if (!in) {
    ShowMessage(u"Error loading file from: " + FileName + u" (" + AnsiToWide(std::strerror(errno)) + u")");
    return;
  }
  for (AnsiString line; std::getline(in, line);) {
    const auto semicolon = line.find(';');
    if (semicolon == AnsiString::npos) continue;
    if (!Dict.emplace(Trim(line.substr(0, semicolon)), Trim(line.substr(semicolon + 1))).second)
      ShowMessage(u"Duplicate keys in csv file: " + FileName);
  }
}

}  // namespace vt
