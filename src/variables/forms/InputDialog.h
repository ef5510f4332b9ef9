// The program's one-line text prompt: the caller sets the caption and the start text,
// runs it modally and reads the text back after OK. The section list asks with it for
// the name of a new section.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "platform/TextConversion.h"

class QLineEdit;
class QPushButton;

namespace vt {

class TInputDialog : public QDialog {
 public:
  explicit TInputDialog(QWidget* Parent = nullptr);

  // Modal; true when closed with OK, which takes the edit's text into FInputString.
  // Cancel leaves FInputString as it was.
  bool Execute();

  QLineEdit* EdInpStr;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  WideString FInputString;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
};

}  // namespace vt
