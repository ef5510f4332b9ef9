// The folder variables; see ProgramFolders.h.
#include "runtime/files/ProgramFolders.h"

#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "platform/PathResolver.h"

namespace vt {

// Holds the folder paths as global strings, which the setters fill and ClearProgramVariables
// empties again. Order matters: SetProgramFolders and SetAppDataDir come first, SetAppDataDirLocal
// then copies one of their results, and SetConfigurationFolders builds the dialogs' folders from
// that copy. These are copies, so a later change to an earlier variable does not reach the ones
// derived from it.
WideString WorkDir;
WideString UserDir;
WideString AppDataDir;
WideString AppDataDirLocal;
WideString OpenSaveConfigDir;
WideString OfflineConfigDir;
WideString OpenSaveWorkspaceDir;
WideString MDFSaveDir;

namespace {

// Joins the two and closes with one slash: "/opt/vt" and "Motors" give "/opt/vt/Motors/". An empty
// Name adds nothing, and two empty arguments give an empty string rather than "/", which would be
// the root folder.
WideString Folder(const WideString& Base, const WideString& Name) {
  WideString out = ToSlashes(Base);
  if (!out.empty() && out.back() != u'/') out += u'/';
  out += Name;
  if (!out.empty() && out.back() != u'/') out += u'/';
  return out;
}

// A folder that cannot be made shows up when something is written into it.
void MakeFolder(const WideString& Dir) {
  std::error_code ec;
  std::filesystem::create_directories(WideToPath(Dir), ec);
}

}  // namespace

void SetProgramFolders(const WideString& ProgramFolder) {
  WorkDir = Folder(ProgramFolder, u"");
  UserDir = Folder(PathToWide(std::filesystem::current_path()), u"");
}

void SetAppDataDir(const WideString& ProductName) {
  AppDataDir = Folder(FromQString(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)), u"Vorlix");
  if (!ProductName.empty()) AppDataDir = Folder(AppDataDir, ProductName);
  MakeFolder(AppDataDir);
}

void SetAppDataDirLocal(bool InAppDataDir) { AppDataDirLocal = InAppDataDir ? AppDataDir : WorkDir; }

void SetConfigurationFolders() {
  OpenSaveConfigDir = OfflineConfigDir = Folder(AppDataDirLocal, u"Configurations/VXC");
  OpenSaveWorkspaceDir = Folder(AppDataDirLocal, u"Configurations/VWS");
  // Only named here; unlike the two folders below, it is not created.
  MDFSaveDir = Folder(AppDataDirLocal, u"Motors");
  MakeFolder(OpenSaveConfigDir);
  MakeFolder(OpenSaveWorkspaceDir);
}

WideString RefDocDir() { return AppDataDir + u"DOC/RefDoc/"; }

void ClearProgramVariables() {
  for (WideString* dir : {&WorkDir, &UserDir, &AppDataDir, &AppDataDirLocal, &OpenSaveConfigDir, &OfflineConfigDir,
                          &OpenSaveWorkspaceDir, &MDFSaveDir})
    dir->clear();
}

}  // namespace vt
