// A question a script asks the user (a message box, the print dialog): the script runs
// inside a step of the main scheduler, and a question shown there would hold the
// scheduler, and a log-out with it, for as long as it is open. So the run waits, and
// the question is shown from the event loop; its answer reaches the run only while that
// is still there: a run that ended meanwhile (aborted, its context freed) is neither
// asked nor answered. Without an event loop running it is asked at once.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/Dialogs.h"
#include "sl/SLLimits.h"
#include "sl/interpreter/ContextInterface.h"

namespace vt {

// Asks from the token's first run (user value 0): Ask gives the answer's code, never 0,
// which becomes the user value. True when it was asked at once: TakeAnswer has it now.
// Otherwise the run waits and the token runs again, with the code, once it is answered.
template <class TAsk>
bool AskOutsideSlice(TContextInterface* Ci, TAsk Ask) {
  if (!EventLoopRuns()) {
    SetUserValue(Ci, Ask());
    return true;
  }
  Wait(Ci, nullptr, kNoTimeout);
  OutsideThisStep([run = TContextLink(Ci), Ask = std::move(Ask)] {
    if (!run.Held()) return;
    const std::int32_t answer = Ask();
    run.With([answer](TContextInterface* Held) {
      Held->SetUserValue(Held, answer);
      Held->Continue(Held, nullptr);
    });
  });
  return false;
}

// The answer's code; the user value back to 0.
inline std::int32_t TakeAnswer(TContextInterface* Ci) {
  const std::int32_t answer = GetUserValue(Ci);
  SetUserValue(Ci, 0);
  return answer;
}

}  // namespace vt
