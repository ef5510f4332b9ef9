// The user's variable section the sweeps make on the drive logged in (see ModalStepSweep.h).
#pragma once

#include <functional>

#include "ChildProgram.h"
#include "devices/DeviceManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt::test {

inline constexpr const char* SweptSection = "Swept";

inline TVariableService* VariableServiceOf(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TVariableService>("VariableService");
}

// The user's section made for the sweep, made first as Add Section does, Fill then giving it
// its variables; none until it is there.
inline TDirItem* SweptSectionOf(const char* Device, const std::function<void(TDirItem&)>& Fill = nullptr) {
  TVariableService* variables = VariableServiceOf(Device);
  if (!variables) return nullptr;
  if (auto* section = dynamic_cast<TDirItem*>(variables->FindDirWithCaption(SweptSection))) return section;
  TUpdateBracket<TServiceProvider> bracket(&variables->Provider());
  TDirItem* section = variables->CreateDir(SweptSection, SweptSection, 0xFF, true, 1);
  if (Fill) Fill(*section);
  return nullptr;
}

// Another window deletes the section.
inline void RemoveSweptSection(const char* Device) {
  TVariableService* variables = VariableServiceOf(Device);
  TUpdateBracket<TServiceProvider> bracket(&variables->Provider());
  variables->DeleteDir(variables->FindDirWithCaption(SweptSection)->FName);
}

}  // namespace vt::test
