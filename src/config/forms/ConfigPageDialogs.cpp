// The leave-page dialog and the move warning; see ConfigPageDialogs.h.
#include "config/forms/ConfigPageDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/ConfigService.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Shown when the service reports changed control parameters. The question it ends with is answered
// by the Old Values and New Values buttons, which FormShow makes visible along with this text.
const char* const ChangedText =
    "You leave the Config Service Page. Vorlixt-Talk will switch off the motor. You have changed the Control "
    "Parameter, do you want to  to set the new value or reset the drive to the old values?";
const char* const UnchangedText = "You leave the Config Service Page. Vorlix-Talk will switch of the motor.";
const char* const MoveWarningText =
    "With this action the motor will move. Are you shure  the movment is correct defined and nothing  is in the "
    "way of the movement.";

// The dashes are a placeholder from construction; FormShow overwrites them at each showing.
QLabel* ValueLabel(QWidget* Parent, const char* Name) { return Named(new QLabel("---", Parent), Name); }

QString DialogNumber(double Value) { return QString::fromStdString(FloatToStr(Value)); }

}  // namespace

// ---- Leave-page dialog ----

TConfigPageCloseWindow::TConfigPageCloseWindow() {
  setObjectName("ConfigPageCloseWindow");
  setWindowTitle("Leave Config Service Warning");
  setModal(true);
  resize(534, 318);
  auto* layout = new QVBoxLayout(this);
  InfoLbl = Named(new QLabel(this), "InfoLbl");
  InfoLbl->setWordWrap(true);
  layout->addWidget(InfoLbl);
  SwitchOffChkBox = Named(new QCheckBox("Switch off the Motor", this), "SwitchOffChkBox");
  layout->addWidget(SwitchOffChkBox);
  auto* table = new QGridLayout;
  table->addWidget(new QLabel("Old", this), 0, 1);
  table->addWidget(new QLabel("New", this), 0, 2);
  const char* rows[] = {"P:", "D:", "I:"};
  OldPLbl = ValueLabel(this, "OldPLbl");
  OldDLbl = ValueLabel(this, "OldDLbl");
  OldILbl = ValueLabel(this, "OldILbl");
  NewPLbl = ValueLabel(this, "NewPLbl");
  NewDLbl = ValueLabel(this, "NewDLbl");
  NewILbl = ValueLabel(this, "NewILbl");
  QLabel* old[] = {OldPLbl, OldDLbl, OldILbl};
  QLabel* now[] = {NewPLbl, NewDLbl, NewILbl};
  // Grid row 0 holds the headings, so each value row sits one lower: the D row, i = 1, lands in
  // grid row 2 with its letter in column 0, the old value in column 1 and the new one in column 2.
  for (int i = 0; i < 3; ++i) {
    table->addWidget(new QLabel(rows[i], this), i + 1, 0);
    table->addWidget(old[i], i + 1, 1);
    table->addWidget(now[i], i + 1, 2);
  }
  table->setColumnMinimumWidth(1, 80);
  table->setColumnMinimumWidth(2, 80);
  table->setColumnStretch(3, 1);
  layout->addLayout(table);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OldValuesBtn = Named(new QPushButton("Old Values", this), "OldValuesBtn");
  NewValuesBtn = Named(new QPushButton("New Values", this), "NewValuesBtn");
  OKBtn = Named(new QPushButton("OK", this), "OKBtn");
  for (QPushButton* b : {OldValuesBtn, NewValuesBtn, OKBtn}) {
    // Without auto-default, Enter does not pick one of these buttons by itself; each of them can
    // switch the motor off.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  // The reset is asked for before the switch-off, while FConfigService is still set; after it the
  // path is the same as for the other two buttons.
  connect(OldValuesBtn, &QPushButton::clicked, this, [this] {
    if (FConfigService) FConfigService->ResetControlParameter();
    StopMotorClose();
  });
  connect(NewValuesBtn, &QPushButton::clicked, this, [this] { StopMotorClose(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { StopMotorClose(); });
}

// exec() runs its own event loop, so the service goes on working while the dialog is open. A
// second call in that time returns at once and leaves the first service bound. The pointer is kept
// just for the length of exec(), whichever way the dialog closes.
void TConfigPageCloseWindow::ShowFor(TConfigService* Service) {
  if (isVisible()) return;
  FConfigService = Service;
  exec();
  FConfigService = nullptr;
}

// A call for a service other than the one being shown is ignored, so the end of one drive's
// service cannot close the dialog open for another.
void TConfigPageCloseWindow::CloseFor(const TConfigService* Service) {
  if (!isVisible() || FConfigService != Service) return;
  FConfigService = nullptr;  // the service may be on its way out
  accept();
}

// The contents are filled anew at each showing, because the one dialog serves all services.
// FConfigService has to be set before this runs, which ShowFor does ahead of exec().
void TConfigPageCloseWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

// OK, a reject and the window's close button all end here, which makes it the one place to undo
// the wait cursor StopMotorClose sets. If no override cursor is set, the restore has no effect.
void TConfigPageCloseWindow::done(int Result) {
  // Whoever closes it, the hourglass goes.
  QApplication::restoreOverrideCursor();
  QDialog::done(Result);
}

void TConfigPageCloseWindow::SetButtonsEnabled(bool Enabled) {
  for (QPushButton* b : {OldValuesBtn, NewValuesBtn, OKBtn}) b->setEnabled(Enabled);
}

// Undoes what the last use left behind: the tick is set again and the buttons StopMotorClose
// disabled are enabled. With unchanged gains the six values stay "----" and OK is the one button
// shown; with changed gains OK gives way to Old Values and New Values.
void TConfigPageCloseWindow::FormShow() {
  SwitchOffChkBox->setChecked(true);
  SetButtonsEnabled(true);
  const bool changed = FConfigService && FConfigService->ControlParChanged();
  InfoLbl->setText(changed ? ChangedText : UnchangedText);
  QLabel* old[] = {OldPLbl, OldDLbl, OldILbl};
  QLabel* now[] = {NewPLbl, NewDLbl, NewILbl};
  for (int i = 0; i < 3; ++i) {
    old[i]->setText("----");
    now[i]->setText("----");
  }
  if (changed) {
    const TControlParameter& o = FConfigService->FOrigContValues;
    const TControlParameter& n = FConfigService->NewControlPar;
    const double oldValues[] = {o.PValue, o.DValue, o.IValue};
    const double newValues[] = {n.PValue, n.DValue, n.IValue};
    for (int i = 0; i < 3; ++i) {
      old[i]->setText(DialogNumber(oldValues[i]));
      now[i]->setText(DialogNumber(newValues[i]));
    }
  }
  OKBtn->setVisible(!changed);
  OldValuesBtn->setVisible(changed);
  NewValuesBtn->setVisible(changed);
}

// The switch-off always takes control first, even when the page never took it.
void TConfigPageCloseWindow::StopMotorClose() {
  // The dialog may stay open for a while after the click, so the buttons are locked to keep the
  // sequence below from being started twice.
  SetButtonsEnabled(false);
  // Without the tick, or without a service, there is no switch-off to wait for, and the dialog
  // closes at once.
  if (!SwitchOffChkBox->isChecked() || !FConfigService) return accept();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Control is requested before the enable is withdrawn, each with its own update call, so the
  // order of these two pairs matters.
  FConfigService->TuningParameter.TakeControl = true;
  FConfigService->UpdateTakeControl();
  FConfigService->TuningParameter.Enable = false;
  FConfigService->UpdateTParameter();
  // Marks the switch-off as still running. The dialog is deliberately not accepted here: it waits,
  // with the hourglass, until CloseFor is called for this service or the user closes it.
  FConfigService->FStopFinished = false;
}

// ---- Move warning ----

TMoveWarningForm::TMoveWarningForm() {
  setObjectName("MoveWarningForm");
  setWindowTitle("Warning");
  setModal(true);
  resize(434, 161);
  auto* layout = new QVBoxLayout(this);
  auto* text = Named(new QLabel(MoveWarningText, this), "WarningLbl");
  text->setWordWrap(true);
  layout->addWidget(text);
  DisableWarningChkBox = Named(new QCheckBox("Do not show this warning again.", this), "DisableWarningChkBox");
  layout->addWidget(DisableWarningChkBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKBtn = Named(new QPushButton("OK", this), "OKBtn");
  CancelBtn = Named(new QPushButton("Cancel", this), "CancelBtn");
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Cancel and closing the window both count as a refusal.
bool TMoveWarningForm::ShowModal() { return exec() == QDialog::Accepted; }

// The tick is taken over for every result, so it also counts when the user cancels the move.
void TMoveWarningForm::done(int Result) {
  FDisableWarning = DisableWarningChkBox->isChecked();
  QDialog::done(Result);
}

}  // namespace vt
