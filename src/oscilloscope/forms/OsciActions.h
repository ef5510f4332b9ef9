// The oscilloscope windows' actions: named, hinted and pictured from the tree's image list.
//
// Threads: the GUI thread only.
#pragma once

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

namespace vt {

class TImageList;

// Named Name, captioned and hinted Hint, remembering its image index.
QAction* NewAction(QWidget* Owner, const char* Name, const char* Hint, int Image);
// The action shows image Index of Images (no icon without one).
void SetImage(QAction* Action, const TImageList* Images, int Index);
// A 32-pixel button Name on Bar for Action.
QToolButton* ToolButton(QToolBar* Bar, const char* Name, QAction* Action);

}  // namespace vt
