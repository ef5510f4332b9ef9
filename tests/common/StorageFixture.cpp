/*
 * Builds and tears down the temporary world a storage test runs in: two fresh folders, a changed
 * current folder and the global storage manager. Stop relies on the paths Start stored, so the two
 * run as a pair. The file helpers turn storage names into paths below either folder, and a
 * separate function assembles raw archive entries.
 */
#include "StorageFixture.h"

#include <unistd.h>

#include "sl/storage/Archive.h"
#include "sl/storage/ClipboardStorage.h"
#include "sl/storage/FileStorage.h"

namespace fs = std::filesystem;

namespace vt::test {

void TStorageEnvironment::Start() {
  static int serial = 0;
  // Process id and serial keep parallel processes and repeated starts apart: process 812's second
  // Start gets "vt-storage-812-2-data".
  const std::string base = "vt-storage-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  Folder = fs::temp_directory_path() / (base + "-data");
  Cwd = fs::temp_directory_path() / (base + "-cwd");
  fs::create_directories(Folder);
  fs::create_directories(Cwd);
  PreviousFolder = fs::current_path();
  fs::current_path(Cwd);
  StorageManager = new TStorageManager(Folder.string());
  StorageManager->AnnounceStoragePlugin(std::make_unique<TFileStoragePlugin>(), true);
  StorageManager->AnnounceStoragePlugin(std::make_unique<TArchiveStoragePlugin>(), true);
  StorageManager->AnnounceStoragePlugin(std::make_unique<TClipboardStoragePlugin>(), false);
}

void TStorageEnvironment::Stop() {
  // Pooled objects go while the manager still exists.
  RefObjManager().PurgeAutoReleasePool();
  delete StorageManager;
  StorageManager = nullptr;
  // Leaves Cwd before deleting it; from a deleted folder the next Start's fs::current_path() would
  // throw.
  fs::current_path(PreviousFolder);
  fs::remove_all(Folder);
  fs::remove_all(Cwd);
}

namespace {

// "a\b.txt" becomes Base/a/b.txt; a leading separator would make the name absolute and drop Base.
fs::path Local(const fs::path& Base, std::string Name) {
  for (auto& c : Name)
    if (c == '\\') c = '/';
  return Base / Name;
}

void Write(const fs::path& Path, const std::string& Contents) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Contents;
}

// A missing file reads as an empty string; Exists tells the two apart.
std::string Read(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lowest byte first, higher bits dropped: 0x0102 in 2 bytes gives 02 01.
void PutLE(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

void TStorageEnvironment::WriteFile(const std::string& RelativeName, const std::string& Contents) {
  Write(Local(Folder, RelativeName), Contents);
}
std::string TStorageEnvironment::ReadFile(const std::string& RelativeName) const {
  return Read(Local(Folder, RelativeName));
}
void TStorageEnvironment::WriteCwdFile(const std::string& RelativeName, const std::string& Contents) {
  Write(Local(Cwd, RelativeName), Contents);
}
std::string TStorageEnvironment::ReadCwdFile(const std::string& RelativeName) const {
  return Read(Local(Cwd, RelativeName));
}

bool TStorageEnvironment::Exists(const std::string& RelativeName) const {
  return fs::exists(Local(Folder, RelativeName));
}

std::string ArchiveEntryBytes(const std::string& Name, const std::string& Data, const std::string& Extra,
                              std::int64_t Signature, std::uint16_t Version, std::optional<std::int64_t> Size) {
  std::string out;
  PutLE(out, static_cast<std::uint64_t>(Signature), 8);
  PutLE(out, Version, 2);
  // Size changes only this header field, never the data, so an entry can state a wrong length.
  PutLE(out, static_cast<std::uint64_t>(Size.value_or(static_cast<std::int64_t>(Data.size()))), 8);
  PutLE(out, Name.size(), 2);
  PutLE(out, Extra.size(), 2);
  return out + Name + Extra + Data;
}

}  // namespace vt::test
