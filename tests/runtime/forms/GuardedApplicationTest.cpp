// The application object's guard: an exception that a window's handler lets go is shown
// and logged, and the event loop goes on.
#include "runtime/forms/GuardedApplication.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "RuntimeTestUtil.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

class GuardedApplication : public RuntimeTest {};

// A click as the mouse gives it: press and release through the application.
void Click(QPushButton& Button) {
  const QPointF at(Button.width() / 2.0, Button.height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, Button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&Button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, Button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&Button, &release);
}

TEST_F(GuardedApplication, AHandlersExceptionIsShownAndLoggedAndTheLoopGoesOn) {
  TestApp();  // the program's kind of application object
  TMessageCatcher shown;
  QPushButton button("Enter");
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    ++clicks;
    throw Exception("Parameter with name: UDP port not valid");
  });
  button.show();
  Click(button);
  EXPECT_EQ(shown.Messages, std::vector<std::string>{"Parameter with name: UDP port not valid"});
  EXPECT_TRUE(Logged("Parameter with name: UDP port not valid"));

  // Inside a running loop: the failing timer's event is dealt with, the loop ends by its
  // own quit, and the button still works.
  QEventLoop loop;
  QTimer::singleShot(0, [] { throw std::runtime_error("the step failed"); });
  QTimer::singleShot(0, &button, [&] { Click(button); });
  QTimer::singleShot(10, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(shown.Messages, (std::vector<std::string>{"Parameter with name: UDP port not valid", "the step failed",
                                                      "Parameter with name: UDP port not valid"}));
}

}  // namespace
