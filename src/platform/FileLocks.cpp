// See FileLocks.h.
#include "platform/FileLocks.h"

#include <fcntl.h>
#include <unistd.h>

namespace vt {

// A probe for a read lock meets only write locks; one for a write lock meets any lock.
bool LockedByOther(const std::filesystem::path& Path, bool AnyLock) {
  const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = AnyLock ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return locked;
}

}  // namespace vt
