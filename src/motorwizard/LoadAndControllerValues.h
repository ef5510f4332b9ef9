// What the cable, load and controller pages turn into drive parameters: the cables'
// resistance, the moved masses and forces with the feed-forward gains of controller set
// A, the inertia of a rotary load, the current limits of the position controller, the
// scaling of an external force or torque sensor, and the supply voltage thresholds.
//
// Threads: the GUI thread only.
#pragma once

#include "motorwizard/WizardCalculator.h"

namespace vt {

class TLoadAndControllerValues : public TWizardCalculator {
 public:
  using TWizardCalculator::TWizardCalculator;

  void CalculateCableResistance();
  void CalculateFFValues();
  void CalculateFFRotValues();
  void CalculateControlParameters();
  void CalculateTorqueSensor();
  void SetPSULevels();

  // Gravity's constant as the drive's firmware uses it.
  static constexpr double Gravity = 9.8064;
  // 2 pi as the drive's firmware uses it for the torque sensor.
  static constexpr double FullTurn = 6.2831854;

 private:
  // The drive's maximum current of the current controller (4100) in base units.
  double DriveMaximumCurrent() const;
  // Steps 7 to 9 of the feed-forward: Numerator / Kf, 0 without a force constant.
  void FeedForward(const char* Name, double Numerator, double Kf, const char* Meaning) const;
  bool SensorPresent() const;
};

}  // namespace vt
