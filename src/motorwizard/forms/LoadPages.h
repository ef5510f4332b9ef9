// The picture rules of the load page: which picture of the axis shows an actuator family
// in its mounting orientation, with the moving motor part and the count direction.
#pragma once

namespace vt {

// The orientation's band, in the order the picture rows list them.
enum TOrientationBand { obUp, obRising, obLevel, obFalling, obDown };

// Up: 90° and more; rising: between 0° and 90°; level: 0°; falling: between -90° and 0°;
// down: -90° and less, and an angle that is no number.
TOrientationBand OrientationBand(double Degrees);

// The picture of "Actuator_Type" Type; -1 for a family without one.
int LoadPicture(int Type, bool MovingPartZero, TOrientationBand Band, bool UsualDirection);

// The picture a file's own "Image_Index" Index names.
int ImageIndexLoadPicture(int Index, bool MovingPartZero, TOrientationBand Band, bool UsualDirection);

}  // namespace vt
