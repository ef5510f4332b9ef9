// What the curve service asks of the curve creation wizard window: the fields it sets
// before showing it and the choices it reads back on OK. The window layer installs the
// one window at start-up (forms/WizardForm.h); without it nothing is created or edited.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "platform/Dialogs.h"
#include "platform/TextConversion.h"

namespace vt {

class TCurve;
class TCurveWizard;
class TModuleService;
class TParameterService;
class TUnitService;

class TCurveWizardWindow {
 public:
  virtual ~TCurveWizardWindow() = default;

  // new curve: true/false; joined curve: false/true; editing a curve: false/false.
  bool FIsNewCurve = false;
  bool FIsJoinCurve = false;
  // The value file a file wizard reads, chosen in the window.
  AnsiString AFileName;

  // The curve ID field's maximum and the label beside it.
  virtual void SetCurveIDRange(std::int32_t Max, const AnsiString& Label) = 0;
  // ACurve nil for a new curve; raises "Curve type not supported by this drive!" or
  // "Properties missing! The curve was not created by Vorlix-Talk!".
  virtual void InitWithCurve(TCurve* ACurve, TUnitService* UniSrv, TModuleService* ModuleSrv,
                             TParameterService* ParameterSrv) = 0;
  virtual TModalResult ShowModal() = 0;

  virtual AnsiString GetCurveName() const = 0;
  virtual TCurveWizard* GetActualWizard() const = 0;
  virtual std::int32_t GetNoOfSetPoints() const = 0;
  virtual std::int32_t GetXYDimCode() const = 0;
  virtual std::int32_t GetXDimUUID() const = 0;
  virtual std::int32_t GetYDimUUID() const = 0;
  virtual std::int32_t GetCurveID() const = 0;
};

// How the window layer hands out its window (not owned), which it makes on first use;
// none before the window layer starts.
using TCurveWizardWindowSource = TCurveWizardWindow* (*)();
TCurveWizardWindowSource& CurveWizardWindowSource();

}  // namespace vt
