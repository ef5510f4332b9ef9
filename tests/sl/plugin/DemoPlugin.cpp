// A script-class plug-in library as a third party would write it: plain C exports over
// the context facade's function table. Class 0 "Demo" scales by 2, class 1 "Other" by 3;
// "fire" makes the object an event source through the program's FireScriptEvent. Built
// also with other class names (VT_DEMO_CLASS0, VT_DEMO_CLASS1) and without
// "ExecuteMethod" (VT_DEMO_NO_EXECUTE), for the loader's refusals.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sl/interpreter/ContextInterface.h"

#ifndef VT_DEMO_CLASS0
#define VT_DEMO_CLASS0 "Demo"
#endif
#ifndef VT_DEMO_CLASS1
#define VT_DEMO_CLASS1 "Other"
#endif

using vt::TContextInterface;

namespace {

std::int64_t LastHandle = 0;

#ifndef VT_DEMO_NO_EXECUTE
void Raise(TContextInterface* Context, const char* Message) {
  Context->RaiseStandardException(Context, Message, static_cast<std::int32_t>(std::strlen(Message)));
}

// id →: fires the event id with the object's class and handle as its data.
void Fire(std::int32_t ClassIndex, std::int64_t Handle, TContextInterface* Context) {
  std::int64_t id = 0;
  if (Context->PopLongint(Context, &id) != 0) return Raise(Context, "fire needs an event id");
  using TFire = const char* (*)(std::int32_t, const char*, std::int32_t);
  const auto fire = reinterpret_cast<TFire>(dlsym(RTLD_DEFAULT, "FireScriptEvent"));
  if (!fire) return Raise(Context, "the program fires no events");
  const std::string data =
      "[D /Event 'Fired' /Class " + std::to_string(ClassIndex) + " /Handle " + std::to_string(Handle) + "]";
  if (const char* reason = fire(static_cast<std::int32_t>(id), data.data(), static_cast<std::int32_t>(data.size())))
    Raise(Context, reason);
}
#endif

}  // namespace

extern "C" {

const char* GetClassName(std::int32_t Index) { return Index == 0 ? VT_DEMO_CLASS0 : Index == 1 ? VT_DEMO_CLASS1 : ""; }

std::int64_t CreateObject(std::int32_t, TContextInterface*) { return ++LastHandle; }

void DestroyObject(std::int32_t, std::int64_t) {}

#ifndef VT_DEMO_NO_EXECUTE
void ExecuteMethod(std::int32_t ClassIndex, std::int64_t Handle, std::int64_t MethodId, TContextInterface* Context) {
  if (MethodId == 1) {  // handle: -> the object's handle
    Context->PushLongint(Context, Handle);
    return;
  }
  if (MethodId == 2) return Fire(ClassIndex, Handle, Context);
  std::int64_t value = 0;
  if (Context->PopLongint(Context, &value) != 0) return Raise(Context, "scale needs an integer");
  Context->PushLongint(Context, value * (ClassIndex + 2));
}
#endif

const char* GetMethodName(std::int32_t, std::int32_t Index) {
  static const char* const names[] = {"scale", "handle", "fire"};
  return Index >= 0 && Index < 3 ? names[Index] : "";
}
}
