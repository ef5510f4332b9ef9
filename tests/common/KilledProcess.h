// Work killed half-way: a child process does the work and is killed with SIGKILL, at a
// random moment or by the work itself at a chosen step, so that a test can check what
// the work left on the disk. And work on a full disk: a child whose files may not grow
// past a limit, as a disk that has no more room.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "FileText.h"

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

// Puts Old into File, then kills a child that writes New over it again and again
// (WriteNew), at Runs random moments, from before its first write ends to well after:
// each time File holds the whole Old or the whole New text, never a torn one.
inline void ExpectWholeAfterKills(const std::filesystem::path& File, const std::string& Old, const std::string& New,
                                  const std::function<void()>& WriteNew, int Runs = 60) {
  const auto started = std::chrono::steady_clock::now();
  WriteNew();
  const auto writeTime =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(FileText(File), New);
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::int64_t> delay(1, std::max<std::int64_t>(2, 3 * writeTime));
  for (int run = 0; run < Runs; ++run) {
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Old;
    RunKilled(
        [&] {
          for (;;) WriteNew();
        },
        std::chrono::microseconds(delay(random)));
    const std::string text = FileText(File);
    EXPECT_TRUE(text == Old || text == New) << "run " << run << ": " << text.size() << " bytes";
  }
}

// What Work returns, run in a child process whose files cannot grow past Limit bytes
// (writes beyond it fail as on a full disk); "<died>" when the child did not end well.
inline std::string RunOnFullDisk(rlim_t Limit, const std::function<std::string()>& Work) {
  int channel[2];
  if (pipe(channel) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{Limit, Limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string result = Work();
    const bool sent = write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  std::string result;
  char buffer[256];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    result.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "<died>";
}

}  // namespace vt::test
