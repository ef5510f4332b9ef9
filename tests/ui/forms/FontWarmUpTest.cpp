// The fonts loaded on a thread of their own: the windows' font resolves as without it.
#include "ui/forms/FontWarmUp.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "RuntimeTestUtil.h"

using namespace vt;

namespace {

// A family the system lacks, as the shipped settings name one, so that its stand-ins are
// looked for.
QFont WindowFont() { return QFont("Segoe UI", 9); }

// The resolved family's first letter and a caption's width, in one exit code.
int Measured() {
  const QFont font = WindowFont();
  const QString family = QFontInfo(font).family();
  if (family.isEmpty()) return 0;
  return (family.front().unicode() + QFontMetrics(font).horizontalAdvance("Vorlix Talk")) % 250 + 1;
}

// Each in a process of its own, as a start: the font database is loaded once a process.
TEST(FontWarmUp, TheWindowsFontResolvesAsWithoutIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int without = 0;
  EXPECT_EXIT(
      {
        TestApp();
        std::_Exit(Measured());
      },
      [&](int Status) {
        without = WIFEXITED(Status) ? WEXITSTATUS(Status) : 0;
        return without > 0;
      },
      "");
  const auto same = [&](int Status) { return WIFEXITED(Status) && WEXITSTATUS(Status) == without; };
  // Told the font as the settings name it, or ended before it was told.
  EXPECT_EXIT(
      {
        TestApp();
        TFontWarmUp warmUp;
        warmUp.Resolve(WindowFont());
        std::_Exit(Measured());
      },
      same, "");
  EXPECT_EXIT(
      {
        TestApp();
        { TFontWarmUp warmUp; }
        std::_Exit(Measured());
      },
      same, "");
}

}  // namespace
