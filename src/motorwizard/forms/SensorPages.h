// The force and torque sensor page's fixed steps, shared with its tests.
#pragma once

#include <utility>
#include <vector>

class QWidget;

namespace vt {

// The top of each control of the page's lower blocks at scale factor F: base ceil(F·210),
// step ceil(F·30).
std::vector<std::pair<const char*, int>> ForceAndTorqueTops(double F);
// The window's screen scaling: 1.0 at 96 dots per inch.
double WindowScaleFactor(const QWidget* Window);

}  // namespace vt
