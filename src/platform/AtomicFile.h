// The one way the program writes a file: whole or not at all. The bytes go to a fresh
// temporary file beside the target, and only when every one of them is on the disk
// (written, synced and closed without an error) does that file take the target's name,
// in one rename. A crash, a full disk or a failed write leaves the old file as it was.
// A target that is a symbolic link is written through: the file it names takes the new
// bytes, and the link stays.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vt {

// Bytes collected before they go to the temporary file.
inline constexpr std::size_t kAtomicFileBufferSize = 64 * 1024;

// Every failure raises "Cannot create file "NAME". REASON" (the system's reason), and
// the temporary file is gone afterwards; a process killed meanwhile leaves it beside the
// target, named "<target>.<six characters>.tmp", and the target untouched. The next save
// of that target removes such leftovers, but not the temporary of a save under way.
class TAtomicFile {
 public:
  // Creates the temporary file; the target itself is not touched yet.
  explicit TAtomicFile(std::filesystem::path Target);
  // Without a Commit the temporary file is removed and the target stays as it was.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(std::string_view Bytes);
  // The line and CR LF.
  void WriteLine(std::string_view Line);
  // Puts what was written in the target's place: written out, synced, closed, renamed,
  // the folder synced. Nothing can be written afterwards.
  void Commit();

  const std::filesystem::path& Target() const { return FTarget; }

 private:
  void Flush();
  [[noreturn]] void Fail(int Error);
  void Discard() noexcept;

  std::filesystem::path FTarget;
  std::filesystem::path FWritten;  // FTarget through its symbolic links
  std::filesystem::path FTemporary;
  int FHandle = -1;
  std::string FBuffer;
};

// The whole of Target becomes Bytes.
void WriteFileAtomically(const std::filesystem::path& Target, std::string_view Bytes);

// The file that a write to File changes: File itself, or the file its chain of symbolic
// links names (whether it exists or not).
std::filesystem::path ThroughLinks(const std::filesystem::path& File);

// Makes renames in Folder lasting: its entries are on the disk afterwards. Some file
// systems cannot sync a folder; the rename stands either way.
void SyncFolder(const std::filesystem::path& Folder);

}  // namespace vt
