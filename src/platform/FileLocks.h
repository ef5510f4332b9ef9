// The locks other open file descriptions hold on a file: open file description locks,
// which the program's own other opens of the file conflict with as another program's do.
#pragma once

#include <filesystem>

namespace vt {

// Whether another open file description holds a write lock on Path (the file is being
// written) or, with AnyLock, any lock. A file that cannot be opened holds none.
bool LockedByOther(const std::filesystem::path& Path, bool AnyLock = false);

}  // namespace vt
