// The one object of a kind that the program makes on first use and frees at shutdown
// (a window, a view factory, a manager), held where every file of its subsystem finds it.
#pragma once

#include <memory>

namespace vt {

template <class T>
std::unique_ptr<T>& SoleInstance() {
  static std::unique_ptr<T> instance;
  return instance;
}

// The object, made now if it is not there yet.
template <class T>
T& MadeSoleInstance() {
  std::unique_ptr<T>& instance = SoleInstance<T>();
  if (!instance) instance = std::make_unique<T>();
  return *instance;
}

}  // namespace vt
