/*
 * Brings up the serial port manager and the built-in class table for each script test, frees the
 * manager before the base fixture's own teardown, and drives a script until it waits or ends so
 * that a test can act on it.
 */
#include "RawPortScriptFixture.h"

#include "comm/ports/CommPortManager.h"
#include "scripting/ScriptClassTable.h"
#include "sl/interpreter/ContextInterface.h"

namespace vt::test {

void RawPortScriptTest::SetUp() {
  ScriptingTest::SetUp();
  CreateCommPortManager();
  RegisterScriptClasses(*StorageManager);
  DefineBuiltin("hex",
                [](TSLContext* C) { PushString(C->ContextInterface(), BinToHex(PopString(C->ContextInterface()))); });
  DefineBuiltin("bin",
                [](TSLContext* C) { PushString(C->ContextInterface(), HexToBin(PopString(C->ContextInterface()))); });
}

void RawPortScriptTest::TearDown() {
  // The scripts' objects, and with them their serial drivers, go before the manager.
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
  FreeCommPortManager();
  ScriptingTest::TearDown();
}

bool RawPortScriptTest::Waiting(TScriptTask* Task) {
  return Task->GetContext() && Task->GetContext()->GetState() == isWaiting;
}

TScriptTask* RawPortScriptTest::StartWaiting(const std::string& Text) {
  TScriptTask* task = StartScript(Text);
  // RunUntil also stops when the script finishes, so Waiting is asked again: a script that ended
  // without waiting gives nullptr, as does one on which RunUntil gives up.
  return RunUntil([&] { return Waiting(task) || Finished[task] > 0; }) && Waiting(task) ? task : nullptr;
}

std::string RawPortScriptTest::Outcome(TScriptTask* Task) {
  if (!RunUntilFinished(Task)) return "(still running)";
  // An error message wins over whatever the script left as results.
  return Task->GetErrorMsg().empty() ? Results(Task) : Task->GetErrorMsg();
}

}  // namespace vt::test
