// A busy module service for the tests; see ModuleCommandHold.h.
#include "ModuleCommandHold.h"

#include "devices/services/ModuleService.h"
#include "runtime/tasks/ExecuteControls.h"

// Moves the execute control's wait from the service to this object's own field and back on
// destruction, each time continuing the current object first. Held compares addresses, so the
// field's value is irrelevant.
TModuleCommandHold::TModuleCommandHold(vt::TModuleService& Module) : FModule(Module) {
  vt::TExecuteControl& control = Module.ExecuteControl();
  control.Continue(&Module);
  control.Wait(&FInterface);
}

TModuleCommandHold::~TModuleCommandHold() {
  vt::TExecuteControl& control = FModule.ExecuteControl();
  control.Continue(&FInterface);
  control.Wait(&FModule);
}

bool TModuleCommandHold::Held() const { return FModule.ExecuteControl().WaitingObject() == &FInterface; }
