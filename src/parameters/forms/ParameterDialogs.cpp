// The program's parameter dialogs and their commands; see ParameterDialogs.h.
#include "parameters/forms/ParameterDialogs.h"

#include <memory>

#include "devices/Device.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/DefaultsWaitForm.h"
#include "parameters/forms/ParameterWizardForm.h"
#include "parameters/forms/SearchParForm.h"
#include "parameters/forms/SelectListDialog.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "runtime/objects/LookAgain.h"

namespace vt {

namespace {

TSafetyViewHandler& SafetyViewHandler() {
  static TSafetyViewHandler handler;
  return handler;
}

QObject* GOwner = nullptr;
TDefParsForm* GDefParsForm = nullptr;
TParDefBlockerForm* GParDefBlockerForm = nullptr;
TSelectListDlg* GSelectListDlg = nullptr;
TParWizardForm* GParWizardForm = nullptr;
TSearchParForm* GSearchParForm = nullptr;

// The program's window of its kind, made on its first use once installed: most runs
// never show one. Without a parent, so that Qt centres each on the screen; it goes with
// the owner. Nil while none is installed.
template <class T>
T* Installed(T*& Global) {
  if (Global || !GOwner) return Global;
  Global = new T;
  QObject::connect(GOwner, &QObject::destroyed, [&Global] {
    delete Global;
    Global = nullptr;
  });
  return Global;
}

// The program's window when installed, else one made for this call (a program started
// without windows, a test).
template <class T>
class TWindowInUse {
 public:
  explicit TWindowInUse(T*& Global) : FWindow(Installed(Global)) {
    if (FWindow) return;
    FOwned = std::make_unique<T>();
    FWindow = FOwned.get();
  }
  T* operator->() const { return FWindow; }

 private:
  std::unique_ptr<T> FOwned;
  T* FWindow;
};

}  // namespace

void InstallParameterDialogs(QObject* Owner) {
  GOwner = Owner;
  QObject::connect(Owner, &QObject::destroyed, [] { GOwner = nullptr; });
}

TDefParsForm* DefParsForm() { return Installed(GDefParsForm); }
TParDefBlockerForm* ParDefBlockerForm() { return Installed(GParDefBlockerForm); }
TSelectListDlg* SelectListDlg() { return Installed(GSelectListDlg); }
TParWizardForm* ParWizardForm() { return Installed(GParWizardForm); }
TSearchParForm* SearchParForm() { return Installed(GSearchParForm); }

std::uint8_t AskInstancesToDefault(bool OfferSafety) {
  TWindowInUse<TDefParsForm> form(GDefParsForm);
  form->OfferInstances(OfferSafety);
  if (form->exec() != mrOk) return 0;
  return form->InstanceMask();
}

std::uint8_t ExecuteDefaultParameters(TDevice* Device, bool OfferSafety, bool Debug) {
  TParameterService* service = Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr;
  if (!service) {
    ShowMessage(u"There is no Device active!");
    return 0;
  }
  const std::uint8_t mask = TLookAgain(service).Run([&] { return AskInstancesToDefault(OfferSafety); }).value_or(0);
  if (mask == 0) return 0;
  const TDeviceType type = service->Device()->DeviceType();
  if (type == dtOnline)
    service->DefaultParameters(mask, Debug);
  else if (type == dtOffline)
    service->DefaultParameterOffline(mask);
  else
    return 0;
  return mask;
}

void WaitForDefaults(TDevice* Device, int Timeout) {
  TWindowInUse<TParDefBlockerForm> form(GParDefBlockerForm);
  form->Device = Device;
  form->FTimeout = Timeout;
  form->exec();
  form->Device = nullptr;
}

void ExecuteParameterWizard(TParameter* Selected, TParameterService* Service, TParWizardView* View,
                            std::uint8_t Permission) {
  if (!Service || !CanStartParameterWizard(Selected)) return;
  TWindowInUse<TParWizardForm> form(GParWizardForm);
  form->Init(WizardStartParameter(Selected), Service, View, Permission);
  form->exec();
  // The view may go before the next start.
  form->Init(nullptr, nullptr, nullptr, 0);
}

void ShowSafetyView(TDevice* Device, std::function<void(const AnsiString& Path)> SelectPath) {
  if (SafetyViewHandler()) SafetyViewHandler()(Device, std::move(SelectPath));
}

void SetSafetyViewHandler(TSafetyViewHandler Handler) { SafetyViewHandler() = std::move(Handler); }

}  // namespace vt
