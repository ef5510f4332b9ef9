// The change-password dialog; see ChangePasswordDialog.h.
#include "config/forms/ChangePasswordDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/ConfigLimits.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Builds the form with its three masked fields and keeps OK in step with the two new-password
// fields. The constructor creates the controls and wires their signals, showEvent resets the form
// at every display, and PasswordChange runs after each edit of a new-password field. Nothing here
// verifies the current password: accepting only closes the dialog, and the typed texts stay in the
// public fields until the next show.
QLineEdit* PasswordEdit(QWidget* Parent, const char* Name) {
  auto* edit = Named(new QLineEdit(Parent), Name);
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet("lineedit-password-character: 42");  // '*'
  // Pasted text is cut at this length too. The explanation below spells out its 24 as plain text,
  // so both must change together.
  edit->setMaxLength(static_cast<int>(SafetyPasswordWidth));
  return edit;
}

}  // namespace

TChangePasswordDlg::TChangePasswordDlg(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ChangePasswordDlg");
  setWindowTitle("Change Password");
  resize(281, 274);
  Explanation = Named(new QPlainTextEdit(this), "Explanation");
  Explanation->setReadOnly(true);
  Explanation->setFrameShape(QFrame::NoFrame);
  Explanation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Explanation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Explanation->setFocusPolicy(Qt::NoFocus);
  Explanation->setPlainText(
      "Please enter the new password.\n\n- Password must contain from 1 to 24 \ncharacters.\n- Password is case "
      "sensitive.");
  CurrentPasswordEdt = PasswordEdit(this, "CurrentPasswordEdt");
  NewPasswordEdt = PasswordEdit(this, "NewPasswordEdt");
  ConfirmNewPasswordEdt = PasswordEdit(this, "ConfirmNewPasswordEdt");
  OKBtn = Named(new QPushButton("OK", this), "OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The current password is not watched, so leaving it empty does not disable OK.
  for (QLineEdit* edit : {NewPasswordEdt, ConfirmNewPasswordEdt})
    connect(edit, &QLineEdit::textChanged, this, [this] { PasswordChange(); });
  auto* fields = new QFormLayout;
  fields->addRow("Current Password:", CurrentPasswordEdt);
  fields->addRow("New Password:", NewPasswordEdt);
  fields->addRow("Confirm New Password:", ConfirmNewPasswordEdt);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Explanation);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  setTabOrder(CurrentPasswordEdt, NewPasswordEdt);
  setTabOrder(NewPasswordEdt, ConfirmNewPasswordEdt);
}

void TChangePasswordDlg::showEvent(QShowEvent* Event) {
  // Clearing a filled new-password field fires textChanged and so PasswordChange, which disables
  // OK; that is why OK is enabled after this loop.
  for (QLineEdit* edit : {CurrentPasswordEdt, NewPasswordEdt, ConfirmNewPasswordEdt}) edit->clear();
  // OK starts enabled; the first edit of either new field decides.
  OKBtn->setEnabled(true);
  CurrentPasswordEdt->setFocus();
  QDialog::showEvent(Event);
}

// Two empty fields are equal, hence the extra test for emptiness. "abc" with "abc" enables OK,
// "abc" with "Abc" disables it.
void TChangePasswordDlg::PasswordChange() {
  OKBtn->setEnabled(!NewPasswordEdt->text().isEmpty() && NewPasswordEdt->text() == ConfirmNewPasswordEdt->text());
}

}  // namespace vt
