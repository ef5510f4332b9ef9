// The login time-out window; see TimeoutSettingsForm.h.
#include "shell/forms/devices/TimeoutSettingsForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "comm/SharedLinkState.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "ui/forms/DialogButtons.h"

namespace vt {

namespace {

// Lets the user choose the login time-out and keeps the choice in Value until OK applies it.
// Beforshow loads Value from the time-out in force and must be used to open the window, as a plain
// show() would leave an old choice standing. The radio buttons and the edit change only Value, so
// Cancel can simply hide the window.
constexpr std::int32_t DefaultLogin = 250;
constexpr std::int32_t TwoSeconds = 2000;
// The least custom time-out: the drive link's shortest answer time-out.
constexpr std::int32_t LeastCustom = 2000;

}  // namespace

TTimeout_Settings::TTimeout_Settings(QWidget* Parent) : QDialog(Parent) {
  setObjectName("Timeout_Settings");
  setWindowTitle("Timeout Settings");
  DefaultTimeout = new QRadioButton("Default 250ms", this);
  DefaultTimeout->setObjectName("DefaultTimeout");
  Timeout_2s = new QRadioButton("2s", this);
  Timeout_2s->setObjectName("Timeout_2s");
  TimeoutCustom = new QRadioButton("Custom Timeout [ms]", this);
  TimeoutCustom->setObjectName("TimeoutCustom");
  TimeoutEdit = new QLineEdit("5000", this);
  TimeoutEdit->setObjectName("TimeoutEdit");
  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  // clicked comes from the user's action and not from setChecked, so Beforshow can choose a button
  // without changing Value.
  connect(DefaultTimeout, &QRadioButton::clicked, this, [this] { Value = DefaultLogin; });
  connect(Timeout_2s, &QRadioButton::clicked, this, [this] { Value = TwoSeconds; });
  connect(TimeoutCustom, &QRadioButton::clicked, this, [this] { CustomClick(); });
  // editingFinished comes with Enter or when the edit loses the focus, not with each digit, so a
  // half-typed number is not refused.
  connect(TimeoutEdit, &QLineEdit::editingFinished, this, [this] { TimeoutEditExit(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);
  auto* choices = new QGridLayout;
  choices->addWidget(DefaultTimeout, 0, 0);
  choices->addWidget(Timeout_2s, 1, 0);
  choices->addWidget(TimeoutCustom, 2, 0);
  choices->addWidget(TimeoutEdit, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addLayout(buttons);
}

// A time-out of 3000 matches neither fixed choice and selects the custom button with "3000" in the
// edit. For 250 and 2000 the edit keeps its earlier text.
void TTimeout_Settings::Beforshow() {
  Value = loginTimeout;
  if (Value == DefaultLogin) {
    DefaultTimeout->setChecked(true);
  } else if (Value == TwoSeconds) {
    Timeout_2s->setChecked(true);
  } else {
    TimeoutCustom->setChecked(true);
    TimeoutEdit->setText(QString::number(Value));
  }
  show();
}

void TTimeout_Settings::CustomClick() {
  if (const auto number = TryStrToInt64(QStringToAnsi(TimeoutEdit->text()))) {
    Value = static_cast<std::int32_t>(*number);
    return;
  }
  ShowMessage(u"The value shout be a number greater equal than 2000");
}

void TTimeout_Settings::TimeoutEditExit() {
  const auto number = TryStrToInt64(QStringToAnsi(TimeoutEdit->text()));
  // The upper bound keeps the cast to 32 bits from changing the number. A text of "1500" fails the
  // lower one: the message appears, and Value and the edit become 2000.
  if (number && *number >= LeastCustom && *number <= INT32_MAX) {
    Value = static_cast<std::int32_t>(*number);
    return;
  }
  ShowMessage(u"The value shout be a number greater or equal than 2000");
  Value = LeastCustom;
  TimeoutEdit->setText(QString::number(LeastCustom));
}

void TTimeout_Settings::OKClick() {
  ApplyLoginTimeout(Value);
  hide();
}

}  // namespace vt
