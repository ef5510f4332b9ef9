// The motor properties of rotary EC motors and of the generic motor the user describes:
// coil values, commutation period, feedback resolutions, the back-EMF based force
// constant, the controller gains on a new feedback period, and the generic motor's
// thermal model. Full-turn lengths held as integer counts are the length times 1e7.
//
// Threads: the GUI thread only.
#pragma once

#include "motorwizard/WizardCalculator.h"

namespace vt {

class TRotaryMotors : public TWizardCalculator {
 public:
  using TWizardCalculator::TWizardCalculator;

  void EC_TypeA_CalculateMotorProperty();
  void EC_TypeB_CalculateMotorProperty();
  void EC_TypeC_CalculateMotorProperty();
  void EC_Endat_CalculateMotorProperty();
  void EC_PeriodsPerRev_CalculateMotorProperty();
  void GM_Resolution64_CalculateMotorProperty();
  void GM_CalculateMotorProperty();
  // Scales the set-A gains and the stiff and soft presets by a new feedback period.
  void Calculate_PID(double Ratio);

  // The factor of the linear back-EMF constant by the definition file's extension: 108
  // for a three-phase file, 54 for a coil file, 0 for any other.
  double BackEMFFactor() const;

 private:
  // R1: the coils from the phase-to-phase values.
  void Coils() const;
  // R2: the period's error flag; true when its raw value is 0.
  bool PeriodIsZero(double T) const;
  // R3: the findings of a period of raw 0.
  void ZeroPeriod() const;
  // R4 to R6: the linear back-EMF constant and force constant of divisor D.
  void BackEMF(double D) const;
  // R7: the Hall sensor's distance error.
  void HallDistance(double T) const;
  // Trunc(x * 1e7) / 1e7.
  static double Cut7(double X);
};

}  // namespace vt
