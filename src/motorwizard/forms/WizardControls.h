// The motor wizard window's bound controls: every edit box, combo box and check box that
// shows a wizard parameter or value, the tab sheet it sits on and the wizard name it is
// bound to. One name may be bound to several controls (the same parameter on different
// page kinds); a control occurs once. The force and torque sensor page, which places its
// controls itself, binds its own.
#pragma once

#include <span>

namespace vt {

enum TWizardControlKind { wckEdit, wckCombo, wckCheck };

struct TWizardControl {
  const char* Sheet;
  TWizardControlKind Kind;
  const char* Control;
  const char* WizardName;
};

// In the order the window binds them.
std::span<const TWizardControl> WizardControls();

}  // namespace vt
