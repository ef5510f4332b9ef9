// The close question; see CloseDialog.h.
#include "shell/forms/commander/CloseDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/settings/Translations.h"

namespace vt {

namespace {

constexpr int LeastHeight = 140;

// The buttons are made without a caption, since showEvent sets the texts; done(Result) makes
// Result the return value of exec().
QPushButton* ResultButton(QDialog* Dialog, const char* Name, int Result) {
  auto* button = new QPushButton(Dialog);
  button->setObjectName(Name);
  QObject::connect(button, &QPushButton::clicked, Dialog, [Dialog, Result] { Dialog->done(Result); });
  return button;
}

}  // namespace

TCloseDlgForm::TCloseDlgForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("CloseDlgForm");
  setMinimumHeight(LeastHeight);
  QuestionLbl = new QLabel(this);
  QuestionLbl->setObjectName("QuestionLbl");
  QuestionLbl->setWordWrap(true);
  SaveBtn = ResultButton(this, "SaveBtn", mrSave);
  YesBtn = ResultButton(this, "YesBtn", mrYes);
  CancelBtn = ResultButton(this, "CancelBtn", mrCancel);
  // Enter answers with the button that closes nothing. Escape ends the dialog with 0, which is
  // none of the three results, so a caller must treat it like staying.
  CancelBtn->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {SaveBtn, YesBtn, CancelBtn}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(QuestionLbl, 1);
  layout->addLayout(buttons);
}

// Reading the texts here and not in the constructor lets a dialog that is kept follow a change of
// language. The button with the result mrCancel carries the text for No.
void TCloseDlgForm::showEvent(QShowEvent* Event) {
  QuestionLbl->setText(ToQString(GetInfoSysText(u"Msg_CloseWindow")));
  SaveBtn->setText(ToQString(GetInfoSysText(u"CloseWindowSave")));
  YesBtn->setText(ToQString(GetInfoSysText(u"Yes")));
  CancelBtn->setText(ToQString(GetInfoSysText(u"No")));
  setWindowTitle(ToQString(GetInfoSysText(u"CloseForm")));
  QDialog::showEvent(Event);
}

}  // namespace vt
