// The portable copy; see PortableCopy.h.
#include "shell/startup/PortableCopy.h"

#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "runtime/files/FileFunctions.h"

namespace vt {

namespace fs = std::filesystem;

WideString PortableTarget(const WideString& Folder) {
  if (!Folder.empty() && (Folder.back() == u'/' || Folder.back() == u'\\')) return Folder;
  return Folder + u'\\';
}

bool InsideProgramFolder(const WideString& Target, const WideString& ProgramFolder) {
  // Both paths are made absolute and free of links and ".." before they are compared. The target
  // need not exist yet, because weakly_canonical resolves only the part that does.
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(ResolvePath(Target), ec);
  const fs::path program = fs::weakly_canonical(ResolvePath(ProgramFolder), ec);
  const fs::path relative = target.lexically_relative(program);
  // Equal folders give ".", which counts as inside. With the program in /app, /app/copy gives
  // "copy" and is inside, while /apps gives "../apps" and is not.
  return !relative.empty() && *relative.begin() != "..";
}

void GeneratePortableCopy(const WideString& Target, const WideString& ProgramFolder, const WideString& DataFolder,
                          const std::function<void()>& Step) {
  CopyAllFiles(ProgramFolder, Target);
  Step();
  if (!DataFolder.empty()) {
    for (const char16_t* folder : {u"Firmware\\", u"Motors_7\\"}) {
      // Deleted first, so that files the program folder brought along do not stay mixed with the
      // user's.
      glDeleteFolder(Target + folder);
      CopyAllFiles(DataFolder + folder, Target + folder);
      Step();
    }
  }
  ChangeConfigView(Target);
  Step();
  // The copy must be usable: its folder takes new files.
  const fs::path probe = ResolvePath(Target + u"TempFile.txt");
  // The stream is a temporary and closes with the condition, before the probe is removed.
  if (!std::ofstream(probe)) throw Exception("The portable App could not write " + probe.string());
  std::error_code ec;
  fs::remove(probe, ec);
}

}  // namespace vt
