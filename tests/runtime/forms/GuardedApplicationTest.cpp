// The application object's guard: an exception that a window's handler or an idle check
// lets go is shown and logged, and the event loop goes on.
#include "runtime/forms/GuardedApplication.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QEventLoop>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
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

// A check that sets a tool button's icon anew each time (a changed action, a re-layout
// and repaint of the window) does not wake the loop it runs in: it runs again only after
// an event of something else, and then at once.
TEST_F(GuardedApplication, AnIdleCheckThatRepaintsItsWindowLetsTheLoopSleep) {
  TestApp();
  QMainWindow window;
  QToolBar* bar = window.addToolBar("Standard");
  QAction* action = bar->addAction("Start");
  window.show();
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  int runs = 0, runsAtEvent = -1, wakes = 0;
  QEventLoop again;
  QObject owner;
  ConnectIdleCheck(&owner, [&] {
    ++runs;
    action->setIcon(QIcon(QPixmap::fromImage(image)));
    if (runsAtEvent >= 0 && runs > runsAtEvent) again.quit();
  });
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &owner,
                   [&] { ++wakes; });
  QEventLoop idle;
  QTimer::singleShot(500, &idle, &QEventLoop::quit);
  idle.exec();
  // Thousands when each run wakes the loop for the next.
  EXPECT_LT(wakes, 100);
  EXPECT_LT(runs, 20);
  EXPECT_GE(runs, 1);
  // An event from elsewhere: the check runs after it.
  QTimer::singleShot(0, [&] { runsAtEvent = runs; });
  QTimer::singleShot(10000, &again, &QEventLoop::quit);
  again.exec();
  EXPECT_GT(runs, runsAtEvent);
}

}  // namespace
