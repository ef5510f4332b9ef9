// The data-folder checks; see DataFolderChecks.h.
#include "shell/startup/DataFolderChecks.h"

#include <QDateTime>

#include <algorithm>

#include "config/ReleaseCatalogue.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/settings/Compatibility.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// The match is exact, letter case included, so lines that differ only in case count as different
// entries.
bool Contains(const std::vector<AnsiString>& List, const AnsiString& Line) {
  return std::find(List.begin(), List.end(), Line) != List.end();
}
void AddOnce(std::vector<AnsiString>& List, const AnsiString& Line) {
  if (!Contains(List, Line)) List.push_back(Line);
}
bool Exists(const AnsiString& Path) { return FileExists(AnsiToWide(Path)); }

// An absent entry and an empty one both come back empty, so callers need only one test for "not
// given".
AnsiString OptionalText(const TSLDictionary& Dict, const char16_t* Name) {
  return Dict.NameExists(Name) ? WideToAnsi(Dict.GetStrWithName(Name)) : AnsiString();
}

// The file checks of one drive, into the report.
class TDriveFiles {
 public:
  // Keeps a reference to the report, which must outlive this object; the drive's name becomes the
  // prefix of each missing line.
  TDriveFiles(TMissingFilesReport& Report, AnsiString Drive) : FReport(Report), FDrive(std::move(Drive)) {}

  // A layer's firmware (up to two names), parameter tree and one further file named
  // relative to its folder; an empty name is skipped. Missing lines are added once.
  void AddFileToList(const AnsiString& Folder, const AnsiString& Firmware, const AnsiString& Tree,
                     const AnsiString& Firmware2 = {}, const AnsiString& Extra = {}) {
    for (const AnsiString& name : {Firmware, Firmware2}) {
      if (name.empty()) continue;
      Needed(Folder + "\\" + name + ".hx3", true);
    }
    // The test for "E" is case-sensitive. A tree "E5" is looked up as "E5.hx2" only, a tree "P5"
    // as "P5.hx2", "P5.in2" and "P5.gr3".
    if (!Tree.empty()) AddTree(Folder, Tree, !Tree.starts_with("E"), true);
    // No separator is put in here, unlike for the firmware names, so Extra has to begin with its
    // own backslash.
    if (!Extra.empty()) Needed(Folder + Extra, true);
  }
  // The safety module's two firmware files below "SafetyFW" and its tree (no ".gr3").
  void Add2SFileToList(const AnsiString& Folder, const AnsiString& Firmware1, const AnsiString& Firmware2,
                       const AnsiString& Tree) {
    for (const AnsiString& name : {Firmware1, Firmware2})
      if (!name.empty()) Needed(Folder + "\\SafetyFW\\" + name + ".hx3", false);
    if (Tree.empty()) return;
    Missing(Folder + "\\" + Tree + ".hx2", false);
    In2(Folder + "\\" + Tree + ".in2", false);
  }

 private:
  // Full asks for the ".in2" and ".gr3" beside the ".hx2"; Once is handed down to Missing, which
  // then drops a line already listed.
  void AddTree(const AnsiString& Folder, const AnsiString& Tree, bool Full, bool Once) {
    Missing(Folder + "\\" + Tree + ".hx2", Once);
    // A tree whose name begins with "E" is described by its ".hx2" alone.
    if (!Full) return;
    In2(Folder + "\\" + Tree + ".in2", Once);
    Missing(Folder + "\\" + Tree + ".gr3", Once);
  }
  // The path is listed as needed whether or not it exists, and without a check for repeats, so a
  // firmware file shared by two drives appears twice in NeededFileList.
  void Needed(const AnsiString& Path, bool Once) {
    FReport.NeededFileList.push_back(Path);
    Missing(Path, Once);
  }
  void In2(const AnsiString& Path, bool Once) {
    // Found trees are kept once whatever Once says, because CheckTreeFiles later opens each listed
    // file and two drives can share a tree.
    if (Exists(Path))
      AddOnce(FReport.In2FileList, Path);
    else
      Missing(Path, Once);
  }
  void Missing(const AnsiString& Path, bool Once) {
    if (Exists(Path)) return;
    // The drive's name is part of the line that is compared, so a file two drives lack is reported
    // once for each of them, even with Once set.
    const AnsiString line = FDrive + ": " + Path;
    if (!Once || !Contains(FReport.MissingFileList, line)) FReport.MissingFileList.push_back(line);
  }

