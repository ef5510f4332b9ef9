// The commander's entries of the update windows: "Check for new Motor Files", the update
// option "Local" and the developers' "Update Server Key".
#pragma once

#include <functional>

class QWidget;

namespace vt {

using TWireAction = std::function<void(const char* Name, std::function<void()> Command)>;

// Each window is made once, as a child of the commander, and shown again on each call.
void WireUpdateWindowActions(QWidget* Commander, const TWireAction& On, const std::function<void()>& CheckUpdateOption);

}  // namespace vt
