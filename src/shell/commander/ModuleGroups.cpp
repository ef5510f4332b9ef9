// The module groups of the project tree; see ModuleGroups.h.
#include "shell/commander/ModuleGroups.h"

#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/ModelTree.h"
#include "parameters/service/ParameterService.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Conversions.h"

namespace vt {

namespace {

// Places a device's model node in the project tree, either below a shared module entry or directly
// below the root. ModulCheck builds the identity caption first and then looks for a top-level
// entry beginning with it, so the caption doubles as the search key and later additions to an
// entry may only be appended. The device's parameters supply both the identity and the axis names.
// A device without an identity, and a raised Exception, both lead to AddToRoot.
constexpr std::int32_t UpidModuleFirst = 6338, UpidModuleSecond = 6339, UpidModuleThird = 6340;
constexpr std::int32_t UpidModuleKind = 6341;
constexpr std::size_t ThirdPartDigits = 3;

// Null covers both a missing service and one of another type, so callers need just one test.
TParameterService* Parameters(const TDevice& Device) {
  return Device.ServiceExists("ParameterService")
             ? dynamic_cast<TParameterService*>(Device.GetService("ParameterService"))
             : nullptr;
}

// The parameter's raw value in decimal; empty when it does not exist.
AnsiString DecimalText(const TParameterService& Service, std::int32_t UPID) {
  TParameter* p = Service.FindParameter(UPID);
  return p ? p->GetRawDataStr("DEC") : AnsiString();
}

AnsiString ShownText(const TParameterService& Service, std::int32_t UPID) {
  TParameter* p = Service.FindParameter(UPID);
  return p ? p->GetStrValue() : AnsiString();
}

// The last top-level entry whose caption begins with Caption.
TModelItem* FindGroup(const TModelItem& Root, const AnsiString& Caption) {
  // Comparing only the beginning still finds an entry after an axis name was appended: "Module:
  // 12.3.004" matches "Module: 12.3.004: X".
  TModelItem* group = nullptr;
  for (int i = 0; i < Root.GetChildCount(); ++i)
    if (TModelItem* child = Root.GetChild(i); child->Caption().compare(0, Caption.size(), Caption) == 0) group = child;
  return group;
}

// A node that already has a parent stays there, so the call after a failure cannot attach it
// twice.
void AddToRoot(TDevice& Device, TModelManager& Model) {
  if (!Device.Model()->Parent()) Model.Root()->AddChild(Device.Model());
}

}  // namespace

AnsiString ModuleIdentityCaption(TDevice& Device) {
  const TParameterService* service = Parameters(Device);
  if (!service) return {};
  const AnsiString first = DecimalText(*service, UpidModuleFirst);
  AnsiString second = DecimalText(*service, UpidModuleSecond);
  AnsiString third = DecimalText(*service, UpidModuleThird);
  // Only the first part has excluded values; a second or third part of "0" still identifies a
  // module.
  if (first.empty() || second.empty() || third.empty() || first == "0" || first == "65535") return {};
  second = IntTo35(second);
  // "7" becomes "007", while a part of three or more digits is kept as it is.
  if (third.size() < ThirdPartDigits) third.insert(0, ThirdPartDigits - third.size(), '0');
  return "Module: " + first + "." + second + "." + third;
}

void ModulCheck(TDevice& Device, TModelManager& Model, bool ModulFunction) {
  // Cleared before the identity is read, so a failure during that reading leaves the device marked
  // as ungrouped.
  Device.ModuleFlag = false;
  try {
    const AnsiString caption = ModuleIdentityCaption(Device);
    Device.ModuleFlag = ModulFunction && !caption.empty();
    if (!Device.ModuleFlag) return AddToRoot(Device, Model);
    TModelItem* item = Device.ModulItem();
    item->SetCaption(caption);
    // Safe to dereference: a caption that is not empty proves that the service was found.
    const TParameterService& service = *Parameters(Device);
    const bool named = service.FindParameter(DriveNameUPID) != nullptr;
    if (TModelItem* group = FindGroup(*Model.Root(), caption)) {
      if (named) {
        // A second axis Y turns "Module: 12.3.004: X" into "Module: 12.3.004: X / Y".
        group->SetCaption(group->Caption() + " / " + ShownText(service, DriveNameUPID));
        item->SetCaption(group->Caption());
      }
      group->AddChild(Device.Model());
      group->EvaluateImage();
      return;
    }
    if (named) item->SetCaption(caption + ": " + ShownText(service, DriveNameUPID));
    // A missing kind parameter gives 2, like any text that does not begin with "A".
    item->ModulCode =
        service.FindParameter(UpidModuleKind) && ShownText(service, UpidModuleKind).starts_with("A") ? 1 : 2;
    item->AddChild(Device.Model());
    Model.Root()->AddChild(item);
    item->OnGetStrVar = nullptr;
    item->EvaluateImage();
  } catch (const Exception&) {
    AddToRoot(Device, Model);
  }
}

}  // namespace vt
