// Finding actuator and module definition files: the searches of a folder tree, the
// choice of the newest of several dated files, and reading one file's dictionary. Names
// are compared without regard to letter case, as the files come from systems that do
// not tell case apart; listings are sorted, so the first match is the same on every
// machine; folders whose names begin with "." are not searched.
//
// Threads: any; no state.
#pragma once

#include <vector>

#include "platform/TextConversion.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

namespace vt {

// Appends the files of Folder and its subfolders named FileName (name.ext) or its dated
// variants (name_2yyymmdd.ext); a "*" in FileName is the place of the date.
void SearchAllADFFilesWithName(const WideString& Folder, const WideString& FileName, std::vector<WideString>& List);
// Appends the files of Folder and its subfolders whose names end with Pattern (".mdf").
void SearchAllFileWithExt(const WideString& Folder, const WideString& Pattern, std::vector<WideString>& List);
// The newest of the paths: the greatest date of a dated name, else the last undated
// path; a name whose eight characters after "_2" are not all digits counts as undated.
// Empty for an empty list.
WideString AnalyzeList(const std::vector<WideString>& List);
// Whether Name matches Pattern ("*" any characters), letter case ignored.
bool MatchesFilePattern(std::u16string_view Name, std::u16string_view Pattern);
// The dictionary stored in the file; raises the storage manager's errors, and one when
// the file holds something else.
TRef<TSLDictionary> ReadDefinitionFile(const WideString& Path);
// The name of a path without folder and extension.
WideString DefinitionFileName(const WideString& Path);
// The folder part of a path, with its "/"; empty without one.
WideString FolderOf(const WideString& Path);

}  // namespace vt
