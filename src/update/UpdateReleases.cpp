// The older-release matrix and the release trees; see UpdateReleases.h.
#include "update/UpdateReleases.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>

#include "devices/CompatibleRelease.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/diagnostics/ErrorCodeGuard.h"
#include "runtime/files/FileFunctions.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/settings/Translations.h"
#include "update/PackageDownload.h"
#include "update/Repositories.h"
#include "update/UpdateHost.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// The fields of a line, each ended by ";": text after the last ";" is no field.
std::vector<AnsiString> Fields(AnsiString Line) {
  // "a;b;c" gives "a" and "b": the third GetParts finds no ";" and ends the loop. A matrix line
  // must therefore end its last cell with ";".
  std::vector<AnsiString> fields;
  TStrPart part;
  for (GetParts(Line, part); part.Succes; GetParts(part.RemainingPart, part)) fields.push_back(part.FirstPart);
  return fields;
}

// Column is -1 when the header lacks it, and a short row may end before it; both read as an empty
// cell.
AnsiString Cell(const std::vector<AnsiString>& Fields, std::int32_t Column) {
  return Column >= 0 && Column < static_cast<std::int32_t>(Fields.size()) ? Fields[Column] : AnsiString();
}

double Storage(const AnsiString& Cell) {
  if (Cell.empty()) return 0;
  double value = 0;
  const auto [end, error] = std::from_chars(Cell.data(), Cell.data() + Cell.size(), value);
  // The whole cell must be a number with a decimal point: "12,5" stops at the comma and raises. An
  // empty cell counted as 0 above.
  if (error != std::errc() || end != Cell.data() + Cell.size()) throw Exception("Storage '" + Cell + "' is no number");
  return value;
}

// A folder name from the matrix must stay inside the install root.
bool SafeFolderName(const AnsiString& Name) {
  // Stricter than needed for a single level: ".." is refused anywhere in the name, so "a..b" fails
  // as well. An empty name passes, and RowOf sorts that out before.
  return Name.find_first_of("/\\:") == AnsiString::npos && Name != "." && Name.find("..") == AnsiString::npos;
}

}  // namespace

// Falls back to the keyword, so a message is never empty when the translation is missing.
WideString ReleaseText(const char16_t* Keyword) {
  const WideString text = GetInfoSysText(Keyword);
  return text.empty() ? WideString(Keyword) : text;
}

void DeleteWorkFolder(const WideString& Folder) {
  int notDeleted = 0;
  TDeleteFolderHooks hooks;
  hooks.FileNotDeleted = [&notDeleted](const WideString& Name, const WideString& FullName) {
    // Counts every file but shows only the first three, so a locked folder does not bring a long
    // row of dialogs.
    if (++notDeleted <= 3) ShowMessage(Name + u" not deleted!!!   " + ToSlashes(FullName));
  };
  try {
    if (DirectoryExists(Folder)) DeleteFolderWith(Folder, hooks);
  } catch (const std::exception& e) {
    // A folder that cannot be removed is only logged; the caller goes on with what is left in it.
    LogWarning(std::string("Deleting a work folder: ") + e.what());
  }
}

void GetParts(const AnsiString& Text, TStrPart& Part) {
  const std::size_t p = Text.find(';');
  // Fields passes Part.RemainingPart as Text, so both may be the same string. RemainingPart must
  // be assigned last, as an earlier write would change Text while it is still read.
  Part.Succes = p != AnsiString::npos;
  Part.FirstPart = Part.Succes ? Text.substr(0, p) : AnsiString();
  Part.RemainingPart = Part.Succes ? Text.substr(p + 1) : Text;
}

TUpdateReleases::TUpdateReleases(TDownloadSession& Session) : FSession(Session) {}

// The matrix and the release trees share this folder, and each fetch empties it first. The matrix
// must be read before a tree is fetched.
WideString TUpdateReleases::WorkFolder() const { return UpdateHost().MotorFilesFolder + u"Temp/"; }

WideString TUpdateReleases::MatrixFile() const { return WorkFolder() + FGLMatrixFileName; }

WideString TUpdateReleases::InstallRoot() const { return UpdateHost().FirmwareFolder + u"OlderReleases/"; }

void TUpdateReleases::Step() {
  if (OnStep) OnStep();
}

void TUpdateReleases::MatrixProblem() {
  if (OnMatrixProblem) OnMatrixProblem(ReleaseText(u"ErrorOldRelMatrixFile"));
}

