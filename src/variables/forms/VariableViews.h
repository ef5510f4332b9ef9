// The variable views and dialogs of the program: the section list (the view of every
// variable service's node), the variable list (the view of every section's node), the
// input dialog and the user-variable dialog, each one for the whole program.
//
// Threads: the GUI thread only.
#pragma once

namespace vt {

class TInputDialog;
class TUserdefvarDialog;

// Makes both factories and registers them with the variable manager, so that the
// services and sections made afterwards open the views; nothing without a manager.
void InstallVariableViews();
// Takes them away again, after the commander windows have cleared their pools, with
// the dialogs.
void RemoveVariableViews();

// Made at first use.
TInputDialog& InputDialog();
TUserdefvarDialog& UserdefvarDialog();

}  // namespace vt
