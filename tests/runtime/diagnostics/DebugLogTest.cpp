/*
 * Checks the debug log from both ends: messages go into a TDebugManager and come out in its
 * numbered in-memory lists, in a memo standing in for the debug window, and in the log files of a
 * temporary folder. Lists and files hold the newest line first, the memo the oldest first. Memo
 * and files are served later than the call that logs, so a test flushes the memo or runs the event
 * loop, and waits for or forces the file work, before it expects lines there. An empty path serves
 * the tests that need no files.
 */
#include "runtime/diagnostics/DebugLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

#include "RuntimeTestUtil.h"
#include "TempFolder.h"
#include "platform/Format.h"
#include "runtime/objects/ProcessGlobal.h"
#include "runtime/tasks/Threads.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Keeps the shown lines as plain text, oldest at the front. It has no lock, so it relies on the
// manager to call it on the test's own thread only.
class TLineMemo : public TDebugMemo {
 public:
  int LineCount() const override { return static_cast<int>(Lines.size()); }
  // Count must not exceed the number of lines held, since erasing past the end is undefined.
  void DeleteOldestLines(int Count) override { Lines.erase(Lines.begin(), Lines.begin() + Count); }
  void AppendLine(const AnsiString& Line) override { Lines.push_back(Line); }
  std::deque<AnsiString> Lines;
};

