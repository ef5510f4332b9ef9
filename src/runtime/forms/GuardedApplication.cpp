// See GuardedApplication.h.
#include "runtime/forms/GuardedApplication.h"

#include <QAbstractEventDispatcher>

#include <memory>

#include "platform/Dialogs.h"
#include "runtime/DebugLog.h"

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

QMetaObject::Connection ConnectIdleCheck(QObject* Receiver, std::function<void()> Check) {
  auto failing = std::make_shared<bool>(false);
  return QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, Receiver,
                          [Check = std::move(Check), failing] {
                            if (*failing) return;
                            try {
                              Check();
                            } catch (...) {
                              *failing = true;
                              HandleCurrentException();
                              *failing = false;
                            }
                          });
}

}  // namespace vt
