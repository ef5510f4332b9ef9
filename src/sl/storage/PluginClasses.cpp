// Plug-in script classes; see PluginClasses.h.
#include "sl/storage/PluginClasses.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace fs = std::filesystem;

namespace vt {

namespace {

// Announces script classes that live in shared libraries and forwards their operations to them.
// The load procedure takes a name from the operand stack, finds the library below the program
// folder and opens it to list its class names. For each name not yet known it builds a
// TDLLScriptClass, which opens the library again for itself. The system counts these loads, so the
// library stays mapped after the procedure drops its own handle, as long as a class object still
// holds one.
void* OpenLibrary(const AnsiString& Library) {
  // RTLD_NOW makes unresolved functions fail here, where callers test for null, and not at some
  // later call. RTLD_LOCAL keeps the exports out of the symbol lookup of other libraries, so
  // several plug-ins can export the same names.
  return dlopen(ResolvePath(AnsiToWide(Library)).c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The procedure's own load, dropped however it ends.
struct TLibraryLoad {
  void* const Handle;
  ~TLibraryLoad() {
    if (Handle) dlclose(Handle);
  }
};

// Whether the file lies below the folder (both resolved, links followed).
bool IsBelow(const AnsiString& File, const AnsiString& Folder) {
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(ResolvePath(AnsiToWide(File)), ec);
  const fs::path folder = fs::weakly_canonical(ResolvePath(AnsiToWide(Folder)), ec);
  // Paths are compared element by element, so "/app2/x.so" does not count as below "/app". A
  // folder written "/app/" can end in an empty element; the mismatch then stops there, at ""
  // against "x.so", and the second test accepts it.
  const auto [f, _] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return f == folder.end() || f->empty();
}

// Announces the classes the library names that are not announced yet.
void LoadClasses(TSLContext* Context) {
  TStackInterface* ops = Context->OperandStack();
  // The text is copied out before Pop, which may release the string object.
  const AnsiString name = WideToAnsi(CheckedCast<TSLString>(ops->GetObjAtIndex(0))->StringValue());
  ops->Pop(false);
  AnsiString library;
  // Code is loaded from the program's own folders only: a library of the name found
  // elsewhere first (the current folder) is passed over.
  const auto inProgramFolder = [](const AnsiString& File) { return IsBelow(File, StorageManager->ProgramFolder()); };
  if (!StorageManager->FindFile(name, library, inProgramFolder))
    throw Exception(Format("LoadScriptClass: DLL with name '%s' not found", AnsiToUtf8(name)));
  const TLibraryLoad load{OpenLibrary(library)};
  if (!load.Handle) throw Exception(Format("LoadScriptClass: Unable to load DLL with name '%s'", AnsiToUtf8(library)));
  auto getClassName = reinterpret_cast<const char* (*)(std::int32_t)>(dlsym(load.Handle, "GetClassName"));
  if (!getClassName)
    throw Exception(Format("LoadScriptClass: Unable to find function '%s' in DLL with name '%s'", "GetClassName",
                           AnsiToUtf8(library)));
  // The index also counts names that are skipped as already announced, because it is the class's
  // number inside the library and is passed back with each later call.
  for (std::int32_t index = 0;; ++index) {
    const char* className = getClassName(index);
    if (!className || !*className) break;
    if (!StorageManager->ScriptClassExists(className))
      StorageManager->AnnounceScriptClass(className, std::make_unique<TDLLScriptClass>(library, index), 1);
  }
}

}  // namespace

TDLLScriptClass::TDLLScriptClass(const AnsiString& Library, std::int32_t ClassIndex)
    : FHandle(OpenLibrary(Library)), FClassIndex(ClassIndex) {
  if (!FHandle) throw Exception(Format("Unable to load DLL with name '%s'", AnsiToUtf8(Library)));
  // The function type is deduced from the member passed in, so each pointer is cast to its own
  // signature.
  const auto resolve = [&]<class Function>(Function& Target, const char* Name) {
    Target = reinterpret_cast<Function>(dlsym(FHandle, Name));
    if (!Target)
      throw Exception(
          Format("%s.Create: function with name '%s' in DLL '%s' not found", ClassName(), Name, AnsiToUtf8(Library)));
  };
  try {
    resolve(FCreateObject, "CreateObject");
    resolve(FDestroyObject, "DestroyObject");
    resolve(FExecuteMethod, "ExecuteMethod");
    resolve(FGetMethodName, "GetMethodName");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the handle has to be
    // closed here.
    dlclose(FHandle);
    throw;
  }
}

// This may unmap the library, so none of its functions, nor objects whose code lies in it, may be
// used afterwards.
TDLLScriptClass::~TDLLScriptClass() { dlclose(FHandle); }

std::int64_t TDLLScriptClass::CreateObject(TContextInterface* Context) { return FCreateObject(FClassIndex, Context); }
void TDLLScriptClass::DestroyObject(std::int64_t Handle) { FDestroyObject(FClassIndex, Handle); }
void TDLLScriptClass::ExecuteMethod(std::int64_t Handle, std::int64_t MethodId, TContextInterface* Context) {
  FExecuteMethod(FClassIndex, Handle, MethodId, Context);
}
AnsiString TDLLScriptClass::GetMethodName(std::int32_t Index) {
  const char* name = FGetMethodName(FClassIndex, Index);
  return name ? name : "";
}

void TSLLoadClassProcedure::Execute(TSLContext* Context) {
  try {
    LoadClasses(Context);
  } catch (const Exception& failure) {
    // The message is read as UTF-8, which is why LoadClasses converts names with AnsiToUtf8 before
    // formatting them.
    ScheduleStandardException(Implementation(Context), Utf8ToWide(failure.Message()));
  }
}

}  // namespace vt
