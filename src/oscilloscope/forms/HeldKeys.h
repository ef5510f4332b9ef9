// The keys held down now. Qt cannot ask the keyboard, so an application-wide event
// filter keeps the set from the key presses and releases it sees; the graph window asks
// it which digits are held as a fit or zoom starts. GUI thread only.
#pragma once

namespace vt {

// Installs the filter on the application once; false before there is one.
bool WatchHeldKeys();
// Qt::Key values.
bool KeyHeld(int Key);

}  // namespace vt
