// The user and password window; see PasswordDialog.h.
#include "shell/forms/devices/PasswordDialog.h"
#include "ui/forms/DialogButtons.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vt {

// Asks for a user name, a masked password and, where wanted, a checksum, and hands the name and
// password back as wide strings. The caller sets the name, the length limits and the checksum
// before showing the dialog and reads the edits once OK has accepted it. Nothing is checked here:
// OK and Cancel just end the dialog with their result. The checksum row is visible until
// SetCRCEditVisibility hides it.
TPasswordDlg::TPasswordDlg(QWidget* Parent) : QDialog(Parent) {
  setObjectName("PasswordDlg");
  setWindowTitle("Switch User");
  InfoMsg = new QLabel(this);
  InfoMsg->setObjectName("InfoMsg");
  InfoMsg->setWordWrap(true);
  UserEdt = new QLineEdit(this);
  UserEdt->setObjectName("UserEdt");
  PasswordEdt = new QLineEdit(this);
  PasswordEdt->setObjectName("PasswordEdt");
  PasswordEdt->setEchoMode(QLineEdit::Password);
  PasswordEdt->setStyleSheet("lineedit-password-character: 42");  // '*'
  CRCLbl = new QLabel("Checksum:", this);
  CRCLbl->setObjectName("CRCLbl");
  CRCEdt = new QLineEdit(this);
  CRCEdt->setObjectName("CRCEdt");
  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* fields = new QFormLayout;
  fields->addRow("User:", UserEdt);
  fields->addRow("Password:", PasswordEdt);
  fields->addRow(CRCLbl, CRCEdt);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(InfoMsg);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  setFixedWidth(320);
}

WideString TPasswordDlg::GetUserName() const { return FromQString(UserEdt->text()); }
void TPasswordDlg::SetUserName(const WideString& Value) { UserEdt->setText(ToQString(Value)); }
WideString TPasswordDlg::GetPassword() const { return FromQString(PasswordEdt->text()); }
namespace {

// 0 is no limit, as the callers mean it (in Qt it would empty the edit): Qt's default.
constexpr int NoEditLimit = 32767;
// A length of 8 stays 8, while 0 and negative lengths become 32767.
int EditLimit(int Length) { return Length > 0 ? Length : NoEditLimit; }

}  // namespace

// QLineEdit cuts text it already holds down to a shorter limit.
void TPasswordDlg::SetUserStringLength(int Length) { UserEdt->setMaxLength(EditLimit(Length)); }
void TPasswordDlg::SetPassStringLength(int Length) { PasswordEdt->setMaxLength(EditLimit(Length)); }

// The label has to follow the edit, or its caption would stand alone in the row.
void TPasswordDlg::SetCRCEditVisibility(bool Visible) {
  CRCEdt->setVisible(Visible);
  CRCLbl->setVisible(Visible);
}

void TPasswordDlg::SetCRCText(const WideString& Text) { CRCEdt->setText(ToQString(Text)); }

// Clearing at the show rather than at the close keeps the password readable after OK. The user
// name and checksum keep what the caller set.
void TPasswordDlg::showEvent(QShowEvent* Event) {
  PasswordEdt->clear();
  QDialog::showEvent(Event);
}

}  // namespace vt
