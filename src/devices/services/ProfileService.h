// The profile service: the start of a per-device store of motion profiles (named curves
// with an X and a Y dimension). It keeps its profiles in creation order below its own
// tree node; so far a profile can only be added, named through the "New Profile" dialog.
// The program registers no class for it, so no device profile makes one yet.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/objects/DataObject.h"
#include "platform/Dialogs.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TModelManager;
class TProfileService;
class TSLArray;

// A motion profile: its data and info, both empty until profiles have a format.
class TProfile : public TVxDataObject {
 public:
  // Makes the profile's tree node (not inserted), showing the not-modified image.
  explicit TProfile(TModelManager& AModel);
  // Takes the node out of the tree; the base gives it up.
  ~TProfile() override;

  const char* ClassName() const { return "TProfile"; }
  AnsiString GetObjectType() const override { return {}; }
  void SaveInfoToDict(TSLDictionary&) const override {}
  void SaveDataToDict(TSLDictionary&) const override {}

  TProfileService* ProfileService() const { return FProfileService; }
  void SetProfileService(TProfileService* AService) { FProfileService = AService; }

 private:
  TRef<TSLArray> FProfileData;
  TRef<TSLDictionary> FProfileInfo;
  TProfileService* FProfileService = nullptr;
};

// The "New Profile" dialog as the service reaches it: it answers mrOk with the chosen
// name in Name, or mrCancel.
using TNewProfileHandler = std::function<TModalResult(AnsiString& Name)>;

TModalResult SelectNewProfile(AnsiString& Name);
// Installs a handler; an empty one restores the default, which answers mrCancel:
// without a window nobody can choose.
void SetNewProfileHandler(TNewProfileHandler Handler);

class TProfileService : public TDeviceService {
 public:
  // Makes the service's node below the device's: the settings' "Caption", shown only
  // when "Visible" is true.
  TProfileService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TProfileService() override;

  const char* ClassName() const override { return "TProfileService"; }

  // Starts once the device's module service has: without one it fails.
  void StartUp(bool& Wait) override;
  // A started service takes its node out of the device's.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  std::int32_t GetNumberOfProfiles() const { return static_cast<std::int32_t>(ProfileList.size()); }
  // None for an index outside the list.
  TProfile* GetProfileAtIndex(std::int32_t Index) const;
  // Asks for a name in the "New Profile" dialog and appends a profile of that name, its
  // node below the service's, in an update of the provider. Asked once the scheduler's
  // step has ended (AskOutsideStep.h): the dialog would hold the scheduler, and a log-out
  // with it. Nothing is added when it was cancelled, when it failed, which the user is
  // shown, or when the service went meanwhile.
  void CreateNew();

  TServiceProvider& Provider() { return FServiceProvider; }

 private:
  TProfile* AddProfile(const AnsiString& AName);
  void Execute(TMxTask* Sender);

  TDeviceService* FModuleService = nullptr;
  std::vector<std::unique_ptr<TProfile>> ProfileList;
  TServiceProvider FServiceProvider;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

}  // namespace vt
