// The time difference dialog; see TimeDifferenceDialog.h.
#include "oscilloscope/forms/TimeDifferenceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "platform/Dialogs.h"
#include "runtime/objects/SoleInstance.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"

namespace vt {

// Asks for a time in milliseconds and closes on OK once the text has been read as a number. The
// closing of the dialog passes through done, which has TimeDifOkClick parse the edit and then asks
// FormCloseQuery for leave. DoubleFlag carries the verdict between the two, and AnswerDouble the
// number to AskTimeDifference.
TTimeDifDlgForm& TimeDifDlgForm() {
  return MadeSoleInstance<TTimeDifDlgForm>();
}

void FreeTimeDifDlgForm() { SoleInstance<TTimeDifDlgForm>().reset(); }

std::optional<double> AskTimeDifference() {
  TTimeDifDlgForm& dialog = TimeDifDlgForm();
  if (dialog.exec() != mrOk) return std::nullopt;
  // Belongs to the text just confirmed, because done lets mrOk through after a successful parse.
  return dialog.AnswerDouble;
}

TTimeDifDlgForm::TTimeDifDlgForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("TimeDifDlgForm");
  setWindowTitle("Time Difference");
  setModal(true);
  resize(400, 200);
  auto* layout = new QVBoxLayout(this);
  TimeDifLabel = Named(new QLabel("What is the time difference in ms between Plot1 and Plot2?\r\n"
                                  "The Plot2 would be shifted in the left direction about this value:",
                                  this),
                       "TimeDifLabel");
  TimeDifLabel->setWordWrap(true);
  DeltatimeEdit = Named(new QLineEdit("0", this), "DeltatimeEdit");
  layout->addWidget(TimeDifLabel);
  layout->addWidget(DeltatimeEdit);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  TimeDifOk = ResultButton(this, "TimeDifOk", "Ok", mrOk);
  TimeDifCancel = ResultButton(this, "TimeDifCancel", "Cancel", mrCancel);
  TimeDifOk->setDefault(true);
  buttons->addWidget(TimeDifOk);
  buttons->addWidget(TimeDifCancel);
  layout->addLayout(buttons);
}

// Each showing starts with closing allowed.
void TTimeDifDlgForm::showEvent(QShowEvent* Event) {
  DoubleFlag = true;
  QDialog::showEvent(Event);
}

void TTimeDifDlgForm::TimeDifOkClick() {
  bool number = false;
  // The C locale, without group separators: "2,5" is no number.
  const double value = DeltatimeEdit->text().trimmed().toDouble(&number);
  // " 2.5 " gives 2.5; an empty text fails like letters do and leaves AnswerDouble unchanged.
  if (number) {
    AnswerDouble = value;
    return;
  }
  DoubleFlag = false;
  ShowMessage(u"This is not a correct Value");
}

bool TTimeDifDlgForm::FormCloseQuery() {
  if (DoubleFlag) return true;
  DeltatimeEdit->setFocus();
  DeltatimeEdit->selectAll();
  // One refusal per failed parse: with the flag set again, Cancel can close the dialog next.
  DoubleFlag = true;
  return false;
}

// QDialog's accept and reject end here too. Parsing comes first, as it decides whether the query
// refuses; results other than mrOk skip it.
void TTimeDifDlgForm::done(int Result) {
  if (Result == mrOk) TimeDifOkClick();
  if (FormCloseQuery()) QDialog::done(Result);
}

}  // namespace vt
