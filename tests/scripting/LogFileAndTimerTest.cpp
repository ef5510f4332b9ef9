// "LogFile" on temporary files, written and read back by scripts: the delimiter and
// line-end characters, CR LF both ways, the ends of the file, append, numbers, and the
// errors of modes, missing files and files not open. "Timer" on a clock of the test's.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string_view>

#include "FileText.h"
#include "ScriptingFixture.h"
#include "TempFolder.h"
#include "scripting/LogFileAndTimer.h"

namespace vt::test {
namespace {

using namespace std::literals;

class LogFileTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    StorageManager->AnnounceScriptClass("LogFile", std::make_unique<TLogFileScriptClass>(), 1);
  }
  // Runs Code after "/f LogFile def", with every F standing for the file's name.
  std::string Run(std::string Code) {
    for (std::size_t at; (at = Code.find('F')) != std::string::npos;) Code.replace(at, 1, "'" + File.string() + "'");
    return RunScript("[B /f LogFile def " + Code + " ]");
  }
  void Put(const std::string& Bytes) { std::ofstream(File, std::ios::binary) << Bytes; }
  std::string Bytes() const { return FileText(File); }

  TempFolder Temp;
  const std::filesystem::path File = Temp.Path() / "log.txt";
};

// A script that hangs after a line keeps that line: it is in the file while the script
// still runs, not only once it closes the file.
TEST_F(LogFileTest, ALineIsInTheFileWhileTheScriptHangs) {
  TScriptTask* task = StartScript("[B /f LogFile def '" + File.string() +
                                   "' 1 f.Open 'started' f.WriteString f.WriteLine [B 1 pop ] loop ]");
  EXPECT_TRUE(RunUntil([&] { return Bytes() == "started\r\n"; })) << Bytes();
  task->Abort();
  EXPECT_TRUE(RunUntilFinished(task));
}

TEST_F(LogFileTest, WritesAndReadsBackAsTheScriptSays) {
  const struct {
    std::optional<std::string_view> before;  // none: no file
    const char* code;
    const char* results;
    std::optional<std::string_view> after;
  } cases[] = {
      // A value table with the default delimiter, byte 0, and line end, written CR LF.
      {{}, "F 1 f.Open 'a' f.WriteString f.WriteDelimiter -12 f.WriteInt f.WriteLine f.Close", "", "a\0-12\r\n"sv},
      {{},
       "F 1 f.Open 1.0 f.WriteReal ';' f.WriteString 0.1 f.WriteReal ';' f.WriteString 1.0 3.0 div f.WriteReal f.Close",
       "",
       "1;0.1;0.333333333333333"sv},
      {"old"sv, "F 1 f.Open 'new' f.WriteString f.Close", "", "new"sv},
      {"a\r\nb\r\n\r\nc"sv,
       "F 0 f.Open f.ReadLine f.ReadLine f.ReadLine f.ReadLine f.Eof f.ReadLine",
       "'a' 'b' '' 'c' #1 ''",
       {}},
      // Another line end: it alone ends lines both ways, and a CR is kept.
      {"a;b\r;"sv, "';' f.SetLineEnd F 0 f.Open f.ReadLine f.ReadLine length f.Eof f.GetLineEnd", "'a' 2 #1 ';'", {}},
      {{},
       "'|x' f.SetLineEnd ', ' f.SetDelimiter F 1 f.Open f.WriteLine f.WriteDelimiter f.Close f.GetDelimiter",
       "','",
       "|,"sv},
      {"abcdefgh"sv, "F 0 f.Open 4 f.ReadChars f.Eof 10 f.ReadChars f.Eof", "'abcd' #0 'efgh' #1", {}},
      {""sv, "F 0 f.Open f.Eof f.ReadLine 3 f.ReadChars", "#1 '' ''", {}},
      {"old"sv, "F 2 f.Open 'x' f.WriteString f.Close", "", "oldx"sv},
      // Not open: Eof says false, closing does nothing.
      {{}, "f.Eof f.Close", "#0", {}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(File);
    if (c.before) Put(std::string(*c.before));
    EXPECT_EQ(Run(c.code), c.results) << c.code;
    if (c.after) {
      EXPECT_EQ(Bytes(), *c.after) << c.code;
    }
  }
}

TEST_F(LogFileTest, FailuresReachTheScriptAndKeepWhatStands) {
  const std::string missing = (Temp.Path() / "none.txt").string();
  const struct {
    const char* before;
    std::string code;
    std::string error;
  } cases[] = {
      {"keep", "F 3 f.Open", "TLogFileScriptObject.Open: wrong mode 3"},
      {nullptr, "'" + missing + "' 0 f.Open", "TSLCharFile error: File '" + missing + "' couldn't be opened"},
      {nullptr, "'" + missing + "' 2 f.Open", "TSLCharFile error: File '" + missing + "' couldn't be opened"},
      {nullptr, "'" + Temp.Path().string() + "/no/such/folder.txt' 1 f.Open", "File couldn't be created"},
      {nullptr, "'x' f.WriteString", "Disk full while writing to file"},
      {"keep", "F 0 f.Open f.Close f.WriteLine", "Disk full while writing to file"},
      {nullptr, "f.ReadLine", "File not opened"},
      {nullptr, "3 f.ReadChars", "File not opened"},
      {nullptr, "1 f.WriteReal", "Invalid class typecast"},
      {nullptr, "1.0 f.WriteInt", "Invalid class typecast"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(File);
    if (c.before) Put(c.before);
    EXPECT_EQ(Run(c.code), "Runtime error: " + c.error) << c.code;
    if (c.before) {
      EXPECT_EQ(Bytes(), c.before) << c.code;
    }
  }
}

// An empty string is a script exception the script can catch; the character stays.
TEST_F(LogFileTest, AnEmptyDelimiterOrLineEndIsRefused) {
  EXPECT_EQ(Run("',' f.SetDelimiter [B '' f.SetDelimiter] [B /Msg get] tryexcept f.GetDelimiter "
                "'#' f.SetLineEnd [B '' f.SetLineEnd] [B /Msg get] tryexcept f.GetLineEnd"),
            "'TLogFileScriptObject.SetDelimiter: the string must have one character at least' ',' "
            "'TLogFileScriptObject.SetLineEnd: the string must have one character at least' '#'");
}

// The test's clock, in milliseconds.
std::int64_t Now = 0;
std::int64_t TestClock() { return Now; }

class TimerTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    StorageManager->AnnounceScriptClass("Timer", std::make_unique<TTimerScriptClass>(TestClock), 1);
  }
};

// Expired only once the clock is past the deadline, not at it.
TEST_F(TimerTest, ExpiresOnlyPastItsDeadline) {
  Now = 5000;
  DefineBuiltin("tick", [](TSLContext* C) { Now += PopLongint(C->ContextInterface()); });
  EXPECT_EQ(RunScript("[B /t Timer def t.IsExpired t.TicksToGo "
                      "1000 t.Start 999 tick t.IsExpired t.TicksToGo 1 tick t.IsExpired t.TicksToGo "
                      "1 tick t.IsExpired t.TicksToGo ]"),
            "#1 -5000 #0 1 #0 0 #1 -1");
}

}  // namespace
}  // namespace vt::test
