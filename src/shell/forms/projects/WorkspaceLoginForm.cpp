// The workspace login window; see WorkspaceLoginForm.h.
#include "shell/forms/projects/WorkspaceLoginForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "runtime/coding/Conversions.h"

namespace vt {

// Asks for a user name and password and stores them in the device the caller has put into Device.
// Start either opens the window modally or, with the check box ticked, goes straight to SavePW,
// which writes the edits' current texts. The edits keep their texts between calls, so one form has
// to serve all drives that share a login.
TPWDialogForm::TPWDialogForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("PWDialogForm");
  setWindowTitle("Login");
  DeviceInfo = new QLabel(this);
  DeviceInfo->setObjectName("DeviceInfo");
  UsernameEdit = new QLineEdit("User", this);
  UsernameEdit->setObjectName("UsernameEdit");
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setObjectName("PasswordEdit");
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet("lineedit-password-character: 42");  // '*'
  UseforallChBox = new QCheckBox("Use same User/Pass for all drives", this);
  UseforallChBox->setObjectName("UseforallChBox");
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, [this] { SavePW(); });
  auto* fields = new QFormLayout;
  fields->addRow("User:", UsernameEdit);
  fields->addRow("Password:", PasswordEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DeviceInfo);
  layout->addLayout(fields);
  layout->addWidget(UseforallChBox);
  layout->addWidget(OKBtn, 0, Qt::AlignRight);
  setFixedWidth(300);
}

void TPWDialogForm::Start() {
  if (UseforallChBox->isChecked()) return SavePW();
  // Ticked before the window opens, so the user can still untick it and be asked again for the
  // next drive.
  if (firstFlag) {
    UseforallChBox->setChecked(true);
    firstFlag = false;
  }
  exec();
}

void TPWDialogForm::SavePW() {
  // With the device gone the texts are dropped, but the dialog still ends as accepted.
  if (Device) {
    Device->SetStrVar(u"UserName", FromQString(UsernameEdit->text()));
    Device->SetStrVar(u"Password", FromQString(PasswordEdit->text()));
  }
  accept();
}

void TPWDialogForm::showEvent(QShowEvent* Event) {
  if (Device) {
    // An Ethernet device is shown with its IP address, since "ETH" alone would not tell two drives
    // apart.
    const WideString port = Device->GetStrVar(u"PortName");
    DeviceInfo->setText(port == u"ETH"
                            ? "ETH " + QString::fromStdString(IntToIPStr(static_cast<std::uint32_t>(Device->DeviceIP)))
                            : ToQString(port));
  }
  QDialog::showEvent(Event);
}

}  // namespace vt