  TMissingFilesReport& FReport;
  AnsiString FDrive;
};

// Running totals over the supported drives; CheckController adds to them and CheckForMissingFiles
// prints them in the report's head.
struct TCounts {
  int Drives = 0, Installations = 0, WithoutApplications = 0;
};

// The names listed under Key, in the script's order and with repeats kept; a controller without
// Key gives an empty list.
std::vector<AnsiString> Names(const TSLDictionary& Controller, const char16_t* Key) {
  std::vector<AnsiString> names;
  if (!Controller.NameExists(Key)) return names;
  const auto* list = CheckedCast<TSLArray>(Controller.GetObjWithName(Key));
  for (int i = 0; i < list->GetCount(); ++i)
    names.push_back(WideToAnsi(CheckedCast<TSLString>(list->GetObjAtIndex(i))->StringValue()));
  return names;
}

// An entry that stands for no software: captioned "None".
bool IsNone(const TSLDictionary& Entry) { return SameTextAnsi(OptionalText(Entry, u"Caption"), "NONE"); }

// An interface's or application's folder below "Firmware"; without one, "Firmware" itself.
AnsiString LayerFolder(const AnsiString& Firmware, const TSLDictionary& Entry, const char16_t* Key) {
  const AnsiString folder = OptionalText(Entry, Key);
  return folder.empty() ? Firmware : Firmware + "\\" + folder;
}

// Checks one drive layer by layer: operating system, safety module, interfaces, motion control,
// applications. The catalogue turns the script's entries into file names, TDriveFiles looks them
// up, and the drive's counts and software lines are added on the way.
void CheckController(TReleaseCatalogue& Catalogue, const TSLBlock& Init, const TSLDictionary& Controller,
                     const AnsiString& Firmware, TMissingFilesReport& Report, TCounts& Counts) {
  ++Counts.Drives;
  const AnsiString drive = WideToAnsi(Controller.GetStrWithName(u"Name"));
  TDriveFiles files(Report, drive);
  AnsiString sw, tree, sw2;
  Catalogue.GetOSTreeAndSWNames(Init, Controller, sw, tree, sw2);
  files.AddFileToList(Firmware + "\\OS", sw, tree, sw2);
  // Built before the interface loop, because sw and tree are reused there and for the
  // applications, while the software lines need the operating system's names.
  const AnsiString driveLine = drive + "," + sw + "," + tree;
  if (Controller.NameExists(u"SafetyFirmware")) {
    AnsiString fw1, fw2, safetyTree;
    Catalogue.Get2STreeAndSWNames(Init, Controller, fw1, fw2, safetyTree);
    if (!safetyTree.empty()) files.Add2SFileToList(Firmware + "\\Safety", fw1, fw2, safetyTree);
  }
  const std::vector<AnsiString> interfaces = Names(Controller, u"Interfaces");
  // Declared outside the loop because the motion-control check after it uses the extensions left
  // by the last interface that was found; without one they stay empty.
  AnsiString mcTreeExt, mcSWExt, mcSW, mcTree;
  for (const AnsiString& name : interfaces) {
    const auto* intf = dynamic_cast<TSLDictionary*>(TReleaseCatalogue::GetObjectFromBlock(Init, name));
    // "None" is recognised by the listed name or by the entry's caption. This comes before the
    // test for a missing entry, so that a plain "NONE" with no entry of its own is not reported as
    // missing.
    if (SameTextAnsi(name, "NONE") || (intf && IsNone(*intf))) {
      Catalogue.GetMCTreeAndSWNames(Init, Controller, {}, {}, mcSW, mcTree);
      AddOnce(Report.DriveSoftware, driveLine + "," + mcSW + "," + mcTree);
      continue;
    }
    if (!intf) {
      // This line names no drive, so an interface missing from the script is reported once however
      // many drives list it.
      AddOnce(Report.MissingFileList, "Interface with name: " + name + " doesn't exists!");
      continue;
    }
    AnsiString extra;
    Catalogue.GetIntfTreeAndSWNames(Controller, *intf, sw, tree, extra);
    files.AddFileToList(LayerFolder(Firmware, *intf, u"IntfDir"), sw, tree, {}, extra);
    mcTreeExt = OptionalText(*intf, u"IntfMCTreeExt");
    mcSWExt = OptionalText(*intf, u"IntfMCSWExt");
    // One extension is enough to select motion-control software of the interface's own; its files
    // are then checked here and its software line ends with the interface's name.
    if (!mcTreeExt.empty() || !mcSWExt.empty()) {
      Catalogue.GetMCTreeAndSWNames(Init, Controller, mcTreeExt, mcSWExt, mcSW, mcTree);
      files.AddFileToList(Firmware + "\\MC_SW", mcSW, mcTree);
      Report.DriveSoftware.push_back(driveLine + "," + mcSW + "," + mcTree + "," + name);
    } else {
      Catalogue.GetMCTreeAndSWNames(Init, Controller, {}, {}, mcSW, mcTree);
      // Interfaces without extensions give the same line, as no interface name is in it, so it is
      // added once.
      AddOnce(Report.DriveSoftware, driveLine + "," + mcSW + "," + mcTree);
    }
  }
  Catalogue.GetMCTreeAndSWNames(Init, Controller, mcTreeExt, mcSWExt, mcSW, mcTree);
  files.AddFileToList(Firmware + "\\MC_SW", mcSW, mcTree);
  const std::vector<AnsiString> applications = Names(Controller, u"Applications");
  int applicationCount = 0;
  for (const AnsiString& name : applications) {
    const auto* appl = dynamic_cast<TSLDictionary*>(TReleaseCatalogue::GetObjectFromBlock(Init, name));
    if (SameTextAnsi(name, "NONE") || (appl && IsNone(*appl))) continue;
    // Counted before the entry is looked at, so an application the script lists but does not
    // define still counts; "None" does not.
    ++applicationCount;
    if (!appl) {
      AddOnce(Report.MissingFileList, "Application with name: " + name + " doesn't exists!");
      continue;
    }
    Catalogue.GetApplTreeAndSWNames(Controller, *appl, sw, tree);
    files.AddFileToList(LayerFolder(Firmware, *appl, u"ApplDir"), sw, tree);
  }
  const int i = static_cast<int>(interfaces.size()), a = applicationCount;
  // Each interface combines with each application: 3 interfaces and 2 applications give 6
  // installations. When one count is 0 the sum stands in for the product, so 3 and 0 give 3
  // instead of 0.
  Counts.Installations += i && a ? i * a : i + a;
  Counts.WithoutApplications += i;
  Report.DriveInterfacesApplCount.push_back(drive + "," + std::to_string(i) + "," + std::to_string(a));
}

