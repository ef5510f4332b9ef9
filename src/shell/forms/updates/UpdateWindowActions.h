// The commander's entries of the update windows: "Check for Updates", "Show News" and
// "Check for News at Start", "Check for new Motor Files", "Older Releases", the update
// option "Local" and
// the developers' "Update Server Key".
#pragma once

#include <functional>

class QWidget;

namespace vt {

// Enabled only while ReadyForCheckingForUpdates holds.
inline constexpr const char* UpdateCheckActions[] = {"CheckForUpdates", "CheckForNewsUpdatesAct",
                                                     "CheckForNewsUpdatesatProgramStartup", "CheckMotorUpdateAct",
                                                     "UpdateOldReleasesAct"};

using TWireAction = std::function<void(const char* Name, std::function<void()> Command)>;

// Each window is made once, as a child of the commander, and shown again on each call.
void WireUpdateWindowActions(QWidget* Commander, const TWireAction& On, const std::function<void()>& CheckUpdateOption);

}  // namespace vt
