// The "Default parameters" wait window: it blocks the user while a device's parameter
// service runs the default procedure, and closes itself on the first tick after the
// service's defaults flag drops, or after FTimeout + 1 ticks. A time-out only releases
// the user; the procedure on the drive goes on. The user cannot close it.
//
// Threads: the GUI thread only; the ticks come from the GUI thread's event loop, in
// which the default script runs as a task of the main scheduler.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "runtime/objects/FreedNotice.h"
#include "ui/ImageList.h"

class QLabel;

namespace vt {

class TDevice;

// The wait window's clock: OnTick every DefaultsWaitTick while started. The program's
// clock is a Qt timer; tests tick by hand.
class TBlockClock {
 public:
  virtual ~TBlockClock() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  std::function<void()> OnTick;
};

class TParDefBlockerForm : public QDialog {
 public:
  // Named "ParDefBlockerForm"; without Clock the timer "BlockTimer" ticks. Hidden: the
  // clock stopped, FCloseFlag set, no device.
  explicit TParDefBlockerForm(std::unique_ptr<TBlockClock> Clock = nullptr, QWidget* Parent = nullptr);
  ~TParDefBlockerForm() override;

  // One tick: counts it; while Device's parameter service holds its defaults flag and
  // FCounter does not exceed FTimeout the signal's picture alternates (1 on odd counts),
  // else the window closes and the clock stops.
  void BlockTimerTimer();
  // Escape: refused while waiting.
  void reject() override;

  // Set by the caller before showing the window; none once freed (logged out), which
  // ends the wait at the next tick.
  TFreedPtr<TDevice> Device;
  // The longest wait, in ticks.
  int FTimeout = 0;
  bool FCloseFlag = true;
  int FCounter = 0;
  TImageList SignalList;

 protected:
  // Starts the clock, counts from 0, shows picture 0 and the language text of
  // "BlockDefaultParameter".
  void showEvent(QShowEvent* Event) override;
  // Refused while waiting.
  void closeEvent(QCloseEvent* Event) override;
  // A hidden window does not tick.
  void hideEvent(QHideEvent* Event) override;

 private:
  void ShowSignal(int Picture);

  std::unique_ptr<TBlockClock> BlockTimer;
  QLabel* InfoLbl;
  QLabel* Signal;
};

}  // namespace vt
