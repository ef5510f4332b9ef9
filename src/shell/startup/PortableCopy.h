// The portable copy of the installed program: the program folder, with the user's data
// folders when they are kept per user, copied into a folder of the user's choice whose
// view settings then keep the data beside the program. GUI thread only.
#pragma once

#include <functional>

#include "platform/TextConversion.h"

namespace vt {

// The folder as the copy takes it: "\" appended unless it ends with "/" or "\".
WideString PortableTarget(const WideString& Folder);
// Whether Target is the program folder itself or lies below it: a copy into itself would
// never end.
bool InsideProgramFolder(const WideString& Target, const WideString& ProgramFolder);
// Copies ProgramFolder into Target and, with DataFolder (the per-user data folder in use,
// empty when the data lie beside the program), replaces the copy's "Firmware" and
// "Motors_7" by the user's; then the copy keeps its data beside itself. Step is called
// after each part. Raises when the copy's folder cannot be written.
void GeneratePortableCopy(const WideString& Target, const WideString& ProgramFolder, const WideString& DataFolder,
                          const std::function<void()>& Step);

}  // namespace vt
