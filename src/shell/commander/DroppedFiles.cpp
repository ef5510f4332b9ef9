// Dropped files; see DroppedFiles.h.
#include "shell/commander/DroppedFiles.h"

#include <QFileInfo>

namespace vt {

// Accepts exactly one file, judged by the part after its last dot; the content is not read.
WideString DroppedConfigurationFile(const std::vector<WideString>& Files) {
  if (Files.size() != 1) return {};
  return QFileInfo(ToQString(Files.front())).suffix().toUpper() == "VXC2" ? Files.front() : WideString();
}

}  // namespace vt
