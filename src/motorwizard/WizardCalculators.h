// The motor wizard's calculators, one object per family, bound into the manager's
// procedure table by name. Each named procedure runs guarded: a name the definition
// file lacks ends it with a debug-log error; a result it cannot compute (a divisor of 0)
// ends it with the finding on the parameter or value concerned, which blocks Finish
// until the same procedure computes again.
//
// Threads: the GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "motorwizard/LinearMotors.h"
#include "motorwizard/LoadAndControllerValues.h"
#include "motorwizard/RotaryMotors.h"
#include "motorwizard/SensorProcedures.h"
#include "motorwizard/StrokeRanges.h"

namespace vt {

class TMotWizManager;

class TWizardCalculators {
 public:
  explicit TWizardCalculators(TMotWizManager& Manager);
  // Fills the manager's procedure table.
  void Bind();
  // Runs Body as the procedure Name: guarded as above.
  void Run(const char* Name, const std::function<void()>& Body);

  TLinearMotors Linear;
  TStrokeRanges Strokes;
  TLoadAndControllerValues Loads;
  TSensorProcedures Sensors;
  TRotaryMotors Rotary;

 private:
  TMotWizManager& M;
  // The findings of each procedure's last abort: (name, is a value).
  std::map<std::string, std::vector<std::pair<AnsiString, bool>>> FAborted;
};

}  // namespace vt
