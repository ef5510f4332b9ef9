#include "RawPortScriptFixture.h"

#include "comm/CommPortManager.h"
#include "scripting/ScriptClassTable.h"
#include "sl/interpreter/ContextInterface.h"

namespace vt::test {

std::string Hex(const std::string& Bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char b : Bytes) {
    text += digits[b >> 4];
    text += digits[b & 0xF];
  }
  return text;
}

std::string Bin(const std::string& Hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < Hex.size(); i += 2) bytes += static_cast<char>(std::stoi(Hex.substr(i, 2), nullptr, 16));
  return bytes;
}

void RawPortScriptTest::SetUp() {
  ScriptingTest::SetUp();
  CreateCommPortManager();
  RegisterScriptClasses(*StorageManager);
  DefineBuiltin("hex", [](TSLContext* C) { PushString(C->ContextInterface(), Hex(PopString(C->ContextInterface()))); });
  DefineBuiltin("bin", [](TSLContext* C) { PushString(C->ContextInterface(), Bin(PopString(C->ContextInterface()))); });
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
  return RunUntil([&] { return Waiting(task) || Finished[task] > 0; }) && Waiting(task) ? task : nullptr;
}

std::string RawPortScriptTest::Outcome(TScriptTask* Task) {
  if (!RunUntilFinished(Task)) return "(still running)";
  return Task->GetErrorMsg().empty() ? Results(Task) : Task->GetErrorMsg();
}

}  // namespace vt::test
