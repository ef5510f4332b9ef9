// The motion profiles of the setpoint wizards; see SetpointFormulas.h. Branches are
// tested in the order given, so a phase of zero length is never entered.
#include "curves/SetpointFormulas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

namespace {

// Positions come from closed formulas, without stepping through time. Where a profile has phases,
// their bounds are worked out first, and At picks the phase and evaluates its polynomial. The last
// phase is measured back from the end of the stroke, so rounding from earlier phases does not
// shift the final position. Magnitudes are computed for a positive stroke and mirrored by a sign
// where needed. Inputs are not checked here: the lengths, speeds and accelerations used as
// divisors must not be zero.
constexpr double TwoThirds = 2.0 / 3.0;

}  // namespace

double HalfCosine(double Start, double End, double Fraction) {
  // The sine runs from -1 to 1, so the bracket runs from 0 to 2. A fraction of 0.25 gives about
  // 0.146 of the stroke, 0.5 gives half.
  return Start + (End - Start) / 2 * (std::sin(Fraction * std::numbers::pi - std::numbers::pi / 2) + 1);
}

double TMinJerkProfile::At(double X) const {
  const double s = std::fabs(End - Start);
  const double sigma = Sign(End - Start);
  // Peak jerk, acceleration and velocity follow from stroke and length alone. A stroke of 1 over a
  // length of 4 gives 0.5 for each of the three.
  const double j = 32 * s / (Length * Length * Length);
  const double a = 8 * s / (Length * Length);
  const double v = 2 * s / Length;
  const double t1 = Length / 4, t2 = Length / 2, t3 = 3 * Length / 4;
  // The first and the last quarter each cover a twelfth of the stroke, so p1 and p3 lie that far
  // from the ends.
  const double p1 = Start + sigma * (j / 6) * t1 * t1 * t1;
  const double p3 = End - sigma * (j / 6) * t1 * t1 * t1;
  if (t1 > X) return Start + sigma * (j / 6) * X * X * X;
  if (t2 > X) {
    const double u = X - t1;
    // This quarter begins at half the peak velocity and the full peak acceleration. For stroke 1
    // and length 4 its end is 1/12 + 1/4 + 1/4 - 1/12 = 0.5, the middle.
    return p1 + (sigma * v / 2) * u + (sigma * a / 2) * u * u - sigma * (j / 6) * u * u * u;
  }
  if (t3 > X) {
    // The mirror image of the second quarter, counted back from t3, so both meet at the middle.
    const double u = t3 - X;
    return p3 - (sigma * v / 2) * u - (sigma * a / 2) * u * u + sigma * (j / 6) * u * u * u;
  }
  const double u = Length - X;
  return End - sigma * (j / 6) * u * u * u;
}

TPToPProfile::TPToPProfile(double AStart, double AEnd, double AV, double AA, double AD)
    : Start(AStart), End(AEnd), V(AV), A(AA), D(AD), Stroke(AEnd - AStart) {
  const double s = std::fabs(Stroke);
  sA = V * V / (2 * A);
  const double sD = V * V / (2 * D);
  // With V 2, A 1 and D 2 the ramps need 2 and 1. A stroke of 10 leaves 7 at constant speed, so tA
  // is 2, tC 3.5 and the duration 6.5.
  if (s > sA + sD) {
    PeakVelocity = Sign(Stroke) * V;
    tA = V / A;
    tC = (s - sA - sD) / V;
    Duration = tA + V / D + tC;
  } else {
    // A stroke of 1.5 with the same values peaks at about 1.414 and takes about 2.121. A stroke of
    // exactly 3 also comes here and just reaches 2.
    PeakVelocity = Sign(Stroke) * std::sqrt(2 * A * s / (A / D + 1));
    tA = std::sqrt(2 * s / (A * (A / D + 1)));
    // Zero keeps At out of its middle phase, the only one that uses sA, which still belongs to the
    // full velocity V here.
    tC = 0;
    Duration = std::sqrt(2 * s * (A / D + 1) / A);
  }
}

