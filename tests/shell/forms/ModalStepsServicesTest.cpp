// The modal steps of the parameter, device and configuration windows and of the services
// behind them, each with the drive going while it is open (see ModalStepSweep.h). A
// question a service's job asks (the stop before a write or a load, the save of a changed
// command table) must not hold the log-out.
#include <QAction>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ModalStepSweep.h"
#include "config/SafetyService.h"
#include "config/forms/SafetyView.h"
#include "controlpanel/CommandTableService.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The form of the commander's page of the drive's entry, once it shows; the page is
// chosen until then.
template <class T>
T* Page(const char* Device, const std::string& Entry) {
  if (!ChooseDevice(Device)) return nullptr;
  TTreeAppForm* commander = TheCommander();
  const AnsiString path = "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetDevicePath() + "\\" + Entry;
  if (commander->EntryManager()->GetPathStr() != path) {
    commander->EntryManager()->SetPathStr(path);
    return nullptr;
  }
  return ShownIn<T>(commander);
}

template <class T>
T* Service(const char* Device, const char* Name) {
  auto* service = DeviceManager()->GetDevice(Device)->Sibling<T>(Name);
  return service && service->ServiceStatus() == dsStarted ? service : nullptr;
}

bool Running(const char* Device) {
  const auto* status = Service<TStatusService>(Device, "StatusService");
  return status && status->GetRunning();
}

// The position window: the drive takes it only while it stands.
constexpr std::int32_t PositionWindowUPID = 0x1234;

bool WritePositionWindow(const char* Device) {
  auto* form = Page<TParAppViewForm>(Device, "Parameters\\Motion\\Limits");
  auto* parameters = Service<TParameterService>(Device, "ParameterService");
  if (!form || !parameters || !parameters->IsReady() || !Running(Device)) return false;
  form->ModifyParameterValue(parameters->FindParameter(PositionWindowUPID), "1");
  return true;
}

// A configuration of the drive saved once into File, then loaded from it.
bool LoadConfiguration(const char* Device, const fs::path& File) {
  TModuleService* module = Service<TModuleService>(Device, "ModuleService");
  if (!module || !module->ExecuteIdle() || module->ExecuteCommand() != ecIdle || !Running(Device)) return false;
  if (!fs::exists(File)) {
    module->SaveAllWithFeedback(File.string(), nullptr);
    return false;
  }
  module->SetFileName(File.string());
  module->Load();
  return true;
}

// The export of the drive's configuration while its command table holds changes not
// downloaded.
bool ExportWithChangedTable(const char* Device, const fs::path& File) {
  TModuleService* module = Service<TModuleService>(Device, "ModuleService");
  auto* table = Service<TCommandTableService>(Device, "CommandTableService");
  if (!module || !table || !module->ExecuteIdle() || module->ExecuteCommand() != ecIdle) return false;
  table->SetModified(true);
  module->SaveAllWithFeedback(File.string(), nullptr);
  return true;
}

TEST(ModalStepsServices, NoJobOfAServiceHoldsTheLogOutWithItsQuestion) {
  ExpectChildPasses([] {
    const TempFolder files;
    const fs::path config = files.Path() / "drive.vtc", exported = files.Path() / "exported.vtc";
    return SweepModalSteps({
        {.Name = "Parameter write: stop the drive first?", .Open = WritePositionWindow},
        {.Name = "Import Configuration: stop the drive first?",
         .Open = [&](const char* Device) { return LoadConfiguration(Device, config); }},
        {.Name = "Export Configuration: save the changed command table anyway?",
         .Open = [&](const char* Device) { return ExportWithChangedTable(Device, exported); }},
    });
  });
}

TEST(ModalStepsServices, TheSafetyModuleWindow) {
  ExpectChildPasses([] {
    return SweepModalSteps(
        {
            {.Name = "Safety Module: Start Validation",
             .Open =
                 [](const char* Device) {
                   auto* form = Page<TSafetyViewForm>(Device, "Safety Module");
                   auto* safety = Service<TSafetyService>(Device, "SafetyService");
                   if (!form || !safety || safety->WorkState() != TSafetyService::wsReady || !Running(Device))
                     return false;
                   QTimer::singleShot(0, form->StartValidation, &QAction::trigger);
                   return true;
                 }},
        },
        {"--command-set=3", "--protocol=0x90"});
  });
}

}  // namespace
