// The search for description files; see TreeFileSearch.h.
#include "devices/services/TreeFileSearch.h"

#include <string_view>

#include "devices/services/DriveFamily.h"
#include "platform/FileOperations.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

namespace {

// Finds the description files for a parameter tree name by trying one search after another until
// one of them fills the list. Search empties FIniFilesList first. The steps after it append to
// that same list and test whether it is still empty, so the list is both the result and the
// control flow. Each step ends in SearchFolder, which walks a folder tree recursively. The free
// functions only rewrite the name: they cut its beta part, renew its series or swap its base.
constexpr char16_t Extension[] = u".IN2";
constexpr char16_t FirmwareFolder[] = u"Firmware";
constexpr char16_t OlderReleasesFolder[] = u"OlderReleases";

WideString Join(const WideString& Folder, std::u16string_view Name) {
  if (Folder.empty() || Folder.back() == u'/' || Folder.back() == u'\\') return Folder + WideString(Name);
  return Folder + u"\\" + WideString(Name);
}

// The part of Name between the separator at From - 1 and the next "_"; empty when that
// "_" is missing. From moves past it.
WideString Part(const WideString& Name, std::size_t& From) {
  // Once a closing "_" was missing, From stays at npos and later calls return empty too: "A_B"
  // gives the base "A", then an empty series and an empty version.
  if (From == WideString::npos) return {};
  const std::size_t end = Name.find(u'_', From);
  if (end == WideString::npos) {
    From = WideString::npos;
    return {};
  }
  WideString part = Name.substr(From, end - From);
  From = end + 1;
  return part;
}

WideString TodaysSeries(const WideString& Series) {
  if (Series.empty()) return DefaultSeries;
  const std::u16string_view marker = CustomerSeriesMarker, older = OlderSeries;
  if (const std::size_t at = Series.find(marker); at != WideString::npos)
    return CustomerSeriesPrefix + Series.substr(at + marker.size());
  // A series equal to OlderSeries stays as it is. One that merely contains it is rewritten, and
  // the text before the match is dropped, as it is for the marker above.
  if (Series != older)
    if (const std::size_t at = Series.find(older); at != WideString::npos)
      return NewerSeriesPrefix + Series.substr(at + older.size());
  return Series;
}

}  // namespace

WideString ClearBetaInfo(const WideString& TreeName) {
  const std::size_t last = TreeName.rfind(u'_');
  return last == WideString::npos ? WideString() : TreeName.substr(0, last);
}

WideString ClearBetaAndSubInfo(const WideString& TreeName) {
  std::size_t from = 0;
  const WideString base = Part(TreeName, from);
  const WideString series = Part(TreeName, from);
  const WideString version = Part(TreeName, from);
  // The version needs its closing "_" as well: "A_S_1_2" keeps the version "1", while "A_S_1" ends
  // with an empty one.
  return base + u"_" + TodaysSeries(series) + u"_" + version;
}

WideString RenamedTreeName(const WideString& TreeName) {
  const std::size_t first = TreeName.find(u'_');
  if (first == WideString::npos) return TreeName;
  // The comparison covers the whole base up to the first "_", so a longer base that only begins
  // with an old name is not renamed. The "_" and all after it are kept.
  for (const TTreeRename& r : TreeRenames)
    if (TreeName.compare(0, first, r.OldBaseName) == 0) return r.NewBaseName + TreeName.substr(first);
  return TreeName;
}

TTreeFileSearch::TTreeFileSearch(WideString AProgramDir, WideString AUserDataDir)
    : FProgramDir(std::move(AProgramDir)), FUserDataDir(std::move(AUserDataDir)) {}

bool IsTreeName(const WideString& Name) {
  return !Name.empty() && Name.find_first_of(u"*?/\\") == WideString::npos && Name.find(u"..") == WideString::npos;
}

TTreeFileHit TTreeFileSearch::Search(WideString TreeName) {
  FIniFilesList.clear();
  // The name comes from a drive or a configuration: as a pattern or a path it could
  // match any description, or a file outside the search folders.
  if (!IsTreeName(TreeName)) {
    LogWarning("'" + WideToUtf8(TreeName) + "' is no parameter tree name; no description is searched for it");
    return thNone;
  }
  const WideString file = TreeName + Extension;
  SearchAllIniFilesWithName(Join(FProgramDir, FirmwareFolder), file, OlderReleasesFolder);
  if (FIniFilesList.empty()) SearchAllIniFilesWithName(FProgramDir, file, u"");
  if (FIniFilesList.empty()) SearchAllIniFilesWithName(Join(FUserDataDir, FirmwareFolder), file, u"");
  if (FIniFilesList.empty() && TreeName.find(u'_') != WideString::npos) {
    // TreeName itself is replaced, so the beta searches below also use the new base name.
    TreeName = RenamedTreeName(TreeName);
    SearchBoth(TreeName + Extension);
  }
  if (!FIniFilesList.empty()) return thExact;
  // Any beta of the same version, then any beta of the same version of today's series.
  if (SearchBoth(ClearBetaInfo(TreeName) + u"_*" + Extension)) return thCompatible;
  if (SearchBoth(ClearBetaAndSubInfo(TreeName) + u"_*" + Extension)) return thCompatible;
  return thNone;
}

// Needs an empty list on entry: earlier hits would skip the user data folder and be returned as a
// success.
bool TTreeFileSearch::SearchBoth(const WideString& Name) {
  SearchAllIniFilesWithName(FProgramDir, Name, u"");
  if (FIniFilesList.empty()) SearchAllIniFilesWithName(FUserDataDir, Name, u"");
  return !FIniFilesList.empty();
}

void TTreeFileSearch::SearchAllIniFilesWithName(const WideString& Path, const WideString& Name,
                                               const WideString& Excluded) {
  // The set lasts for one walk only, so the next step can enter the same folders again with
  // another name.
  std::set<std::filesystem::path> visited;
  SearchFolder(ResolvePath(Path), Name, Excluded, visited);
}

void TTreeFileSearch::SearchFolder(const std::filesystem::path& Folder, const WideString& Name,
                                   const WideString& Excluded, std::set<std::filesystem::path>& Visited) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(Folder, ec);
  // A folder that is missing or can't be resolved ends the walk here without an error. The set
  // holds real paths, so a link back to a parent folder can't cause endless recursion.
  if (ec || !Visited.insert(real).second) return;
  const WideString folder = PathToWide(Folder);
  for (const TSearchEntry& e : FindFiles(Join(folder, Name), faReadOnly | faHidden | faArchive))
    FIniFilesList.push_back(PathToWide(Folder / WideToPath(e.Name)));
  // The list is shared by the whole recursion. With an Excluded name, after a hit in one
  // sub-folder its later siblings still list their own files but go no deeper. Without one, the
  // whole tree is collected.
  if (!FIniFilesList.empty() && !Excluded.empty()) return;
  for (const TSearchEntry& e : FindFiles(Join(folder, u"*"), faDirectory | faHidden))
    if ((e.Attr & faDirectory) && !e.Name.empty() && e.Name[0] != u'.' && e.Name != Excluded)
      SearchFolder(Folder / WideToPath(e.Name), Name, Excluded, Visited);
}

}  // namespace vt
