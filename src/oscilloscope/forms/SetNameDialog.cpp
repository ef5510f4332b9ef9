// The name dialog; see SetNameDialog.h.
#include "oscilloscope/forms/SetNameDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "devices/ModelTree.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/tasks/Services.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"

namespace vt {

// Asks for a recording's name and comment and writes the answer back through the recording's
// service. EditRecordingProperties runs the two halves in turn: AskRecordingProperties fills and
// shows the shared dialog, then SetRecordingProperties applies what it returned. A comment is
// split into lines for the memo and joined with CR LF again on the way back.
TSetNameDlg& SetNameDlg() {
  return MadeSoleInstance<TSetNameDlg>();
}

void FreeSetNameDlg() { SoleInstance<TSetNameDlg>().reset(); }

TSetNameDlg::TSetNameDlg(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SetNameDlg");
  setWindowTitle("Set Oscilloscope Name");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  NameEdt = Named(new QLineEdit("Untitled", this), "NameEdt");
  CommentMemo = Named(new QPlainTextEdit(this), "CommentMemo");
  fields->addRow("Name:", NameEdt);
  fields->addRow("Comment:", CommentMemo);
  layout->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = ResultButton(this, "OKBtn", "OK", mrOk);
  CancelBtn = ResultButton(this, "CancelBtn", "Cancel", mrCancel);
  OKBtn->setDefault(true);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  resize(360, 220);
}

// The memo's text separates lines with LF alone: "a\nb" becomes "a\r\nb", with no line end added
// after the last line.
std::string TSetNameDlg::CommentText() const {
  return CommentMemo->toPlainText().replace('\n', "\r\n").toStdString();
}

QStringList CommentLines(const std::string& Comment, bool KeepEmptyLast) {
  QStringList lines;
  std::size_t start = 0;
  // For "a\r\nb" the CR is at 1, so "a" is stored, start becomes 3 and "b" is left as the last
  // line.
  for (std::size_t cr = Comment.find('\r'); cr != std::string::npos; cr = Comment.find('\r', start)) {
    lines << QString::fromStdString(Comment.substr(start, cr - start));
    start = cr + 2;
  }
  // After a CR at the very end, start lies beyond the text, where substr would throw; the last
  // line is then empty.
  const std::string last = start < Comment.size() ? Comment.substr(start) : std::string();
  if (!last.empty() || KeepEmptyLast) lines << QString::fromStdString(last);
  return lines;
}

std::optional<TRecordingProperties> AskRecordingProperties(const TOsciClient* Client, bool KeepEmptyLast) {
  TSetNameDlg& dialog = SetNameDlg();
  if (Client) {
    dialog.NameEdt->setText(QString::fromStdString(Client->FName));
    dialog.CommentMemo->setPlainText(CommentLines(Client->FComment, KeepEmptyLast).join('\n'));
  }
  // Freed while the dialog is open (removed in another window, logged out), the recording
  // closes it unanswered.
  const TFreedWatch<TOsciClient> watch([&](const TOsciClient* Recording) {
    // Compares the addresses without touching the recording, which is being freed. The rejection
    // ends exec, so the caller gets no answer.
    if (Recording == Client) dialog.reject();
  });
  if (TLookAgain(Client).Run([&] { return dialog.exec(); }) != mrOk) return std::nullopt;
  return TRecordingProperties{dialog.NameEdt->text().toStdString(), dialog.CommentText()};
}

bool SetRecordingProperties(TOsciClient& Client, const TRecordingProperties& Properties) {
  TOsciService* service = Client.FOsciService;
  if (!service) return false;
  TUpdateBracket<TServiceProvider> bracket(&service->Provider());
  // Looked up before the renaming: the old name finds the recording, and the index then leads the
  // comment to the same one whatever name it received.
  const int index = service->GetClientIndex(Client.FName);
  service->SetClientName(Properties.Name, index);
  service->SetClientComment(Properties.Comment, index);
  return true;
}

bool EditRecordingProperties(TOsciClient& Client, bool KeepEmptyLast) {
  // Checked first, so that the user is not asked for an answer that could not be stored.
  if (!Client.FOsciService) return false;
  const std::optional<TRecordingProperties> properties = AskRecordingProperties(&Client, KeepEmptyLast);
  // The order matters: without properties the recording may be gone, and Client must not be used
  // any more.
  return properties && SetRecordingProperties(Client, *properties);
}

}  // namespace vt
