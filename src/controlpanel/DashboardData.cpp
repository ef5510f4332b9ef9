// The dashboard's sample clock; see DashboardData.h.
#include "controlpanel/DashboardData.h"

#include <chrono>

namespace vt {

double SteadyNowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vt