double TPToPProfile::At(double T) const {
  const double sg = Sign(Stroke);
  if (tA > T) return Start + sg * 0.5 * A * T * T;
  if (tA + tC > T) return Start + sg * (sA + std::fabs(PeakVelocity) * (T - tA));
  return End - sg * 0.5 * D * (Duration - T) * (Duration - T);
}

TLimitJerkProfile::TLimitJerkProfile(double AStart, double AEnd, double VMax, double AAcc, double ADec, double R)
    : Start(AStart), End(AEnd), v_Max(VMax), a_Acc(AAcc), a_Dec(ADec), r(R) {
  // The stroke must not be zero: v_P would be zero too, and the phase times below would divide
  // zero by zero.
  const double d = End - Start;
  Sgn = d < 0 ? -1 : 1;
  S = std::fabs(d);
  a_n = std::min(a_Acc, a_Dec);
  a_x = std::max(a_Acc, a_Dec);
  // Three candidates for the velocity the stroke allows: neither ramp reaches its acceleration
  // limit, only the one with the lower limit does, or both do.
  v_G1 = std::pow(S / 2 * r * r, TwoThirds) / r;
  const double g2 = std::sqrt(a_n * a_n + 4 * std::sqrt(2.0) * r * std::sqrt(S * a_n)) - a_n;
  v_G2 = g2 * g2 * 0.25 / r;
  const double w = std::sqrt(a_n * a_x * (a_x + a_n) * (a_x * a_n * a_n + a_n * a_x * a_x + 8 * S * r * r));
  v_G3 = -0.5 * (a_x * a_n * a_n + a_n * a_x * a_x - w) / (r * (a_x + a_n));
  // A ramp made of jerk phases alone just touches the acceleration a at the velocity a * a / r;
  // these bounds decide which candidate holds.
  v_Limit1 = a_n * a_n / r;
  v_Limit2 = a_x * a_x / r;
  // With stroke 2, jerk 1 and a lower limit of 2, v_G1 is 1 and v_Limit1 is 4, so neither ramp
  // reaches its limit and v_G is 1.
  v_G = v_Limit1 > v_G1 ? v_G1 : v_Limit2 > v_G2 ? v_G2 : v_G3;
  v_P = std::min(v_G, v_Max);
  const auto distance = [this](double a) {
    // The first form is a ramp without constant acceleration, the second one with it; where a * a
    // / r equals v_P both give the same distance.
    return a * a / r > v_P ? std::pow(r * v_P, 1.5) / (r * r) : 0.5 * (a * a * v_P + v_P * v_P * r) / (r * a);
  };
  s_Acc = distance(a_Acc);
  s_Dec = distance(a_Dec);
  // The constant phase exists only when VMax is what limits the velocity; otherwise the two ramps
  // use up the stroke.
  s_Con = v_Max > v_G ? 0 : S - s_Acc - s_Dec;
  a_G = std::sqrt(r * v_P);
  a_P1 = std::min(a_G, a_Acc);
  a_P2 = std::min(a_G, a_Dec);
  t1 = a_P1 / r;
  // If the limit is not reached, v_P / a_P1 equals t1, and the constant-acceleration phase has no
  // length. Stroke 2 with jerk 1 and peak velocity 1 gives t1 = t2 = 1, t3 = 2 and t7 = 4.
  t2 = v_P / a_P1;
  t3 = t2 + a_P1 / r;
  t4 = t3 + s_Con / v_P;
  t5 = t4 + a_P2 / r;
  t6 = t4 + v_P / a_P2;
  t7 = t6 + a_P2 / r;
}