// Takes what follows the version mark, or the whole name without one, and splits it at the first
// "_": "4.10_2" gives version "4.10" and subversion "2". Without "_" the subversion is empty.
void TUpdateReleases::SetVersion(const WideString& TreeName) {
  const std::size_t mark = FindVersionMark(TreeName);
  const AnsiString rest = WideToAnsi(mark == WideString::npos ? TreeName : TreeName.substr(mark + 1));
  const std::size_t underscore = rest.find('_');
  FVersion = rest.substr(0, underscore);
  FSubVersion = underscore == AnsiString::npos ? AnsiString() : rest.substr(underscore + 1);
}

void TUpdateReleases::ReadRelFile() {
  if (FAbortFlag) return;
  Guarded(UpdateReleasesErrorCode, [this] {
    const WideString file = UpdateHost().RepositoryFolder + u"MatrixRepo.txt";
    if (!FileExists(file)) {
      ShowMessage(u"The file RepoData\\MatrixRepo.txt is missing.");
      FAbortFlag = true;
      return;
    }
    const std::vector<AnsiString> lines = ReadTextLines(file);
    std::vector<AnsiString> fields = Fields(lines.empty() ? AnsiString() : DecryptString(lines[0], GetKey()));
    // The line has the form of RepoLine, where four fields end with ";" and the date does not.
    // Fields therefore gives exactly four for a complete line, with the address at index 1.
    if (fields.size() < 4) {
      FAbortFlag = true;
      return;
    }
    FRelPath = fields[1];
    FUsername = fields[2];
    FPassword = fields[3];
  });
}

AnsiString TUpdateReleases::GetFolderName(const AnsiString& Location) {
  AnsiString name = Location;
  if (const std::size_t view = name.find("?view", 1); view != AnsiString::npos) name = name.substr(0, view - 1);
  // Stops at a "/" that is the last character, so "a/Tree/" gives "Tree/" and not an empty name.
  for (std::size_t slash = name.find('/'); slash != AnsiString::npos && slash + 1 < name.size(); slash = name.find('/'))
    name.erase(0, slash + 1);
  return name;
}

// Fetches whatever FRelPath names at the time: the matrix after ReadRelFile, a release tree once
// GetPath or HandleUpdateAll has changed it. Kind sets the size limit to match.
bool TUpdateReleases::GetMatrix(const TDownloadKind& Kind) {
  if (FAbortFlag) return false;
  bool fetched = false;
  Guarded(UpdateReleasesErrorCode, [&] {
    const TUpdateHost& host = UpdateHost();
    const WideString work = WorkFolder();
    DeleteWorkFolder(work);
    if (!IsDictionaryWritable(host.MotorFilesFolder)) {
      ShowMessage(u"The folder where you want to save the new files is not writable or does not exists! (" +
                  host.MotorFilesFolder + u")");
      // FError, unlike FAbortFlag, marks a failure already shown; GetAllMatrixData then neither
      // tries again nor adds its own message.
      FError = true;
      return;
    }
    if (host.LocalUpdate && *host.LocalUpdate == 1) {
      const WideString name = AnsiToWide(GetFolderName(FRelPath));
      fs::create_directories(ResolvePath(work));
      const WideString local = host.LocalUpdatePath ? AnsiToWide(*host.LocalUpdatePath) : WideString();
      const WideString source = local + u"OlderReleases/" + name + u"/";
      // The files go below a folder of the tree's name, so the work folder gets the single top
      // entry that CopyTree looks for.
      CopyAllFiles(source, work + name + u"/");
      fetched = DirectoryExists(source);
    } else {
      FSession.Client.CAFile = host.CAFile;
      const TDownloadEnd end = Download_with_HTTP_GET(FSession, FRelPath, work, Kind);
      fetched = end == TDownloadEnd::Done;
      // Only a cancel aborts here. Other failures are left to the caller: HandleUpdate tries the
      // matrix a second time, while DownloadTree aborts.
      if (end == TDownloadEnd::Cancelled) FAbortFlag = true;
    }
  });
  return fetched;
}

void TUpdateReleases::GetColumns(const AnsiString& Header) {
  // Resets all columns first, so that a header lacking one does not leave the position from an
  // earlier matrix.
  FVersionCol = FK4400VerCol = FSubVersionCol = FFolderNameCol = FStorageCol = FPathCol = FRevisionCol = -1;
  const std::vector<AnsiString> fields = Fields(Header);
  const AnsiString program = UpdateHost().ProgramVersion;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(fields.size()); ++i) {
    const AnsiString& f = fields[i];
    if (f == "Version") FVersionCol = i;
    else if (f == "Q/K4400") FK4400VerCol = i;
    else if (f == "SubVersion") FSubVersionCol = i;
    else if (f == "Pfad") FPathCol = i;
    else if (f == "FolderName") FFolderNameCol = i;
    else if (f == "Storage") FStorageCol = i;
    else if (!program.empty() && f == program) FRevisionCol = i;
  }
}

