// The LogFile and Timer script classes; see LogFileAndTimer.h.
#include "scripting/LogFileAndTimer.h"

#include <algorithm>
#include <climits>

#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt {

// TLogFileScriptObject

void TLogFileScriptObject::Open(TContextInterface* Ci) {
  // The mode was pushed last and so comes off first, before the name.
  const std::int64_t mode = PopLongint(Ci);
  FLogFile->AssignFile(AnsiToWide(PopString(Ci)));
  // The name is assigned by now, so a wrong mode raises only after the file object has taken the
  // new name.
  switch (mode) {
    case 0:
      return FLogFile->Reset(saRead);
    case 1:
      return FLogFile->Rewrite();
    case 2:
      // Opened for both reading and writing, then moved to the end: in a file of 120 bytes the
      // next write starts at position 120, behind the old text.
      FLogFile->Reset(saReadWrite);
      return FLogFile->Seek(FLogFile->GetFilesize());
    default:
      throw Exception(Format("%s.Open: wrong mode %d", ClassName(), mode));
  }
}

void TLogFileScriptObject::Write(const AnsiString& Text) { FLogFile->WriteString(Text); }

void TLogFileScriptObject::WriteLine() {
  Write(FLineEnd == '\n' ? AnsiString("\r\n") : AnsiString(1, FLineEnd));
  // Write does not flush by itself, so text written without a WriteLine after it does not have
  // this assurance.
  FLogFile->Flush();
}

// Serves both setters: Character is a reference to FDelimiter or FLineEnd, and Method only names
// the caller in the message. An empty string leaves the old character in place; of a longer one
// such as ";x" only the ";" is taken.
void TLogFileScriptObject::SetCharacter(TContextInterface* Ci, char& Character, const char* Method) {
  const AnsiString text = PopString(Ci);
  if (text.empty())
    return RaiseStandardException(Ci,
                                  Format("%s.%s: the string must have one character at least", ClassName(), Method));
  Character = text[0];
}

bool TLogFileScriptObject::Eof() {
  // The second test compares position and size, so an empty file is at its end at once (0 >= 0).
  // IsOpen comes first so that a file that is not open is not asked for either.
  return FLogFile->Eof() || (FLogFile->IsOpen() && FLogFile->StreamPos() >= FLogFile->GetFilesize());
}

AnsiString TLogFileScriptObject::ReadLine() {
  // An empty line also gives "", so a script has to ask Eof to tell the two apart.
  if (Eof()) return "";
  TCharSet lineEnd;
  lineEnd.set(static_cast<unsigned char>(FLineEnd));
  AnsiString line = FLogFile->ReadString(lineEnd);
  // "abc" CR LF is read as "abc" CR and returned as "abc". Only one CR goes, and with another
  // line-end character a CR stays in the text.
  if (FLineEnd == '\n' && line.ends_with('\r')) line.pop_back();
  return line;
}

AnsiString TLogFileScriptObject::ReadChars(std::int64_t Count) {
  if (Eof()) return "";
  // Clamped before the cast to int, which could otherwise change the value: -5 reads 0 characters,
  // and 3000000000 becomes INT_MAX instead of a negative count.
  return FLogFile->ReadStringWithLength(static_cast<int>(std::clamp<std::int64_t>(Count, 0, INT_MAX)));
}

// TLogFileScriptClass

const std::vector<TLogFileScriptClass::TMethod>& TLogFileScriptClass::Methods() const {
  using TObj = TLogFileScriptObject;
  // Numbers are written as text with nothing around them: WriteInt of 12 and then of 34 leaves
  // "1234" unless the script calls WriteDelimiter between them.
  static const std::vector<TMethod> methods = {
      {"Open", [](TObj& self, TContextInterface* ci) { self.Open(ci); }},
      {"Close", [](TObj& self, TContextInterface*) { self.Close(); }},
      {"WriteString", [](TObj& self, TContextInterface* ci) { self.Write(PopString(ci)); }},
      {"WriteReal", [](TObj& self, TContextInterface* ci) { self.Write(FloatToStr(PopDouble(ci))); }},
      {"WriteInt", [](TObj& self, TContextInterface* ci) { self.Write(IntToStr(PopLongint(ci))); }},
      {"WriteLine", [](TObj& self, TContextInterface*) { self.WriteLine(); }},
      {"WriteDelimiter", [](TObj& self, TContextInterface*) { self.WriteDelimiter(); }},
      {"SetDelimiter", [](TObj& self, TContextInterface* ci) { self.SetDelimiter(ci); }},
      {"GetDelimiter", [](TObj& self, TContextInterface* ci) { PushString(ci, AnsiString(1, self.Delimiter())); }},
      {"ReadLine", [](TObj& self, TContextInterface* ci) { PushString(ci, self.ReadLine()); }},
      {"Eof", [](TObj& self, TContextInterface* ci) { PushBoolean(ci, self.Eof()); }},
      {"SetLineEnd", [](TObj& self, TContextInterface* ci) { self.SetLineEnd(ci); }},
      {"GetLineEnd", [](TObj& self, TContextInterface* ci) { PushString(ci, AnsiString(1, self.LineEnd())); }},
      {"ReadChars", [](TObj& self, TContextInterface* ci) { PushString(ci, self.ReadChars(PopLongint(ci))); }},
  };
  return methods;
}

// TTimerScriptClass

const std::vector<TTimerScriptClass::TMethod>& TTimerScriptClass::Methods() const {
  // TTickTimer is itself the native object here, so the methods call it directly; NewObject gives
  // each one the clock of the class.
  static const std::vector<TMethod> methods = {
      {"Start", [](TTickTimer& self, TContextInterface* ci) { self.Start(PopLongint(ci)); }},
      {"IsExpired", [](TTickTimer& self, TContextInterface* ci) { PushBoolean(ci, self.Expired()); }},
      {"TicksToGo", [](TTickTimer& self, TContextInterface* ci) { PushLongint(ci, self.TicksToGo()); }},
  };
  return methods;
}

}  // namespace vt
