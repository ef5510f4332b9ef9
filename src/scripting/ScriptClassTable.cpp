// The start-up table of script classes; see ScriptClassTable.h.
#include "scripting/ScriptClassTable.h"

#include "scripting/BlockTransferScripts.h"
#include "scripting/EventDispatcher.h"
#include "scripting/LogFileAndTimer.h"
#include "sl/storage/StorageManager.h"
#include "scripting/TalkInterfaceScript.h"
#include "sl/storage/StorageScriptClasses.h"

namespace vt {

namespace {

template <class TClass>
std::unique_ptr<TScriptClass> Make() {
  return std::make_unique<TClass>();
}

// The order is part of the program: scripts see the classes in it. A class joins at
// its place as it is built.
const struct {
  const char* Name;
  std::unique_ptr<TScriptClass> (*Create)();
} ScriptClassTable[] = {
    {"ArchiveManager", Make<TArchiveManagerScriptClass>},
    {"FlashBlockReader", Make<TTalkFlashBlkRdScriptClass>},
    {"BlockReader", Make<TTalkBlkRdScriptClass>},
    {"BlockWriter", Make<TTalkBlkWrScriptClass>},
    {"LogFile", Make<TLogFileScriptClass>},
    {"StorageObjectManager", Make<TStorageObjectManagerScriptClass>},
    {"TalkInterface", Make<TTalkScriptClass>},
    {"Timer", Make<TTimerScriptClass>},
    {"EventDispatcher", Make<TEventDispatcherScriptClass>},
};

}  // namespace

void RegisterScriptClasses(TStorageManager& Manager) {
  for (const auto& entry : ScriptClassTable) Manager.AnnounceScriptClass(entry.Name, entry.Create(), 1);
}

}  // namespace vt
