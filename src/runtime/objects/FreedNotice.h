// The holders of an object that another place may free (a variable section, a variable, a
// recording, a curve, a device) let go of it as it is freed, wherever that happens: the
// object's destructor tells TFreedNotice<T>, and every watch of its kind hears of it and
// drops what it holds of that object. The GUI thread's objects only.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vt {

template <class T>
class TFreedNotice {
 public:
  using TWatcher = std::function<void(const T* Object)>;

  static int Watch(TWatcher Watcher) {
    Watchers().emplace(++NextKey(), std::move(Watcher));
    return NextKey();
  }
  static void Unwatch(int Key) { Watchers().erase(Key); }

  // From T's destructor. A watcher may end other watches (a window it closes), or start
  // new ones: each watch present when the notice began and still present hears it once.
  static void Tell(const T* Object) {
    std::vector<int> keys;
    keys.reserve(Watchers().size());
    for (const auto& entry : Watchers()) keys.push_back(entry.first);
    for (int key : keys) {
      const auto watcher = Watchers().find(key);
      if (watcher == Watchers().end()) continue;
      const TWatcher call = watcher->second;  // the watcher may end its own watch
      call(Object);
    }
  }

 private:
  // Never freed: an object freed at exit, after the statics, still tells its watchers.
  static std::map<int, TWatcher>& Watchers() {
    static auto* watchers = new std::map<int, TWatcher>;
    return *watchers;
  }
  static int& NextKey() {
    static int key = 0;
    return key;
  }
};

// A watch that ends with its holder.
template <class T>
class TFreedWatch {
 public:
  explicit TFreedWatch(typename TFreedNotice<T>::TWatcher Watcher)
      : FKey(TFreedNotice<T>::Watch(std::move(Watcher))) {}
  ~TFreedWatch() { TFreedNotice<T>::Unwatch(FKey); }
  TFreedWatch(const TFreedWatch&) = delete;
  TFreedWatch& operator=(const TFreedWatch&) = delete;

 private:
  int FKey;
};

// A pointer to one object that becomes null as the object is freed.
template <class T>
class TFreedPtr {
 public:
  TFreedPtr() = default;
  explicit TFreedPtr(T* Object) : FObject(Object) {}
  TFreedPtr(const TFreedPtr&) = delete;
  TFreedPtr& operator=(const TFreedPtr&) = delete;
  TFreedPtr& operator=(T* Object) {
    FObject = Object;
    return *this;
  }
  T* get() const { return FObject; }
  T* operator->() const { return FObject; }
  T& operator*() const { return *FObject; }
  operator T*() const { return FObject; }

 private:
  T* FObject = nullptr;
  TFreedWatch<T> FWatch{[this](const T* Object) {
    if (Object == FObject) FObject = nullptr;
  }};
};

}  // namespace vt
