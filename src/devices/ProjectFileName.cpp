// See ProjectFileName.h.
#include "devices/ProjectFileName.h"

namespace vt {

AnsiString ProjectFileNameOnly(const AnsiString& Path) {
  const std::size_t slash = Path.find_last_of("\\/");
  // Without a separator the whole path is the name; "C:\a/b.prj" gives "b.prj", whichever
  // separator comes last.
  const AnsiString name = slash == AnsiString::npos ? Path : Path.substr(slash + 1);
  return name.substr(0, ProjectFileNameChars);
}

}  // namespace vt
