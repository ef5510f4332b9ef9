// The profile service and its profiles; see ProfileService.h.
#include "devices/services/ProfileService.h"

#include <exception>
#include <optional>

#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/ModelTree.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "sl/values/Arrays.h"

namespace vt {

namespace {

// Keeps the profiles of a device and shows each as a child of the service's item in the model
// tree. CreateNew gets a name through the one handler shared by all services, and AddProfile then
// builds the profile, stores it and hangs its item into the tree. ProfileList owns the profiles,
// so pointers handed out last only as long as their entries. StartUp has to be called repeatedly,
// since it reaches dsStarted only once the module service has.
TNewProfileHandler& NewProfileHandler() {
  static TNewProfileHandler handler;
  return handler;
}

void TakeOutOfParent(TModelItem* AModel) {
  if (TModelItem* parent = AModel->Parent()) parent->RemoveChild(AModel);
}

// Runs Step; what fails in it is shown, and the rest of it left.
template <class TStep>
void SayingFailure(TStep Step) {
  try {
    Step();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace

TModalResult SelectNewProfile(AnsiString& Name) {
  // With no handler set the answer is mrCancel, so CreateNew adds nothing.
  return NewProfileHandler() ? NewProfileHandler()(Name) : mrCancel;
}

void SetNewProfileHandler(TNewProfileHandler Handler) { NewProfileHandler() = std::move(Handler); }

// ---- Profiles ----

TProfile::TProfile(TModelManager& AModel)
    : TVxDataObject(ProfileModifiedImage, ProfileImage),
      FProfileData(MakeRef<TSLArray>()),
      FProfileInfo(MakeRef<TSLDictionary>()) {
  SetModel(AModel.NewItem(TModelData(this)));
  ShowImage(false);
}

// The item's data refers to this profile, so it must not stay in the tree after it.
TProfile::~TProfile() { TakeOutOfParent(Model()); }

// ---- The service ----

TProfileService::TProfileService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "Profile Service"), WorkTask("ProfileService.Create") {
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(ProfileServiceImage);
  // A missing dictionary or a missing "Visible" entry hides the item.
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FOwner->Model()->AddChild(FModel);
  // Kept so that profile work can move to it; it has none yet.
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask.Start();
}

TProfileService::~TProfileService() {
  // The profiles go first, because their destructors take their items out of FModel, which must
  // still exist then.
  ProfileList.clear();
  TakeOutOfParent(FModel);
  FModel->Release();
}

void TProfileService::StartUp(bool&) {
  if (FServiceStatus == dsStopped) {
    FModuleService = FOwner->ServiceExists("ModuleService") ? FOwner->GetService("ModuleService") : nullptr;
    if (!FModuleService) {
      LogError("couldn't start data service: module service does not exist");
      return SetServiceStatus(dsError);
    }
    return SetServiceStatus(dsStarting);
  }
  // FModuleService is set by now, as the step above enters dsStarting only after finding it. Until
  // that service has started, the status stays as it is.
  if (FServiceStatus == dsStarting && FModuleService->ServiceStatus() == dsStarted) SetServiceStatus(dsStarted);
}

void TProfileService::ShutDown(bool&) {
  if (FServiceStatus != dsStarted) return;
  TakeOutOfParent(FModel);
  SetServiceStatus(dsStopped);
}

TProfile* TProfileService::GetProfileAtIndex(std::int32_t Index) const {
  return Index >= 0 && Index < GetNumberOfProfiles() ? ProfileList[Index].get() : nullptr;
}

void TProfileService::CreateNew() {
  const auto ask = [] {
    // Stays empty on cancel and on failure, which keeps both apart from an empty name confirmed
    // with OK.
    std::optional<AnsiString> chosen;
    SayingFailure([&] {
      if (AnsiString name; SelectNewProfile(name) == mrOk) chosen = name;
    });
    return chosen;
  };
  AskOutsideStep(this, ask, [this](const std::optional<AnsiString>& Name) {
    if (!Name) return;
    SayingFailure([&] {
      // Declared inside the step, so the bracket closes even when AddProfile throws, and before
      // the failure is shown.
      TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
      AddProfile(*Name);
    });
  });
}

TProfile* TProfileService::AddProfile(const AnsiString& AName) {
  auto profile = std::make_unique<TProfile>(*FModel->Owner());
  profile->SetProfileService(this);
  profile->SetName(AName);
  // Taken before the move, which leaves profile null.
  TProfile* added = profile.get();
  ProfileList.push_back(std::move(profile));
  FModel->AddChild(added->Model());
  return added;
}

void TProfileService::Execute(TMxTask* Sender) {
  // Clearing the signal first makes the task sleep without a time-out until it is set again.
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
}

}  // namespace vt
