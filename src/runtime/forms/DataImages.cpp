// The windows' pictures; see DataImages.h.
#include "runtime/forms/DataImages.h"

#include <filesystem>

#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"

namespace vt {

// Looks below WorkDir at each call, so SetProgramFolders has to run first; a folder of that name
// gives the empty icon too.
QIcon DataImage(std::u16string_view FileName) {
  const std::filesystem::path file = ResolvePath(WorkDir + u"Images\\" + std::u16string(FileName));
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) ? QIcon(QString::fromStdString(file.string())) : QIcon();
}

}  // namespace vt
