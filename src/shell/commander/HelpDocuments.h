// The program's manuals and help files in its "DOC" folder tree, found by name or by
// pattern for the commander's document menus, and the comparison of the program's and
// the per-user firmware folders. Folders are written with "\" and go through the path
// resolver; folders whose names begin with "." are never searched.
#pragma once

#include <QDateTime>

#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// The program's compiled help files, chosen at start; empty when there is none.
extern AnsiString HelpPath;         // general help, read by the commander
extern AnsiString ProcMonHelpFile;  // the process monitor's help
// Chooses both below WorkDir.
void GetHelpPath();

// Folder + "\" + the file's name as it is on disk, for the first file named Name in
// Folder or, depth first, below it; empty when there is none.
WideString SearchFileWithName(const WideString& Folder, const WideString& Name);

// A document for the "All Documents" menu: the sub-menus it lies in, outermost first,
// and its file name.
struct TFoundDocument {
  std::vector<WideString> Menus;
  WideString FileName;
};
// The files matching Pattern in Root + "\" + SubFolder; where that folder holds none, those
// of its sub-folders in turn. The sub-menus are the folder names of SubFolder and below.
std::vector<TFoundDocument> SearchPDFDocuments(const WideString& Root, const WideString& SubFolder,
                                               const WideString& Pattern);

// Adds Folder + "\" + Name to Found when it exists, else searches every sub-folder the same way.
void SearchFileLocation(const WideString& Folder, const WideString& Name, std::vector<WideString>& Found);

// The module's document names ("\General\Manual*.pdf") as found in Root + Language, or
// where a name matches nothing there, in Root + "English": files and folders, by file name.
std::vector<WideString> RelevantDocuments(const WideString& Root, const AnsiString& Language,
                                          const std::vector<WideString>& Names);

struct TStampedFile {
  WideString Name;  // relative to the base folder: "Sub\File" or "\File" directly in it
  QDateTime Time;
};
// Every file below Folder, skipping "OlderReleases" folders, named relative to Base.
void FindAllFiles(const WideString& Base, const WideString& Folder, std::vector<TStampedFile>& List);
// The first file of the program's firmware folder that the per-user one lacks or holds
// with another time stamp; empty when they agree, when the per-user folder is empty and
// when the check is switched off.
WideString TestFirmwareFolders(bool FirmwareFolderFlag, const WideString& ProgramFolder, const WideString& UserFolder);

}  // namespace vt
