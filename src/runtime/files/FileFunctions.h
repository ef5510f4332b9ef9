// Folder helpers of the shell: copying and deleting whole folders without following
// links, the writable probe, and the switch of a copied installation's data folder.
// GUI thread (failures are shown in message boxes).
#pragma once

#include <functional>

#include "platform/TextConversion.h"

namespace vt {

// Copies Source into Target recursively, overwriting files; only a missing source is
// reported, every other failure skips the entry.
void CopyAllFiles(const WideString& Source, const WideString& Target);
// Deletes Folder with everything in it.
void glDeleteFolder(const WideString& Folder);

// The same walk, with what its caller shows: Step before each folder, FileNotDeleted
// (name, full name) for each file that stays, WrongPath the message's start when the
// folder went away meanwhile.
struct TDeleteFolderHooks {
  std::function<void()> Step;
  std::function<void(const WideString& Name, const WideString& FullName)> FileNotDeleted;
  WideString WrongPath = u"Path is wrong: ";
};
void DeleteFolderWith(const WideString& Folder, const TDeleteFolderHooks& Hooks);
// Whether the folder exists and a probe file "Dummyfile.txt" can be created in it.
bool IsDictionaryWritable(const WideString& Folder);
// Sets the value after "AppDataFolder" in Folder + "ViewConfig.ini" to 0, so that a
// copied installation keeps its data beside the program.
void ChangeConfigView(const WideString& Folder);

}  // namespace vt
