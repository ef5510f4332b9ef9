// Dialogs as wide as their titles need in a title bar, so that no title is cut.
#pragma once

class QWidget;

namespace vt {

// The width Window's title needs in a title bar: its text in the bold window font beside
// the bar's icon and buttons.
int TitleBarWidth(const QWidget* Window);

// From now on Window's layout keeps it at least TitleBarWidth wide, also after its title
// changes; a layout of fixed size would otherwise cut a title longer than its controls.
void KeepTitleRoom(QWidget* Window);

}  // namespace vt
