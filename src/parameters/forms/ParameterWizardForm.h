// The parameter wizard: it walks a parameter's wizard UPID list, the parameters to set
// after it, one at a time, depth first (a parameter of the chain may have a chain of
// its own), with a way back. Each step shows the parameter's name, path, description and
// value and selects it in the parameter view that started the wizard; Apply writes the
// value through that view's single write entry. One wizard serves the whole program.
// The scheduler runs on while the wizard is open: a log-out that frees its parameter
// service (and with it the parameters) closes the wizard.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vt {

class TDeviceService;
class TParameter;
class TParameterService;

// What the wizard asks of the parameter view that started it.
class TParWizardView {
 public:
  virtual ~TParWizardView() = default;
  // Shows the parameter's folder in the commander with the parameter selected.
  virtual void SetParameterFocus(TParameter* P) = 0;
  // Writes Value to P when the user may and no other write is pending; else nothing.
  virtual void ModifyParameterValue(TParameter* P, const AnsiString& Value) = 0;
};

class TParWizardForm : public QDialog {
 public:
  // One step of the sequence: its parameter, and how many chains were followed to reach
  // it (0 for the start parameter). Nested: the motor wizard has a class of this name.
  struct TWizardParameter {
    TParameter* Parameter = nullptr;
    int Level = 0;
  };

  // Named "ParWizardForm".
  explicit TParWizardForm(QWidget* Parent = nullptr);

  // Stores what the next showing walks; the caller then shows the form modally.
  // Permission: the view's user mask, which decides the parameters offered.
  void Init(TParameter* StartPar, TParameterService* ParameterService, TParWizardView* ParView,
            std::uint8_t Permission);
  // Fills the controls for P: a folder of options (radio or enumeration) shows its
  // options in ValueComboBox, any other parameter its value and unit in ValueEdit.
  void UpdateInfo(TParameter* P);
  // Takes out what an earlier visit of E's step inserted after the current step, then
  // inserts E's chain there in list order: only parameters the device has and the user
  // may write; one already waiting later moves up.
  void AddEntryToList(const TWizardParameter& E);

  // The sequence: the tree path of each step and the step.
  std::vector<std::pair<AnsiString, TWizardParameter>> FVisitedParList;
  int WizardUPIDListIndex = 0;

  QLineEdit* NameEdit;
  QPlainTextEdit* PathMemo;
  QPlainTextEdit* DescriptionMemo;
  QLineEdit* ValueEdit;
  QLabel* UnitLabel;
  QComboBox* ValueComboBox;
  QPushButton* ApplyChanges;
  QToolButton* Backward;
  QToolButton* Forward;
  QPushButton* Button1;
  QAction* ForwardAct;
  QAction* BackwardAct;

 protected:
  // Starts the sequence at the start parameter.
  void showEvent(QShowEvent* Event) override;

 private:
  void ForwardActExecute();
  void BackwardActExecute();
  // Forward while a later step exists, Backward from the second step on.
  void ActionsUpdate();
  void ApplyChangesClick();
  // The current step's parameter, none without a sequence.
  TParameter* ActualParameter() const;
  // "Project:\\" + the device path + "\Parameters\" + P's path.
  AnsiString StepKey(TParameter* P) const;
  // The wizard's service went: the sequence and the view go with it, and the wizard closes.
  void ServiceFreed(const TDeviceService* Service);

  TParWizardView* FParView = nullptr;
  TParameterService* FParameterService = nullptr;
  TParameter* FStartPar = nullptr;
  std::uint8_t FPermission = 0;
  TFreedWatch<TDeviceService> FServiceFreed{[this](const TDeviceService* Service) { ServiceFreed(Service); }};
};

// Whether the wizard can start from the selected parameter: it, or the folder of a
// Boolean parameter, has a wizard UPID list.
bool CanStartParameterWizard(TParameter* Selected);
// The wizard's start: the selected parameter, or the folder of a Boolean parameter.
TParameter* WizardStartParameter(TParameter* Selected);

}  // namespace vt
