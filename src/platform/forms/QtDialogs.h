// The window versions of the message box, the message dialog, the save and open dialogs,
// the message window and the beep (Qt Widgets):
// the program installs them once its application object exists. Also how every modal
// dialog runs: on top, and one question at a time.
#pragma once

#include <functional>

class QDialog;

namespace vt {

// Installs the handlers of Dialogs.h that show Qt windows. The dialog is named
// "MessageDlg"; its buttons carry the names "Yes", "No", "OK", "Cancel", "Abort",
// "Retry" and "Ignore", so that tests find and press them. The save dialog is named
// "SaveDialog", the open dialog "OpenDialog", a message window's face "MessageWindow".
void InstallQtDialogs();

// Runs Dialog modally, shown and raised above the other windows: a modal dialog that is
// not on the screen takes every click and gives the user nothing to answer.
int ExecShown(QDialog& Dialog);

// Runs Ask, which asks the user a modal question, as the one open question. While a
// question or another modal dialog is up, a request that would ask again (a burst of
// close requests, a command clicked twice) is folded into it: that dialog is shown and
// raised and Ask does not run. GUI thread only.
void AskAlone(const std::function<void()>& Ask);
// Whether a question or a modal dialog is up; when one is, it is raised.
bool FoldIntoOpenQuestion();

}  // namespace vt
