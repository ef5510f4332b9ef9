// The software-update windows; see SoftwareUpdateForms.h.
#include "update/forms/SoftwareUpdateForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/forms/NamedControl.h"
#include "update/UpdateHost.h"

namespace vt {

// Two dialogs that pass the user's decision on and download nothing themselves. The first answers
// through its result, 2 for Button2 and 6 for Button3, and writes the check box straight to the
// host's setting. The second raises DownloadAbortRequest in the host, by its button or by closing;
// neither dialog clears that flag, so it stays raised until other code resets it.
TSoftwareUploadForm::TSoftwareUploadForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SoftwareUploadForm");
  setWindowTitle("Software-Update");
  setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
  Image1 = Named(new QLabel(this), "Image1");
  Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_BrowserReload).pixmap(33, 33));
  Image1->setFixedSize(33, 33);
  Label1 = Named(new QLabel(this), "Label1");
  QFont headline = Label1->font();
  headline.setBold(true);
  headline.setPointSizeF(headline.pointSizeF() * 1.3);
  Label1->setFont(headline);
  Memo1 = Named(new QPlainTextEdit(this), "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  CheckBox1 = Named(new QCheckBox("Check for updates at program startup", this), "CheckBox1");
  Button2 = Named(new QPushButton("No,  thanks", this), "Button2");
  Button3 = Named(new QPushButton("Download the new version", this), "Button3");
  // clicked comes from the user only, not from setChecked, so loading the box in showEvent writes
  // nothing back. A null pointer means there is no setting to change.
  connect(CheckBox1, &QCheckBox::clicked, this, [](bool Checked) {
    if (std::int32_t* setting = UpdateHost().AutoCheckForSoftwareUpdates) *setting = Checked ? 1 : 0;
  });
  connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
  connect(Button3, &QPushButton::clicked, this, [this] { done(6); });
  auto* head = new QHBoxLayout;
  head->addWidget(Image1);
  head->addWidget(Label1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CheckBox1);
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
  setFixedSize(645, 349);
}

void TSoftwareUploadForm::showEvent(QShowEvent* Event) {
  const std::int32_t* setting = UpdateHost().AutoCheckForSoftwareUpdates;
  // Read at each show, as the setting may have changed meanwhile. A missing setting or a value
  // other than 1 leaves the box unticked.
  CheckBox1->setChecked(setting && *setting == 1);
  QDialog::showEvent(Event);
}

TSWUploadProgressForm::TSWUploadProgressForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SWUploadProgressForm");
  setWindowTitle("Download Progress");
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  // The bar expects percent, from 0 to 100.
  ProgressBar1->setRange(0, 100);
  Button1 = Named(new QPushButton("Cancel Download", this), "Button1");
  // Only raises the flag; the window stays open until it is closed elsewhere.
  connect(Button1, &QPushButton::clicked, this, [] { UpdateHost().DownloadAbortRequest = true; });
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ProgressBar1);
  layout->addLayout(row);
  setFixedSize(634, 85);
}

void TSWUploadProgressForm::closeEvent(QCloseEvent* Event) {
  // Each close event counts as an abort, also one caused by close() from the program after a
  // finished download.
  UpdateHost().DownloadAbortRequest = true;
  QDialog::closeEvent(Event);
}

}  // namespace vt
