// The parameter dialogs that serve the whole program (the default-parameters dialog, the
// defaults wait window, the select-list dialog, the parameter wizard and the search
// dialog), and the commands of the parameter view and the commander that show them.
//
// Threads: the GUI thread only.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "platform/TextConversion.h"

namespace vt {

class TDefParsForm;
class TDevice;
class TParameter;
class TParameterService;
class TParDefBlockerForm;
class TParWizardForm;
class TParWizardView;
class TSearchParForm;
class TSelectListDlg;

// The program keeps one window of each kind, each made on its first use; they go with
// Owner.
void InstallParameterDialogs(QObject* Owner);
// The installed windows, each made on the first call; none before InstallParameterDialogs.
TDefParsForm* DefParsForm();
TParDefBlockerForm* ParDefBlockerForm();
TSelectListDlg* SelectListDlg();
TParWizardForm* ParWizardForm();
// The search dialog of the commander's find commands; it keeps the last UPID.
TSearchParForm* SearchParForm();

// The default-parameters command: with the device's parameter service (else the message
// "There is no Device active!"), asks for the instances in the default-parameters dialog
// (the "Safety Parameters" box only with OfferSafety), then defaults them: online
// through the drive (Debug: the default script under the debugger), offline at once.
// Returns the instance mask started, 0 when the user cancelled or chose nothing, or when
// the device was logged out while the dialog was open.
std::uint8_t ExecuteDefaultParameters(TDevice* Device, bool OfferSafety, bool Debug);
// The instances chosen in the default-parameters dialog, 0 when cancelled or none.
std::uint8_t AskInstancesToDefault(bool OfferSafety);
// Shows the defaults wait window for Device until its defaults end, at most Timeout
// ticks of 500 ms.
void WaitForDefaults(TDevice* Device, int Timeout);

// The wizard command: walks the chain of the selected parameter (of its folder for a
// Boolean parameter) with the view's service, the view itself and its user mask. Does
// nothing when the chain cannot start there.
void ExecuteParameterWizard(TParameter* Selected, TParameterService* Service, TParWizardView* View,
                            std::uint8_t Permission);

// The safety view of the device's "SafetyService", shown modally by the parameter view's
// "Validate Safety Parameters"; SelectPath takes the commander's tree to a path. The
// window layer that has the view installs it; without one nothing is shown.
using TSafetyViewHandler = std::function<void(TDevice* Device, std::function<void(const AnsiString& Path)> SelectPath)>;
void ShowSafetyView(TDevice* Device, std::function<void(const AnsiString& Path)> SelectPath);
void SetSafetyViewHandler(TSafetyViewHandler Handler);

}  // namespace vt
