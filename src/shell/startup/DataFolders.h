// The data folders the program works in and the first start's copy of the bundled ones
// into the per-user folder, with a marker file that makes an interrupted copy start
// over; and the reader of two-column CSV files (motor names by article number).
// GUI thread (failures are shown in message boxes).
#pragma once

#include <functional>
#include <map>

#include "platform/TextConversion.h"

namespace vt {

struct TDataFolders {
  WideString MotorFiles;  // "Motors_7/"
  WideString Firmware;    // "Firmware/"
  WideString Repository;  // "RepoData/"
  WideString MotorDefinitions;  // "Motors/": the module definition files users save
};

// The folders below AppDataDir when the data live in the per-user folder, else below WorkDir.
TDataFolders DataFoldersIn(bool InAppDataDir);

// The motor wizard looks for definition files in Folders' motor and definition folders
// and the program folder.
void SetMotorWizardFolders(const TDataFolders& Folders);

// When the data live in the per-user folder (InAppDataDir): copies WorkDir's motor and
// firmware folders there when either is missing or the marker "CopyFile.txt" in
// AppDataDir says an earlier copy was interrupted (both are then copied afresh), and the
// repository and motion command list ("MCData") folders when they are missing. Each
// folder is copied into a temporary folder that takes its place whole, so a copy killed
// at any moment leaves the old folder or the new one; the program folder is never
// written. ShowStartUp(true) and (false) bracket the slow copy.
void CopyFirstStartData(bool InAppDataDir, const std::function<void(bool Show)>& ShowStartUp);

// Each line "key;value" (both trimmed) of FileName into Dict; lines without ";" are
// skipped, a repeated key keeps its first value and is reported.
void FillDictFrom2ColumnCsv(std::map<AnsiString, AnsiString>& Dict, const WideString& FileName);

}  // namespace vt
