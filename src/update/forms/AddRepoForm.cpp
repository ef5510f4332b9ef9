// The repository dialog; see AddRepoForm.h.
#include "update/forms/AddRepoForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/NumberText.h"
#include "ui/forms/NamedControl.h"
#include "update/forms/HandlerGuard.h"

namespace vt {

// Edits one repository record through five line edits. EditRepo copies the record RepoObj points
// to into them, Ok checks the texts and writes them back, and Cancel clears the edits and leaves
// the record alone. RepoObj must be set before EditRepo or Ok runs, since both dereference it.
// Both buttons run inside Guarded, so an exception in a handler ends as the AddRepo error text.
TAddRepo::TAddRepo(QWidget* Parent) : QDialog(Parent) {
  setObjectName("AddRepo");
  setWindowTitle("Add new repository");
  setProperty("HelpKeyword", "Update_motor_files_addrepo");
  auto* fields = new QFormLayout;
  const auto edit = [&](const char* Name, const char* Label) {
    auto* edit = Named(new QLineEdit(this), Name);
    edit->setMinimumWidth(320);
    fields->addRow(Label, edit);
    return edit;
  };
  RepoNameEdt = edit("RepoNameEdt", "Repository Name:");
  URLEdt = edit("URLEdt", "URL:");
  UserNameEdt = edit("UserNameEdt", "Username:");
  PasswordEdt = edit("PasswordEdt", "Password:");
  PasswordEdt->setEchoMode(QLineEdit::Password);
  DateEdt = edit("DateEdt", "Update Date:");
  OkBtn = Named(new QPushButton("Ok", this), "OkBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, [this] { Guarded(AddRepoErrorCode, [this] { OkBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Guarded(AddRepoErrorCode, [this] { CancelBtnClick(); }); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
}

void TAddRepo::ClearEdts() {
  for (QLineEdit* edit : {RepoNameEdt, URLEdt, UserNameEdt, PasswordEdt, DateEdt}) edit->clear();
}

// The date is shown as a plain whole number, the form OkBtnClick parses back.
void TAddRepo::EditRepo() {
  RepoNameEdt->setText(AnsiToQString(RepoObj->Name));
  URLEdt->setText(AnsiToQString(RepoObj->URL));
  UserNameEdt->setText(AnsiToQString(RepoObj->UserName));
  PasswordEdt->setText(AnsiToQString(RepoObj->Password));
  DateEdt->setText(QString::number(RepoObj->Date));
}

// All or nothing: the four texts are checked before the first assignment, so a refused text leaves
// the record untouched and the dialog open for correction.
void TAddRepo::OkBtnClick() {
  const AnsiString fields[] = {QStringToAnsi(RepoNameEdt->text()), QStringToAnsi(URLEdt->text()),
                               QStringToAnsi(UserNameEdt->text()), QStringToAnsi(PasswordEdt->text())};
  // A ";" or a control character would break the list file's line apart.
  for (const AnsiString& field : fields)
    if (!RepoFieldStorable(field)) {
      ShowMessage(u"A repository's texts cannot hold \";\" or special characters.");
      return;
    }
  RepoObj->Name = fields[0];
  RepoObj->URL = fields[1];
  RepoObj->UserName = fields[2];
  RepoObj->Password = fields[3];
  // A text that is no whole number is not refused but stored as 0: "12" gives 12, "abc" gives 0.
  RepoObj->Date = TryParseWhole<std::int32_t>(QStringToAnsi(DateEdt->text())).value_or(0);
  done(1);
}

// The result 2 is neither Accepted (1) nor Rejected (0, from Esc), so callers must test for 1, not
// for nonzero.
void TAddRepo::CancelBtnClick() {
  ClearEdts();
  done(2);
}

}  // namespace vt
