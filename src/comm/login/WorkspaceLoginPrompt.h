// The workspace login window as the talk service reaches it while it checks a drive's
// user: one replaceable handler. The shell installs it (the window asks, or reuses, a
// user name and password while a workspace is opened); without one nothing is asked.
#pragma once

#include <functional>

namespace vt {

class TDevice;

using TWorkspaceLoginPrompt = std::function<void(TDevice& Device)>;

// Before the user check of Device's login: the handler may set its "UserName" and
// "Password".
void AskWorkspaceLogin(TDevice& Device);
// Installs a handler; an empty one removes it.
void SetWorkspaceLoginPrompt(TWorkspaceLoginPrompt Prompt);

}  // namespace vt
