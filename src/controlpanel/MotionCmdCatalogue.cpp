// The motion command catalogue reader; see MotionCmdCatalogue.h.
#include "controlpanel/MotionCmdCatalogue.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FileLocks.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"

namespace vt {

namespace {

constexpr char CategoryTag[] = "Category:";
constexpr char DescriptionTag[] = "Description:";
constexpr int CustomParameters = 8;

std::vector<AnsiString> SplitCells(const AnsiString& Line) {
  std::vector<AnsiString> cells;
  std::size_t start = 0;
  for (std::size_t sep = Line.find(';'); sep != AnsiString::npos; sep = Line.find(';', start)) {
    cells.push_back(Line.substr(start, sep - start));
    start = sep + 1;
  }
  cells.push_back(Line.substr(start));
  return cells;
}

// The pointer leads into the catalogue's own list, so adding or removing categories can leave it
// dangling. Null stands for an index out of range, negative ones included.
const std::vector<TMotionCmd*>* CommandsAt(const std::vector<TMotionCmdCategory>& List, int Index) {
  return Index >= 0 && Index < static_cast<int>(List.size()) ? &List[Index].Commands : nullptr;
}

AnsiString NameAt(const std::vector<TMotionCmdCategory>& List, int Index) {
  return Index >= 0 && Index < static_cast<int>(List.size()) ? List[Index].Name : AnsiString();
}

}  // namespace

TMotionCmdCatalogue::TMotionCmdCatalogue(TUPIDNamer Namer) : FNamer(std::move(Namer)) {}

void TMotionCmdCatalogue::InitCmdList(const std::vector<WideString>& FileNames) {
  // The order matters: AddCommandLine matches marks to categories by position, so empty categories
  // may go only after the last file. The custom command needs the languages the files brought, and
  // its category then stands last.
  for (const WideString& name : FileNames) AddCmdsToList(name);
  AddCustomCommand();
  RemoveEmptyCategories();
}

void TMotionCmdCatalogue::AddCmdsToList(const WideString& FileName) {
  try {
    // ReadLines appends straight to the members, so the commands of the lines before a failing one
    // stay, and InitCmdList goes on with the next file.
    ReadLines(FileName);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TMotionCmdCatalogue::ReadLines(const WideString& FileName) {
  const std::filesystem::path path = WideToPath(FileName);
  const AnsiString name = WideToAnsi(FileName);
  if (!std::filesystem::exists(path)) throw Exception(AnsiToUtf8(name) + " does not exist!");
  if (LockedByOther(path)) {
    ShowMessage(u"File: " + FileName + u" is already open by an other program! Please close it and than start again.");
    return;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Exception("Cannot open file " + AnsiToUtf8(name));
  int headerLine = 0;
  AnsiString line;
  for (int number = 1; std::getline(file, line); ++number) {
    // Binary mode leaves the carriage return of a Windows line end in place; kept, it would become
    // part of the last cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<AnsiString> cells = SplitCells(line);
    const auto cell = [&](std::size_t i) { return i < cells.size() ? cells[i] : AnsiString(); };
    if (number == 1) {
      if (!SameTextAnsi(cell(0), "FILETYPE") || !SameTextAnsi(cell(1), "MOTIONCMDLIST"))
        throw Exception("Wrong File Format");
    } else if (number == 2) {
      if (!SameTextAnsi(cell(0), "FORMATVERSION")) throw Exception("Wrong File Format");
      headerLine = ReadVersion(cell(1));
    } else if (number == headerLine) {
      InitCategoryLists(line);
      InitLanguageList(line);
    } else if (number > headerLine) {
      AddCommandLine(line);
    }
  }
}

int TMotionCmdCatalogue::ReadVersion(const AnsiString& Text) {
  const std::int64_t version = StrToInt64(Text);
  ActualVersion = static_cast<std::int32_t>(version);
  struct TLayout {
    std::int32_t Version, HeaderLine, Size, MasterOffset, MasterSize, SubOffset, SubSize, ToggleOffset, ToggleSize;
  };
  // In version 7 the toggle takes bits 0 to 3, the sub id 4 to 7 and the master id 8 to 15; in
  // version 8 they take 0 to 7, 16 to 23 and 24 to 31. The catalogue has one layout, so the last
  // file with a known version sets it.
  static constexpr TLayout Layouts[] = {{7, 4, 16, 8, 8, 4, 4, 0, 4}, {8, 11, 32, 24, 8, 16, 8, 0, 8}};
  for (const TLayout& l : Layouts) {
    if (l.Version != version) continue;
    FMotCmdHeaderSize = l.Size;
    FMotCmdMasterIDOffset = l.MasterOffset;
    FMotCmdMasterIDSize = l.MasterSize;
    FMotCmdSubIDOffset = l.SubOffset;
    FMotCmdSubIDSize = l.SubSize;
    FMotCmdToggleOffset = l.ToggleOffset;
    FMotCmdToggleSize = l.ToggleSize;
    return l.HeaderLine;
  }
  throw Exception("Incompatible File Format Version");
}

void TMotionCmdCatalogue::InitCategoryLists(const AnsiString& HeaderLine) {
  AnsiString rest = HeaderLine;
  while (!rest.empty()) {
    const AnsiString cell = GetNextCSVItem(rest, FNamer);
    if (!cell.starts_with(CategoryTag)) break;
    const AnsiString name = cell.substr(std::strlen(CategoryTag));
    const auto known = [&](const TMotionCmdCategory& c) { return SameTextAnsi(c.Name, name); };
    // A name already listed, by this file or an earlier one, is not added again. Both lists grow
    // together, so until the empty categories go, one index means the same category in both.
    if (std::ranges::any_of(FCPCategoryList, known)) continue;
    FCPCategoryList.push_back({name, {}});
    FCTCategoryList.push_back({name, {}});
  }
}

void TMotionCmdCatalogue::InitLanguageList(const AnsiString& HeaderLine) {
  AnsiString rest = HeaderLine;
  // The column counts every cell, the category ones included: in "Category:A;Mode;Description:EN"
  // the language EN gets column 2. An empty cell ends the search, and a language known from an
  // earlier file keeps its first column.
  for (std::int32_t column = 0; !rest.empty(); ++column) {
    const AnsiString cell = GetNextCSVItem(rest, FNamer);
    if (cell.empty()) break;
    const std::size_t at = cell.find(DescriptionTag);
    if (at == AnsiString::npos) continue;
    const AnsiString language = cell.substr(at + std::strlen(DescriptionTag));
    const auto known = [&](const TDescriptionLanguage& l) { return l.Language == language; };
    if (!std::ranges::any_of(FLanguageList, known)) FLanguageList.push_back({language, column});
  }
}

// A line must hold one mark cell for each category listed so far, in list order, then the panel
// mark and the table mark. A command without marks still enters FMotionCmdList, where
// GetMotionCmdWithID finds it.
void TMotionCmdCatalogue::AddCommandLine(const AnsiString& Line) {
  const int n = GetNoOfCPCategories();
  AnsiString rest = Line;
  std::vector<bool> marks;
  for (int j = 0; j < n; ++j) marks.push_back(SameTextAnsi(GetNextCSVItem(rest, FNamer), "X"));
  const bool inPanel = SameTextAnsi(GetNextCSVItem(rest, FNamer), "X");
  const bool inTable = SameTextAnsi(GetNextCSVItem(rest, FNamer), "X");
  auto cmd = std::make_unique<TMotionCmd>();
  // Takes the whole line, not the rest, since the language columns count from its start. If this
  // raises, nothing has been added yet.
  cmd->InitWithTextLine(Line, FLanguageList, n, FNamer);
  TMotionCmd* added = FMotionCmdList.emplace_back(std::move(cmd)).get();
  for (int j = 0; j < n; ++j) {
    if (!marks[j]) continue;
    if (inPanel) FCPCategoryList[j].Commands.push_back(added);
    if (inTable) FCTCategoryList[j].Commands.push_back(added);
  }
}

void TMotionCmdCatalogue::AddCustomCommand() {
  FCustomMotionCmd = std::make_unique<TMotionCmd>();
  TMotionCmd& cmd = *FCustomMotionCmd;
  cmd.FMasterID = -1;
  cmd.FSubID = -1;
  cmd.FCaption = "Custom";
  for (int i = 1; i <= CustomParameters; ++i) {
    auto par = std::make_unique<TMotionCmdPar>();
    // i = 1 gives "Par Byte 3..0" at offset 2, and i = 8 gives "Par Byte 31..28" at offset 30.
    par->FCaption = Format("Par Byte %d..%d", 4 * i - 1, 4 * i - 4);
    par->FByteOffset = 4 * (i - 1) + 2;
    par->FParType = SInt32;
    par->FDefaultValueStr = "0";
    par->FDefaultDispMode = HEX;
    cmd.FParList.push_back(std::move(par));
  }
  for (const TDescriptionLanguage& language : FLanguageList) cmd.FPropList.AddInfoStringListItem(language.Language, "");
  // Listed for the command table only and kept out of FMotionCmdList, so a search by ids cannot
  // return it.
  FCTCategoryList.push_back({"Custom", {&cmd}});
}

void TMotionCmdCatalogue::RemoveEmptyCategories() {
  const auto empty = [](const TMotionCmdCategory& c) { return c.Commands.empty(); };
  std::erase_if(FCPCategoryList, empty);
  std::erase_if(FCTCategoryList, empty);
}

const std::vector<TMotionCmd*>* TMotionCmdCatalogue::GetMotionCmdListOfCPCategory(int Index) const {
  return CommandsAt(FCPCategoryList, Index);
}
const std::vector<TMotionCmd*>* TMotionCmdCatalogue::GetMotionCmdListOfCTCategory(int Index) const {
  return CommandsAt(FCTCategoryList, Index);
}
AnsiString TMotionCmdCatalogue::GetCPCategoryCaption(int Index) const { return NameAt(FCPCategoryList, Index); }
AnsiString TMotionCmdCatalogue::GetCTCategoryCaption(int Index) const { return NameAt(FCTCategoryList, Index); }

TMotionCmd* TMotionCmdCatalogue::GetMotionCmdWithID(std::int32_t MasterID, std::int32_t SubID) const {
  for (const auto& cmd : FMotionCmdList)
    if (cmd->FMasterID == MasterID && cmd->FSubID == SubID) return cmd.get();
  return nullptr;
}

AnsiString TMotionCmdCatalogue::GetHeaderValStr(const TMotionCmd& Cmd) const {
  // Each x is one open toggle digit of four bits: one in version 7, two in version 8, where the 00
  // before them covers bits 8 to 15.
  if (ActualVersion == 7) return Format("%2.2x%1.1x", Cmd.FMasterID, Cmd.FSubID) + "xh";
  if (ActualVersion == 8) return Format("%2.2x%2.2x", Cmd.FMasterID, Cmd.FSubID) + "00xxh";
  return {};
}

}  // namespace vt
