// The program's application object: every event Qt delivers passes its notify, where an
// exception that an event handler let go is caught, logged and shown through the
// application's error handler; the event loop goes on. Without it an exception would
// leave the event loop and end the program. GUI thread only.
#pragma once

#include <QApplication>

#include <functional>

namespace vt {

class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& Argc, char** Argv);

  bool notify(QObject* Receiver, QEvent* Event) override;
};

// The application's error handler: the debug log's error line and a message box with
// the exception's text. Call it from a catch block only.
void HandleCurrentException();

// Runs Check each time the GUI thread's event loop has served its events and is about
// to wait, while Receiver lives; once it has run, only after some event other than what
// the checks themselves caused (what they sent, the repaints and re-layouts they posted),
// so that an idle window sleeps even when a check sets what it shows anew; steps of the
// main scheduler that follow each other are waited for (MxIdleChecksBehindSteps at
// most), so that the checks run once after the last of them. Qt calls it
// outside notify, so it is guarded here: an exception is handled as notify handles one,
// and the loop goes on. While the failure's message box runs its own loop, that check is
// not run again.
QMetaObject::Connection ConnectIdleCheck(QObject* Receiver, std::function<void()> Check);

}  // namespace vt
