// The login information window and the installation of the login windows; see
// LoginInfoForm.h.
#include "devices/forms/LoginInfoForm.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>

#include "devices/LoginWindows.h"
#include "devices/forms/LoginMessageForm.h"

namespace vt {

// Shows the progress of a login in a read-only memo and connects the login services to their
// windows. InstallLoginWindows registers three handlers: a question opens a TLoginMsgForm and
// waits for its answer, while lines and text pieces go to the window InfoWindow returns. AddString
// and AppendText bring that window up when it is hidden, without blocking the login.
TLoginInfoForm::TLoginInfoForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("LoginInfoForm"));
  setWindowTitle(QStringLiteral("Login Info "));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  AbortBtn = new QPushButton(QStringLiteral("Abort"), this);
  AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  // OnAbort is tested at each click, so it may be set after construction. The window stays open,
  // leaving room for the outcome.
  connect(AbortBtn, &QPushButton::clicked, this, [this] {
    if (OnAbort) OnAbort();
  });
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AbortBtn);
  buttons->addWidget(CloseBtn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Memo1);
  layout->addLayout(buttons);
  resize(480, 280);
}

void TLoginInfoForm::showEvent(QShowEvent* Event) {
  // The fixed font is looked up when the window first shows: the program makes the
  // window at start, and many runs never log in through it.
  if (!std::exchange(FFixedFont, true)) Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QDialog::showEvent(Event);
}

void TLoginInfoForm::AddString(const WideString& AStr) {
  if (isHidden()) show();
  Memo1->appendPlainText(ToQString(AStr));
}

void TLoginInfoForm::AppendText(const WideString& Text) {
  if (isHidden()) show();
  // A cursor of its own leaves the user's selection and position in the memo alone. Inserting at
  // the end continues the last line, where appendPlainText would start a new one.
  QTextCursor cursor(Memo1->document());
  cursor.movePosition(QTextCursor::End);
  // With "found\rloading", "found" joins the last line and "loading" starts the next.
  cursor.insertText(ToQString(Text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void TLoginInfoForm::Clear() { Memo1->clear(); }

void InstallLoginWindows(std::function<TLoginInfoForm*()> InfoWindow) {
  SetTreeDialogHandler([](const TTreeDialogRequest& Request) {
    TLoginMsgForm form;
    form.Setup(Request);
    const TModalResult result = form.ShowModal();
    // The flag is read after the dialog has closed but while the form still exists; it is true
    // only when a download succeeded.
    return TTreeDialogResult{result, form.FNewOldReleasesFlag};
  });
  SetLoginInfoHandler([InfoWindow](const WideString& Line) {
    // The window is asked for again with each line, so the handler holds no pointer that could go
    // stale.
    if (TLoginInfoForm* window = InfoWindow()) window->AddString(Line);
  });
  SetLoginInfoAppendHandler([InfoWindow](const WideString& Text) {
    if (TLoginInfoForm* window = InfoWindow()) window->AppendText(Text);
  });
}

}  // namespace vt
