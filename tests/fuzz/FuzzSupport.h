// What the fuzz entries share: cutting the cycles a decoded value may hold, so that
// nothing of one input outlives it, and a scratch folder with a storage manager for the
// entries that read files.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sl/values/Dictionary.h"
#include "sl/values/Object.h"

namespace vt {

// A property every decoded value must keep; its failure is the fuzzer's finding.
inline void Check(bool Holds, const char* What) {
  if (!Holds) throw std::logic_error(What);
}

class TStorageManager;

// Holds the values one input produced. At the end it empties every array and
// dictionary reachable from them (a text may tie them into cycles, which reference
// counting never frees) and purges the autorelease pool.
class TFuzzValues {
 public:
  TFuzzValues() = default;
  TFuzzValues(const TFuzzValues&) = delete;
  TFuzzValues& operator=(const TFuzzValues&) = delete;
  ~TFuzzValues();
  TSLObject* Keep(TSLObject* Value);

 private:
  std::vector<TRef<TSLObject>> FValues;
};

// A storage manager (the process's one when there is one, else a new one for this
// input) and a scratch folder whose files, and their storage IDs, go at the end.
class TFuzzStorage {
 public:
  TFuzzStorage();
  TFuzzStorage(const TFuzzStorage&) = delete;
  TFuzzStorage& operator=(const TFuzzStorage&) = delete;
  ~TFuzzStorage();
  // Writes Bytes to a file of the scratch folder; its full name.
  std::string Put(const std::string& Name, const std::string& Bytes) const;
  std::string Get(const std::string& Name) const;
  std::string Path(const std::string& Name) const;

 private:
  std::unique_ptr<TStorageManager> FOwnManager;
};

// The program settings' "Devices" part for a device manager of one online profile, "Fuzz".
TRef<TSLDictionary> FuzzDeviceProfiles();

// The SL text of a value, as the storage manager writes it.
std::string FuzzText(TSLObject* Value);

}  // namespace vt
