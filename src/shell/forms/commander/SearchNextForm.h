// The result dialog of the commander's caption search: one match at a time (its kind,
// caption, tree path and UPID), and the user goes to it (OK), stops (Cancel), or steps to
// the next or the previous match.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "platform/TextConversion.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

// The results beside OK and Cancel, as the caption search reads them.
constexpr int SearchFindNext = 5;
constexpr int SearchFindPrevious = 4;

class TSearchNextForm : public QDialog {
 public:
  explicit TSearchNextForm(QWidget* Parent = nullptr);

  // Shows the match modally; the result of the button that closed the dialog.
  int ShowMatch(const AnsiString& Type, const AnsiString& Caption, const AnsiString& Path, const AnsiString& UPID);

  QLabel* TypeLbl;
  QLineEdit* CaptionEdit;
  QLineEdit* PathEdit;
  QLineEdit* UPIDEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* FindNextBtn;
  QPushButton* FindPrevBtn;
};

}  // namespace vt
