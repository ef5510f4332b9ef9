// What the dashboard takes from the program's settings: the main form fills it at start
// and whenever the settings change. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/TextConversion.h"

namespace vt {

struct TDashboardSettings {
  // The button-colour scheme, which picks the graph lines' colour.
  std::int32_t ButtonColor = 0;
  // 1: the boxes start drawing through images (software rendering).
  std::int32_t SkiaGraphRender = 0;
  // The motor name of an article number ("0150-2501"), empty for none; none without a shell.
  std::function<AnsiString(const AnsiString&)> MotorName;
};

TDashboardSettings& DashboardSettings();

}  // namespace vt
