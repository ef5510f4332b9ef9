// The procedures that answer single entries of the user: a new external sensor type,
// a new resolution or feedback period of a rotary sensor, a distance typed into an
// actuator drawing, a reversed count direction, a position-recording mode that needs no
// homing pages, and the parts of a module's name. Each adjusts the parameters that
// depend on the entry and runs the motor property or stroke range calculation again.
//
// Threads: the GUI thread only.
#pragma once

#include "motorwizard/WizardCalculator.h"

namespace vt {

class TSensorProcedures : public TWizardCalculator {
 public:
  using TWizardCalculator::TWizardCalculator;

  void ChangeExtSensorType();
  void SetExtSensor_Resolution2();
  void SetFBOnX3PeriodLength();
  void SetDistanceA();
  void SetDistanceB();
  void EC_ChangeMotorCountDirection();
  void LR_UpdatePageVisibility();
  void Module_BuildActuatorName();

 private:
  void LR_SetDistanceB();
  void SeriesA_SetDistanceB();
  void MovedPartStroke_SetDistanceB();
  // The slider home position of distance B on a slider of length L.
  void HomeFromDistanceB(double L) const;
  // The slider length of the A series and moved-part stroke families.
  double SeriesASliderLength() const;
  // "PosRec_Mode" 1, 3 or 5 homes without the two homing pages.
  bool ShowPage(int PageID, bool Show) const;
};

}  // namespace vt
