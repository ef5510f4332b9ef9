// Work killed half-way: a child process does the work and is killed with SIGKILL, at a
// random moment or by the work itself at a chosen step, so that a test can check what
// the work left on the disk.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vt::test {

// Runs Work in a child process, which the parent kills after Delay (a zero Delay leaves
// it to the work to die); true when the child died of SIGKILL. A child whose work ends
// exits at once, without running the parent's exit handlers.
inline bool RunKilled(const std::function<void()>& Work, std::chrono::microseconds Delay) {
  const pid_t child = fork();
  if (child == 0) {
    Work();
    _exit(0);
  }
  if (Delay.count() > 0) {
    std::this_thread::sleep_for(Delay);
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace vt::test
