// The name dialog "Set Oscilloscope Name": a recording's name and comment. One instance
// serves the whole program and keeps its texts between uses; the windows fill it before
// they show it. EditRecordingProperties is the rename every window and the commander's
// tree share.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class TOsciClient;

class TSetNameDlg : public QDialog {
 public:
  explicit TSetNameDlg(QWidget* Parent = nullptr);

  // The memo's lines joined by CR LF, as a recording keeps its comment.
  std::string CommentText() const;

  QLineEdit* NameEdt;
  QPlainTextEdit* CommentMemo;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

TSetNameDlg& SetNameDlg();
void FreeSetNameDlg();

// The memo's lines of a comment: each ends before a CR, the LF after it is skipped; the
// text after the last CR is a line of its own when it is not empty, or always with
// KeepEmptyLast.
QStringList CommentLines(const std::string& Comment, bool KeepEmptyLast);

// The name dialog filled from Client; on OK the recording takes the name (made unique)
// and the comment in one update of its service's provider. False when cancelled.
bool EditRecordingProperties(TOsciClient& Client, bool KeepEmptyLast);

}  // namespace vt