// The documents and motion-control data each parameter-tree file names.
void CheckTreeFiles(const AnsiString& Program, TMissingFilesReport& Report) {
  for (const AnsiString& file : Report.In2FileList) {
    const TRef<TSLDictionary> tree = TheStorageManager().ReadDictionary(file, true);
    if (tree->NameExists(u"InstanceInfoDict")) {
      const auto* info = CheckedCast<TSLDictionary>(tree->GetObjWithName(u"InstanceInfoDict"));
      // The numbers may have gaps: a missing "Document_2" does not keep "Document_3" from being
      // checked.
      for (int n = 1; n <= 19; ++n) {
        const WideString key = u"Document_" + AnsiToWide(std::to_string(n));
        if (!info->NameExists(key)) continue;
        // Nothing separates "English" from the stored name, so that name has to bring its own
        // leading separator.
        const AnsiString path =
            Program + "DOC\\English" + WideToAnsi(ChangeNameIfOldFileNameFormat(info->GetStrWithName(key)));
        std::error_code ec;
        // With the error code a failed lookup does not raise but counts as missing.
        if (!fs::exists(ResolvePath(AnsiToWide(path)), ec)) AddOnce(Report.MissingFileList, file + ": " + path);
      }
    }
    if (tree->NameExists(u"MCDataFile")) {
      const AnsiString path = Program + "MCData\\" + WideToAnsi(tree->GetStrWithName(u"MCDataFile"));
      if (!Exists(path)) AddOnce(Report.MissingFileList, file + ": " + path);
    }
  }
}

}  // namespace

AnsiString InstalledFirmwareScript() {
  std::error_code ec;
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty iteration through ec, and so an empty result.
  for (const auto& entry : fs::directory_iterator(ResolvePath(WorkDir + u"Firmware"), ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && UpperCaseAnsi(name).starts_with("FIRMWARE") && UpperCaseAnsi(name).ends_with(".STX"))
      names.push_back(name);
  }
  // Directory order is unspecified, so sorting makes the choice repeatable. It compares
  // characters, not numbers: "Firmware10.stx" comes before "Firmware9.stx".
  std::sort(names.begin(), names.end());
  return names.empty() ? AnsiString() : names.front();
}

