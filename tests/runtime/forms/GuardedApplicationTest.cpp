// The application object's guard: an exception that a window's handler or an idle check
// lets go is shown and logged, and the event loop goes on.
#include "runtime/forms/GuardedApplication.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "RuntimeTestUtil.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

class GuardedApplication : public RuntimeTest {};

// The button's click as the event loop hands it over. (A click of the mouse or the space
// bar passes Qt's own button code first, which is built without clean-ups for exceptions
// and would leave its temporaries to the leak checker.)
void ClickLater(QPushButton& Button) {
  QTimer::singleShot(0, &Button, [&Button] { emit Button.clicked(); });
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
  // The button's handler fails, then a timer's; the loop ends by its own quit afterwards,
  // and the button still works.
  QEventLoop loop;
  ClickLater(button);
  QTimer::singleShot(0, [] { throw std::runtime_error("the step failed"); });
  ClickLater(button);
  QTimer::singleShot(10, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(shown.Messages, (std::vector<std::string>{"Parameter with name: UDP port not valid", "the step failed",
                                                      "Parameter with name: UDP port not valid"}));
  EXPECT_TRUE(Logged("the step failed"));
  EXPECT_EQ(LoggedCount("Parameter with name: UDP port not valid"), 2);
}

// An idle check runs outside notify: its exception is handled all the same, and it runs
// again once the loop is idle again, though not in the loop of its own failure's box.
TEST_F(GuardedApplication, AnIdleChecksExceptionIsShownAndLoggedAndTheLoopGoesOn) {
  TestApp();
  std::vector<std::string> shown;
  int runs = 0, runsInBox = 0;
  bool inBox = false;
  SetShowMessageHandler([&](const std::u16string& Text) {
    shown.push_back(WideToUtf8(Text));
    // The box's own loop, as a modal message box runs one.
    inBox = true;
    QEventLoop box;
    QTimer::singleShot(20, &box, &QEventLoop::quit);
    box.exec();
    inBox = false;
  });
  QObject owner;
  ConnectIdleCheck(&owner, [&] {
    ++runs;
    runsInBox += inBox;
    if (runs == 1) throw Exception("Parameter not valid");
  });
  // The loop blocks again and again until the check has run after its failure (however
  // slowly this machine gets there).
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (runs > 2) loop.quit();
  });
  tick.start(10);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  SetShowMessageHandler(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"Parameter not valid"});
  EXPECT_EQ(LoggedCount("Parameter not valid"), 1);
  EXPECT_GT(runs, 1);
  EXPECT_EQ(runsInBox, 0);
}

}  // namespace