// Splits at CR LF and demands one after the last line too: "2\r\n1\r\n" gives {"2", "1"}, while a
// tail without it fails the test and is left out. Binary mode keeps the CR visible on every
// platform. An empty file gives no lines, and so does one that cannot be opened.
std::vector<std::string> FileLines(const fs::path& Name) {
  std::ifstream in(Name, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF in " << Name;
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// Ages from one instant, so that equal ages are equal to the second.
const auto Now = fs::file_time_type::clock::now();
void SetAge(const fs::path& Name, int SecondsAgo) { fs::last_write_time(Name, Now - std::chrono::seconds(SecondsAgo)); }

// The number takes two digits: 1 gives DbWinLog_01.txt, 10 gives DbWinLog_10.txt.
fs::path LogFile(const TempFolder& Dir, int Number) {
  return Dir.Path() / "Communication" / Format("DbWinLog_%.2d.txt", Number);
}

// Both ends are included: Numbered(1, 3) is {"1", "2", "3"}.
std::vector<std::string> Numbered(int From, int To) {
  std::vector<std::string> v;
  for (int i = From; i <= To; ++i) v.push_back(std::to_string(i));
  return v;
}

}  // namespace

TEST(Debug, LogFunctionsPrefixTheLineAndDoNothingWithoutManager) {
  InstallDebugManager(nullptr);
  LogInfo("lost");  // no manager: nothing happens
  InstallDebugManager(std::make_unique<TDebugManager>(fs::path()));
  TLineMemo memo;
  DebugManager()->SetDebugMemo(&memo);
  DebugManager()->SetDebugingEnabled(true);
  LogInfo("a");
  LogWarning("b");
  LogError("c");
  DebugManager()->FlushDebugMemo();
  // The list holds the prefixed text without its code; the memo puts the code before it in four
  // hex digits, here 0 to 2 for the three functions.
  EXPECT_EQ(DebugManager()->DebugInfoList(1),
            (std::vector<AnsiString>{"***ERROR: c", "***WARNING: b", "***INFO: a"}));
  EXPECT_EQ(memo.Lines, (std::deque<AnsiString>{"[0000] ***INFO: a", "[0001] ***WARNING: b", "[0002] ***ERROR: c"}));
  // The manager still points to the local memo, so it has to go before the memo does.
  InstallDebugManager(nullptr);
  EXPECT_EQ(DebugManager(), nullptr);
}

// The filter decides when a line is logged, not when the memo is flushed. "shown" is logged
// between the two switches of the status filter and appears, although the filter denies its code
// again by the time of the flush; "status request" has the same code but came before the first
// switch and stays hidden.
TEST(Debug, WindowShowsFilteredLinesOnlyWhileDebuggingIsOn) {
  TDebugManager m{fs::path()};
  TLineMemo memo;
  m.SetDebugMemo(&memo);
  m.DebugMessage(1, 0x00AB, "hidden");  // debug mode off
  m.SetDebugingEnabled(true);
  m.DebugMessage(1, 0x00AB, "abc");
  m.DebugMessage(1, 0x0103, "status request");
  m.DebugMessage(1, 0x0203, "status response");
  m.Filters().DenyAllowStatusFilter();
  m.DebugMessage(1, 0x0103, "shown");
  m.Filters().DenyAllowStatusFilter();
  m.DebugMessage(1, 0x0203, "hidden again");
  m.FlushDebugMemo();
  EXPECT_EQ(memo.Lines, (std::deque<AnsiString>{"[00AB] abc", "[0103] shown"}));
  // Every line is stored, shown or not.
  EXPECT_EQ(m.DebugInfoList(1).size(), 6u);
}

// An entry matches when the code's bits under its mask equal the entry's code, and a later match
// overrides an earlier one unless its action is faNone. So 0x0305 is allowed by "all", denied by
// the group entry (0x0305 & 0xFF00 is 0x0300) and left denied by "none", while 0x0307 is allowed
// again by the last entry.
TEST(Debug, FilterTakesTheLastMatchingEntry) {
  TDebugFilterList f;
  f.SetItems({{"all", 0x0000, 0x0000, faAllow},
              {"deny group 3", 0x0300, 0xFF00, faDeny},
              {"none", 0x0305, 0xFFFF, faNone},
              {"allow 0x0307", 0x0307, 0xFFFF, faAllow}});
  const struct {
    std::uint16_t code;
    TFilterAction expected;
  } cases[] = {{0x0001, faAllow}, {0x0301, faDeny}, {0x0305, faDeny}, {0x0307, faAllow}, {0xFFFF, faAllow}};
  for (const auto& c : cases) EXPECT_EQ(f.Filter(c.code), c.expected) << c.code;
  f.SetItems({});
  EXPECT_EQ(f.Filter(1), faNone);
  f.SetItems({{"all", 0, 0, faAllow}});
  // With an exit requested the filter answers faNone even for a code that an entry allows. The
  // flag is global, so it is put back for the tests that follow.
  MainFormExitRequest = true;
  EXPECT_EQ(f.Filter(1), faNone);
  MainFormExitRequest = false;
}

// 6000 lines still fit. The 6001st makes the window drop its 3000 oldest in one go, which leaves
// 6001 - 3000 = 3001 lines, from 3001 to 6001.
TEST(Debug, WindowDropsItsOldestBlockAboveTheLimit) {
  TDebugManager m{fs::path()};
  TLineMemo memo;
  m.SetDebugMemo(&memo);
  m.SetDebugingEnabled(true);
  for (int i = 1; i <= 6000; ++i) m.DebugMessage(1, 7, std::to_string(i));
  m.FlushDebugMemo();
  EXPECT_EQ(memo.LineCount(), 6000);
  m.DebugMessage(1, 7, "6001");
  m.FlushDebugMemo();
  ASSERT_EQ(memo.LineCount(), 3001);
  EXPECT_EQ(memo.Lines.front(), "[0007] 3001");
  EXPECT_EQ(memo.Lines.back(), "[0007] 6001");
}

TEST(Debug, LinesFromWorkerThreadsReachTheWindowThroughTheEventLoop) {
  // Lines from another thread are posted to the event loop, which needs the application object.
  TestApp();
  TDebugManager m{fs::path()};
  TLineMemo memo;
  m.SetDebugMemo(&memo);
  m.SetDebugingEnabled(true);
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) m.DebugMessage(1, 5, "w" + std::to_string(i));
  });
  worker.join();
  EXPECT_TRUE(memo.Lines.empty());  // nothing touched the window off its thread
  // Waiting runs the event loop, and only there do the posted lines reach the memo.
  ASSERT_TRUE(WaitUntil([&] { return memo.LineCount() == 100; }));
  EXPECT_EQ(memo.Lines[99], "[0005] w99");
}

// A list takes 5001 lines, and the next line opens the following list, with 1 coming after 3.
TEST(Debug, WithSavingOffTheReceivingListChangesAfter5001Lines) {
  TDebugManager m{fs::path()};
  for (int i = 1; i <= 5001; ++i) m.DebugMessage(1, 0, std::to_string(i));
  EXPECT_EQ(m.ListID(), 1);
  m.DebugMessage(1, 0, "5002");
  EXPECT_EQ(m.ListID(), 2);
  EXPECT_EQ(m.DebugInfoList(2), std::vector<AnsiString>{"5002"});
  EXPECT_EQ(m.DebugInfoList(1).front(), "5001");  // newest first
  // Two more switches: the list after the next is emptied each time, so memory
  // never holds more than the full list and the filling one.
  for (int i = 5003; i <= 15004; ++i) m.DebugMessage(1, 0, std::to_string(i));
  EXPECT_EQ(m.ListID(), 1);
  EXPECT_EQ(m.DebugInfoList(1), std::vector<AnsiString>{"15004"});
  EXPECT_EQ(m.DebugInfoList(2).size(), 0u);
  EXPECT_EQ(m.DebugInfoList(3).size(), 5001u);
}

