// The import log on the disk: a save killed at any moment leaves the chosen file with
// its old log or the new one, whole.
#include "devices/ImportWarnings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "FileText.h"
#include "KilledProcess.h"
#include "TempFolder.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"

using namespace vt;

namespace {

// The log without its first two lines, the date and the time of the save.
std::string Body(const std::string& Log) {
  const std::size_t date = Log.find("\r\n");
  const std::size_t time = date == std::string::npos ? date : Log.find("\r\n", date + 2);
  // A log cut off within its first two lines comes back with a prefix no whole body has, so it can
  // never pass as the old or the new one.
  return time == std::string::npos ? "partial: " + Log.substr(0, 60) : Log.substr(time + 2);
}

TEST(ImportWarningsLog, ASaveKilledAtAnyMomentLeavesTheOldLogOrTheNew) {
  TempFolder folder;
  const WideString chosen = PathToWide(folder.Path() / "chosen.log");
  // Answers in place of the dialog with the same path every time, so each save replaces the log
  // before it.
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) { return chosen; });
  TImportWarnings lists[2];
  for (int i = 0; i < 400; ++i) {
    lists[0].Add(iwInfo, "Motion Control\\Old " + std::to_string(i), i, "Unit changed!");
    lists[1].Add(iwChange, "Motion Control\\New " + std::to_string(i), i, "Parameter value too big!");
  }
  std::string bodies[2];
  for (int i : {1, 0}) {
    lists[i].SetFileName("drive.vxc2");
    lists[i].SaveWarnings(true);
    // The two whole bodies, taken from undisturbed saves, are what every later log is compared
    // with.
    bodies[i] = Body(FileText(folder.Path() / "chosen.log"));
  }
  const auto started = std::chrono::steady_clock::now();
  lists[1].SetFileName("drive.vxc2");
  lists[1].SaveWarnings(true);
  const auto saveTime =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(20240613);
  // Kills fall between 1 microsecond and three times the measured save: a save of 4000 gives 1 to
  // 12000. The lower limit of 2 keeps the range valid when the save is too short to measure.
  std::uniform_int_distribution<std::int64_t> delay(1, std::max<std::int64_t>(2, 3 * saveTime.count()));
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const bool killed = test::RunKilled(
        [&] {
          // Never ends by itself, so only the kill can stop it. The lists alternate, so each save
          // after the first replaces one log with the other.
          for (int i = 0;; ++i) {
            lists[i % 2].SetFileName("drive.vxc2");
            lists[i % 2].SaveWarnings(true);
          }
        },
        std::chrono::microseconds(delay(random)));
    EXPECT_TRUE(killed);
    const std::string body = Body(FileText(folder.Path() / "chosen.log"));
    EXPECT_TRUE(body == bodies[0] || body == bodies[1]) << body.substr(0, 120);
  }
  // The handler is global and refers to locals of this test, so it must be gone before they are.
  SetSaveDialogHandler(nullptr);
}

TEST(ImportWarningsLog, NoWarningsGiveFourLinesAndEveryLogNamesTheConfiguration) {
  TempFolder folder;
  int saves = 0;
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    // Each save gets a file of its own, log1.log and then log2.log.
    return PathToWide(folder.Path() / ("log" + std::to_string(++saves) + ".log"));
  });
  TImportWarnings list;
  list.SetFileName("drive.vxc2");
  list.SaveWarnings(true);
  list.SaveWarnings(true);
  for (const char* log : {"log1.log", "log2.log"})
    EXPECT_EQ(Body(FileText(folder.Path() / log)), "Configuration File Name: drive.vxc2\r\n\r\n") << log;
  // After a save the list's file name is the path of the log, yet the second log still names
  // drive.vxc2: the configuration's name is kept apart from it.
  EXPECT_EQ(list.FileName(), WideToAnsi(PathToWide(folder.Path() / "log2.log")));
  SetSaveDialogHandler(nullptr);
}

}  // namespace
