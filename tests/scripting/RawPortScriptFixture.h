// A fixture for the script classes that reach the wire ("Comm", "ETHComPort",
// "ETHComPort_v6", "PCapPort"): the program's start-up table of classes, the serial port
// manager, and built-ins that show byte strings as hexadecimal text ("hex") and turn
// hexadecimal text into bytes ("bin"), so that scripts and results stay readable.
#pragma once

#include "ScriptingFixture.h"
#include "scripting/BlockTransferScripts.h"

namespace vt::test {

class RawPortScriptTest : public ScriptingTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The task's script waits in a method for an outside event.
  static bool Waiting(TScriptTask* Task);
  // Starts Text and serves the event loop until it waits; false when it never does.
  TScriptTask* StartWaiting(const std::string& Text);
  // The task's results or its error once it has finished.
  std::string Outcome(TScriptTask* Task);
};

}  // namespace vt::test
