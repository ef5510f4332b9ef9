// The program's application object: every event Qt delivers passes its notify, where an
// exception that an event handler let go is caught, logged and shown through the
// application's error handler; the event loop goes on. Without it an exception would
// leave the event loop and end the program. GUI thread only.
#pragma once

#include <QApplication>

namespace vt {

class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& Argc, char** Argv);

  bool notify(QObject* Receiver, QEvent* Event) override;
};

// The application's error handler: the debug log's error line and a message box with
// the exception's text. Call it from a catch block only.
void HandleCurrentException();

}  // namespace vt
