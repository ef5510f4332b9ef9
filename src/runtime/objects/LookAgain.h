// A modal step (a dialog's exec, a question, a file dialog, a wizard, a script window that
// waits) runs the scheduler on: a log-out, a removal or the end of a script can free what
// the step was opened for before it closes. The code that opens the step names those
// objects, and once the step closed looks again: when one of them went it returns without
// touching any of them. Every class with a freed notice names it as TNoticedAs (derived
// classes inherit it), so any of its objects can be named here.
//
// Threads: the GUI thread only.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/objects/FreedNotice.h"

namespace vt {

template <class... T>
class TLookAgain {
 public:
  // A null object is not looked for: a step opened for no curve does not end for one.
  explicit TLookAgain(T*... Objects) : FObjects(Noticed(Objects)...), FNamed{(Objects != nullptr)...} {}
  TLookAgain(const TLookAgain&) = delete;
  TLookAgain& operator=(const TLookAgain&) = delete;

  // Names each object of a list as well (a join's curves, an export's devices), of any
  // class with a freed notice; null ones are not looked for.
  template <class TList>
  TLookAgain& Add(const TList& Objects) {
    for (auto* object : Objects) {
      if (!object) continue;
      auto held = std::make_shared<TFreedPtr<TNoticed<std::remove_pointer_t<decltype(object)>>>>(Noticed(object));
      FListed.push_back([held] { return held->get() != nullptr; });
    }
    return *this;
  }

  // Whether every object named is still there.
  bool Held() const {
    return HeldEach(std::index_sequence_for<T...>()) &&
           std::all_of(FListed.begin(), FListed.end(), [](const auto& Listed) { return Listed(); });
  }

  // Runs Step and gives its result while every object named is still there, none once one
  // of them went.
  template <class TStep>
  auto Run(TStep&& Step) const -> std::optional<std::invoke_result_t<TStep>> {
    auto result = std::forward<TStep>(Step)();
    if (!Held()) return std::nullopt;
    return result;
  }

 private:
  template <std::size_t... I>
  bool HeldEach(std::index_sequence<I...>) const {
    return ((!FNamed[I] || std::get<I>(FObjects).get() != nullptr) && ...);
  }

  template <class P>
  using TNoticed = typename std::remove_const_t<P>::TNoticedAs;
  template <class P>
  static TNoticed<P>* Noticed(P* Object) {
    return static_cast<TNoticed<P>*>(const_cast<std::remove_const_t<P>*>(Object));
  }

  std::tuple<TFreedPtr<TNoticed<T>>...> FObjects;
  std::array<bool, sizeof...(T)> FNamed;
  std::vector<std::function<bool()>> FListed;  // each holds its object's freed pointer in place
};

template <class... T>
TLookAgain(T*...) -> TLookAgain<T...>;

// An update bracket held across a modal step on what an object owns (a service's
// provider): closed only while its owner is still there, which took it along when it went.
template <class TOwner, class TTarget>
class TOwnedUpdate {
 public:
  TOwnedUpdate(TOwner* Owner, TTarget& Target) : FOwner(Owner), FTarget(Target) { FTarget.BeginUpdate(); }
  ~TOwnedUpdate() {
    if (FOwner.Held()) FTarget.EndOfUpdate();
  }
  TOwnedUpdate(const TOwnedUpdate&) = delete;
  TOwnedUpdate& operator=(const TOwnedUpdate&) = delete;

 private:
  TLookAgain<TOwner> FOwner;
  TTarget& FTarget;
};

}  // namespace vt