TEST(Debug, EachStartWritesTheLeastRecentlyWrittenFile) {
  TempFolder dir;
  { TDebugManager first{dir.Path()}; }  // creates the folder and the ten empty files
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(fs::exists(LogFile(dir, n))) << n;
  // Creating the files gives them times of their own, so all are set alike before the choice among
  // equals is tested.
  for (int n = 1; n <= 10; ++n) SetAge(LogFile(dir, n), 100);
  EXPECT_EQ(TDebugManager(dir.Path()).FileName(), LogFile(dir, 1));  // equal ages: _01
  SetAge(LogFile(dir, 7), 500);
  EXPECT_EQ(TDebugManager(dir.Path()).FileName(), LogFile(dir, 7));
}

TEST(Debug, RotationWritesWholePeriodsNewestFirst) {
  TempFolder dir;
  // The first limit is the number of lines in a period, here three, and the last one the file size
  // above which the log moves on.
  TDebugManager m{dir.Path(), {3, 5000, MaxFileSize}};
  const fs::path file = m.FileName();
  m.SetDebugSaveDataBool(true);
  for (int i = 1; i <= 6; ++i) m.DebugMessage(1, 0, std::to_string(i));
  m.WaitForLogFiles();
  EXPECT_TRUE(FileLines(file).empty());
  // The 7th line ends the second period and writes the first; the finished second
  // period waits in memory for the next rotation.
  m.DebugMessage(1, 0, "7");
  m.WaitForLogFiles();
  EXPECT_EQ(FileLines(file), (std::vector<std::string>{"3", "2", "1"}));
  for (int i = 8; i <= 10; ++i) m.DebugMessage(1, 0, std::to_string(i));
  m.WaitForLogFiles();
  EXPECT_EQ(FileLines(file), (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
  // Writes all that is still in memory, the finished period 7 to 9 and the started one with 10,
  // and returns when it is in the file, so no wait is needed before reading.
  m.SaveDebugLastPart();
  EXPECT_EQ(FileLines(file), (std::vector<std::string>{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  // Saved lines are not written a second time by later rotations.
  for (int i = 11; i <= 17; ++i) m.DebugMessage(1, 0, std::to_string(i));
  m.SaveDebugLastPart();
  auto expected = Numbered(1, 17);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(FileLines(file), expected);
}

// The writer's thread runs only once there is work for the files: a run that saves no
// lines has no thread for them.
TEST(Debug, TheWriterThreadStartsWithTheFirstWorkForTheFiles) {
  TempFolder dir;
  // Counts by thread name over the whole program, so the writer of any other living manager would
  // be counted too.
  const auto writers = [] {
    const auto threads = OurThreadList();
    return std::count_if(threads.begin(), threads.end(),
                         [](const TOurThread* T) { return T->ThreadName() == "DebugLogWriter"; });
  };
  TDebugManager m{dir.Path(), {2, 5000, MaxFileSize}};
  m.DebugMessage(1, 0, "kept in memory");
  m.WaitForLogFiles();
  EXPECT_EQ(writers(), 0);
  // Writes the kept line although saving was never switched on, and the thread stays alive once
  // its work is done.
  m.SaveDebugLastPart();
  EXPECT_EQ(writers(), 1);
  EXPECT_EQ(FileLines(m.FileName()), std::vector<std::string>{"kept in memory"});
}

// The process's peak resident memory since the last reset, in KB; -1 where the system
// cannot reset it.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  // Searching back from position 0 matches only at the start of a line. From "VmHWM:    5120 kB"
  // the number is read as 5120: stol skips the blanks and stops at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
// Writing 5 to clear_refs makes Linux reset the peak to the current use. The flush brings a failed
// write into the stream's state before that is turned into the result.
bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush); }

// A period goes before the file's old lines without the file ever held in memory whole: a
// file near its size limit would otherwise raise the writer's memory by several times it.
TEST(Debug, APeriodGoesBeforeALargeFileWithoutHoldingIt) {
  TempFolder dir;
  TDebugManager m{dir.Path(), {2, 5000, MaxFileSize}};
  // Each old line is 98 characters and CR LF, so the file has 16,000,000 bytes. The peak may then
  // grow by less than 16,000,000 / 1024 / 4 = 3906 KB, a quarter of the file.
  constexpr std::size_t OldLines = 160000, OldSize = OldLines * 100;
  {
    std::ofstream old(m.FileName(), std::ios::binary);
    const std::string line(98, 'x');
    for (std::size_t n = 0; n < OldLines; ++n) old << line << "\r\n";
  }
  // The reset comes after the old file is written, so that the test's own output does not count
  // towards the peak.
  if (!ResetPeakResident() || PeakResidentKb() < 0) GTEST_SKIP() << "no peak resident memory to reset here";
  const long before = PeakResidentKb();
  m.DebugMessage(1, 0, "newest");
  m.SaveDebugLastPart();
  EXPECT_LT(PeakResidentKb() - before, static_cast<long>(OldSize / 1024 / 4));
  // "newest" and its CR LF add 8 bytes; every old byte is still there.
  EXPECT_EQ(fs::file_size(m.FileName()), OldSize + 8);
  std::ifstream written(m.FileName(), std::ios::binary);
  std::string first;
  // getline stops at the LF and leaves the CR at the end of the text.
  std::getline(written, first);
  EXPECT_EQ(first, "newest\r");
}

TEST(Debug, AFullFileMovesTheLogToTheOldestFileAndEmptiesIt) {
  TempFolder dir;
  { TDebugManager create{dir.Path()}; }
  // Written before the ages are set, because writing would make the file the newest.
  std::ofstream(LogFile(dir, 10), std::ios::binary) << "old\r\n";
  for (int n = 1; n <= 10; ++n) SetAge(LogFile(dir, n), 100 + n);  // _10 oldest...
  SetAge(LogFile(dir, 3), 1000);                                    // ...but _03 older
  TDebugManager m{dir.Path(), {2, 5000, 20}};
  ASSERT_EQ(m.FileName(), LogFile(dir, 3));
  // The manager has already chosen _03 by its age. Now the file has 21 + 2 = 23 bytes, above the
  // limit of 20, and its fresh time keeps it from being chosen again; _10, at 110 seconds, is the
  // oldest of the rest.
  std::ofstream(LogFile(dir, 3), std::ios::binary) << std::string(21, 'x') << "\r\n";  // now newest, full
  m.SetDebugSaveDataBool(true);
  for (int i = 1; i <= 3; ++i) m.DebugMessage(1, 0, std::to_string(i));  // the 3rd rotates
  m.WaitForLogFiles();
  EXPECT_EQ(m.FileName(), LogFile(dir, 10));
  EXPECT_EQ(FileLines(LogFile(dir, 3)).size(), 1u);  // the full file is left as it was
  EXPECT_TRUE(FileLines(LogFile(dir, 10)).empty());  // emptied; nothing was due yet
  m.SaveDebugLastPart();
  EXPECT_EQ(FileLines(LogFile(dir, 10)), (std::vector<std::string>{"3", "2", "1"}));
}

TEST(Debug, FileWorkNeverHoldsUpTheLoggers) {
  TempFolder dir;
  { TDebugManager create{dir.Path()}; }
  // The log file is a pipe: its file work waits until the test writes into the pipe.
  const fs::path file = LogFile(dir, 1);
  fs::remove(file);
  // Opening a pipe to read blocks until somebody opens it to write, which holds the file work for
  // as long as the test wants.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  // Equal ages make the manager choose _01, the pipe.
  for (int n = 1; n <= 10; ++n) SetAge(LogFile(dir, n), 100);
  TDebugManager m{dir.Path(), {2, 5000, MaxFileSize}};
  ASSERT_EQ(m.FileName(), file);
  m.SetDebugSaveDataBool(true);
  // The 5th line hands the first period to the file; lines go on coming from two threads.
  std::atomic<int> logged{0};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 2; ++t)
    loggers.emplace_back([&, t] {
      for (int i = 1; i <= 5; ++i, ++logged) m.DebugMessage(1, 0, Format("t%d-%d", t, i));
    });
  // All ten lines must be logged while the pipe still blocks. A failure here must not leave the
  // test, since destroying threads that are not joined ends the program; the next line frees the
  // file work in either case.
  EXPECT_TRUE(WaitUntil([&] { return logged == 10; }, std::chrono::seconds(10)));
  std::ofstream(file, std::ios::binary) << "old\r\n";
  for (auto& t : loggers) t.join();
  m.SaveDebugLastPart();
  const auto lines = FileLines(m.FileName());
  // Ten logged lines and the one from the pipe, which counts as the file's old content and so
  // comes last.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back(), "old");
}

TEST(Debug, UnwritableFilesAreCountedAndTheLineIsStillShown) {
  TempFolder dir;
  std::ofstream(dir.Path() / "blocker") << "a file where a folder should be";
  // The log folder would lie below a plain file and cannot be created. With one line to a period,
  // the four messages bring work for the files almost at once.
  TDebugManager m{dir.Path() / "blocker", {1, 5000, MaxFileSize}};
  TLineMemo memo;
  m.SetDebugMemo(&memo);
  m.SetDebugingEnabled(true);
  m.SetDebugSaveDataBool(true);
  for (int i = 0; i < 4; ++i) m.DebugMessage(1, 0, "x");
  m.FlushDebugMemo();
  m.WaitForLogFiles();
  EXPECT_GT(m.ExceptionCounter(), 0);
  EXPECT_EQ(memo.LineCount(), 4);
}

TEST(Debug, EightThreadsLoseNoLine) {
  TempFolder dir;
  TDebugManager m{dir.Path()};
  m.SetDebugSaveDataBool(true);
  // The 80,000 lines take at most 9 bytes each, as "t7-9999" with CR LF does, and must all fit
  // into one file, because only the current file is read back.
  constexpr int Threads = 8, Lines = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&m, t] {
      for (int i = 0; i < Lines; ++i) m.DebugMessage(1, 0, Format("t%d-%d", t, i));
    });
  for (auto& t : threads) t.join();
  m.SaveDebugLastPart();
  const auto lines = FileLines(m.FileName());
  // The set catches a lost line whose place in the count is taken by a doubled one.
  const std::set<std::string> distinct(lines.begin(), lines.end());
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(Threads * Lines));
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Threads * Lines));
}

