// TNativeScriptClass: a script class of this program over native objects of one type,
// whose methods are one fixed table of names and functions in method-id order. The
// table gives both GetMethodName (an empty name, or the end of the table, ends the
// object's methods) and the dispatch; an id the table does not name does nothing, or
// what UnknownMethod says.
#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "sl/interpreter/ScriptClass.h"

namespace vt {

template <class TNative>
class TNativeScriptClass : public TScriptClass {
 public:
  struct TMethod {
    const char* Name;
    void (*Run)(TNative& Object, TContextInterface* Context);
  };

  std::int64_t CreateObject(TContextInterface* Context) override {
    Objects[++LastHandle] = NewObject(Context);
    return LastHandle;
  }
  // The object's destructor detaches it from whatever may still call it back.
  void DestroyObject(std::int64_t Handle) override {
    auto object = Objects.extract(Handle);
    if (!object.empty()) Dispose(std::move(object.mapped()));
  }
  void ExecuteMethod(std::int64_t Handle, std::int64_t MethodId, TContextInterface* Context) override {
    const auto object = Objects.find(Handle);
    if (object == Objects.end()) throw Exception(Format("ExecuteMethod: no object with handle %d", Handle));
    const std::vector<TMethod>& methods = Methods();
    if (MethodId < 0 || MethodId >= static_cast<std::int64_t>(methods.size())) return UnknownMethod(Context);
    if (auto* run = methods[static_cast<std::size_t>(MethodId)].Run) run(*object->second, Context);
  }
  AnsiString GetMethodName(std::int32_t Index) override {
    const std::vector<TMethod>& methods = Methods();
    return Index >= 0 && Index < static_cast<std::int32_t>(methods.size()) ? methods[Index].Name : "";
  }

 protected:
  virtual void UnknownMethod(TContextInterface*) {}

  virtual const std::vector<TMethod>& Methods() const = 0;
  // Frees an object its script let go, at once by default (as the argument goes); a class
  // whose objects may be inside a call of their own then frees them once that returned.
  virtual void Dispose(std::unique_ptr<TNative>) {}
  // Creator is the creating script's context: an object whose constructor takes it pops
  // its constructor's arguments from it; a class whose objects need more overrides this.
  virtual std::unique_ptr<TNative> NewObject(TContextInterface* Creator) {
    if constexpr (std::is_constructible_v<TNative, TContextInterface*>)
      return std::make_unique<TNative>(Creator);
    else if constexpr (std::is_default_constructible_v<TNative>)
      return std::make_unique<TNative>();
    else
      throw Exception("NewObject: the class takes constructor arguments");
  }

 private:
  std::map<std::int64_t, std::unique_ptr<TNative>> Objects;
  std::int64_t LastHandle = 0;
};

}  // namespace vt
