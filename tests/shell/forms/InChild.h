// A whole-program test runs in a child process of its own: the program has one
// application object a process, and its end ends the process.
#pragma once

#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "shell/forms/startup/MainForm.h"

namespace vt::test {

// Runs Child in a child process and expects its code 0: every step was seen.
inline void ExpectChildPasses(const std::function<int()>& Child) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(Child()), ::testing::ExitedWithCode(0), "");
}

// Runs the program until it ends, with Tick called every 20 ms; from Deadline on, Late is
// called first (it ends the child).
inline void RunPolled(TMainForm& Form, std::chrono::seconds Deadline, const std::function<void()>& Late,
                      const std::function<void()>& Tick) {
  const auto deadline = std::chrono::steady_clock::now() + Deadline;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (std::chrono::steady_clock::now() > deadline) Late();
    Tick();
  });
  poll.start(20);
  Form.Run();
}

}  // namespace vt::test