TMissingFilesReport CheckForMissingFiles(const QDateTime& When) {
  TMissingFilesReport report;
  TCounts counts;
  const AnsiString program = WideToAnsi(WorkDir);
  const AnsiString firmware = program + "Firmware";
  const AnsiString script = InstalledFirmwareScript();
  // Without a script the drive checks are skipped, but the head is still written, with zero
  // counts.
  if (!script.empty()) {
    const TRef<TSLDictionary> dict = TheStorageManager().ReadDictionary(firmware + "\\" + script, true);
    if (!dict->NameExists(u"FirmwareScriptVer")) throw Exception(script + " has no FirmwareScriptVer.");
    if (dict->GetIntWithName(u"FirmwareScriptVer") > 4)
      throw Exception(
          Format("%s has the unknown FirmwareScriptVer %d.", script, dict->GetIntWithName(u"FirmwareScriptVer")));
    auto* init = CheckedCast<TSLBlock>(dict->GetObjWithName(u"Init"));
    // The cast gives null both for a missing "Controllers" and for one that is no array, so both
    // raise below.
    const auto* controllers = dynamic_cast<TSLArray*>(TReleaseCatalogue::GetObjectFromBlock(*init, "Controllers"));
    if (!controllers) throw Exception(script + " has no Controllers.");
    TReleaseCatalogue catalogue;
    report.DriveInterfacesApplCount.push_back("DriveName,Number Of Interfaces,Number Of Applications");
    for (int i = 0; i < controllers->GetCount(); ++i) {
      const auto* controller = CheckedCast<TSLDictionary>(controllers->GetObjAtIndex(i));
      // Controllers without "TypeSupported", or with a value other than 1, are left out of the
      // checks and of the counts.
      if (controller->NameExists(u"TypeSupported") && controller->GetIntWithName(u"TypeSupported") == 1)
        CheckController(catalogue, *init, *controller, firmware, report, counts);
    }
  }
  // Built only now because the counts are final after the loop; the lines are then put in front of
  // those already collected.
  const std::vector<AnsiString> head{
      "Firmware Script Name: " + firmware + "\\" + script,
      "Date: " + When.toString("dd.MM.yyyy").toStdString() + " / " + "Time: " + When.toString("hh:mm:ss").toStdString(),
      "Number of drives: " + std::to_string(counts.Drives),
      "Number of installations: " + std::to_string(counts.Installations),
      "Number of installations without applications: " + std::to_string(counts.WithoutApplications)};
  report.MissingFileList.insert(report.MissingFileList.begin(), head.begin(), head.end());
  // Has to follow the drive checks, which fill In2FileList.
  CheckTreeFiles(program, report);
  return report;
}

void SaveMissingFilesReport(const TMissingFilesReport& Report, const WideString& File) {
  fs::path beside = ResolvePath(File);
  WriteTextLines(File, Report.MissingFileList);
  // replace_extension changes beside itself, so the names follow one another: "report.txt" becomes
  // "report.vx1", then "report.csv".
  WriteTextLines(PathToWide(beside.replace_extension(".vx1")), Report.DriveInterfacesApplCount);
  WriteTextLines(PathToWide(beside.replace_extension(".csv")), Report.DriveSoftware);
}

std::vector<AnsiString> DoubleIn2Files(const fs::path& Folder) {
  std::vector<AnsiString> seen, doubles;
  std::vector<fs::path> folders{Folder};
  // Each folder's own files first, then its sub-folders, as a search from the top finds them.
  for (std::size_t at = 0; at < folders.size(); ++at) {
    std::vector<fs::path> files, subFolders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folders[at], ec)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory(ec)) {
        if (!name.starts_with(".")) subFolders.push_back(entry.path());
      } else if (UpperCaseAnsi(entry.path().extension().string()) == ".IN2") {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    std::sort(subFolders.begin(), subFolders.end());
    for (const fs::path& file : files) {
      const AnsiString name = file.filename().string();
      // Names are compared with their letter case, though the extension is matched in any. A name
      // found three times is listed twice.
      if (Contains(seen, name))
        doubles.push_back(name);
      else
        seen.push_back(name);
    }
    // Inserting right behind the current folder walks each branch to its end first: with A and B
    // in the top folder and A1 in A, the order is top, A, A1, B.
    folders.insert(folders.begin() + static_cast<std::ptrdiff_t>(at) + 1, subFolders.begin(), subFolders.end());
  }
  return doubles;
}

}  // namespace vt