TUpdateReleases::TRow TUpdateReleases::RowOf(const AnsiString& Line) const {
  const std::vector<AnsiString> fields = Fields(Line);
  TRow row;
  TPath& r = row.Release;
  r.MainVersion = Cell(fields, FVersionCol);
  r.K4400Version = Cell(fields, FK4400VerCol);
  // An empty second version means the same as the main one.
  if (r.K4400Version.empty()) r.K4400Version = r.MainVersion;
  r.SubVersion = Cell(fields, FSubVersionCol);
  r.Path = Cell(fields, FPathCol);
  r.Name = Cell(fields, FFolderNameCol);
  r.Revision = Cell(fields, FRevisionCol);
  // An empty revision drops the row too: the release is not listed for this program version.
  row.Counts = !r.MainVersion.empty() && !r.SubVersion.empty() && !r.Path.empty() && !r.Name.empty() &&
               !r.Revision.empty();
  // The name is later appended to InstallRoot as the target folder, so it must be a single level.
  if (row.Counts && !SafeFolderName(r.Name)) {
    LogWarning("Older releases: the folder name '" + r.Name + "' leaves the install folder; the release is skipped");
    row.Counts = false;
  }
  // Kept as text because the conversion can raise. GetPath does not need the size and so is not
  // stopped by a bad one.
  row.StorageText = Cell(fields, FStorageCol);
  return row;
}

std::vector<AnsiString> TUpdateReleases::MatrixRows() {
  std::vector<AnsiString> lines = ReadTextLines(MatrixFile());
  if (lines.empty()) return lines;
  // Sets the columns that Cell and RowOf rely on, so the rows must come from here before any of
  // them is read. The header itself is then removed.
  GetColumns(lines.front());
  lines.erase(lines.begin());
  return lines;
}

void TUpdateReleases::GetPath() {
  if (FAbortFlag) return;
  FFound = false;
  Guarded(UpdateReleasesErrorCode, [this] {
    if (!FileExists(MatrixFile())) {
      ShowMessage(ReleaseText(u"ErrorOldRelMatrixFile"));
      FAbortFlag = true;
      return;
    }
    for (const AnsiString& line : MatrixRows()) {
      if (FFound) break;
      const std::vector<AnsiString> fields = Fields(line);
      const AnsiString version = Cell(fields, FVersionCol), second = Cell(fields, FK4400VerCol);
      // Either version column may match, but the subversion must be equal. A match that does not
      // count is skipped and the search goes on; the first one that counts wins.
      if ((version != FVersion && second != FVersion) || Cell(fields, FSubVersionCol) != FSubVersion) continue;
      const TRow row = RowOf(line);
      if (!row.Counts) continue;
      FRevision = row.Release.Revision;
      FFolderName = row.Release.Name;
      // Replaces the address of the matrix by that of the tree, which is what makes the next
      // GetMatrix fetch the release.
      FRelPath = row.Release.Path;
      FFound = true;
    }
  });
}

void TUpdateReleases::GetAllMatrixData(std::vector<TPath>& List) {
  FError = false;
  ReadRelFile();
  GetMatrix();
  // One second attempt, after the problem was reported through OnMatrixProblem. FError is set
  // afterwards so that the same message is not shown again below.
  if (!FAbortFlag && !FileExists(MatrixFile()) && !FError) {
    MatrixProblem();
    GetMatrix();
    FError = true;
  }
  if (!FileExists(MatrixFile())) {
    if (!FError && !FAbortFlag) ShowMessage(ReleaseText(u"ErrorOldRelMatrixFile"));
    FAbortFlag = true;
    return;
  }
  Guarded(UpdateReleasesErrorCode, [&] {
    for (const AnsiString& line : MatrixRows())
      if (TRow row = RowOf(line); row.Counts) {
        // A storage text that is no number raises and ends the loop; the releases added before it
        // stay in List.
        row.Release.Storage = Storage(row.StorageText);
        List.push_back(std::move(row.Release));
      }
  });
}

void TUpdateReleases::DownloadTree() {
  // A failed fetch of any kind aborts here, so CopyTree does not install whatever is left in the
  // work folder.
  if (!GetMatrix(ReleaseDownload)) FAbortFlag = true;
}

