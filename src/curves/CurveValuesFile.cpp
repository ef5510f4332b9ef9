// The curve values files; see CurveValuesFile.h.
#include "curves/CurveValuesFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/Exceptions.h"
#include "runtime/TextLinesFile.h"

namespace vt {

namespace {

constexpr char FileInUse[] = "I/O Error 32";

// A write lock of another open file description: the file is being written.
bool WriteLockedByOther(const AnsiString& FileName) {
  const int fd = open(std::filesystem::path(FileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return locked;
}

}  // namespace

std::vector<AnsiString> ReadCurveValueLines(const AnsiString& FileName) {
  if (WriteLockedByOther(FileName)) throw Exception(FileInUse);
  return ReadTextLines(AnsiToWide(FileName));
}

bool IsFileInUseError(const std::string& Message) {
  return std::equal(Message.begin(), Message.end(), std::begin(FileInUse), std::end(FileInUse) - 1,
                    [](char A, char B) { return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B)); });
}

WideString FileInUseMessage(const AnsiString& FileName) {
  return u"File: " + AnsiToWide(FileName) + u" is already open by an other program! Please close it and than start again.";
}

}  // namespace vt
