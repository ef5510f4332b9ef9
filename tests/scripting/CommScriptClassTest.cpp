// "Comm" on a pseudo-terminal whose other end the test plays, and on drivesim's: the
// byte buffers, sends without framing, waits for a stop byte or a count of bytes with
// their time-outs, files sent with labels replaced, and the errors scripts can catch.
#include <gtest/gtest.h>

#include "FileText.h"
#include "Launcher.h"
#include "PseudoTerminal.h"
#include "RawPortScriptFixture.h"
#include "scripting/CommScriptClass.h"

namespace vt::test {
namespace {

class CommScriptTest : public RawPortScriptTest {
 protected:
  // Script code after "/c Comm def", with PTY standing for the terminal's path.
  std::string Code(std::string Text) const {
    for (std::size_t at; (at = Text.find("PTY")) != std::string::npos;) Text.replace(at, 3, "'" + Pty.Path + "'");
    return "[B /c Comm def " + Text + " ]";
  }
  std::string Run(const std::string& Text) { return RunScript(Code(Text)); }

  TPseudoTerminal Pty;
};

TEST_F(CommScriptTest, BuffersKeepTheirBytesWithinTheirCapacity) {
  const struct {
    const char* code;
    const char* results;
  } cases[] = {
      {"10 c.CreateBuffer 3 c.CreateBuffer", "0 1"},
      {"/b 2 c.CreateBuffer def [B b 'ABC' c.SetBuffer] [B /Msg get] tryexcept b c.BufferCount",
       "'TStrBuf.Add: buffer overrun' 0"},
      {"/b 4 c.CreateBuffer def b 'WXYZ' c.SetBuffer b 2 10 c.CopyBuffer b 5 1 c.CopyBuffer b 0 2 c.CopyBuffer",
       "'XYZ' '' 'WX'"},
      {"/b 4 c.CreateBuffer def b 'WXYZ' c.SetBuffer b 2 c.ResizeBuffer b c.BufferCount b c.GetBuffer "
       "b 6 c.ResizeBuffer b 'abcd' c.AddToBuffer b c.GetBuffer",
       "2 'WX' 'WXabcd'"},
      {"/b 5 c.CreateBuffer def b 'AB' c.AddToBuffer b 'C' c.AddToBuffer b c.GetBuffer b c.ClearBuffer b c.BufferCount "
       "[B b 'ABCDEF' c.AddToBuffer] [B /Msg get] tryexcept b c.GetBuffer",
       "'ABC' 0 'TStrBuf.Add: buffer overrun' ''"},
      // Every byte value stays as it is.
      {"/b 256 c.CreateBuffer def b '000102FEFF80A3' bin c.SetBuffer b c.GetBuffer hex", "'000102FEFF80A3'"},
      {"[B c.WaitForCharSet] [B /Msg get] tryexcept", "'not yet implemented'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.code), c.results) << c.code;
}

TEST_F(CommScriptTest, BadArgumentsEndTheCall) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"1 c.BufferCount", "Runtime error: List index out of bounds (1)"},
      {"3 c.CreateBuffer pop -1 'x' c.SetBuffer", "Runtime error: List index out of bounds (-1)"},
      {"-1 c.CreateBuffer", "Runtime error: TCommScriptObject.CreateBuffer: capacity -1 out of range"},
      {"'x' c.SendString", "Runtime error: TRsPort.SendBuffer: an error occured!"},
      {"PTY 9600 c.Open 0 0 '' c.WaitForChar", "Runtime error: TCommScriptObject.WaitForChar: no stop character"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.code), c.error) << c.code;
}

TEST_F(CommScriptTest, OpenAndCloseReportTheDriversErrorsToTheScript) {
  EXPECT_EQ(Run("'/dev/no-such-port' 9600 [B c.Open] [B /Msg get] tryexcept"),
            "'Port /dev/no-such-port could not be opened!'");
  EXPECT_EQ(Run("PTY 0 [B c.Open] [B /Msg get] tryexcept"), "'" + Pty.Path + ": invalid baud rate 0'");
  // A second Open leaves its arguments on the stack.
  EXPECT_EQ(Run("PTY 9600 c.Open 'Q' 19200 [B c.Open] [B /Msg get] tryexcept c.Close c.Close"),
            "'Q' 19200 'port is already open'");
}

// Sends go out unframed; a wait takes what arrives once the script waits.
TEST_F(CommScriptTest, WaitsEndByStopByteFullBufferCountOrTimeout) {
  const struct {
    const char* code;  // after the port's Open and "/b 10 c.CreateBuffer def"
    const char* input;
    const char* results;
  } cases[] = {
      // The stop byte is not stored; the byte after it waits for the next wait.
      {"b 0 '@0D' c.WaitForChar c.GetExpired b c.GetBuffer b 5000 1 c.WaitForCount c.GetExpired b c.GetBuffer",
       "12\r3", "#0 '12' #0 '3'"},
      // A full buffer ends the wait without its stop byte.
      {"b 3 c.ResizeBuffer b 0 '@0D' c.WaitForChar c.GetExpired b c.GetBuffer", "ABCDE", "#0 'ABC'"},
      {"b 500 5 c.WaitForCount c.GetExpired b c.BufferCount b c.GetBuffer", "xy", "#1 2 'xy'"},
      {"b 0 3 c.WaitForCount c.GetExpired b c.GetBuffer", "xyz", "#0 'xyz'"},
      // Without a buffer nothing is stored: the stop byte alone ends the wait.
      {"-1 0 'z' c.WaitForChar c.GetExpired b c.BufferCount", "xyz", "#0 0"},
      // A buffer of capacity 0 is full at once.
      {"b 0 c.ResizeBuffer b 0 5 c.WaitForCount c.GetExpired b c.BufferCount", nullptr, "#0 0"},
  };
  for (const auto& c : cases) {
    TScriptTask* task = StartWaiting(Code("PTY 115200 c.Open 'go' c.SendString /b 10 c.CreateBuffer def " +
                                          std::string(c.code) + " c.Close"));
    if (c.input) {
      ASSERT_TRUE(task) << c.code;
      EXPECT_EQ(Pty.Read(2), "go");
      Pty.Write(c.input);
    }
    EXPECT_EQ(Outcome(task ? task : Tasks.back().get()), c.results) << c.code;
  }
}

// A script aborted in its wait frees its object, or leaves it in the System name space;
// the byte that would have ended the wait then reaches no one, and (once the kept
// object let the terminal go) the terminal is free for the next script.
TEST_F(CommScriptTest, AByteForAnObjectThatWentTouchesNothing) {
  TScriptTask* kept =
      StartWaiting(Code("/System:k c def PTY 9600 k.Open /b 4 k.CreateBuffer def b 0 '@0D' k.WaitForChar"));
  ASSERT_TRUE(kept);
  kept->Abort();
  ASSERT_TRUE(RunUntilFinished(kept));
  Pty.Write("ab\r");
  EXPECT_EQ(RunScript("[B System:k.Close 'closed' ]"), "'closed'");
  TScriptTask* task = StartWaiting(Code("PTY 9600 c.Open /b 4 c.CreateBuffer def b 0 '@0D' c.WaitForChar"));
  ASSERT_TRUE(task);
  task->Abort();
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
  Pty.Write("ab\r");
  TScriptTask* next = StartWaiting(Code("PTY 9600 c.Open 'again' c.SendString -1 0 'z' c.WaitForChar c.Close 'ok'"));
  ASSERT_TRUE(next) << Outcome(Tasks.back().get());
  EXPECT_EQ(Pty.Read(5).substr(0, 5), "again");
  Pty.Write("z");
  EXPECT_EQ(Outcome(next), "'ok'");
}

// The login dialog's rate query, sent as bytes by a script, gets drivesim's whole answer.
TEST_F(CommScriptTest, ARateQueryToTheDrive) {
  drivesim::TDriveSim sim({"--pty", "--baud-mask=0x0430"});
  const std::string answer = RunScript("[B /c Comm def '" + sim.Ptys()[0] +
                                       "' 115200 c.Open /b 16 c.CreateBuffer def 'A5020F0F00' bin c.SendString "
                                       "b 5000 7 c.WaitForCount c.GetExpired b c.GetBuffer hex c.Close ]");
  EXPECT_EQ(answer, "#0 'A504430F003004'");
}

TEST_F(CommScriptTest, SendFileSendsTheFileWithItsLabelsReplaced) {
  WriteFile("template.txt", "ID=$ID; N=$N; $ID again; x");
  const std::string source = (Folder / "template.txt").string();
  const std::string destination = (Folder / "sent.txt").string();
  const std::string labels = "@A3$ID@A3drive-7@A3x@A3y@A3$N@A3@A3";
  TScriptTask* task = StartScript(Code("PTY 9600 c.Open '" + labels + "' '" + source + "' '" + destination +
                                       "' c.SendFile '' '" + (Folder / "none").string() + "' '" +
                                       destination + "' c.SendFile"));
  EXPECT_EQ(Outcome(task), "");
  // One-byte labels stay; a missing source sends nothing.
  const std::string sent = "ID=drive-7; N=; drive-7 again; x";
  EXPECT_EQ(FileText(destination), sent);
  EXPECT_EQ(Pty.Read(sent.size()), sent);
}

}  // namespace
}  // namespace vt::test
