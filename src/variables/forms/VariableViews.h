// The variable views and dialogs of the program: the section list (the view of every
// variable service's node), the variable list (the view of every section's node), the
// input dialog and the user-variable dialog, each one for the whole program.
//
// Threads: the GUI thread only.
#pragma once

#include <functional>

#include "platform/TextConversion.h"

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

// Asks for a line of text under Caption, Text the start text; true with the text typed
// when confirmed, false (Text as it was) when cancelled. The default runs the one input
// dialog modally; a headless run puts its own answer here, an empty handler restores it.
using TInputQueryHandler = std::function<bool(const WideString& Caption, WideString& Text)>;
bool InputQuery(const WideString& Caption, WideString& Text);
void SetInputQueryHandler(TInputQueryHandler Handler);
TUserdefvarDialog& UserdefvarDialog();

}  // namespace vt
