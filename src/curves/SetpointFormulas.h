// The motion profiles the setpoint wizards sample: each gives the position (SI) at a time
// or master position X of the curve, from the values the user typed in. They hold no
// units and no curve, so that a wizard's check, its setpoints and a plain loop over the
// same formula share one piece of arithmetic.
#pragma once

#include <cstdint>

namespace vt {

// The sign of a number: -1, 0 or +1.
inline double Sign(double Value) { return Value > 0 ? 1.0 : Value < 0 ? -1.0 : 0.0; }

// Half a cosine period from Start to End; Fraction runs from 0 to 1.
double HalfCosine(double Start, double End, double Fraction);

// Four phases of Length / 4 each with constant jerk +j, -j, -j, +j.
struct TMinJerkProfile {
  double Start = 0, End = 0, Length = 0;
  double At(double X) const;
};

// Point to point: accelerate with A to the velocity V, go on at V, stop with D; a stroke
// too short for V gives a triangle whose peak stays below it.
struct TPToPProfile {
  TPToPProfile(double AStart, double AEnd, double V, double A, double D);
  double At(double T) const;

  double Start, End, V, A, D;
  double Stroke;       // End - Start
  double PeakVelocity;  // signed
  double Duration;

 private:
  double sA, tA, tC;
};

// Seven phases with the jerk R, the accelerations limited to AAcc at the start and ADec at
// the end and the velocity to VMax.
struct TLimitJerkProfile {
  TLimitJerkProfile(double AStart, double AEnd, double VMax, double AAcc, double ADec, double R);
  double At(double T) const;

  double Start, End, v_Max, a_Acc, a_Dec, r;
  std::int32_t Sgn;  // -1 or +1
  double S;          // the stroke's magnitude
  double a_n, a_x, v_G1, v_G2, v_G3, v_Limit1, v_Limit2, v_G, v_P, s_Acc, s_Dec, s_Con, a_G, a_P1, a_P2;
  double t1, t2, t3, t4, t5, t6, t7;  // the ends of the phases; t7 is the duration
};

// A cam accelerating uniformly over AccLength master increments, moving at constant speed
// over ProportionalLength and decelerating over DecLength.
struct TVALengthProfile {
  TVALengthProfile(double AStart, double AEnd, double AccLength, double ProportionalLength, double DecLength);
  double At(double X) const;

  double Start, End, AccLength, ProportionalLength, DecLength;
  double Length;  // L, the sum of the three
  double Q;       // half the acceleration and deceleration lengths plus the constant one
};

// A cam that accelerates over the slave distance AccStroke to the conveyor's velocity,
// follows it, and decelerates over DecStroke, over the master length Length. The
// deceleration is planned anew at its first sample so that the cam ends at End: samples
// must be taken in increasing X, and a profile serves one pass.
class TConvSyncProfile {
 public:
  TConvSyncProfile(double NomEncSpeed, double ConvVelocity, double AStart, double AEnd, double AccStroke,
                   double DecStroke, double Length);
  double At(double X);

 private:
  double E, CV, Start, End, Acc, Dec, L, Sigma, xA, xD;
  bool DecelerationPlanned = false;
};

}  // namespace vt
