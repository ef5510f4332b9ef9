// The motor wizard's final write as the user sees it once the wizard window has closed: a
// small window with a bar of the parameters sent so far, open until the write has ended.
// The write is one transaction of the drive's parameters and goes to its end, so the
// window offers no cancel.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <QTimer>

class QProgressBar;

namespace vt {

class TMotWizManager;

class TFinishProgressForm final : public QDialog {
 public:
  TFinishProgressForm(QWidget* Parent, const TMotWizManager& Manager);

  // Shows the window while the manager's Finish runs; at once gone when it has ended.
  void Start();

  QProgressBar* ProgressBar;

 private:
  void Follow();

  const TMotWizManager& FManager;
  QTimer FTimer;  // only while the write runs
};

}  // namespace vt
