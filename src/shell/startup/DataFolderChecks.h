// The release checks of the program's data folders, for those who assemble a release:
// the missing-files report (every firmware, parameter-tree, document and motion-control
// data file the firmware script names that the program folder lacks, with the drives'
// interface and application counts and their software lines) and the parameter-tree
// files whose name occurs in more than one folder below "Firmware". They read the program
// folder only, never the per-user one. GUI thread only.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/TextConversion.h"

class QDateTime;

namespace vt {

// The first "Firmware*.stx" of the program's firmware folder (WorkDir), by name; empty
// when none. The firmware script of the release the program carries.
AnsiString InstalledFirmwareScript();

struct TMissingFilesReport {
  std::vector<AnsiString> MissingFileList;  // the report's lines, its head first
  std::vector<AnsiString> NeededFileList;   // every firmware file the script needs
  std::vector<AnsiString> In2FileList;      // the parameter-tree files found
  std::vector<AnsiString> DriveInterfacesApplCount;  // one line per drive after the header
  std::vector<AnsiString> DriveSoftware;             // one line per drive and interface
};

// The report of the program folder's firmware script (InstalledFirmwareScript; without
// one, a report of no drives). Raises with the reason when the script
// is no firmware script (no "FirmwareScriptVer", a version above 4, no "Controllers") or a
// file cannot be read.
TMissingFilesReport CheckForMissingFiles(const QDateTime& When);
// The report's lines as File, the drive counts beside it with the extension ".vx1", the
// software lines with ".csv"; raises when one cannot be written.
void SaveMissingFilesReport(const TMissingFilesReport& Report, const WideString& File);

// The parameter-tree files (".in2", any case) of Folder and its sub-folders (those whose
// name begins with "." left out): one name for each occurrence after the first.
std::vector<AnsiString> DoubleIn2Files(const std::filesystem::path& Folder);

}  // namespace vt
