// Shared parts of the fuzz entries; see FuzzSupport.h.
#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "sl/storage/StorageManager.h"
#include "sl/values/Record.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

void CutCycles(const std::vector<TRef<TSLObject>>& Roots) {
  std::vector<TRef<TSLCollection>> found;
  std::unordered_set<const TSLObject*> seen;
  std::vector<TSLObject*> todo;
  for (const auto& root : Roots) todo.push_back(root.get());
  while (!todo.empty()) {
    auto* c = As<TSLCollection>(todo.back());
    todo.pop_back();
    // A collection met a second time is dropped here, which is what ends the walk on a cycle.
    if (!c || !seen.insert(c).second) continue;
    found.emplace_back(c);
    if (auto* r = As<TSLRecord>(c)) {
      // A record's parts are a dictionary and an array: emptied in its place.
      todo.push_back(r->RecDef());
      todo.push_back(r->Data());
      continue;
    }
    for (int i = 0; i < c->GetCount(); ++i) todo.push_back(c->GetObjAtIndex(i));
  }
  // The references in found keep each collection alive until its own turn, even after its parent
  // was emptied.
  for (const auto& c : found)
    if (!As<TSLRecord>(c.get())) c->Clear();
}

// One folder per process, removed when it ends.
const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("vt-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(ScratchFolder(), ec);
    });
    return p;
  }();
  return folder;
}

// Storage IDs are never given back by the program; the files of input after input
// would use them up, so the IDs of the scratch folder go with its files.
void ForgetScratchStorageIDs() {
  const std::string prefix = ScratchFolder().string();
  // The counter is wider than the IDs: a 16-bit one would wrap from 0xFFFF to 0 and never end the
  // loop.
  for (std::uint32_t id = 1; id <= 0xFFFF; ++id) {
    try {
      if (StorageIDManager().GetIDInfo(static_cast<std::uint16_t>(id)).Name.starts_with(prefix))
        StorageIDManager().DestroyStorageID(static_cast<std::uint16_t>(id));
    } catch (const Exception& e) {
      // Any other error skips just this ID, and the scan goes on.
      if (e.Message().find("does not exist") != std::string::npos) break;  // past the last ID
    }
  }
}

}  // namespace

// Cycles are cut while FValues still holds the roots; the purge comes last, once these references
// are gone.
TFuzzValues::~TFuzzValues() {
  CutCycles(FValues);
  FValues.clear();
  RefObjManager().PurgeAutoReleasePool();
}

TSLObject* TFuzzValues::Keep(TSLObject* Value) {
  FValues.emplace_back(Value);
  return Value;
}

TFuzzStorage::TFuzzStorage() {
  if (!StorageManager) {
    FOwnManager = std::make_unique<TStorageManager>(ScratchFolder().string());
    StorageManager = FOwnManager.get();
  }
}

// The IDs must go before an own manager does. The folder itself stays for the next input.
TFuzzStorage::~TFuzzStorage() {
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(ScratchFolder(), ec)) fs::remove_all(file.path(), ec);
  RefObjManager().PurgeAutoReleasePool();
  ForgetScratchStorageIDs();
  if (FOwnManager) {
    // Cleared so that the next TFuzzStorage sees null and makes its own manager instead of using a
    // dangling pointer.
    StorageManager = nullptr;
    FOwnManager.reset();
  }
}

std::string TFuzzStorage::Path(const std::string& Name) const { return (ScratchFolder() / Name).string(); }

std::string TFuzzStorage::Put(const std::string& Name, const std::string& Bytes) const {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a caller opens the path.
  std::ofstream(Path(Name), std::ios::binary) << Bytes;
  return Path(Name);
}

std::string TFuzzStorage::Get(const std::string& Name) const {
  std::ifstream in(Path(Name), std::ios::binary);
  // A file that cannot be opened gives an empty string, not an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TRef<TSLDictionary> FuzzDeviceProfiles() {
  auto online = MakeRef<TSLDictionary>();
  online->AddObject(u"DeviceType", new TSLString(false, u"Online"));
  auto profiles = MakeRef<TSLDictionary>();
  profiles->AddObject(u"Fuzz", online.get());
  auto devices = MakeRef<TSLDictionary>();
  devices->AddObject(u"Profiles", profiles.get());
  return devices;
}

// Needs the global StorageManager, so a caller without one keeps a TFuzzStorage alive around it.
std::string FuzzText(TSLObject* Value) { return StorageManager->EncodeObjectToString(Value); }

}  // namespace vt
