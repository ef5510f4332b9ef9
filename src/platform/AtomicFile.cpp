// Whole-or-nothing file writes; see AtomicFile.h.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameTries = 100;

std::string RandomSuffix() {
  static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kCharacters[pick(generator)];
  return suffix;
}

// A new file of a fresh name beside Target, with the permissions the umask gives a new
// file or, when Target exists, with Target's.
int CreateBeside(const fs::path& Target, fs::path& Temporary) {
  for (int i = 0; i < kTemporaryNameTries; ++i) {
    Temporary = Target.string() + "." + RandomSuffix() + ".tmp";
    const int fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    struct stat old {};
    if (fd >= 0 && ::stat(Target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    return fd;
  }
  return -1;
}

}  // namespace

TAtomicFile::TAtomicFile(fs::path Target) : FTarget(std::move(Target)) {
  FHandle = CreateBeside(FTarget, FTemporary);
  if (FHandle < 0) Fail(errno);
  FBuffer.reserve(kAtomicFileBufferSize);
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Write(std::string_view Bytes) {
  if (FHandle < 0) Fail(EBADF);
  if (FBuffer.size() + Bytes.size() > kAtomicFileBufferSize) Flush();
  if (Bytes.size() >= kAtomicFileBufferSize) {
    FBuffer.assign(Bytes);
    Flush();
    return;
  }
  FBuffer.append(Bytes);
}

void TAtomicFile::WriteLine(std::string_view Line) {
  Write(Line);
  Write("\r\n");
}

void TAtomicFile::Flush() {
  std::size_t done = 0;
  while (done < FBuffer.size()) {
    const ssize_t n = ::write(FHandle, FBuffer.data() + done, FBuffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  FBuffer.clear();
}

void TAtomicFile::Commit() {
  if (FHandle < 0) Fail(EBADF);
  Flush();
  if (::fsync(FHandle) != 0) Fail(errno);
  const int handle = std::exchange(FHandle, -1);
  if (::close(handle) != 0) Fail(errno);
  if (std::rename(FTemporary.c_str(), FTarget.c_str()) != 0) Fail(errno);
  FTemporary.clear();
  SyncFolder(FTarget.parent_path());
}

void TAtomicFile::Fail(int Error) {
  Discard();
  throw Exception(Format("Cannot create file \"%s\". %s", FTarget.string(), std::strerror(Error)));
}

void TAtomicFile::Discard() noexcept {
  if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
  FTemporary.clear();
  FBuffer.clear();
}

void WriteFileAtomically(const fs::path& Target, std::string_view Bytes) {
  TAtomicFile file(Target);
  file.Write(Bytes);
  file.Commit();
}

void SyncFolder(const fs::path& Folder) {
  const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace vt