double TLimitJerkProfile::At(double T) const {
  const auto cube = [](double u) { return u * u * u; };
  double d;
  if (t1 > T) {
    d = r * cube(T) / 6;
  } else if (t2 > T) {
    d = r * cube(t1) / 6 + (r * t1 * t1 / 2) * (T - t1) + (a_Acc / 2) * (T - t1) * (T - t1);
  } else if (t3 > T) {
    const double u = t3 - T;
    // Counted back from the end of the ramp, where velocity is v_P and acceleration zero.
    d = s_Acc - v_P * u + r * cube(u) / 6;
  } else if (t4 > T) {
    d = s_Acc + v_P * (T - t3);
  } else if (t5 > T) {
    const double u = T - t4;
    d = s_Acc + s_Con + v_P * u - r * cube(u) / 6;
  } else if (t6 > T) {
    const double u = T - t5;
    // The position at t5; velocity has by then fallen by r * (t7 - t6)² / 2, as the first and last
    // deceleration phases are equally long.
    const double p5 = s_Acc + s_Con + v_P * (t5 - t4) - r * cube(t5 - t4) / 6;
    d = p5 + (v_P - r * (t7 - t6) * (t7 - t6) / 2) * u - (a_Dec / 2) * u * u;
  } else {
    d = S - r * cube(t7 - T) / 6;
  }
  return Start + Sgn * d;
}

// Q is the master length that would cover the stroke at constant speed. Lengths 100, 200 and 100
// give Q 300, so a stroke of 30 moves 0.1 per increment: 5 while accelerating, 20 at constant
// speed, 5 while decelerating.
TVALengthProfile::TVALengthProfile(double AStart, double AEnd, double AAccLength, double AProportionalLength,
                                   double ADecLength)
    : Start(AStart),
      End(AEnd),
      AccLength(AAccLength),
      ProportionalLength(AProportionalLength),
      DecLength(ADecLength),
      Length(AAccLength + AProportionalLength + ADecLength),
      Q(0.5 * AAccLength + AProportionalLength + 0.5 * ADecLength) {}

double TVALengthProfile::At(double X) const {
  const double s = End - Start;
  if (AccLength > X) return Start + (X * X * 0.5 / AccLength) * s / Q;
  if (AccLength + ProportionalLength > X) return Start + 0.5 * AccLength * s / Q + (X - AccLength) * s / Q;
  return End - ((Length - X) * (Length - X) * 0.5 / DecLength) * s / Q;
}

// The mean speed of a ramp is half the conveyor's, so it needs twice the master length: 0.1 m at
// 0.5 m/s and 1000 increments per second gives xA = 400.
TConvSyncProfile::TConvSyncProfile(double NomEncSpeed, double ConvVelocity, double AStart, double AEnd,
                                   double AccStroke, double DecStroke, double Length)
    : E(NomEncSpeed),
      CV(ConvVelocity),
      Start(AStart),
      End(AEnd),
      Acc(AccStroke),
      Dec(DecStroke),
      L(Length),
      Sigma(Sign(AEnd - AStart)),
      xA(2 * AccStroke * NomEncSpeed / ConvVelocity),
      xD(2 * DecStroke * NomEncSpeed / ConvVelocity) {}

// The first sample past the synchronous phase keeps that phase's position; the rest of
// the way to End is then decelerated over what is left of the cam. A cam whose first such
// sample is its last, or that is at End already there, ends at End.
double TConvSyncProfile::At(double X) {
  // CV is read at each call, so this must be evaluated before the planning overwrites it.
  const auto synchronous = [this](double x) { return Start + Sigma * Acc + Sigma * (x - xA) * CV / E; };
  if (xA > X) {
    const double k = CV / E;
    return Start + Sigma * 0.5 * X * X / (2 * Acc) * k * k;
  }
  if (L - xD > X) return synchronous(X);
  if (!DecelerationPlanned) {
    DecelerationPlanned = true;
    // No length would be left, and the division by xD below would be by zero.
    if (X == L) return End;
    const double value = synchronous(X);
    Dec = Sigma * (End - value);
    xD = L - X;
    // CV now means the speed that makes the ramp below pass through value at this sample. With
    // 0.09 left over 300 increments at E 1000 it becomes 0.6.
    CV = 2 * Dec * E / xD;
    return value;
  }
  // Nothing is left to travel, and the formula below would divide by zero.
  if (Dec == 0) return End;
  const double k = CV / E;
  return End - Sigma * 0.5 * (L - X) * (L - X) / (2 * Dec) * k * k;
}

}  // namespace vt
