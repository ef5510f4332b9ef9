// See GuardedApplication.h.
#include "runtime/forms/GuardedApplication.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/Dialogs.h"
#include "runtime/RuntimeLimits.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/QtSchedulerBridge.h"

namespace vt {

TGuardedApplication::TGuardedApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TGuardedApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    HandleCurrentException();
    // The event counts as handled: nothing else should act on it half done.
    return true;
  }
}

void HandleCurrentException() {
  const AnsiString text = CurrentExceptionText();
  LogError(text);
  // The box itself must not end the program either.
  try {
    ShowMessage(AnsiToWide(text));
  } catch (...) {
    LogError(CurrentExceptionText());
  }
}

namespace {

// Opens the idle checks' pass only when an event has been delivered since the last pass
// that did not come of the checks themselves: an event sent while a check runs, or what
// Qt posts after a check's change (below). A check that changes what a window
// shows (an icon set anew, a text flipped back and forth) would otherwise wake the loop
// it runs in, and run again, without end. One per event dispatcher; its own connection
// to aboutToBlock, made before any check's, decides for every check of the pass.
//
// The main scheduler's steps that follow each other (a service provider's moves from one
// state to the next, the job a request announced) each come as an event: the pass waits
// for the last of them, and so runs once for all of them, unless they go on for longer
// than a moment.
class TIdleGate : public QObject {
 public:
  TIdleGate(QAbstractEventDispatcher* Dispatcher, QCoreApplication* App) : QObject(Dispatcher), FApp(App) {
    QObject::connect(Dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (StepsGoOn()) {
        FOpen = false;
        return;
      }
      FOpen = FEvents != FEventsSeen;
      FEventsSeen = FEvents;
    });
    App->installEventFilter(this);
  }

  static TIdleGate& Instance() {
    static QPointer<TIdleGate> gate;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!gate || gate->parent() != dispatcher || gate->FApp != QCoreApplication::instance()) {
      delete gate.data();
      gate = new TIdleGate(dispatcher, QCoreApplication::instance());
    }
    return *gate;
  }

  bool Open() const { return FOpen; }
  // A new check runs at the next pass.
  void Reopen() { ++FEvents; }

  // Runs Check with the events it sends left uncounted.
  void RunCheck(const std::function<void()>& Check) {
    const TInCheck inCheck(FInCheck);
    Check();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (!FInCheck && !ComesOfAChange(Watched, Event->type())) ++FEvents;
    return QObject::eventFilter(Watched, Event);
  }

 private:
  // True while a step follows and the checks have waited for less than the limit.
  bool StepsGoOn() {
    if (!TMxQtBridge::StepFollows()) {
      FStepsSince.invalidate();
      return false;
    }
    if (!FStepsSince.isValid()) FStepsSince.start();
    if (FStepsSince.elapsed() < MxIdleChecksBehindSteps) return true;
    FStepsSince.invalidate();
    return false;
  }

  struct TInCheck {
    explicit TInCheck(bool& Flag) : FFlag(Flag), FWas(std::exchange(Flag, true)) {}
    ~TInCheck() { FFlag = FWas; }
    bool& FFlag;
    const bool FWas;
  };

  // What Qt does by itself after a control's look or size changed: repaints and
  // re-layouts, and the main window's geometry animation (of no length) that each of its
  // re-layouts starts, runs and deletes.
  static bool ComesOfAChange(const QObject* Watched, QEvent::Type Type) {
    switch (Type) {
      case QEvent::UpdateRequest:
      case QEvent::UpdateLater:
      case QEvent::Paint:
      case QEvent::LayoutRequest:
      case QEvent::PolishRequest:
      case QEvent::Polish:
      case QEvent::ChildPolished:
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved: return true;
      default: return Watched->inherits("QAbstractAnimation") || Watched->inherits("QAnimationTimer");
    }
  }

  QCoreApplication* const FApp;
  std::uint64_t FEvents = 1, FEventsSeen = 0;
  QElapsedTimer FStepsSince;  // since the first pass that waited for a step
  bool FOpen = false;
  bool FInCheck = false;
};

}  // namespace

QMetaObject::Connection ConnectIdleCheck(QObject* Receiver, std::function<void()> Check) {
  TIdleGate& gate = TIdleGate::Instance();
  gate.Reopen();
  auto failing = std::make_shared<bool>(false);
  return QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, Receiver,
                          [Check = std::move(Check), failing, gate = QPointer<TIdleGate>(&gate)] {
                            if (*failing || !gate || !gate->Open()) return;
                            try {
                              gate->RunCheck(Check);
                            } catch (...) {
                              *failing = true;
                              HandleCurrentException();
                              *failing = false;
                            }
                          });
}

}  // namespace vt
