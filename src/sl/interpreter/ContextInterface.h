/* The typed facade of a script context that native script classes and plug-in
   libraries use: push, pop and test scalar values, wait, run a name next. It is a
   binary interface for libraries loaded at run time, so it is a C structure of
   function pointers in a fixed order, not a C++ class. Functions that can fail return
   0 on success; LastError then tells why. Texts are 8-bit (Windows-1252) with a length;
   a text handed out stays valid until the next call on the same interface. */
#ifndef VT_CTXINTF_H
#define VT_CTXINTF_H

#ifdef __cplusplus
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
namespace vt {
extern "C" {
#else
#include <stdint.h>
#endif

typedef struct TContextInterface TContextInterface;

struct TContextInterface {
  void (*SetUserValue)(TContextInterface* Self, int32_t Value);
  int32_t (*GetUserValue)(TContextInterface* Self);
  void (*PushLongint)(TContextInterface* Self, int64_t Value);
  void (*PushDouble)(TContextInterface* Self, double Value);
  void (*PushString)(TContextInterface* Self, const char* Value, int32_t Length);
  void (*PushIdent)(TContextInterface* Self, const char* Name, int32_t Length); /* an executable name */
  void (*PushBoolean)(TContextInterface* Self, int32_t Value);
  int32_t (*PopLongint)(TContextInterface* Self, int64_t* Value);
  int32_t (*PopDouble)(TContextInterface* Self, double* Value);
  int32_t (*PopString)(TContextInterface* Self, const char** Value, int32_t* Length);
  int32_t (*PopBoolean)(TContextInterface* Self, int32_t* Value);
  int32_t (*CheckLongint)(TContextInterface* Self);
  int32_t (*CheckDouble)(TContextInterface* Self);
  int32_t (*CheckString)(TContextInterface* Self);
  int32_t (*CheckBoolean)(TContextInterface* Self);
  int32_t (*Wait)(TContextInterface* Self, void* Sender, int32_t Timeout);
  int32_t (*Continue)(TContextInterface* Self, void* Sender);
  void (*ExecuteName)(TContextInterface* Self, const char* Name, int32_t Length);
  int32_t (*PopIdent)(TContextInterface* Self, const char** Name, int32_t* Length);
  /* Reports Message as a script exception once the caller has returned. */
  void (*RaiseStandardException)(TContextInterface* Self, const char* Message, int32_t Length);
  const char* (*LastError)(TContextInterface* Self);
};

#ifdef __cplusplus
}  // extern "C"

class TSLContextImplementation;

// What the links of one run of a context share: the context until the run ends.
struct TContextAnchor {
  explicit TContextAnchor(TContextInterface* Ci) : Context(Ci) {}
  void Cut() {
    std::lock_guard lock(Lock);
    Context = nullptr;
  }
  std::mutex Lock;
  TContextInterface* Context;
};

// The implementation owned by each context.
struct TContextInterfaceImplementation : TContextInterface {
  explicit TContextInterfaceImplementation(TSLContextImplementation* Context);
  // The context goes with it: its links reach nothing from now on.
  ~TContextInterfaceImplementation();
  TContextInterfaceImplementation(const TContextInterfaceImplementation&) = delete;
  TContextInterfaceImplementation& operator=(const TContextInterfaceImplementation&) = delete;
  // The run ended (finished or aborted): the links made during it reach nothing from now
  // on; those made afterwards reach the next run.
  void CutLinks();

  TSLContextImplementation* FContext;
  std::string FLastText;
  std::string FLastError;
  std::shared_ptr<TContextAnchor> FAnchor;
};

// What an object that may outlive the script it serves keeps of the script's context (a
// form or a log window kept in the System name space, a transfer whose answer comes
// late): the context cuts it when its run ends or it is freed, and a late event then
// finds nothing to continue. Any thread: a cut waits for the call under way.
class TContextLink {
 public:
  TContextLink() = default;
  explicit TContextLink(TContextInterface* Ci);

  // Runs Action(Ci) while the link holds; false, and nothing runs, once it was cut.
  template <class TAction>
  bool With(TAction&& Action) const {
    if (!FAnchor) return false;
    std::lock_guard lock(FAnchor->Lock);
    if (!FAnchor->Context) return false;
    Action(FAnchor->Context);
    return true;
  }
  bool Held() const {
    return With([](TContextInterface*) {});
  }

 private:
  std::shared_ptr<TContextAnchor> FAnchor;
};

// C++ access to the facade: failures raise exceptions (a pop of another class:
// "Invalid class typecast").
void SetUserValue(TContextInterface* Ci, std::int32_t Value);
std::int32_t GetUserValue(TContextInterface* Ci);
void PushLongint(TContextInterface* Ci, std::int64_t Value);
void PushDouble(TContextInterface* Ci, double Value);
void PushString(TContextInterface* Ci, const std::string& Value);
void PushIdent(TContextInterface* Ci, const std::string& Name);
void PushBoolean(TContextInterface* Ci, bool Value);
std::int64_t PopLongint(TContextInterface* Ci);
double PopDouble(TContextInterface* Ci);
std::string PopString(TContextInterface* Ci);
bool PopBoolean(TContextInterface* Ci);
std::string PopIdent(TContextInterface* Ci);
bool CheckLongint(TContextInterface* Ci);
bool CheckDouble(TContextInterface* Ci);
bool CheckString(TContextInterface* Ci);
bool CheckBoolean(TContextInterface* Ci);
void Wait(TContextInterface* Ci, void* Sender, std::int32_t Timeout);
void Continue(TContextInterface* Ci, void* Sender);
void ExecuteName(TContextInterface* Ci, const std::string& Name);
void RaiseStandardException(TContextInterface* Ci, const std::string& Message);

// Pushes Message and schedules "raisese", so the failure reaches the script as a
// script exception; the caller must return right after.
void ScheduleStandardException(TSLContextImplementation* Context, const std::u16string& Message);
// Schedules the name to be resolved and run next, before the current code goes on.
void ScheduleName(TSLContextImplementation* Context, const std::string& Name);

}  // namespace vt
#endif

#endif
