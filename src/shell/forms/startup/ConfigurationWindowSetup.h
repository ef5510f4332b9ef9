// The windows a configuration save or load shows in the running program: the log
// windows, the item selection, the import log box and the password question; and the
// safety service's login, validate and change-password dialogs. The device model and
// the safety service reach them through replaceable handlers; these put the program's
// windows behind them.
//
// Threads: the GUI thread only.
#pragma once

namespace vt {

void InstallConfigurationWindows();
// Back to the headless answers, before the windows' owners go.
void RemoveConfigurationWindows();

}  // namespace vt
