// The safety module's "Change Password" dialog: the current password, the new one and
// its confirmation, each at most 24 characters; OK only while the new password and its
// confirmation agree and are not empty. Showing it empties the three fields.
// GUI thread only.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class TChangePasswordDlg : public QDialog {
 public:
  explicit TChangePasswordDlg(QWidget* Parent = nullptr);

  QPlainTextEdit* Explanation;
  QLineEdit* CurrentPasswordEdt;
  QLineEdit* NewPasswordEdt;
  QLineEdit* ConfirmNewPasswordEdt;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void PasswordChange();
};

}  // namespace vt
