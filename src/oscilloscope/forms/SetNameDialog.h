// The name dialog "Set Oscilloscope Name": a recording's name and comment. One instance
// serves the whole program and keeps its texts between uses; the windows fill it before
// they show it. AskRecordingProperties and SetRecordingProperties are the rename every
// window and the commander's tree share.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <optional>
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

// A recording's name and comment as the user gave them.
struct TRecordingProperties {
  std::string Name;
  std::string Comment;
};

// The name dialog filled from Client, or as the last use left it without one: what the
// user gave on OK; none when cancelled or when the recording went while it was open.
// Asked before a service's turn is requested: nothing of the service is held meanwhile.
std::optional<TRecordingProperties> AskRecordingProperties(const TOsciClient* Client, bool KeepEmptyLast);
// The recording takes the name (made unique) and the comment in one update of its
// service's provider; false when it has no service.
bool SetRecordingProperties(TOsciClient& Client, const TRecordingProperties& Properties);
// Both in turn; false when cancelled or gone.
bool EditRecordingProperties(TOsciClient& Client, bool KeepEmptyLast);

}  // namespace vt
