// The dialog "Time Difference": by how many ms a comparison draws its second recording
// earlier. One instance serves the whole program; its edit keeps the last text. A text
// that is no number ("." is the decimal separator) keeps the dialog open.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

class TTimeDifDlgForm : public QDialog {
 public:
  explicit TTimeDifDlgForm(QWidget* Parent = nullptr);

  // Reads the edit into AnswerDouble; a text that is no number says so and refuses.
  void TimeDifOkClick();
  // Refused while DoubleFlag is clear: the edit's text is selected for a new try.
  bool FormCloseQuery();
  void done(int Result) override;

  QLabel* TimeDifLabel;
  QLineEdit* DeltatimeEdit;
  QPushButton* TimeDifOk;
  QPushButton* TimeDifCancel;
  bool DoubleFlag = true;
  double AnswerDouble = 0;

 protected:
  void showEvent(QShowEvent* Event) override;
};

TTimeDifDlgForm& TimeDifDlgForm();
void FreeTimeDifDlgForm();
// The dialog shown modally: the time in ms, none when cancelled.
std::optional<double> AskTimeDifference();

}  // namespace vt
