// The start-up table of script classes; see ScriptClassTable.h.
#include "scripting/ScriptClassTable.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "scripting/BlockTransferScripts.h"
#include "scripting/CommScriptClass.h"
#include "scripting/DeviceScript.h"
#include "scripting/ETHPortScriptClasses.h"
#include "scripting/EventDispatcher.h"
#include "scripting/LogFileAndTimer.h"
#include "scripting/PCapPortScriptClass.h"
#include "scripting/ParameterServiceScript.h"
#include "scripting/PrintScript.h"
#include "scripting/TalkInterfaceScript.h"
#include "scripting/UnitServiceScript.h"
#include "sl/storage/StorageManager.h"
#include "sl/storage/StorageScriptClasses.h"

namespace vt {

namespace {

// The order is part of the program: scripts see the classes in it. A class joins at
// its place as it is built; one without a maker here is a window class.
const struct {
  const char* Name;
  std::unique_ptr<TScriptClass> (*Create)();
} ScriptClassTable[] = {
    {"ArchiveManager", MakeScriptClass<TArchiveManagerScriptClass>},
    {"FlashBlockReader", MakeScriptClass<TTalkFlashBlkRdScriptClass>},
    {"BlockReader", MakeScriptClass<TTalkBlkRdScriptClass>},
    {"BlockWriter", MakeScriptClass<TTalkBlkWrScriptClass>},
    {"Comm", MakeScriptClass<TCommScriptClass>},
    {"ETHComPort", MakeScriptClass<TETHPortScriptClass>},
    {"ETHComPort_v6", MakeScriptClass<TETHPortScriptClass_v6>},
    {"Device", MakeScriptClass<TDeviceScriptClass>},
    {"FileDialog", nullptr},
    {"Form", nullptr},
    {"LogFile", MakeScriptClass<TLogFileScriptClass>},
    {"LogMemo", nullptr},
    {"ParameterService", MakeScriptClass<TParameterServiceScriptClass>},
    {"ModuleService", MakeScriptClass<TModuleServiceScriptClass>},
    {"StorageObjectManager", MakeScriptClass<TStorageObjectManagerScriptClass>},
    {"TalkInterface", MakeScriptClass<TTalkScriptClass>},
    {"Timer", MakeScriptClass<TTimerScriptClass>},
    {"UnitService", MakeScriptClass<TUnitScriptClass>},
    {"EventDispatcher", MakeScriptClass<TEventDispatcherScriptClass>},
    {"PrintService", MakeScriptClass<TPrintScriptClass>},
    {"PCapPort", MakeScriptClass<TPCapPortScriptClass>},
};

// A window class where the program has no windows: a script written for both ways of
// running finds the class and learns why it cannot have one, instead of "not found".
class TWindowlessScriptClass : public TScriptClass {
 public:
  explicit TWindowlessScriptClass(const char* Name) : FName(Name) {}
  std::int64_t CreateObject(TContextInterface*) override {
    throw Exception(Format("The script class '%s' needs windows, which the program leaves out with -NoForm", FName));
  }
  void DestroyObject(std::int64_t) override {}
  void ExecuteMethod(std::int64_t, std::int64_t, TContextInterface*) override {}
  AnsiString GetMethodName(std::int32_t) override { return ""; }

 private:
  const char* FName;
};

}  // namespace

void RegisterScriptClasses(TStorageManager& Manager, const TScriptClassMakers& WindowClasses) {
  for (const auto& entry : ScriptClassTable) {
    auto create = entry.Create;
    if (!create) {
      const auto window = WindowClasses.find(entry.Name);
      if (window == WindowClasses.end()) {
        Manager.AnnounceScriptClass(entry.Name, std::make_unique<TWindowlessScriptClass>(entry.Name), 1);
        continue;
      }
      create = window->second;
    }
    Manager.AnnounceScriptClass(entry.Name, create(), 1);
  }
}

}  // namespace vt
