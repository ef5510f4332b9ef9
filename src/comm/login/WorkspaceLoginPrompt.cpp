// The workspace login window's handler; see WorkspaceLoginPrompt.h.
#include "comm/login/WorkspaceLoginPrompt.h"

namespace vt {

namespace {

TWorkspaceLoginPrompt& Prompt() {
  static TWorkspaceLoginPrompt prompt;
  return prompt;
}

}  // namespace

void AskWorkspaceLogin(TDevice& Device) {
  if (Prompt()) Prompt()(Device);
}

void SetWorkspaceLoginPrompt(TWorkspaceLoginPrompt Prompt) { vt::Prompt() = std::move(Prompt); }

}  // namespace vt
