// What a script form shares with the controls on it: the script that waits until the
// user presses one of the form's buttons. A script form derives from this; a control
// made for a script finds it through its owner and ends the wait as a button would.
#pragma once

#include <cstdint>
#include <optional>

#include "sl/interpreter/ContextInterface.h"

namespace vt {

class TScriptFormWait {
 public:
  virtual ~TScriptFormWait() = default;

  // When a script waits: clears the flag, continues the script with the form as sender
  // and pushes Tag (if any) onto its operand stack, as the button with that tag does.
  // False, and nothing changes, when none waits; false, the flag cleared, when the run
  // that waited has ended meanwhile (the form was kept beyond its script).
  bool ContinueWaitingScript(std::optional<std::int64_t> Tag);

  bool WaitForButton = false;
  TContextLink WaitingContext;
};

}  // namespace vt
