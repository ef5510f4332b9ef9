// What the script objects of the script classes share: the waiting of a method for an
// outside event (a drive answer, a character, a window) in the two patterns scripts
// know, and the detaching of an object that goes while a callback of it may still come.
//
// Pattern A, wait and go on: the method waits with user value 0; the completion (or the
// time-out) lets the script go on with the next token, the method is not run again.
// Pattern B, wait and collect: the method waits with user value 1; the completion
// (kWaitDone meaning done, or a code of its own) or the time-out runs it again, and its
// second run collects the completion's code, or 1 after the time-out.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "sl/interpreter/ContextInterface.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

// The user values of pattern B: the first run's, which a time-out leaves, and the
// completion's own.
inline constexpr std::int32_t kWaitStarted = 1;
inline constexpr std::int32_t kWaitDone = 2;

// A script's time-out argument as the context takes it: 0 means no time-out, as does
// anything from the largest 32-bit value on.
std::int32_t ScriptTimeout(std::int64_t Milliseconds);

// The context of the script that waits in a method of one object, under a lock of its
// own, because completions may come on driver threads. Callbacks hold it shared: one
// that comes after the object has gone finds it detached, not freed; one that comes
// after the script's run ended (the object kept beyond it) finds the link cut.
class TScriptWaiter {
 public:
  // Called before the operation starts: a completion of it that comes before the wait
  // is kept for it. The number names the operation to Complete, so a late completion
  // of an earlier one is ignored.
  std::uint64_t Arm();
  // Pattern A: waits unless the operation completed already.
  void WaitAndGoOn(TContextInterface* Ci, std::int32_t Timeout);
  // Pattern B's first run: waits, or runs the method again at once when the operation
  // completed already.
  void WaitAndCollect(TContextInterface* Ci, std::int32_t Timeout);
  // Pattern B's second run: kWaitStarted after the time-out, else the completion's
  // code; the context is forgotten and the user value back to 0.
  std::int32_t Collect(TContextInterface* Ci);
  // From any thread: operation Operation has completed; a pattern-B wait goes on with
  // Code as its user value.
  void Complete(std::uint64_t Operation, std::int32_t Code = kWaitDone);
  // No completion reaches a script from now on.
  void Detach();

 private:
  void Wait(TContextInterface* Ci, std::int32_t Timeout, bool Collects);

  std::mutex Lock;
  std::uint64_t FOperation = 0;
  bool FArmed = false;                    // from Arm until the wait begins
  std::optional<std::int32_t> FCode;      // the completion's, until collected
  TContextLink FContext;                  // while a script waits
};

// Base of script objects whose methods wait: the waiter outlives the object for the
// callbacks that hold it, and the object's end detaches it.
class TScriptObject {
 public:
  TScriptObject() = default;
  TScriptObject(const TScriptObject&) = delete;
  TScriptObject& operator=(const TScriptObject&) = delete;
  virtual ~TScriptObject() { FWaiter->Detach(); }

  TScriptWaiter& Waiter() const { return *FWaiter; }
  // What a callback keeps.
  std::shared_ptr<TScriptWaiter> SharedWaiter() const { return FWaiter; }

 private:
  const std::shared_ptr<TScriptWaiter> FWaiter = std::make_shared<TScriptWaiter>();
};

// The classes that tell a script it called a method they do not have, as a standard
// error the script may catch.
template <class TNative>
class TCheckedScriptClass : public TNativeScriptClass<TNative> {
 protected:
  void UnknownMethod(TContextInterface* Ci) override {
    RaiseStandardException(Ci, "undefined method identifier in script class");
  }
};

}  // namespace vt
