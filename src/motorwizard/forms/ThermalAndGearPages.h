// The arithmetic of the gearbox page: the smallest whole-numbered factors of a ratio i
// and the drawing that shows which side turns faster.
#pragma once

#include <optional>

namespace vt {

struct TGearFactors {
  double Motor, Load;
};

// The smallest load factor n (1 to 100001) whose n·i lies within 0.00001 of a whole
// number (as i was typed in decimals), with that number as the motor factor; none for an i that is no finite number,
// whose n·i outgrows a 64-bit integer, or that no n up to the limit fits.
std::optional<TGearFactors> FindGearRatio(double I);

// The gearbox drawing's id: 100000 when the load factor is below the motor factor,
// 100001 when above, 100002 when equal.
int GearDrawingId(double Motor, double Load);

}  // namespace vt
