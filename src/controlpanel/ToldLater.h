// A box that a service's sequence or transfer has to show, with nothing of the service
// waiting for its answer. Shown inside the scheduler's step that runs the service, it
// would hold every task, and a log-out with them, until the user closed it, and the step
// would then go on with a service that may have gone: it shows once the step has ended.
//
// Threads: the GUI thread only.
#pragma once

#include <string>

#include "platform/Dialogs.h"

namespace vt {

// Shows Text with an OK button from the event loop, at once where there is none.
void ShowAfterTheStep(std::u16string Text, TMsgDlgType Type);

}  // namespace vt
