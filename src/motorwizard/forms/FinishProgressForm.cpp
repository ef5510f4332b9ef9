// See FinishProgressForm.h.
#include "motorwizard/forms/FinishProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "motorwizard/MotorWizardManager.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {
// Often enough for a bar that moves with each parameter on a slow line.
constexpr int FollowMs = 100;
}  // namespace

// The manager is kept by reference and must outlive this window. The timer is only connected here;
// Start sets it running.
TFinishProgressForm::TFinishProgressForm(QWidget* Parent, const TMotWizManager& Manager)
    : QDialog(Parent), FManager(Manager) {
  setObjectName("FinishProgressForm");
  setWindowTitle("Motor Wizard");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Named(new QLabel("Writing the parameters to the drive ...", this), "FinishProgressLabel"));
  ProgressBar = Named(new QProgressBar(this), "FinishProgressBar");
  ProgressBar->setRange(0, 100);
  layout->addWidget(ProgressBar);
  setMinimumWidth(320);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Follow(); });
}

// Call it after the manager's Finish has begun, since a cleared finish flag is taken as already
// ended. The bar goes back to 0 first, so the window can serve another run.
void TFinishProgressForm::Start() {
  ProgressBar->setValue(0);
  if (!FManager.FFinishFlag) return;  // ended within Finish
  show();
  FTimer.start(FollowMs);
}

// Polls the manager every FollowMs. Once the flag drops, the timer stops and the window is hidden,
// not destroyed, at most about one interval late.
void TFinishProgressForm::Follow() {
  if (FManager.FFinishFlag) {
    ProgressBar->setValue(FManager.FinishPercent());
    return;
  }
  FTimer.stop();
  hide();
}

}  // namespace vt
