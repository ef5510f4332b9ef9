// The picture rules of the linear motor's actuator selection page: which picture shows an
// actuator family with its slider direction and count direction, and which texts stand
// beside it. The page itself is part of the motor wizard window (ActuatorSelectionPages.cpp).
#pragma once

namespace vt {

struct TActuatorPicture {
  int Number = -1;                // -1: no picture
  bool NotchTexts = false;        // the regular or reversed notch text
  bool StrokeForceTexts = false;  // the stroke and force axis texts
  bool HideDirectionLabel = false;
  bool HideDirectionCombo = false;  // and the slider-with-notches picture
  bool CountDirectionByItems = false;  // count direction shown by the combo's items alone
};

// The picture of "Actuator_Type" Type with the slider direction reversed or not and the
// usual count direction or not; WithBearing: the bearing length is not 0 (types 1 and 22).
TActuatorPicture LinearActuatorPicture(int Type, bool Reversed, bool UsualCount, bool WithBearing);

// The picture a file's own "Image_Index" names: Index, the next one for the other count
// direction, two further for a reversed slider.
constexpr int ImageIndexPicture(int Index, bool Reversed, bool UsualCount) {
  return Index + (UsualCount ? 0 : 1) + (Reversed ? 2 : 0);
}

// The families whose slider length must hold the stator and both bearings.
constexpr bool HasBearing(int Type) { return Type == 1 || Type == 22; }

}  // namespace vt