// Assign registers a sender's callback for a group, and Enable passes it the handler to log
// through. Groups 0 and 9 do not exist, so their callbacks are never called. Disable passes an
// empty handler to every sender of the group, which is how both senders lose theirs.
TEST(Debug, GroupsHandTheirHandlersToTheirSenders) {
  TDebugManager m{fs::path()};
  TDebugHandler sender1, sender2;
  int calls = 0;
  m.Assign(0, [&](const TDebugHandler&) { ++calls; });
  m.Assign(9, [&](const TDebugHandler&) { ++calls; });
  m.Assign(3, [&](const TDebugHandler& h) { sender1 = h; });
  m.Enable(0);
  m.Enable(9);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(sender1);
  m.Enable(3);
  ASSERT_TRUE(sender1);
  m.Assign(3, [&](const TDebugHandler& h) { sender2 = h; });  // enabled: handed at once
  ASSERT_TRUE(sender2);
  sender1(0x0042, "from the link");
  EXPECT_EQ(m.DebugInfoList(1), std::vector<AnsiString>{"from the link"});
  m.Disable(3);
  EXPECT_FALSE(sender1);
  EXPECT_FALSE(sender2);
}

// A kept handler belongs to the manager that made it: after that one is gone its lines vanish and
// do not turn up in a manager installed later.
TEST(Debug, AKeptGroupHandlerDoesNothingOnceItsManagerIsGone) {
  InstallDebugManager(std::make_unique<TDebugManager>(fs::path()));
  TDebugHandler kept;
  DebugManager()->Assign(1, [&](const TDebugHandler& h) { kept = h; });
  DebugManager()->Enable(1);
  ASSERT_TRUE(kept);
  InstallDebugManager(nullptr);
  kept(1, "after its manager");
  InstallDebugManager(std::make_unique<TDebugManager>(fs::path()));
  kept(1, "after its manager, with another one installed");
  EXPECT_TRUE(DebugManager()->DebugInfoList(1).empty());
  InstallDebugManager(nullptr);

  // A link thread goes on logging while its manager is destroyed.
  for (int round = 0; round < 20; ++round) {
    auto manager = std::make_unique<TDebugManager>(fs::path());
    const TDebugHandler handler = manager->GroupMessage(1);
    std::atomic<int> lines{0};
    std::thread link([&] {
      for (int i = 0; i < 2000; ++i, ++lines) handler(1, "link");
    });
    // Makes sure the thread is in the middle of its loop when the manager goes; the twenty rounds
    // vary the moment at which the two meet.
    WaitUntil([&] { return lines > 10; });
    manager.reset();
    link.join();
  }
}

TEST(Debug, TimeAndByteHelpers) {
  const AnsiString t = MillisecondsFromStart();
  // Seconds with three decimals, filled with blanks on the left to ten characters, as in "
  // 12.345".
  EXPECT_EQ(t.size(), 10u) << t;
  EXPECT_TRUE(std::regex_match(t, std::regex(" *[0-9]+\\.[0-9]{3}"))) << t;
  // Each byte gives two hex digits and a blank, the last one too. The length is passed because the
  // text contains a zero byte, at which a plain literal would end.
  EXPECT_EQ(StrToHexStr(std::string("\x01\xAB\x00", 3)), "01 AB 00 ");
  EXPECT_EQ(StrToHexStr(""), "");
}
