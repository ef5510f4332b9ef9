// The script classes "LogFile" and "Timer". A LogFile writes and reads one text file
// byte by byte (log lines, delimiter-separated values, numbers, lines read back); a
// Timer is a millisecond deadline that a script starts and polls, in a loop that waits
// for a drive or a window.
#pragma once

#include "runtime/tasks/TickTimer.h"
#include "sl/interpreter/NativeScriptClass.h"
#include "sl/text/FileStreams.h"

namespace vt {

class TLogFileScriptObject {
 public:
  const char* ClassName() const { return "TLogFileScriptObject"; }

  // name mode →: 0 reads the existing file, 1 creates it empty (deleting the old one),
  // 2 appends to the existing file.
  void Open(TContextInterface* Context);
  void Close() { FLogFile->Close(); }
  void Write(const AnsiString& Text);
  // CR LF when the line end is LF, else the line-end character alone; the line is in the
  // file then, so a script that hangs or is killed afterwards keeps its log.
  void WriteLine();
  void WriteDelimiter() { Write(AnsiString(1, FDelimiter)); }
  // string →: the first character; an empty string is a script exception.
  void SetDelimiter(TContextInterface* Context) { SetCharacter(Context, FDelimiter, "SetDelimiter"); }
  void SetLineEnd(TContextInterface* Context) { SetCharacter(Context, FLineEnd, "SetLineEnd"); }
  char Delimiter() const { return FDelimiter; }
  char LineEnd() const { return FLineEnd; }
  // Up to the line end (taken, not returned) or the end of the file; with LF as line end
  // a CR before it goes too.
  AnsiString ReadLine();
  AnsiString ReadChars(std::int64_t Count);
  // Also on an empty file, whose end the file stream finds only by a read that fails.
  bool Eof();

 private:
  void SetCharacter(TContextInterface* Context, char& Character, const char* Method);

  const TRef<TSLCharFile> FLogFile = MakeRef<TSLCharFile>();
  char FDelimiter = '\0';
  char FLineEnd = '\n';
};

class TLogFileScriptClass : public TNativeScriptClass<TLogFileScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

class TTimerScriptClass : public TNativeScriptClass<TTickTimer> {
 public:
  explicit TTimerScriptClass(TTickClock Clock = MyGetTickCount) : FClock(Clock) {}

 protected:
  const std::vector<TMethod>& Methods() const override;
  std::unique_ptr<TTickTimer> NewObject(TContextInterface*) override { return std::make_unique<TTickTimer>(FClock); }

 private:
  const TTickClock FClock;
};

}  // namespace vt