void TUpdateReleases::CopyTree() {
  if (FAbortFlag) return;
  const bool copied = Guarded(UpdateReleasesErrorCode, [this] {
    const WideString target = InstallRoot() + AnsiToWide(FFolderName);
    WideString source = WorkFolder();
    // MakeCopyList only appends, so files of an earlier release must go first.
    FCopyList.clear();
    std::error_code ec;
    // The package's one top entry is the tree; the first by name, as the listing is unordered.
    std::vector<WideString> entries;
    for (const auto& entry : fs::directory_iterator(ResolvePath(source), ec))
      entries.push_back(PathToWide(entry.path().filename()));
    if (entries.empty()) {
      // The fetch has said why; an empty folder would pass for the installed release.
      FAbortFlag = true;
      return;
    }
    // The trailing "/" is needed: CopyFiles cuts off exactly this prefix to get the relative path.
    source += *std::min_element(entries.begin(), entries.end()) + u"/";
    // Remembered before the folder is made: a copy that fails removes the target only if this run
    // created it, never a release installed earlier.
    const bool existed = DirectoryExists(target);
    fs::create_directories(ResolvePath(target), ec);
    if (!DirectoryExists(target)) {
      ShowMessage(target + u" was not possible to create.");
      FAbortFlag = true;
      return;
    }
    MakeCopyList(source);
    if (CopyFiles(target + u"/", source)) return;
    FAbortFlag = true;
    if (!existed) fs::remove_all(ResolvePath(target), ec);
  });
  // Covers the case where the guarded block did not run to its end, so that HandleUpdate and
  // HandleUpdateAll report failure.
  if (!copied) FAbortFlag = true;
}

void TUpdateReleases::MakeCopyList(const WideString& Source) {
  std::error_code ec;
  const fs::path root = ResolvePath(Source);
  // The error code ends the walk instead of raising. Links are left out by the second test, as
  // is_regular_file follows them.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec))
      FCopyList.push_back(Source + PathToWide(fs::relative(it->path(), root, ec)));
}

bool TUpdateReleases::CopyFiles(const WideString& Target, const WideString& Source) {
  for (const WideString& file : FCopyList) {
    // With Source "W/Tree/" the file "W/Tree/a/b.bin" goes to Target + "a/b.bin". This holds
    // because MakeCopyList put the same Source in front of each path.
    const WideString to = Target + file.substr(Source.size());
    const fs::path path = ResolvePath(to);
    std::error_code ec;
    // QFile::copy does not create folders, so the levels above the file must exist first.
    fs::create_directories(path.parent_path(), ec);
    // An installed file stays as it is: only missing files are added.
    if (fs::exists(path, ec)) continue;
    if (!QFile::copy(QString::fromStdString(ResolvePath(file).string()), QString::fromStdString(path.string()))) {
      ShowMessage(to + u" was not possible to create.");
      return false;
    }
  }
  return true;
}

// Runs the whole chain for one release: read the address, fetch the matrix, find the row, fetch
// its tree, copy it, clear up. After an abort the later methods return at once, so the chain needs
// no test between them.
bool TUpdateReleases::HandleUpdate(const WideString& Version) {
  const bool done = Guarded(UpdateReleasesErrorCode, [&] {
    FAbortFlag = false;
    SetVersion(Version);
    // Step is called seven times on the way through, also when parts are skipped, so a progress
    // display reaches the same end.
    Step();
    ReadRelFile();
    Step();
    GetMatrix();
    if (!FAbortFlag && !FileExists(MatrixFile())) {
      // A missing matrix is reported and fetched once more; GetPath gives up if it is still not
      // there.
      MatrixProblem();
      GetMatrix();
    }
    Step();
    GetPath();
    Step();
    // Without a release of the matrix there is nothing to fetch: the matrix package must
    // not land in the install root itself.
    if (FFound) DownloadTree();
    Step();
    if (FFound) CopyTree();
    Step();
    // Comes after CopyTree, whose source lies in this folder.
    DeleteWorkFolder(WorkFolder());
    Step();
  });
  return done && !FAbortFlag;
}

bool TUpdateReleases::HandleUpdateAll(const TPath& PathObj) {
  // One release that failed does not stop the next.
  FAbortFlag = false;
  // The release comes with its address, name and revision, so neither the repository file nor the
  // matrix is read. These three fields are what GetPath would have set.
  FRelPath = PathObj.Path;
  FRevision = PathObj.Revision;
  FFolderName = PathObj.Name;
  // The fetch empties the work folder first, so a tree left by the release before is not taken for
  // this one.
  DownloadTree();
  CopyTree();
  return !FAbortFlag;
}

}  // namespace vt
