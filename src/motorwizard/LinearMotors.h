// The motor properties by actuator type: the dispatch of "CalculateMotorProperty" and
// the linear families (stator and slider, bearing stator, linear-rotary, centred slider,
// the A series, moved-part stroke). A family derives the complete stator, the zero
// position, the strokes, the force constants, the home window and the motor name from
// the file's values and the user's choices; lengths are in metres.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>

#include "motorwizard/WizardCalculator.h"

namespace vt {

class TLinearMotors : public TWizardCalculator {
 public:
  using TWizardCalculator::TWizardCalculator;

  // The family routine of "Actuator_Type", then always the thermal page's refill.
  void CalculateMotorProperty();

  void StatorSlider_CalculateMotorProperty() { StatorSlider(false); }
  void LR_CalculateMotorProperty() { StatorSlider(true); }
  void BearingStator_CalculateMotorProperty();
  void CentredSlider_CalculateMotorProperty();
  void SeriesA_CalculateMotorProperty() { SeriesA(false); }
  void SeriesA_BearingStator_CalculateMotorProperty() { SeriesA(true); }
  void MovedPartStroke_CalculateMotorProperty();

  // A slider that the user describes himself: the choice "Slider" in 0xFFFF0000 ..
  // 0xFFFFFFFF.
  bool UserSlider() const;

 private:
  // The family routine of "Actuator_Type".
  void Family();
  // What the stator-and-slider families read first.
  struct TSlider {
    double Ls, Las, Les, p, Lat, Let, Lsn, k, sp;
    std::int64_t d;
  };
  TSlider ReadSlider(bool MovedPart) const;
  void StatorSlider(bool LR);
  // Copies the stator into the complete stator, with a bearing of length b on each end
  // when BearingStator and b is not 0.
  void CompleteStator(bool BearingStator, bool EndPiece) const;
  // Steps 7 to 9: force constant, edge force constant, relative edge force; v the overlap.
  void ForceConstants(const TSlider& S, double v) const;
  // The zero position of direction d, with Let the stator's end piece.
  void ZeroPosition(const TSlider& S, double Let) const;
  void HomeWindow(double OffsetMin, double OffsetMax) const;
  void SeriesA(bool BearingStator);
  // A length as the motor name shows it: through the unit of "Shortened_Stroke", in mm;
  // Rounded: with the display rounding.
  AnsiString NameNumber(double Length, bool Rounded) const;
  std::int64_t ActuatorType() const;
};

}  // namespace vt
