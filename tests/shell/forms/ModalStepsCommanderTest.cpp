// The commander's own modal steps, each with the drive going while it is open (see
// ModalStepSweep.h).
#include <gtest/gtest.h>

#include "ModalStepSweep.h"

using namespace vt;
using namespace vt::test;

namespace {

// The commander's command of that name on the drive, once it is enabled.
std::function<bool(const char*)> Command(const char* Name) {
  return [Name](const char* Device) { return Trigger(Name, Device); };
}

TEST(ModalStepsCommander, NothingReachesTheDriveThatWentWhileAStepWasOpen) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Switch User", .Open = Command("SwitchUser")},
        {.Name = "Import Configuration", .Open = Command("AcOpen2")},
    });
  });
}

}  // namespace
