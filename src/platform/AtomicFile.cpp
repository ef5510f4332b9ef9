// Whole-or-nothing file writes; see AtomicFile.h.
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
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
constexpr int kMaxLinkDepth = 40;
constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string RandomSuffix() {
  thread_local std::mt19937 generator(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kCharacters[pick(generator)];
  return suffix;
}

// Name is "<target's name>.<six of kCharacters>.tmp", the name of a temporary of Target.
bool IsTemporaryName(const std::string& Name, const std::string& Target) {
  const std::size_t length = Target.size() + 1 + kSuffixLength + kTemporaryEnd.size();
  if (Name.size() != length || !Name.starts_with(Target) || Name[Target.size()] != '.' ||
      !Name.ends_with(kTemporaryEnd))
    return false;
  const std::string_view suffix = std::string_view(Name).substr(Target.size() + 1, kSuffixLength);
  return suffix.find_first_not_of(std::string_view(kCharacters)) == std::string_view::npos;
}

bool IsSameFile(int Handle, const fs::path& Name) {
  struct stat opened {}, named {};
  return ::fstat(Handle, &opened) == 0 && ::lstat(Name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// A writer holds the lock on its temporary until it ends, and the system lets go of it
// when the writer's process dies: a temporary whose lock can be had is left by a save
// that was killed. Under the lock, the name must still be that file's, or another
// cleaner has removed it already and the name may be a new writer's.
void RemoveIfAbandoned(const fs::path& Temporary) {
  const int fd = ::open(Temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsSameFile(fd, Temporary)) ::unlink(Temporary.c_str());
  ::close(fd);
}

// The temporaries of Target that saves killed before their commit left behind.
void RemoveAbandonedTemporaries(const fs::path& Target) {
  const std::string name = Target.filename().string();
  std::error_code ec;
  const fs::path folder = Target.parent_path().empty() ? fs::path(".") : Target.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsTemporaryName(it->path().filename().string(), name)) RemoveIfAbandoned(it->path());
}

// A new file of a fresh name beside Target, locked while it lives (see RemoveIfAbandoned),
// with the permissions the umask gives a new file or, when Target exists, with Target's.
// A name a cleaner removed before the lock was had is given up for another.
int CreateBeside(const fs::path& Target, fs::path& Temporary) {
  for (int i = 0; i < kTemporaryNameTries; ++i) {
    Temporary = Target.string() + "." + RandomSuffix() + std::string(kTemporaryEnd);
    const int fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fd;
    if (::flock(fd, LOCK_EX) != 0 || !IsSameFile(fd, Temporary)) {
      ::close(fd);
      continue;
    }
    struct stat old {};
    if (::stat(Target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

TAtomicFile::TAtomicFile(fs::path Target) : FTarget(std::move(Target)), FWritten(ThroughLinks(FTarget)) {
  RemoveAbandonedTemporaries(FWritten);
  FHandle = CreateBeside(FWritten, FTemporary);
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
  // Renamed while still locked, so that no cleaner takes it for abandoned meanwhile.
  if (std::rename(FTemporary.c_str(), FWritten.c_str()) != 0) Fail(errno);
  FTemporary.clear();
  // The bytes are synced and in place; closing cannot take them back.
  ::close(std::exchange(FHandle, -1));
  SyncFolder(FWritten.parent_path());
}

void TAtomicFile::Fail(int Error) {
  Discard();
  throw Exception(Format("Cannot create file \"%s\". %s", FTarget.string(), std::strerror(Error)));
}

void TAtomicFile::Discard() noexcept {
  // Removed while still locked: once closed, the name may be a cleaner's and then a new writer's.
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
  FTemporary.clear();
  if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
  FBuffer.clear();
}

void WriteFileAtomically(const fs::path& Target, std::string_view Bytes) {
  TAtomicFile file(Target);
  file.Write(Bytes);
  file.Commit();
}

fs::path ThroughLinks(const fs::path& File) {
  fs::path file = File;
  std::error_code ec;
  for (int depth = 0; depth < kMaxLinkDepth && fs::is_symlink(file, ec); ++depth) {
    const fs::path named = fs::read_symlink(file, ec);
    if (ec) break;
    file = named.is_absolute() ? named : file.parent_path() / named;
  }
  return file;
}

void SyncFolder(const fs::path& Folder) {
  const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace vt
