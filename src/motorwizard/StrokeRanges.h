// The stroke ranges of the linear families: the slider home position checked against
// its window, the four distances of the dimensioned drawings, the allowed range of the
// minimal and maximal position, and the initial position checked against that range and
// the homing direction. Positions compare as the drive's raw integers in the unit of
// "HomeConf_SliderHomePosition".
//
// Threads: the GUI thread only.
#pragma once

#include "motorwizard/WizardCalculator.h"

namespace vt {

class TStrokeRanges : public TWizardCalculator {
 public:
  using TWizardCalculator::TWizardCalculator;

  // The family routine of "Actuator_Type"; nothing for the rotary types.
  void CalculateStrokeRange();

  void StatorSlider_CalculateStrokeRange() { Calculate(sfStatorSlider); }
  void LR_CalculateStrokeRange() { Calculate(sfLR); }
  void SeriesB_CalculateStrokeRange() { Calculate(sfSeriesB); }
  void CentredSlider_CalculateStrokeRange() { Calculate(sfCentredSlider); }
  void SeriesA_CalculateStrokeRange() { Calculate(sfSeriesA); }
  void MovedPartStroke_CalculateStrokeRange() { Calculate(sfMovedPartStroke); }
  void Module_CalculateStrokeRange();

 private:
  enum TFamily { sfStatorSlider, sfLR, sfSeriesB, sfCentredSlider, sfSeriesA, sfMovedPartStroke };
  // The home window and the slider home position o, as raw and SI values.
  struct TWindow {
    double Min, Max, o;
    bool Error;
  };
  void Calculate(TFamily Family);
  void Distances(TFamily Family, const TWindow& W, double L, double C, double Offset, bool Positive) const;
  // Steps 6 and 7: the range onto both position limits, and their values into it.
  void PositionRange(double Min, double Max, bool MayMove) const;
  void CheckInitialPosition(const TWindow& W, double I, double H) const;
  // The drive counts as commissioned unless its wizard-run flag says never.
  bool Commissioned() const;
  void FlagCD(bool Error) const;
};

}  // namespace vt
